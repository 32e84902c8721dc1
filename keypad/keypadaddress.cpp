#include "keypadaddress.h"

#include <QHostAddress>

#include <algorithm>

namespace KeypadAddress {

namespace {

constexpr int kMaxNumberDigits = 10;   // 4294967295

bool isDotted(const QString &value)
{
    const QHostAddress address(value);
    return address.protocol() == QAbstractSocket::IPv4Protocol && address.toString() == value;
}

} // namespace

QString fromNumber(qint64 number)
{
    const quint32 value = quint32(qint32(number));
    return QStringLiteral("%1.%2.%3.%4")
        .arg(value & 0xFFu)
        .arg((value >> 8) & 0xFFu)
        .arg((value >> 16) & 0xFFu)
        .arg((value >> 24) & 0xFFu);
}

QString unicastFromNumber(qint64 number)
{
    return quint32(qint32(number)) == 0 ? QString() : fromNumber(number);
}

std::optional<QString> unicastText(const QString &value)
{
    if (value.isEmpty() || isDotted(value))
        return value;
    const bool digitsOnly = value.size() <= kMaxNumberDigits
        && std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!digitsOnly)
        return std::nullopt;
    bool ok = false;
    const qulonglong number = value.toULongLong(&ok);
    if (!ok || number > 0xFFFFFFFFull)
        return std::nullopt;
    return unicastFromNumber(qint64(number));
}

} // namespace KeypadAddress

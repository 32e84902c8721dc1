/*
 * Converts between dotted IPv4 text and the byte-swapped 32-bit number devices keep, by going
 * through QHostAddress and swapping byte order. isDotted gates both toNumber and fromDeviceText,
 * and numberOf accepts only plain decimal digits.
 */
#include "unicastaddress.h"

#include <QHostAddress>
#include <QtEndian>

#include <algorithm>

namespace UnicastAddress {

bool isDotted(const QString &text)
{
    const QHostAddress address(text);
    // Comparing the round-tripped text rejects input that QHostAddress accepts but rewrites, such
    // as leading zeros or short forms.
    return address.protocol() == QAbstractSocket::IPv4Protocol && address.toString() == text;
}

quint32 toNumber(const QString &dotted)
{
    return isDotted(dotted) ? qbswap(QHostAddress(dotted).toIPv4Address()) : 0;
}

QString toDotted(quint32 number)
{
    return QHostAddress(qbswap(number)).toString();
}

std::optional<quint32> numberOf(const QString &text)
{
    const bool digitsOnly = !text.isEmpty()
        && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!digitsOnly)
        return std::nullopt;
    bool ok = false;
    const qulonglong number = text.toULongLong(&ok);
    // Values above 4294967295 would be cut short by the quint32 cast, so they are refused.
    if (!ok || number > 0xFFFFFFFFull)
        return std::nullopt;
    return quint32(number);
}

std::optional<QString> fromDeviceText(const QString &value)
{
    if (value.isEmpty() || isDotted(value))
        return value;
    const std::optional<quint32> number = numberOf(value);
    if (!number)
        return std::nullopt;
    // Zero means no unicast target, so it becomes the empty text rather than 0.0.0.0.
    return *number == 0 ? QString() : toDotted(*number);
}

} // namespace UnicastAddress

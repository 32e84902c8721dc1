/*
 * Parses command-line numbers that may carry C-style base prefixes. toUnsigned does the reading,
 * toUnsignedAtMost adds an upper bound, and toByteList applies that bound of 255 to each list
 * part.
 */
#include "zvnumbertext.h"

#include <QStringList>

namespace {
constexpr quint64 kByteMax = 0xFF;
}

quint64 ZvNumberText::toUnsigned(const QString &text, bool *ok)
{
    const QString trimmed = text.trimmed();
    // Signs are refused outright, so "-1" and "+1" both fail.
    bool valid = !trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char('-'))
                 && !trimmed.startsWith(QLatin1Char('+'));
    quint64 value = 0;
    if (valid)
        value = trimmed.toULongLong(&valid, 0);
    if (ok)
        *ok = valid;
    return valid ? value : 0;
}

quint64 ZvNumberText::toUnsignedAtMost(const QString &text, quint64 maxValue, bool *ok)
{
    bool valid = false;
    const quint64 value = toUnsigned(text, &valid);
    valid = valid && value <= maxValue;
    if (ok)
        *ok = valid;
    return valid ? value : 0;
}

bool ZvNumberText::toByteList(const QString &text, QByteArray *bytes, QString *error)
{
    QString list = text;
    list.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    QByteArray result;
    const QStringList parts = list.split(QLatin1Char(','), Qt::KeepEmptyParts);
    result.reserve(parts.size());
    for (const QString &part : parts) {
        // Example: "[1,,0x10]" gives the bytes 1, 0 and 16, while "[256]" fails with an error
        // naming 256.
        if (part.trimmed().isEmpty()) {
            result.append(char(0));
            continue;
        }
        bool ok = false;
        const quint64 value = toUnsignedAtMost(part, kByteMax, &ok);
        if (!ok) {
            if (error)
                *error = QStringLiteral("'%1' is not a byte value (0 to 255)").arg(part.trimmed());
            return false;
        }
        result.append(char(value));
    }
    if (bytes)
        *bytes = result;
    return true;
}

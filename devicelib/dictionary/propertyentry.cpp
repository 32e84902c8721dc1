/*
 * Holds one property-map entry and converts its values between the device form and the display
 * form. The constructor reads the plain fields, lets the values array set the kind through
 * JsonValueTable::read, and then lets a true "flag" override that kind with Flag; an absent access
 * reads as -1. Conversions and checks dispatch on the kind: List maps names to values, while Range
 * checks numbers against the "min" and "max" rows of the table. The DMX offset token is shifted by
 * one so that users see it one-based. Any other kind passes text through unchanged.
 */
#include "propertyentry.h"

#include "jsonvaluetable.h"

#include <QJsonArray>

#include <algorithm>
#include <limits>

namespace {

const QString kDmxOffsetToken = QStringLiteral("DMX_OFFSET");

QStringList readCategories(const QJsonValue &value)
{
    if (value.isString())
        return {value.toString()};
    if (value.isArray()) {
        QStringList list;
        for (const QJsonValue &item : value.toArray())
            list.append(item.toString());
        return list;
    }
    // A missing or other-shaped category gives one empty category, not an empty list.
    return {QString()};
}

} // namespace

PropertyEntry::PropertyEntry(const QJsonObject &object, int source)
    : tokenName(object.value(QLatin1String("tokenName")).toString())
    , stringName(object.value(QLatin1String("stringName")).toString())
    , valueKind(JsonValueTable::kKindNone)
    , description(object.value(QLatin1String("description")).toString())
    , categories(readCategories(object.value(QLatin1String("category"))))
    , access(object.contains(QLatin1String("access"))
                 ? static_cast<qint32>(object.value(QLatin1String("access")).toInteger())
                 : -1)
    , parameterId(static_cast<quint16>(object.value(QLatin1String("parameterID")).toInteger()))
    , payloadSize(static_cast<quint16>(object.value(QLatin1String("payloadSize")).toInteger()))
    , source(source)
{
    const QJsonValue valuesJson = object.value(QLatin1String("values"));
    if (valuesJson.isArray())
        valueKind = JsonValueTable::read(valuesJson.toArray(), values);
    // Checked after the values array, so a flag entry is Flag even when its table reads as Range
    // or List.
    if (object.value(QLatin1String("flag")).toBool(false))
        valueKind = JsonValueTable::kKindFlag;
}

bool PropertyEntry::isDmxOffset() const
{
    // Matched ignoring case, so "dmx_offset" counts too.
    return tokenName.compare(kDmxOffsetToken, Qt::CaseInsensitive) == 0;
}

quint64 PropertyEntry::bound(const QString &name) const
{
    // A missing, unreadable or negative bound counts as 0.
    bool ok = false;
    // Example: "-1" and a missing "max" both give 0, so a non-DMX range with neither bound accepts
    // only 0.
    const quint64 value = values.value(name).toULongLong(&ok, 10);
    return ok ? value : 0;
}

QString PropertyEntry::toDeviceValue(const QString &text) const
{
    if (valueKind == JsonValueTable::kKindList)
        return listToDevice(text);
    if (valueKind == JsonValueTable::kKindRange)
        return rangeToDevice(text);
    return text;
}

QString PropertyEntry::toDisplayValue(const QString &text) const
{
    if (valueKind == JsonValueTable::kKindList)
        return listToDisplay(text);
    if (valueKind == JsonValueTable::kKindRange)
        return rangeToDisplay(text);
    return text;
}

bool PropertyEntry::readTypedNumber(const QString &text, quint64 *number)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    *number = trimmed.toULongLong(&ok, 10);
    // The leading-digit test rejects "+5", which toULongLong alone would accept; *number is
    // written even when the result is false.
    return ok && !trimmed.isEmpty() && trimmed.front().isDigit();
}

bool PropertyEntry::acceptsValue(const QString &text, QString *accepts) const
{
    const QString trimmed = text.trimmed();
    quint64 number = 0;
    // Parsed before the kind is known; the List branch ignores it and matches text instead.
    const bool isDecimal = readTypedNumber(trimmed, &number);
    if (valueKind == JsonValueTable::kKindList) {
        QList<QPair<quint64, QString>> entries;
        for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
            // A name matches ignoring case, a value only exactly: for On=1, "on" and "1" both
            // pass.
            if (it.key().compare(trimmed, Qt::CaseInsensitive) == 0 || it.value() == trimmed)
                return true;
            // Values that are not numbers sort as 0 and ties order by name; Off=0, On=1 gives one
            // of "Off", "On".
            entries.append({it.value().toULongLong(), it.key()});
        }
        std::sort(entries.begin(), entries.end());
        QStringList names;
        for (const auto &entry : std::as_const(entries))
            names.append(QLatin1Char('"') + entry.second + QLatin1Char('"'));
        *accepts = QStringLiteral("one of ") + names.join(QLatin1String(", "));
        return false;
    }
    if (valueKind == JsonValueTable::kKindRange) {
        // Bounds as the user sees them: a DMX offset is shown one-based.
        const quint64 shift = isDmxOffset() ? 1 : 0;
        // Example: a DMX offset with min 0 and max 511 accepts 1 to 512.
        const quint64 low = bound(JsonValueTable::kMin) + shift;
        const quint64 high = bound(JsonValueTable::kMax) + shift;
        if (isDecimal && low <= number && number <= high)
            return true;
        *accepts = QStringLiteral("a whole number from %1 to %2").arg(low).arg(high);
        return false;
    }
    if (valueKind == JsonValueTable::kKindFlag) {
        if (isDecimal && number <= 1)
            return true;
        *accepts = QStringLiteral("0 or 1");
        return false;
    }
    // Any other kind, None or empty, takes 0 to 4294967295.
    if (isDecimal && number <= std::numeric_limits<quint32>::max())
        return true;
    *accepts = QStringLiteral("a whole number from 0 to %1").arg(std::numeric_limits<quint32>::max());
    return false;
}

QString PropertyEntry::listToDevice(const QString &text) const
{
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        // Only names match, so text with no name, such as a number, goes to the device as typed.
        if (it.key().compare(text, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return text;
}

QString PropertyEntry::listToDisplay(const QString &text) const
{
    // Devices sometimes answer in hexadecimal ("0x01"); compare its decimal
    // reading as well.
    QString hexAsDecimal;
    // Only a lowercase "0x" triggers this; "0x0A" becomes "10" and finds the name whose value is
    // "10".
    const bool hasHex = text.contains(QLatin1String("0x"));
    if (hasHex) {
        bool ok = false;
        const quint64 number = JsonValueTable::parseHex(text, &ok);
        hexAsDecimal = QString::number(ok ? number : 0);
    }
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (it.value() == text || (hasHex && it.value() == hexAsDecimal))
            return it.key();
    }
    return text;
}

QString PropertyEntry::rangeToDevice(const QString &text) const
{
    bool ok = false;
    // Example: for a DMX offset with 0 to 511, "512" becomes "511", while "513" becomes 512, which
    // is out of range, so "513" is returned as typed.
    quint64 number = text.toULongLong(&ok, 10);
    if (!ok)
        return text;
    if (isDmxOffset())
        number -= 1; // 0 wraps to 2^64 - 1, which no range holds
    if (bound(JsonValueTable::kMin) <= number && number <= bound(JsonValueTable::kMax))
        return QString::number(number);
    return text;
}

QString PropertyEntry::rangeToDisplay(const QString &text) const
{
    // Unreadable device text is shown as it came rather than as the lower
    // bound, so that a bad reply never looks like a valid value.
    bool ok = false;
    // toUInt rejects negatives and anything above 32 bits, so such replies are kept exactly as
    // they came.
    const quint32 number = text.toUInt(&ok, 10);
    if (!ok)
        return text;
    const quint32 low = static_cast<quint32>(bound(JsonValueTable::kMin));
    const quint32 high = static_cast<quint32>(bound(JsonValueTable::kMax));
    if (number < low || number > high)
        return text;
    // Widened first so that 4294967295 shifted by one cannot wrap.
    const quint64 shown = isDmxOffset() ? quint64(number) + 1 : quint64(number);
    return QString::number(shown);
}

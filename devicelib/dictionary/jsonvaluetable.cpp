/*
 * Parses value tables and hexadecimal text for both map formats: read fills the table while it
 * classifies the array by the keys it meets, and parseHex strips an optional prefix before reading
 * base 16.
 */
#include "jsonvaluetable.h"

#include <QJsonObject>
#include <QJsonValue>

namespace JsonValueTable {

namespace {

// A non-integral or non-number value reads as "0".
QString numberText(const QJsonValue &value)
{
    return QString::number(value.toInteger());
}

} // namespace

QString read(const QJsonArray &array, QHash<QString, QString> &table)
{
    bool keysMet = false;
    bool onlyBounds = true;
    bool onlyPairs = true;
    for (const QJsonValue &element : array) {
        const QJsonObject object = element.toObject();
        QString name;
        QString text;
        // A bound is stored under its own key, so {"min": 0} lands as table["min"] = "0", the row
        // that PropertyEntry::bound reads back later.
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            const QString key = it.key().toLower();
            keysMet = true;
            if (key == kMin || key == kMax) {
                onlyPairs = false;
                name = key;
                text = numberText(it.value());
            } else if (key == QLatin1String("name")) {
                onlyBounds = false;
                name = it.value().toString();
            } else if (key == QLatin1String("value")) {
                onlyBounds = false;
                text = it.value().isString() ? it.value().toString() : numberText(it.value());
            } else {
                onlyBounds = false;
                onlyPairs = false;
            }
        }
        // A non-object element adds nothing, but an object with no known key still adds an empty
        // name with empty text.
        if (element.isObject())
            table.insert(name, text);
    }
    // Example: [{"min":0},{"max":255}] gives Range, [{"name":"Off","value":0}] gives List, and
    // adding {"step":1} to either array gives None.
    if (!keysMet)
        return kKindNone;
    if (onlyBounds)
        return kKindRange;
    if (onlyPairs)
        return kKindList;
    return kKindNone;
}

quint64 parseHex(const QString &text, bool *ok)
{
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    // Makes "0x" or blank text unreadable instead of letting it count as 0.
    if (digits.isEmpty()) {
        *ok = false;
        return 0;
    }
    return digits.toULongLong(ok, 16);
}

} // namespace JsonValueTable

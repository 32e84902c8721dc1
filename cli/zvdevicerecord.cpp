#include "zvdevicerecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

const QString kOffline = QStringLiteral("OFFLINE");
const QString kOnline = QStringLiteral("ONLINE");
const QString kWarning = QStringLiteral("WARNING");
const QString kCsvFormat = QStringLiteral("csv");
const QString kRangeKind = QStringLiteral("Range");
const QString kListKind = QStringLiteral("List");
const QString kMin = QStringLiteral("min");
const QString kMax = QStringLiteral("max");

// RFC 4180: a field is quoted only when it holds a comma, a quote or a line
// break; quotes inside are doubled. Every other field is written unchanged.
QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) {
        return text;
    }
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void insertIfNotEmpty(QJsonObject &object, const QString &key, const QString &text)
{
    if (!text.isEmpty())
        object.insert(key, text);
}

QJsonObject propertyToJson(const ZvDeviceProperty &property)
{
    QJsonObject object;
    insertIfNotEmpty(object, QStringLiteral("name"), property.name);
    insertIfNotEmpty(object, QStringLiteral("value"), property.value);
    insertIfNotEmpty(object, QStringLiteral("description"), property.description);
    insertIfNotEmpty(object, QStringLiteral("type"), property.type);
    insertIfNotEmpty(object, QStringLiteral("category"), property.category);
    if (property.access >= 0)
        object.insert(QStringLiteral("access"), property.access);
    if (!property.validValues.isEmpty()) {
        QJsonArray values;
        for (auto it = property.validValues.cbegin(); it != property.validValues.cend(); ++it)
            values.append(QJsonObject{{it.key(), it.value()}});
        object.insert(QStringLiteral("validValues"), values);
    }
    return object;
}

bool isInRange(const ZvDeviceProperty &property)
{
    bool valueOk = false;
    bool minOk = false;
    bool maxOk = false;
    const qlonglong value = property.value.toLongLong(&valueOk);
    const qlonglong min = property.validValues.value(kMin).toLongLong(&minOk);
    const qlonglong max = property.validValues.value(kMax).toLongLong(&maxOk);
    return valueOk && minOk && maxOk && value >= min && value <= max;
}

// A Range is checked against its "min" and "max"; a List by its value names,
// whatever the number of entries. A Range table without both bounds cannot be
// right unless it is empty.
bool passesValidValues(const ZvDeviceProperty &property)
{
    if (property.type != kRangeKind && property.type != kListKind)
        return true;
    const QMap<QString, QString> &table = property.validValues;
    if (table.isEmpty())
        return true;
    if (table.contains(kMin) && table.contains(kMax))
        return isInRange(property);
    if (property.type != kListKind)
        return false;
    return table.contains(property.value);
}

QString jsonText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

} // namespace

ZvDeviceProperty ZvDeviceProperty::adHoc(const QString &name, const QString &value)
{
    ZvDeviceProperty property;
    property.name = name;
    property.value = value;
    return property;
}

ZvDeviceRecord::ZvDeviceRecord(const QString &jsonText)
{
    const QJsonDocument document = QJsonDocument::fromJson(jsonText.toUtf8());
    const QJsonObject object = document.object();
    if (object.isEmpty())
        return;
    const auto copyText = [&object](const QString &key, QString &field) {
        if (object.contains(key))
            field = ::jsonText(object, key);
    };
    copyText(QStringLiteral("name"), name);
    copyText(QStringLiteral("type"), type);
    copyText(QStringLiteral("serial"), serial);
    copyText(QStringLiteral("access"), access);
    copyText(QStringLiteral("address"), address);
    copyText(QStringLiteral("statusDescription"), statusDescription);
    if (object.contains(QStringLiteral("status"))) {
        const QJsonValue value = object.value(QStringLiteral("status"));
        status = value.isDouble() ? value.toInt() : 0;
    }
}

void ZvDeviceRecord::setOffline()
{
    status = kStatusOffline;
    statusDescription = kOffline;
}

void ZvDeviceRecord::setOnline()
{
    status = kStatusOnline;
    statusDescription = kOnline;
}

void ZvDeviceRecord::checkValidValues()
{
    for (const ZvDeviceProperty &property : std::as_const(properties)) {
        if (!passesValidValues(property)) {
            status = kStatusWarning;
            statusDescription = kWarning;
            return;
        }
    }
}

QString ZvDeviceRecord::toText(const QString &format) const
{
    return format == kCsvFormat ? toCsv() : toJson();
}

QString ZvDeviceRecord::toCsv() const
{
    QString line = QLatin1Char(' ') + csvField(address) + QLatin1String(", ") + csvField(serial)
                   + QLatin1String(", ") + csvField(name);
    for (const ZvDeviceProperty &property : properties)
        line += QLatin1String(", ") + csvField(property.name) + QLatin1String(", ") + csvField(property.value);
    return line;
}

QString ZvDeviceRecord::toJson() const
{
    QJsonObject object;
    insertIfNotEmpty(object, QStringLiteral("name"), name);
    insertIfNotEmpty(object, QStringLiteral("address"), address);
    insertIfNotEmpty(object, QStringLiteral("serial"), serial);
    insertIfNotEmpty(object, QStringLiteral("access"), access);
    insertIfNotEmpty(object, QStringLiteral("type"), type);
    object.insert(QStringLiteral("status"), status);
    object.insert(QStringLiteral("statusDescription"), statusDescription);
    if (!properties.isEmpty()) {
        QJsonArray array;
        for (const ZvDeviceProperty &property : properties)
            array.append(propertyToJson(property));
        object.insert(QStringLiteral("properties"), array);
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

bool isDizeduvDevice(const QString &versionString)
{
    static const QRegularExpression separator(QStringLiteral(".[:]"));
    if (versionString.size() < 2)
        return false;
    QString text = versionString.simplified();
    text.remove(QLatin1Char('\n'));
    const QStringList parts = text.split(separator, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    return parts.first().simplified() == QLatin1String("Dizeduv");
}

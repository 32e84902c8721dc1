/*
 * Gives device records their printed forms and their status. CSV lines quote only the fields that
 * need it. JSON is built directly as indented UTF-8 text by IndentedJson, and the QJsonDocument
 * route is used instead when a surrogate is met. A record can also be read back from a JSON
 * object, and a record turns to warning when a property fails its valid-value table. The last
 * function recognises one device family from a version string.
 */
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
// Property types are compared exactly, so only "Range" and "List" with this spelling and case get
// a valid-value check.
const QString kRangeKind = QStringLiteral("Range");
const QString kListKind = QStringLiteral("List");
const QString kMin = QStringLiteral("min");
const QString kMax = QStringLiteral("max");

// RFC 4180: a field is quoted only when it holds a comma, a quote or a line
// break; quotes inside are doubled. Every other field is written unchanged.
QString csvField(const QString &text)
{
    // For example, a,b becomes "a,b", and He said "hi" becomes "He said ""hi""". A field holding
    // none of these characters, including an empty one, is written as it stands.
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

// The record's JSON text as QJsonDocument writes it indented (members in key
// order, four spaces a level, UTF-8), built directly: the QJsonObject round
// was more than half of reading a large map. A text holding a surrogate is
// left to QJsonDocument, whose escaping of an unpaired one it keeps.
class IndentedJson
{
public:
    // The bytes are already UTF-8. Once needsDocument is set, the caller discards this text.
    QByteArray text;
    bool needsDocument = false;

    void beginObject() { text += "{\n"; }
    void endObject(int level, bool empty) { close(level, empty, '}'); }
    void beginArray() { text += "[\n"; }
    void endArray(int level, bool empty) { close(level, empty, ']'); }
    // Starts an array element or object member: the separator, the indent
    // and, for a member, its quoted key.
    void element(int level, bool &first)
    {
        // `first` belongs to the enclosing container, so only its first element skips the comma.
        // The indent is four spaces per level, for example eight at level 2.
        if (!first)
            text += ",\n";
        first = false;
        text.append(qsizetype(kIndentWidth) * level, ' ');
    }
    void member(int level, bool &first, QStringView key)
    {
        element(level, first);
        string(key);
        text += ": ";
    }
    void stringMember(int level, bool &first, QStringView key, const QString &value)
    {
        member(level, first, key);
        string(value);
    }
    void string(QStringView value)
    {
        text += '"';
        // The text is walked as UTF-16 units: runs of plain ASCII are copied in bulk, and each
        // other unit is escaped or encoded on its own.
        const char16_t *at = value.utf16();
        const char16_t *const end = at + value.size();
        while (at != end) {
            at = plainRun(at, end);
            if (at != end)
                escape(*at++);
        }
        text += '"';
    }

private:
    static constexpr int kIndentWidth = 4;
    static constexpr qsizetype kRunChunk = 256;

    // Only printable ASCII other than quote and backslash counts as plain, so each such unit is
    // exactly one output byte.
    static bool isPlain(char16_t unit) { return unit >= 0x20 && unit < 0x80 && unit != u'"' && unit != u'\\'; }

    // Copies the characters that need no escaping, from `at` up to the first
    // one that does, in chunks rather than one append a character; returns
    // where it stopped.
    const char16_t *plainRun(const char16_t *at, const char16_t *end)
    {
        char chunk[kRunChunk];
        qsizetype filled = 0;
        // The chunk is flushed each time it fills at 256 bytes, and once more after the loop for
        // the rest. The returned pointer is the first unit that needs escaping, or `end`.
        for (; at != end && isPlain(*at); ++at) {
            chunk[filled++] = char(*at);
            if (filled == kRunChunk) {
                text.append(chunk, filled);
                filled = 0;
            }
        }
        text.append(chunk, filled);
        return at;
    }

    void close(int level, bool empty, char bracket)
    {
        // A container that got elements ends its last one with a line break. The bracket is then
        // indented to the container's own level, not its elements' level.
        if (!empty)
            text += '\n';
        text.append(qsizetype(kIndentWidth) * level, ' ');
        text += bracket;
    }
    void escape(char16_t unit)
    {
        static const char hexDigits[] = "0123456789abcdef";
        if (unit >= 0x80) {
            utf8(unit);
        } else if (unit == u'"' || unit == u'\\') {
            text += '\\';
            text += char(unit);
        } else if (unit >= 0x20) {
            text += char(unit);
        } else if (const char *named = shortEscape(unit)) {
            text += named;
        } else {
            text += "\\u00";
            text += hexDigits[unit >> 4];
            text += hexDigits[unit & 0xf];
        }
    }
    static const char *shortEscape(char16_t unit)
    {
        switch (unit) {
        case u'\b': return "\\b";
        case u'\f': return "\\f";
        case u'\n': return "\\n";
        case u'\r': return "\\r";
        case u'\t': return "\\t";
        default: return nullptr;
        }
    }
    void utf8(char16_t unit)
    {
        if (QChar::isSurrogate(unit)) {
            // A surrogate appends nothing and only sets the flag, because the whole text is then
            // rebuilt through QJsonDocument.
            needsDocument = true;
        } else if (unit < 0x800) {
            // Two-byte UTF-8: for example, 0xE9 gives 0xC3 then 0xA9.
            text += char(0xC0 | (unit >> 6));
            text += char(0x80 | (unit & 0x3F));
        } else {
            // Three-byte UTF-8: for example, 0x20AC gives 0xE2, 0x82, 0xAC.
            text += char(0xE0 | (unit >> 12));
            text += char(0x80 | ((unit >> 6) & 0x3F));
            text += char(0x80 | (unit & 0x3F));
        }
    }
};

void writeValidValues(IndentedJson &json, int level, const QMap<QString, QString> &validValues)
{
    // Each table entry becomes its own one-member object, in the QMap's key order. For example,
    // min 0 and max 100 give [{"max": "100"}, {"min": "0"}].
    json.beginArray();
    bool first = true;
    for (auto it = validValues.cbegin(); it != validValues.cend(); ++it) {
        json.element(level + 1, first);
        json.beginObject();
        bool firstMember = true;
        json.stringMember(level + 2, firstMember, it.key(), it.value());
        json.endObject(level + 1, false);
    }
    // `first` is still true when the table had no entries, so the array closes as empty.
    json.endArray(level, first);
}

// A property's members in key order: access, category, description, name,
// type, validValues, value.
void writeProperty(IndentedJson &json, int level, const ZvDeviceProperty &property)
{
    json.beginObject();
    bool first = true;
    // A negative access means none and is left out. Otherwise it is written as a bare JSON number,
    // not a string.
    if (property.access >= 0) {
        json.member(level + 1, first, u"access");
        json.text += QByteArray::number(property.access);
    }
    const auto optional = [&](QStringView key, const QString &value) {
        if (!value.isEmpty())
            json.stringMember(level + 1, first, key, value);
    };
    optional(u"category", property.category);
    optional(u"description", property.description);
    optional(u"name", property.name);
    optional(u"type", property.type);
    if (!property.validValues.isEmpty()) {
        json.member(level + 1, first, u"validValues");
        writeValidValues(json, level + 1, property.validValues);
    }
    optional(u"value", property.value);
    // `first` is still true when every member was empty, so the object closes without a trailing
    // line break.
    json.endObject(level, first);
}

QJsonObject propertyToJson(const ZvDeviceProperty &property)
{
    // The members are the same as in writeProperty. QJsonObject keeps its keys sorted, so the
    // order of insertion here does not change the output order.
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
    // All three texts must parse as whole numbers. For example, with min 0 and max 100, the value
    // 150 fails, and so does 12.5 because it does not parse.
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
    // For example, a List with entries On and Off passes for value On and fails for Dim. A Range
    // whose table holds only "min" fails whatever its value.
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
    // A key holding a number, bool, array or object reads as an empty string.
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
    // Text that is not a JSON object yields an empty object, and the record keeps its default
    // fields. Properties are never read from the text.
    const QJsonDocument document = QJsonDocument::fromJson(jsonText.toUtf8());
    const QJsonObject object = document.object();
    if (object.isEmpty())
        return;
    const auto copyText = [&object](const QString &key, QString &field) {
        // A key that is present but holds a non-string empties the field. A key that is absent
        // leaves the field as it was.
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
        // A status that is not a JSON number becomes 0.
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
    // The first failing property sets the warning and stops the loop. When all of them pass, the
    // status is left as it was and is not set back to online.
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
    // Any format other than exactly "csv", including an empty one, gives JSON.
    return format == kCsvFormat ? toCsv() : toJson();
}

QString ZvDeviceRecord::toCsv() const
{
    // The line starts with a space, separates fields with ", " and appends each property as a
    // name, value pair. For example, address A, serial S, name N and one property P = V give " A,
    // S, N, P, V".
    QString line = QLatin1Char(' ') + csvField(address) + QLatin1String(", ") + csvField(serial)
                   + QLatin1String(", ") + csvField(name);
    for (const ZvDeviceProperty &property : properties)
        line += QLatin1String(", ") + csvField(property.name) + QLatin1String(", ") + csvField(property.value);
    return line;
}

QString ZvDeviceRecord::toJson() const
{
    // Members in key order: access, address, name, properties, serial,
    // status, statusDescription, type.
    IndentedJson json;
    json.beginObject();
    bool first = true;
    const auto optional = [&](QStringView key, const QString &value) {
        if (!value.isEmpty())
            json.stringMember(1, first, key, value);
    };
    optional(u"access", access);
    optional(u"address", address);
    optional(u"name", name);
    if (!properties.isEmpty()) {
        json.member(1, first, u"properties");
        json.beginArray();
        bool firstProperty = true;
        for (const ZvDeviceProperty &property : properties) {
            json.element(2, firstProperty);
            writeProperty(json, 2, property);
        }
        json.endArray(1, false);
    }
    optional(u"serial", serial);
    // status and statusDescription are always written, even when the description is empty. Every
    // other record member is left out when empty.
    json.member(1, first, u"status");
    json.text += QByteArray::number(status);
    json.stringMember(1, first, u"statusDescription", statusDescription);
    optional(u"type", type);
    json.endObject(0, false);
    // The trailing line break matches the end of QJsonDocument's indented output, so both routes
    // end alike.
    json.text += '\n';
    return json.needsDocument ? toJsonThroughDocument() : QString::fromUtf8(json.text);
}

QString ZvDeviceRecord::toJsonThroughDocument() const
{
    // Insertion order does not matter here either, since QJsonObject sorts its keys.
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
    // A version string shorter than two characters is never recognised.
    if (versionString.size() < 2)
        return false;
    QString text = versionString.simplified();
    text.remove(QLatin1Char('\n'));
    const QStringList parts = text.split(separator, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    // Only the first non-empty part decides, compared after trimming and case-sensitively.
    return parts.first().simplified() == QLatin1String("Dizeduv");
}

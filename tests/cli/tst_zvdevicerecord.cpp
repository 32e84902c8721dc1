/*
 * Tests ZvDeviceRecord as the console commands print it: toCsv, toJson, the choice toText makes
 * between them, checkValidValues, reading a record from JSON text, and isDizeduvDevice. Fixed rows
 * give exact expected text. documentText rebuilds the JSON through QJsonObject and QJsonDocument,
 * so that toJson can be compared byte for byte with it. That comparison runs on chosen hard
 * strings and on 20000 records built from a fixed seed by randomText, randomNumber and
 * randomRecord.
 */
#include "zvdevicerecord.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QtTest>

#include <limits>

// The result record of the console commands: its CSV line, its JSON object,
// the check of property values against their valid values, and the reading
// of a record from JSON.
class TestZvDeviceRecord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void csv_data();
    void csv();
    void json_data();
    void json();
    void jsonIsUtf8();
    void jsonIsQtsOwnText_data();
    void jsonIsQtsOwnText();
    void randomRecordsAreQtsOwnText();
    void validValues_data();
    void validValues();
    void firstFailureStopsTheCheck();
    void toTextSelectsCsvOnlyForExactCsv_data();
    void toTextSelectsCsvOnlyForExactCsv();
    void fromJson_data();
    void fromJson();
    void dizeduv_data();
    void dizeduv();
};

namespace {

// Only address, serial, name and properties are set; status and the other fields keep their
// defaults.
ZvDeviceRecord record(const QString &address, const QString &serial, const QString &name,
                      const QList<ZvDeviceProperty> &properties = {})
{
    ZvDeviceRecord r;
    r.address = address;
    r.serial = serial;
    r.name = name;
    r.properties = properties;
    return r;
}

ZvDeviceProperty checkedProperty(const QString &type, const QString &value, const QMap<QString, QString> &valid)
{
    // Starts from an ad-hoc property named "P" and replaces its type and valid-value table.
    ZvDeviceProperty p = ZvDeviceProperty::adHoc(QStringLiteral("P"), value);
    p.type = type;
    p.validValues = valid;
    return p;
}


// The record as a QJsonObject, written the way the console always wrote it:
// the reference the directly written text is compared with.
QByteArray documentText(const ZvDeviceRecord &input)
{
    // Empty texts are left out of the object, but status and statusDescription are always
    // inserted, even when empty.
    const auto optional = [](QJsonObject &object, const QString &key, const QString &text) {
        if (!text.isEmpty())
            object.insert(key, text);
    };
    QJsonObject object;
    optional(object, QStringLiteral("name"), input.name);
    optional(object, QStringLiteral("address"), input.address);
    optional(object, QStringLiteral("serial"), input.serial);
    optional(object, QStringLiteral("access"), input.access);
    optional(object, QStringLiteral("type"), input.type);
    object.insert(QStringLiteral("status"), input.status);
    object.insert(QStringLiteral("statusDescription"), input.statusDescription);
    QJsonArray properties;
    for (const ZvDeviceProperty &property : input.properties) {
        QJsonObject member;
        optional(member, QStringLiteral("name"), property.name);
        optional(member, QStringLiteral("value"), property.value);
        optional(member, QStringLiteral("description"), property.description);
        optional(member, QStringLiteral("type"), property.type);
        optional(member, QStringLiteral("category"), property.category);
        // A negative access is left out, while zero is written; this matches the JSON rows, where
        // ad-hoc properties show "access": 0.
        if (property.access >= 0)
            member.insert(QStringLiteral("access"), property.access);
        QJsonArray values;
        // Each valid-value pair becomes its own one-member object, in the QMap's sorted key order.
        for (auto it = property.validValues.cbegin(); it != property.validValues.cend(); ++it)
            values.append(QJsonObject{{it.key(), it.value()}});
        if (!values.isEmpty())
            member.insert(QStringLiteral("validValues"), values);
        properties.append(member);
    }
    // The properties key appears only when at least one property exists.
    if (!properties.isEmpty())
        object.insert(QStringLiteral("properties"), properties);
    // QJsonObject keeps its keys sorted, so the reference text lists members alphabetically, as
    // the fixed JSON rows do.
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// A short text of units drawn mostly from those that escaping treats apart:
// every control character, quote, backslash, slash, the ends of each UTF-8
// length, the line and paragraph separators, pairs and lone surrogates.
QString randomText(QRandomGenerator &random)
{
    static const char16_t special[] = {u'"', u'\\', u'/', 0x7f, 0x80, 0x7ff, 0x800, 0x2028, 0x2029,
                                       0xfeff, 0xfffd, 0xffff, 0xd7ff, 0xe000};
    constexpr int kMaxLength = 6;
    constexpr int kLoneSurrogateOdds = 50;
    QString text;
    // bounded(n) yields 0 to n-1, so a text is 0 to 6 units long.
    const int length = random.bounded(kMaxLength + 1);
    for (int i = 0; i < length; ++i) {
        switch (random.bounded(6)) {
        case 0: text += QChar(char16_t(random.bounded(0x20))); break;
        case 1: text += QChar(special[random.bounded(int(std::size(special)))]); break;
        // Adding 0 to 2 to the UTF-32 literal picks one of its three supplementary-plane code
        // points, so each such unit becomes a surrogate pair in the QString.
        case 2: text += QString::fromUcs4(U"\U0001F4A1\U00010000\U0010FFFF" + random.bounded(3), 1); break;
        case 3: // now and then a lone surrogate, so that most records hold none
            // Case 3 adds nothing 49 times in 50. Otherwise 0xd800 plus 0 to 0x7ff covers the high
            // and the low surrogate ranges alike.
            if (random.bounded(kLoneSurrogateOdds) == 0)
                text += QChar(char16_t(0xd800 + random.bounded(0x800)));
            break;
        // Any UTF-16 unit; this too can be a lone surrogate.
        case 4: text += QChar(char16_t(random.bounded(0x10000))); break;
        // Reached only for case 5: printable ASCII from 0x20 to 0x7e.
        default: text += QChar(char16_t(0x20 + random.bounded(0x5f))); break;
        }
    }
    return text;
}

qint32 randomNumber(QRandomGenerator &random)
{
    static const qint32 edges[] = {0, -1, 1, 9, 10, 1000000, std::numeric_limits<qint32>::max(),
                                   std::numeric_limits<qint32>::min()};
    // Half the time an edge value, including both qint32 limits; otherwise a full 32-bit draw,
    // cast to a signed value.
    return random.bounded(2) ? edges[random.bounded(int(std::size(edges)))] : qint32(random.generate());
}

// Every text field is random, with 0 to 2 properties of 0 to 2 valid values each. A repeated
// random key replaces the earlier entry in the QMap.
ZvDeviceRecord randomRecord(QRandomGenerator &random)
{
    ZvDeviceRecord input;
    input.status = randomNumber(random);
    for (QString *field : {&input.name, &input.address, &input.serial, &input.access, &input.type,
                           &input.statusDescription})
        *field = randomText(random);
    const int propertyCount = random.bounded(3);
    for (int p = 0; p < propertyCount; ++p) {
        ZvDeviceProperty property;
        property.access = randomNumber(random);
        for (QString *field : {&property.name, &property.value, &property.description, &property.type,
                               &property.category})
            *field = randomText(random);
        const int valueCount = random.bounded(3);
        for (int v = 0; v < valueCount; ++v)
            property.validValues.insert(randomText(random), randomText(random));
        input.properties.append(property);
    }
    return input;
}

} // namespace

// Each field is preceded by a space and separated by a comma. A field is quoted only when it holds
// a comma, a quote or a line break, and a quote inside quotes is doubled.
void TestZvDeviceRecord::csv_data()
{
    QTest::addColumn<ZvDeviceRecord>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one property")
        << record("10.0.0.5", "1234ABCD", "Node", {ZvDeviceProperty::adHoc("Universe", "7")})
        << " 10.0.0.5, 1234ABCD, Node, Universe, 7";
    QTest::newRow("no properties") << record("10.0.0.5", "1234ABCD", "Node") << " 10.0.0.5, 1234ABCD, Node";
    QTest::newRow("empty fields keep their separators") << record("", "", "") << " , , ";
    QTest::newRow("two properties in order")
        << record("10.0.0.6", "00A1B2C3", "Bar",
                  {ZvDeviceProperty::adHoc("Port Type", "DMX Out"), ZvDeviceProperty::adHoc("Port Number", "2")})
        << " 10.0.0.6, 00A1B2C3, Bar, Port Type, DMX Out, Port Number, 2";
    QTest::newRow("comma is quoted")
        << record("10.0.0.5", "1", "Hall, east", {ZvDeviceProperty::adHoc("device-string", "A : B")})
        << " 10.0.0.5, 1, \"Hall, east\", device-string, A : B";
    QTest::newRow("quote is doubled inside quotes")
        << record("10.0.0.5", "1", "12\" strip") << " 10.0.0.5, 1, \"12\"\" strip\"";
    QTest::newRow("line break is quoted")
        << record("10.0.0.5", "1", "a\nb") << " 10.0.0.5, 1, \"a\nb\"";
    // The percent sequences come out as given, in their own fields.
    QTest::newRow("percent sequences are not expanded")
        << record("%2", "%3", "%1") << " %2, %3, %1";
}

void TestZvDeviceRecord::csv()
{
    QFETCH(ZvDeviceRecord, input);
    QFETCH(QString, expected);
    QCOMPARE(input.toCsv(), expected);
}

void TestZvDeviceRecord::json_data()
{
    QTest::addColumn<ZvDeviceRecord>("input");
    QTest::addColumn<QString>("expected");

    ZvDeviceRecord offline;
    offline.setOffline();
    // setOffline gives status 0 and "OFFLINE"; a default record also has status 0, but an empty
    // description, and both members are still written.
    QTest::newRow("new record after setOffline")
        << offline << "{\n    \"status\": 0,\n    \"statusDescription\": \"OFFLINE\"\n}\n";

    QTest::newRow("empty statusDescription is still written")
        << ZvDeviceRecord() << "{\n    \"status\": 0,\n    \"statusDescription\": \"\"\n}\n";

    ZvDeviceRecord supply = record("10.0.0.5", "1234ABCD", "Node", {ZvDeviceProperty::adHoc("mac", "00:11")});
    supply.type = "supply";
    // setOnline gives status 2 and "ONLINE". An ad-hoc property carries access 0, and the empty
    // description, type and category members are left out.
    supply.setOnline();
    QTest::newRow("ad-hoc property has access 0 and sorted keys")
        << supply
        << "{\n"
           "    \"address\": \"10.0.0.5\",\n"
           "    \"name\": \"Node\",\n"
           "    \"properties\": [\n"
           "        {\n"
           "            \"access\": 0,\n"
           "            \"name\": \"mac\",\n"
           "            \"value\": \"00:11\"\n"
           "        }\n"
           "    ],\n"
           "    \"serial\": \"1234ABCD\",\n"
           "    \"status\": 2,\n"
           "    \"statusDescription\": \"ONLINE\",\n"
           "    \"type\": \"supply\"\n"
           "}\n";

    ZvDeviceProperty full;
    // Negative access is dropped, and the two valid values come out as separate one-member
    // objects, max before min in key order.
    full.access = -1;
    full.name = "DMX Address";
    full.value = "12";
    full.description = "First channel";
    full.type = "Range";
    full.category = "address,settings";
    full.validValues = {{"max", "512"}, {"min", "1"}};
    ZvDeviceRecord light = record("10.0.0.5", "00000011", "", {full});
    light.setOnline();
    QTest::newRow("negative access is left out, validValues are one-member objects")
        << light
        << "{\n"
           "    \"address\": \"10.0.0.5\",\n"
           "    \"properties\": [\n"
           "        {\n"
           "            \"category\": \"address,settings\",\n"
           "            \"description\": \"First channel\",\n"
           "            \"name\": \"DMX Address\",\n"
           "            \"type\": \"Range\",\n"
           "            \"validValues\": [\n"
           "                {\n"
           "                    \"max\": \"512\"\n"
           "                },\n"
           "                {\n"
           "                    \"min\": \"1\"\n"
           "                }\n"
           "            ],\n"
           "            \"value\": \"12\"\n"
           "        }\n"
           "    ],\n"
           "    \"serial\": \"00000011\",\n"
           "    \"status\": 2,\n"
           "    \"statusDescription\": \"ONLINE\"\n"
           "}\n";
}

void TestZvDeviceRecord::json()
{
    QFETCH(ZvDeviceRecord, input);
    QFETCH(QString, expected);
    QCOMPARE(input.toJson(), expected);
}

void TestZvDeviceRecord::jsonIsUtf8()
{
    // Device names and descriptions may hold any character; the JSON text
    // keeps them whole (and a zero character does not cut the text).
    const QString name = QString::fromUtf8("Bühne Süd €");
    ZvDeviceProperty p = ZvDeviceProperty::adHoc(QStringLiteral("Name"), name + QChar(0) + QStringLiteral("x"));
    p.description = QString::fromUtf8("Größe");
    ZvDeviceRecord r = record("10.0.0.5", "1", name, {p});
    // Parsing the text back through QJsonDocument shows the non-ASCII characters and the embedded
    // zero survive whole.
    const QJsonObject object = QJsonDocument::fromJson(r.toJson().toUtf8()).object();
    QCOMPARE(object.value("name").toString(), name);
    const QJsonObject prop = object.value("properties").toArray().first().toObject();
    QCOMPARE(prop.value("value").toString(), name + QChar(0) + QStringLiteral("x"));
    QCOMPARE(prop.value("description").toString(), QString::fromUtf8("Größe"));
}

void TestZvDeviceRecord::jsonIsQtsOwnText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("North 1");
    QTest::newRow("empty") << QString();
    QTest::newRow("quotes and backslashes") << QStringLiteral("a\"b\\c/d");
    QTest::newRow("control characters") << QString::fromUtf16(u"\b\f\n\r\t\x01\x1f\x7f end");
    QTest::newRow("zero character") << QString(QChar(0)) + QStringLiteral("x");
    QTest::newRow("latin and euro") << QString::fromUtf8("B\xc3\xbchne \xe2\x82\xac \xc2\xa0");
    QTest::newRow("highest of the plane") << QString::fromUtf16(u"\u07ff\u0800\ufffd\uffff");
    QTest::newRow("pair") << QString::fromUtf16(u"light \U0001F4A1");
    QTest::newRow("unpaired") << QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00);
}

// The text is byte for byte what QJsonDocument writes for the same values,
// whatever characters they hold.
void TestZvDeviceRecord::jsonIsQtsOwnText()
{
    QFETCH(QString, text);
    ZvDeviceProperty property = ZvDeviceProperty::adHoc(text, text);
    property.description = text;
    property.type = QStringLiteral("List");
    property.category = text;
    property.access = 3;
    // The table includes an empty key and an empty value, so empty entries in validValues are
    // exercised as well.
    property.validValues = {{text, text}, {QStringLiteral("b"), QString()}, {QString(), QStringLiteral("z")}};
    ZvDeviceRecord full = record("10.0.0.5", "1", text, {property, ZvDeviceProperty::adHoc(text, QString())});
    full.access = text;
    full.type = text;
    full.statusDescription = text;
    full.status = ZvDeviceRecord::kStatusWarning;
    // Three inputs: every field holding the row's text, a default record, and a record with only a
    // name.
    for (const ZvDeviceRecord &input : {full, ZvDeviceRecord(), record("", "", text, {})}) {
        const QString json = input.toJson();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        // Comparing with QJsonDocument's own indented re-serialization of the parsed text makes
        // escaping, key order and layout match byte for byte.
        QCOMPARE(json, QString::fromUtf8(document.toJson(QJsonDocument::Indented)));
        QCOMPARE(document.object().value("name").toString(), input.name);
        QCOMPARE(document.object().value("statusDescription").toString(), input.statusDescription);
    }
}

// Records of random texts and numbers: the written text is byte for byte
// the one QJsonDocument writes for the same object.
void TestZvDeviceRecord::randomRecordsAreQtsOwnText()
{
    constexpr int kRecords = 20000;
    // A fixed seed makes the 20000 records the same on every run, so a failure repeats.
    QRandomGenerator random(0x55);
    for (int i = 0; i < kRecords; ++i) {
        const ZvDeviceRecord input = randomRecord(random);
        const QByteArray expected = documentText(input);
        const QByteArray written = input.toJson().toUtf8();
        // QCOMPARE is reached only on a mismatch, so records that pass log nothing, and the first
        // failure ends the test with both texts shown.
        if (written != expected)
            QCOMPARE(written, expected);
    }
}

void TestZvDeviceRecord::validValues_data()
{
    QTest::addColumn<ZvDeviceProperty>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("description");

    // Range bounds are inclusive (0 and 5 pass). A non-numeric value or bound, or a table without
    // min and max, gives WARNING, while an empty table is not checked at all.
    const QMap<QString, QString> range{{"min", "0"}, {"max", "5"}};
    QTest::newRow("range above max") << checkedProperty("Range", "7", range) << 3 << "WARNING";
    QTest::newRow("range at max") << checkedProperty("Range", "5", range) << 2 << "ONLINE";
    QTest::newRow("range at min") << checkedProperty("Range", "0", range) << 2 << "ONLINE";
    QTest::newRow("range below min") << checkedProperty("Range", "-1", range) << 3 << "WARNING";
    QTest::newRow("range non-numeric value") << checkedProperty("Range", "abc", range) << 3 << "WARNING";
    QTest::newRow("range non-numeric bound") << checkedProperty("Range", "3", {{"min", "0"}, {"max", "x"}}) << 3
                                             << "WARNING";
    QTest::newRow("range without bounds") << checkedProperty("Range", "3", {{"a", "1"}, {"b", "2"}}) << 3 << "WARNING";
    QTest::newRow("range with empty table") << checkedProperty("Range", "3", {}) << 2 << "ONLINE";

    // For a List the value must be one of the keys, compared with case, so "1", a mapped value,
    // and "on" both fail.
    const QMap<QString, QString> two{{"On", "1"}, {"Off", "0"}};
    QTest::newRow("list of two, value a key") << checkedProperty("List", "On", two) << 2 << "ONLINE";
    QTest::newRow("list of two, value a device value") << checkedProperty("List", "1", two) << 3 << "WARNING";
    const QMap<QString, QString> three{{"Low", "0"}, {"Mid", "1"}, {"High", "2"}};
    QTest::newRow("list of three, value a key") << checkedProperty("List", "Mid", three) << 2 << "ONLINE";
    QTest::newRow("list of three, unknown value") << checkedProperty("List", "Max", three) << 3 << "WARNING";
    QTest::newRow("list keys are case-sensitive") << checkedProperty("List", "on", two) << 3 << "WARNING";

    // None, Flag and unknown types pass whatever their value and table.
    QTest::newRow("none is never checked") << checkedProperty("None", "x", range) << 2 << "ONLINE";
    QTest::newRow("flag is never checked") << checkedProperty("Flag", "x", two) << 2 << "ONLINE";
    QTest::newRow("unknown kind is never checked")
        << checkedProperty("Unsupported Token: X", "9", range) << 2 << "ONLINE";
}

void TestZvDeviceRecord::validValues()
{
    QFETCH(ZvDeviceProperty, input);
    QFETCH(int, status);
    QFETCH(QString, description);

    ZvDeviceRecord r = record("10.0.0.5", "1", "n", {input});
    // setOnline first, so 2 with "ONLINE" is what a passing check leaves, and 3 with "WARNING" is
    // what a failure sets.
    r.setOnline();
    r.checkValidValues();
    QCOMPARE(r.status, status);
    QCOMPARE(r.statusDescription, description);
}

void TestZvDeviceRecord::firstFailureStopsTheCheck()
{
    // The first property passes and the second fails, so the record ends as WARNING even though it
    // started OFFLINE.
    ZvDeviceRecord r = record("10.0.0.5", "1", "n",
                              {checkedProperty("Range", "1", {{"min", "0"}, {"max", "5"}}),
                               checkedProperty("Range", "9", {{"min", "0"}, {"max", "5"}})});
    r.setOffline();
    r.checkValidValues();
    QCOMPARE(r.status, ZvDeviceRecord::kStatusWarning);

    // A record that passes is left as it was, OFFLINE included.
    ZvDeviceRecord ok = record("10.0.0.5", "1", "n", {checkedProperty("Range", "1", {{"min", "0"}, {"max", "5"}})});
    ok.setOffline();
    ok.checkValidValues();
    QCOMPARE(ok.status, ZvDeviceRecord::kStatusOffline);
    QCOMPARE(ok.statusDescription, QStringLiteral("OFFLINE"));
}

void TestZvDeviceRecord::toTextSelectsCsvOnlyForExactCsv_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("csv");
    // Only the exact lower-case "csv" selects CSV; case, blanks or any other text give JSON.
    QTest::newRow("csv") << "csv" << true;
    QTest::newRow("CSV") << "CSV" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("json") << "json" << false;
    QTest::newRow("csv with blank") << "csv " << false;
}

void TestZvDeviceRecord::toTextSelectsCsvOnlyForExactCsv()
{
    QFETCH(QString, format);
    QFETCH(bool, csv);
    const ZvDeviceRecord r = record("10.0.0.5", "1", "n");
    QCOMPARE(r.toText(format), csv ? r.toCsv() : r.toJson());
}

void TestZvDeviceRecord::fromJson_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("description");

    // A status given as text, or a name given as a number, reads as 0 and empty text. Text that is
    // not JSON, or JSON that is not an object, leaves a default record. None of the rows yields
    // properties.
    QTest::newRow("full") << R"({"name":"N","address":"10.0.0.5","status":2,"statusDescription":"ONLINE"})" << 2
                          << "N" << "10.0.0.5" << "ONLINE";
    QTest::newRow("non-text member gives empty text") << R"({"name":5,"status":"2"})" << 0 << "" << "" << "";
    QTest::newRow("not JSON leaves a new record") << "{nope" << 0 << "" << "" << "";
    QTest::newRow("array leaves a new record") << "[1,2]" << 0 << "" << "" << "";
}

void TestZvDeviceRecord::fromJson()
{
    QFETCH(QString, text);
    QFETCH(int, status);
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, description);

    // The record is built straight from the JSON text by its constructor.
    const ZvDeviceRecord r(text);
    QCOMPARE(r.status, status);
    QCOMPARE(r.name, name);
    QCOMPARE(r.address, address);
    QCOMPARE(r.statusDescription, description);
    QVERIFY(r.properties.isEmpty());
}

void TestZvDeviceRecord::dizeduv_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("expected");
    // The name must stand alone or be followed by white space, with leading white space allowed.
    // The match is case-sensitive, and a colon right after the name does not count.
    QTest::newRow("alone") << "Dizeduv" << true;
    QTest::newRow("blank before colon") << "Dizeduv : Node : 1.0" << true;
    QTest::newRow("spread white space") << "  Dizeduv\t : x" << true;
    QTest::newRow("colon right after the name") << "Dizeduv:x" << false;
    QTest::newRow("other maker") << "Maker One : Node16 : 3.2" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("one character") << "D" << false;
    QTest::newRow("only separators") << "a:b:" << false;
    QTest::newRow("lower case") << "dizeduv" << false;
}

void TestZvDeviceRecord::dizeduv()
{
    QFETCH(QString, version);
    QFETCH(bool, expected);
    QCOMPARE(isDizeduvDevice(version), expected);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(TestZvDeviceRecord)
#include "tst_zvdevicerecord.moc"

/*
 * Unit tests for PropertyEntry, which is built from one JSON object and a source map constant. The
 * tests check the fields it reads and their defaults, and how the contents of "values" and "flag"
 * decide its kind (None, Range, List or Flag). They also check how toDisplayValue and
 * toDeviceValue convert user text in each kind, including the one-based display of the DMX_OFFSET
 * token. Finally they check which input acceptsValue allows and the message it writes when it
 * refuses one.
 */
#include "propertyentry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Parses JSON text into an object; text that does not parse gives an empty object.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

class TestPropertyEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsFields()
    {
        // "comments" has no getter, and "parameterID" is given but not checked below.
        const PropertyEntry entry(object(R"({"tokenName": "LED_CHEMISTRY", "stringName": "LED Chemistry",
            "description": "Emitters", "comments": "ignored", "category": ["settings", "output"], "access": 664,
            "parameterID": 835, "payloadSize": 16, "values": [{"name": "RGB", "value": 0}]})"),
                                  PropertyEntry::RDM_MAP);
        QCOMPARE(entry.getTokenName(), QStringLiteral("LED_CHEMISTRY"));
        QCOMPARE(entry.getStringName(), QStringLiteral("LED Chemistry"));
        QCOMPARE(entry.getDescription(), QStringLiteral("Emitters"));
        QCOMPARE(entry.getCategories(), QStringList({"settings", "output"}));
        QCOMPARE(entry.getAccess(), 664);
        QCOMPARE(entry.getPayloadSize(), quint16(16));
        QCOMPARE(entry.getSource(), int(PropertyEntry::RDM_MAP));
        QCOMPARE(entry.getValueKind(), QStringLiteral("List"));
    }

    void defaults()
    {
        const PropertyEntry entry(object(R"({"tokenName": "T"})"), PropertyEntry::MAIN_MAP);
        // A missing category gives a list with one empty string, not an empty list.
        QCOMPARE(entry.getCategories(), QStringList({QString()}));
        QCOMPARE(entry.getAccess(), -1);
        QCOMPARE(entry.getValueKind(), QStringLiteral("None"));
        QCOMPARE(entry.getPayloadSize(), quint16(0));
        QVERIFY(entry.getValues().isEmpty());
    }

    void valueKind_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("tableSize");

        // Values that are empty, absent or not an array give kind None and an empty table.
        QTest::newRow("empty array") << R"({"values": []})" << "None" << 0;
        QTest::newRow("no values key") << R"({})" << "None" << 0;
        QTest::newRow("values not an array") << R"({"values": {"min": 1}})" << "None" << 0;
        QTest::newRow("bounds") << R"({"values": [{"min": 0}, {"max": 511}]})" << "Range" << 2;
        QTest::newRow("min only") << R"({"values": [{"min": 0}]})" << "Range" << 1;
        QTest::newRow("bounds any case") << R"({"values": [{"MIN": 1}, {"Max": 2}]})" << "Range" << 2;
        QTest::newRow("pairs") << R"({"values": [{"name": "A", "value": 1}, {"name": "B", "value": 2}]})" << "List"
                               << 2;
        // Mixing min/max and name/value elements gives None, but both elements still fill the
        // table. An unknown key also gives None with one table entry.
        QTest::newRow("mixed keys") << R"({"values": [{"min": 0}, {"name": "A", "value": 1}]})" << "None" << 2;
        QTest::newRow("unknown key") << R"({"values": [{"label": "A"}]})" << "None" << 1;
        // A true "flag" sets kind Flag whatever the values hold, while a false flag leaves the
        // kind to the values.
        QTest::newRow("flag with empty array") << R"({"flag": true, "values": []})" << "Flag" << 0;
        QTest::newRow("flag over a list") << R"({"flag": true, "values": [{"name": "On", "value": 1}]})" << "Flag"
                                          << 1;
        QTest::newRow("flag false") << R"({"flag": false, "values": [{"min": 0}]})" << "Range" << 1;
    }

    void valueKind()
    {
        QFETCH(QString, json);
        QFETCH(QString, kind);
        QFETCH(int, tableSize);
        // The rows omit tokenName, so it is inserted here before construction.
        QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
        o.insert(QStringLiteral("tokenName"), QStringLiteral("T"));
        const PropertyEntry entry(o, PropertyEntry::MAIN_MAP);
        QCOMPARE(entry.getValueKind(), kind);
        QCOMPARE(entry.getValues().size(), tableSize);
    }

    void valueTexts()
    {
        const PropertyEntry entry(object(R"({"tokenName": "T", "values": [{"min": -128}, {"max": 127},
            {"min": -5}]})"),
                                  PropertyEntry::MAIN_MAP);
        // A later pair with the same name replaces the earlier one.
        QCOMPARE(entry.getValues().value("min"), QStringLiteral("-5"));
        // Numeric values are stored as decimal text, with the sign kept.
        QCOMPARE(entry.getValues().value("max"), QStringLiteral("127"));

        const PropertyEntry texts(object(R"({"tokenName": "T", "values": [{"name": "Normal", "value": "NORMAL"},
            {"name": "Big", "value": 5000000000}]})"),
                                  PropertyEntry::RDM_MAP);
        QCOMPARE(texts.getValues().value("Normal"), QStringLiteral("NORMAL"));
        // 5000000000 is beyond 32 bits and is still kept in full as text.
        QCOMPARE(texts.getValues().value("Big"), QStringLiteral("5000000000"));
    }

    void conversions_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("device");

        const QString dmxOffset = R"({"tokenName": "DMX_OFFSET", "values": [{"min": 0}, {"max": 511}]})";
        // DMX_OFFSET is shown one-based: display adds 1 to device values 0..511, and device
        // subtracts 1 from inputs 1..512. For example, "511" displays as "512" and converts to
        // "510".
        QTest::newRow("offset 0 / 1") << dmxOffset << "0" << "1" << "0";
        QTest::newRow("offset 1 / 2") << dmxOffset << "1" << "2" << "0";
        QTest::newRow("offset 511 / 512") << dmxOffset << "511" << "512" << "510";
        // "512" lies outside 0..511, so the display leaves it unchanged, but it lies inside
        // 1..512, so the device value becomes "511". "513" is outside both and passes through as
        // it is.
        QTest::newRow("offset 512") << dmxOffset << "512" << "512" << "511";
        QTest::newRow("offset 513") << dmxOffset << "513" << "513" << "513";
        QTest::newRow("offset text") << dmxOffset << "abc" << "abc" << "abc";
        QTest::newRow("offset empty") << dmxOffset << "" << "" << "";
        // The token name is matched regardless of case.
        QTest::newRow("offset token any case")
            << R"({"tokenName": "dmx_offset", "values": [{"min": 0}, {"max": 511}]})" << "0" << "1" << "0";

        const QString range = R"({"tokenName": "START_LEVEL", "values": [{"min": 1}, {"max": 512}]})";
        // For other range tokens, both conversions return the input unchanged, whether it lies
        // inside the bounds or not, and hex text is not read.
        QTest::newRow("range below") << range << "0" << "0" << "0";
        QTest::newRow("range inside") << range << "5" << "5" << "5";
        QTest::newRow("range top") << range << "512" << "512" << "512";
        QTest::newRow("range above") << range << "600" << "600" << "600";
        QTest::newRow("range hex not read") << range << "0x05" << "0x05" << "0x05";

        const QString minOnly = R"({"tokenName": "T", "values": [{"min": 0}]})";
        QTest::newRow("missing max holds 0") << minOnly << "0" << "0" << "0";
        QTest::newRow("missing max refuses 1") << minOnly << "1" << "1" << "1";

        const QString negative = R"({"tokenName": "T", "values": [{"min": -128}, {"max": 127}]})";
        // Conversion of a range with a negative min is also the identity.
        QTest::newRow("negative bound counts as 0") << negative << "0" << "0" << "0";
        QTest::newRow("negative bound, inside") << negative << "100" << "100" << "100";

        const QString list = R"({"tokenName": "T", "values": [{"name": "Disabled", "value": 0},
            {"name": "Enabled", "value": 1}]})";
        // List display maps a value to its name. Hex input such as "0x01" is parsed for the
        // display, while the device text stays as typed.
        QTest::newRow("list 1") << list << "1" << "Enabled" << "1";
        QTest::newRow("list hex") << list << "0x01" << "Enabled" << "0x01";
        QTest::newRow("list unknown") << list << "2" << "2" << "2";
        // A name is matched regardless of case when converting to a device value, but the display
        // keeps the typed text.
        QTest::newRow("list name any case") << list << "enabled" << "enabled" << "1";
        QTest::newRow("list name") << list << "Disabled" << "Disabled" << "0";
        // "0xZZ" displays as "Disabled", the name whose value is 0, while the device text stays as
        // typed.
        QTest::newRow("list bad hex") << list << "0xZZ" << "Disabled" << "0xZZ";

        const QString none = R"({"tokenName": "T"})";
        // Kind None and kind Flag both pass input through unchanged.
        QTest::newRow("none") << none << "17" << "17" << "17";
        const QString flag = R"({"tokenName": "T", "flag": true, "values": [{"name": "On", "value": 1}]})";
        QTest::newRow("flag") << flag << "1" << "1" << "1";
    }

    void conversions()
    {
        QFETCH(QString, json);
        QFETCH(QString, input);
        QFETCH(QString, display);
        QFETCH(QString, device);
        const PropertyEntry entry(QJsonDocument::fromJson(json.toUtf8()).object(), PropertyEntry::MAIN_MAP);
        QCOMPARE(entry.toDisplayValue(input), display);
        QCOMPARE(entry.toDeviceValue(input), device);
        // Conversions never change the table.
        const auto before = entry.getValues();
        entry.toDisplayValue(input);
        QCOMPARE(entry.getValues(), before);
    }

    // What a user may type for a property: its kind read, its range or list
    // held. An accepted value always converts to a device number.
    void acceptsValue_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("accepts"); // empty: accepted

        const QString dmxOffset = R"({"tokenName": "DMX_OFFSET", "values": [{"min": 0}, {"max": 511}]})";
        // The offset is accepted and described in its one-based display form, 1 to 512, not the
        // stored 0..511.
        const QString offsetRange = QStringLiteral("a whole number from 1 to 512");
        QTest::newRow("offset lowest shown") << dmxOffset << "1" << "";
        QTest::newRow("offset highest shown") << dmxOffset << "512" << "";
        QTest::newRow("offset 0") << dmxOffset << "0" << offsetRange;
        QTest::newRow("offset 513") << dmxOffset << "513" << offsetRange;
        QTest::newRow("offset text") << dmxOffset << "foo" << offsetRange;
        QTest::newRow("offset empty") << dmxOffset << "" << offsetRange;
        const QString range = R"({"tokenName": "START_LEVEL", "values": [{"min": 1}, {"max": 512}]})";
        QTest::newRow("range inside") << range << "5" << "";
        QTest::newRow("range below") << range << "0" << "a whole number from 1 to 512";
        QTest::newRow("range hex") << range << "0x05" << "a whole number from 1 to 512";
        // Only plain decimal digits are accepted: a sign, hex text, or a number too large for the
        // range are all refused.
        QTest::newRow("range sign") << range << "+5" << "a whole number from 1 to 512";
        QTest::newRow("range huge") << range << "99999999999999999999999" << "a whole number from 1 to 512";

        const QString list = R"({"tokenName": "T", "values": [{"name": "Enabled", "value": 1},
            {"name": "Disabled", "value": 0}]})";
        QTest::newRow("list name any case") << list << "enabled" << "";
        QTest::newRow("list value") << list << "0" << "";
        // The message lists the names in sorted order, Disabled before Enabled, although the JSON
        // gives Enabled first.
        QTest::newRow("list unknown") << list << "2" << "one of \"Disabled\", \"Enabled\"";
        QTest::newRow("list text") << list << "On" << "one of \"Disabled\", \"Enabled\"";

        const QString flag = R"({"tokenName": "T", "flag": true})";
        // A flag accepts only "0" or "1".
        QTest::newRow("flag 1") << flag << "1" << "";
        QTest::newRow("flag 2") << flag << "2" << "0 or 1";
        QTest::newRow("flag text") << flag << "yes" << "0 or 1";

        const QString none = R"({"tokenName": "T"})";
        // With no kind, any value that fits 32 bits is accepted, up to 4294967295.
        QTest::newRow("none 32 bits") << none << "4294967295" << "";
        QTest::newRow("none over 32 bits") << none << "4294967296" << "a whole number from 0 to 4294967295";
        QTest::newRow("none text") << none << "foo" << "a whole number from 0 to 4294967295";
    }

    void acceptsValue()
    {
        QFETCH(QString, json);
        QFETCH(QString, input);
        QFETCH(QString, accepts);
        const PropertyEntry entry(QJsonDocument::fromJson(json.toUtf8()).object(), PropertyEntry::MAIN_MAP);
        QString said;
        // The return value must be true exactly when the row expects no message, and the message
        // written must match the expected text, which is empty on acceptance.
        QCOMPARE(entry.acceptsValue(input, &said), accepts.isEmpty());
        QCOMPARE(said, accepts);
        if (accepts.isEmpty()) {
            bool ok = false;
            // Every accepted input, once trimmed and converted, must parse as a base-10 unsigned
            // number.
            entry.toDeviceValue(input.trimmed()).toUInt(&ok, 10);
            QVERIFY(ok);
        }
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestPropertyEntry)
#include "tst_propertyentry.moc"

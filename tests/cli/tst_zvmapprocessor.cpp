/*
 * Exercises ZvMapProcessor by writing map text to a temporary file, running processMap on it and
 * watching its started, finished and publish signals with spies. loadText keeps each run as a
 * Loaded value, with the published JSON strings parsed back into objects. digest reduces a whole
 * run to a record count and a short hash. Data-driven tests check which elements become supply and
 * fixture records, what property values and serial text a light gets, how a supply's version
 * string is split, and which files end with finished(false). initTestCase registers the dictionary
 * resources before any map is read.
 */
#include "zvmapprocessor.h"

#include "dictionaryresources.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The map reader on hand-written maps: which elements become records, the
// values the handlers put in them, and the files it refuses.
namespace {

// Everything one processMap call left behind. A default value (result false, started 0, no
// finished entries) also stands for a file that could not be written, and it fails any test that
// expects started to be 1.
struct Loaded
{
    bool result = false;
    QList<QJsonObject> records;
    QList<bool> finished;
    int started = 0;
    QString error;
};

// Writes text to test.map in a fresh temporary directory, then runs one processor on it. Spies are
// counted right after processMap returns, so its signals are taken as emitted before it returns.
// translate goes to setTranslate unchanged; only versionStringUntranslated passes a non-empty
// value. The directory and file are removed when dir goes out of scope at return.
Loaded loadText(const QByteArray &text, const QString &translate = QString())
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("test.map"));
    QFile file(path);
    // A short write returns an empty Loaded rather than reading a partial file.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    file.close();

    ZvMapProcessor processor;
    processor.setTranslate(translate);
    QSignalSpy started(&processor, &ZvMapProcessor::started);
    QSignalSpy finished(&processor, &ZvMapProcessor::finished);
    QSignalSpy published(&processor, &ZvMapProcessor::publish);
    Loaded loaded;
    loaded.result = processor.processMap(path);
    loaded.started = int(started.count());
    // Each finished emission carries one bool and is kept in order, so a test sees both the count
    // and the value.
    for (const QVariantList &args : finished)
        loaded.finished << args.at(0).toBool();
    // publish carries the record as JSON text. It is parsed back here so tests can compare fields;
    // text that fails to parse becomes an empty object.
    for (const QVariantList &args : published)
        loaded.records << QJsonDocument::fromJson(args.at(0).toString().toUtf8()).object();
    loaded.error = processor.errorString();
    return loaded;
}

// Wraps body in the lowercase root element the reader accepts, with newlines so the body sits on
// its own line.
QByteArray map(const QByteArray &body)
{
    return "<map>\n" + body + "\n</map>\n";
}

// One supply with uid 1A, serial 100001 and address 198.18.0.5. Lights in the tests reach it
// either by "100001" or by "1A".
const QByteArray kSupply = "<c><s>1A</s><n>North</n><sn>100001</sn><ip>198.18.0.5</ip></c>";

QString propertyOf(const QJsonObject &record, const QString &name)
{
    const QJsonArray properties = record.value(QStringLiteral("properties")).toArray();
    for (const QJsonValue &value : properties) {
        if (value.toObject().value(QStringLiteral("name")).toString() == name)
            return value.toObject().value(QStringLiteral("value")).toString();
    }
    return QStringLiteral("<none>");
}

// A large map as the desktop program writes it: supplies with their lights.
QByteArray largeMap()
{
    // 40 supplies of 100 lights each, so a full read publishes 40 + 4000 = 4040 records, the count
    // in the large map's digest.
    constexpr int kSupplies = 40;
    constexpr int kLightsPerSupply = 100;
    QByteArray text = "<map>\n <imagefile></imagefile>\n";
    for (int s = 0; s < kSupplies; ++s) {
        // Serials run from hex 100000 to 100027 and uids from 1000 to 1027; for example s = 39
        // gives serial 100027 and uid 1027.
        const QByteArray serial = QByteArray::number(0x100000 + s, 16).toUpper();
        text += " <c>\n  <t>2</t>\n  <s>" + QByteArray::number(0x1000 + s, 16) + "</s>\n  <n>S" + QByteArray::number(s)
            + "</n>\n  <sn>" + serial + "</sn>\n  <ip>198.18.1." + QByteArray::number(s + 1)
            + "</ip>\n  <vs>M:Acme T:Supply F:1." + QByteArray::number(s) + " B:3</vs>\n </c>\n";
        for (int i = 0; i < kLightsPerSupply; ++i) {
            const int light = s * kLightsPerSupply + i;
            text += " <l>\n  <s>" + QByteArray::number(light + 1, 16) + "</s>\n  <n>L &amp; "
                + QByteArray::number(light) + "</n>\n  <c>" + (i % 2 ? serial : QByteArray::number(0x1000 + s, 16))
                + "</c>\n  <ch>"
                + QByteArray::number(i * 3) + "</ch>\n  <sn>" + QByteArray::number(852001 + light)
                + "</sn>\n  <properties>\n   <LED_CHEMISTRY>RGBW</LED_CHEMISTRY>\n"
                  "   <DIMMING_CURVE>1</DIMMING_CURVE>\n  </properties>\n </l>\n";
        }
    }
    return text + "</map>\n";
}

// Everything a read did, as one short digest: result, signals, error and
// every record in order.
QByteArray digest(const QByteArray &text)
{
    // Same temporary-file setup as loadText, but the outcome is reduced to one string rather than
    // kept field by field.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("test.map"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return "not written";
    file.close();
    ZvMapProcessor processor;
    QSignalSpy started(&processor, &ZvMapProcessor::started);
    QSignalSpy finished(&processor, &ZvMapProcessor::finished);
    QSignalSpy published(&processor, &ZvMapProcessor::publish);
    // The trace holds, separated by semicolons, the result, the started count, each finished value
    // and the error text, then every published record on its own line.
    QByteArray trace = processor.processMap(path) ? "read;" : "refused;";
    trace += QByteArray::number(started.count()) + ';';
    for (const QVariantList &args : std::as_const(finished))
        trace += args.at(0).toBool() ? "true;" : "false;";
    trace += processor.errorString().replace(path, QStringLiteral("<file>")).toUtf8() + ';';
    for (const QVariantList &args : std::as_const(published))
        trace += args.at(0).toString().toUtf8() + '\n';
    // Returns "count/first 24 hex digits of the SHA-256 of the trace". The record count stays
    // readable, while any change in content alters the hash. Two runs that share a digest left
    // identical traces.
    return QByteArray::number(published.count()) + '/'
        + QCryptographicHash::hash(trace, QCryptographicHash::Sha256).toHex().left(24);
}

// Counts entries with the given name, so a test can catch a property that was published twice.
int propertyCount(const QJsonObject &record, const QString &name)
{
    int count = 0;
    const QJsonArray properties = record.value(QStringLiteral("properties")).toArray();
    for (const QJsonValue &value : properties)
        count += value.toObject().value(QStringLiteral("name")).toString() == name ? 1 : 0;
    return count;
}

} // namespace

class TestZvMapProcessor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Loaded once for the whole test case, before any map is read.
        registerDeviceDescriptionResources();
        registerPropertyMapResources();
    }

    // Which top-level elements are published, in file order, as
    // "type serial address".
    void records_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("expected");
        // 852001 is 0xD0021, so the light's serial shows as the eight hex digits 000D0021. The
        // fixture takes its supply's address.
        QTest::newRow("supply and its light by serial")
            << map(kSupply + "<l><c>100001</c><sn>852001</sn></l>")
            << QStringList{"supply 100001 198.18.0.5", "fixture 000D0021 198.18.0.5"};
        QTest::newRow("light finds its supply by uid")
            << map(kSupply + "<l><c>1A</c><sn>852001</sn></l>")
            << QStringList{"supply 100001 198.18.0.5", "fixture 000D0021 198.18.0.5"};
        // Element order inside a supply does not matter: an address read before the serial still
        // reaches the light.
        QTest::newRow("ip before sn")
            << map("<c><ip>198.18.0.9</ip><sn>110002</sn></c><l><c>110002</c><sn>852001</sn></l>")
            << QStringList{"supply 110002 198.18.0.9", "fixture 000D0021 198.18.0.9"};
        // A light is only matched against supplies already read, so a light that comes before its
        // supply publishes nothing.
        QTest::newRow("light before its supply")
            << map("<l><c>100001</c><sn>852001</sn></l>" + kSupply)
            << QStringList{"supply 100001 198.18.0.5"};
        // A light whose c matches no supply serial or uid is dropped, and the read still succeeds.
        QTest::newRow("light of an unknown supply") << map(kSupply + "<l><c>999</c><sn>852001</sn></l>")
                                                    << QStringList{"supply 100001 198.18.0.5"};
        // A supply needs both a serial and a non-empty address to be published; each of these
        // three lacks one.
        QTest::newRow("supply without sn or ip")
            << map("<c><ip>198.18.0.7</ip></c><c><sn>100002</sn></c><c><sn>100003</sn><ip></ip></c>")
            << QStringList{};
        // Only the short element names are recognised; the long forms give no records.
        QTest::newRow("long tags are not read")
            << map("<DataSupply><sn>100001</sn><ip>198.18.0.5</ip></DataSupply>"
                   "<c><serialnumber>100002</serialnumber><ipaddress>198.18.0.6</ipaddress></c>")
            << QStringList{};
        // A serial that is not decimal gives FFFFFFFF, rather than the light being skipped or the
        // file refused.
        QTest::newRow("light sn not decimal")
            << map(kSupply + "<l><c>100001</c><sn>12AB</sn></l>")
            << QStringList{"supply 100001 198.18.0.5", "fixture FFFFFFFF 198.18.0.5"};
        // Unknown elements, stray text, comments and empty elements at top level are passed over.
        QTest::newRow("other elements and text skipped")
            << map("<imagefile>x.png</imagefile><postsync>0</postsync>text" + kSupply + "<!-- note --><g/>")
            << QStringList{"supply 100001 198.18.0.5"};
        QTest::newRow("empty map") << map("") << QStringList{};
    }

    void records()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        // Every row expects a successful read with one started and one finished(true). Every
        // published record is expected to have status 0 and be offline.
        const Loaded loaded = loadText(text);
        QVERIFY2(loaded.result, qPrintable(loaded.error));
        QCOMPARE(loaded.started, 1);
        QCOMPARE(loaded.finished, QList<bool>{true});
        QStringList seen;
        for (const QJsonObject &record : loaded.records) {
            seen << record.value("type").toString() + ' ' + record.value("serial").toString() + ' '
                        + record.value("address").toString();
            // toInt(-1) makes a missing status fail instead of reading as 0.
            QCOMPARE(record.value("status").toInt(-1), 0);
            QCOMPARE(record.value("statusDescription").toString(), QStringLiteral("OFFLINE"));
        }
        QCOMPARE(seen, expected);
    }

    // The value a light's record shows for a property.
    void lightValues_data()
    {
        QTest::addColumn<QByteArray>("light");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("expected");
        const QByteArray head = "<l><c>100001</c><sn>852001</sn>";
        // The DMX address is the offset plus one, so 0 gives 1. The values -1 and abc are shown as
        // written.
        QTest::newRow("DMX_OFFSET 0") << head + "<properties><DMX_OFFSET>0</DMX_OFFSET></properties></l>"
                                      << "DMX Address" << "1";
        QTest::newRow("DMX_OFFSET -1") << head + "<properties><DMX_OFFSET>-1</DMX_OFFSET></properties></l>"
                                       << "DMX Address" << "-1";
        QTest::newRow("DMX_OFFSET abc") << head + "<properties><DMX_OFFSET>abc</DMX_OFFSET></properties></l>"
                                        << "DMX Address" << "abc";
        // At the int maximum the value is kept rather than overflowing, and 2147483646 + 1 reaches
        // that same maximum.
        QTest::newRow("DMX_OFFSET max")
            << head + "<properties><DMX_OFFSET>2147483647</DMX_OFFSET></properties></l>" << "DMX Address"
            << "2147483647";
        QTest::newRow("DMX_OFFSET max - 1")
            << head + "<properties><DMX_OFFSET>2147483646</DMX_OFFSET></properties></l>" << "DMX Address"
            << "2147483647";
        // ch is likewise zero-based: 11 gives 12.
        QTest::newRow("ch 0") << head + "<ch>0</ch></l>" << "DMX Address" << "1";
        QTest::newRow("ch 11") << head + "<ch>11</ch></l>" << "DMX Address" << "12";
        // When both are present, the property decides in either order. DMX_OFFSET 3 gives 4
        // despite ch 11, and DMX_ADDRESS 40 is taken as it stands even though it is written before
        // ch.
        QTest::newRow("DMX_OFFSET wins over ch")
            << head + "<ch>11</ch><properties><DMX_OFFSET>3</DMX_OFFSET></properties></l>" << "DMX Address" << "4";
        QTest::newRow("DMX_ADDRESS wins over ch")
            << head + "<properties><DMX_ADDRESS>40</DMX_ADDRESS></properties><ch>11</ch></l>" << "DMX Address"
            << "40";
        QTest::newRow("no ch, no address") << head + "</l>" << "DMX Address" << "<none>";
        // Known tokens are published under their display name, here LED_CHEMISTRY as LED
        // Chemistry; tokens with no mapping keep their raw name.
        QTest::newRow("other token completed")
            << head + "<properties><LED_CHEMISTRY>RGB</LED_CHEMISTRY></properties></l>" << "LED Chemistry" << "RGB";
        QTest::newRow("unknown token kept") << head + "<properties><NO_SUCH>5</NO_SUCH></properties></l>"
                                            << "NO_SUCH" << "5";
    }

    void lightValues()
    {
        QFETCH(QByteArray, light);
        QFETCH(QString, property);
        QFETCH(QString, expected);
        const Loaded loaded = loadText(map(kSupply + light));
        // Index 1 is the light, since kSupply is published first.
        QCOMPARE(loaded.records.size(), 2);
        const QJsonObject fixture = loaded.records.at(1);
        QCOMPARE(propertyOf(fixture, property), expected);
        // A light with both ch and an address property must still carry a single DMX Address
        // entry.
        QVERIFY(propertyCount(fixture, QStringLiteral("DMX Address")) <= 1);
    }

    // A light's serial text: identifier form, or the dashed dotted form when
    // an NVU supply's serial text occurs in its hexadecimal serial.
    void fixtureSerial_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("serial");
        // 12345 is 0x3039, padded to eight hex digits.
        QTest::newRow("plain") << map(kSupply + "<l><c>100001</c><sn>12345</sn></l>") << "00003039";
        // 4296015873 = 0x100100001, which holds the NVU supply's "100001".
        QTest::newRow("behind an NVU supply")
            << map(kSupply + "<l><c>100001</c><sn>4296015873</sn></l>") << "00010010-00-01";
        // The supply serial 3 does not occur in the light's serial, so the twelve-digit identifier
        // form 000100100001 is kept. In the dashed form of the row above, those same digits split
        // eight, two and two as 00010010-00-01.
        QTest::newRow("identifier form without the supply")
            << map("<c><sn>3</sn><ip>198.18.0.5</ip></c><l><c>3</c><sn>4296015873</sn></l>") << "000100100001";
        // The supply's uid names it for the light but decides no device type.
        QTest::newRow("uid takes no part in the type")
            << map("<c><s>100001</s><sn>3</sn><ip>198.18.0.5</ip></c><l><c>100001</c><sn>4296015873</sn></l>")
            << "000100100001";
        // 1048581 = 0x100005, an NVU serial of its own. The entry an ip-first
        // supply leaves under the empty serial text does not change that.
        QTest::newRow("own NVU type, ip-first supply")
            << map("<c><ip>198.18.0.5</ip><sn>3</sn></c><l><c>3</c><sn>1048581</sn></l>") << "00000010-00-05";
    }

    void fixtureSerial()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, serial);
        const Loaded loaded = loadText(text);
        QCOMPARE(loaded.records.size(), 2);
        // Only the light's serial is checked here, but both records must still be published.
        QCOMPARE(loaded.records.at(1).value("serial").toString(), serial);
    }

    void supplyValues()
    {
        // The vs text is split on its M:, T:, F: and B: fields; F:1.2 and B:3 join as
        // firmware-version "1.2 V3".
        const Loaded loaded = loadText(
            map("<c><sn>100001</sn><ip>198.18.0.5</ip><mac>00:11:22:33:44:55</mac><u>7</u>"
                "<vs>M:Acme T:Supply F:1.2 B:3</vs></c>"));
        QCOMPARE(loaded.records.size(), 1);
        const QJsonObject supply = loaded.records.first();
        QCOMPARE(supply.value("type").toString(), QStringLiteral("supply"));
        QCOMPARE(propertyOf(supply, "mac"), QStringLiteral("00:11:22:33:44:55"));
        QCOMPARE(propertyOf(supply, "universe"), QStringLiteral("7"));
        QCOMPARE(propertyOf(supply, "manufacturer"), QStringLiteral("Acme"));
        QCOMPARE(propertyOf(supply, "type"), QStringLiteral("Supply"));
        QCOMPARE(propertyOf(supply, "firmware-version"), QStringLiteral("1.2 V3"));
    }

    void versionStringUntranslated()
    {
        // With translate set to "off", vs is not split. The text is kept whole as device-string,
        // its newline and indent reduced to one space, and no manufacturer is set.
        const Loaded loaded =
            loadText(map("<c><sn>100001</sn><ip>198.18.0.5</ip><vs>M:Acme\n T:Supply</vs></c>"), "off");
        QCOMPARE(loaded.records.size(), 1);
        QCOMPARE(propertyOf(loaded.records.first(), "device-string"), QStringLiteral("M:Acme T:Supply"));
        QCOMPARE(propertyOf(loaded.records.first(), "manufacturer"), QStringLiteral("<none>"));
    }

    // A completed property carries the map's description and the device's
    // own value kind; one the map does not know stays bare.
    void propertyDetails()
    {
        // ch 4 gives DMX Address 5, and NO_SUCH has no entry in the property map.
        const Loaded loaded =
            loadText(map(kSupply + "<l><c>100001</c><sn>852001</sn><ch>4</ch><properties><NO_SUCH>1</NO_SUCH>"
                                   "</properties></l>"));
        QCOMPARE(loaded.records.size(), 2);
        const QJsonArray properties = loaded.records.at(1).value("properties").toArray();
        QJsonObject address;
        QJsonObject unknown;
        for (const QJsonValue &value : properties) {
            if (value.toObject().value("name").toString() == QStringLiteral("DMX Address"))
                address = value.toObject();
            if (value.toObject().value("name").toString() == QStringLiteral("NO_SUCH"))
                unknown = value.toObject();
        }
        QCOMPARE(address.value("value").toString(), QStringLiteral("5"));
        QVERIFY(!address.value("description").toString().isEmpty());
        QVERIFY(!address.value("type").toString().isEmpty());
        QVERIFY(!unknown.contains("description"));
        QVERIFY(!unknown.contains("type"));
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("text");
        // The root element name is matched case-sensitively. Every row here expects started once,
        // finished(false) once, no records and a non-empty error.
        QTest::newRow("root Map") << QByteArray("<Map>" + kSupply + "</Map>");
        QTest::newRow("comment before map") << QByteArray("<!-- x -->\n" + map(kSupply));
        QTest::newRow("declaration") << QByteArray("<?xml version=\"1.0\"?>\n" + map(kSupply));
        QTest::newRow("ill-formed") << QByteArray("<map>" + kSupply);
        QTest::newRow("empty file") << QByteArray();
        // The length 10 is given explicitly because the text holds a zero byte, which would
        // otherwise end the literal early.
        QTest::newRow("not xml") << QByteArray("\x00\xff\x10garbage", 10);
    }

    void refused()
    {
        QFETCH(QByteArray, text);
        const Loaded loaded = loadText(text);
        QVERIFY(!loaded.result);
        QVERIFY(loaded.records.isEmpty());
        QCOMPARE(loaded.started, 1);
        QCOMPARE(loaded.finished, QList<bool>{false});
        QVERIFY(!loaded.error.isEmpty());
    }

    // The records and errors of each file are those the reader gave when
    // it still read the whole document before its first record.
    void recordsAsBefore_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected");
        // MAP_CORPUS_DIR comes from the build. A file that cannot be opened fails the data
        // function before any row runs.
        const QDir corpus(QStringLiteral(MAP_CORPUS_DIR));
        const char *const fixtures[][2] = {
            {"fuzz_mapprocessor/broken.map", "0/b85a0079007158263ef22e7c"},
            {"fuzz_mapprocessor/edges.map", "5/e44d29204f970122e0b74354"},
            {"fuzz_mapprocessor/saved.map", "2/0f8cb6b71c3510536a5ac966"},
            {"fuzz_mapprocessor/upper.map", "0/3557485082401657d5644f1a"},
            {"fuzz_mapfile/channel-near-int-max.map", "0/4d8aa08fbee80430dd4d406a"},
            {"fuzz_mapfile/declaration.map", "0/3557485082401657d5644f1a"},
            {"fuzz_mapfile/hostile.map", "0/4d8aa08fbee80430dd4d406a"},
            {"fuzz_mapfile/site.map", "2/0f8cb6b71c3510536a5ac966"},
        };
        // Rows that share a digest, such as upper.map and declaration.map, left identical traces:
        // the same result, signals, error and records.
        for (const auto &[name, expected] : fixtures) {
            QFile file(corpus.filePath(QString::fromLatin1(name)));
            QVERIFY2(file.open(QIODevice::ReadOnly), name);
            QTest::newRow(name) << file.readAll() << QByteArray(expected);
        }
        // Comments, CDATA, character references and nested elements inside values, plus whitespace
        // around the serial. The digest fixes whatever text the reader makes of each of them.
        QTest::newRow("comments, cdata, entities")
            << map("<c><s>1<!--x-->A</s><n>N<![CDATA[ <1> ]]>m</n><sn> 100001 </sn><ip>198.18.0.&#53;</ip>"
                   "<u>  </u><mac><!--m--></mac><vs>M:A T:B<x>F:1</x></vs><properties><A>1</A><B/></properties></c>"
                   "<!--between--><l><c>1A</c><sn>852001</sn><ch>&#32;4</ch><n><![CDATA[ ]]></n>"
                   "<properties><DMX_OFFSET>7<!--o--></DMX_OFFSET><x>y<z/>w</x></properties></l>text")
            << QByteArray("2/f9b10709141c31edc23be3b6");
        // With a DOCTYPE before the root, kSupply is still read and published. The declaration,
        // comment-after and other-root rows share one digest, so those runs end exactly alike.
        QTest::newRow("document type") << ("<!DOCTYPE map>" + map(kSupply)) << QByteArray("1/eb08fa0d98a70d4837f73225");
        QTest::newRow("declaration")
            << ("<?xml version='1.0'?>" + map(kSupply)) << QByteArray("0/3557485082401657d5644f1a");
        QTest::newRow("comment after the map")
            << (map(kSupply) + "<!--c-->") << QByteArray("0/3557485082401657d5644f1a");
        // map() puts 6 + 62 = 68 bytes before the light, so left(60) cuts inside kSupply just
        // after its address text, and nothing is complete enough to publish.
        QTest::newRow("truncated")
            << map(kSupply + "<l><c>100001</c><sn>852").left(60) << QByteArray("0/a415dfd5338e5c84e5c46c87");
        QTest::newRow("other root")
            << QByteArray("<keypad>" + kSupply + "</keypad>") << QByteArray("0/3557485082401657d5644f1a");
        // All 4040 records are expected: 40 supplies and 4000 lights.
        QTest::newRow("large map") << largeMap() << QByteArray("4040/3f3c5bd6f3de6b7d687e2b46");
    }

    void recordsAsBefore()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(digest(text), expected);
    }

    void missingFile()
    {
        ZvMapProcessor processor;
        QSignalSpy finished(&processor, &ZvMapProcessor::finished);
        QSignalSpy published(&processor, &ZvMapProcessor::publish);
        // No temporary file is made, and the path does not exist. The run ends with one
        // finished(false), nothing published, and an error that must name the path.
        QVERIFY(!processor.processMap(QStringLiteral("/nonexistent/site.map")));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).toBool(), false);
        QCOMPARE(published.count(), 0);
        QVERIFY(processor.errorString().contains(QStringLiteral("/nonexistent/site.map")));
    }
};

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestZvMapProcessor)
#include "tst_zvmapprocessor.moc"

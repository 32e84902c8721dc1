/*
 * Unit tests for DeviceEntry, which reads one device description from a JSON file. Each test
 * writes its JSON into a temporary directory through load(), builds a DeviceEntry from that path,
 * and checks what the accessors return. The tests cover the device type, serial and product-code
 * ranges, memory-map tokens and their addresses, static values, the discover port, tonalock
 * profiles, file verification and firmware values. The firmware rows also check which source is
 * used when a key is absent, zero or unreadable. Data-driven slots get their rows from the
 * matching _data slot, which QTest calls first.
 */
#include "devicedictionary.h"
#include "deviceentry.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Range = DeviceEntry::SerialRange;
using CodeRange = DeviceEntry::ProductCodeRange;
// Registers QList<quint16> as a metatype so the address tests can use it as the type of a QTest
// data column.
Q_DECLARE_METATYPE(QList<quint16>)

class TestDeviceEntry : public QObject
{
    Q_OBJECT

private:
    // Holds every generated description file, and removes them all when the test object is
    // destroyed.
    QTemporaryDir dir;
    // Numbers the generated files, so each call to load() writes a new file and never overwrites
    // one an earlier test still reads.
    int fileCount = 0;

    // Writes the JSON text to a new file and loads it.
    std::unique_ptr<DeviceEntry> load(const QByteArray &json)
    {
        // The pre-increment names the first file d1.json, the next d2.json, and so on.
        const QString path = dir.filePath(QStringLiteral("d%1.json").arg(++fileCount));
        QFile file(path);
        // A short write would give the parser truncated JSON and cause confusing failures, so any
        // write error stops the whole run.
        if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size())
            qFatal("cannot write test description");
        file.close();
        // The file is closed before construction, so DeviceEntry reads the complete flushed
        // contents from the path.
        return std::make_unique<DeviceEntry>(path);
    }

private Q_SLOTS:
    // Every later test writes into this directory, so the run must stop here if it could not be
    // created.
    void initTestCase() { QVERIFY(dir.isValid()); }

    void emptyEntry()
    {
        // A default-constructed entry has no file behind it, so each getter below must return its
        // fallback value.
        const DeviceEntry entry;
        QCOMPARE(entry.getDeviceName(), QString());
        QCOMPARE(entry.getDeviceType(), 0);
        // Expects 6038 as the port whenever no usable DiscoverPort is given; discoverPort_data
        // relies on the same value.
        QCOMPARE(entry.getDiscoverPort(), quint16(6038));
        QCOMPARE(entry.getVerification().verifiedBy, QStringLiteral("Not Verified"));
        QVERIFY(entry.getTokenNames().isEmpty());
        QCOMPARE(entry.getSftNumber(), quint16(0));
    }

    void missingAndBrokenFiles()
    {
        // A file that does not exist must give an empty entry.
        const DeviceEntry missing(dir.filePath("missing.json"));
        QVERIFY(missing.getSerialNumberRanges().isEmpty());
        // The expected debug message is registered before the load, because it is printed while
        // the constructor parses; QTest fails the test if the message never appears.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^File \".*\" is empty or improperly formatted$"));
        // The JSON is cut off after a comma, so parsing fails and the entry keeps its defaults.
        const auto broken = load(R"({"DeviceType": "NVU", )");
        QCOMPARE(broken->getDeviceType(), 0);
        QVERIFY(broken->getSerialNumberRanges().isEmpty());
    }

    void deviceType_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("type");

        QTest::newRow("upper case") << QByteArray(R"({"DeviceType": "RDM_NVU"})") << 7;
        QTest::newRow("lower case") << QByteArray(R"({"DeviceType": "fixture"})") << 3;
        // An unknown type name, a missing key and a numeric value all map to type 0.
        QTest::newRow("unknown name") << QByteArray(R"({"DeviceType": "LAMP"})") << 0;
        QTest::newRow("missing") << QByteArray(R"({"DeviceName": "X"})") << 0;
        QTest::newRow("not a string") << QByteArray(R"({"DeviceType": 3})") << 0;
        QTest::newRow("keypad") << QByteArray(R"({"DeviceType": "Keypad"})") << 8;
        QTest::newRow("other") << QByteArray(R"({"DeviceType": "OTHER"})") << 9;
    }

    void deviceType()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, type);
        QCOMPARE(load(json)->getDeviceType(), type);
    }

    void serialRanges()
    {
        // Each range element is read on its own: padded hex strings are trimmed, and numbers or
        // unparsable text become 0. Elements with a productCode go to a separate list, and an
        // element without an end, or one that is not an object, is dropped.
        const auto entry = load(R"({"DeviceName": "Ranges", "SerialNumberRanges": [
            {"start": "000D0000", "end": "000DFFFF"},
            {"start": " 00000010 ", "end": "00000020 "},
            {"start": 5, "end": 6},
            {"start": "xyz", "end": "0000FFFF"},
            {"start": "7A5130000000", "end": "7A51300FFFFF", "productCode": "D.0020-P.0101-F.0003"},
            {"start": "000D0000", "end": "000DFFFF", "productCode": "D.0021-P.0201-F.0003"},
            {"start": "00000001"},
            "not an object"]})");
        // The third and fourth pairs come from the numeric element {5, 6} and the "xyz" start,
        // which both read as 0.
        const QList<Range> plain{{0xD0000, 0xDFFFF}, {0x10, 0x20}, {0, 0}, {0, 0xFFFF}};
        QCOMPARE(entry->getSerialNumberRanges(), plain);
        // The first range needs 48 bits (0x7A5130000000), so range bounds must be wider than 32
        // bits. The second range repeats the bounds of a plain range and still appears only in
        // this list.
        const QList<CodeRange> codes{{0x7A5130000000ULL, 0x7A51300FFFFFULL, "D.0020-P.0101-F.0003"},
                                     {0xD0000, 0xDFFFF, "D.0021-P.0201-F.0003"}};
        QCOMPARE(entry->getProductCodeRanges(), codes);
    }

    void addresses_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<QList<quint16>>("read");
        QTest::addColumn<QList<quint16>>("write");
        QTest::addColumn<bool>("logs");

        // A single "address" key sets both the read and the write list.
        QTest::newRow("array") << QByteArray(R"({"name": "T", "address": [64, 65]})") << QList<quint16>{64, 65}
                               << QList<quint16>{64, 65} << false;
        QTest::newRow("array keeps 0") << QByteArray(R"({"name": "T", "address": [0, 1]})") << QList<quint16>{0, 1}
                                       << QList<quint16>{0, 1} << false;
        QTest::newRow("single") << QByteArray(R"({"name": "T", "address": 835})") << QList<quint16>{835}
                                << QList<quint16>{835} << false;
        // An address of 0 counts as no address. 65536 truncated to 16 bits is also 0, so the next
        // row is treated the same way.
        QTest::newRow("single 0") << QByteArray(R"({"name": "T", "address": 0})") << QList<quint16>{}
                                  << QList<quint16>{} << false;
        QTest::newRow("single low bits 0") << QByteArray(R"({"name": "T", "address": 65536})") << QList<quint16>{}
                                           << QList<quint16>{} << false;
        // Separate readAddress and writeAddress keys fill the two lists independently.
        QTest::newRow("separate") << QByteArray(R"({"name": "T", "readAddress": 7, "writeAddress": 8})")
                                  << QList<quint16>{7} << QList<quint16>{8} << false;
        // An address together with only a readAddress is rejected. This row, the lone write and
        // the no-address row leave both lists empty and print the debug message.
        QTest::newRow("address with lone read") << QByteArray(R"({"name": "T", "address": 5, "readAddress": 6})")
                                                << QList<quint16>{} << QList<quint16>{} << true;
        QTest::newRow("lone write") << QByteArray(R"({"name": "T", "writeAddress": 6})") << QList<quint16>{}
                                    << QList<quint16>{} << true;
        QTest::newRow("none") << QByteArray(R"({"name": "T"})") << QList<quint16>{} << QList<quint16>{} << true;
    }

    void addresses()
    {
        QFETCH(QByteArray, element);
        QFETCH(QList<quint16>, read);
        QFETCH(QList<quint16>, write);
        QFETCH(bool, logs);
        // Registered before load(), because the message is printed while the file is parsed.
        if (logs)
            QTest::ignoreMessage(QtDebugMsg, "Json file missing read/write addresses or is invalid");
        // The single element is wrapped in a MemoryMap array, so getTokenNames must list exactly
        // its one name "T".
        const auto entry = load("{\"MemoryMap\": [" + element + "]}");
        QCOMPARE(entry->getTokenNames(), QStringList({"T"}));
        QCOMPARE(entry->getReadAddresses("T"), read);
        QCOMPARE(entry->getWriteAddresses("T"), write);
    }

    void memoryMap()
    {
        // The NOADDR element has no address keys, so this load prints the debug message once.
        QTest::ignoreMessage(QtDebugMsg, "Json file missing read/write addresses or is invalid");
        const auto entry = load(R"({"MemoryMap": [
            {"name": "ZETA", "address": 1, "category": "output"},
            {"name": "ALPHA", "address": 2, "category": ["settings", "address"], "access": 664,
             "values": [{"min": 0}, {"max": 511}], "default": 4, "defaultValue": 3},
            {"name": "ZETA", "address": 9},
            {"address": 3},
            {"name": "LIST", "address": 4, "values": [{"name": "On", "value": 1}]},
            {"name": "NOADDR"}]})");
        // Ascending token order; a later element replaces an earlier one of the same name.
        QCOMPARE(entry->getTokenNames(), QStringList({"ALPHA", "LIST", "NOADDR", "UNKNOWN_TOKEN_NAME", "ZETA"}));
        // ZETA reports 9, the address of its second element, and none of the first element's
        // fields survive.
        QCOMPARE(entry->getReadAddresses("ZETA"), QList<quint16>{9});
        // The category "output" belonged to the replaced ZETA element, so the name now has no
        // category.
        QVERIFY(entry->getCategory("ZETA").isEmpty());
        QCOMPARE(entry->getCategory("ALPHA"), QStringList({"settings", "address"}));
        // ALPHA's values hold min/max bounds, so its kind is Range. LIST's name/value pairs make
        // it List, and ZETA has no values, so its kind is an empty string.
        QCOMPARE(entry->findMemoryMapEntry("ALPHA")->getValueKind(), QStringLiteral("Range"));
        QCOMPARE(entry->findMemoryMapEntry("ALPHA")->getAccess(), 664);
        QCOMPARE(entry->findMemoryMapEntry("LIST")->getValueKind(), QStringLiteral("List"));
        QCOMPARE(entry->findMemoryMapEntry("ZETA")->getValueKind(), QString());
        // ZETA gives no access key, so its access is -1, while ALPHA keeps the 664 it gives.
        QCOMPARE(entry->findMemoryMapEntry("ZETA")->getAccess(), -1);
        // Token lookup is case-sensitive: "alpha" does not find ALPHA, and the lookup gives a null
        // result.
        QVERIFY(entry->findMemoryMapEntry("alpha").isNull());
        QVERIFY(entry->getCategory("NOPE").isEmpty());
        QVERIFY(entry->getReadAddresses("NOPE").isEmpty());
    }

    void staticValues_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint16>("value");

        // A string value is read as hex only with a 0x prefix: "0x1A" gives 26, while "26" without
        // the prefix gives 0.
        QTest::newRow("hex text") << QByteArray(R"({"name": "sftNumber", "value": "0x1A"})") << "sftNumber"
                                  << quint16(26);
        QTest::newRow("text without 0x") << QByteArray(R"({"name": "X", "value": "26"})") << "X" << quint16(0);
        QTest::newRow("number") << QByteArray(R"({"name": "Y", "value": 4096})") << "Y" << quint16(4096);
        // A number above 16 bits is truncated: 70000 − 65536 = 4464.
        QTest::newRow("number over 16 bits") << QByteArray(R"({"name": "Y", "value": 70000})") << "Y"
                                             << quint16(4464);
        // The "name" and "value" keys are matched regardless of case.
        QTest::newRow("keys any case") << QByteArray(R"({"NAME": "Z", "Value": "0x10"})") << "Z" << quint16(16);
        // An element without a name is stored under the empty name, which the slot then looks up
        // like any other.
        QTest::newRow("no name") << QByteArray(R"({"value": 5})") << "" << quint16(5);
    }

    void staticValues()
    {
        QFETCH(QByteArray, element);
        QFETCH(QString, name);
        QFETCH(quint16, value);
        const auto entry = load("{\"StaticValues\": [" + element + "]}");
        QVERIFY(entry->hasStaticValue(name));
        QCOMPARE(entry->getStaticValue(name), value);
        QCOMPARE(entry->getStaticValueNames(), QStringList({name}));
        // An unknown name reports false and reads as 0.
        QVERIFY(!entry->hasStaticValue("absent"));
        QCOMPARE(entry->getStaticValue("absent"), quint16(0));
    }

    void discoverPort_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<quint16>("port");

        QTest::newRow("text") << QByteArray(R"({"DiscoverPort": "6040"})") << quint16(6040);
        // Only a string DiscoverPort is parsed; a number is ignored and the 6038 default remains.
        QTest::newRow("number is not read") << QByteArray(R"({"DiscoverPort": 6040})") << quint16(6038);
        // 70000 does not fit a 16-bit port, so the default is kept.
        QTest::newRow("not a port") << QByteArray(R"({"DiscoverPort": "70000"})") << quint16(6038);
        QTest::newRow("absent") << QByteArray(R"({"DeviceName": "P"})") << quint16(6038);
    }

    void discoverPort()
    {
        QFETCH(QByteArray, json);
        QFETCH(quint16, port);
        QCOMPARE(load(json)->getDiscoverPort(), port);
    }

    void tonalockProfiles()
    {
        // The RGB element has no inputModeMap, and the two RGBA elements share one chemistry, so
        // the later one (profile 6) replaces the earlier one.
        const auto entry = load(R"({"TonalockProfiles": [
            {"ledChemistry": "RGBW", "profileId": 40, "inputModeMap": {"2": 23, "0": 16, "1": 22}},
            {"ledChemistry": "RGB", "profileId": 12},
            {"ledChemistry": "RGBA", "profileId": 5, "inputModeMap": {"1": 1}},
            {"ledChemistry": "RGBA", "profileId": 6, "inputModeMap": {"3": 1}}]})");
        QCOMPARE(entry->getTonalockProfileId("RGBW"), 40u);
        // The map keys "2", "0" and "1" come back as integers in ascending order.
        QCOMPARE(entry->getTonalockInputModes("RGBW"), QList<int>({0, 1, 2}));
        // An element without an input-mode map is ignored entirely.
        QCOMPARE(entry->getTonalockProfileId("RGB"), 0u);
        QVERIFY(entry->getTonalockInputModes("RGB").isEmpty());
        // RGBA reports profile 6 and mode 3, both from its last element; the mode 1 from profile 5
        // is gone.
        QCOMPARE(entry->getTonalockProfileId("RGBA"), 6u);
        QCOMPARE(entry->getTonalockInputModes("RGBA"), QList<int>({3}));
        // The chemistry list is sorted before comparison, so the test does not depend on the order
        // the entry returns.
        QStringList chemistries = entry->getLedChemistries();
        chemistries.sort();
        QCOMPARE(chemistries, QStringList({"RGBA", "RGBW"}));
        // Chemistry lookup is case-sensitive, so "rgbw" finds nothing and gives profile 0.
        QCOMPARE(entry->getTonalockProfileId("rgbw"), 0u);
    }

    void verification()
    {
        const auto entry = load(R"({"FileVerification": [
            {"Verified": true, "Verified By": "First", "Verified Date": "2026-01-01"},
            {"Verified By": "Second"}]})");
        // Only the last FileVerification element counts. It lacks "Verified" and "Verified Date",
        // so those fields take their defaults even though the first element set them.
        QCOMPARE(entry->getVerification().verified, false);
        QCOMPARE(entry->getVerification().verifiedBy, QStringLiteral("Second"));
        QCOMPARE(entry->getVerification().verifiedDate, QStringLiteral("Not Verified"));
    }

    void firmwareValues_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("value");
        QTest::addColumn<quint32>("expected");

        // Each row names one firmware getter through the value column and gives the number it must
        // return, widened to 32 bits.
        QTest::newRow("number from firmware") << QByteArray(R"({"Firmware": {"Number": 4096}})") << "sftNumber"
                                              << quint32(4096);
        // A Firmware Number of 0 is not used, so the static sftNumber of 12 is returned instead.
        QTest::newRow("number 0 falls to static")
            << QByteArray(R"({"Firmware": {"Number": 0}, "StaticValues": [{"name": "sftNumber", "value": 12}]})")
            << "sftNumber" << quint32(12);
        QTest::newRow("static sft number taken when 0")
            << QByteArray(R"({"StaticValues": [{"name": "sftNumber", "value": 0}]})") << "sftNumber" << quint32(0);
        QTest::newRow("no sft number") << QByteArray(R"({})") << "sftNumber" << quint32(0);
        // Word counts are hex with or without a 0x prefix: 0x7E000 = 7·65536 + 14·4096 = 516096.
        QTest::newRow("word count hex with prefix") << QByteArray(R"({"Firmware": {"WordCount": "0x7E000"}})")
                                                    << "wordCount" << quint32(516096);
        QTest::newRow("word count from boot loader")
            << QByteArray(R"({"BootloaderInfo": {"WordCount": "7E000"}})") << "wordCount" << quint32(516096);
        // A nonzero static sftWordCount of 256 wins over the boot-loader count.
        QTest::newRow("word count static before boot loader")
            << QByteArray(R"({"StaticValues": [{"name": "sftWordCount", "value": 256}],
                          "BootloaderInfo": {"WordCount": "7E000"}})")
            << "wordCount" << quint32(256);
        // A static count of 0 is skipped, so the boot-loader "10" is read as hex, giving 16.
        QTest::newRow("static 0 skipped for word count")
            << QByteArray(R"({"StaticValues": [{"name": "sftWordCount", "value": 0}],
                          "BootloaderInfo": {"WordCount": "10"}})")
            << "wordCount" << quint32(16);
        // A numeric MagicFlag is read through its decimal digits as hex, so 123 gives 0x123 = 291.
        QTest::newRow("magic flag number read as hex") << QByteArray(R"({"Firmware": {"MagicFlag": 123}})")
                                                       << "magicFlag" << quint32(0x123);
        QTest::newRow("magic location from boot loader")
            << QByteArray(R"({"BootloaderInfo": {"MagicLoc": "1F004"}})") << "magicLocation" << quint32(0x1F004);
        // The Firmware page size "big" cannot be parsed, so the boot-loader "256" is used.
        QTest::newRow("unreadable firmware falls through")
            << QByteArray(R"({"Firmware": {"PageSize": "big"}, "BootloaderInfo": {"PageSize": "256"}})")
            << "pageSize" << quint32(256);
        // 70000 does not fit the 16-bit page size, so it is refused and 0 is returned.
        QTest::newRow("page size over 16 bits refused")
            << QByteArray(R"({"Firmware": {"PageSize": "70000"}})") << "pageSize" << quint32(0);
        QTest::newRow("page size from static")
            << QByteArray(R"({"StaticValues": [{"name": "sftPageSize", "value": 64}]})") << "pageSize"
            << quint32(64);
        QTest::newRow("major version") << QByteArray(R"({"BootloaderInfo": {"FirmwareMajorVersion": 2}})")
                                       << "majorVersion" << quint32(2);
        QTest::newRow("sft location hex") << QByteArray(R"({"Firmware": {"Location": "7F00"}})") << "sftLocation"
                                          << quint32(0x7F00);
        QTest::newRow("sft location static")
            << QByteArray(R"({"StaticValues": [{"name": "sftLocation", "value": "0x3F00"}]})") << "sftLocation"
            << quint32(0x3F00);
        QTest::newRow("version location") << QByteArray(R"({"BootloaderInfo": {"VerLoc": "0x1F000"}})")
                                          << "versionLocation" << quint32(0x1F000);
        QTest::newRow("version location static")
            << QByteArray(R"({"StaticValues": [{"name": "appVersionLocation", "value": "0x7F04"}]})")
            << "versionLocation" << quint32(0x7F04);
        QTest::newRow("word size") << QByteArray(R"({"Firmware": {"WordSize": "2"}})") << "wordSize" << quint32(2);
        // File type names are matched regardless of case: hex gives 2, uu gives 3, bin gives 1,
        // and any other name gives 0.
        QTest::newRow("file type hex") << QByteArray(R"({"Firmware": {"FileType": "hex"}})") << "fileType"
                                       << quint32(2);
        QTest::newRow("file type uu") << QByteArray(R"({"Firmware": {"FileType": "UU"}})") << "fileType"
                                      << quint32(3);
        QTest::newRow("file type bin") << QByteArray(R"({"Firmware": {"FileType": "Bin"}})") << "fileType"
                                       << quint32(1);
        QTest::newRow("file type other") << QByteArray(R"({"Firmware": {"FileType": "ELF"}})") << "fileType"
                                         << quint32(0);
        // FileType is read only from Firmware, so a boot-loader value still gives 0.
        QTest::newRow("boot loader file type not used")
            << QByteArray(R"({"BootloaderInfo": {"FileType": "HEX"}})") << "fileType" << quint32(0);
        // Update type names are also matched regardless of case: tftp 3, tremik 2, zvdmx 1, wvk 4,
        // and anything else 0.
        QTest::newRow("update tftp") << QByteArray(R"({"Firmware": {"UpdateType": "tftp"}})") << "updateType"
                                     << quint32(3);
        QTest::newRow("update tremik") << QByteArray(R"({"Firmware": {"UpdateType": "Tremik"}})") << "updateType"
                                       << quint32(2);
        QTest::newRow("update zvdmx") << QByteArray(R"({"Firmware": {"UpdateType": "ZVDMX"}})") << "updateType"
                                      << quint32(1);
        QTest::newRow("update wvk") << QByteArray(R"({"Firmware": {"UpdateType": "WVK"}})") << "updateType"
                                    << quint32(4);
        QTest::newRow("update custom") << QByteArray(R"({"Firmware": {"UpdateType": "CUSTOM"}})") << "updateType"
                                       << quint32(0);
    }

    void firmwareValues()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, value);
        QFETCH(quint32, expected);
        const auto entry = load(json);
        // Maps each row name to a lambda that calls the matching getter on the loaded entry and
        // widens the result to quint32. The lambdas capture entry by reference and run only within
        // this slot.
        const QHash<QString, std::function<quint32()>> getters = {
            {"sftNumber", [&] { return quint32(entry->getSftNumber()); }},
            {"wordCount", [&] { return entry->getWordCount(); }},
            {"magicFlag", [&] { return entry->getMagicFlag(); }},
            {"magicLocation", [&] { return entry->getMagicLocation(); }},
            {"pageSize", [&] { return quint32(entry->getPageSize()); }},
            {"majorVersion", [&] { return quint32(entry->getFirmwareMajorVersion()); }},
            {"sftLocation", [&] { return entry->getSftLocation(); }},
            {"versionLocation", [&] { return entry->getVersionLocation(); }},
            {"wordSize", [&] { return entry->getWordSize(); }},
            {"fileType", [&] { return quint32(entry->getFirmwareFileType()); }},
            {"updateType", [&] { return quint32(entry->getUpdateType()); }}};
        // Fails clearly on a misspelt row name, rather than calling an empty std::function.
        QVERIFY(getters.contains(value));
        QCOMPARE(getters.value(value)(), expected);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestDeviceEntry)
#include "tst_deviceentry.moc"

/*
 * Checks the shipped dictionary data against the code that reads it. The test-case setup gets the
 * PropertyMapper and DeviceDictionary singletons while racing their first creation from several
 * threads, then keeps them in two fields that every later slot reads. The helpers read the
 * property-map JSON directly, so a test can compare the raw file with what the mapper reports for
 * the same token. Table-driven slots pair a _data function of rows with a body that checks one row
 * at a time. The remaining slots pin particular serials, tokens, value tables and conversions of
 * the built-in data.
 */
#include "devicedictionary.h"
#include "dictionaryresources.h"
#include "propertymapper.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include <array>
#include <thread>
#include <vector>

// Cross-checks the built-in device descriptions and property maps: every
// file loads, every memory-map token is described, and every display name
// that the programs compare or show resolves.
namespace {

// Returns the "PropertyMap" array of the file's top-level object. A file that won't open gives an
// empty array, and so does JSON that doesn't parse or lacks the key, because the null document
// gives an empty object and a missing value converts to an empty array. In every such case
// propertyMapsLoad then fails on its entry count rather than crashing.
QJsonArray propertyMapArray(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value("PropertyMap").toArray();
}

// A linear search that returns the first entry whose tokenName matches. When nothing matches it
// returns an empty object, whose fields then read as "" and 0, so entriesGivenInFull fails on its
// first comparison and names the row.
QJsonObject propertyMapEntry(const QString &path, const QString &token)
{
    for (const QJsonValue &value : propertyMapArray(path)) {
        if (value.toObject().value("tokenName").toString() == token)
            return value.toObject();
    }
    return {};
}

// Full paths of the *.json files directly inside the description directory, sorted by name.
// Subdirectories and other extensions are skipped. A missing directory gives an empty list, which
// the size check in everyDescriptionLoads catches.
QStringList descriptionFiles()
{
    QDir dir(DeviceDictionary::kDescriptionDirectory);
    QStringList paths;
    for (const QString &name : dir.entryList({"*.json"}, QDir::Files, QDir::Name))
        paths.append(dir.filePath(name));
    return paths;
}

// Display names that the console, the settings page, the map model, the CSV
// exchange and the read and write interfaces compare, read or show.
const QStringList &requiredDisplayNames()
{
    // A function-local static is built once on first use, and C++ makes that first initialisation
    // thread-safe. Callers get a reference to the same list. Beyond the literals, the loops add 16
    // port names and 3 names for each of 5 channels, so n = 3 gives "Port 3 Universe", "Startup
    // Channel 3", "Channel 3 Scale Factor" and "Scale Channel 3".
    static const QStringList names = [] {
        QStringList list = {
            // controller rows of the settings page
            "Subnet Mask", "Default Gateway", "DMX Address", "Base Light Number", "DMX Mode", "DMX Input",
            "Power Mode", "Power Time", "NVU Power Mode", "NVU Extended Power State", "Powerup Blinkscan",
            "Number of Ports", "Fixture Length", "Protocol Version", "Global Scale Factor", "Scale Factor Port 1",
            "Scale Factor Port 2", "Pixel Resolution", "Resolution", "LED Chemistry", "Connected LED Chemistry",
            "Dimming Curve", "Color Control Mode", "DidezoZovu Mode", "Rotation", "Current Node Count",
            "Factory Node Count", "Node Count on Port 1", "Node Count on Port 2", "Port 1 Channels per Node",
            "Port 2 Channels per Node", "Vyrex Output Lights per Port", "Network Mode", "Start Up Show",
            "Kalvera Tonalock Profile", "Panel Mode", "Sound on Keypress", "Proximity Sensor", "Night Mode",
            "Panel Lockout", "Fan Speed", "Vyrex Input Routing", "DMX Input Routing", "sACN Input Routing",
            "sACN Universe", "Internal Show Routing", "0-10v Mode", "Fixed Color Mode", "Device SKU",
            "Contractor Test Mode",
            // fixture rows of the settings page
            "Tonalock", "DMX Personality", "Qz/Kv Input Mode", "Qz Input Mode", "Tonalock CRI Targeting",
            "White Point Optimization", "LED Speed", "Livescan", "Pixel Cell Count", "Pixel Order", "Scale Factor",
            "Display Invert", "Pan Invert", "Tilt Invert", "Pan Tilt Swap", "Half / Full Mode",
            "Saturation Optimization",
            // properties read with them, and names the model, the console and the readers compare
            "Bootloader Version", "Firmware Version", "Device Info", "Model ID", "Product Category",
            "Physical Pixel Count", "Fixture Node Count", "Startup Colors", "Device Name", "IP Address",
            "Device Model Description", "DMX Footprint", "SFT Version", "Unicast IP Address", "Personality",
            "iW Input Mode", "iW/eW Input Mode", "24V Rail"};
        // Inclusive bounds, from "Port 1 Universe" through "Port 16 Universe".
        for (int n = 1; n <= 16; ++n)
            list.append(QStringLiteral("Port %1 Universe").arg(n));
        for (int n = 1; n <= 5; ++n) {
            list.append(QStringLiteral("Startup Channel %1").arg(n));
            list.append(QStringLiteral("Channel %1 Scale Factor").arg(n));
            list.append(QStringLiteral("Scale Channel %1").arg(n));
        }
        return list;
    }();
    return names;
}

} // namespace

// QtTest runs the private slots in declaration order and always runs initTestCase first, even when
// only some test functions are selected, so the two fields are set before any other slot uses
// them.
class TestBuiltinDictionaryData : public QObject
{
    Q_OBJECT

private:
    // Non-owning pointers to the process-wide singletons. They are only read after initTestCase,
    // so every slot queries the same loaded data.
    PropertyMapper *mapper = nullptr;
    DeviceDictionary *dictionary = nullptr;

private Q_SLOTS:
    // Each thread writes only its own array slot, so the threads share no written state. The
    // arrays are read only after every join, which makes the threads' writes visible here. After
    // the comparisons, a later call from the main thread must still return the same objects, and
    // both registration functions must answer 1 once the singletons exist.
    void initTestCase()
    {
        // The first calls of instance() race from several threads; every
        // thread must get the same, fully loaded objects.
        constexpr int kThreads = 8;
        // Value-initialised to nullptr, so a thread that never stored a pointer shows up as a
        // failed QVERIFY or QCOMPARE instead of as garbage.
        std::array<PropertyMapper *, kThreads> mappers{};
        std::array<DeviceDictionary *, kThreads> dictionaries{};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            // i is captured by value because the loop variable changes before the thread runs. The
            // arrays are captured by reference so the results land in this frame.
            threads.emplace_back([i, &mappers, &dictionaries] {
                mappers[i] = PropertyMapper::instance();
                dictionaries[i] = DeviceDictionary::instance();
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        mapper = mappers[0];
        dictionary = dictionaries[0];
        QVERIFY(mapper);
        QVERIFY(dictionary);
        for (int i = 1; i < kThreads; ++i) {
            QCOMPARE(mappers[i], mapper);
            QCOMPARE(dictionaries[i], dictionary);
        }
        QCOMPARE(PropertyMapper::instance(), mapper);
        QCOMPARE(DeviceDictionary::instance(), dictionary);
        QCOMPARE(registerDeviceDescriptionResources(), 1);
        QCOMPARE(registerPropertyMapResources(), 1); // a further call changes nothing
    }

    // Exact entry counts for each map file. Adding or removing an entry in either JSON file means
    // changing the number here.
    void propertyMapsLoad_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("entries");
        QTest::newRow("main") << PropertyMapper::kMainMapPath << 291;
        QTest::newRow("RDM") << PropertyMapper::kRdmMapPath << 146;
    }

    // For each entry: the token is non-empty, unique within the file, known to the mapper and
    // given a display name. isRdmToken must be true exactly for tokens read from the RDM file. The
    // duplicate set is per file, but a token present in both files would still fail, because
    // isRdmToken can give only one answer and so disagrees for one of the two paths.
    void propertyMapsLoad()
    {
        QFETCH(QString, path);
        QFETCH(int, entries);
        const QJsonArray array = propertyMapArray(path);
        QCOMPARE(array.size(), entries);
        QSet<QString> tokens;
        for (const QJsonValue &value : array) {
            const QString token = value.toObject().value("tokenName").toString();
            QVERIFY2(!token.isEmpty(), qPrintable(path));
            QVERIFY2(!tokens.contains(token), qPrintable("duplicate token " + token));
            tokens.insert(token);
            QVERIFY2(mapper->hasToken(token), qPrintable(token));
            QVERIFY2(!mapper->getStringName(token).isEmpty(), qPrintable(token));
            QCOMPARE(mapper->isRdmToken(token), path == PropertyMapper::kRdmMapPath);
        }
    }

    // Each file must open and parse as JSON before a DeviceEntry is built from it, so a syntax
    // error is reported with the parser's message. Each entry needs a name, a known type and
    // ranges of exactly one kind, and each of its tokens must be known to the mapper. Afterwards,
    // every type from NVU to OTHER must occur in at least one file.
    void everyDescriptionLoads()
    {
        const QStringList files = descriptionFiles();
        QVERIFY(files.size() >= 20);
        QSet<int> types;
        for (const QString &path : files) {
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            // Filled by fromJson. It is checked before the DeviceEntry is built, so the failure
            // names the parse error rather than a missing field.
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
            QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(path + ": " + error.errorString()));
            const DeviceEntry entry(path);
            QVERIFY2(!entry.getDeviceName().isEmpty(), qPrintable(path));
            QVERIFY2(entry.getDeviceType() != DeviceDictionary::UNKNOWN, qPrintable(path));
            QVERIFY2(!entry.getSerialNumberRanges().isEmpty() || !entry.getProductCodeRanges().isEmpty(),
                     qPrintable(path));
            // A file uses either plain or product-code ranges.
            QVERIFY2(entry.getSerialNumberRanges().isEmpty() || entry.getProductCodeRanges().isEmpty(),
                     qPrintable(path));
            types.insert(entry.getDeviceType());
            for (const QString &token : entry.getTokenNames())
                QVERIFY2(mapper->hasToken(token), qPrintable(path + ": unknown token " + token));
        }
        // Walks the enum as consecutive integers and leaves out UNKNOWN. A type value added
        // outside this span would go unchecked.
        for (int type = DeviceDictionary::NVU; type <= DeviceDictionary::OTHER; ++type)
            QVERIFY2(types.contains(type), qPrintable(DeviceDictionary::deviceTypeToString(type)));
    }

    // Each name in the required list must resolve through the mapper's display-name lookup. The
    // second loop requires that the listed names resolve to no property at all.
    void displayNamesResolve()
    {
        for (const QString &name : requiredDisplayNames())
            QVERIFY2(mapper->hasProperty(name), qPrintable("missing display name " + name));
        // These rows are the page's own; a property of that name would replace them.
        for (const char *name : {"Buttons Enabled", "Open Configuration File", "Save Configuration File",
                                 "Factory Default Settings", "VYREX_UNIVERSE"})
            QVERIFY2(!mapper->hasProperty(name), name);
    }

    // Each row gives a display name and the kind string the mapper must report for it: "Range",
    // "List", "Flag" or "None".
    void valueKindsOfTheRows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");

        QTest::newRow("DMX Address") << "DMX Address" << "Range";
        QTest::newRow("Scale Factor") << "Scale Factor" << "Range";
        QTest::newRow("Kalvera Tonalock Profile") << "Kalvera Tonalock Profile" << "Range";
        QTest::newRow("Startup Channel 1") << "Startup Channel 1" << "Range";
        QTest::newRow("Dimming Curve") << "Dimming Curve" << "List";
        QTest::newRow("Network Mode") << "Network Mode" << "List";
        QTest::newRow("Resolution") << "Resolution" << "List";
        QTest::newRow("LED Chemistry") << "LED Chemistry" << "List";
        QTest::newRow("Powerup Blinkscan") << "Powerup Blinkscan" << "Flag";
        QTest::newRow("Fixture Node Count") << "Fixture Node Count" << "None";
        QTest::newRow("Device Info") << "Device Info" << "None";
    }

    // The lookup goes by display name, so for a name shared by several entries it shows which
    // entry the mapper answers with.
    void valueKindsOfTheRows()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QCOMPARE(mapper->getValueKind(name), kind);
    }

    // Each row gives the map file, the token and the expected raw fields, with categories in file
    // order. The main-map rows expect parameterID and payloadSize of 0, and toInt also returns 0
    // for a missing key, so those rows pass whether the key is absent or explicitly 0.
    void entriesGivenInFull_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<int>("access");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("parameterId");
        QTest::addColumn<int>("payloadSize");

        const QString main = PropertyMapper::kMainMapPath;
        const QString rdm = PropertyMapper::kRdmMapPath;
        QTest::newRow("DEVICE_NAME") << main << "DEVICE_NAME" << "Device Name" << QStringList{"settings"} << 666
                                     << "None" << 0 << 0;
        QTest::newRow("DMX_OFFSET") << main << "DMX_OFFSET" << "DMX Address" << QStringList{"address", "settings"}
                                    << 666 << "Range" << 0 << 0;
        QTest::newRow("IPV4_IP_ADDRESS") << main << "IPV4_IP_ADDRESS" << "IP Address" << QStringList{"settings"}
                                         << 666 << "None" << 0 << 0;
        QTest::newRow("LED_CHEMISTRY") << main << "LED_CHEMISTRY" << "LED Chemistry"
                                       << QStringList{"settings", "output"} << 664 << "List" << 0 << 0;
        QTest::newRow("POWER_RAIL_24V") << main << "POWER_RAIL_24V" << "24V Rail" << QStringList{"statistics"}
                                        << 444 << "None" << 0 << 0;
        QTest::newRow("RDM_DIMMING_CURVE") << rdm << "RDM_DIMMING_CURVE" << "Dimming Curve"
                                           << QStringList{"output", "settings"} << 666 << "List" << 835 << 16;
        QTest::newRow("RDM_DMX_FOOTPRINT") << rdm << "RDM_DMX_FOOTPRINT" << "DMX Footprint"
                                           << QStringList{"information"} << 444 << "List" << 0 << 128;
        QTest::newRow("PELTO_STARTUP_COLOR") << rdm << "PELTO_STARTUP_COLOR" << "Startup Colors"
                                             << QStringList{"settings"} << 666 << "None" << 40993 << 32;
    }

    // Compares the raw JSON entry with the mapper's answers for the same token, so both the file
    // contents and the mapper's reading of them are pinned. QStringList comparison is ordered:
    // DMX_OFFSET must list "address" before "settings".
    void entriesGivenInFull()
    {
        QFETCH(QString, path);
        QFETCH(QString, token);
        QFETCH(QString, name);
        QFETCH(QStringList, categories);
        QFETCH(int, access);
        QFETCH(QString, kind);
        QFETCH(int, parameterId);
        QFETCH(int, payloadSize);
        // An absent token gives an empty object, so the stringName comparison below fails first
        // and names the row.
        const QJsonObject entry = propertyMapEntry(path, token);
        QCOMPARE(entry.value("stringName").toString(), name);
        QCOMPARE(entry.value("access").toInt(), access);
        QCOMPARE(entry.value("parameterID").toInt(), parameterId);
        QCOMPARE(entry.value("payloadSize").toInt(), payloadSize);
        QCOMPARE(mapper->getStringName(token), name);
        QCOMPARE(mapper->getValueKindByToken(token), kind);
        QStringList read;
        for (const QJsonValue &value : entry.value("category").toArray())
            read.append(value.toString());
        QCOMPARE(read, categories);
    }

    // getValuesByToken maps labels to device values as strings. A list kind maps each label to its
    // code, and a range kind uses the keys "min" and "max". The chemistry table must hold exactly
    // 22 labels: four are pinned by value, and some label must map to "254" without the test
    // saying which. The curve and footprint tables are compared whole, so any extra label fails.
    // The byte answer for "Startup Colors" is 4, while the raw payloadSize pinned for
    // PELTO_STARTUP_COLOR is 32, so the two are not interchangeable.
    void givenValueTables()
    {
        const QHash<QString, QString> chemistries = mapper->getValuesByToken("LED_CHEMISTRY");
        QCOMPARE(chemistries.size(), 22);
        QCOMPARE(chemistries.value("RGB"), QStringLiteral("0"));
        QCOMPARE(chemistries.value("RGBA"), QStringLiteral("1"));
        QCOMPARE(chemistries.value("RGBW"), QStringLiteral("2"));
        QCOMPARE(chemistries.value("RGBAW"), QStringLiteral("3"));
        QVERIFY(chemistries.values().contains("254"));
        const QHash<QString, QString> offset = mapper->getValuesByToken("DMX_OFFSET");
        QCOMPARE(offset.value("min"), QStringLiteral("0"));
        QCOMPARE(offset.value("max"), QStringLiteral("511"));
        const QHash<QString, QString> curves{{"Linear", "1"}, {"Normal", "2"}, {"Tungsten", "3"}};
        QCOMPARE(mapper->getValuesByToken("RDM_DIMMING_CURVE"), curves);
        const QHash<QString, QString> footprint{{"No DMX Channels", "0"}, {"All White", "1"}, {"RGB", "3"},
                                                {"RGBW", "4"}};
        QCOMPARE(mapper->getValuesByToken("RDM_DMX_FOOTPRINT"), footprint);
        QCOMPARE(mapper->getPayloadSizeBytes("Startup Colors"), 4);
    }

    // Conversions run on the real entries. The by-token device conversion returns an unsigned
    // number, while the by-name conversions return text.
    void conversionsOnRealData()
    {
        // Pinned: the zero-based offset is shown one-based.
        QCOMPARE(mapper->toDisplayValueByToken("DMX_OFFSET", "0"), QStringLiteral("1"));
        // One-based 512 minus one gives 511, which is also the "max" of DMX_OFFSET pinned in
        // givenValueTables.
        QCOMPARE(mapper->toDeviceValueByToken("DMX_OFFSET", "512"), 511u);
        // "DMX Address" by display name converts with the one-based DMX_ADDRESS entry.
        QCOMPARE(mapper->toDeviceValue("DMX Address", "12"), QStringLiteral("12"));
        // A "Pelto" device's chemistry comes from its footprint.
        const QString chemistry = mapper->toDisplayValueByToken("RDM_DMX_FOOTPRINT", "4");
        QCOMPARE(chemistry, QStringLiteral("RGBW"));
        // Chains two tables: footprint "4" displays as "RGBW", and "RGBW" is device value "2" in
        // the chemistry table pinned above.
        QCOMPARE(mapper->toDeviceValue("LED Chemistry", chemistry), QStringLiteral("2"));
        QCOMPARE(mapper->toDisplayValue("Resolution", "0"), QStringLiteral("16 bit"));
        QCOMPARE(mapper->toDisplayValue("Network Mode", "1"), QStringLiteral("Unicast"));
        QVERIFY(mapper->isReadOnly("Firmware Version"));
        QVERIFY(!mapper->isReadOnly("Device Name"));
        // A shared display name answers with the newest (RDM) entry, scaled 0..100.
        QCOMPARE(mapper->getValuesByToken("WVK_NODE_STARTUP_CHANNEL_1").value("max"), QStringLiteral("100"));
        // By token, each entry keeps its own range, so the main-map entry still reports 255.
        QCOMPARE(mapper->getValuesByToken("STARTUP_CHANNEL_1").value("max"), QStringLiteral("255"));
    }

    // Collects the edges of each description's ranges: start, end and midpoint for plain ranges,
    // and start and end for product-code ranges. The midpoint is start + (end - start) / 2, so
    // 0x100..0x1FF gives 0x100 + 0x7F = 0x17F, and the subtraction avoids the quint64 overflow
    // that start + end would cause near the top of the range. The reference answers are computed
    // on this thread before any worker starts.
    void concurrentQueries()
    {
        // After loading, any thread may query without locking: answers from
        // several threads at once equal the answers of one thread.
        QList<quint64> serials;
        for (const QString &path : descriptionFiles()) {
            const DeviceEntry entry(path);
            for (const DeviceEntry::SerialRange &range : entry.getSerialNumberRanges())
                serials << range.start << range.end << range.start + (range.end - range.start) / 2;
            for (const DeviceEntry::ProductCodeRange &range : entry.getProductCodeRanges())
                serials << range.start << range.end;
        }
        // Captures serials by reference. The workers only read it, and each writes the result to
        // its own slot of results.
        auto answers = [this, &serials] {
            QStringList list;
            for (const quint64 serial : serials) {
                list << dictionary->getDeviceName(serial) << dictionary->getAnyDeviceName(serial);
                for (quint16 address : {quint16(1), quint16(65), quint16(0x00F0), quint16(0x0105), quint16(0xA021)}) {
                    const QString token = dictionary->getTokenNameByAddress(serial, address);
                    // The conversion also runs for tokens the address look-up doesn't find, so the
                    // unknown-token path is compared across threads too.
                    list << token << mapper->toDisplayValueByToken(token, QStringLiteral("3"));
                }
            }
            return list;
        };
        const QStringList expected = answers();
        constexpr int kThreads = 6;
        std::array<QStringList, kThreads> results;
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([i, &results, &answers] { results[i] = answers(); });
        for (std::thread &thread : threads)
            thread.join();
        for (const QStringList &result : results)
            QCOMPARE(result, expected);
    }

    void specialDescriptions()
    {
        // Serial look-ups of the built-in data.
        QCOMPARE(dictionary->getDeviceName(0x00110005), DeviceDictionary::kWvkNvuModelName);
        QCOMPARE(dictionary->getFirmwareUpdateMethod(0x00110005, QString()), DeviceDictionary::WVK_UPDATE);
        QCOMPARE(dictionary->getDeviceName(0x00310005), DeviceDictionary::kWvkEthernetFixtureModelName);
        QCOMPARE(dictionary->getFirmwareUpdateMethod(0x00310005, QString()), DeviceDictionary::WVK_UPDATE);
        QCOMPARE(dictionary->getFirmwareUpdateMethod(0x00300005, QString()), DeviceDictionary::TFTP_UPDATE);
        QCOMPARE(dictionary->getDeviceType(0xFDB60000), DeviceDictionary::KEYPAD);
        // The serial found by name must fall in the fixed keypad range. Among the keypad's own
        // tokens, the display name "Personality" must then resolve to the keypad-specific token.
        const quint64 keypad = dictionary->getSerialNumberForName("Kalvera Keypad 6");
        QVERIFY(DeviceDictionary::isKeypadSerialNumber(keypad));
        QCOMPARE(mapper->getTokenName("Personality", dictionary->getTokenNames(keypad)),
                 QStringLiteral("KEYPAD_PERSONALITY"));

        // The TFTP-updated supply and its firmware block.
        const quint64 tftpSupply = 0x00100001;
        QCOMPARE(dictionary->getFirmwareUpdateMethod(tftpSupply, QString()), DeviceDictionary::TFTP_UPDATE);
        // An empty product code asks for the plain entry's firmware details: word count, page
        // size, file type and flag for this supply.
        QCOMPARE(dictionary->getWordCount(tftpSupply, QString()), 0x7E000u);
        QCOMPARE(dictionary->getPageSize(tftpSupply, QString()), quint16(512));
        QCOMPARE(dictionary->getFirmwareFileType(tftpSupply, QString()), 2);
        QCOMPARE(dictionary->getMagicFlag(tftpSupply, QString()), 0xA5A5u);
        // DEVICE_NAME has no read address in this supply's memory map, so the list is empty.
        QVERIFY(dictionary->getReadAddresses(tftpSupply, "DEVICE_NAME").isEmpty());
        // Every other TFTP target describes the image it takes too.
        for (const quint64 serial : {quint64(0x00120001), quint64(0x00200001), quint64(0x00300001),
                                     quint64(0xFDB60001)}) {
            QCOMPARE(dictionary->getFirmwareUpdateMethod(serial, QString()), DeviceDictionary::TFTP_UPDATE);
            // Only a non-zero major version is required, so the test doesn't pin which version
            // ships.
            QVERIFY(dictionary->getFirmwareMajorVersion(serial, QString()) != 0);
            QCOMPARE(dictionary->getMagicFlag(serial, QString()), 0x5A5AA5A5u);
            QCOMPARE(dictionary->getVersionLocation(serial, QString()), 0x404u);
        }

        // Secure-DMX fixtures with HEX and UU images.
        const quint64 secureFixture = Q_UINT64_C(0x7A51A0000010);
        QCOMPARE(dictionary->getDeviceType(secureFixture), DeviceDictionary::FIXTURE);
        QCOMPARE(dictionary->getFirmwareFileType(secureFixture, QString()), 2);
        QCOMPARE(dictionary->getSftNumber(secureFixture, QString()), quint16(0x810));
        QCOMPARE(dictionary->getFirmwareUpdateMethod(secureFixture, QString()), DeviceDictionary::SECURE_DMX_UPDATE);
        // Both serials lie in the fixed secure ranges, so both update by secure DMX, although
        // their descriptions give different types and firmware file types.
        const quint64 secureSpot = Q_UINT64_C(0x7A51A0010010);
        QCOMPARE(dictionary->getDeviceType(secureSpot), DeviceDictionary::RDM_FIXTURE);
        QCOMPARE(dictionary->getFirmwareFileType(secureSpot, QString()), 3);
        QCOMPARE(dictionary->getFirmwareUpdateMethod(secureSpot, QString()), DeviceDictionary::SECURE_DMX_UPDATE);

        // The RDM fixture family with product-code variants and Tonalock profiles.
        const quint64 rdmFixture = Q_UINT64_C(0x7A5130000123);
        QCOMPARE(dictionary->getFirmwareUpdateMethod(rdmFixture, QString()), DeviceDictionary::TREMIK_UPDATE);
        // The variant code picks a model name within the serial's range. That code and its "RGBW"
        // chemistry give profile 40. The address 40993 here matches the parameterID that
        // entriesGivenInFull pins for PELTO_STARTUP_COLOR.
        const QString pelto = dictionary->getDeviceNameForVariant(rdmFixture, "D.0020-P.0101-F.0003");
        QVERIFY(pelto.contains("Pelto"));
        QCOMPARE(dictionary->getTonalockProfileIdForVariant(rdmFixture, "D.0020-P.0101-F.0003", "RGBW"), 40u);
        QVERIFY(dictionary->getTokenNamesForModelId(rdmFixture, "32").contains("PELTO_STARTUP_COLOR"));
        QCOMPARE(dictionary->getTokenNameByAddress(rdmFixture, 40993), QStringLiteral("PELTO_STARTUP_COLOR"));
        // The second argument decides whether "Aster Service Module" is left out (true) or kept
        // (false).
        QVERIFY(!dictionary->getVariantDeviceNamesOfType(DeviceDictionary::RDM_FIXTURE, true)
                     .contains(QStringLiteral("Aster Service Module")));
        QVERIFY(dictionary->getVariantDeviceNamesOfType(DeviceDictionary::RDM_FIXTURE, false)
                    .contains(QStringLiteral("Aster Service Module")));

        // The fixture family whose high-output batch overlaps the start of its range.
        QCOMPARE(dictionary->getDeviceName(0x000D0010), QStringLiteral("Vantor Linear RGB HO"));
        QCOMPARE(dictionary->getDeviceName(0x000D2000), QStringLiteral("Vantor Linear RGB"));
        QCOMPARE(dictionary->getTokenNameByAddress(0x000D2000, 65), QStringLiteral("DMX_OFFSET"));
        QCOMPARE(dictionary->getReadAddresses(0x000D2000, "DMX_OFFSET"), QList<quint16>({64, 65}));
        // A fixed value from the description, not read from the device. 2 is "RGBW" in the
        // chemistry table pinned above.
        QCOMPARE(dictionary->getStaticValue("LED_CHEMISTRY", 0x000E0001), quint16(2));

        // The linear family's batch that names its model by product code.
        const quint64 pro = 0x000D8001;
        QCOMPARE(dictionary->getDeviceName(pro), QStringLiteral("Vantor Linear RGB"));
        QCOMPARE(dictionary->getDeviceNameForVariant(pro, "D.0005-P.001a-F.0004"),
                 QStringLiteral("Vantor Linear RGBW Pro"));
        QCOMPARE(dictionary->getDeviceNameForVariant(pro, QString()), QStringLiteral("Vantor Linear RGB"));
        QCOMPARE(dictionary->getDeviceNameForVariant(0x000D2000, "D.0005-P.001a-F.0004"),
                 DeviceDictionary::kUnknownDevice);
        QCOMPARE(dictionary->getTonalockProfileIdForVariant(pro, "D.0005-P.001a-F.0004", "RGB"), 14u);
        QCOMPARE(dictionary->getTonalockProfileIdForVariant(pro, QString(), "RGB"), 12u);
        QCOMPARE(dictionary->getDeviceType(pro), DeviceDictionary::FIXTURE);

        // A memory map that describes its own values, access and categories.
        const quint64 cove = 0x000E0001;
        QCOMPARE(dictionary->getValueKind(cove, "DMX_ADDRESS"), QStringLiteral("Range"));
        QCOMPARE(dictionary->getValues(cove, "DMX_ADDRESS").value("max"), QStringLiteral("512"));
        QCOMPARE(dictionary->getAccess(cove, "DMX_ADDRESS"), 666);
        QCOMPARE(dictionary->getCategory(cove, "DMX_ADDRESS"), QStringList({"address", "settings"}));
        QCOMPARE(dictionary->getAccess(cove, "DIMMING_CURVE"), -1);
        QCOMPARE(dictionary->getValueKind(cove, "DIMMING_CURVE"), QString());
        QCOMPARE(dictionary->getAccess(cove, "NOPE"), 0);
        // The bridge reads and writes DMX_BREAK_LENGTH at different addresses, so callers must use
        // the write list to write.
        const quint64 bridge = 0x00200001;
        QVERIFY(dictionary->getReadAddresses(bridge, "DMX_BREAK_LENGTH")
                != dictionary->getWriteAddresses(bridge, "DMX_BREAK_LENGTH"));
        QCOMPARE(dictionary->getCategory(bridge, "DMX_MARK"), QStringList({"output"}));

        // An RDM_NVU serial updates by WVK_UPDATE, and the 0x00F0 range has no update method.
        QCOMPARE(dictionary->getFirmwareUpdateMethod(0x00130001, QString()), DeviceDictionary::WVK_UPDATE);
        QCOMPARE(dictionary->getDeviceType(0x00130001), DeviceDictionary::RDM_NVU);
        QCOMPARE(dictionary->getFirmwareUpdateMethod(0x00F00001, QString()),
                 DeviceDictionary::NO_FIRMWARE_UPDATE);
    }
};

// Creates a QCoreApplication without a GUI and runs the slots. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestBuiltinDictionaryData)
#include "tst_builtindictionarydata.moc"

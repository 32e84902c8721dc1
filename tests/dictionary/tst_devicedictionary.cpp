/*
 * Checks DeviceDictionary instances built from small data folders under DICTIONARY_TEST_DATA, not
 * the built-in singleton. The "variants" and "methods" dictionaries are built once in initTestCase
 * and only read afterwards, while the other slots build a dictionary from their own folder for
 * each call. The slots cover the answers when nothing matches, overlapping and duplicated ranges,
 * broken files, product-code variants and their tokens, update-method rules, the address index
 * against a plain scan, the edges of the serial space, the fixed serial ranges, and the type names
 * and predicates.
 */
#include "devicedictionary.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>

// Registers the list type so QTest can use it as a data column in indexAgreesWithScan_data.
Q_DECLARE_METATYPE(QList<quint64>)

namespace {

// Appends "/" and the folder name to the compile-time DICTIONARY_TEST_DATA literal, so
// data("overlap") gives that directory plus "/overlap". The macro must expand to a string literal
// for the adjacent-literal concatenation inside QStringLiteral to compile.
QString data(const char *folder)
{
    return QStringLiteral(DICTIONARY_TEST_DATA "/") + QLatin1String(folder);
}

// Serials in the variants data: one in the first product-code range, one in a second range of the
// same description, and one in a range that has only a plain entry.
constexpr quint64 kVariantSerial = Q_UINT64_C(0x7A5130000010);
constexpr quint64 kSecondRangeSerial = Q_UINT64_C(0x7A5130100010);
constexpr quint64 kPlainOnlySerial = Q_UINT64_C(0x7A5130300000);

// The answer of the address look-up without the index: the first token, in
// look-up order, whose read addresses hold the address.
QString tokenByScan(const DeviceDictionary &dictionary, quint64 serial, quint16 address)
{
    // The plain entry's tokens come first and then every variant token, so a token held in both
    // places is met through the plain entry. The first read-address hit returns, so repeats later
    // in the combined list never change the result.
    const QStringList tokens = dictionary.getTokenNames(serial) + dictionary.getAllVariantTokenNames(serial);
    for (const QString &token : tokens) {
        if (dictionary.getReadAddresses(serial, token).contains(address))
            return token;
    }
    return DeviceDictionary::kUnknownToken;
}

} // namespace

// The two shared dictionaries are owned by unique_ptr and are freed when QtTest destroys the test
// object.
class TestDeviceDictionary : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DeviceDictionary> variants;
    std::unique_ptr<DeviceDictionary> methods;

private Q_SLOTS:
    // Built once because several slots query them without changing them.
    void initTestCase()
    {
        variants = std::make_unique<DeviceDictionary>(data("variants"));
        methods = std::make_unique<DeviceDictionary>(data("methods"));
    }

    // A folder that doesn't exist gives a dictionary with no entries, and every look-up returns
    // its miss value: "Unknown Device", UNKNOWN, "Unknown Token", 0 or an empty list. The
    // secure-node ranges are fixed in code, so the update method of such a serial depends on the
    // serial alone.
    void nothingMatches()
    {
        const DeviceDictionary empty(data("no-such-folder"));
        const quint64 serial = 0x12345678;
        QCOMPARE(empty.getDeviceName(serial), QStringLiteral("Unknown Device"));
        QCOMPARE(empty.getDeviceNameForVariant(serial, "D.0020"), QStringLiteral("Unknown Device"));
        QCOMPARE(empty.getAnyDeviceName(serial), QStringLiteral("Unknown Device"));
        QCOMPARE(empty.getDeviceType(serial), DeviceDictionary::UNKNOWN);
        QVERIFY(empty.getTokenNames(serial).isEmpty());
        QVERIFY(empty.getAllVariantTokenNames(serial).isEmpty());
        QCOMPARE(empty.getTokenNameByAddress(serial, 64), QStringLiteral("Unknown Token"));
        QVERIFY(empty.getReadAddresses(serial, "DMX_OFFSET").isEmpty());
        QVERIFY(empty.getCategory(serial, "DMX_OFFSET").isEmpty());
        QCOMPARE(empty.getValueKind(serial, "DMX_OFFSET"), QString());
        QCOMPARE(empty.getAccess(serial, "DMX_OFFSET"), 0);
        QVERIFY(empty.getValues(serial, "DMX_OFFSET").isEmpty());
        QCOMPARE(empty.getStaticValue("sftNumber", serial), quint16(0));
        QVERIFY(!empty.hasStaticValue("sftNumber", serial));
        QCOMPARE(empty.getSftNumber(serial, QString()), quint16(0));
        QCOMPARE(empty.getFirmwareUpdateMethod(serial, QString()), DeviceDictionary::NO_FIRMWARE_UPDATE);
        QCOMPARE(empty.getVariantNameForLedChemistry(serial, "RGB"), QStringLiteral("Unknown Device"));
        QCOMPARE(empty.getSerialNumberForName("Alpha"), quint64(0));
        QVERIFY(empty.getProductCodeForName("Alpha").isEmpty());
        QVERIFY(empty.getSerialNumbersOfType(DeviceDictionary::NVU).isEmpty());
        // A secure-node serial without any description is still a secure-DMX target.
        QCOMPARE(empty.getFirmwareUpdateMethod(Q_UINT64_C(0x7A51A0000001), QString()),
                 DeviceDictionary::SECURE_DMX_UPDATE);
    }

    // Alpha covers 0x100..0x1FF and Bravo covers 0x100..0xFFF. Where both match, the shorter Alpha
    // wins. Types are compared as enum integers: 3 is FIXTURE and 1 is NVU in typeNames' order.
    void overlappingRanges_data()
    {
        QTest::addColumn<quint64>("serial");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");

        QTest::newRow("first of both") << quint64(0x100) << "Alpha" << 3;
        QTest::newRow("inside both, shorter range wins") << quint64(0x110) << "Alpha" << 3;
        QTest::newRow("last of the shorter") << quint64(0x1FF) << "Alpha" << 3;
        QTest::newRow("past the shorter") << quint64(0x200) << "Bravo" << 1;
        QTest::newRow("last of the longer") << quint64(0xFFF) << "Bravo" << 1;
        QTest::newRow("above both") << quint64(0x1000) << "Unknown Device" << 0;
        QTest::newRow("below both") << quint64(0xFF) << "Unknown Device" << 0;
    }

    void overlappingRanges()
    {
        QFETCH(quint64, serial);
        QFETCH(QString, name);
        QFETCH(int, type);
        const DeviceDictionary dictionary(data("overlap"));
        QCOMPARE(dictionary.getDeviceName(serial), name);
        QCOMPARE(int(dictionary.getDeviceType(serial)), type);
    }

    // The address look-up uses the entry chosen by serial: 0x110 is Alpha, which maps 65 to
    // DMX_OFFSET. 0x200 is Bravo, which doesn't map 65 but maps 7 to DEVICE_NAME.
    void overlapTokensFollowTheEntry()
    {
        const DeviceDictionary dictionary(data("overlap"));
        QCOMPARE(dictionary.getTokenNameByAddress(0x110, 65), QStringLiteral("DMX_OFFSET"));
        QCOMPARE(dictionary.getTokenNameByAddress(0x200, 65), QStringLiteral("Unknown Token"));
        QCOMPARE(dictionary.getTokenNameByAddress(0x200, 7), QStringLiteral("DEVICE_NAME"));
    }

    // Both files claim 1280..1535 (0x500..0x5FF). The debug message is expected word for word:
    // QTest fails if an ignored message never arrives. "Second Model" replaces the first across
    // the whole range, so its NVU type answers, and the first model's FIXTURE type no longer
    // yields any serial.
    void duplicatedRangeLaterFileWins()
    {
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression("^DeviceDictionary - Duplicated sn range .*1280.*1535.*"
                                                "\"First Model\" is duplicated by \"Second Model\"$"));
        const DeviceDictionary dictionary(data("duplicate"));
        QCOMPARE(dictionary.getDeviceName(0x500), QStringLiteral("Second Model"));
        QCOMPARE(dictionary.getDeviceName(0x5FF), QStringLiteral("Second Model"));
        QCOMPARE(dictionary.getDeviceType(0x550), DeviceDictionary::NVU);
        QCOMPARE(dictionary.getSerialNumbersOfType(DeviceDictionary::FIXTURE), QList<quint64>());
    }

    // The three rejected files each log one message, and "Good Bridge" still loads, so one bad
    // file doesn't stop the rest. A description without ranges can't be found by name and answers
    // serial 0.
    void brokenFilesAreNeverFound()
    {
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^File \".*invalid.json\" is empty or improperly"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^File \".*empty.json\" is empty or improperly"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^File \".*array.json\" is empty or improperly"));
        const DeviceDictionary dictionary(data("broken"));
        QCOMPARE(dictionary.getDeviceName(0x2000), QStringLiteral("Good Bridge"));
        QCOMPARE(dictionary.getSerialNumberForName("No Ranges"), quint64(0));
        // Numbers instead of hexadecimal texts make the range 0 to 0.
        QCOMPARE(dictionary.getDeviceName(0), QStringLiteral("Number Bounds"));
        QCOMPARE(dictionary.getDeviceName(5), QStringLiteral("Unknown Device"));
    }

    // A product code matches on its D. part alone: other P. and F. parts still match, case is
    // ignored, and "D.0021" by itself matches too. The model must also own a range containing the
    // serial. An empty code falls back to the plain entry's name.
    void variantLookups_data()
    {
        QTest::addColumn<quint64>("serial");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");

        QTest::newRow("empty code uses the plain entry") << kVariantSerial << "" << "Generic Strip";
        QTest::newRow("exact code") << kVariantSerial << "D.0020-P.0101-F.0003" << "Pelto Twenty";
        QTest::newRow("other code of the same model") << kVariantSerial << "D.0020-P.9999-F.0001"
                                                      << "Pelto Twenty";
        QTest::newRow("second model, lower case") << kVariantSerial << "d.0021-p.0201-f.0003" << "Flood TwentyOne";
        QTest::newRow("model part only") << kVariantSerial << "D.0021" << "Flood TwentyOne";
        QTest::newRow("unknown model") << kVariantSerial << "D.0099-P.0001-F.0001" << "Unknown Device";
        QTest::newRow("second range of a model") << kSecondRangeSerial << "D.0020-P.0102-F.0004" << "Pelto Twenty";
        QTest::newRow("model outside its ranges") << kSecondRangeSerial << "D.0021-P.0201-F.0003"
                                                  << "Unknown Device";
        QTest::newRow("plain range only") << kPlainOnlySerial << "D.0020-P.0101-F.0003" << "Unknown Device";
    }

    void variantLookups()
    {
        QFETCH(quint64, serial);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QCOMPARE(variants->getDeviceNameForVariant(serial, code), name);
    }

    // getTokenNames returns the plain entry's tokens, and a variant code returns that variant's
    // own tokens. The model ID is read as decimal text, so "0x20" finds nothing although it is the
    // same number as 32. The union of all variant tokens is sorted first because its order is not
    // pinned.
    void variantNamesAndTokens()
    {
        QVERIFY(variants->hasProductCodeVariants(kVariantSerial));
        QVERIFY(variants->hasProductCodeVariants(kSecondRangeSerial));
        QVERIFY(!variants->hasProductCodeVariants(kPlainOnlySerial));
        QCOMPARE(variants->getDeviceType(kVariantSerial), DeviceDictionary::RDM_FIXTURE);
        QCOMPARE(variants->getAnyDeviceName(kVariantSerial), QStringLiteral("Generic Strip"));
        QCOMPARE(variants->getTokenNames(kVariantSerial), QStringList({"RDM_DEVICE_INFO", "RDM_DMX_ADDRESS"}));
        QCOMPARE(variants->getTokenNamesForVariant(kVariantSerial, "D.0021-P.0201-F.0003"),
                 QStringList({"RDM_DIMMING_CURVE", "RDM_PAN_INVERT"}));
        QVERIFY(variants->getTokenNamesForVariant(kVariantSerial, QString()).isEmpty());
        QCOMPARE(variants->getTokenNamesForModelId(kVariantSerial, "32"),
                 QStringList({"PELTO_STARTUP_COLOR", "RDM_DIMMING_CURVE"}));
        QCOMPARE(variants->getTokenNamesForModelId(kVariantSerial, "33"),
                 QStringList({"RDM_DIMMING_CURVE", "RDM_PAN_INVERT"}));
        QVERIFY(variants->getTokenNamesForModelId(kVariantSerial, "0x20").isEmpty());
        QVERIFY(variants->getTokenNamesForModelId(kPlainOnlySerial, "32").isEmpty());
        QStringList all = variants->getAllVariantTokenNames(kVariantSerial);
        all.sort();
        QCOMPARE(all, QStringList({"PELTO_STARTUP_COLOR", "RDM_DIMMING_CURVE", "RDM_PAN_INVERT", "RDM_SENSOR_DATA"}));
    }

    // Address look-ups search the plain entry and then the variants in index order. 836 belongs to
    // the second model's copy of RDM_DIMMING_CURVE, but the first variant holding that token
    // answers first, so 836 is never found.
    void addressesFallBackToVariants()
    {
        // Plain entry first, then the first variant (index order) that has the token.
        QCOMPARE(variants->getReadAddresses(kVariantSerial, "RDM_DMX_ADDRESS"), QList<quint16>{240});
        QCOMPARE(variants->getReadAddresses(kVariantSerial, "RDM_DIMMING_CURVE"), QList<quint16>{835});
        QCOMPARE(variants->getWriteAddresses(kVariantSerial, "RDM_PAN_INVERT"), QList<quint16>{1536});
        QCOMPARE(variants->getTokenNameByAddress(kVariantSerial, 835), QStringLiteral("RDM_DIMMING_CURVE"));
        // The second model's own address of a shared token is never reached.
        QCOMPARE(variants->getTokenNameByAddress(kVariantSerial, 836), QStringLiteral("Unknown Token"));
        QCOMPARE(variants->getTokenNameByAddress(kVariantSerial, 40993), QStringLiteral("PELTO_STARTUP_COLOR"));
        QCOMPARE(variants->getTokenNameByAddress(kVariantSerial, 96), QStringLiteral("RDM_DEVICE_INFO"));
        QCOMPARE(variants->getTokenNameByAddress(kPlainOnlySerial, 835), QStringLiteral("Unknown Token"));
    }

    // Name look-ups ignore case. The plain entry has no product code, so it returns an empty one.
    // Plain and variant names both answer with the range start 0x7A5130000000. Passing true leaves
    // "Service Module" out of the variant names.
    void namesAndTypes()
    {
        QCOMPARE(variants->getProductCodeForName("pelto twenty"), QStringLiteral("D.0020-P.0101-F.0003"));
        QCOMPARE(variants->getProductCodeForName("Generic Strip"), QString());
        QCOMPARE(variants->getSerialNumberForName("GENERIC STRIP"), Q_UINT64_C(0x7A5130000000));
        QCOMPARE(variants->getSerialNumberForName("Flood TwentyOne"), Q_UINT64_C(0x7A5130000000));
        QCOMPARE(variants->getSerialNumbersOfType(DeviceDictionary::RDM_FIXTURE),
                 QList<quint64>{Q_UINT64_C(0x7A5130000000)});
        QStringList all = variants->getVariantDeviceNamesOfType(DeviceDictionary::RDM_FIXTURE, false);
        all.sort();
        QCOMPARE(all, QStringList({"Flood TwentyOne", "Pelto Twenty", "Service Module"}));
        QStringList kept = variants->getVariantDeviceNamesOfType(DeviceDictionary::RDM_FIXTURE, true);
        kept.sort();
        QCOMPARE(kept, QStringList({"Flood TwentyOne", "Pelto Twenty"}));
        QVERIFY(variants->getVariantDeviceNamesOfType(DeviceDictionary::NVU, false).isEmpty());
    }

    // Chemistries and profiles belong to a variant: without a code, or for a chemistry the variant
    // lacks, the answers are empty or 0. The chemistry-to-variant look-up is case-sensitive,
    // unlike product-code matching, so "rgbaw" finds nothing.
    void tonalock()
    {
        const QString pelto = QStringLiteral("D.0020-P.0101-F.0003");
        QCOMPARE(variants->getLedChemistries(kVariantSerial, pelto), QStringList({"RGBW"}));
        QVERIFY(variants->getLedChemistries(kVariantSerial, QString()).isEmpty());
        QCOMPARE(variants->getTonalockProfileIdForVariant(kVariantSerial, pelto, "RGBW"), 40u);
        QCOMPARE(variants->getTonalockProfileIdForVariant(kVariantSerial, pelto, "RGB"), 0u);
        QCOMPARE(variants->getTonalockProfileId(kVariantSerial, "RGBW"), 0u);
        QCOMPARE(variants->getTonalockInputModes(kVariantSerial, pelto, "RGBW"), QList<int>({0, 1, 2}));
        QCOMPARE(variants->getVariantNameForLedChemistry(kVariantSerial, "RGBAW"), QStringLiteral("Flood TwentyOne"));
        QCOMPARE(variants->getVariantNameForLedChemistry(kVariantSerial, "rgbaw"), QStringLiteral("Unknown Device"));
    }

    // Type and method are compared as enum integers. The rows show 0 as no update and 1 as secure
    // DMX. An UpdateType in a description overrides the type's own method: the row for 0x00400001
    // gives TFTP (3) instead of the 4 that a WVK_DEVICE gets. A serial in a secure range gives 1
    // even when its type would give 2.
    void updateMethods_data()
    {
        QTest::addColumn<quint64>("serial");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("method");

        QTest::newRow("NVU") << quint64(0x00100001) << 1 << 3;
        QTest::newRow("Wvk NVU model") << quint64(0x00110001) << 1 << 4;
        QTest::newRow("ETHERNET") << quint64(0x00200001) << 2 << 3;
        QTest::newRow("ETHERNET_FIXTURE") << quint64(0x00300001) << 4 << 3;
        QTest::newRow("Wvk Ethernet-fixture model") << quint64(0x00310001) << 4 << 4;
        QTest::newRow("FIXTURE") << quint64(0x000D0001) << 3 << 1;
        QTest::newRow("RDM_FIXTURE") << Q_UINT64_C(0x7A5130000001) << 5 << 2;
        QTest::newRow("RDM_FIXTURE in a secure range") << Q_UINT64_C(0x7A51A0010001) << 5 << 1;
        QTest::newRow("WVK_DEVICE") << Q_UINT64_C(0x7A5140000001) << 6 << 4;
        QTest::newRow("RDM_NVU") << quint64(0x00130001) << 7 << 4;
        QTest::newRow("KEYPAD") << quint64(0xFDB60001) << 8 << 3;
        QTest::newRow("OTHER") << quint64(0x00F00001) << 9 << 0;
        QTest::newRow("unknown type name") << quint64(0x00E00001) << 0 << 0;
        QTest::newRow("UpdateType TFTP over WVK_DEVICE") << quint64(0x00400001) << 6 << 3;
        QTest::newRow("UpdateType Tremik over FIXTURE") << quint64(0x00410001) << 3 << 2;
        QTest::newRow("no description") << quint64(0x00500001) << 0 << 0;
        QTest::newRow("secure range, no description") << Q_UINT64_C(0x7A5102400005) << 0 << 1;
    }

    // The enum results are cast to int so they compare with the integer columns.
    void updateMethods()
    {
        QFETCH(quint64, serial);
        QFETCH(int, type);
        QFETCH(int, method);
        QCOMPARE(int(methods->getDeviceType(serial)), type);
        QCOMPARE(int(methods->getFirmwareUpdateMethod(serial, QString())), method);
    }

    // 0x00400001 answers TFTP with an empty code, but an unmatched code loses that override and
    // gets the WVK_DEVICE rule.
    void updateMethodOfVariant()
    {
        // A product code that matches nothing falls back to the type rules.
        QCOMPARE(methods->getFirmwareUpdateMethod(0x00400001, "D.0001"), DeviceDictionary::WVK_UPDATE);
    }

    // Range starts of each type in ascending order, and QList comparison pins that order. 42 is no
    // type and gives an empty list.
    void serialNumbersOfType()
    {
        QCOMPARE(methods->getSerialNumbersOfType(DeviceDictionary::NVU),
                 QList<quint64>({0x00100000, 0x00110000}));
        QCOMPARE(methods->getSerialNumbersOfType(DeviceDictionary::KEYPAD), QList<quint64>{0xFDB60000});
        QVERIFY(methods->getSerialNumbersOfType(42).isEmpty());
    }

    // Serials at and beside range starts and ends, plus serials outside every range, so that index
    // misses are compared as well as hits.
    void indexAgreesWithScan_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QList<quint64>>("serials");

        QTest::newRow("overlap") << "overlap" << QList<quint64>{0xFF, 0x100, 0x101, 0x1FF, 0x200, 0xFFF, 0x1000};
        QTest::newRow("variants") << "variants"
                                  << QList<quint64>{kVariantSerial, kSecondRangeSerial, kPlainOnlySerial,
                                                    Q_UINT64_C(0x7A5130000000), Q_UINT64_C(0x7A51300FFFFF),
                                                    Q_UINT64_C(0x7A5130100000), Q_UINT64_C(0x7A513FFFFFFF),
                                                    Q_UINT64_C(0x7A5140000000)};
    }

    // For every pair of serial and address, the indexed look-up must return the same token as
    // tokenByScan, kUnknownToken included.
    void indexAgreesWithScan()
    {
        QFETCH(QString, folder);
        QFETCH(QList<quint64>, serials);
        const DeviceDictionary dictionary(data(qPrintable(folder)));
        const QList<quint16> addresses{0, 7, 64, 65, 96, 240, 513, 835, 836, 1536, 40993};
        for (const quint64 serial : serials) {
            for (const quint16 address : addresses)
                QCOMPARE(dictionary.getTokenNameByAddress(serial, address), tokenByScan(dictionary, serial, address));
        }
    }

    // The top range ends at the largest quint64, so 0xFFFFFFFFFFFFFFFF must still match. A range
    // of 0..0 matches only serial 0.
    void rangeEdges()
    {
        const DeviceDictionary dictionary(data("edges"));
        QCOMPARE(dictionary.getDeviceName(0), QStringLiteral("Bottom Of Range"));
        QCOMPARE(dictionary.getDeviceName(1), QStringLiteral("Unknown Device"));
        QCOMPARE(dictionary.getDeviceName(Q_UINT64_C(0xFFFFFFFFFFFEFFFF)), QStringLiteral("Unknown Device"));
        QCOMPARE(dictionary.getDeviceName(Q_UINT64_C(0xFFFFFFFFFFFF0000)), QStringLiteral("Top Of Range"));
        QCOMPARE(dictionary.getDeviceName(Q_UINT64_C(0xFFFFFFFFFFFFFFFF)), QStringLiteral("Top Of Range"));
        QCOMPARE(dictionary.getTokenNameByAddress(Q_UINT64_C(0xFFFFFFFFFFFFFFFF), 1), QStringLiteral("DEVICE_NAME"));
    }

    // The keypad span is 0xFDB60000..0xFDB6FFFF. The secure spans have gaps between them:
    // 0x7A51A0013000 lies between the second and third. Both checks are static and need no
    // dictionary.
    void fixedRanges_data()
    {
        QTest::addColumn<quint64>("serial");
        QTest::addColumn<bool>("keypad");
        QTest::addColumn<bool>("secure");

        QTest::newRow("keypad first") << quint64(0xFDB60000) << true << false;
        QTest::newRow("keypad last") << quint64(0xFDB6FFFF) << true << false;
        QTest::newRow("above keypad") << quint64(0xFDB70000) << false << false;
        QTest::newRow("below keypad") << quint64(0xFDB5FFFF) << false << false;
        QTest::newRow("secure 1 first") << Q_UINT64_C(0x7A51A0000000) << false << true;
        QTest::newRow("secure 1 last") << Q_UINT64_C(0x7A51A000FFFF) << false << true;
        QTest::newRow("secure 2 last") << Q_UINT64_C(0x7A51A0012FFF) << false << true;
        QTest::newRow("between secure 2 and 3") << Q_UINT64_C(0x7A51A0013000) << false << false;
        QTest::newRow("secure 3 first") << Q_UINT64_C(0x7A51A0020000) << false << true;
        QTest::newRow("secure 4 last") << Q_UINT64_C(0x7A510240FFFF) << false << true;
        QTest::newRow("above secure 4") << Q_UINT64_C(0x7A5102410000) << false << false;
    }

    void fixedRanges()
    {
        QFETCH(quint64, serial);
        QFETCH(bool, keypad);
        QFETCH(bool, secure);
        QCOMPARE(DeviceDictionary::isKeypadSerialNumber(serial), keypad);
        QCOMPARE(DeviceDictionary::isSecureDmxNodeSerialNumber(serial), secure);
    }

    // A name's index in the list is its enum value. Values outside 0..9, such as 12 and -1, map to
    // "UNKNOWN".
    void typeNames_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");

        const QStringList names = {"UNKNOWN", "NVU", "ETHERNET", "FIXTURE", "ETHERNET_FIXTURE", "RDM_FIXTURE",
                                   "WVK_DEVICE", "RDM_NVU", "KEYPAD", "OTHER"};
        for (int i = 0; i < names.size(); ++i)
            QTest::newRow(qPrintable(names.at(i))) << i << names.at(i);
        QTest::newRow("12") << 12 << "UNKNOWN";
        QTest::newRow("-1") << -1 << "UNKNOWN";
    }

    void typeNames()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QCOMPARE(DeviceDictionary::deviceTypeToString(type), name);
    }

    // The predicates are listed in enum order, so the predicate at index i must be true only for
    // type i. Types 0..10 are tried, so OTHER (9) and 10 must make every listed predicate false.
    void typePredicates()
    {
        using D = DeviceDictionary;
        const QList<bool (*)(int)> predicates = {D::isUnknown,        D::isNVU,         D::isEthernet,
                                                 D::isFixture,        D::isEthernetFixture, D::isRdmFixture,
                                                 D::isWvkDevice,      D::isRdmNVU,      D::isKeypad};
        for (int predicate = 0; predicate < predicates.size(); ++predicate) {
            for (int type = 0; type <= 10; ++type)
                QCOMPARE(predicates.at(predicate)(type), predicate == type);
        }
    }
};

// Runs the slots under a QCoreApplication. The .moc include is needed for the Q_OBJECT class in
// this file.
QTEST_GUILESS_MAIN(TestDeviceDictionary)
#include "tst_devicedictionary.moc"

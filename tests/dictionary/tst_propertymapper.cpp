/*
 * Checks a PropertyMapper built from two JSON maps in the test data folder: a main map, then an
 * RDM map that loads after it. One mapper made in initTestCase serves every test except badFiles,
 * which builds its own with a broken main file in place of the good one. The tests cover
 * exact-case token and display-name look-ups, what wins when a token or a display name occurs
 * twice, value conversions to display and device form, read-only checks from the access field,
 * payload sizes, token choice from candidates and load failures. Unknown tokens and names come
 * back as "Unsupported …" texts, empty results or -1 rather than as errors.
 */
#include "propertymapper.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// DICTIONARY_TEST_DATA is a string literal joined to this one by adjacency; the trailing slash
// lets file names be appended directly.
const QString kData = QStringLiteral(DICTIONARY_TEST_DATA "/propertymaps/");

} // namespace

class TestPropertyMapper : public QObject
{
    Q_OBJECT

private:
    // Made once in initTestCase and only queried afterwards, so each test reads the same loaded
    // state.
    std::unique_ptr<PropertyMapper> mapper;

private Q_SLOTS:
    void initTestCase()
    {
        // The main map goes first and the RDM map second; sharedDisplayName relies on the RDM
        // entries being the newer ones.
        mapper = std::make_unique<PropertyMapper>(kData + "main.json", kData + "rdm.json");
    }

    void tokenLookups()
    {
        QCOMPARE(mapper->getStringName("DMX_OFFSET"), QStringLiteral("DMX Address"));
        // Text look-ups on an unknown token give "Unsupported Token: " plus the token, while the
        // value look-ups below give empty results.
        QCOMPARE(mapper->getStringName("NOPE"), QStringLiteral("Unsupported Token: NOPE"));
        QCOMPARE(mapper->getValueKindByToken("FEATURE_ENABLE"), QStringLiteral("List"));
        QCOMPARE(mapper->getValueKindByToken("NOPE"), QStringLiteral("Unsupported Token: NOPE"));
        // Value tables hold strings, even for numeric bounds such as max.
        QCOMPARE(mapper->getValuesByToken("START_LEVEL").value("max"), QStringLiteral("512"));
        QVERIFY(mapper->getValuesByToken("NOPE").isEmpty());
        QStringList names = mapper->getValueNamesByToken("FEATURE_ENABLE");
        // Sorted so the check does not depend on the order the names come back in.
        names.sort();
        QCOMPARE(names, QStringList({"Disabled", "Enabled"}));
        QVERIFY(mapper->getValueNamesByToken("NOPE").isEmpty());
        QVERIFY(mapper->hasToken("ONE_BIT"));
        QVERIFY(!mapper->hasToken("dmx_offset")); // tokens are exact
        // Only tokens read from the RDM map count as RDM tokens; main-map and unknown tokens both
        // give false.
        QVERIFY(mapper->isRdmToken("ONE_BIT"));
        QVERIFY(!mapper->isRdmToken("DMX_OFFSET"));
        QVERIFY(!mapper->isRdmToken("NOPE"));
    }

    void emptyTokensAreDropped()
    {
        // Entries with no token or an empty token are not stored, so neither their display names
        // nor the empty token can be found.
        QVERIFY(!mapper->hasProperty("No Token"));
        QVERIFY(!mapper->hasProperty("Empty Token"));
        QVERIFY(!mapper->hasToken(QString()));
    }

    void laterTokenReplacesEarlier()
    {
        // For a token defined twice, token look-ups answer with the later entry.
        QCOMPARE(mapper->getStringName("REPLACED"), QStringLiteral("Replaced Second"));
        // The earlier entry stays under its own display name.
        QVERIFY(mapper->hasProperty("Replaced First"));
        QCOMPARE(mapper->getDescription("Replaced First"), QStringLiteral("first"));
    }

    void byTokenConversions_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("display");
        QTest::addColumn<quint32>("device");

        // The device value counts from 0 and the display value from 1: "0" shows as 1 and stays
        // device 0, "511" shows as 512 and goes to device 510, and "512" shows as 512 (capped) and
        // goes to device 511.
        QTest::newRow("offset 0") << "DMX_OFFSET" << "0" << "1" << quint32(0);
        QTest::newRow("offset 511") << "DMX_OFFSET" << "511" << "512" << quint32(510);
        QTest::newRow("offset 512") << "DMX_OFFSET" << "512" << "512" << quint32(511);
        // A list value converts from its number or from its name: both "1" and "Enabled" give
        // display "Enabled" and device 1.
        QTest::newRow("list") << "FEATURE_ENABLE" << "1" << "Enabled" << quint32(1);
        QTest::newRow("list by name") << "FEATURE_ENABLE" << "Enabled" << "Enabled" << quint32(1);
        // Text values match their display names without regard to case ("BOOT" gives "Boot"); as
        // device values they give 0.
        QTest::newRow("text value") << "TEXT_VALUES" << "Normal" << "Normal" << quint32(0);
        QTest::newRow("text value back") << "TEXT_VALUES" << "BOOT" << "Boot" << quint32(0);
        // An unknown token passes the text through for display and parses it as a number for the
        // device, with non-numbers giving 0.
        QTest::newRow("unknown token") << "NOPE" << "42" << "42" << quint32(42);
        QTest::newRow("unknown token, text") << "NOPE" << "abc" << "abc" << quint32(0);
    }

    void byTokenConversions()
    {
        QFETCH(QString, token);
        QFETCH(QString, value);
        QFETCH(QString, display);
        QFETCH(quint32, device);
        // Each row feeds the same input to both directions; this is not a round trip.
        QCOMPARE(mapper->toDisplayValueByToken(token, value), display);
        QCOMPARE(mapper->toDeviceValueByToken(token, value), device);
    }

    void displayNameLookups()
    {
        QVERIFY(mapper->hasProperty("DMX Address"));
        QVERIFY(!mapper->hasProperty("dmx address")); // display names are exact keys
        // Unknown display names also get the "Unsupported Token: " text, while category and values
        // come back empty and access comes back -1.
        QCOMPARE(mapper->getDescription("Nope"), QStringLiteral("Unsupported Token: Nope"));
        QCOMPARE(mapper->getValueKind("Nope"), QStringLiteral("Unsupported Token: Nope"));
        QVERIFY(mapper->getCategory("Nope").isEmpty());
        QVERIFY(mapper->getValues("Nope").isEmpty());
        QCOMPARE(mapper->getAccess("Nope"), -1);
        QCOMPARE(mapper->getCategory("Start Level"), QStringList({"settings"}));
        // An entry without a category still gives a one-element list holding an empty string, not
        // an empty list.
        QCOMPARE(mapper->getCategory("No Category"), QStringList({QString()}));
        QCOMPARE(mapper->getValueKind("Mixed Keys"), QStringLiteral("None"));
        QCOMPARE(mapper->getValueKind("Flag Only"), QStringLiteral("Flag"));
    }

    void sharedDisplayName()
    {
        // The newest entry (the RDM map loads last) answers descriptive look-ups...
        QCOMPARE(mapper->getDescription("Shared Name"), QStringLiteral("RDM description"));
        QCOMPARE(mapper->getValueKind("Shared Name"), QStringLiteral("List"));
        QCOMPARE(mapper->getCategory("Shared Name"), QStringList({"output"}));
        QCOMPARE(mapper->getAccess("Shared Name"), 444);
        QVERIFY(mapper->isReadOnly("Shared Name"));
        // ...merged values keep the oldest entry's text for a shared name...
        const QHash<QString, QString> merged = mapper->getValues("Shared Name");
        // The merge is a union of both entries' values: three keys in all, "Only Main" coming from
        // the main entry alone.
        QCOMPARE(merged.size(), 3);
        QCOMPARE(merged.value("A"), QStringLiteral("1"));
        QCOMPARE(merged.value("B"), QStringLiteral("3"));
        QCOMPARE(merged.value("Only Main"), QStringLiteral("7"));
        // ...and conversions end with the oldest (main-map) entry.
        QCOMPARE(mapper->toDisplayValue("Shared Name", "1"), QStringLiteral("A"));
        QCOMPARE(mapper->toDisplayValue("Shared Name", "2"), QStringLiteral("2"));
        QCOMPARE(mapper->toDeviceValue("Shared Name", "a"), QStringLiteral("1"));
        QCOMPARE(mapper->toDeviceValue("Shared Name", "B"), QStringLiteral("B"));
    }

    void twinsWithinOneMap()
    {
        // Between twins in one map, the newer one answers the description and the read-only check.
        QCOMPARE(mapper->getDescription("Twin"), QStringLiteral("Newer twin"));
        QVERIFY(!mapper->isReadOnly("Twin"));
        // The older twin's range is 1..10, the newer one's 0..5: a number in
        // range comes back normalised ("08" -> "8"), one outside unchanged.
        QCOMPARE(mapper->toDisplayValue("Twin", "08"), QStringLiteral("8"));
        // "00" is 0, outside the older twin's 1..10, so it comes back as given.
        QCOMPARE(mapper->toDisplayValue("Twin", "00"), QStringLiteral("00"));
        QCOMPARE(mapper->toDeviceValue("Twin", "09"), QStringLiteral("9"));
    }

    void displayConversions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("device");

        QTest::newRow("dmx address 0") << "DMX Address" << "0" << "1" << "0";
        QTest::newRow("dmx address 1") << "DMX Address" << "1" << "2" << "0";
        QTest::newRow("dmx address 512") << "DMX Address" << "512" << "512" << "511";
        QTest::newRow("list") << "Feature" << "0x00" << "Disabled" << "0x00";
        QTest::newRow("unknown name") << "Nope" << "12" << "12" << "12";
    }

    void displayConversions()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, display);
        QFETCH(QString, device);
        QCOMPARE(mapper->toDisplayValue(name, value), display);
        QCOMPARE(mapper->toDeviceValue(name, value), device);
    }

    void readOnly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("readOnly");

        // Row names give each entry's access field. The rows show read-only wherever the third
        // digit lacks the write bit 2 (664, 444, 640). A field shorter than three digits, a
        // missing one or an unknown name counts as writable.
        QTest::newRow("666") << "DMX Address" << false;
        QTest::newRow("664") << "Feature" << true;
        QTest::newRow("444") << "Min Only" << true;
        QTest::newRow("640") << "Mixed Keys" << true;
        QTest::newRow("222") << "Flag Only" << false;
        QTest::newRow("66, too short") << "Negative Range" << false;
        QTest::newRow("absent access") << "No Category" << false;
        QTest::newRow("unknown name") << "Nope" << false;
    }

    void readOnly()
    {
        QFETCH(QString, name);
        QFETCH(bool, readOnly);
        QCOMPARE(mapper->isReadOnly(name), readOnly);
    }

    void payloadSize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("bytes");

        // Sizes are whole bytes from the bit width: 32 bits give 4 and 1 bit gives 0. The shared
        // name is sized by its RDM entry, while a main-map entry and an unknown name give 1.
        QTest::newRow("32 bits") << "Startup Colors" << 4;
        QTest::newRow("1 bit") << "One Bit" << 0;
        QTest::newRow("shared name, RDM entry sized") << "Shared Name" << 2;
        QTest::newRow("main map entry") << "DMX Address" << 1;
        QTest::newRow("unknown") << "Nope" << 1;
    }

    void payloadSize()
    {
        QFETCH(QString, name);
        QFETCH(int, bytes);
        QCOMPARE(mapper->getPayloadSizeBytes(name), bytes);
    }

    void tokenName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<QString>("token");

        // Candidates are tried in order and the first one whose display name matches ignoring case
        // wins. Unknown candidates are skipped, and with no match the result is "Unsupported
        // Property: " plus the name.
        QTest::newRow("match any case") << "dmx address" << QStringList{"START_LEVEL", "DMX_OFFSET"} << "DMX_OFFSET";
        QTest::newRow("first candidate wins") << "Twin" << QStringList{"TWIN_B", "TWIN_A"} << "TWIN_B";
        QTest::newRow("unknown candidates skipped") << "Feature" << QStringList{"NOPE", "FEATURE_ENABLE"}
                                                    << "FEATURE_ENABLE";
        QTest::newRow("no match") << "DMX Address" << QStringList{"NOPE", "START_LEVEL"}
                                  << "Unsupported Property: DMX Address";
        QTest::newRow("no candidates") << "Feature" << QStringList{} << "Unsupported Property: Feature";
    }

    void tokenName()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, candidates);
        QFETCH(QString, token);
        QCOMPARE(mapper->getTokenName(name, candidates), token);
    }

    void badFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("logs");

        // Only the invalid and empty-object files log the message. Rows with logs false register
        // no expectation, so they do not check for silence.
        QTest::newRow("missing") << "missing.json" << false;
        QTest::newRow("invalid json") << "invalid.json" << true;
        QTest::newRow("empty object") << "emptyobject.json" << true;
        QTest::newRow("map not an array") << "noarray.json" << false;
    }

    void badFiles()
    {
        QFETCH(QString, file);
        QFETCH(bool, logs);
        if (logs) {
            // An ignored message that is never emitted fails the test, so this also checks that
            // the log line appears.
            QTest::ignoreMessage(QtDebugMsg,
                                 QRegularExpression("^File \".*" + file + "\" is empty or improperly formatted$"));
        }
        // The other file still loads.
        const PropertyMapper partial(kData + file, kData + "rdm.json");
        // Nothing comes from the broken main file, while the RDM map still loads on its own.
        QVERIFY(!partial.hasToken("DMX_OFFSET"));
        QVERIFY(partial.hasToken("ONE_BIT"));
        QCOMPARE(partial.getDescription("Shared Name"), QStringLiteral("RDM description"));
    }
};

// Runs under a QCoreApplication, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestPropertyMapper)
#include "tst_propertymapper.moc"

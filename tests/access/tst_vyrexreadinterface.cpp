/*
 * Drives VyrexReadInterface through discovery, property reads, pings, resends, send failures and
 * property-name lists. Most tests run against a VyrexSimPeer: startSimulator hands it a JSON set
 * of supplies and fault flags, QSignalSpy objects collect the reader's signals, and the
 * simulator's record of received datagrams (type, sequence, destination, hex) shows what was
 * actually sent. init creates a fresh reader at 0.4 time scale for every test and cleanup destroys
 * it, while the simulator is kept between tests whose set-up is identical. The last group swaps
 * the network for RecordingTransport and ManualClock, so send and time-out moments can be checked
 * to the millisecond.
 */
#include "devicedictionary.h"
#include "labpeer.h"
#include "manualclock.h"
#include "networkmanager.h"
#include "propertymapper.h"
#include "recordingtransport.h"
#include "vyrexreadinterface.h"
#include "vyrexreplies.h"
#include "vyrexsimpeer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSignalSpy>
#include <QtEndian>
#include <QTest>

#include <array>
#include <memory>
#include <thread>
#include <vector>
#include <tuple>

// The read interface against the simulated devices, inside the network lab:
// the program namespace holds 198.18.0.1, the simulator lives in the peer
// namespace on the following addresses. The dictionary and property map are
// the test's own (resources under ":/readinterfacetest").

namespace {

// Message types as they appear in the simulator's record.
constexpr int kDiscovery = 0x0001;
constexpr int kDiscoverPorts = 0x000A;
constexpr int kGet = 0x0105;
// kPortOut is the preamble datagram that sendsPortOutPreambleWhenSet expects first; kPortOutSync
// is each of the five broadcasts sent ahead of a Discovery.
constexpr int kPortOut = 0x0108;
constexpr int kPortOutSync = 0x0109;
constexpr int kBlinkScan = 0x0201;
constexpr int kEERead = 0x0203;
constexpr int kBlinkScan2 = 0x0207;
constexpr int kRdmGet = 0x0303;

// Time-outs at two fifths of the real ones keep the tests quick while a
// reply under load still comes well inside them.
constexpr double kFastScale = 0.4;
// Ceiling for every QTRY and simulator wait on the network. At the 0.4 scale, the four 250 ms
// windows of a read shrink to about 400 ms, well inside it.
constexpr int kWaitMs = 5000;

// Serials as passed to the reader. Replies report them as the interface formats them: kFixture
// comes back as A000001 and kSupply as 100001, without leading zeros, while the twelve-digit RDM
// serial stays as is.
const QString kFixture = QStringLiteral("0A000001");
const QString kFixtureNoSft = QStringLiteral("0B000001");
const QString kRdmFixture = QStringLiteral("7A5140000001");
const QString kSupply = QStringLiteral("00100001");

// Collects every log line while it exists.
class LogCapture
{
public:
    // Clears lines left by an earlier capture before installing the handler, so lines() holds only
    // messages logged while this object exists.
    LogCapture()
    {
        QMutexLocker lock(&s_mutex);
        s_lines.clear();
        // The previous handler is kept only to be restored. handler does not forward to it, so
        // messages logged during the capture do not reach the normal output.
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    // Restores whatever handler was active at construction. s_lines is static, so two captures
    // alive at once would share one list.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    // Returns a copy taken under the mutex, so callers can iterate over it while other threads
    // keep logging.
    static QStringList lines()
    {
        QMutexLocker lock(&s_mutex);
        return s_lines;
    }
    // Plain prefix filter that keeps logging order; "[RETRY][NW-PKT]" picks out the resend lines.
    static QStringList linesStartingWith(const QString &prefix)
    {
        QStringList matching;
        for (const QString &line : lines()) {
            if (line.startsWith(prefix))
                matching << line;
        }
        return matching;
    }

private:
    // Runs on whichever thread logs, hence the mutex; message type and context are discarded and
    // only the text is kept.
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        QMutexLocker lock(&s_mutex);
        s_lines << message;
    }
    QtMessageHandler m_previous = nullptr;
    // Static inline storage, so the plain function pointer installed as handler can reach it
    // without an instance.
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
};

// Matches a record on both type and sequence. The sequence is read as a double because JSON
// numbers are doubles; every quint32 fits exactly, so casting it back loses nothing.
std::function<bool(const QJsonObject &)> ofType(int type, quint32 sequence)
{
    return [type, sequence](const QJsonObject &record) {
        return record.value(QStringLiteral("type")).toInt() == type
               && quint32(record.value(QStringLiteral("sequence")).toDouble()) == sequence;
    };
}

// Type-only match, for counts that must include every request of that type whatever its sequence.
std::function<bool(const QJsonObject &)> ofType(int type)
{
    return [type](const QJsonObject &record) {
        return record.value(QStringLiteral("type")).toInt() == type;
    };
}

// Starts from extra and then sets serial, so a serial inside extra is replaced by the argument.
QJsonObject light(const QString &serial, const QJsonObject &extra = {})
{
    QJsonObject object = extra;
    object.insert(QStringLiteral("serial"), serial);
    return object;
}

// One port of a simulated supply: its number, its port type name and the light objects behind it.
QJsonObject port(int number, const QString &type, const QJsonArray &lights)
{
    return {{"number", number}, {"type", type}, {"lights", lights}};
}

// The first reply of a spy whose property name is name, or an empty list.
QList<QVariant> replyNamed(const QSignalSpy &spy, const QString &name)
{
    // Argument 3 of signalReadReply is the property name. The scan stops at the first match, so a
    // later reply with the same name is ignored.
    for (const QList<QVariant> &arguments : spy) {
        if (arguments.at(3).toString() == name)
            return arguments;
    }
    return {};
}

// For every signal checked with this helper, argument 0 is the sequence number, so one helper
// serves read replies, raw replies and failures.
bool hasSequence(const QSignalSpy &spy, quint32 sequence)
{
    for (const QList<QVariant> &arguments : spy) {
        if (arguments.at(0).toUInt() == sequence)
            return true;
    }
    return false;
}

} // namespace

class tst_VyrexReadInterface : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void discoversSupplies_data();
    void discoversSupplies();
    void discoversPorts();
    void discoversLightsByBlinkScan2();
    void discoversLightsByBlinkScan1();
    void secondLightDiscoveryDoesNotDoubleBlinkScans();
    void refusesUnknownBlinkScanVersions_data();
    void refusesUnknownBlinkScanVersions();

    void readsProperties_data();
    void readsProperties();
    void fansOutStartupColors();
    void reportsDeviceInfoWithItsVariant();
    void answersStaticValuesAtOnce_data();
    void answersStaticValuesAtOnce();
    void answersSupplyNameAndAddressFromDiscovery_data();
    void answersSupplyNameAndAddressFromDiscovery();
    void failsDiscoveryReadWithoutReply();
    void readsRawAddress();
    void reportsNackAsFailure();

    void resendsThreeTimesThenFails();
    void silentDeviceFailsAfterAboutOneSecond();
    void rawReadIsNotResent();
    void ignoresRepliesThatAreNotTheRequests_data();
    void ignoresRepliesThatAreNotTheRequests();
    void ignoresRdmRepliesWithoutSourceOrChecksum_data();
    void ignoresRdmRepliesWithoutSourceOrChecksum();

    void readsFromWorkerThreads();
    void sendsPortOutPreambleWhenSet_data();
    void sendsPortOutPreambleWhenSet();

    void answersPings_data();
    void answersPings();
    void failsPingOfSilentFixture();
    void refusesUnparsableSerials();
    void reportsSendFailures();

    void listsPropertyNames();

    // In-process, on the manual clock.
    void readTimeOutsFollowTheClock_data();
    void readTimeOutsFollowTheClock();
    void replyJustBeforeTheTimeOutAnswers();
    void overlappingRequestsKeepTheirOwnSchedules();
    void replyDuringAnotherTimeOutAtTheSameMoment();
    void failedSendLeavesNoTimeOutBehind();
    void timeScaleGivesAClockOfItsOwn();

private:
    bool startSimulator(const QJsonArray &supplies, const QStringList &faults = {});
    QJsonObject supplyA() const;
    QJsonObject supplyB() const;
    QJsonObject supplyC() const;
    QJsonObject quietSupply() const;
    QJsonObject faultySupply(int addressIndex, const QString &serial, const QString &lightSerial,
                             const QJsonObject &faults) const;
    QString address(int index) const { return m_peerAddresses.value(index); }

    std::unique_ptr<DeviceDictionary> m_dictionary;
    std::unique_ptr<PropertyMapper> m_mapper;
    std::unique_ptr<VyrexReadInterface> m_reader;
    std::unique_ptr<VyrexSimPeer> m_simulator;
    QByteArray m_simulatorSetUp; // configuration and faults of the running simulator
    QStringList m_peerAddresses;
};

void tst_VyrexReadInterface::initTestCase()
{
    // Stops the whole test case with the reason text when the environment lacks what these tests
    // need.
    QVERIFY2(Lab::missingLabReason().isEmpty(), qPrintable(Lab::missingLabReason()));
    m_peerAddresses = Lab::env(QStringLiteral("PEER1_ADDRS")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Indexes 0 to 4 and 6 are used: 0 to 4 for supplies, and 6 as the foreign sender in
    // ignoresRepliesThatAreNotTheRequests. address() returns an empty string for an index past the
    // end.
    QVERIFY2(m_peerAddresses.size() >= 7, "the lab must give the peer seven addresses");
    // Checks that the NetworkManager singleton, through which the readers send, is on the
    // program's address given by the environment.
    QCOMPARE(NetworkManager::instance()->getCurrentNetworkInterface(), Lab::env(QStringLiteral("PROG_ADDR")));
    m_dictionary = std::make_unique<DeviceDictionary>(QStringLiteral(":/readinterfacetest/DeviceConfigFiles"));
    m_mapper = std::make_unique<PropertyMapper>(
        QStringLiteral(":/readinterfacetest/PropertyMap/PropertyMap.json"),
        QStringLiteral(":/readinterfacetest/PropertyMap/KRDMPropertyMap.json"));
    // Confirms the resource dictionary loaded: kFixture's numeric serial must already resolve to a
    // fixture before any test relies on it.
    QCOMPARE(m_dictionary->getDeviceType(0x0A000001), DeviceDictionary::FIXTURE);
}

void tst_VyrexReadInterface::init()
{
    // A new reader for each test, so connections a test removes (see
    // secondLightDiscoveryDoesNotDoubleBlinkScans) and requests still outstanding do not carry
    // into the next test.
    m_reader = std::make_unique<VyrexReadInterface>(m_dictionary.get(), m_mapper.get(),
                                                    NetworkManager::instance());
    // Every network test runs at 0.4 of the real schedule; silentDeviceFailsAfterAboutOneSecond
    // sets 1.0 itself.
    m_reader->setTimeScale(kFastScale);
}

void tst_VyrexReadInterface::cleanup()
{
    // The reader goes first; the posted DeferredDelete events of its timers are only flushed
    // afterwards.
    m_reader.reset();
    // Let deferred deletions of released timers run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_VyrexReadInterface::cleanupTestCase()
{
    // The simulator lives across tests, so it is stopped only here.
    m_simulator.reset();
}

// Starts the simulated devices, or keeps those of the previous test when
// they are set up alike (starting them takes a while) and forgets their record.
bool tst_VyrexReadInterface::startSimulator(const QJsonArray &supplies, const QStringList &faults)
{
    const QJsonObject configuration{{"supplies", supplies}, {"blink_scan2_max_entries", 8}};
    // The reuse key is the serialized configuration followed by the fault flags, so a change in
    // either one forces a restart.
    const QByteArray setUp = QJsonDocument(configuration).toJson() + faults.join(' ').toUtf8();
    // Reuse only a running simulator with exactly this set-up. Clearing its record makes each
    // test's counts see only its own datagrams.
    if (m_simulator && m_simulator->isRunning() && setUp == m_simulatorSetUp) {
        m_simulator->clearRecords();
        return true;
    }
    m_simulator = std::make_unique<VyrexSimPeer>();
    // Cleared before starting, so a failed start never leaves a key that would let a later call
    // reuse a simulator that did not start.
    m_simulatorSetUp.clear();
    // PEER1_NS comes from the environment; a failed start logs the simulator's error text and
    // returns false, so the caller's QVERIFY fails.
    if (!m_simulator->start(Lab::env(QStringLiteral("PEER1_NS")), configuration, faults)) {
        qWarning() << m_simulator->errorText();
        return false;
    }
    m_simulatorSetUp = setUp;
    return true;
}

// A supply of protocol version 2 with two fixtures on port 1 and an RDM
// fixture on port 2; it answers the discovery with the plain reply.
QJsonObject tst_VyrexReadInterface::supplyA() const
{
    // EEPROM address to byte value. The readsProperties rows read 16 as Firmware Version, 64 and
    // 65 as Fixture Runtime, and 71 as Startup Channel 2.
    const QJsonObject fixtureBytes{{"eeprom", QJsonObject{{"16", 12}, {"64", 0x34}, {"65", 0x12}, {"71", 77}}}};
    // RDM parameters keyed by PID text; the value is reply data as hex, or an object that adds an
    // ack_timer for 0x0343.
    const QJsonObject rdm{
        // DEVICE_INFO: protocol 1.0, model 0x0020, category 0x0101, software 0,
        // footprint 3, personality 1 of 1, start address 1, no sub-devices or sensors.
        {"0x0060", "0100 0020 0101 00000000 0003 01 01 0001 0000 00"},
        {"0xA021", "01020304"},                                  // startup colours 1, 2, 3, 4
        {"0x8600", "32"},                                        // startup channel 2: 50 of 100
        {"0x0343", QJsonObject{{"data", "0201"}, {"ack_timer", 2}}}, // dimming curve "Normal"
    };
    // Address index 0 is the supply most tests read. Its properties answer Get for 479 (Uptime)
    // and 304 (DMX Address) in readsProperties, and name, mac and version_text appear in
    // discoversSupplies.
    return {{"serial", kSupply},
            {"address", address(0)},
            {"type", "NVU"},
            {"name", "Hall North"},
            {"mac", "00:1A:2B:3C:4D:5E"},
            {"version_text", "M:Maker\r\nV:1.2.3"},
            {"discovery_reply", 1},
            {"protocol_version", 2},
            {"universe", 7},
            {"properties", QJsonObject{{"479", 1234}, {"304", 9}}},
            {"ports", QJsonArray{port(1, "DMX Out", {light(kFixture, fixtureBytes),
                                                    light(kFixtureNoSft, {{"eeprom", QJsonObject{{"16", 12}}}})}),
                                 port(2, "RDM", {light(kRdmFixture, {{"kind", "rdm"}, {"rdm", rdm}})})}}};
}

// A supply of protocol version 3 (64-bit discovery reply) with two WVK
// lights and a group of three count nodes.
QJsonObject tst_VyrexReadInterface::supplyB() const
{
    // discovery_reply 3 gives the 64-bit reply checked as b in discoversSupplies. The CA Out
    // port's three nodes reach the reader as a single entry with count 3 and serial 00000000.
    return {{"serial", "00100002"},
            {"address", address(1)},
            {"name", "Hall South"},
            {"discovery_reply", 3},
            {"protocol_version", 3},
            {"universe", 1},
            {"ports", QJsonArray{port(1, "WVK", {light("7A5160000001", {{"kind", "wvk"}, {"location", 5}}),
                                                light("7A5160000002", {{"kind", "wvk"}, {"location", 6}})}),
                                 port(2, "CA Out", {QJsonObject{{"kind", "ca"}, {"nodes", 3}}})}}};
}

// A supply of protocol version 1: a fixture on port 1, three CA nodes on port 2.
QJsonObject tst_VyrexReadInterface::supplyC() const
{
    // Protocol version 1 is the supply that discoversLightsByBlinkScan1 scans with kBlinkScan; its
    // count nodes come back keyed by UDP port rather than serial.
    return {{"serial", "00100003"},
            {"address", address(2)},
            {"name", "Annex"},
            {"discovery_reply", 1},
            {"protocol_version", 1},
            {"ports", QJsonArray{port(1, "DMX Out Blinkscan", {light("0A000002")}),
                                 port(2, "CA Out", {QJsonObject{{"kind", "ca"}, {"nodes", 3}}})}}};
}

// A supply that answers nothing, with a fixture behind it.
QJsonObject tst_VyrexReadInterface::quietSupply() const
{
    // Address index 3. drop_all gives a supply whose datagrams are still recorded but never
    // answered, so each request to it runs through its whole resend schedule.
    return faultySupply(3, QStringLiteral("00100004"), QStringLiteral("0A000005"),
                        {{"drop_all", true}});
}

QJsonObject tst_VyrexReadInterface::faultySupply(int addressIndex, const QString &serial,
                                                 const QString &lightSerial,
                                                 const QJsonObject &faults) const
{
    // Every faulty supply has Uptime (479) and one fixture with EEPROM bytes 16, 64 and 65, so
    // both Get and EEPROM reads have a target the faults can act on.
    return {{"serial", serial},
            {"address", address(addressIndex)},
            {"name", "Faulty"},
            {"properties", QJsonObject{{"479", 5}}},
            {"ports", QJsonArray{port(1, "DMX Out", {light(lightSerial, {{"eeprom", QJsonObject{{"16", 3}, {"64", 1}, {"65", 2}}}})})}},
            {"faults", faults}};
}

// ---------------------------------------------------------------------------
// Discovery family

void tst_VyrexReadInterface::discoversSupplies_data()
{
    // limited selects the limited broadcast; broadcastAddress is the dst every recorded datagram
    // must carry in that row.
    QTest::addColumn<bool>("limited");
    QTest::addColumn<QString>("broadcastAddress");
    // The directed broadcast address comes from the environment, as it depends on the program's
    // subnet.
    QTest::newRow("directed broadcast") << false << Lab::env(QStringLiteral("NET0_BROADCAST"));
    QTest::newRow("limited broadcast") << true << QStringLiteral("255.255.255.255");
}

void tst_VyrexReadInterface::discoversSupplies()
{
    QFETCH(bool, limited);
    QFETCH(QString, broadcastAddress);
    QVERIFY(startSimulator({supplyA(), supplyB(), supplyC()}));
    QSignalSpy replies(m_reader.get(), &VyrexReadInterface::signalDiscoverReply);

    const quint32 sequence = m_reader->discover(QString(), limited);
    QVERIFY(sequence != 0);
    // Three supplies answer, each reply carrying the discovery's sequence.
    QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 3, kWaitMs);

    // Keyed by serial, so the checks do not depend on the order in which replies arrived.
    QMap<QString, QList<QVariant>> bySerial;
    for (const QList<QVariant> &arguments : replies) {
        QCOMPARE(arguments.at(0).toUInt(), sequence);
        bySerial.insert(arguments.at(2).toString(), arguments);
    }
    // QMap keys come back sorted, which makes this list independent of arrival order.
    QCOMPARE(bySerial.keys(), (QStringList{"100001", "100002", "100003"}));
    const QList<QVariant> a = bySerial.value("100001");
    QCOMPARE(a.at(1).toString(), address(0));
    QCOMPARE(a.at(3).toString(), QStringLiteral("00:1A:2B:3C:4D:5E"));
    // Argument 4 is the protocol version and 5 the universe, both as strings: supplyA configures 2
    // and 7.
    QCOMPARE(a.at(4).toString(), QStringLiteral("2"));
    QCOMPARE(a.at(5).toString(), QStringLiteral("7"));
    QCOMPARE(a.at(6).toString(), QStringLiteral("M:Maker\r\nV:1.2.3"));
    QCOMPARE(a.at(7).toString(), QStringLiteral("Hall North"));
    const QList<QVariant> b = bySerial.value("100002"); // the 64-bit reply
    QCOMPARE(b.at(1).toString(), address(1));
    QCOMPARE(b.at(4).toString(), QStringLiteral("3"));
    QCOMPARE(b.at(7).toString(), QStringLiteral("Hall South"));
    QCOMPARE(bySerial.value("100003").at(4).toString(), QStringLiteral("1"));

    // Five sync broadcasts, then the Discovery, all with one sequence number.
    const QList<QJsonObject> records = m_simulator->records();
    QList<int> types;
    for (const QJsonObject &record : records) {
        QCOMPARE(quint32(record.value("sequence").toDouble()), sequence);
        QCOMPARE(record.value("dst").toString(), broadcastAddress);
        types << record.value("type").toInt();
    }
    QCOMPARE(types, (QList<int>{kPortOutSync, kPortOutSync, kPortOutSync, kPortOutSync,
                                kPortOutSync, kDiscovery}));
}

void tst_VyrexReadInterface::discoversPorts()
{
    QVERIFY(startSimulator({supplyA()}));
    using TextSignal = void (VyrexReadInterface::*)(quint32, const QString &, const IntToStringMap &);
    using CodeSignal = void (VyrexReadInterface::*)(quint32, const QString &, const QMap<quint8, quint8> &);
    // signalDiscoverPortsReply is overloaded, so each spy static_casts to one signature: port
    // names as text, or port codes.
    QSignalSpy texts(m_reader.get(), static_cast<TextSignal>(&VyrexReadInterface::signalDiscoverPortsReply));
    QSignalSpy codes(m_reader.get(), static_cast<CodeSignal>(&VyrexReadInterface::signalDiscoverPortsReply));

    const quint32 sequence = m_reader->discoverPorts(address(0));
    QVERIFY(sequence != 0);
    QTRY_COMPARE_WITH_TIMEOUT(codes.size(), 1, kWaitMs);
    QCOMPARE(texts.size(), 1);
    QCOMPARE(texts.at(0).at(0).toUInt(), sequence);
    QCOMPARE(texts.at(0).at(1).toString(), address(0));
    QCOMPARE(texts.at(0).at(2).value<IntToStringMap>(),
             (IntToStringMap{{1, QStringLiteral("DMX Out")}, {2, QStringLiteral("RDM")}}));
    using PortCodes = QMap<quint8, quint8>;
    // The code overload maps port number to a numeric code: for supplyA, port 1 gives 2 and port 2
    // gives 5.
    QCOMPARE(codes.at(0).at(2).value<PortCodes>(), (PortCodes{{1, 2}, {2, 5}}));
    // Exactly one DiscoverPorts datagram with this sequence, which means it was answered on its
    // first send.
    QCOMPARE(m_simulator->countRecords(ofType(kDiscoverPorts, sequence)), 1);
}

void tst_VyrexReadInterface::discoversLightsByBlinkScan2()
{
    QVERIFY(startSimulator({supplyA(), supplyB()}));
    QSignalSpy lights(m_reader.get(), &VyrexReadInterface::signalDiscoverLightsReply);
    QSignalSpy complete(m_reader.get(), &VyrexReadInterface::signalDiscoverLightsComplete);

    // The returned sequence must also tag every light reply, the completion and the blink scan
    // datagram.
    const quint32 sequenceA = m_reader->discoverLights(address(0));
    QVERIFY(sequenceA != 0);
    QTRY_COMPARE_WITH_TIMEOUT(complete.size(), 1, kWaitMs);
    // Port 1 fills one reply that announces more, port 2 the final one.
    QCOMPARE(lights.size(), 3);
    // (port, count, serial, device name, location), every one with the
    // discovery's sequence number and the supply's address.
    using Light = std::tuple<uint, uint, QString, QString, uint>;
    // Ports are reported from 0, so supply port 1 shows as 0. Fixture serials lose their leading
    // zero and take device names from the dictionary.
    const QList<Light> expectedA{
        {0, 1, "A000001", "Test Fixture", 0},
        {0, 1, "B000001", "Test Fixture Without SFT", 0},
        {1, 1, kRdmFixture, "Test RDM Fixture", 0},
    };
    for (int i = 0; i < expectedA.size(); ++i) {
        const QList<QVariant> &found = lights.at(i);
        QCOMPARE(found.at(0).toUInt(), sequenceA);
        QCOMPARE(found.at(1).toString(), address(0));
        // Packs port, count, serial, device name and location into a tuple so one QCOMPARE checks
        // them all.
        QCOMPARE(Light(found.at(2).toUInt(), found.at(3).toUInt(), found.at(4).toString(),
                       found.at(5).toString(), found.at(6).toUInt()),
                 expectedA.at(i));
    }
    QCOMPARE(complete.at(0).at(0).toUInt(), sequenceA);
    // The blink scan carries the discovery's sequence number.
    QCOMPARE(m_simulator->countRecords(ofType(kBlinkScan2, sequenceA)), 1);

    // Protocol version 3 scans like version 2; WVK lights carry a location.
    lights.clear();
    // supplyB runs protocol version 3; the same path must give two WVK lights with locations 5 and
    // 6, plus the count-node group.
    const quint32 sequenceB = m_reader->discoverLights(address(1));
    QTRY_COMPARE_WITH_TIMEOUT(complete.size(), 2, kWaitMs);
    QCOMPARE(lights.size(), 3);
    const QList<Light> expectedB{
        {0, 1, "7A5160000001", "Unknown Device", 5},
        {0, 1, "7A5160000002", "Unknown Device", 6},
        {1, 3, "00000000", "Parvic Node", 0}, // count nodes have no serial
    };
    for (int i = 0; i < expectedB.size(); ++i) {
        const QList<QVariant> &found = lights.at(i);
        QCOMPARE(found.at(0).toUInt(), sequenceB);
        QCOMPARE(Light(found.at(2).toUInt(), found.at(3).toUInt(), found.at(4).toString(),
                       found.at(5).toString(), found.at(6).toUInt()),
                 expectedB.at(i));
    }
}

void tst_VyrexReadInterface::discoversLightsByBlinkScan1()
{
    QVERIFY(startSimulator({supplyC()}));
    QSignalSpy lights(m_reader.get(), &VyrexReadInterface::signalDiscoverLightsReply);

    // supplyC runs protocol version 1, which must go out as the first-version blink scan.
    const quint32 sequence = m_reader->discoverLights(address(2));
    QVERIFY(sequence != 0);
    // Two replies: the fixture on port 0 and the count-node group.
    QTRY_COMPARE_WITH_TIMEOUT(lights.size(), 2, kWaitMs);
    QCOMPARE(m_simulator->countRecords(ofType(kBlinkScan, sequence)), 1);
    // Port 0 is supply port 1, reported from 0.
    QCOMPARE(lights.at(0).at(2).toUInt(), 0u);
    QCOMPARE(lights.at(0).at(4).toString(), QStringLiteral("A000002"));
    QCOMPARE(lights.at(0).at(5).toString(), QStringLiteral("Test Fixture"));
    // Count nodes have no serial: the reply's UDP port 6038 stands in for
    // it, and its low byte (0x96) is the port.
    QCOMPARE(lights.at(1).at(2).toUInt(), 150u);
    // Argument 3 is the count: three CA nodes in supplyC.
    QCOMPARE(lights.at(1).at(3).toUInt(), 3u);
    QCOMPARE(lights.at(1).at(4).toString(), QStringLiteral("6038"));
    QCOMPARE(lights.at(1).at(5).toString(), QStringLiteral("Parvic Node"));
}

void tst_VyrexReadInterface::secondLightDiscoveryDoesNotDoubleBlinkScans()
{
    QVERIFY(startSimulator({supplyA()}));
    QSignalSpy complete(m_reader.get(), &VyrexReadInterface::signalDiscoverLightsComplete);

    // Two discoveries back to back to one supply. Each has its own sequence and must lead to
    // exactly one scan.
    const quint32 first = m_reader->discoverLights(address(0));
    const quint32 second = m_reader->discoverLights(address(0));
    QVERIFY(first != 0 && second != 0);
    QTRY_COMPARE_WITH_TIMEOUT(complete.size(), 2, kWaitMs);
    // An extra 300 ms after both completions, so that a doubled scan sent late would still show up
    // in the counts.
    QTest::qWait(300);
    // One blink scan per discovery reply.
    QCOMPARE(m_simulator->countRecords(ofType(kBlinkScan2, first)), 1);
    QCOMPARE(m_simulator->countRecords(ofType(kBlinkScan2, second)), 1);
    QCOMPARE(complete.size(), 2);

    // Once the caller removes the connection, discovery replies start no scan.
    QVERIFY(disconnect(m_reader.get(), &VyrexReadInterface::signalDiscoverReply, m_reader.get(),
                       &VyrexReadInterface::triggerDiscoverLights));
    QSignalSpy replies(m_reader.get(), &VyrexReadInterface::signalDiscoverReply);
    m_reader->discover(address(0), true);
    QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 1, kWaitMs);
    QTest::qWait(200);
    // Still only the two earlier scans: the record was not cleared, and the new discovery added
    // none.
    QCOMPARE(m_simulator->countRecords(ofType(kBlinkScan2)), 2);
}

void tst_VyrexReadInterface::refusesUnknownBlinkScanVersions_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("0") << 0;
    QTest::newRow("4") << 4;
}

void tst_VyrexReadInterface::refusesUnknownBlinkScanVersions()
{
    QFETCH(int, version);
    QVERIFY(startSimulator({supplyA()}));
    // The refusal must log exactly this warning; ignoreMessage both requires it and keeps it out
    // of the test output.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Invalid Vyrex version %1").arg(version)));
    // Zero is what every request method in these tests returns for a request it refuses.
    QCOMPARE(m_reader->blinkScan(address(0), quint16(version)), 0u);
    // A valid scan afterwards shows that the refused one sent nothing.
    const quint32 sequence = m_reader->blinkScan(address(0), 2);
    QVERIFY(m_simulator->waitForRecords(ofType(kBlinkScan2, sequence), 1));
    // Exactly one record in all: the refused scan sent nothing and the valid one went out once.
    QCOMPARE(m_simulator->records().size(), 1);
}

// ---------------------------------------------------------------------------
// Property reads

void tst_VyrexReadInterface::readsProperties_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("requestType");
    QTest::addColumn<QString>("replySerial");
    QTest::addColumn<QString>("propertyAddress");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("sameSequence");

    // 65 holds 0x12, 64 holds 0x34: read highest first, reported with the
    // second request's sequence number and the first address.
    QTest::newRow("fixture, two EEPROM bytes")
        << kFixture << "Fixture Runtime" << kEERead << "A000001" << "65" << "4660" << false;
    // Firmware Version is built from EEPROM byte 16 (12), with the V12 suffix; a fixture without
    // the SFT number gets XXXXXX in its place.
    QTest::newRow("fixture firmware version with SFT number")
        << kFixture << "Firmware Version" << kEERead << "A000001" << "16" << "SFT-004096-00 V12" << true;
    QTest::newRow("fixture firmware version without SFT number")
        << kFixtureNoSft << "Firmware Version" << kEERead << "B000001" << "16" << "SFT-XXXXXX-00 V12" << true;
    // On a fixture, Startup Channel 2 is EEPROM byte 71, which holds 77 and is reported unchanged.
    QTest::newRow("fixture startup channel of 0..255")
        << kFixture << "Startup Channel 2" << kEERead << "A000001" << "71" << "77" << true;
    QTest::newRow("supply Get")
        << kSupply << "Uptime" << kGet << kSupply << "479" << "1234" << true;
    // Property 304 holds 9 and is reported as 10.
    QTest::newRow("supply Get shown one-based")
        << kSupply << "DMX Address" << kGet << kSupply << "304" << "10" << true;
    // PID 0x8600 = 34304 holds 0x32 = 50; 50 * 255 / 100 = 127.5 is reported as 127.
    QTest::newRow("RDM startup channel of 0..100 shown on 0..255")
        << kRdmFixture << "Startup Channel 2" << kRdmGet << kRdmFixture << "34304" << "127" << true;
    // supplyA gives PID 0x0343 = 835 an ack_timer of 2, and the read must still end with the list
    // entry Normal.
    QTest::newRow("RDM list value after two ACK_TIMER answers")
        << kRdmFixture << "Dimming Curve" << kRdmGet << kRdmFixture << "835" << "Normal" << true;
}

void tst_VyrexReadInterface::readsProperties()
{
    QFETCH(QString, serial);
    QFETCH(QString, property);
    QFETCH(int, requestType);
    QFETCH(QString, replySerial);
    QFETCH(QString, propertyAddress);
    QFETCH(QString, value);
    QFETCH(bool, sameSequence);
    QVERIFY(startSimulator({supplyA()}));
    QSignalSpy replies(m_reader.get(), &VyrexReadInterface::signalReadReply);
    QSignalSpy failures(m_reader.get(), &VyrexReadInterface::signalReadFailed);

    const quint32 sequence = m_reader->readProperty(address(0), serial, property);
    QVERIFY(sequence != 0);
    // Waits for the reply that names this property, because other reply signals may come first.
    QTRY_VERIFY_WITH_TIMEOUT(!replyNamed(replies, property).isEmpty(), kWaitMs);
    const QList<QVariant> reply = replyNamed(replies, property);
    // sameSequence is false only for the two-byte read, whose final reply carries the second
    // request's sequence instead of the one returned here.
    QCOMPARE(reply.at(0).toUInt() == sequence, sameSequence);
    QCOMPARE(reply.at(1).toString(), address(0));
    QCOMPARE(reply.at(2).toString(), replySerial);
    QCOMPARE(reply.at(4).toString(), propertyAddress);
    QCOMPARE(reply.at(5).toString(), value);
    QCOMPARE(failures.size(), 0);
    // At least one, because the first datagram carries this sequence even when later requests
    // follow with others.
    QVERIFY(m_simulator->countRecords(ofType(requestType, sequence)) >= 1);
}

void tst_VyrexReadInterface::fansOutStartupColors()
{
    QVERIFY(startSimulator({supplyA()}));
    QSignalSpy raw(m_reader.get(), &VyrexReadInterface::signalRawReadReply);
    QSignalSpy replies(m_reader.get(), &VyrexReadInterface::signalReadReply);

    const quint32 sequence = m_reader->readProperty(address(0), kRdmFixture, QStringLiteral("Startup Colors"));
    QVERIFY(sequence != 0);
    // Five replies: the four derived Startup Channel values, then Startup Colors itself.
    QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 5, kWaitMs);
    QCOMPARE(raw.size(), 1);
    // PID 0xA021 = 40993 and data 0x01020304 = 16909060; the raw reply carries the whole value
    // once.
    QCOMPARE(raw.at(0), (QList<QVariant>{sequence, address(0), kRdmFixture, "40993", "16909060"}));
    // Derived replies carry sequence 0 and a null address, and channel N holds byte N of the
    // value, so channels 1 to 4 read 1 to 4.
    for (int channel = 1; channel <= 4; ++channel) {
        QCOMPARE(replies.at(channel - 1),
                 (QList<QVariant>{0u, address(0), kRdmFixture,
                                  QStringLiteral("Startup Channel %1").arg(channel), QString(),
                                  QString::number(channel)}));
    }
    QCOMPARE(replies.at(4), (QList<QVariant>{sequence, address(0), kRdmFixture, "Startup Colors",
                                             "40993", "16909060"}));
}

void tst_VyrexReadInterface::reportsDeviceInfoWithItsVariant()
{
    QVERIFY(startSimulator({supplyA()}));
    QSignalSpy replies(m_reader.get(), &VyrexReadInterface::signalReadReply);

    const quint32 sequence = m_reader->readProperty(address(0), kRdmFixture, QStringLiteral("Device Info"));
    QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 3, kWaitMs);
    // The Pelto variant's footprint part names its LED chemistry.
    QCOMPARE(replies.at(0), (QList<QVariant>{0u, address(0), kRdmFixture, "LED Chemistry", QString(), "RGB"}));
    QCOMPARE(replies.at(1), (QList<QVariant>{0u, address(0), kRdmFixture, "Device Model Description",
                                             QString(), "Test Pelto Strip"}));
    // The last reply is Device Info itself: PID 0x0060 = 96, with its value built from model
    // 0x0020, category 0x0101 and footprint 3.
    QCOMPARE(replies.at(2), (QList<QVariant>{sequence, address(0), kRdmFixture, "Device Info", "96",
                                             "D.0020-P.0101-F.0003"}));
}

void tst_VyrexReadInterface::answersStaticValuesAtOnce_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("value");
    // token is the text inside the warning each row must emit exactly once. Only the first row has
    // a static value to answer with.
    QTest::newRow("static value") << "LED Chemistry" << "LED_CHEMISTRY" << true << "RGBW";
    QTest::newRow("no address, no static value") << "Device Name" << "DEVICE_NAME" << false << "";
    QTest::newRow("unknown property") << "Colour Wheel" << "Unsupported Property: Colour Wheel" << false << "";
}

void tst_VyrexReadInterface::answersStaticValuesAtOnce()
{
    QFETCH(QString, property);
    QFETCH(QString, token);
    QFETCH(bool, answered);
    QFETCH(QString, value);
    QVERIFY(startSimulator({supplyA()}));
    QSignalSpy replies(m_reader.get(), &VyrexReadInterface::signalReadReply);
    QSignalSpy failures(m_reader.get(), &VyrexReadInterface::signalReadFailed);
    // The warning is expected in every row, including the answered one, since the property has no
    // readable address.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("[ERROR][INTERNAL] %1, No meta data is available about this property").arg(token)));

    // No round trip: the answer or failure is emitted before readProperty returns, so plain size
    // checks work without QTRY.
    const quint32 sequence = m_reader->readProperty(address(0), kFixture, property);
    QVERIFY(sequence != 0);
    // Emitted before readProperty returned, on this thread.
    QSignalSpy &outcome = answered ? replies : failures;
    QCOMPARE(outcome.size(), 1);
    QCOMPARE((answered ? failures : replies).size(), 0);
    // Both outcomes carry an empty address, and a failure's value is empty.
    QCOMPARE(outcome.at(0), (QList<QVariant>{sequence, address(0), kFixture, property, QString(), value}));
    // The list compare would accept an empty string for a null one, so nullness is checked on its
    // own.
    QVERIFY(outcome.at(0).at(4).toString().isNull());
    // After a 100 ms grace period, an empty record proves that no datagram left later either.
    QTest::qWait(100);
    QCOMPARE(m_simulator->records().size(), 0);
}

void tst_VyrexReadInterface::answersSupplyNameAndAddressFromDiscovery_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("value");
    QTest::newRow("Device Name") << "Device Name" << "Hall North";
    QTest::newRow("IP Address") << "IP Address" << "";
}

void tst_VyrexReadInterface::answersSupplyNameAndAddressFromDiscovery()
{
    QFETCH(QString, property);
    QFETCH(QString, value);
    // The IP Address row expects the supply's own address, which is only known once initTestCase
    // has read the peer addresses.
    if (value.isEmpty())
        value = address(0);
    QVERIFY(startSimulator({supplyA()}));
    QSignalSpy replies(m_reader.get(), &VyrexReadInterface::signalReadReply);
    QSignalSpy failures(m_reader.get(), &VyrexReadInterface::signalReadFailed);

    const quint32 sequence = m_reader->readProperty(address(0), kSupply, property);
    QVERIFY(sequence != 0);
    QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 1, kWaitMs);
    // Answered from the Discovery reply: the serial comes back as 100001 and the value is the
    // supply's name or its source address.
    QCOMPARE(replies.at(0), (QList<QVariant>{sequence, address(0), "100001", property, QString(), value}));
    QCOMPARE(m_simulator->countRecords(ofType(kDiscovery, sequence)), 1);
    // Answered: its time-out reports nothing.
    QTest::qWait(int(VyrexReadInterface::kDiscoveryReadTimeoutMs * kFastScale) + 200);
    QCOMPARE(failures.size(), 0);
}

void tst_VyrexReadInterface::failsDiscoveryReadWithoutReply()
{
    QVERIFY(startSimulator({quietSupply()}));
    QSignalSpy failures(m_reader.get(), &VyrexReadInterface::signalReadFailed);

    // A supply's Device Name is read through a Discovery; the quiet supply never answers, so only
    // the discovery read's time-out ends it.
    const quint32 sequence = m_reader->readProperty(address(3), QStringLiteral("00100004"), QStringLiteral("Device Name"));
    QVERIFY(sequence != 0);
    QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, kWaitMs);
    // The failure keeps the serial as passed, with an empty address and value.
    QCOMPARE(failures.at(0), (QList<QVariant>{sequence, address(3), "00100004", "Device Name", QString(), ""}));
}

void tst_VyrexReadInterface::readsRawAddress()
{
    QVERIFY(startSimulator({supplyA()}));
    QSignalSpy raw(m_reader.get(), &VyrexReadInterface::signalRawReadReply);
    QSignalSpy replies(m_reader.get(), &VyrexReadInterface::signalReadReply);

    // Reads EEPROM address 64 of kFixture directly; the last argument is an empty byte array.
    const quint32 sequence = m_reader->readRaw(address(0), kFixture, 64, QByteArray());
    QVERIFY(sequence != 0);
    QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 1, kWaitMs);
    // One byte only: a raw read knows nothing of multi-byte properties.
    QCOMPARE(raw.at(0), (QList<QVariant>{sequence, address(0), "A000001", "64", "52"}));
    // The read reply is named by the property the map gives address 64, and its value 52 is 0x34,
    // the byte supplyA stores there.
    QCOMPARE(replies.at(0), (QList<QVariant>{sequence, address(0), "A000001", "Fixture Runtime", "64", "52"}));
}

void tst_VyrexReadInterface::reportsNackAsFailure()
{
    QVERIFY(startSimulator({supplyA()}));
    QSignalSpy failures(m_reader.get(), &VyrexReadInterface::signalReadFailed);

    // The fixture knows no parameter 0x1234 and answers NACK_REASON.
    const quint32 sequence = m_reader->readRaw(address(0), kRdmFixture, 0x1234, QByteArray());
    QVERIFY(sequence != 0);
    QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, kWaitMs);
    // 4660 is 0x1234; with no property for that parameter, the token text stands where the name
    // goes.
    QCOMPARE(failures.at(0), (QList<QVariant>{sequence, address(0), kRdmFixture,
                                              "Unsupported Token: Unknown Token", "4660", ""}));
    // The NACK ends the request at once: exactly one RDM Get was sent.
    QCOMPARE(m_simulator->countRecords(ofType(kRdmGet, sequence)), 1);
}

// ---------------------------------------------------------------------------
// Retries and replies that must not be taken

void tst_VyrexReadInterface::resendsThreeTimesThenFails()
{
    QVERIFY(startSimulator({quietSupply()}));
    QSignalSpy failures(m_reader.get(), &VyrexReadInterface::signalReadFailed);
    QSignalSpy replies(m_reader.get(), &VyrexReadInterface::signalReadReply);
    // Captures the resend log lines checked at the end.
    LogCapture log;

    const quint32 sequence = m_reader->readProperty(address(3), QStringLiteral("0A000005"), QStringLiteral("Fixture Runtime"));
    QVERIFY(sequence != 0);
    QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, kWaitMs);
    // Address 65 is reported: the high byte of Fixture Runtime is the one requested first and
    // never answered.
    QCOMPARE(failures.at(0), (QList<QVariant>{sequence, address(3), "0A000005", "Fixture Runtime", "65", ""}));
    QCOMPARE(replies.size(), 0);

    // The same datagram four times in all.
    const QList<QJsonObject> records = m_simulator->records();
    // One send plus three resends, all of the same datagram to the same address.
    QCOMPARE(records.size(), 4);
    for (const QJsonObject &record : records) {
        QCOMPARE(record.value("type").toInt(), kEERead);
        QCOMPARE(record.value("hex").toString(), records.first().value("hex").toString());
        QCOMPARE(record.value("dst").toString(), address(3));
    }
    // Body: serial 0A000005, EEPROM address 65, both little-endian.
    QVERIFY(records.first().value("hex").toString().mid(24).startsWith(QStringLiteral("0500000a4100")));
    // Retries Left counts down 3, 2, 1, with one line per resend.
    const QString prefix = QStringLiteral("[RETRY][NW-PKT] %1, Read, %2 Retries Left: ").arg(sequence).arg(address(3));
    QCOMPARE(LogCapture::linesStartingWith(QStringLiteral("[RETRY][NW-PKT]")),
             (QStringList{prefix + "3", prefix + "2", prefix + "1"}));
}

void tst_VyrexReadInterface::silentDeviceFailsAfterAboutOneSecond()
{
    m_reader->setTimeScale(1.0); // the real schedule: 250 ms, three resends
    QVERIFY(startSimulator({quietSupply()}));
    QSignalSpy failures(m_reader.get(), &VyrexReadInterface::signalReadFailed);
    LogCapture log;

    QElapsedTimer elapsed;
    elapsed.start();
    const quint32 sequence = m_reader->readProperty(address(3), QStringLiteral("0A000005"), QStringLiteral("Firmware Version"));
    QVERIFY(sequence != 0);
    QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, 10000);
    // Generous bounds only: about a second.
    QVERIFY2(elapsed.elapsed() >= 700 && elapsed.elapsed() < 8000, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(failures.at(0).at(0).toUInt(), sequence);
    QCOMPARE(failures.at(0).at(3).toString(), QStringLiteral("Firmware Version"));
    // Four EEPROM reads with this sequence: the first send and three resends.
    QCOMPARE(m_simulator->countRecords(ofType(kEERead, sequence)), 4);
    QCOMPARE(LogCapture::linesStartingWith(QStringLiteral("[RETRY][NW-PKT]")).size(), 3);
}

void tst_VyrexReadInterface::rawReadIsNotResent()
{
    QVERIFY(startSimulator({quietSupply()}));
    QSignalSpy failures(m_reader.get(), &VyrexReadInterface::signalReadFailed);

    // Address 16, which the failure names Firmware Version.
    const quint32 sequence = m_reader->readRaw(address(3), QStringLiteral("0A000005"), 16, QByteArray());
    QVERIFY(sequence != 0);
    QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, kWaitMs);
    QCOMPARE(failures.at(0), (QList<QVariant>{sequence, address(3), "0A000005", "Firmware Version", "16", ""}));
    // Three scaled time-outs, long enough for any resend to have shown up.
    QTest::qWait(int(3 * VyrexReadInterface::kReadTimeoutMs * kFastScale));
    // Type-only count: one EEPROM read in all.
    QCOMPARE(m_simulator->countRecords(ofType(kEERead)), 1);
}

void tst_VyrexReadInterface::ignoresRepliesThatAreNotTheRequests_data()
{
    QTest::addColumn<QJsonObject>("faults");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("requestType");
    // An empty placeholder that the test function replaces with a peer address.
    const QJsonObject foreign{{"reply_from", ""}}; // filled in with a peer address below
    const QJsonObject wrongSequence{{"wrong_sequence", true}};
    QTest::newRow("Get answered from a foreign address") << foreign << "00100005" << "Uptime" << kGet;
    QTest::newRow("EEPROM read answered from a foreign address") << foreign << "0A000006" << "Firmware Version" << kEERead;
    QTest::newRow("Get answered with a wrong sequence number") << wrongSequence << "00100005" << "Uptime" << kGet;
    QTest::newRow("EEPROM read answered with a wrong sequence number") << wrongSequence << "0A000006" << "Firmware Version" << kEERead;
}

void tst_VyrexReadInterface::ignoresRepliesThatAreNotTheRequests()
{
    QFETCH(QJsonObject, faults);
    QFETCH(QString, serial);
    QFETCH(QString, property);
    QFETCH(int, requestType);
    // The placeholder becomes address(6), a peer address other than the supply's at index 4, so
    // the answers come from the wrong sender.
    if (faults.contains("reply_from"))
        faults.insert("reply_from", address(6));
    // A faulty supply at index 4 with its own serials, so its set-up differs from the other tests'
    // and the simulator restarts.
    QVERIFY(startSimulator({faultySupply(4, QStringLiteral("00100005"), QStringLiteral("0A000006"), faults)}));
    QSignalSpy replies(m_reader.get(), &VyrexReadInterface::signalReadReply);
    QSignalSpy raw(m_reader.get(), &VyrexReadInterface::signalRawReadReply);
    QSignalSpy failures(m_reader.get(), &VyrexReadInterface::signalReadFailed);

    const quint32 sequence = m_reader->readProperty(address(4), serial, property);
    QVERIFY(sequence != 0);
    QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, kWaitMs);
    QCOMPARE(failures.at(0).at(0).toUInt(), sequence);
    QCOMPARE(failures.at(0).at(3).toString(), property);
    // Neither a parsed reply nor a raw reply was emitted for this sequence, since each answer was
    // discarded.
    QVERIFY(!hasSequence(replies, sequence));
    QVERIFY(!hasSequence(raw, sequence));
    // Every request was answered, and resent all the same.
    QCOMPARE(m_simulator->countRecords(ofType(requestType, sequence)), 4);
}

void tst_VyrexReadInterface::ignoresRdmRepliesWithoutSourceOrChecksum_data()
{
    QTest::addColumn<QString>("fault");
    // Each row's fault goes to the simulator as a flag and also becomes part of startSimulator's
    // reuse key.
    QTest::newRow("source UID 000000000000") << "--zero-rdm-source-uid";
    QTest::newRow("bad checksum") << "--corrupt-rdm-checksum";
}

void tst_VyrexReadInterface::ignoresRdmRepliesWithoutSourceOrChecksum()
{
    QFETCH(QString, fault);
    QVERIFY(startSimulator({supplyA()}, {fault}));
    QSignalSpy replies(m_reader.get(), &VyrexReadInterface::signalReadReply);
    QSignalSpy failures(m_reader.get(), &VyrexReadInterface::signalReadFailed);
    // Keeps the log lines logged during this test out of the normal output.
    LogCapture log;

    const quint32 sequence = m_reader->readProperty(address(0), kRdmFixture, QStringLiteral("Startup Colors"));
    QVERIFY(sequence != 0);
    QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, kWaitMs);
    // 40993 is 0xA021. The discarded replies end like silence: a failure with an empty value after
    // the resends.
    QCOMPARE(failures.at(0), (QList<QVariant>{sequence, address(0), kRdmFixture, "Startup Colors", "40993", ""}));
    QCOMPARE(replies.size(), 0);
    // The full four sends with this sequence, proving none of the replies was accepted.
    QCOMPARE(m_simulator->countRecords(ofType(kRdmGet, sequence)), 4);
}

// Reader threads have no event loop of their own: their requests' timers
// run in the interface's thread, so resends and failures still happen.
void tst_VyrexReadInterface::readsFromWorkerThreads()
{
    QVERIFY(startSimulator({supplyA(), quietSupply()}));
    QSignalSpy replies(m_reader.get(), &VyrexReadInterface::signalReadReply);
    QSignalSpy failures(m_reader.get(), &VyrexReadInterface::signalReadFailed);
    // Each worker issues one answered and one unanswered read, so eight requests are outstanding
    // at once.
    constexpr int kThreads = 4;
    std::array<quint32, kThreads> answered{};
    std::array<quint32, kThreads> silent{};
    std::vector<std::thread> workers;
    for (int i = 0; i < kThreads; ++i) {
        // Each thread writes only its own slot i, so the arrays need no lock; address(0) answers
        // Uptime and address(3) answers nothing.
        workers.emplace_back([this, i, &answered, &silent] {
            answered[i] = m_reader->readProperty(address(0), kSupply, QStringLiteral("Uptime"));
            silent[i] = m_reader->readProperty(address(3), QStringLiteral("0A000005"),
                                               QStringLiteral("Firmware Version"));
        });
    }
    // All threads are joined before the waits, so all eight requests exist before the QTRY loops
    // process events.
    for (std::thread &worker : workers)
        worker.join();

    // One failure per silent read; each arrives only after its resends have run out.
    QTRY_COMPARE_WITH_TIMEOUT(failures.size(), kThreads, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(replies.size(), kThreads, kWaitMs);
    for (int i = 0; i < kThreads; ++i) {
        QVERIFY(hasSequence(replies, answered[i]));
        QVERIFY(hasSequence(failures, silent[i]));
        // Each silent read issued from a worker thread still got its full four sends.
        QCOMPARE(m_simulator->countRecords(ofType(kEERead, silent[i])), 4);
    }
}

void tst_VyrexReadInterface::sendsPortOutPreambleWhenSet_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QList<int>>("types");
    // Each row names an action in the test function and the exact type sequence it must produce,
    // preamble included.
    QTest::newRow("fixture property read") << "read fixture" << QList<int>{kPortOut, kEERead};
    QTest::newRow("fixture raw read") << "raw fixture" << QList<int>{kPortOut, kEERead};
    QTest::newRow("fixture ping") << "ping fixture" << QList<int>{kPortOut, kEERead};
    // Before the Discovery, and again before the blink scan its reply starts.
    QTest::newRow("light discovery") << "lights" << QList<int>{kPortOut, kDiscovery, kPortOut, kBlinkScan2};
    // A supply Get is sent with no preamble ahead of it.
    QTest::newRow("supply Get: none") << "read supply" << QList<int>{kGet};
}

void tst_VyrexReadInterface::sendsPortOutPreambleWhenSet()
{
    QFETCH(QString, action);
    QFETCH(QList<int>, types);
    QVERIFY(startSimulator({supplyA()}));
    // A fresh reader starts with the preamble off.
    QVERIFY(!m_reader->getPortOutPreamble());
    m_reader->setPortOutPreamble(true);
    QVERIFY(m_reader->getPortOutPreamble());

    quint32 sequence = 0;
    if (action == "read fixture")
        sequence = m_reader->readProperty(address(0), kFixture, QStringLiteral("Firmware Version"));
    else if (action == "raw fixture")
        sequence = m_reader->readRaw(address(0), kFixture, 16, QByteArray());
    else if (action == "ping fixture")
        sequence = m_reader->ping(address(0), kFixture);
    else if (action == "lights")
        sequence = m_reader->discoverLights(address(0));
    else
        sequence = m_reader->readProperty(address(0), kSupply, QStringLiteral("Uptime"));
    QVERIFY(sequence != 0);
    // Waits for at least the expected number of records, then 100 more ms, so an extra datagram
    // would also be caught by the exact compare below.
    QVERIFY(m_simulator->waitForRecords([](const QJsonObject &) { return true; }, types.size()));
    QTest::qWait(100);

    const QList<QJsonObject> records = m_simulator->records();
    QList<int> received;
    for (const QJsonObject &record : records)
        received << record.value("type").toInt();
    QCOMPARE(received, types);
    // Rows without a preamble have nothing further to check.
    if (types.first() != kPortOut)
        return;
    // Hex characters 16 to 23 are bytes 8 to 11, the preamble's own sequence, copied from the
    // record rather than predicted; 1024 hex zeros are 512 bytes.
    const QString expected =
        QStringLiteral("0401dc4a" // magic
                       "0100"     // version 1
                       "0801")    // type: port out
        + records.first().value("hex").toString().mid(16, 8) // its own sequence number
        + QStringLiteral("ffffffff" // universe: all
                         "01"       // port 1
                         "00"       // pad
                         "f000"     // flags
                         "0002"     // 512 data bytes
                         "0000")    // start code
        + QString(1024, QLatin1Char('0')); // data: all zero
    QCOMPARE(records.first().value("hex").toString(), expected);
    // The preamble goes to the supply's address, not to a broadcast.
    QCOMPARE(records.first().value("dst").toString(), address(0));
}

// ---------------------------------------------------------------------------
// Pings and failures

void tst_VyrexReadInterface::answersPings_data()
{
    QTest::addColumn<int>("addressIndex");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<int>("requestType");
    QTest::addColumn<QString>("answeringSerial");
    // A fixture answers an EEPROM read of address 6 with its serial written
    // without the leading zero; it is the same device.
    QTest::newRow("fixture") << 0 << kFixture << kEERead << "A000001";
    QTest::newRow("RDM fixture") << 0 << kRdmFixture << kRdmGet << kRdmFixture;
    // A supply is pinged with a Discovery, and the reply reports its serial as 100001.
    QTest::newRow("supply") << 0 << kSupply << kDiscovery << "100001";
    // Count nodes are named by the supply's address without dots and their
    // port number; a blink scan finds them.
    QTest::newRow("count nodes") << 1 << "" << kBlinkScan2 << "";
}

void tst_VyrexReadInterface::answersPings()
{
    QFETCH(int, addressIndex);
    QFETCH(QString, serial);
    QFETCH(int, requestType);
    QFETCH(QString, answeringSerial);
    // The count-node row builds its serial from address(1), supplyB, with port number 2 appended;
    // the reply must name it the same way.
    if (serial.isEmpty())
        serial = answeringSerial = QString(address(addressIndex)).remove(QLatin1Char('.')) + "2";
    QVERIFY(startSimulator({supplyA(), supplyB()}));
    QSignalSpy pings(m_reader.get(), &VyrexReadInterface::signalPingReply);

    const quint32 sequence = m_reader->ping(address(addressIndex), serial);
    QVERIFY(sequence != 0);
    QTRY_COMPARE_WITH_TIMEOUT(pings.size(), 1, kWaitMs);
    QCOMPARE(pings.at(0), (QList<QVariant>{sequence, address(addressIndex), answeringSerial}));
    // One request: the ping was answered on its first send.
    QCOMPARE(m_simulator->countRecords(ofType(requestType, sequence)), 1);
}

void tst_VyrexReadInterface::failsPingOfSilentFixture()
{
    QVERIFY(startSimulator({quietSupply()}));
    QSignalSpy pings(m_reader.get(), &VyrexReadInterface::signalPingReply);
    QSignalSpy failures(m_reader.get(), &VyrexReadInterface::signalReadFailed);

    const quint32 sequence = m_reader->ping(address(3), QStringLiteral("0A000005"));
    QVERIFY(sequence != 0);
    QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, kWaitMs);
    QCOMPARE(failures.at(0).at(0).toUInt(), sequence);
    // A failed ping reports 0 in the address argument.
    QCOMPARE(failures.at(0).at(4).toString(), QStringLiteral("0"));
    QCOMPARE(pings.size(), 0);
    // One send even though no reply came.
    QCOMPARE(m_simulator->countRecords(ofType(kEERead, sequence)), 1); // pings are not resent
}

void tst_VyrexReadInterface::refusesUnparsableSerials()
{
    QVERIFY(startSimulator({supplyA()}));
    QSignalSpy replies(m_reader.get(), &VyrexReadInterface::signalReadReply);
    QSignalSpy failures(m_reader.get(), &VyrexReadInterface::signalReadFailed);
    // An unparsable, empty or zero serial each make the call return 0, with no signal and no
    // datagram.
    QCOMPARE(m_reader->ping(address(0), QStringLiteral("xyz")), 0u);
    QCOMPARE(m_reader->readProperty(address(0), QString(), QStringLiteral("Uptime")), 0u);
    QCOMPARE(m_reader->readRaw(address(0), QStringLiteral("0"), 16, QByteArray()), 0u);
    QTest::qWait(200);
    QCOMPARE(replies.size() + failures.size(), 0);
    QCOMPARE(m_simulator->records().size(), 0);
}

void tst_VyrexReadInterface::reportsSendFailures()
{
    // Outside the current interface's subnet: the network manager refuses.
    const QString offNetwork = QStringLiteral("10.0.0.5");
    // No simulator is needed, as both calls fail before anything is sent.
    QSignalSpy errors(m_reader.get(), &VyrexReadInterface::signalErrorNetwork);
    QSignalSpy failures(m_reader.get(), &VyrexReadInterface::signalReadFailed);

    QCOMPARE(m_reader->readProperty(offNetwork, kFixture, QStringLiteral("Fixture Runtime")), 0u);
    QCOMPARE(m_reader->discoverPorts(offNetwork), 0u);
    // One network error per refused call, with the target address as first argument.
    QCOMPARE(errors.size(), 2);
    QCOMPARE(errors.at(0).at(0).toString(), offNetwork);
    // Waiting past a scaled read time-out shows the refused read left no time-out that could fail
    // later.
    QTest::qWait(int(VyrexReadInterface::kReadTimeoutMs * kFastScale) + 100);
    QCOMPARE(failures.size(), 0);
}

// ---------------------------------------------------------------------------
// Property-name lists

void tst_VyrexReadInterface::listsPropertyNames()
{
    // List id 1 gives kFixture's five names in this order.
    QCOMPARE(m_reader->getAllPropertyNames(kFixture, 1),
             (QStringList{"Device Name", "Firmware Version", "Fixture Runtime", "Startup Channel 2",
                          "LED Chemistry"}));
    // The description's category wins over the property map's.
    QCOMPARE(m_reader->getPropertyNames(kSupply, QStringLiteral("statistics"), 1), QStringList{"Uptime"});
    // Fixture Runtime is the fixture's only statistics property.
    QCOMPARE(m_reader->getPropertyNames(kFixture, QStringLiteral("statistics"), 1), QStringList{"Fixture Runtime"});
    // An empty category filters nothing: all five names.
    QCOMPARE(m_reader->getPropertyNames(kFixture, QString(), 1).size(), 5);

    // The lookup meets a name missing from the property map and warns; each call must emit the
    // warning exactly once.
    QTest::ignoreMessage(QtWarningMsg, "[ERROR][INTERNAL] NOT_IN_THE_MAP, No meta data is available about this property");
    QCOMPARE(m_reader->getVariantPropertyNames(kRdmFixture, QStringLiteral("d.0020-P.0102-F.0004"), 1),
             QStringList{"Startup Colors"});
    QTest::ignoreMessage(QtWarningMsg, "[ERROR][INTERNAL] NOT_IN_THE_MAP, No meta data is available about this property");
    // The model id 32 lookup gives the same single name as the variant string above.
    QCOMPARE(m_reader->getModelIdPropertyNames(kRdmFixture, QStringLiteral("32"), 1), QStringList{"Startup Colors"});

    // A list id with a filter keeps only its names; an empty filter keeps none.
    m_reader->setAdditionalProperties(7, {QStringLiteral("Firmware Version"), QStringLiteral("Not There")});
    // Not There is dropped: the filter keeps only names the device has.
    QCOMPARE(m_reader->getAllPropertyNames(kFixture, 7), QStringList{"Firmware Version"});
    m_reader->setAdditionalProperties(7, {});
    QCOMPARE(m_reader->getAllPropertyNames(kFixture, 7), QStringList());
    // Id 8 has no filter set, so all five names are listed.
    QCOMPARE(m_reader->getAllPropertyNames(kFixture, 8).size(), 5);
    // An unparsable serial gives an empty list, not an error.
    QCOMPARE(m_reader->getAllPropertyNames(QStringLiteral("not a serial"), 8), QStringList());
}

// ---------------------------------------------------------------------------
// In-process on the manual clock: the requests go to the recording transport
// and every time-out and pause runs on the clock, so the schedule is exact.

namespace {
// The target of every in-process request; injected replies appear to come from it.
const QString kSilentDevice = QStringLiteral("198.18.7.7");

// The manual-clock send time of every Vyrex datagram, in send order, including sends the transport
// refused.
QList<qint64> sendTimes(const RecordingTransport &transport)
{
    QList<qint64> times;
    for (const SentDatagrams::Entry &entry : transport.sentWith(DeviceTransport::VYREX))
        times << entry.atMs;
    return times;
}

// Where a request's sequence number sits in its datagram's header.
constexpr int kSequenceOffset = 8;

// Reads the little-endian sequence at bytes 8 to 11. A datagram shorter than 12 bytes yields 0,
// which matches none of the non-zero sequences these tests hold.
quint32 sequenceOf(const QByteArray &datagram)
{
    return datagram.size() < kSequenceOffset + 4 ? 0 : qFromLittleEndian<quint32>(datagram.constData() + kSequenceOffset);
}

// The times the request of `sequence` was sent (and resent).
QList<qint64> sendTimesOf(const RecordingTransport &transport, quint32 sequence)
{
    // Keeps only the datagrams whose header carries this sequence, resends included.
    QList<qint64> times;
    for (const SentDatagrams::Entry &entry : transport.sentWith(DeviceTransport::VYREX)) {
        if (sequenceOf(entry.datagram) == sequence)
            times << entry.atMs;
    }
    return times;
}
} // namespace

void tst_VyrexReadInterface::readTimeOutsFollowTheClock_data()
{
    QTest::addColumn<bool>("raw");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("property");
    // sentAt lists the expected send times in ms; failsAt is the moment the failure must appear,
    // not a millisecond earlier.
    QTest::addColumn<QList<qint64>>("sentAt");
    QTest::addColumn<qint64>("failsAt");

    // Sent, then again after each 250 ms time-out while the three resends
    // last; failed 250 ms after the last.
    QTest::newRow("supply Get") << false << QStringLiteral("00100005") << QStringLiteral("Uptime")
                                << QList<qint64>{0, 250, 500, 750} << qint64(1000);
    // An EEPROM read keeps the same 250 ms windows and the same three resends as a Get.
    QTest::newRow("fixture EEPROM read") << false << QStringLiteral("0A000005") << QStringLiteral("Firmware Version")
                                         << QList<qint64>{0, 250, 500, 750} << qint64(1000);
    // A raw read is never resent.
    QTest::newRow("raw read") << true << QStringLiteral("0A000005") << QString() << QList<qint64>{0} << qint64(250);
    // Five sync broadcasts 100 ms apart, the Discovery, then 1000 ms for its
    // reply.
    QTest::newRow("supply name by discovery") << false << QStringLiteral("00100004") << QStringLiteral("Device Name")
                                              << QList<qint64>{0, 100, 200, 300, 400, 500} << qint64(1500);
}

void tst_VyrexReadInterface::readTimeOutsFollowTheClock()
{
    QFETCH(bool, raw);
    QFETCH(QString, serial);
    QFETCH(QString, property);
    QFETCH(QList<qint64>, sentAt);
    QFETCH(qint64, failsAt);
    ManualClock clock;
    RecordingTransport transport(&clock);
    // The recording transport replaces the network, and with the manual clock nothing moves until
    // clock.advance.
    VyrexReadInterface reader(m_dictionary.get(), m_mapper.get(), &transport);
    reader.setClock(&clock);
    QSignalSpy failures(&reader, &VyrexReadInterface::signalReadFailed);

    // A raw read of address 16, or a property read, depending on the row.
    const quint32 sequence = raw ? reader.readRaw(kSilentDevice, serial, 16, QByteArray())
                                 : reader.readProperty(kSilentDevice, serial, property);
    QVERIFY(sequence != 0);
    // Advances to one ms before the failure, counted from now, because a discovery read has
    // already moved the clock to 500 by the time readProperty returns.
    clock.advance(failsAt - 1 - clock.now());
    QCOMPARE(failures.size(), 0);
    // The last ms: the failure must appear exactly at failsAt. For a Get, that is 1000 after sends
    // at 0, 250, 500 and 750.
    clock.advance(1);
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures.at(0).at(0).toUInt(), sequence);
    QCOMPARE(failures.at(0).at(1).toString(), kSilentDevice);
    // The send times show the whole schedule and nothing beyond it.
    QCOMPARE(sendTimes(transport), sentAt);
    // Nothing more follows a failure.
    clock.advance(10000);
    // Advancing another 10000 ms adds no second failure and no further sends.
    QCOMPARE(failures.size(), 1);
    QCOMPARE(sendTimes(transport), sentAt);
}

// The reply to a discovery read one millisecond before its time-out answers
// it; the time-out that follows changes nothing.
void tst_VyrexReadInterface::replyJustBeforeTheTimeOutAnswers()
{
    ManualClock clock;
    RecordingTransport transport(&clock);
    VyrexReadInterface reader(m_dictionary.get(), m_mapper.get(), &transport);
    reader.setClock(&clock);
    QSignalSpy replies(&reader, &VyrexReadInterface::signalReadReply);
    QSignalSpy failures(&reader, &VyrexReadInterface::signalReadFailed);

    const quint32 sequence = reader.readProperty(kSilentDevice, QStringLiteral("00100004"), QStringLiteral("Device Name"));
    QVERIFY(sequence != 0);
    QCOMPARE(clock.now(), qint64(500)); // the sync broadcasts blocked the caller on the clock
    // 500 + 999 = 1499, one ms before the 1500 time-out: the Discovery left at 500 and has 1000 ms
    // for its reply.
    clock.advance(999);
    // A Discovery reply with the request's sequence, serial 0x00100004 and name Hall North, sent
    // from the device's address.
    transport.inject(DeviceTransport::VYREX,
                     VyrexReplies::discoveryReply(sequence, kSilentDevice, 0x00100004, QStringLiteral("V1"),
                                                  QStringLiteral("Hall North")),
                     kSilentDevice);
    // QTRY, because the injected datagram may be delivered through the event loop.
    QTRY_COMPARE(replies.size(), 1);
    QCOMPARE(replies.at(0).at(0).toUInt(), sequence);
    QCOMPARE(replies.at(0).at(5).toString(), QStringLiteral("Hall North"));
    // Well past the time-out, which must have been cancelled by the reply.
    clock.advance(5000);
    QCOMPARE(failures.size(), 0);
}

// Requests outstanding at once each keep their own schedule: a reply ends
// one without moving the other's resends or its failure.
void tst_VyrexReadInterface::overlappingRequestsKeepTheirOwnSchedules()
{
    ManualClock clock;
    RecordingTransport transport(&clock);
    VyrexReadInterface reader(m_dictionary.get(), m_mapper.get(), &transport);
    reader.setClock(&clock);
    QSignalSpy replies(&reader, &VyrexReadInterface::signalRawReadReply);
    QSignalSpy failures(&reader, &VyrexReadInterface::signalReadFailed);

    // The first request goes out at 0, with its own 250 ms windows.
    const quint32 first = reader.readProperty(kSilentDevice, QStringLiteral("0A000005"),
                                              QStringLiteral("Firmware Version"));
    clock.advance(100);
    // The second goes out at 100, so its schedule is 100, 350, 600, 850, with the failure at 1100.
    const quint32 second = reader.readProperty(kSilentDevice, QStringLiteral("00100005"), QStringLiteral("Uptime"));
    QVERIFY(first != 0 && second != 0);
    clock.advance(60);
    // At 160, the first is answered, so its resend due at 250 must not happen.
    transport.inject(DeviceTransport::VYREX, VyrexReplies::eeReadReply(first, 0x0A000005, 16, 7), kSilentDevice);
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies.at(0).at(0).toUInt(), first);

    // Advances to 1099, one ms before the second's failure.
    clock.advance(1099 - clock.now());
    QCOMPARE(failures.size(), 0);
    clock.advance(1);
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures.at(0).at(0).toUInt(), second);
    // 0 is the first request's only send; the rest are the second's, at 100 + 250 × k.
    QCOMPARE(sendTimes(transport), (QList<qint64>{0, 100, 350, 600, 850}));
    clock.advance(10000);
    QCOMPARE(failures.size(), 1);
    QCOMPARE(replies.size(), 1);
}

// Two requests time out at the same moment; the reply to the second comes
// while the first's resend leaves. The second is answered: it is neither
// resent nor failed, and the first keeps its schedule.
void tst_VyrexReadInterface::replyDuringAnotherTimeOutAtTheSameMoment()
{
    ManualClock clock;
    RecordingTransport transport(&clock);
    VyrexReadInterface reader(m_dictionary.get(), m_mapper.get(), &transport);
    reader.setClock(&clock);
    QSignalSpy replies(&reader, &VyrexReadInterface::signalRawReadReply);
    QSignalSpy failures(&reader, &VyrexReadInterface::signalReadFailed);

    const quint32 first = reader.readProperty(kSilentDevice, QStringLiteral("0A000005"),
                                              QStringLiteral("Firmware Version"));
    // The same read twice, so the two requests differ only in sequence and share the same 250 ms
    // schedule.
    const quint32 second = reader.readProperty(kSilentDevice, QStringLiteral("0A000005"),
                                               QStringLiteral("Firmware Version"));
    QVERIFY(first != 0 && second != 0);
    const QByteArray answer = VyrexReplies::eeReadReply(second, 0x0A000005, 16, 7);
    // The responder runs on each recorded send. The first's resend at 500 injects the second's
    // reply at the moment the second's own time-out is also due.
    transport.setResponder([&](const SentDatagrams::Entry &entry) {
        if (sequenceOf(entry.datagram) == first && entry.atMs == 500)
            transport.inject(DeviceTransport::VYREX, answer, kSilentDevice);
    });

    // At 999 the second has its reply, and the first is still on its last window.
    clock.advance(999);
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies.at(0).at(0).toUInt(), second);
    QCOMPARE(failures.size(), 0);
    clock.advance(1);
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures.at(0).at(0).toUInt(), first);
    // The first ran its full schedule and failed at 1000.
    QCOMPARE(sendTimesOf(transport, first), (QList<qint64>{0, 250, 500, 750}));
    // The second went out at 0 and 250 only; the reply at 500 kept its resend from leaving.
    QCOMPARE(sendTimesOf(transport, second), (QList<qint64>{0, 250}));
    clock.advance(10000);
    QCOMPARE(failures.size(), 1);
    QCOMPARE(replies.size(), 1);
}

// A request whose datagram cannot leave is dropped with its time-out: it is
// neither resent nor reported failed later, and the request outstanding
// beside it keeps its schedule.
void tst_VyrexReadInterface::failedSendLeavesNoTimeOutBehind()
{
    ManualClock clock;
    RecordingTransport transport(&clock);
    VyrexReadInterface reader(m_dictionary.get(), m_mapper.get(), &transport);
    reader.setClock(&clock);
    QSignalSpy failures(&reader, &VyrexReadInterface::signalReadFailed);

    const quint32 outstanding = reader.readProperty(kSilentDevice, QStringLiteral("00100005"), QStringLiteral("Uptime"));
    QVERIFY(outstanding != 0);
    // The outstanding Get stays on its schedule of 0, 250, 500, 750, failing at 1000.
    clock.advance(100);
    // From here the transport refuses every datagram, so both requests below fail to send and
    // return 0.
    transport.accept = [](const QByteArray &) { return false; };
    QCOMPARE(reader.readProperty(kSilentDevice, QStringLiteral("0A000005"), QStringLiteral("Firmware Version")), 0u);
    QCOMPARE(reader.readRaw(kSilentDevice, QStringLiteral("0A000005"), 16, QByteArray()), 0u);
    // Accept again, so the outstanding request's later resends go out normally.
    transport.accept = [](const QByteArray &) { return true; };

    // Far past every schedule: only the outstanding request may have failed.
    clock.advance(10000);
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures.at(0).at(0).toUInt(), outstanding);
    QCOMPARE(sendTimesOf(transport, outstanding), (QList<qint64>{0, 250, 500, 750}));
    // The two refused attempts at 100 are recorded, but neither has a later send or a failure.
    QCOMPARE(sendTimes(transport), (QList<qint64>{0, 100, 100, 250, 500, 750}));
}

// The time-scale forwarder gives the object a real clock of its own at that
// scale (not positive: the real schedule).
void tst_VyrexReadInterface::timeScaleGivesAClockOfItsOwn()
{
    ManualClock clock;
    // A null transport: this test uses only clocks and schedules and sends nothing.
    VyrexReadInterface reader(m_dictionary.get(), m_mapper.get(), nullptr);
    // The default clock is the shared system clock.
    QCOMPARE(reader.clock(), DeviceClock::system());
    reader.setClock(&clock);
    QCOMPARE(reader.clock(), static_cast<DeviceClock *>(&clock));
    // Uptime on a supply has four 250 ms windows: 1000 ms in all.
    QCOMPARE(reader.readScheduleMs(QStringLiteral("00100005"), QStringLiteral("Uptime")), 1000);
    // A scale of 0.1 replaces the manual clock with a scaled clock of the reader's own: 1000 × 0.1
    // = 100.
    reader.setTimeScale(0.1);
    QVERIFY(reader.clock() != &clock && reader.clock() != DeviceClock::system());
    QCOMPARE(reader.readScheduleMs(QStringLiteral("00100005"), QStringLiteral("Uptime")), 100);
    // A negative scale restores the real 1000 ms schedule.
    reader.setTimeScale(-1.0);
    QCOMPARE(reader.readScheduleMs(QStringLiteral("00100005"), QStringLiteral("Uptime")), 1000);
    // A null clock falls back to the system clock.
    reader.setClock(nullptr);
    QCOMPARE(reader.clock(), DeviceClock::system());
}

// No GUI is needed: a QCoreApplication provides the event loop and timers these tests run on.
QTEST_GUILESS_MAIN(tst_VyrexReadInterface)
#include "tst_vyrexreadinterface.moc"

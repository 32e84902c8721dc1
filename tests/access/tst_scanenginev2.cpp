/*
 * Tests a scan engine that discovers devices through a read-access interface and reads their
 * properties. It drives the engine through FakeScanReadAccess and checks the engine's log lines
 * and signals, along with the fake's records of discoveries and read requests. Each test gets a
 * fresh fake from init, while the device dictionary and property mapper are loaded once from
 * resources and shared by all tests. Engines come from makeEngine and borrow all three. The
 * helpers build addresses and serials that line up with the dictionary entries that initTestCase
 * checks.
 */
#include "clocktimer.h"
#include "deviceclock.h"
#include "devicedictionary.h"
#include "fakescanreadaccess.h"
#include "manualclock.h"
#include "propertymapper.h"
#include "scanenginev2.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

// The scan engine's state machine against a scripted read interface: the
// phases and their transitions, the reader limit and queue, pause, resume,
// abort, the endings with their scan id, and destruction mid-scan. Time runs
// at a hundredth of the real schedule, or on a manual clock where a test
// reads the exact time-outs.

namespace {
// Passed to setTimeScale by makeEngine. At 0.25 the 6000 ms discovery time-out scales to 1500 (see
// timeScaleGivesAClockOfItsOwn), so at this scale every phase finishes well inside kWaitMs.
constexpr double kTimeScale = 0.01;
// Upper bound for QTRY polling and spy waits; a passing test returns as soon as its condition
// holds, so this only costs time on failure.
constexpr int kWaitMs = 10000;
// Shows up in the log as "Scan Failed scanId=7"; with a non-empty id the engine emits the signal
// overloads that carry the id instead of the ones without.
const QString kScanId = QStringLiteral("7");

QString supplyAddress(int index)
{
    return QStringLiteral("198.18.0.%1").arg(index + 2);
}

QString supplySerial(int index)
{
    // The index is 0-based and the serial 1-based, written as four hex digits: index 0 gives
    // "0010" + "0001" = "00100001", which initTestCase confirms is an NVU.
    return QStringLiteral("0010%1").arg(index + 1, 4, 16, QLatin1Char('0')).toUpper();
}

QString lightSerial(int supply, int light)
{
    // Supply 0, light 0 gives "0A" + "0001" + "01" = "0A000101", which initTestCase confirms is a
    // FIXTURE; toUpper makes hex digits above 9 match the dictionary's spelling.
    return QStringLiteral("0A%1%2").arg(supply + 1, 4, 16, QLatin1Char('0')).arg(light + 1, 2, 16, QLatin1Char('0')).toUpper();
}

// Every supply gets protocol version "2", which lightDiscoveryUsesProtocolVersion shows selects
// the blink scan rather than the discovery-triggered one.
QList<FakeScanReadAccess::Supply> supplies(int count, int lightsEach)
{
    QList<FakeScanReadAccess::Supply> list;
    for (int s = 0; s < count; ++s) {
        QStringList lights;
        for (int l = 0; l < lightsEach; ++l)
            lights << lightSerial(s, l);
        // Fields follow the same order as the literals in discoversPortsOfNvusOnly: address,
        // serial, protocol version, light serials.
        list.append({supplyAddress(s), supplySerial(s), QStringLiteral("2"), lights});
    }
    return list;
}

// Takes the first argument of each recorded emission, in emission order; for signalLog that is the
// line, for signalReadDeviceEnd the device serial.
QStringList lines(const QSignalSpy &spy)
{
    QStringList values;
    for (const QList<QVariant> &arguments : spy)
        values << arguments.at(0).toString();
    return values;
}

QStringList linesStartingWith(const QSignalSpy &spy, const QString &prefix)
{
    QStringList values = lines(spy);
    // Erase-remove keeps only the lines beginning with prefix and keeps their order.
    values.erase(std::remove_if(values.begin(), values.end(),
                                [&prefix](const QString &line) { return !line.startsWith(prefix); }),
                 values.end());
    return values;
}
} // namespace

// QTest runs the private slots in declaration order and calls init before and cleanup after each
// test function, so each test sees an unused fake.
class tst_ScanEngineV2 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void emptyNetworkCompletes_data();
    void emptyNetworkCompletes();
    void failedDiscoverySendFails();
    void scansEveryDeviceWithAtMost21Readers();
    void scanEthernetDevicesSkipsLights();
    void discoversPortsOfNvusOnly();
    void logsPortsInPortOrder();
    void acceptsDiscoveryReplyWithSequenceZero();
    void ignoresRepliesOfOtherDiscoveries();
    void lightDiscoveryUsesProtocolVersion_data();
    void lightDiscoveryUsesProtocolVersion();
    void failedLightDiscoveriesStillReadSupplies();
    void readDevicesReadsEthernetDeviceFirst();
    void scanLightsDiscoversListedAddresses();
    void scanLightsStopsAfterFailedDiscovery();
    void pauseAndResumeEveryReader();
    void abortCancelsReadersAndFails();
    void destroyedMidScanReleasesEverything();

    void discoveryTimeOutsFollowTheClock_data();
    void discoveryTimeOutsFollowTheClock();
    void abortDuringDirectedDiscoveryWaitEndsTheScan();
    void directedDiscoveryRepliesCountUntilTheWaitEnds_data();
    void directedDiscoveryRepliesCountUntilTheWaitEnds();
    void timeScaleGivesAClockOfItsOwn();

private:
    // The engine gets raw pointers to the fake, dictionary and mapper. Engines live in local
    // variables of the test functions, so they are destroyed before cleanup resets the fake.
    std::unique_ptr<ScanEngineV2> makeEngine();

    std::unique_ptr<DeviceDictionary> m_dictionary;
    std::unique_ptr<PropertyMapper> m_mapper;
    std::unique_ptr<FakeScanReadAccess> m_access;
};

void tst_ScanEngineV2::initTestCase()
{
    // Loaded once for all tests; the engine only reads them through the pointers handed over in
    // makeEngine.
    m_dictionary = std::make_unique<DeviceDictionary>(QStringLiteral(":/scanenginetest/DeviceConfigFiles"));
    m_mapper = std::make_unique<PropertyMapper>(
        QStringLiteral(":/scanenginetest/PropertyMap/PropertyMap.json"),
        QStringLiteral(":/scanenginetest/PropertyMap/KRDMPropertyMap.json"));
    // Guards the resources: the serials built by the helpers must map to these types, or the port
    // and light discovery assertions would fail for an unrelated reason.
    QCOMPARE(m_dictionary->getDeviceType(0x00100001), DeviceDictionary::NVU);
    QCOMPARE(m_dictionary->getDeviceType(0x00200001), DeviceDictionary::ETHERNET);
    QCOMPARE(m_dictionary->getDeviceType(0x0A000101), DeviceDictionary::FIXTURE);
}

void tst_ScanEngineV2::init()
{
    // A new fake per test, so its lists of discoveries, requests and trigger stops start empty.
    m_access = std::make_unique<FakeScanReadAccess>();
}

void tst_ScanEngineV2::cleanup()
{
    m_access.reset();
    // Runs deletions queued with deleteLater now, so objects left by this test are not deleted
    // while the next one runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::unique_ptr<ScanEngineV2> tst_ScanEngineV2::makeEngine()
{
    auto engine = std::make_unique<ScanEngineV2>(true, m_access.get(), m_dictionary.get(), m_mapper.get());
    // Replaces the engine's system clock with a scaled clock of its own; setClock can later
    // replace that again.
    engine->setTimeScale(kTimeScale);
    return engine;
}

void tst_ScanEngineV2::emptyNetworkCompletes_data()
{
    QTest::addColumn<QString>("scanId");
    QTest::newRow("without scan id") << QString();
    QTest::newRow("with scan id") << kScanId;
}

// The fake has no supplies here, so the broadcast discovery gets no reply and the scan ends after
// its time-out with nothing to read.
void tst_ScanEngineV2::emptyNetworkCompletes()
{
    QFETCH(QString, scanId);
    auto engine = makeEngine();
    engine->setScanId(scanId);
    QSignalSpy log(engine.get(), &ScanEngineV2::signalLog);
    QSignalSpy metrics(engine.get(), &ScanEngineV2::signalMetrics);
    QSignalSpy completed(engine.get(), qOverload<>(&ScanEngineV2::signalScanComplete));
    QSignalSpy completedWithId(engine.get(), qOverload<const QString &>(&ScanEngineV2::signalScanComplete));
    QSignalSpy failed(engine.get(), qOverload<>(&ScanEngineV2::signalScanFailed));

    engine->scan();

    // Polls until the final line appears; the exact comparison that follows then proves no other
    // line was logged before it.
    QTRY_COMPARE_WITH_TIMEOUT(lines(log).contains("Scan Completed"), true, kWaitMs);
    QCOMPARE(lines(log), QStringList({"[INTERNAL] Discovering Ethernet Devices", "Scan Completed"}));
    // Exactly one completion overload fires: the one without an argument when no scan id is set,
    // otherwise the one with the id.
    QCOMPARE(completed.size(), scanId.isEmpty() ? 1 : 0);
    QCOMPARE(completedWithId.size(), scanId.isEmpty() ? 0 : 1);
    QCOMPARE(failed.size(), 0);
    // No device was read, so no metrics are emitted.
    QCOMPARE(metrics.size(), 0);
    // One discovery was sent, recorded with no target address, as opposed to the directed
    // discoveries of scanLights.
    QCOMPARE(m_access->discoveries(), QStringList({QString()}));
}

void tst_ScanEngineV2::failedDiscoverySendFails()
{
    // An empty address in the undiscoverable set makes the broadcast discovery itself fail to
    // send.
    m_access->setUndiscoverable({QString()});
    auto engine = makeEngine();
    engine->setScanId(kScanId);
    QSignalSpy log(engine.get(), &ScanEngineV2::signalLog);
    QSignalSpy failed(engine.get(), qOverload<const QString &>(&ScanEngineV2::signalScanFailed));
    QSignalSpy completed(engine.get(), qOverload<const QString &>(&ScanEngineV2::signalScanComplete));

    engine->scan();

    QVERIFY(failed.wait(kWaitMs));
    QCOMPARE(failed.at(0).at(0).toString(), kScanId);
    QCOMPARE(lines(log), QStringList({"[INTERNAL] Discovering Ethernet Devices", "Scan Failed scanId=7"}));
    // Gives a completion that would come late time to arrive before checking that none did.
    QTest::qWait(100);
    QCOMPARE(completed.size(), 0);
}

// 30 supplies with 3 lights each: 21 readers start, the 9 other addresses
// wait; every property of every device is read and logged once.
void tst_ScanEngineV2::scansEveryDeviceWithAtMost21Readers()
{
    constexpr int kSupplies = 30;
    constexpr int kLights = 3;
    m_access->setSupplies(supplies(kSupplies, kLights));
    // Deferred answers keep reads outstanding at the same time, so the number of running readers
    // can reach its limit.
    m_access->setReadAnswer(FakeScanReadAccess::ReadAnswer::Deferred);
    auto engine = makeEngine();
    QSignalSpy log(engine.get(), &ScanEngineV2::signalLog);
    QSignalSpy readStarted(engine.get(), &ScanEngineV2::signalReadPropertiesStarted);
    QSignalSpy readEnd(engine.get(), &ScanEngineV2::signalReadPropertiesEnd);
    QSignalSpy deviceEnds(engine.get(), &ScanEngineV2::signalReadDeviceEnd);
    QSignalSpy metrics(engine.get(), &ScanEngineV2::signalMetrics);
    QSignalSpy completed(engine.get(), qOverload<>(&ScanEngineV2::signalScanComplete));
    int mostReaders = 0;
    connect(engine.get(), &ScanEngineV2::signalMetrics, this,
            [&] { mostReaders = std::max(mostReaders, engine->getRunningReaders()); });
    connect(engine.get(), &ScanEngineV2::signalReadPropertiesStarted, this, [&] {
        QTimer::singleShot(0, this, [&] { mostReaders = std::max(mostReaders, engine->getRunningReaders()); });
    });

    engine->scan();

    QVERIFY(completed.wait(kWaitMs));
    // 30 supplies times (1 supply + 3 lights) gives 120 devices.
    const int devices = kSupplies * (1 + kLights);
    // 120 devices times 10 properties gives 1200 requests and 1200 read lines.
    const int properties = devices * 5 * 2; // five categories, two names each
    QCOMPARE(readStarted.size(), 1);
    QCOMPARE(readEnd.size(), 1);
    QCOMPARE(mostReaders, ScanEngineV2::kMaxRunningReaders);
    QVERIFY(m_access->maxAddressesBusy() <= ScanEngineV2::kMaxRunningReaders);
    // One outstanding request per address means each address is served by a single reader at a
    // time.
    QCOMPARE(m_access->maxOutstandingPerAddress(), 1);
    QCOMPARE(deviceEnds.size(), devices);
    QCOMPARE(m_access->requests().size(), properties);
    QStringList readLines = linesStartingWith(log, "[NW-PKT] ");
    readLines.erase(std::remove_if(readLines.begin(), readLines.end(),
                                   [](const QString &line) { return !line.contains(", Read, "); }),
                    readLines.end());
    QCOMPARE(readLines.size(), properties);
    for (const auto &request : m_access->requests()) {
        // Builds the exact line the engine must log for each recorded request, using the fake's
        // own answer from valueOf.
        const QString expected = QStringLiteral("[NW-PKT] %1, Read, %2, %3, %4: %5")
                                     .arg(request.sequenceNumber)
                                     .arg(request.address, request.serial, request.name,
                                          FakeScanReadAccess::valueOf(request.serial, request.name));
        QVERIFY2(readLines.contains(expected), qPrintable(expected));
    }
    // The final metrics carry 120 and 1200 in the first and third places.
    QCOMPARE(metrics.last(), QVariantList({devices, 0, properties, 0}));
    QCOMPARE(lines(log).constLast(), QStringLiteral("Scan Completed"));
    // One light discovery per supply, 30 in all.
    QCOMPARE(linesStartingWith(log, "[INTERNAL] Discovering Lights on Ethernet Device ").size(), kSupplies);
}

void tst_ScanEngineV2::scanEthernetDevicesSkipsLights()
{
    m_access->setSupplies(supplies(2, 2));
    auto engine = makeEngine();
    QSignalSpy log(engine.get(), &ScanEngineV2::signalLog);
    QSignalSpy deviceEnds(engine.get(), &ScanEngineV2::signalReadDeviceEnd);
    QSignalSpy completed(engine.get(), qOverload<>(&ScanEngineV2::signalScanComplete));

    // Only the supply phase runs: no light discovery is sent, so only "00100001" and "00100002"
    // are read.
    engine->scanEthernetDevices({"output"});

    QVERIFY(completed.wait(kWaitMs));
    QCOMPARE(linesStartingWith(log, "[INTERNAL] Discovering Lights").size(), 0);
    QStringList ended = lines(deviceEnds);
    ended.sort();
    QCOMPARE(ended, QStringList({supplySerial(0), supplySerial(1)}));
}

void tst_ScanEngineV2::discoversPortsOfNvusOnly()
{
    // One serial maps to NVU and one to ETHERNET in the dictionary; only the NVU at .2 gets a port
    // discovery.
    m_access->setSupplies({{"198.18.0.2", "00100001", "2", {}}, {"198.18.0.3", "00200001", "2", {}}});
    auto engine = makeEngine();
    QSignalSpy log(engine.get(), &ScanEngineV2::signalLog);
    QSignalSpy completed(engine.get(), qOverload<>(&ScanEngineV2::signalScanComplete));

    engine->scan({"output"});

    QVERIFY(completed.wait(kWaitMs));
    QCOMPARE(m_access->portDiscoveries(), QStringList({"198.18.0.2"}));
    const QStringList found = linesStartingWith(log, "[NW-PKT] ");
    QVERIFY(found.filter(", Discovered, ").contains(
        QStringLiteral("[NW-PKT] 1001, Discovered, 198.18.0.2, 00100001, NVU, name 00100001")));
    QVERIFY(lines(log).contains("[INTERNAL] Discovering Ports on Ethernet Device 198.18.0.2"));
    QVERIFY(!lines(log).contains("[INTERNAL] Discovering Ports on Ethernet Device 198.18.0.3"));
}

void tst_ScanEngineV2::logsPortsInPortOrder()
{
    auto engine = makeEngine();
    QSignalSpy log(engine.get(), &ScanEngineV2::signalLog);
    // Inserted as port 2 then port 1; QMap iterates by key, so the log must list port 1 first.
    const QMap<quint8, QString> ports{{2, "DMX Out"}, {1, "DMX Out"}};

    Q_EMIT m_access->signalDiscoverPortsReply(12, "198.18.0.2", ports);

    // The expected line has two spaces around each port entry.
    QCOMPARE(lines(log), QStringList({"[NW-PKT] 12, Discovered Ports, 198.18.0.2, Ports:  (1-DMX Out)  (2-DMX Out) "}));
}

// A reply with sequence number 0 is taken at any time; a controller gets no
// port discovery and is read like any other device.
void tst_ScanEngineV2::acceptsDiscoveryReplyWithSequenceZero()
{
    // Synchronous answers make the read complete within the request call.
    m_access->setReadAnswer(FakeScanReadAccess::ReadAnswer::Synchronous);
    auto engine = makeEngine();
    QSignalSpy log(engine.get(), &ScanEngineV2::signalLog);
    QSignalSpy completed(engine.get(), qOverload<>(&ScanEngineV2::signalScanComplete));
    engine->scan({"output"});

    // Sequence 0 matches no sent discovery and is still logged before the emit returns; "00200009"
    // is logged as ETHERNET.
    Q_EMIT m_access->signalDiscoverReply(0, "198.18.0.9", "00200009", "", "2", "0", "", "Desk");
    QCOMPARE(lines(log), QStringList({"[NW-PKT] 0, Discovered, 198.18.0.9, 00200009, ETHERNET, Desk"}));

    QVERIFY(completed.wait(kWaitMs));
    QCOMPARE(m_access->portDiscoveries().size(), 0);
    // The first read request goes to the unsolicited device, and no port discovery was sent for
    // it.
    QCOMPARE(m_access->requests().constFirst().serial, QStringLiteral("00200009"));
}

void tst_ScanEngineV2::ignoresRepliesOfOtherDiscoveries()
{
    auto engine = makeEngine();
    QSignalSpy log(engine.get(), &ScanEngineV2::signalLog);

    // No scan has started, so these sequence numbers match nothing and none of the three emissions
    // produces a log line.
    Q_EMIT m_access->signalDiscoverReply(55, "198.18.0.9", "00200009", "", "0", "0", "", "Desk");
    Q_EMIT m_access->signalDiscoverLightsReply(56, "198.18.0.9", 1, 1, "0A000001", "Spot");
    Q_EMIT m_access->signalDiscoverLightsComplete(56, "198.18.0.9");

    QCOMPARE(log.size(), 0);
}

void tst_ScanEngineV2::lightDiscoveryUsesProtocolVersion_data()
{
    QTest::addColumn<QString>("protocolVersion");
    QTest::addColumn<int>("triggerStops");
    QTest::newRow("blink scan of a known protocol") << "2" << 0;
    QTest::newRow("version 0: discovery-triggered") << "0" << 1;
    QTest::newRow("only high bits: discovery-triggered") << "65536" << 1;
    // Only "2" selects the blink scan; version 0, a value with only high bits set, and a string
    // that does not parse as a number all fall back to the discovery-triggered scan, which must be
    // stopped exactly once.
    QTest::newRow("unreadable: discovery-triggered") << "two" << 1;
}

// Either way the lights arrive; the discovery-triggered scan is undone when
// the phase ends.
void tst_ScanEngineV2::lightDiscoveryUsesProtocolVersion()
{
    QFETCH(QString, protocolVersion);
    QFETCH(int, triggerStops);
    m_access->setSupplies({{"198.18.0.2", "00100001", protocolVersion, {"0A000101", "0A000102"}}});
    auto engine = makeEngine();
    QSignalSpy log(engine.get(), &ScanEngineV2::signalLog);
    QSignalSpy deviceEnds(engine.get(), &ScanEngineV2::signalReadDeviceEnd);
    QSignalSpy completed(engine.get(), qOverload<>(&ScanEngineV2::signalScanComplete));

    engine->scan({"output"});

    QVERIFY(completed.wait(kWaitMs));
    // The supply ends before its two lights, in serial order.
    QCOMPARE(lines(deviceEnds), QStringList({"00100001", "0A000101", "0A000102"}));
    QCOMPARE(m_access->lightDiscoveryTriggerStops(), triggerStops);
    const QStringList complete = linesStartingWith(log, "[NW-PKT] ").filter("Status: Complete");
    QCOMPARE(complete.size(), 1);
    QVERIFY2(complete.constFirst().endsWith(", 198.18.0.2, Count: 2, Status: Complete"),
             qPrintable(complete.constFirst()));
}

// Light discoveries that cannot be sent only warn; with none under way the
// phase ends at once instead of waiting for nothing, and the supplies are read.
void tst_ScanEngineV2::failedLightDiscoveriesStillReadSupplies()
{
    m_access->setSupplies(supplies(2, 1));
    // The broadcast still works and finds both supplies; only the light discoveries on their
    // addresses fail to send.
    m_access->setUndiscoverable({supplyAddress(0), supplyAddress(1)});
    auto engine = makeEngine();
    QSignalSpy log(engine.get(), &ScanEngineV2::signalLog);
    QSignalSpy deviceEnds(engine.get(), &ScanEngineV2::signalReadDeviceEnd);
    QSignalSpy completed(engine.get(), qOverload<>(&ScanEngineV2::signalScanComplete));

    engine->scan({"output"});

    QVERIFY(completed.wait(kWaitMs));
    QCOMPARE(linesStartingWith(log, "[INTERNAL][WARNING] Failed to discover lights on Ethernet Device ").size(), 2);
    QStringList ended = lines(deviceEnds);
    ended.sort();
    QCOMPARE(ended, QStringList({supplySerial(0), supplySerial(1)}));
}

void tst_ScanEngineV2::readDevicesReadsEthernetDeviceFirst()
{
    m_access->setReadAnswer(FakeScanReadAccess::ReadAnswer::Deferred);
    auto engine = makeEngine();
    QSignalSpy deviceEnds(engine.get(), &ScanEngineV2::signalReadDeviceEnd);
    QSignalSpy completed(engine.get(), qOverload<>(&ScanEngineV2::signalScanComplete));

    // Four devices at one address given in mixed order. The ETHERNET-typed "00100001" is read
    // first although listed second, and "7F000000" never reaches a device end.
    engine->readDevices({{"198.18.0.2", "0A000101"}, {"198.18.0.2", "00100001"},
                         {"198.18.0.2", "0A000102"}, {"198.18.0.2", "7F000000"}},
                        {"output"});

    QVERIFY(completed.wait(kWaitMs));
    QCOMPARE(lines(deviceEnds), QStringList({"00100001", "0A000101", "0A000102"}));
    // readDevices reads the given devices directly and sends no discovery.
    QCOMPARE(m_access->discoveries().size(), 0);
}

void tst_ScanEngineV2::scanLightsDiscoversListedAddresses()
{
    m_access->setSupplies(supplies(3, 1));
    auto engine = makeEngine();
    QSignalSpy deviceEnds(engine.get(), &ScanEngineV2::signalReadDeviceEnd);
    QSignalSpy completed(engine.get(), qOverload<>(&ScanEngineV2::signalScanComplete));

    // Directed discoveries go to supplies 0 and 2 only; supply 1 and its light are never read.
    engine->scanLights({supplyAddress(0), supplyAddress(2)}, {"output"});

    QVERIFY(completed.wait(kWaitMs));
    QCOMPARE(m_access->discoveries(), QStringList({supplyAddress(0), supplyAddress(2)}));
    QStringList ended = lines(deviceEnds);
    ended.sort();
    QCOMPARE(ended, QStringList({supplySerial(0), supplySerial(2), lightSerial(0, 0), lightSerial(2, 0)}));
}

// A directed discovery that cannot be sent ends the scan as failed, and
// nothing follows: no further discovery, no completion.
void tst_ScanEngineV2::scanLightsStopsAfterFailedDiscovery()
{
    m_access->setSupplies(supplies(3, 1));
    m_access->setUndiscoverable({supplyAddress(1)});
    auto engine = makeEngine();
    engine->setScanId(kScanId);
    QSignalSpy log(engine.get(), &ScanEngineV2::signalLog);
    QSignalSpy failed(engine.get(), qOverload<const QString &>(&ScanEngineV2::signalScanFailed));
    QSignalSpy completed(engine.get(), qOverload<const QString &>(&ScanEngineV2::signalScanComplete));

    engine->scanLights({supplyAddress(0), supplyAddress(1), supplyAddress(2)});

    // Checked without waiting, so the failure is emitted before scanLights returns.
    QCOMPARE(failed.size(), 1);
    QTest::qWait(500);
    QCOMPARE(completed.size(), 0);
    // Discoveries stop at the address that failed; supply 2 is never asked.
    QCOMPARE(m_access->discoveries(), QStringList({supplyAddress(0), supplyAddress(1)}));
    QCOMPARE(lines(log).constLast(), QStringLiteral("Scan Failed scanId=7"));
    // No device is read after the failure.
    QCOMPARE(m_access->requests().size(), 0);
}

void tst_ScanEngineV2::pauseAndResumeEveryReader()
{
    m_access->setSupplies(supplies(3, 1));
    // Manual answers hold each read until answer(i) is called, so the readers stay mid-device.
    m_access->setReadAnswer(FakeScanReadAccess::ReadAnswer::Manual);
    auto engine = makeEngine();
    QSignalSpy pauses(engine.get(), &ScanEngineV2::signalPause);
    QSignalSpy completed(engine.get(), qOverload<>(&ScanEngineV2::signalScanComplete));
    engine->scan({"output"});
    // Three supplies with one light each: three requests, one per address, since each address
    // allows only one outstanding request.
    QTRY_COMPARE_WITH_TIMEOUT(m_access->requests().size(), 3, kWaitMs);

    // An empty list pauses every reader; signalPause carries the addresses that were paused.
    engine->pause({});
    QStringList paused = pauses.at(0).at(0).toStringList();
    paused.sort();
    QCOMPARE(paused, QStringList({supplyAddress(0), supplyAddress(1), supplyAddress(2)}));
    QTest::qWait(50); // the pauses reach the readers' threads
    for (int i = 0; i < 3; ++i)
        m_access->answer(i);
    QTest::qWait(200);
    // The answers arrived while the readers were paused, so no further request was sent.
    QCOMPARE(m_access->requests().size(), 3);

    // Switching to Deferred before resuming lets the remaining reads answer without help.
    m_access->setReadAnswer(FakeScanReadAccess::ReadAnswer::Deferred);
    engine->resume({});
    QVERIFY(completed.wait(kWaitMs));
    // Six devices (3 supplies, each with 1 light) times the 2 properties of the "output" category
    // gives 12 requests.
    QCOMPARE(m_access->requests().size(), 3 * 2 * 2);
}

void tst_ScanEngineV2::abortCancelsReadersAndFails()
{
    // 25 supplies with two lights each leaves more addresses than readers, so some wait in the
    // queue when the abort comes.
    m_access->setSupplies(supplies(25, 2));
    m_access->setReadAnswer(FakeScanReadAccess::ReadAnswer::Manual);
    auto engine = makeEngine();
    engine->setScanId(kScanId);
    QSignalSpy log(engine.get(), &ScanEngineV2::signalLog);
    QSignalSpy deviceEnds(engine.get(), &ScanEngineV2::signalReadDeviceEnd);
    QSignalSpy failed(engine.get(), qOverload<const QString &>(&ScanEngineV2::signalScanFailed));
    QSignalSpy completed(engine.get(), qOverload<const QString &>(&ScanEngineV2::signalScanComplete));
    engine->scan();
    QTRY_COMPARE_WITH_TIMEOUT(m_access->requests().size(), ScanEngineV2::kMaxRunningReaders, kWaitMs);

    engine->abort();

    // Emitted before abort returns, with the scan id.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), kScanId);
    QVERIFY(lines(log).contains("Scan Failed scanId=7"));
    // Every running reader ended its current device; none sends again.
    QTRY_COMPARE_WITH_TIMEOUT(deviceEnds.size(), ScanEngineV2::kMaxRunningReaders, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(engine->getRunningReaders(), 0, kWaitMs);
    for (int i = 0; i < ScanEngineV2::kMaxRunningReaders; ++i)
        m_access->answer(i);
    QTest::qWait(100);
    // Answers after the abort lead to no new request, so the count stays at the 21 sent before.
    QCOMPARE(m_access->requests().size(), ScanEngineV2::kMaxRunningReaders);
    QCOMPARE(completed.size(), 0);
}

void tst_ScanEngineV2::destroyedMidScanReleasesEverything()
{
    m_access->setSupplies(supplies(25, 2));
    m_access->setReadAnswer(FakeScanReadAccess::ReadAnswer::Manual);
    auto engine = makeEngine();
    engine->scan();
    QTRY_COMPARE_WITH_TIMEOUT(m_access->requests().size(), ScanEngineV2::kMaxRunningReaders, kWaitMs);

    // Destroys the engine while 21 requests are outstanding.
    engine.reset();

    // Answers after the engine and its readers are gone reach no one.
    for (int i = 0; i < ScanEngineV2::kMaxRunningReaders; ++i)
        m_access->answer(i);
    QTest::qWait(50);
    QCOMPARE(m_access->requests().size(), ScanEngineV2::kMaxRunningReaders);

    // And an engine destroyed while a light discovery is still listening:
    // its timers go with it and the discovery-triggered scan is undone.
    auto second = makeEngine();
    // Overrides the 0.01 set by makeEngine so the light discovery's timer is still running when
    // the engine is destroyed.
    second->setTimeScale(0.1);
    // With an empty list no directed discovery is sent; the unsolicited reply below is what starts
    // a light discovery.
    second->scanLights({}, {"output"});
    // Protocol version "0" selects the discovery-triggered light scan, so destroying the engine
    // must stop it, counted as one trigger stop.
    Q_EMIT m_access->signalDiscoverReply(0, "198.18.0.50", "00100050", "", "0", "0", "", "x");
    QTRY_COMPARE_WITH_TIMEOUT(
        second->findChildren<ClockTimer *>(QString(), Qt::FindDirectChildrenOnly).size(), 1, kWaitMs);
    second.reset();
    QCOMPARE(m_access->lightDiscoveryTriggerStops(), 1);
}

// Each discovery phase ends at exactly its time-out on the engine's clock:
// the broadcast discovery listens 6000 ms, scanLights waits 7000 ms for its
// directed discoveries before the lights, and a light discovery nobody
// answers listens 30000 ms from when it left (after the 6000 ms of the
// Ethernet devices).
void tst_ScanEngineV2::discoveryTimeOutsFollowTheClock_data()
{
    // Each row names the entry point, the signal that ends the phase, and the clock time at which
    // it must fire.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("endSignal");
    QTest::addColumn<qint64>("endsAt");

    QTest::newRow("broadcast discovery") << QStringLiteral("scanEthernetDevices")
                                         << QByteArray("signalDiscoverEthernetDevicesEnd()") << qint64(6000);
    QTest::newRow("directed discovery wait") << QStringLiteral("scanLights") << QByteArray("signalScanComplete()")
                                             << qint64(7000);
    QTest::newRow("silent light discovery") << QStringLiteral("scan") << QByteArray("signalDiscoverLightsEnd()")
                                            << qint64(6000 + 30000);
}

void tst_ScanEngineV2::discoveryTimeOutsFollowTheClock()
{
    QFETCH(QString, entry);
    QFETCH(QByteArray, endSignal);
    QFETCH(qint64, endsAt);
    // A ManualClock moves only on advance, so each time-out fires at exactly the time the test
    // chooses.
    ManualClock clock;
    auto engine = makeEngine();
    engine->setClock(&clock);
    // String-based QSignalSpy needs the signal signature prefixed with "2", the code the SIGNAL
    // macro adds.
    QSignalSpy ends(engine.get(), QByteArray("2" + endSignal).constData());
    QSignalSpy ethernetEnds(engine.get(), &ScanEngineV2::signalDiscoverEthernetDevicesEnd);

    if (entry == QLatin1String("scanLights"))
        engine->scanLights({supplyAddress(0)}, {"output"});
    else if (entry == QLatin1String("scanEthernetDevices"))
        engine->scanEthernetDevices({"output"});
    else
        engine->scan({"output"});
    // The first discovery is sent before the clock has moved.
    QTRY_COMPARE_WITH_TIMEOUT(m_access->discoveries().size(), 1, kWaitMs);
    if (entry == QLatin1String("scan")) {
        // A supply that answers the discovery but none of its light discoveries.
        Q_EMIT m_access->signalDiscoverReply(0, "198.18.0.50", "00100050", "", "0", "0", "", "x");
        // Ends the broadcast phase; the light discovery to the supply that replied is sent
        // afterwards.
        clock.advance(6000);
        QTRY_COMPARE_WITH_TIMEOUT(ethernetEnds.size(), 1, kWaitMs);
        // Only one timer is pending once the light discovery is under way.
        QTRY_COMPARE_WITH_TIMEOUT(clock.pendingCount(), 1, kWaitMs); // the light discovery's time-out
    }
    // Stops one ms short of the end; for the "scan" row now() is 6000, so it advances 36000 - 1 -
    // 6000 = 29999.
    clock.advance(endsAt - 1 - clock.now());
    // Gives queued events time to run; the end signal must still be absent.
    QTest::qWait(20);
    QCOMPARE(ends.size(), 0);
    // The last millisecond must fire the end signal.
    clock.advance(1);
    QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, kWaitMs);
}

// scanLights no longer blocks its thread while it waits for the replies: an
// abort meanwhile fails the scan, and nothing of it follows.
void tst_ScanEngineV2::abortDuringDirectedDiscoveryWaitEndsTheScan()
{
    m_access->setSupplies(supplies(1, 1));
    ManualClock clock;
    auto engine = makeEngine();
    engine->setClock(&clock);
    QSignalSpy failed(engine.get(), qOverload<>(&ScanEngineV2::signalScanFailed));
    QSignalSpy completed(engine.get(), qOverload<>(&ScanEngineV2::signalScanComplete));
    QSignalSpy log(engine.get(), &ScanEngineV2::signalLog);

    engine->scanLights({supplyAddress(0)}, {"output"});
    // scanLights returns without the clock having moved.
    QCOMPARE(clock.now(), qint64(0));
    // 3000 ms is inside the 7000 ms wait, so the abort lands mid-wait.
    clock.advance(3000);
    engine->abort();
    QCOMPARE(failed.size(), 1);
    // Passes every time-out; nothing scheduled before the abort may still fire.
    clock.advance(60000);
    QTest::qWait(50);
    QCOMPARE(completed.size(), 0);
    QCOMPARE(linesStartingWith(log, QStringLiteral("[INTERNAL] Discovering Lights")), QStringList());
    QCOMPARE(m_access->requests().size(), 0);
}

void tst_ScanEngineV2::directedDiscoveryRepliesCountUntilTheWaitEnds_data()
{
    QTest::addColumn<int>("replyAtMs");
    QTest::addColumn<bool>("taken");
    QTest::newRow("within the discovery's own time-out") << 5999 << true;
    QTest::newRow("after the discovery's time-out") << 6500 << true;
    QTest::newRow("just before the wait ends") << 6999 << true;
    // 7000 ms is the boundary: replies at 5999, 6500 and 6999 are taken, and one at 7001 arrives
    // after the wait has ended.
    QTest::newRow("after the wait") << 7001 << false;
}

// scanLights waits 7000 ms for the replies to its directed discoveries, and
// every reply within that wait counts, also one that comes after the
// discovery's own 6000 ms: the supply found is blink-scanned for its lights.
void tst_ScanEngineV2::directedDiscoveryRepliesCountUntilTheWaitEnds()
{
    QFETCH(int, replyAtMs);
    QFETCH(bool, taken);
    ManualClock clock;
    auto engine = makeEngine();
    engine->setClock(&clock);
    QSignalSpy log(engine.get(), &ScanEngineV2::signalLog);
    QSignalSpy completed(engine.get(), qOverload<>(&ScanEngineV2::signalScanComplete));

    // No supply of the fake answers by itself: the test gives the reply.
    engine->scanLights({supplyAddress(0)}, {"output"});
    QCOMPARE(m_access->discoveries(), QStringList{supplyAddress(0)});
    // The fake numbers its requests from 1001.
    constexpr quint32 kDiscoverySequence = 1001;
    clock.advance(replyAtMs);
    Q_EMIT m_access->signalDiscoverReply(kDiscoverySequence, supplyAddress(0), supplySerial(0),
                                         QStringLiteral("00:00:00:00:00:00"), QStringLiteral("2"),
                                         QStringLiteral("0"), QString(), QStringLiteral("name"));
    const QString discovered = QStringLiteral("[NW-PKT] %1, Discovered, %2, %3")
                                   .arg(kDiscoverySequence)
                                   .arg(supplyAddress(0), supplySerial(0));
    const auto hasLineStartingWith = [&log](const QString &start) {
        return !linesStartingWith(log, start).isEmpty();
    };
    // The fake's signals come queued from its own thread.
    QTest::qWait(20);
    QCOMPARE(hasLineStartingWith(discovered), taken);
    // Moves to the end of the wait: for a reply at 6500 that is 7000 - 6500 = 500 ms; for 7001,
    // qMax makes it 0.
    clock.advance(qMax(0, ScanEngineV2::kEthernetDiscoveryTimeoutMs + ScanEngineV2::kDirectedDiscoveryExtraWaitMs
                              - replyAtMs));
    // Only a reply that was taken leads to a light discovery on the supply.
    QCOMPARE(linesStartingWith(log, QStringLiteral("[INTERNAL] Discovering Lights on Ethernet Device ")),
             taken ? QStringList{QStringLiteral("[INTERNAL] Discovering Lights on Ethernet Device ") + supplyAddress(0)}
                   : QStringList());
    // A reply that came too late leaves nothing to scan, and the scan still completes.
    if (!taken)
        QCOMPARE(completed.size(), 1);
}

void tst_ScanEngineV2::timeScaleGivesAClockOfItsOwn()
{
    // Built without makeEngine, so it starts on the shared system clock.
    ScanEngineV2 engine(true, m_access.get(), m_dictionary.get(), m_mapper.get());
    QCOMPARE(engine.clock(), DeviceClock::system());
    engine.setTimeScale(0.25);
    QVERIFY(engine.clock() != DeviceClock::system());
    // 6000 scaled by 0.25 is 1500.
    QCOMPARE(engine.clock()->scaled(ScanEngineV2::kEthernetDiscoveryTimeoutMs), 1500);
    engine.setTimeScale(0.0);
    // A time scale of 0.0 leaves the time-out unscaled at 6000.
    QCOMPARE(engine.clock()->scaled(ScanEngineV2::kEthernetDiscoveryTimeoutMs), 6000);
    ManualClock clock;
    engine.setClock(&clock);
    QCOMPARE(engine.clock(), static_cast<DeviceClock *>(&clock));
    // Passing nullptr returns the engine to the system clock.
    engine.setClock(nullptr);
    QCOMPARE(engine.clock(), DeviceClock::system());
}

// Creates a QCoreApplication without GUI support and runs every test slot.
QTEST_GUILESS_MAIN(tst_ScanEngineV2)
#include "tst_scanenginev2.moc"

// The device-control task end to end inside the network lab: three simulated
// supplies with three fixtures each, the task on a thread of its own as the
// task bus runs it, and a second live task that only listens.
#include "labpeer.h"
#include "tasktestsupport.h"
#include "vyrexsimpeer.h"

#include "devicedictionary.h"
#include "networkmanager.h"
#include "propertymapper.h"
#include "scanenginev2.h"
#include "vyrexidentifier.h"
#include "vyrexreadaccess.h"
#include "vyrexreadinterface.h"
#include "vyrexwriteinterface.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QSettings>
#include <QTest>
#include <QThread>

using Task = DeviceControlTask;

namespace {

// Number of simulated supplies; PEER1_ADDRS must list at least this many addresses, and supply s
// takes the address at index s.
constexpr int kSupplies = 3;
constexpr int kLightsPerSupply = 3;
// Properties per supply, keyed "101" to "104" by supplyConfig.
constexpr int kSupplyProperties = 4;
// Passed to the read interface's setTimeScale, while kScanTimeScale goes to every scan engine that
// services() builds.
constexpr double kReadTimeScale = 0.4;
constexpr double kScanTimeScale = 0.2;
// Upper bound in milliseconds for a task to end in these tests.
constexpr int kTaskWaitMs = 120000;
const QString kMac = QStringLiteral("00:11:22:33:44:55");
const QString kNewAddress = QStringLiteral("172.31.250.20");

QString supplySerial(int supply)
{
    // Gives "0010" followed by supply + 1 in four upper-case hex digits, so supply 0 gives
    // "00100001" and supply 2 gives "00100003".
    return QStringLiteral("0010%1").arg(supply + 1, 4, 16, QLatin1Char('0')).toUpper();
}

QString lightSerial(int supply, int light)
{
    // Gives "0A", then supply + 1 in four hex digits, then light + 1 in two, so supply 1 and light
    // 2 give "0A000203".
    return QStringLiteral("0A%1%2").arg(supply + 1, 4, 16, QLatin1Char('0')).arg(light + 1, 2, 16, QLatin1Char('0')).toUpper();
}

// Builds the simulator's JSON for one supply: four properties, one "DMX Out" port with
// kLightsPerSupply lights, each light carrying four EEPROM values, and a drop_all fault when
// silent.
QJsonObject supplyConfig(int supply, const QString &address, bool silent = false)
{
    QJsonObject properties;
    // Property key "101" + p holds 1000 × (supply + 1) + p + 1, so supply 1 has "102" = 2002,
    // which keeps every value distinct across supplies.
    for (int p = 0; p < kSupplyProperties; ++p)
        properties.insert(QString::number(101 + p), 1000 * (supply + 1) + p + 1);
    QJsonArray lights;
    for (int l = 0; l < kLightsPerSupply; ++l) {
        lights.append(QJsonObject{{"serial", lightSerial(supply, l)},
                                  {"eeprom", QJsonObject{{"120", l + 1}, {"121", l + 2}, {"122", l}, {"123", supply}}}});
    }
    QJsonObject config{{"serial", supplySerial(supply)},
                       {"address", address},
                       {"name", QStringLiteral("Supply %1").arg(supply + 1)},
                       {"discovery_reply", 1},
                       {"protocol_version", 2},
                       {"properties", properties},
                       {"ports", QJsonArray{QJsonObject{{"number", 1}, {"type", "DMX Out"}, {"lights", lights}}}}};
    // drop_all makes this supply the one that gives no replies in
    // aSilentSupplyGivesFailedReadsAndTheTaskEnds.
    if (silent)
        config.insert("faults", QJsonObject{{"drop_all", true}});
    return config;
}

} // namespace

// Runs whole tasks against the simulated network: every test starts a fresh simulator, and cleanup
// drops it after the test.
class TestDeviceControlTaskLab : public QObject
{
    Q_OBJECT

private:
    // Temporary directory handed to usePrivateSettings, so that the QSettings writes in
    // ipAddressWriteTarget stay inside it.
    QTemporaryDir m_settings;
    QStringList m_addresses;
    // The dictionary and mapper are shared by the read interface, the writer and every scan engine
    // that services() creates, so they must outlive all of them.
    std::unique_ptr<DeviceDictionary> m_dictionary;
    std::unique_ptr<PropertyMapper> m_mapper;
    std::unique_ptr<VyrexReadInterface> m_readInterface;
    std::unique_ptr<VyrexReadAccess> m_access;
    std::unique_ptr<VyrexWriteInterface> m_writer;
    std::unique_ptr<VyrexSimPeer> m_simulator;

    // Builds a fresh service set on each call; the factories capture raw pointers to the owned
    // members, so these members must outlive every task and engine that uses them.
    DeviceControlServices services()
    {
        DeviceControlServices s;
        s.readInterface = m_readInterface.get();
        s.networkManager = NetworkManager::instance();
        s.dictionary = m_dictionary.get();
        VyrexReadAccess *access = m_access.get();
        DeviceDictionary *dictionary = m_dictionary.get();
        PropertyMapper *mapper = m_mapper.get();
        // Each scan engine runs at kScanTimeScale, and limitedBroadcast is passed through from the
        // task.
        s.createScanEngine = [access, dictionary, mapper](bool limitedBroadcast) {
            auto *engine = new ScanEngineV2(limitedBroadcast, access, dictionary, mapper);
            engine->setTimeScale(kScanTimeScale);
            return engine;
        };
        VyrexWriteInterface *writer = m_writer.get();
        s.setIpAddress = [writer](const QString &target, const QString &address, const QString &mac) {
            return writer->setIpAddress(target, address, mac);
        };
        return s;
    }

    // silentSupply takes a supply index from 0 to 2; the default of -1 matches none, so every
    // supply answers.
    void startSimulator(int silentSupply = -1)
    {
        m_simulator = std::make_unique<VyrexSimPeer>();
        QJsonArray supplies;
        for (int s = 0; s < kSupplies; ++s)
            supplies.append(supplyConfig(s, m_addresses.at(s), s == silentSupply));
        // The simulator runs in the namespace named by PEER1_NS, with one entry for each supply.
        QVERIFY2(m_simulator->start(Lab::env(QStringLiteral("PEER1_NS")), {{"supplies", supplies}}),
                 qPrintable(m_simulator->errorText()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(Lab::missingLabReason().isEmpty(), qPrintable(Lab::missingLabReason()));
        QVERIFY(m_settings.isValid());
        // A default-constructed QSettings uses these names, which place the store the IP test
        // writes to.
        QCoreApplication::setOrganizationName(QStringLiteral("SolvaneTest"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_devicecontroltasklab"));
        usePrivateSettings(m_settings.path());
        // SkipEmptyParts keeps repeated spaces in PEER1_ADDRS from producing empty addresses.
        m_addresses = Lab::env(QStringLiteral("PEER1_ADDRS")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QVERIFY(m_addresses.size() >= kSupplies);
        // Later checks compare the task's and each supply's interface address with PROG_ADDR, so
        // the network manager must already have chosen that interface.
        QCOMPARE(NetworkManager::instance()->getCurrentNetworkInterface(), Lab::env(QStringLiteral("PROG_ADDR")));
        m_dictionary = std::make_unique<DeviceDictionary>(QStringLiteral(":/scanlabtest/DeviceConfigFiles"));
        m_mapper = std::make_unique<PropertyMapper>(QStringLiteral(":/scanlabtest/PropertyMap/PropertyMap.json"),
                                                    QStringLiteral(":/scanlabtest/PropertyMap/KRDMPropertyMap.json"));
        // Built in dependency order: the read interface needs the dictionary and mapper, and the
        // access and writer objects both wrap the read interface.
        m_readInterface = std::make_unique<VyrexReadInterface>(m_dictionary.get(), m_mapper.get(), NetworkManager::instance());
        m_readInterface->setTimeScale(kReadTimeScale);
        m_access = std::make_unique<VyrexReadAccess>(m_readInterface.get());
        m_writer = std::make_unique<VyrexWriteInterface>(m_readInterface.get(), m_dictionary.get(), m_mapper.get(),
                                                         NetworkManager::instance());
    }

    // Stops the simulator after every test, so the next test starts one with its own
    // configuration.
    void cleanup() { m_simulator.reset(); }

    // Releases the members in the reverse order of their creation, then delivers pending deferred
    // deletes before the test object and its remaining members go.
    void cleanupTestCase()
    {
        m_writer.reset();
        m_access.reset();
        m_readInterface.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void discoverAndReadTheWholeNetwork()
    {
        startSimulator();
        // An empty address hash together with ALL asks the task to discover the whole network
        // before reading.
        auto *task = new Task({}, QString(), Task::ALL, Task::DISCOVER_AND_READ, ScanEngineV2::defaultCategories(), 0,
                              {}, services());
        // A second live task: it handles every reply of the read interface too.
        Task listener({}, QString(), Task::ALL, Task::READ, {}, 0, {}, services());
        TaskOutput running;
        TaskOutput listening;
        collect(task, &running);
        collect(&listener, &listening);
        const QString prefix = QStringLiteral("[APP-TASK] %1, DISCOVER_AND_READ, ALL ").arg(task->getTaskId());
        QCOMPARE(task->getInterfaceAddress(), Lab::env(QStringLiteral("PROG_ADDR")));

        // TaskThread runs the task on a thread of its own, as the task bus does.
        TaskThread thread(task);
        QTRY_COMPARE_WITH_TIMEOUT(running.ends, 1, kTaskWaitMs);
        QTest::qWait(200); // late queued deliveries, if any, would show now

        QCOMPARE(running.log.first(), prefix + "Started");
        QCOMPARE(running.log.last(), prefix + "Ended");
        QCOMPARE(running.status.last(), QStringLiteral("Ended"));
        QVERIFY(running.status.contains(QStringLiteral("Discovering Ethernet Devices")));
        QVERIFY(running.status.contains(QStringLiteral("Read")));
        QCOMPARE(running.ends, 1);
        // The listener never ran a job, yet it must report the same supplies and lights as the
        // running task.
        for (TaskOutput *c : {&running, &listening}) {
            QCOMPARE(c->supplies.size(), kSupplies);
            QSet<quint64> serials;
            for (DataSupply *supply : c->supplies) {
                serials.insert(supply->getSerialNumber());
                QCOMPARE(supply->getMode(), 2);
                QCOMPARE(supply->getInterfaceAddress(), Lab::env(QStringLiteral("PROG_ADDR")));
                // Supplies are found on the task's thread but must belong to the main thread by
                // the time they are reported.
                QCOMPARE(supply->thread(), QCoreApplication::instance()->thread());
            }
            QCOMPARE(serials.size(), kSupplies);
            // lightCount() totals 3 × 3 = 9 lights, while lights holds one entry for each of the 3
            // supplies.
            QCOMPARE(c->lightCount(), kSupplies * kLightsPerSupply);
            QCOMPARE(c->lights.size(), kSupplies);
        }
        // A read reply for every property of every device.
        QCOMPARE(running.reads.size(), kSupplies * kSupplyProperties + kSupplies * kLightsPerSupply * 3);
        // 3 × 4 supply properties plus 9 × 3 light reads gives 39 replies, and the listener must
        // hold the same list, order included.
        QCOMPARE(listening.reads, running.reads);
        // No line of the run carries an error tag.
        QCOMPARE(running.log.filter(QStringLiteral("[ERROR]")), QStringList());
    }

    void aSilentSupplyGivesFailedReadsAndTheTaskEnds()
    {
        // Supply index 2 is the silent one.
        startSimulator(2);
        QHash<QString, QStringList> addresses;
        for (int s = 0; s < kSupplies; ++s)
            addresses.insert(m_addresses.at(s), {supplySerial(s)});
        // Names all three supplies with their serials, so the read has to wait out the one that
        // never answers.
        auto *task = new Task(addresses, QString(), Task::NVU, Task::READ, ScanEngineV2::defaultCategories(), 0, {},
                              services());
        TaskOutput c;
        collect(task, &c);
        TaskThread thread(task);
        QTRY_COMPARE_WITH_TIMEOUT(c.ends, 1, kTaskWaitMs);
        const QStringList failed = c.log.filter(QStringLiteral("[ERROR] Property Read Failed. Seq: "));
        QVERIFY(!failed.isEmpty());
        // The trailing space keeps an address such as x.2 from also matching x.20.
        for (const QString &line : failed)
            QVERIFY2(line.contains(QStringLiteral("IP Address: %1 ").arg(m_addresses.at(2))), qPrintable(line));
        // The two answering supplies were read in full; the silent one makes
        // the read end as an error, named in its own line.
        QCOMPARE(c.reads.size(), 2 * kSupplyProperties);
        QVERIFY(c.log.last().endsWith(QStringLiteral("Ended")));
        // Exactly one No Reply line, naming the silent supply's address and serial.
        QCOMPARE(c.log.filter(QStringLiteral("[ERROR] No Reply.")),
                 QStringList{QStringLiteral("[ERROR] No Reply. IP Address: %1 SN: %2")
                                 .arg(m_addresses.at(2), supplySerial(2))});
        QCOMPARE(c.status.last(), QStringLiteral("Ended ERROR"));
    }

    void cancelMidScanEndsWithError()
    {
        startSimulator();
        auto *task = new Task({}, QString(), Task::ALL, Task::DISCOVER_AND_READ, ScanEngineV2::defaultCategories(), 0,
                              {}, services());
        TaskOutput c;
        collect(task, &c);
        const QString prefix = QStringLiteral("[APP-TASK] %1, DISCOVER_AND_READ, ALL ").arg(task->getTaskId());
        TaskThread thread(task);
        // Waits until one supply is found, so the cancel arrives while the scan is still running.
        QTRY_VERIFY_WITH_TIMEOUT(c.supplies.size() >= 1, kTaskWaitMs);
        const int id = task->getTaskId();
        // The cancel is queued to the thread the task belongs to, not called from this thread.
        QMetaObject::invokeMethod(task, [task, id] { task->cancelTask(id); }, Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(c.ends, 1, kTaskWaitMs);
        const qsizetype cancelled = c.log.indexOf(prefix + "Cancelled");
        // Greater than 0 because index 0 holds the Started line.
        QVERIFY(cancelled > 0);
        // The scan engine's own last lines may still follow the end line.
        QCOMPARE(c.log.count(QStringLiteral("[ERROR]") + prefix + "Ended"), 1);
        // Cancelled must come before the error end line, and exactly one such end line exists.
        QVERIFY(cancelled < c.log.indexOf(QStringLiteral("[ERROR]") + prefix + "Ended"));
        QCOMPARE(c.log.filter(QStringLiteral("[APP-TASK]")).last(), QStringLiteral("[ERROR]") + prefix + "Ended");
        QCOMPARE(c.status.last(), QStringLiteral("Ended ERROR"));
    }

    void ipAddressWriteTarget_data()
    {
        QTest::addColumn<bool>("limited");
        QTest::newRow("limited broadcast") << true;
        QTest::newRow("to the supply") << false;
    }
    void ipAddressWriteTarget()
    {
        QFETCH(bool, limited);
        startSimulator();
        QSettings().setValue(QStringLiteral("network/limited_broadcast_mode"), limited);
        const QString supply = m_addresses.at(0);
        // The property map keys the supply's current address to the new address and the MAC,
        // joined by "$".
        auto *task = new Task({}, QString(), Task::NVU, Task::WRITE_DATASUPPLY_IPADDRESS, {}, 0,
                              {{supply, kNewAddress + "$" + kMac}}, services());
        QList<QVariantList> changed;
        TaskOutput c;
        collect(task, &c);
        connect(task, &Task::signalDataSupplyIPChanged, &c.context,
                [&](const QString &old, const QString &now) { changed.append({old, now}); }, Qt::QueuedConnection);
        TaskThread thread(task);
        QTRY_COMPARE_WITH_TIMEOUT(c.ends, 1, kTaskWaitMs);
        // QTRY because the change signal arrives queued and may follow the end.
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(changed.first(), (QVariantList{supply, kNewAddress}));
        const QString target = limited ? QStringLiteral("255.255.255.255") : supply;
        // Waits until the simulator has logged a SetIp record sent to the expected destination.
        QVERIFY(m_simulator->waitForRecords(
            [&](const QJsonObject &r) {
                return r.value("type_name").toString() == QStringLiteral("SetIp") && r.value("dst").toString() == target;
            },
            1));
        // Removed so the next row and later tests start without the key.
        QSettings().remove(QStringLiteral("network/limited_broadcast_mode"));
    }
};

QTEST_GUILESS_MAIN(TestDeviceControlTaskLab)
#include "tst_devicecontroltasklab.moc"

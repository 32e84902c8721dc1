// The map builder end to end inside the network lab: the real task bus with
// its real device-control tasks and scan engine, the simulated devices
// (tests/peers/vyrexsim.py) and the fake keypad web server
// (tests/peers/keypadpeer.py) in one peer namespace. One supply with two
// ports of three lights that report no serial, and a keypad supply whose
// address also serves the keypad's documents on port 80. Real schedule.
#include "mapbuilder.h"

#include "labpeer.h"
#include "tasktestsupport.h"
#include "vyrexsimpeer.h"

#include "comm.h"
#include "datasupply.h"
#include "devicedictionary.h"
#include "dictionaryresources.h"
#include "keypadseams.h"
#include "light.h"
#include "mapmodel.h"
#include "networkactivity.h"
#include "systemconfiguration.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>

namespace {

constexpr int kTaskWaitMs = 120000;
constexpr int kWaitMs = Lab::kWaitMs;
constexpr quint64 kSupplySerial = 0x00100001;   // a Halden NVU 2
constexpr quint64 kKeypadSerial = 0xFDB60001;
const QString kKeypadSerialText = QStringLiteral("FDB60001");
const QStringList kCategories = {QStringLiteral("address"), QStringLiteral("output"), QStringLiteral("settings")};

// Memory-map tokens the simulated supplies answer.
constexpr int kDmxOffsetToken = 304;         // "DMX Address" = offset + 1
constexpr int kInputResolutionToken = 311;   // 0 = "16 bit"
constexpr int kNetworkModeToken = 532;
constexpr int kUnicastAddressToken = 533;
// The keypad's unicast target 10.0.0.5 as the keypad keeps and reports it:
// first octet in the least significant byte.
constexpr quint32 kUnicastAddressNumber = 83886090;
const QString kUnicastAddress = QStringLiteral("10.0.0.5");
// A Set datagram: the 12-byte header, then token (16 bits), an unused 16-bit
// field and the value (32 bits), little-endian.
constexpr int kHeaderBytes = 12;
constexpr int kSetBodyBytes = 8;

QString python()
{
    return QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

// Every memory-map token of the device description answers 0, so that the
// read fails nowhere (a failed read costs its retries); `values` override.
QJsonObject answerEveryToken(const QString &description, const QHash<int, int> &values)
{
    QFile file(DeviceDictionary::kDescriptionDirectory + QLatin1Char('/') + description);
    QJsonObject properties;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QJsonValue &entry : QJsonDocument::fromJson(file.readAll()).object().value("MemoryMap").toArray())
            properties.insert(QString::number(entry.toObject().value("address").toInt()), 0);
    }
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        properties.insert(QString::number(it.key()), it.value());
    return properties;
}

QJsonObject caPort(int number)
{
    // One node group of three lights without serials.
    return QJsonObject{{"number", number},
                       {"type", "CA Out"},
                       {"lights", QJsonArray{QJsonObject{{"kind", "ca"}, {"nodes", 3}}}}};
}

} // namespace

class TestMapBuilderLab : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_supplyAddress;
    QString m_keypadAddress;
    QProcess m_keypad;
    std::unique_ptr<VyrexSimPeer> m_simulator;
    std::unique_ptr<Comm> m_comm;
    std::unique_ptr<NetworkActivity> m_bus;
    std::unique_ptr<MapModel> m_model;
    std::unique_ptr<MapBuilder> m_builder;
    // Every object the bus handed over, watched from before the builder saw it.
    QList<QPointer<QObject>> m_handed;

    QString keypadLog() const { return m_dir.filePath("keypad.jsonl"); }

    QStringList keypadRequests() const
    {
        QStringList lines;
        QFile file(keypadLog());
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (!o.isEmpty())
                lines << o.value("method").toString() + QLatin1Char(' ') + o.value("path").toString();
        }
        return lines;
    }

    // The bodies of the POSTs the keypad's web server received at `path`.
    QList<QJsonObject> keypadPosts(const QString &path) const
    {
        QList<QJsonObject> bodies;
        QFile file(keypadLog());
        if (!file.open(QIODevice::ReadOnly))
            return bodies;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.value("method").toString() == QLatin1String("POST") && o.value("path").toString() == path)
                bodies << QJsonDocument::fromJson(o.value("body").toString().toUtf8()).object();
        }
        return bodies;
    }

    // Every Set the keypad's device end received, as "token=value".
    QStringList keypadSets() const
    {
        QStringList sets;
        for (const QJsonObject &record : m_simulator->records()) {
            if (record.value("type_name").toString() != QLatin1String("Set")
                || record.value("dst").toString() != m_keypadAddress)
                continue;
            const QByteArray datagram = QByteArray::fromHex(record.value("hex").toString().toLatin1());
            if (datagram.size() < kHeaderBytes + kSetBodyBytes)
                continue;
            const char *body = datagram.constData() + kHeaderBytes;
            sets << QStringLiteral("%1=%2").arg(qFromLittleEndian<quint16>(body)).arg(qFromLittleEndian<quint32>(body + 4));
        }
        return sets;
    }

    // The keypad's HTTP queue has gone quiet: every request sent, no more coming.
    bool keypadQueueSettled()
    {
        return QTest::qWaitFor(
            [this] {
                const qsizetype before = keypadRequests().size();
                if (!m_comm->queuedRequests().isEmpty())
                    return false;
                QTest::qWait(1000);
                return m_comm->queuedRequests().isEmpty() && keypadRequests().size() == before;
            },
            kWaitMs);
    }

    // A write of the keypad's supply, as the main window starts it after the
    // settings page stored the values.
    bool writeKeypad(const QHash<QString, QString> &properties)
    {
        DataSupply *keypad = m_model->getDataSupply(kKeypadSerial);
        for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
            keypad->setProperty(it.key(), it.value());
        return runTask([this, &properties] {
            m_bus->addDeviceControlTask({{m_keypadAddress, {kKeypadSerialText}}}, DeviceControlTask::ALL,
                                        DeviceControlTask::WRITE, {}, 0, properties, QString());
        });
    }

    bool runTask(const std::function<void()> &start)
    {
        QSignalSpy ended(m_bus.get(), &NetworkActivity::signalDeviceControlTaskEnded);
        start();
        return ended.wait(kTaskWaitMs);
    }

    int liveHanded() const
    {
        int live = 0;
        for (const QPointer<QObject> &object : m_handed)
            live += object.isNull() ? 0 : 1;
        return live;
    }

    QList<quint64> expectedLightUids() const
    {
        QList<quint64> uids;
        for (quint64 port = 1; port <= 2; ++port) {
            for (quint64 i = 1; i <= 3; ++i)
                uids << (kSupplySerial << 16) + port * 256 + i;
        }
        return uids;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(Lab::missingLabReason().isEmpty(), qPrintable(Lab::missingLabReason()));
        QVERIFY(m_dir.isValid());
        QCoreApplication::setOrganizationName(QStringLiteral("SolvaneTest"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_mapbuilderlab"));
        usePrivateSettings(m_dir.filePath("settings"));
        const QStringList addresses =
            Lab::env(QStringLiteral("PEER1_ADDRS")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QVERIFY(addresses.size() >= 2);
        m_supplyAddress = addresses.at(0);
        m_keypadAddress = addresses.at(1);
        const QString ns = Lab::env(QStringLiteral("PEER1_NS"));
        registerDeviceDescriptionResources();

        const QJsonObject supply{{"serial", "00100001"},
                                 {"address", m_supplyAddress},
                                 {"name", "Hall"},
                                 {"discovery_reply", 1},
                                 {"protocol_version", 2},
                                 {"properties", answerEveryToken("nvu_halden_nvu_2.json",
                                                                 {{kDmxOffsetToken, 9}, {kInputResolutionToken, 0}})},
                                 {"ports", QJsonArray{caPort(1), caPort(2)}}};
        const QJsonObject keypad{{"serial", kKeypadSerialText},
                                 {"address", m_keypadAddress},
                                 {"name", "Keypad"},
                                 {"discovery_reply", 1},
                                 {"protocol_version", 2},
                                 {"properties", answerEveryToken("keypad_kalvera_keypad_6.json",
                                                                 {{kNetworkModeToken, 0},
                                                                  {kUnicastAddressToken, int(kUnicastAddressNumber)}})},
                                 {"ports", QJsonArray{}}};
        m_simulator = std::make_unique<VyrexSimPeer>();
        QVERIFY2(m_simulator->start(ns, {{"supplies", QJsonArray{supply, keypad}}}),
                 qPrintable(m_simulator->errorText()));

        m_keypad.setProgram("ip");
        m_keypad.setArguments({"netns", "exec", ns, python(), KEYPAD_PEER_SCRIPT, "--bind", m_keypadAddress,
                               "--port", "80", "--log", keypadLog()});
        m_keypad.start();
        QVERIFY(m_keypad.waitForStarted(kWaitMs));
        QVERIFY(QTest::qWaitFor([this] { return m_keypad.readAllStandardOutput().startsWith("ready"); }, kWaitMs));

        KeypadSeams::setBindFailureHandler([](const QString &text) { QFAIL(qPrintable(text)); });
        m_comm = std::make_unique<Comm>();
        SystemConfiguration::instance()->handleDiscovering();

        m_bus = std::make_unique<NetworkActivity>();
        // Watch every handed-over object before the builder takes it.
        connect(m_bus.get(), &NetworkActivity::signalDiscoveredNVU, this,
                [this](DataSupply *supply) { m_handed << supply; });
        connect(m_bus.get(), &NetworkActivity::signalDiscoveredFixtures, this,
                [this](const QString &, const QList<Light *> &lights) {
                    for (Light *light : lights)
                        m_handed << light;
                });
        m_model = std::make_unique<MapModel>();
        m_builder = std::make_unique<MapBuilder>(m_bus.get());
        m_builder->setMapModel(m_model.get());
        // As the main window connects them.
        connect(m_bus.get(), &NetworkActivity::signalDeviceReadEnd, m_builder.get(), &MapBuilder::handleDeviceReadEnd);
        connect(m_bus.get(), &NetworkActivity::signalDeviceWriteEnd, m_builder.get(),
                &MapBuilder::handleDeviceWriteEnd);
    }

    void cleanupTestCase()
    {
        m_builder.reset();
        m_model.reset();
        m_bus.reset();
        m_comm.reset();
        m_simulator.reset();
        m_keypad.kill();
        m_keypad.waitForFinished(kWaitMs);
    }

    void discoverAndReadAllBuildsTheMap()
    {
        QSignalSpy toggles(m_builder.get(), &MapBuilder::signalToggleLightOutput);
        QVERIFY(runTask([this] { m_builder->discoverAndReadAll(kCategories, 0); }));

        QCOMPARE(m_model->getDataSupplies().size(), 2);
        DataSupply *supply = m_model->getDataSupply(kSupplySerial);
        QVERIFY(supply);
        QCOMPARE(supply->getIpAddress(), m_supplyAddress);
        QCOMPARE(supply->getPortCount(), 2);
        QCOMPARE(supply->getProperty(QStringLiteral("DMX Address")), QStringLiteral("10"));
        QCOMPARE(supply->getProperty(QStringLiteral("Resolution")), QStringLiteral("16 bit"));
        DataSupply *keypad = m_model->getDataSupply(kKeypadSerial);
        QVERIFY(keypad);
        QCOMPARE(toggles.count(), 1);
        QCOMPARE(toggles.first().first().toBool(), false);

        // Six lights, renumbered from their placeholders, on two ports.
        QCOMPARE(m_model->getLights().size(), 6);
        QSet<double> xs;
        for (const quint64 uid : expectedLightUids()) {
            Light *light = m_model->getLight(uid);
            QVERIFY2(light, qPrintable(QString::number(uid)));
            QCOMPARE(light->getSerialNumber(), uid);
            QCOMPARE(light->getDataSupplyUid(), kSupplySerial);
            QVERIFY(supply->getLightUids().contains(uid));
            // 16-bit lights from "DMX Address" 10: channels 9, 15, 21 on each port.
            const int i = int(uid & 0xFF);
            QCOMPARE(light->getChannel(), 9 + 6 * (i - 1));
            QCOMPARE(light->getPosition().y, 12.0);
            xs.insert(light->getPosition().x);
        }
        QCOMPARE(xs, (QSet<double>{0, 12, 24, 36, 48, 60}));
        QCOMPARE(liveHanded(), 2 + 6);
    }

    void keypadReadBackReachesTheKeypad()
    {
        const QStringList expected = {"GET /api/v1/ifconfig.js", "GET /api/v1/status.js", "GET /api/v1/ambient.js",
                                      "GET /api/v1/support.js",  "GET /api/v1/button1.js", "GET /api/v1/button2.js",
                                      "GET /api/v1/button3.js",  "GET /api/v1/button4.js", "GET /api/v1/button5.js",
                                      "GET /api/v1/button6.js"};
        QVERIFY2(QTest::qWaitFor([this, &expected] { return keypadRequests().size() >= expected.size(); }, kWaitMs),
                 qPrintable(keypadRequests().join(", ")));
        QCOMPARE(keypadRequests().mid(0, expected.size()), expected);
        QCOMPARE(m_comm->keypadAddress(), m_keypadAddress);
    }

    void secondDiscoveryAddsNothing()
    {
        QHash<quint64, LightPosition> positions;
        QHash<quint64, int> channels;
        for (Light *light : m_model->getLights()) {
            positions.insert(light->getUid(), light->getPosition());
            channels.insert(light->getUid(), light->getChannel());
        }
        const QList<quint64> listed = m_model->getDataSupply(kSupplySerial)->getLightUids();
        const qsizetype handedBefore = m_handed.size();
        QSignalSpy toggles(m_builder.get(), &MapBuilder::signalToggleLightOutput);
        QVERIFY(runTask([this] { m_builder->discoverAndReadAll(kCategories, 0); }));
        QVERIFY(m_handed.size() > handedBefore);   // the devices were handed over again
        QCOMPARE(m_model->getDataSupplies().size(), 2);
        QCOMPARE(m_model->getLights().size(), 6);
        QCOMPARE(m_model->getDataSupply(kSupplySerial)->getLightUids(), listed);
        for (Light *light : m_model->getLights()) {
            QVERIFY(positions.value(light->getUid()) == light->getPosition());
            QCOMPARE(light->getChannel(), channels.value(light->getUid()));
        }
        QCOMPARE(toggles.count(), 0);
        // Every copy was released: only the model's objects are alive.
        QCOMPARE(liveHanded(), 2 + 6);
    }

    // What a user does next: save the discovered installation and open it
    // into an empty model. The same supplies and lights come back.
    void savedMapOpensIntoAnEmptyModel()
    {
        const QString fileName = m_dir.filePath("discovered.map");
        QVERIFY(m_model->saveMap(fileName, m_model->getDataSupplies().keys(), m_model->getLights().keys()));
        MapModel reopened;
        QVERIFY(reopened.openMap(fileName, NetworkInfo{QStringLiteral("lab"), QStringLiteral("255.255.255.0"),
                                                       Lab::env(QStringLiteral("PROG_ADDR"))}));
        const QList<quint64> reopenedSupplies = reopened.getDataSupplies().keys();
        const QList<quint64> supplies = m_model->getDataSupplies().keys();
        QCOMPARE(QSet<quint64>(reopenedSupplies.cbegin(), reopenedSupplies.cend()),
                 QSet<quint64>(supplies.cbegin(), supplies.cend()));
        QCOMPARE(reopened.getLights().size(), m_model->getLights().size());
        for (Light *light : m_model->getLights()) {
            Light *copy = reopened.getLight(light->getUid());
            QVERIFY(copy);
            QCOMPARE(copy->getSerialNumber(), light->getSerialNumber());
            QCOMPARE(copy->getDataSupplyUid(), light->getDataSupplyUid());
            QCOMPARE(copy->getChannel(), light->getChannel());
            QCOMPARE(copy->getPortNumber(), light->getPortNumber());
            QVERIFY(copy->getPosition() == light->getPosition());
        }
        DataSupply *supply = reopened.getDataSupply(kSupplySerial);
        QCOMPARE(supply->getIpAddress(), m_supplyAddress);
        QCOMPARE(supply->getPortCount(), 2);
        // The map file keeps the lights' channels; the supply's offset token is never written.
        QCOMPARE(supply->getProperty(QStringLiteral("Resolution")), QStringLiteral("16 bit"));
        const QList<quint64> listed = supply->getLightUids();
        const QList<quint64> expected = expectedLightUids();
        QCOMPARE(QSet<quint64>(listed.cbegin(), listed.cend()), QSet<quint64>(expected.cbegin(), expected.cend()));
    }

    // A read reports the keypad's unicast target address as the keypad's
    // number of it. After a write of the keypad ends, the settings keep the
    // dotted address (what the settings page's row shows), and choosing
    // Unicast then sends the keypad the address it reported, in its own form
    // both over Vyrex and in its ifconfig document. (Until a keypad write
    // tells the settings the keypad's address, the documents read back after
    // a read leave the supply's read values as they are.)
    void keypadUnicastAddressReadAsANumberReachesTheKeypad()
    {
        SystemConfiguration *settings = SystemConfiguration::instance();
        DataSupply *keypad = m_model->getDataSupply(kKeypadSerial);
        QVERIFY(keypad);
        QVERIFY(keypadQueueSettled());

        // The keypad read: the supply holds the number, as a read reports it.
        const QList<QPair<QString, QString>> device{{m_keypadAddress, kKeypadSerialText}};
        QVERIFY(runTask([this, &device] { m_builder->readDevices(device, kCategories, 0); }));
        QVERIFY(keypadQueueSettled());
        QCOMPARE(keypad->getProperty(QStringLiteral("Unicast IP Address")), QString::number(kUnicastAddressNumber));

        // A write of the keypad ends (here its network mode, to Broadcast).
        QVERIFY(writeKeypad({{QStringLiteral("Network Mode"), QStringLiteral("Broadcast")}}));
        QVERIFY(QTest::qWaitFor([settings] { return !settings->dmxUnicast(); }, kWaitMs));
        QCOMPARE(settings->dmxUnicastIpAddress(), kUnicastAddress);
        QVERIFY(keypadQueueSettled());

        // Unicast chosen, with the address the row shows.
        m_simulator->clearRecords();
        const qsizetype ifconfigBefore = keypadPosts("/api/v1/ifconfig.js").size();
        QSignalSpy waits(m_builder.get(), &MapBuilder::signalWaitTimer);
        QVERIFY(writeKeypad({{QStringLiteral("Network Mode"), QStringLiteral("Unicast")},
                             {QStringLiteral("Unicast IP Address"), settings->dmxUnicastIpAddress()}}));
        QVERIFY(waits.count() >= 1 || waits.wait(kWaitMs));
        QCOMPARE(settings->dmxUnicast(), true);
        QCOMPARE(settings->dmxUnicastIpAddress(), kUnicastAddress);
        const QString unicastSet = QStringLiteral("%1=%2").arg(kUnicastAddressToken).arg(kUnicastAddressNumber);
        const QString modeSet = QStringLiteral("%1=1").arg(kNetworkModeToken);
        QVERIFY2(QTest::qWaitFor(
                     [&] { return keypadSets().contains(unicastSet) && keypadSets().contains(modeSet); }, kWaitMs),
                 qPrintable(keypadSets().join(", ")));
        // Nothing else was set (a Set sent again after a late answer is the same Set).
        for (const QString &set : keypadSets())
            QVERIFY2(set == unicastSet || set == modeSet, qPrintable(set));
        QVERIFY(QTest::qWaitFor([&] { return keypadPosts("/api/v1/ifconfig.js").size() > ifconfigBefore; }, kWaitMs));
        QVERIFY(keypadQueueSettled());
        // The ifconfig document, then its save_settings follow-up.
        const QList<QJsonObject> ifconfig = keypadPosts("/api/v1/ifconfig.js").mid(ifconfigBefore);
        QCOMPARE(ifconfig.size(), 2);
        QCOMPARE(ifconfig.first().value("dmx_unicast").toBool(), true);
        QCOMPARE(ifconfig.first().value("dmx_unicast_ip").toInteger(), qint64(kUnicastAddressNumber));
        QCOMPARE(ifconfig.at(1), (QJsonObject{{"save_settings", true}}));
    }

    void keypadNetworkModeWriteWaits()
    {
        // Let both read-backs (one per discovery) finish first: their documents
        // update the settings, which the builder writes into the keypad's supply.
        QVERIFY2(QTest::qWaitFor([this] { return keypadRequests().size() >= 20 && m_comm->queuedRequests().isEmpty(); },
                                 kWaitMs),
                 qPrintable(keypadRequests().join(", ")));
        QTest::qWait(1000);
        DataSupply *keypad = m_model->getDataSupply(kKeypadSerial);
        QVERIFY(keypad);
        SystemConfiguration::instance()->setDMXUnicast(false, false);
        // The settings page stores the edited value, then the main window writes it.
        keypad->setProperty(QStringLiteral("Network Mode"), QStringLiteral("Unicast"));
        QSignalSpy waits(m_builder.get(), &MapBuilder::signalWaitTimer);
        QVERIFY(runTask([this] {
            m_bus->addDeviceControlTask({{m_keypadAddress, {kKeypadSerialText}}}, DeviceControlTask::ALL,
                                        DeviceControlTask::WRITE, {}, 0,
                                        {{QStringLiteral("Network Mode"), QStringLiteral("Unicast")}}, QString());
        }));
        QVERIFY(waits.count() >= 1 || waits.wait(kWaitMs));
        QCOMPARE(waits.first(), (QList<QVariant>{30000, QString()}));
        QCOMPARE(SystemConfiguration::instance()->dmxUnicast(), true);
        // The device took the write.
        const QString keypadAddress = m_keypadAddress;
        QVERIFY(m_simulator->countRecords([&keypadAddress](const QJsonObject &record) {
                    return record.value("type_name").toString() == QStringLiteral("Set")
                           && record.value("dst").toString() == keypadAddress;
                }) >= 1);
    }

    // The settings held another keypad's configuration (Unicast to
    // 10.0.0.9) when this keypad's write ended, and this keypad's unicast
    // address is no address: the other keypad's target is neither kept for
    // it nor sent to it (the settings hold none for it). Its ifconfig goes
    // without an address, so the keypad keeps its own target.
    void keypadNeverGetsAnotherKeypadsUnicastAddress()
    {
        SystemConfiguration *settings = SystemConfiguration::instance();
        DataSupply *keypad = m_model->getDataSupply(kKeypadSerial);
        QVERIFY(keypad);
        QVERIFY(keypadQueueSettled());
        settings->setIpAddress(QStringLiteral("198.18.0.99"), false);
        settings->setDMXUnicast(true, false);
        settings->setDMXUnicastIpAddress(QStringLiteral("10.0.0.9"), false);
        keypad->setProperty(QStringLiteral("Unicast IP Address"), QStringLiteral("010.000.000.005"));
        m_simulator->clearRecords();
        const qsizetype ifconfigBefore = keypadPosts("/api/v1/ifconfig.js").size();
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Keypad unicast address \"010.000.000.005\" is no "
                                                                     "IPv4 address; the keypad settings hold no "
                                                                     "unicast address for keypad %1")
                                                          .arg(m_keypadAddress)));
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Keypad %1 is in Unicast with no known unicast "
                                                                     "address; its ifconfig is sent without one")
                                                          .arg(m_keypadAddress)));
        QVERIFY(writeKeypad({{QStringLiteral("Network Mode"), QStringLiteral("Unicast")}}));
        QVERIFY(QTest::qWaitFor([&] { return keypadPosts("/api/v1/ifconfig.js").size() > ifconfigBefore; }, kWaitMs));
        QVERIFY(keypadQueueSettled());
        // The ifconfig document without an address, then its save_settings
        // follow-up; over Vyrex only the mode was set.
        const QList<QJsonObject> ifconfig = keypadPosts("/api/v1/ifconfig.js").mid(ifconfigBefore);
        QCOMPARE(ifconfig.size(), 2);
        QCOMPARE(ifconfig.first().value("dmx_unicast").toBool(), true);
        QCOMPARE(ifconfig.first().contains("dmx_unicast_ip"), false);
        QCOMPARE(ifconfig.at(1), (QJsonObject{{"save_settings", true}}));
        const QString modeSet = QStringLiteral("%1=1").arg(kNetworkModeToken);
        QVERIFY2(!keypadSets().isEmpty(), "no Set reached the keypad");
        for (const QString &set : keypadSets())
            QCOMPARE(set, modeSet);
        // The settings are this keypad's now. The keypad kept the target it
        // was given before (10.0.0.5), and its answer to the ifconfig tells
        // the settings so.
        QCOMPARE(settings->ipAddress(), m_keypadAddress);
        QCOMPARE(settings->dmxUnicast(), true);
        QTRY_COMPARE_WITH_TIMEOUT(settings->dmxUnicastIpAddress(), kUnicastAddress, kWaitMs);
    }
};

QTEST_GUILESS_MAIN(TestMapBuilderLab)
#include "tst_mapbuilderlab.moc"

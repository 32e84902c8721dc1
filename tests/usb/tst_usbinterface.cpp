// The USB interface over the scripted driver with an emulated Tessor
// player and DMX widget, scripted devices for the edge cases, and the Brivo
// peer for the one-player rule: signal order, rediscovery, port numbering,
// fixture property reports, fixture discovery, address programming, the
// device table's replacement rule and the instance's lifetime.
#include "fakeftdidriver.h"
#include "brpengine.h"
#include "ftdiengine.h"
#include "tessoremulator.h"
#include "usbconstants.h"
#include "usbdevice.h"
#include "usbinterface.h"
#include "usbsleeper.h"
#include "widgetemulator.h"

#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace {

// A device whose fixture answers are scripted.
class ScriptedDevice : public USBDevice
{
    Q_OBJECT

public:
    // The serial given here is the key the interface files the device under.
    explicit ScriptedDevice(quint64 serial) : USBDevice(UsbConstants::kKindTessor) { m_serial = serial; }

    bool sendPortData(quint8, const uchar *, int) override { return true; }
    // Stores only the port index, so a test can see which index the interface passed on.
    bool sendBufferByPortIndex(int portIndex, uint, const uchar *, int) override
    {
        lastPortIndex = portIndex;
        return true;
    }
    // Answers from the scripted values; a name not in the table gives an empty string.
    QString readFixtureProperty(int, quint64, QString name) override { return values.value(name); }
    QByteArray readFixtureStartupChannels(int, quint64) override { return startup; }
    // Records every address write, then fails only for fixtures listed in failing.
    bool writeDmxAddress(int, quint64 fixture, int address) override
    {
        written.append({fixture, address});
        return !failing.contains(fixture);
    }
    bool writeFixtureProperties(quint64 fixture, QHash<QString, QString>) override { return !failing.contains(fixture); }

    QHash<QString, QString> values;
    QByteArray startup;
    QList<QPair<quint64, int>> written;
    QSet<quint64> failing;
    int lastPortIndex = -99;
};

// Records the names of the interface's signals in the order they came.
QStringList *recordSignals(USBInterface *usb)
{
    // The caller owns the returned list. The connections use usb as their context, so they end
    // when the interface is deleted.
    auto *names = new QStringList;
    QObject::connect(usb, &USBInterface::signalReadPropertiesStarted, usb, [names] { names->append("ReadPropertiesStarted"); });
    QObject::connect(usb, &USBInterface::signalScanComplete, usb, [names] { names->append("ScanComplete"); });
    QObject::connect(usb, &USBInterface::signalDiscoverEnd, usb, [names] { names->append("DiscoverEnd"); });
    QObject::connect(usb, &USBInterface::signalDiscoverUSBFixturesEnd, usb, [names] { names->append("DiscoverUSBFixturesEnd"); });
    QObject::connect(usb, &USBInterface::signalDiscoveredUSBFixtures, usb, [names] { names->append("DiscoveredUSBFixtures"); });
    QObject::connect(usb, &USBInterface::createdUsbDevice, usb, [names] { names->append("createdUsbDevice"); });
    return names;
}

} // namespace

class TestUsbInterface : public QObject
{
    Q_OBJECT

private:
    // Points into the driver that FTDIEngine owns after the move. It stays valid until cleanup
    // clears the driver.
    FakeFtdiDriver *m_fake = nullptr;
    std::shared_ptr<TessorEmulator> m_player;
    std::shared_ptr<WidgetEmulator> m_widget;

    // Installs a fresh fake driver and adds the emulated player, the widget or both as its
    // devices. The emulators are kept so tests can inspect what they received.
    void attach(bool player, bool widget)
    {
        auto fake = std::make_unique<FakeFtdiDriver>();
        m_fake = fake.get();
        FTDIEngine::setDriver(std::move(fake));
        if (player) {
            m_player = std::make_shared<TessorEmulator>();
            FakeFtdiDevice device;
            device.description = "Tessor 3";
            // The user area yields the player's key 0x11223344, with the bytes read in reverse
            // order.
            device.userArea = QByteArray::fromHex("44332211");
            device.peer = m_player;
            m_fake->addDevice(device);
        }
        if (widget) {
            m_widget = std::make_shared<WidgetEmulator>();
            m_widget->parameters = QByteArray::fromHex("0402150328");
            FakeFtdiDevice device;
            device.description = "DMX USB PRO";
            device.peer = m_widget;
            m_fake->addDevice(device);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        UsbSleeper::setSleeper([](int) {});
        // An empty port source keeps discovery from finding Brivo players, except where
        // onlyTheFirstBrivoThatOpens sets its own source.
        BrpEngine::setPortSource([] { return QList<BrpPortRecord>(); });
    }
    void cleanup()
    {
        // Deleting the instance also deletes its devices, and the next instance() call builds a
        // new one, so each test starts with an empty table.
        delete USBInterface::instance();
        m_player.reset();
        m_widget.reset();
        // Clearing the driver last leaves nothing from this test for the next attach.
        FTDIEngine::setDriver(nullptr);
    }
    void cleanupTestCase()
    {
        UsbSleeper::setSleeper({});
        BrpEngine::setPortSource({});
    }

    void noDeviceSignalOrder()
    {
        attach(false, false);
        USBInterface *usb = USBInterface::instance();
        std::unique_ptr<QStringList> names(recordSignals(usb));
        usb->discoverDevices();
        // With nothing attached, discovery still emits the property-read start, then ScanComplete
        // twice with DiscoverEnd between them.
        QCOMPARE(*names, (QStringList{"ReadPropertiesStarted", "ScanComplete", "DiscoverEnd", "ScanComplete"}));
    }

    void discoveryAndRediscovery()
    {
        attach(true, true);
        USBInterface *usb = USBInterface::instance();
        QSignalSpy created(usb, &USBInterface::createdUsbDevice);
        QSignalSpy read(usb, &USBInterface::signalPropertyRead);
        QSignalSpy metrics(usb, &USBInterface::signalMetrics);
        usb->discoverDevices();
        QCOMPARE(created.size(), 2);
        QStringList kinds;
        for (const QList<QVariant> &args : created)
            kinds.append(args.at(0).toString());
        // Sorted because the order in which devices are created is not fixed.
        kinds.sort();
        QCOMPARE(kinds, (QStringList{"Dravik Pro", "Tessor 3"}));
        QCOMPARE(read.size(), 7 + 1);   // the player's seven properties and the widget's firmware
        QCOMPARE(metrics.size(), 2);
        // Each discovered device reports metrics once; the rows are compared as they stand.
        QCOMPARE(metrics.at(0), (QList<QVariant>{2, 1, 10, 0}));
        QCOMPARE(metrics.at(1), (QList<QVariant>{2, 0, 10, 0}));
        QVERIFY(usb->findDevice(0x11223344));
        QVERIFY(usb->findDevice(0x12345678));   // the widget's stored serial, without its prefix

        // A second discovery recreates both devices, giving two more createdUsbDevice signals. It
        // reads each device's properties once more, so the read count doubles to 16, while the
        // table still has two keys and only two driver handles are open.
        usb->discoverDevices();
        QCOMPARE(created.size(), 4);
        QCOMPARE(read.size(), 16);   // read again, once each: no duplicate connections
        QCOMPARE(usb->deviceKeys().size(), 2);
        QCOMPARE(m_fake->openHandleCount(), 2);
    }

    void portOneIsIndexZero()
    {
        attach(true, false);
        USBInterface *usb = USBInterface::instance();
        usb->discoverDevices();
        // Port 1 reaches the player as port 0, and the buffer arrives behind a 00 start byte.
        usb->sendBufferByPortIndex(0x11223344, 1, 0, QByteArray::fromHex("010203"), 3);
        QCOMPARE(m_player->portData.last().first, 0);
        QCOMPARE(m_player->portData.last().second, QByteArray::fromHex("00010203"));
        const int before = int(m_player->portData.size());
        // A length longer than the data and an unknown device key both send nothing, so the
        // player's list keeps its size.
        usb->sendBufferByPortIndex(0x11223344, 1, 0, QByteArray::fromHex("01"), 5);   // longer than the data
        usb->sendPortData(0x99, 0, QByteArray::fromHex("01"), 1);                   // no such device
        QCOMPARE(m_player->portData.size(), before);
        // sendPortData passes the port number through unchanged. It sends only the first length
        // bytes, here 01, behind the 00 start byte.
        usb->sendPortData(0x11223344, 2, QByteArray::fromHex("0102"), 1);
        QCOMPARE(m_player->portData.last(), (QPair<int, QByteArray>(2, QByteArray::fromHex("0001"))));
    }

    void fixturePropertyReports()
    {
        USBInterface *usb = USBInterface::instance();
        // Registered directly without attach, so no driver is involved; the interface takes
        // ownership.
        auto *device = new ScriptedDevice(7);
        device->values = {{"DMX Address", "12"}, {"Device Model Description", ""}, {"Dimming Curve", "-1"},
                          {"DMX Personality", "Mode 2"}, {"LED Chemistry", "-1"}, {"Firmware Version", "1.2"}};
        device->startup = QByteArray::fromHex("01020304");
        usb->registerDevice(device);
        QSignalSpy replies(usb, &USBInterface::signalReadReply);
        QSignalSpy ends(usb, &USBInterface::signalReadDeviceEnd);
        // Device 8 is not registered, so its pair adds no replies.
        usb->readFixtureProperties({{7, Q_UINT64_C(0x7A7000000005)}, {8, 1}});
        QStringList names;
        for (const QList<QVariant> &args : replies) {
            // The fixture id is shown as four hex digits, a colon and eight hex digits:
            // 0x7A7000000005 gives 7A70:00000005.
            QCOMPARE(args.at(2).toString(), QStringLiteral("7A70:00000005"));
            QVERIFY(args.at(4).toString().isNull());
            names.append(args.at(3).toString() + "=" + args.at(5).toString());
        }
        // Values of "-1" (Dimming Curve, LED Chemistry) are left out, while an empty value is
        // still reported. Each startup byte becomes its own numbered entry, counted from 1.
        QCOMPARE(names, (QStringList{"DMX Address=12", "Device Model Description=", "DMX Personality=Mode 2",
                                     "Firmware Version=1.2", "Startup Channel 1=1", "Startup Channel 2=2",
                                     "Startup Channel 3=3", "Startup Channel 4=4"}));
        // One end signal for the whole call.
        QCOMPARE(ends.size(), 1);
    }

    void emptyFixtureList()
    {
        attach(false, true);
        USBInterface *usb = USBInterface::instance();
        usb->discoverDevices();
        std::unique_ptr<QStringList> names(recordSignals(usb));
        usb->discoverFixtures();
        // With no responders the scan ends without a DiscoveredUSBFixtures signal.
        QCOMPARE(*names, (QStringList{"DiscoverUSBFixturesEnd", "ScanComplete"}));
        m_widget->responders.append(RdmResponder{});
        m_widget->responders.last().uid = Q_UINT64_C(0x7A7000000005);
        QSignalSpy found(usb, &USBInterface::signalDiscoveredUSBFixtures);
        usb->discoverFixtures();
        QCOMPARE(found.size(), 1);
        // The signal carries the widget's key and the list of responder uids found.
        QCOMPARE(found.at(0).at(0).toULongLong(), quint64(0x12345678));
        QCOMPARE(found.at(0).at(2).value<QList<quint64>>(), QList<quint64>{Q_UINT64_C(0x7A7000000005)});
    }

    void addressProgramming()
    {
        USBInterface *usb = USBInterface::instance();
        auto *device = new ScriptedDevice(9);
        usb->registerDevice(device);
        // Fixture ids are parsed as hex and addresses as decimal, and each pair is written once.
        QVERIFY(usb->writeFixtureDmxAddresses(9, {{"7A7000000005", "17"}, {"00ABCDEF", "1"}}));
        QCOMPARE(device->written.size(), 2);
        QVERIFY(device->written.contains(QPair<quint64, int>(Q_UINT64_C(0x7A7000000005), 17)));
        QVERIFY(device->written.contains(QPair<quint64, int>(0x00ABCDEF, 1)));
        device->failing.insert(0x00ABCDEF);
        // One failing fixture makes the whole call false.
        QCOMPARE(usb->writeFixtureDmxAddresses(9, {{"7A7000000005", "17"}, {"00ABCDEF", "1"}}), false);
        QCOMPARE(usb->writeFixtureDmxAddresses(10, {{"00ABCDEF", "1"}}), false);   // no such device
    }

    // Writes to a device that is not connected fail; they are never reported
    // as done.
    void writesToAMissingDeviceFail()
    {
        USBInterface *usb = USBInterface::instance();
        auto *device = new ScriptedDevice(9);
        usb->registerDevice(device);
        // An empty write to a registered device succeeds; to an unregistered key it fails even
        // when empty.
        QVERIFY(usb->writeDeviceProperties(9, {}));
        QCOMPARE(usb->writeDeviceProperties(10, {}), false);
        QCOMPARE(usb->writeDeviceProperties(10, {{"DMX Address", "1"}}), false);
        const USBInterface::FixturePairs present{{9, 0x00ABCDEF}};
        QVERIFY(usb->writeFixtureProperties(present, {{"DMX Address", "1"}}));
        const USBInterface::FixturePairs oneMissing{{9, 0x00ABCDEF}, {10, 0x00ABCDEE}};
        // One pair whose device is missing makes the whole write fail.
        QCOMPARE(usb->writeFixtureProperties(oneMissing, {{"DMX Address", "1"}}), false);
        device->failing.insert(0x00ABCDEF);
        QCOMPARE(usb->writeFixtureProperties(present, {{"DMX Address", "1"}}), false);
    }

    void sameKeyReplacesAndDeletes()
    {
        USBInterface *usb = USBInterface::instance();
        // The QPointer turns null when the device is deleted, which shows the interface deleted
        // the device it replaced.
        QPointer<ScriptedDevice> first = new ScriptedDevice(0);
        auto *second = new ScriptedDevice(0);
        usb->registerDevice(first);
        usb->registerDevice(second);
        QVERIFY(first.isNull());
        QCOMPARE(usb->findDevice(0), second);
        QCOMPARE(usb->deviceKeys(), QList<quint64>{0});
    }

    void instanceIsResetWhenDeleted()
    {
        USBInterface *usb = USBInterface::instance();
        QPointer<ScriptedDevice> device = new ScriptedDevice(3);
        usb->registerDevice(device);
        // Deleting the interface deletes the devices it holds.
        delete usb;
        QVERIFY(device.isNull());
        // instance() then builds a new interface with an empty table.
        QVERIFY(USBInterface::instance()->deviceKeys().isEmpty());
    }

    void onlyTheFirstBrivoThatOpens()
    {
        attach(false, false);
        QProcess first;
        QProcess second;
        for (QProcess *peer : {&first, &second}) {
            // Each peer is given its own serial. The first line it prints is the path it serves,
            // which is read below.
            peer->start(QStringLiteral(SOLVANE_PYTHON), {QStringLiteral(BRIVOPEER), "--serial", peer == &first ? "00ABCDEF" : "00ABCDF0"});
            QVERIFY(peer->waitForStarted(5000));
            // Waits until each peer has printed its path line before discovery starts.
            while (!peer->canReadLine())
                QVERIFY(peer->waitForReadyRead(10000));
        }
        const QString firstPath = QString::fromUtf8(first.readLine()).trimmed();
        const QString secondPath = QString::fromUtf8(second.readLine()).trimmed();
        // The nonexistent path comes first, so discovery has to get past a port that cannot open.
        // Both peers carry the same ids.
        BrpEngine::setPortSource([&] {
            return QList<BrpPortRecord>{{"/nonexistent/brivo", 0x0471, 0x2124}, {firstPath, 0x0471, 0x2124}, {secondPath, 0x0471, 0x2124}};
        });
        USBInterface *usb = USBInterface::instance();
        QSignalSpy created(usb, &USBInterface::createdUsbDevice);
        usb->discoverDevices();
        // The first discovery creates a single Brivo player, for the first peer, serial
        // 0x00ABCDEF.
        QCOMPARE(created.size(), 1);
        QCOMPARE(created.at(0).at(0).toString(), QStringLiteral("Brivo Player"));
        QCOMPARE(created.at(0).at(1).toULongLong(), quint64(0x00ABCDEF));
        // A short wait, so a request to the second peer would have arrived if one had been made.
        second.waitForReadyRead(200);
        QVERIFY(!second.readAll().contains("REQUEST"));   // never opened
        // Rediscovery keeps the registered player (its port is not opened
        // again) and may add the next player that opens.
        USBDevice *player = usb->findDevice(0x00ABCDEF);
        usb->discoverDevices();
        // The registered player stays the same object, and the second peer is now added.
        // createdUsbDevice comes twice in this pass.
        QCOMPARE(usb->findDevice(0x00ABCDEF), player);
        QVERIFY(usb->findDevice(0x00ABCDF0));
        QCOMPARE(created.size(), 1 + 2);
        first.waitForReadyRead(200);
        // The kept player's port is not asked to start playback again.
        QVERIFY(!first.readAll().contains("REQUEST POST /v1/playback.json {\"output_stream\":\"active_effect\""));
        delete usb;
        BrpEngine::setPortSource([] { return QList<BrpPortRecord>(); });
        for (QProcess *peer : {&first, &second}) {
            // Closing stdin lets each peer finish; one still running after five seconds is killed.
            peer->closeWriteChannel();
            if (!peer->waitForFinished(5000))
                peer->kill();
        }
    }
};

QTEST_GUILESS_MAIN(TestUsbInterface)
#include "tst_usbinterface.moc"

// USB jobs of the device-control task over the scripted USB-serial driver
// with an emulated Tessor player or DMX widget, each task on a thread of its
// own: discovery and reads, refused writes, the end of a fixture discovery
// whatever the widgets found, and aborted jobs.
#include "fakeftdidriver.h"
#include "tasktestsupport.h"
#include "tessoremulator.h"
#include "widgetemulator.h"

#include "brpengine.h"
#include "ftdiengine.h"
#include "usbinterface.h"
#include "usbsleeper.h"
#include "vyrexidentifier.h"

#include <QTest>
#include <QThread>

using Task = DeviceControlTask;


// Each test starts from a fake USB-serial driver with one emulated player attached by init; tests
// that need a DMX widget replace it through attachWidget.
class TestDeviceControlTaskUsb : public QObject
{
    Q_OBJECT

private:
    // The player attached by init; attachWidget releases it, so it is null in tests that use a
    // widget.
    std::shared_ptr<TessorEmulator> m_player;

    // Offline services plus the USB interface singleton, which every USB job here goes through.
    DeviceControlServices usbServices()
    {
        DeviceControlServices services = offlineServices();
        services.usbInterface = USBInterface::instance();
        return services;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A no-op sleeper lets USB waits return at once, and the BRP port source reports no ports.
        UsbSleeper::setSleeper([](int) {});
        BrpEngine::setPortSource([] { return QList<BrpPortRecord>(); });
    }
    void init()
    {
        // Each test gets a fresh driver whose only device is the player.
        auto fake = std::make_unique<FakeFtdiDriver>();
        m_player = std::make_shared<TessorEmulator>();
        FakeFtdiDevice device;
        device.description = "Tessor 3";
        device.userArea = QByteArray::fromHex("44332211");
        device.peer = m_player;
        fake->addDevice(device);
        FTDIEngine::setDriver(std::move(fake));
    }
    void cleanup()
    {
        // The USB interface is deleted before the player is released and the driver is cleared.
        delete USBInterface::instance();
        m_player.reset();
        FTDIEngine::setDriver(nullptr);
    }
    void cleanupTestCase()
    {
        UsbSleeper::setSleeper({});
        BrpEngine::setPortSource({});
    }

    // Replaces the player by a widget (or by nothing) with its responders.
    std::shared_ptr<WidgetEmulator> attachWidget(bool present, bool rdm, int responders)
    {
        // The interface is deleted before its driver is replaced by one carrying the widget, or
        // carrying nothing.
        delete USBInterface::instance();
        auto fake = std::make_unique<FakeFtdiDriver>();
        std::shared_ptr<WidgetEmulator> widget = WidgetEmulator::withResponders(responders, rdm);
        // With present false the driver has no device at all, which is the "no USB device" row.
        if (present)
            fake->addDevice(WidgetEmulator::driverDevice(widget));
        FTDIEngine::setDriver(std::move(fake));
        m_player.reset();
        return widget;
    }

    // A fixture discovery ends once every widget has reported, whatever each
    // found: responders, none, no RDM at all, or no widget.
    void usbFixtureDiscoveryEnds_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("rdm");
        QTest::addColumn<int>("responders");
        QTest::newRow("no responder") << true << true << 0;
        QTest::newRow("one responder") << true << true << 1;
        QTest::newRow("twenty responders") << true << true << 20;
        QTest::newRow("widget without RDM") << true << false << 3;
        QTest::newRow("no USB device") << false << true << 0;
    }
    void usbFixtureDiscoveryEnds()
    {
        QFETCH(bool, present);
        QFETCH(bool, rdm);
        QFETCH(int, responders);
        attachWidget(present, rdm, responders);
        USBInterface::instance()->discoverDevices();
        // One key per attached widget, and none without one.
        QCOMPARE(USBInterface::instance()->deviceKeys().size(), present ? 1 : 0);

        auto *task = new Task({}, QString(), Task::USB_FIXTURE, Task::DISCOVER, {}, 0, {}, usbServices());
        const QString prefix = QStringLiteral("[APP-TASK] %1, DISCOVER, USB_FIXTURE ").arg(task->getTaskId());
        QList<quint64> found;
        TaskOutput c;
        // Each reported light is deleted here once its serial is recorded.
        connect(task, &Task::signalDiscoveredUSBFixtures, &c.context,
                [&found](quint64, quint8, const QList<Light *> &lights) {
                    for (Light *light : lights) {
                        found << light->getSerialNumber();
                        delete light;
                    }
                },
                Qt::QueuedConnection);
        collect(task, &c);
        TaskThread thread(task);
        QTRY_COMPARE(c.ends, 1);
        // Exactly two lines: a discovery that finds nothing is not an error.
        QCOMPARE(c.log, (QStringList{prefix + "Started", prefix + "Ended"}));
        QCOMPARE(c.status.last(), QStringLiteral("Ended"));
        // The widget without RDM reports nothing even though it has 3 responders; the
        // twenty-responder row expects 20.
        QTRY_COMPARE(found.size(), rdm ? responders : 0);
        // Sorted because the order of arrival is not fixed, so index i can be matched with
        // responderUid(i).
        std::sort(found.begin(), found.end());
        for (int i = 0; i < found.size(); ++i)
            QCOMPARE(found.at(i), WidgetEmulator::responderUid(i));
    }

    // An aborted USB job stops inside its exchanges and ends at once as
    // cancelled, whether a cancel (abortTask) or quitting (abortJob) asked.
    void abortedUsbJobEndsCancelled_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("byCancel");
        QTest::newRow("fixture discovery, cancel") << int(Task::DISCOVER) << true;
        QTest::newRow("fixture discovery, quit") << int(Task::DISCOVER) << false;
        QTest::newRow("fixture read, cancel") << int(Task::READ) << true;
        QTest::newRow("fixture write, quit") << int(Task::WRITE) << false;
    }
    void abortedUsbJobEndsCancelled()
    {
        QFETCH(int, kind);
        QFETCH(bool, byCancel);
        // Twenty responders give the job many exchanges to be held in.
        std::shared_ptr<WidgetEmulator> widget = attachWidget(true, true, 20);
        USBInterface::instance()->discoverDevices();
        // Reads name the device in decimal, writes in the serial text form.
        const quint64 key = USBInterface::instance()->deviceKeys().value(0);
        // For example, a key read as QString::number gives decimal digits, while a write uses
        // serialNumberToString of the same key.
        const QString device = kind == Task::WRITE ? serialNumberToString(key) : QString::number(key);
        QHash<QString, QStringList> addresses;
        QHash<QString, QString> properties;
        // A discovery takes no address; a read or write names two fixtures on the widget.
        if (kind != Task::DISCOVER)
            addresses.insert(device, {QStringLiteral("7A7000000100"), QStringLiteral("7A7000001211")});
        if (kind == Task::WRITE)
            properties = {{QStringLiteral("DMX Address"), QStringLiteral("17")},
                          {QStringLiteral("DMX Personality"), QStringLiteral("2")}};
        HeldUsbWaits wait(true);
        UsbSleeper::setSleeper(wait.sleeper());
        auto *task = new Task(addresses, QString(), Task::USB_FIXTURE, Task::DeviceControlType(kind), {}, 0, properties,
                              usbServices());
        const QString prefix = QStringLiteral("[APP-TASK] %1, %2, USB_FIXTURE ")
                                   .arg(task->getTaskId())
                                   .arg(Task::controlTypeName(Task::DeviceControlType(kind)));
        TaskOutput c;
        collect(task, &c);
        TaskThread thread(task);
        // Once one USB wait is being held, the job is parked inside an exchange, which is where
        // the abort must land.
        QTRY_VERIFY(wait.holding() == 1);
        if (byCancel)
            task->abortTask(task->getTaskId());
        else
            task->abortJob();
        QTRY_COMPARE(c.ends, 1);
        // Restores the no-op sleeper, so no later wait is held.
        UsbSleeper::setSleeper([](int) {});
        QCOMPARE(wait.holding(), 0);
        // An aborted write logs no Cancelled line, only the error end; discovery and read log
        // Cancelled first.
        const QStringList expected = kind == Task::WRITE
            ? QStringList{prefix + "Started", QStringLiteral("[ERROR]") + prefix + "Ended"}
            : QStringList{prefix + "Started", prefix + "Cancelled", QStringLiteral("[ERROR]") + prefix + "Ended"};
        QCOMPARE(c.log, expected);
        QCOMPARE(c.status.last(), QStringLiteral("Ended ERROR"));
    }

    // A cancel's abort reaches only the task it names, and only discover and
    // read jobs; quitting aborts every job.
    void abortTaskNamesOneScanTask()
    {
        // Both tasks are started on this thread with start(), without a TaskThread.
        Task read({}, QString(), Task::USB_FIXTURE, Task::READ, {}, 0, {}, usbServices());
        Task write({}, QString(), Task::USB_FIXTURE, Task::WRITE, {}, 0, {}, usbServices());
        // id + 1000 names some other task, and the write names itself, but a cancel reaches only
        // discover and read jobs.
        read.abortTask(read.getTaskId() + 1000);
        write.abortTask(write.getTaskId());
        // Neither flag is set: both jobs run to their end.
        TaskOutput r;
        TaskOutput w;
        collect(&read, &r);
        collect(&write, &w);
        read.start();
        write.start();
        QTRY_COMPARE(r.ends, 1);
        QTRY_COMPARE(w.ends, 1);
        QCOMPARE(r.status.last(), QStringLiteral("Ended"));
        QCOMPARE(w.status.last(), QStringLiteral("Ended"));
    }

    // A write the player refuses, or does not answer, ends the task with an
    // error: the setters report whether the device took the value.
    void refusedPlayerValueEndsWithError_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("success");
        QTest::newRow("time zone taken") << "Time Zone" << "GMT +2" << false << true;
        QTest::newRow("time zone refused") << "Time Zone" << "GMT +99" << false << false;
        QTest::newRow("time zone unanswered") << "Time Zone" << "GMT +2" << true << false;
        QTest::newRow("latitude taken") << "Latitude" << "47.25" << false << true;
        QTest::newRow("latitude refused") << "Latitude" << "north" << false << false;
        QTest::newRow("longitude unanswered") << "Longitude" << "8.5" << true << false;
        QTest::newRow("clock unanswered") << "Date and Time" << "Fri Mar 15 09:05:06 2024" << true << false;
        // Memory fails even though the player answers.
        QTest::newRow("read-only property") << "Memory" << "1" << false << false;
    }
    void refusedPlayerValueEndsWithError()
    {
        QFETCH(QString, property);
        QFETCH(QString, value);
        QFETCH(bool, silent);
        QFETCH(bool, success);
        USBInterface *usb = USBInterface::instance();
        usb->discoverDevices();
        const quint64 serial = usb->deviceKeys().value(0);
        QVERIFY(serial != 0);
        // A silent player gives no answer to the write.
        m_player->silent = silent;
        // The player's key in serial text form with an empty fixture list: a controller write of a
        // single property.
        auto *task = new Task({{serialNumberToString(serial), {}}}, QString(), Task::CONTROLLER, Task::WRITE, {}, 0,
                              {{property, value}}, usbServices());
        TaskOutput output;
        collect(task, &output);
        TaskThread thread(task);
        QTRY_COMPARE(output.ends, 1);
        // The status list holds exactly one entry.
        QCOMPARE(output.status, QStringList{success ? QStringLiteral("Ended") : QStringLiteral("Ended ERROR")});
    }

    void controllerDiscoveryYieldsAUsbSupply()
    {
        // No addresses: the task discovers the player attached by init and then reads it.
        auto *task = new Task({}, QString(), Task::CONTROLLER, Task::DISCOVER_AND_READ, {}, 0, {}, usbServices());
        const QString prefix = QStringLiteral("[APP-TASK] %1, DISCOVER_AND_READ, CONTROLLER ").arg(task->getTaskId());
        TaskOutput c;
        collect(task, &c);
        TaskThread thread(task);
        QTRY_COMPARE(c.ends, 1);
        // Leaves time for a second end, which must not arrive.
        QTest::qWait(100);
        // Discovery completes twice inside the interface; the task ends once.
        QCOMPARE(c.ends, 1);
        QCOMPARE(c.log, (QStringList{prefix + "Started", prefix + "Ended"}));
        QCOMPARE(c.supplies.size(), 1);
        DataSupply *supply = c.supplies.first();
        QCOMPARE(supply->getMode(), 8);
        QCOMPARE(supply->getName(), QStringLiteral("Tessor 3"));
        QCOMPARE(supply->getFamily(), QStringLiteral("Tessor 3"));
        QCOMPARE(supply->getPortCount(), 2);
        QCOMPARE(supply->thread(), QCoreApplication::instance()->thread());
        QVERIFY(!c.usbReads.isEmpty());
        // Every USB read names the supply by its serial in hex.
        for (const QStringList &read : c.usbReads)
            QCOMPARE(read.first(), QString::number(supply->getSerialNumber(), 16));
        QVERIFY(c.status.contains(QStringLiteral("USB Scan Ended")));
        QVERIFY(c.status.contains(QStringLiteral("Read")));
        QCOMPARE(c.status.last(), QStringLiteral("Ended"));
    }

    // A USB device write that the device refuses ends the task with an error
    // and reports no device as written.
    void refusedControllerWriteEndsWithError()
    {
        USBInterface *usb = USBInterface::instance();
        quint64 serial = 0;
        // The serial is taken from the creation signal during discovery; the disconnect afterwards
        // stops later discoveries from writing to this local variable.
        connect(usb, &USBInterface::createdUsbDevice, this, [&](const QString &, quint64 sn) { serial = sn; });
        usb->discoverDevices();
        QVERIFY(serial != 0);
        disconnect(usb, &USBInterface::createdUsbDevice, this, nullptr);

        auto *task = new Task({{serialNumberToString(serial), {}}}, QString(), Task::CONTROLLER, Task::WRITE, {}, 0,
                              {{QStringLiteral("No Such Property"), QStringLiteral("1")}}, usbServices());
        const QString prefix = QStringLiteral("[APP-TASK] %1, WRITE, CONTROLLER ").arg(task->getTaskId());
        int written = 0;
        TaskOutput output;
        // Counts device-write ends, which must stay zero.
        connect(task, &Task::signalWriteDeviceEnd, &output.context, [&] { ++written; }, Qt::QueuedConnection);
        collect(task, &output);
        TaskThread thread(task);
        QTRY_COMPARE(output.ends, 1);
        QCOMPARE(output.log, (QStringList{prefix + "Started", QStringLiteral("[ERROR]") + prefix + "Ended"}));
        QCOMPARE(output.status, QStringList{QStringLiteral("Ended ERROR")});
        QCOMPARE(written, 0);
    }

    // One USB read and one network read at once: the USB interface's
    // completion (it carries no task id) ends only the task that asked.
    void usbCompletionEndsOnlyTheUsbTask()
    {
        USBInterface *usb = USBInterface::instance();
        quint64 serial = 0;
        connect(usb, &USBInterface::createdUsbDevice, this, [&](const QString &, quint64 sn) { serial = sn; });
        usb->discoverDevices();
        QVERIFY(serial != 0);
        disconnect(usb, &USBInterface::createdUsbDevice, this, nullptr);

        // The network task has no scan engine here (no sockets): it ends
        // only if something else ends it.
        auto *network = new Task({{QStringLiteral("198.18.0.5"), {QStringLiteral("00001A2B")}}}, QString(), Task::NVU,
                                 Task::READ, {}, 0, {}, usbServices());
        // The player is named by its hex serial under the "USB_Device" key.
        auto *usbTask = new Task({{QStringLiteral("USB_Device"), {QString::number(serial, 16)}}}, QString(),
                                 Task::CONTROLLER, Task::READ, {}, 0, {}, usbServices());
        TaskOutput networkSeen;
        TaskOutput usbSeen;
        collect(network, &networkSeen);
        collect(usbTask, &usbSeen);
        TaskThread networkThread(network);
        // A single line, Started, shows the network task is running and waiting.
        QTRY_VERIFY(networkSeen.log.size() == 1); // started and waiting
        // The USB task starts only once the network task is waiting, so its completion arrives
        // while both tasks are alive.
        TaskThread usbThread(usbTask);
        QTRY_COMPARE(usbSeen.ends, 1);
        // Leaves time for a completion that reached the wrong task to show up.
        QTest::qWait(200);
        QVERIFY(!usbSeen.usbReads.isEmpty());
        // The network task saw no end, no USB read and no status, and its log still holds only
        // Started.
        QCOMPARE(networkSeen.ends, 0);
        QVERIFY(networkSeen.usbReads.isEmpty());
        QVERIFY(networkSeen.status.isEmpty());
        QCOMPARE(networkSeen.log.size(), 1);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestDeviceControlTaskUsb)
#include "tst_devicecontroltaskusb.moc"

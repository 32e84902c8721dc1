// USB jobs of the device-control task over the scripted USB-serial driver
// with an emulated Tessor player, each task on a thread of its own.
#include "fakeftdidriver.h"
#include "tasktestsupport.h"
#include "tessoremulator.h"

#include "brpengine.h"
#include "ftdiengine.h"
#include "usbinterface.h"
#include "usbsleeper.h"
#include "vyrexidentifier.h"

#include <QTest>
#include <QThread>

using Task = DeviceControlTask;

class TestDeviceControlTaskUsb : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<TessorEmulator> m_player;

    DeviceControlServices usbServices()
    {
        DeviceControlServices services = offlineServices();
        services.usbInterface = USBInterface::instance();
        return services;
    }

private Q_SLOTS:
    void initTestCase()
    {
        UsbSleeper::setSleeper([](int) {});
        BrpEngine::setPortSource([] { return QList<BrpPortRecord>(); });
    }
    void init()
    {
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
        delete USBInterface::instance();
        m_player.reset();
        FTDIEngine::setDriver(nullptr);
    }
    void cleanupTestCase()
    {
        UsbSleeper::setSleeper({});
        BrpEngine::setPortSource({});
    }

    void controllerDiscoveryYieldsAUsbSupply()
    {
        auto *task = new Task({}, QString(), Task::CONTROLLER, Task::DISCOVER_AND_READ, {}, 0, {}, usbServices());
        const QString prefix = QStringLiteral("[APP-TASK] %1, DISCOVER_AND_READ, CONTROLLER ").arg(task->getTaskId());
        TaskOutput c;
        collect(task, &c);
        TaskThread thread(task);
        QTRY_COMPARE(c.ends, 1);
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
        connect(usb, &USBInterface::createdUsbDevice, this, [&](const QString &, quint64 sn) { serial = sn; });
        usb->discoverDevices();
        QVERIFY(serial != 0);
        disconnect(usb, &USBInterface::createdUsbDevice, this, nullptr);

        auto *task = new Task({{serialNumberToString(serial), {}}}, QString(), Task::CONTROLLER, Task::WRITE, {}, 0,
                              {{QStringLiteral("No Such Property"), QStringLiteral("1")}}, usbServices());
        const QString prefix = QStringLiteral("[APP-TASK] %1, WRITE, CONTROLLER ").arg(task->getTaskId());
        int written = 0;
        TaskOutput output;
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
        auto *usbTask = new Task({{QStringLiteral("USB_Device"), {QString::number(serial, 16)}}}, QString(),
                                 Task::CONTROLLER, Task::READ, {}, 0, {}, usbServices());
        TaskOutput networkSeen;
        TaskOutput usbSeen;
        collect(network, &networkSeen);
        collect(usbTask, &usbSeen);
        TaskThread networkThread(network);
        QTRY_VERIFY(networkSeen.log.size() == 1); // started and waiting
        TaskThread usbThread(usbTask);
        QTRY_COMPARE(usbSeen.ends, 1);
        QTest::qWait(200);
        QVERIFY(!usbSeen.usbReads.isEmpty());
        QCOMPARE(networkSeen.ends, 0);
        QVERIFY(networkSeen.usbReads.isEmpty());
        QVERIFY(networkSeen.status.isEmpty());
        QCOMPARE(networkSeen.log.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDeviceControlTaskUsb)
#include "tst_devicecontroltaskusb.moc"

// Quitting the task bus while real device-control tasks are in USB jobs on
// an emulated DMX widget (scripted USB-serial driver): a fixture discovery
// with twenty responders and a fixture write, each held inside one of its
// waits. Quitting aborts them and returns only once their threads have
// ended, so the USB interface and its devices can be deleted right after
// (AddressSanitizer checks that nothing uses them afterwards).
#include "fakeftdidriver.h"
#include "tasktestsupport.h"
#include "widgetemulator.h"

#include "brpengine.h"
#include "ftdiengine.h"
#include "networkactivity.h"
#include "usbinterface.h"
#include "usbsleeper.h"
#include "vyrexidentifier.h"

#include <QPointer>
#include <QTest>

using Task = DeviceControlTask;

namespace {

constexpr int kResponders = 20;

} // namespace

class TestNetworkActivityUsb : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<WidgetEmulator> m_widget;

    static DeviceControlServices usbServices()
    {
        DeviceControlServices services = offlineServices();
        services.usbInterface = USBInterface::instance();
        return services;
    }

private Q_SLOTS:
    void initTestCase()
    {
        BrpEngine::setPortSource([] { return QList<BrpPortRecord>(); });
    }
    void init()
    {
        UsbSleeper::setSleeper([](int) {});
        auto fake = std::make_unique<FakeFtdiDriver>();
        m_widget = WidgetEmulator::withResponders(kResponders);
        fake->addDevice(WidgetEmulator::driverDevice(m_widget));
        FTDIEngine::setDriver(std::move(fake));
        USBInterface::instance()->discoverDevices();
    }
    void cleanup()
    {
        delete USBInterface::instance();
        m_widget.reset();
        FTDIEngine::setDriver(nullptr);
        UsbSleeper::setSleeper({});
    }
    void cleanupTestCase()
    {
        BrpEngine::setPortSource({});
    }

    void quitDuringUsbJobs_data()
    {
        QTest::addColumn<bool>("discovery");
        QTest::addColumn<bool>("write");
        QTest::newRow("fixture discovery") << true << false;
        QTest::newRow("fixture write") << false << true;
        QTest::newRow("discovery and write at once") << true << true;
    }
    void quitDuringUsbJobs()
    {
        QFETCH(bool, discovery);
        QFETCH(bool, write);
        auto bus = std::make_unique<NetworkActivity>();
        QList<QPointer<QObject>> tasks;
        bus->setDeviceControlTaskFactory(
            [&tasks](const QHash<QString, QStringList> &addresses, Task::DeviceType deviceType,
                     Task::DeviceControlType controlType, const QStringList &categories, int propertyListId,
                     const QHash<QString, QString> &properties, const QString &text) {
                auto *task = new Task(addresses, text, deviceType, controlType, categories, propertyListId, properties,
                                      usbServices());
                tasks.append(task);
                return NetworkActivity::CreatedTask{task, task->getTaskId()};
            });
        HeldUsbWaits waits(false);
        UsbSleeper::setSleeper(waits.sleeper());
        const QString device = serialNumberToString(USBInterface::instance()->deviceKeys().value(0));
        if (discovery)
            bus->addDeviceControlTask({}, Task::USB_FIXTURE, Task::DISCOVER, {}, 0, {}, {});
        if (write)
            bus->addDeviceControlTask({{device, {QStringLiteral("7A7000000100"), QStringLiteral("7A7000001211")}}},
                                      Task::USB_FIXTURE, Task::WRITE, {}, 0,
                                      {{QStringLiteral("DMX Address"), QStringLiteral("17")}}, {});
        // Both jobs are inside the widget: one in a wait, the other (if any)
        // in a wait too or queued behind the widget's exchange lock.
        QTRY_VERIFY(waits.holding() >= 1);

        bus->shutdownDeviceControl();

        // Every task thread has ended: no job waits or runs any more, and
        // every task is gone.
        QCOMPARE(waits.holding(), 0);
        for (const QPointer<QObject> &task : std::as_const(tasks))
            QVERIFY(task.isNull());
        // What the tasks used can go now.
        delete USBInterface::instance();
        // Every message the widget got was whole: the abort came between
        // exchanges, never inside one.
        QVERIFY2(m_widget->errors.isEmpty(), qPrintable(m_widget->errors.join(QStringLiteral("; "))));
    }
};

QTEST_GUILESS_MAIN(TestNetworkActivityUsb)
#include "tst_networkactivityusb.moc"

// Two device-control tasks on their own threads and the GUI thread acting on
// them at once, as the task bus does: a network read of many supplies (its
// scan engine starts a reader per address in the task's thread) and a USB
// fixture read on an emulated DMX widget, while the GUI thread pauses and
// resumes both with empty address lists (every address of the scan) and
// sends cancels that name another task. Run under AddressSanitizer and under
// ThreadSanitizer (with ignore_noninstrumented_modules for the queued
// hand-overs inside uninstrumented Qt; see the test's CMakeLists entry).
#include "fakeftdidriver.h"
#include "fakescanreadaccess.h"
#include "tasktestsupport.h"
#include "widgetemulator.h"

#include "brpengine.h"
#include "devicedictionary.h"
#include "ftdiengine.h"
#include "propertymapper.h"
#include "scanenginev2.h"
#include "usbinterface.h"
#include "usbsleeper.h"

#include <QDeadlineTimer>
#include <QTest>

using Task = DeviceControlTask;

namespace {

constexpr int kResponders = 4;
constexpr int kSupplies = 30;
constexpr int kRunBoundMs = 60000;
const QString kCategory = QStringLiteral("output");

} // namespace

class TestDeviceControlTaskThreads : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DeviceDictionary> m_dictionary;
    std::unique_ptr<PropertyMapper> m_mapper;
    std::unique_ptr<FakeScanReadAccess> m_access;

private Q_SLOTS:
    void initTestCase()
    {
        UsbSleeper::setSleeper([](int) {});
        BrpEngine::setPortSource([] { return QList<BrpPortRecord>(); });
        m_dictionary = std::make_unique<DeviceDictionary>(QStringLiteral(":/scanenginetest/DeviceConfigFiles"));
        m_mapper = std::make_unique<PropertyMapper>(QStringLiteral(":/scanenginetest/PropertyMap/PropertyMap.json"),
                                                    QStringLiteral(":/scanenginetest/PropertyMap/KRDMPropertyMap.json"));
        m_access = std::make_unique<FakeScanReadAccess>();
        m_access->setReadAnswer(FakeScanReadAccess::ReadAnswer::Synchronous);
    }
    void cleanupTestCase()
    {
        delete USBInterface::instance();
        FTDIEngine::setDriver(nullptr);
        UsbSleeper::setSleeper({});
        BrpEngine::setPortSource({});
        m_access.reset();
    }

    void twoTasksAndTheGuiThreadAtOnce()
    {
        auto fake = std::make_unique<FakeFtdiDriver>();
        std::shared_ptr<WidgetEmulator> widget = WidgetEmulator::withResponders(kResponders);
        QStringList fixtures;
        for (int i = 0; i < kResponders; ++i)
            fixtures << QString::number(WidgetEmulator::responderUid(i), 16).toUpper();
        fake->addDevice(WidgetEmulator::driverDevice(widget));
        FTDIEngine::setDriver(std::move(fake));
        USBInterface::instance()->discoverDevices();
        const quint64 widgetKey = USBInterface::instance()->deviceKeys().value(0);
        QVERIFY(widgetKey != 0);

        DeviceControlServices services = offlineServices();
        services.usbInterface = USBInterface::instance();
        FakeScanReadAccess *access = m_access.get();
        DeviceDictionary *dictionary = m_dictionary.get();
        PropertyMapper *mapper = m_mapper.get();
        services.createScanEngine = [access, dictionary, mapper](bool limitedBroadcast) {
            return new ScanEngineV2(limitedBroadcast, access, dictionary, mapper);
        };
        QHash<QString, QStringList> supplies;
        for (int i = 0; i < kSupplies; ++i)
            supplies.insert(QStringLiteral("198.18.1.%1").arg(i + 1), {QStringLiteral("00100001")});
        auto *network = new Task(supplies, QString(), Task::NVU, Task::READ, {kCategory}, 0, {}, services);
        auto *usbRead = new Task({{QString::number(widgetKey), fixtures}}, QString(), Task::USB_FIXTURE, Task::READ,
                                 {}, 0, {}, services);
        TaskOutput networkSeen;
        TaskOutput usbSeen;
        collect(network, &networkSeen);
        collect(usbRead, &usbSeen);
        TaskThread networkThread(network);
        TaskThread usbThread(usbRead);

        // The GUI thread, as the bus: pause and resume with empty lists (the
        // scan's every address), and cancels of tasks that are not these.
        const QDeadlineTimer bound(kRunBoundMs);
        int rounds = 0;
        while ((networkSeen.ends < 1 || usbSeen.ends < 1) && !bound.hasExpired()) {
            for (Task *task : {network, usbRead}) {
                task->pause(QStringList());
                task->resume(QStringList());
                task->abortTask(-1);
            }
            ++rounds;
            QCoreApplication::processEvents();
        }
        QCOMPARE(networkSeen.ends, 1);
        QCOMPARE(usbSeen.ends, 1);
        QVERIFY(rounds > 0);
        QCOMPARE(networkSeen.status.last(), QStringLiteral("Ended"));
        QCOMPARE(usbSeen.status.last(), QStringLiteral("Ended"));
        // Every fixture of the USB read reported its DMX address.
        QSet<quint64> addressed;
        for (const auto &read : std::as_const(usbSeen.reads)) {
            if (read.second == QLatin1String("DMX Address"))
                addressed.insert(read.first);
        }
        QCOMPARE(addressed.size(), kResponders);
    }
};

QTEST_GUILESS_MAIN(TestDeviceControlTaskThreads)
#include "tst_devicecontroltaskthreads.moc"

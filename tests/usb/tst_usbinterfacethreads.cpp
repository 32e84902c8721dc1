// The USB interface used from three threads at once, as the program does:
// two task threads (an RDM fixture discovery on a DMX widget, and property
// reads and writes of a Tessor player) and the GUI thread (light output to
// both devices, the device table). Built for the ThreadSanitizer stage: the
// device locks, the table lock and the light output's try-lock must keep
// every exchange whole and race-free. Only direct calls and direct signal
// deliveries cross the threads here.
#include "fakeftdidriver.h"
#include "brpengine.h"
#include "ftdiengine.h"
#include "tessoremulator.h"
#include "usbdevice.h"
#include "usbinterface.h"
#include "usbsleeper.h"
#include "vyrexidentifier.h"
#include "widgetemulator.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

namespace {

constexpr int kResponders = 5;
constexpr int kDiscoveries = 6;
constexpr int kPlayerRounds = 6;
// A held wait gives up after this long even when the test does not release it.
constexpr int kHeldWaitSafetyMs = 20000;
constexpr int kHeldWaitPollMs = 2;

} // namespace

class TestUsbInterfaceThreads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        UsbSleeper::setSleeper([](int) {});
        BrpEngine::setPortSource([] { return QList<BrpPortRecord>(); });
    }
    void cleanupTestCase()
    {
        delete USBInterface::instance();
        FTDIEngine::setDriver(nullptr);
        UsbSleeper::setSleeper({});
        BrpEngine::setPortSource({});
    }

    // Each test builds its own devices.
    void cleanup()
    {
        UsbSleeper::setSleeper([](int) {});
        delete USBInterface::instance();
    }

    // An identify is one command: when the widget is busy with another
    // thread's job it is kept and sent once the widget is free, by the next
    // light output call or by the job as it ends.
    void identifyWhileBusy_data()
    {
        QTest::addColumn<bool>("byJobEnd");
        QTest::addColumn<bool>("on");
        QTest::newRow("on, sent as the discovery ends") << true << true;
        QTest::newRow("on, sent by the next frame") << false << true;
        QTest::newRow("off, sent by the next frame") << false << false;
    }
    void identifyWhileBusy()
    {
        QFETCH(bool, byJobEnd);
        QFETCH(bool, on);
        auto fake = std::make_unique<FakeFtdiDriver>();
        FakeFtdiDriver *driver = fake.get();
        std::shared_ptr<WidgetEmulator> widget = WidgetEmulator::withResponders(1);
        driver->addDevice(WidgetEmulator::driverDevice(widget));
        FTDIEngine::setDriver(std::move(fake));
        USBInterface *usb = USBInterface::instance();
        usb->discoverDevices();
        const quint64 key = usb->deviceKeys().value(0);
        USBDevice *device = usb->findDevice(key);
        QVERIFY(device);
        const quint64 fixture = WidgetEmulator::responderUid(0);
        usb->identifyFixture(key, 1, fixture, !on);
        {
            QMutexLocker lock(&driver->mutex());
            QCOMPARE(widget->responders.at(0).identify, !on);
        }

        // The job's first wait (under the widget's lock) is held until
        // released.
        std::atomic<bool> release{false};
        std::atomic<bool> holding{false};
        std::atomic<bool> held{false};
        UsbSleeper::setSleeper([&](int) {
            if (held.exchange(true))
                return;
            holding = true;
            const QDeadlineTimer safety(kHeldWaitSafetyMs);
            while (!release.load() && !safety.hasExpired())
                QThread::msleep(kHeldWaitPollMs);
        });
        std::thread job([&] {
            if (byJobEnd) {
                usb->discoverFixtures();
                return;
            }
            const std::lock_guard<std::recursive_mutex> lock(device->exchangeMutex());
            UsbSleeper::sleep(1);
        });
        QTRY_VERIFY(holding.load());
        usb->identifyFixture(key, 1, fixture, on);
        {
            QMutexLocker lock(&driver->mutex());
            QCOMPARE(widget->responders.at(0).identify, !on);   // busy: not yet
        }
        release = true;
        job.join();
        UsbSleeper::setSleeper([](int) {});
        if (!byJobEnd)
            usb->sendBufferByPortIndex(key, 1, 0, QByteArray(512, '\0'), 512);
        QMutexLocker lock(&driver->mutex());
        QCOMPARE(widget->responders.at(0).identify, on);
        QVERIFY2(widget->errors.isEmpty(), qPrintable(widget->errors.join(QStringLiteral("; "))));
    }

    void twoTasksAndTheGuiThreadAtOnce()
    {
        auto fake = std::make_unique<FakeFtdiDriver>();
        FakeFtdiDriver *driver = fake.get();
        std::shared_ptr<WidgetEmulator> widget = WidgetEmulator::withResponders(kResponders);
        auto player = std::make_shared<TessorEmulator>();
        player->parameters.insert(7, 2);
        driver->addDevice(WidgetEmulator::driverDevice(widget));
        FakeFtdiDevice playerDevice;
        playerDevice.description = "Tessor 3";
        playerDevice.userArea = QByteArray::fromHex("44332211");
        playerDevice.peer = player;
        driver->addDevice(playerDevice);
        FTDIEngine::setDriver(std::move(fake));

        USBInterface *usb = USBInterface::instance();
        usb->discoverDevices();
        const QList<quint64> keys = usb->deviceKeys();
        QCOMPARE(keys.size(), 2);
        const quint64 widgetKey = widget->serial;
        const quint64 playerKey = 0x11223344;
        QVERIFY(keys.contains(widgetKey));
        QVERIFY(keys.contains(playerKey));

        // What each task thread saw of its own calls (signals are emitted in
        // the calling thread: each thread counts only its own).
        std::atomic<int> wrongDiscoveries{0};
        std::atomic<int> failedWrites{0};
        std::atomic<int> playerReads{0};
        std::atomic<bool> tasksDone{false};
        std::thread::id discoveryThread;
        std::thread::id playerThread;
        QList<quint64> found;
        connect(usb, &USBInterface::signalDiscoveredUSBFixtures, usb,
                [&](quint64, quint8, const QList<quint64> &list) {
                    if (std::this_thread::get_id() == discoveryThread)
                        found = list;
                },
                Qt::DirectConnection);
        connect(usb, &USBInterface::signalPropertyRead, usb,
                [&](quint64 serial, const QString &, const QString &) {
                    if (std::this_thread::get_id() == playerThread && serial == playerKey)
                        ++playerReads;
                },
                Qt::DirectConnection);

        std::thread discovery([&] {
            discoveryThread = std::this_thread::get_id();
            for (int round = 0; round < kDiscoveries; ++round) {
                found.clear();
                usb->discoverFixtures();
                if (found.size() != kResponders)
                    ++wrongDiscoveries;
            }
        });
        std::thread playerTask([&] {
            playerThread = std::this_thread::get_id();
            for (int round = 0; round < kPlayerRounds; ++round) {
                usb->readDeviceProperties({playerKey});
                if (!usb->writeDeviceProperties(playerKey, {{QStringLiteral("Time Zone"), QStringLiteral("GMT +3")}}))
                    ++failedWrites;
            }
        });
        // The GUI thread: light output to both devices and table look-ups
        // until both task threads are done.
        std::thread waiter([&] {
            discovery.join();
            playerTask.join();
            tasksDone = true;
        });
        const QByteArray frame(512, '\x21');
        int frames = 0;
        while (!tasksDone.load() || frames < 100) {
            usb->sendBufferByPortIndex(widgetKey, 1, 0, frame, int(frame.size()));
            usb->sendBufferByPortIndex(playerKey, 1, 0, frame, int(frame.size()));
            QVERIFY(usb->findDevice(widgetKey));
            QCOMPARE(usb->deviceKeys().size(), 2);
            ++frames;
        }
        waiter.join();

        QCOMPARE(wrongDiscoveries.load(), 0);
        QCOMPARE(failedWrites.load(), 0);
        QVERIFY(playerReads.load() > 0);
        QMutexLocker lock(&driver->mutex());
        QVERIFY2(widget->errors.isEmpty(), qPrintable(widget->errors.join(QStringLiteral("; "))));
        QVERIFY2(player->errors.isEmpty(), qPrintable(player->errors.join(QStringLiteral("; "))));
        QCOMPARE(player->parameters.value(7), qint16(3));
    }
};

QTEST_GUILESS_MAIN(TestUsbInterfaceThreads)
#include "tst_usbinterfacethreads.moc"

// One emulated Tessor player shared by the light thread (port data every
// frame) and a task thread (property reads) at once. The device's mutex
// keeps every exchange whole: the emulator sees only whole frames with
// sequence numbers in order, every exchange succeeds, and ThreadSanitizer
// (this test runs in the tsan stage) finds no race.
#include "fakeftdidriver.h"
#include "ftdiengine.h"
#include "tessoremulator.h"
#include "tsrdevice.h"
#include "usbsleeper.h"

#include <QAtomicInt>
#include <QTest>
#include <QThread>

class TestUsbThreads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { UsbSleeper::setSleeper([](int) {}); }
    void cleanupTestCase()
    {
        UsbSleeper::setSleeper({});
        FTDIEngine::setDriver(nullptr);
    }

    void lightAndTaskThreadsShareAPlayer()
    {
        auto fake = std::make_unique<FakeFtdiDriver>();
        FakeFtdiDriver *driver = fake.get();
        FTDIEngine::setDriver(std::move(fake));
        auto player = std::make_shared<TessorEmulator>();
        player->parameters.insert(3, 47);
        player->parameters.insert(4, 25);
        player->parameters.insert(7, 2);
        FakeFtdiDevice device;
        device.description = "Tessor 3";
        device.userArea = QByteArray::fromHex("01000000");
        device.peer = player;
        driver->addDevice(device);
        TsrDevice tessor(FTDIEngine::instance()->listDevices().value(0).first);
        QVERIFY(tessor.isOpen());

        constexpr int kFrames = 200;
        constexpr int kReads = 40;
        QAtomicInt failedFrames;
        QAtomicInt wrongReads;
        QByteArray universe(512, '\0');
        for (int i = 0; i < universe.size(); ++i)
            universe[i] = char(i * 7);

        std::unique_ptr<QThread> light(QThread::create([&] {
            for (int frame = 0; frame < kFrames; ++frame) {
                universe[0] = char(frame);
                if (!tessor.sendBufferByPortIndex(0, 0, reinterpret_cast<const uchar *>(universe.constData()), universe.size()))
                    failedFrames.ref();
            }
        }));
        std::unique_ptr<QThread> task(QThread::create([&] {
            for (int read = 0; read < kReads; ++read) {
                if (tessor.latitudeText() != QLatin1String("47.25") || tessor.timeZoneText() != QLatin1String("GMT +2")
                    || tessor.memoryInfo() != QLatin1String("65,536K/12,288K"))
                    wrongReads.ref();
            }
        }));
        light->start();
        task->start();
        QVERIFY(light->wait(120000));
        QVERIFY(task->wait(120000));

        QCOMPARE(failedFrames.loadRelaxed(), 0);
        QCOMPARE(wrongReads.loadRelaxed(), 0);
        QMutexLocker lock(&driver->mutex());
        QVERIFY2(player->errors.isEmpty(), qPrintable(player->errors.join("; ")));
        QCOMPARE(player->portData.size(), kFrames);
        // open, firmware, the frames and four requests per read round
        QCOMPARE(player->requests.size(), 2 + kFrames + 4 * kReads);
        for (int i = 0; i < player->requests.size(); ++i)
            QCOMPARE(player->requests.at(i).sequence, quint32(i));
    }
};

QTEST_GUILESS_MAIN(TestUsbThreads)
#include "tst_usbthreads.moc"

#include "dmxbytecache.h"
#include "light.h"

#include <QList>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <array>
#include <atomic>
#include <mutex>
#include <thread>

// Device tasks make the lights they discover in their own threads and hand
// them to the GUI thread, which writes frames and deletes lights: every light
// made takes the process-wide byte cache while the GUI thread may write into
// it or delete it with the last light. Run in the ThreadSanitizer stage too;
// the hand-over uses the standard library's mutex and thread, whose
// synchronisation ThreadSanitizer sees (Qt's is not instrumented).
class TestDmxByteCacheThreads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lightsMadeInATaskThreadWhileTheGuiThreadWrites()
    {
        constexpr int kLights = 3000;
        constexpr int kBuffer = 512;
        constexpr int kChannels = 3;
        constexpr int kColours = 2;
        const std::array<ZVColor, kColours> colours {ZVColor::fromRgb(255, 0, 0), ZVColor::fromRgb(0, 64, 255)};
        // The bytes a light made in this thread writes for each colour.
        std::array<QByteArray, kColours> expected;
        for (int turn = 0; turn < kColours; ++turn) {
            std::array<char, kBuffer> bytes {};
            Light reference;
            reference.setLedChemistry(0);
            reference.mixColor(colours[turn], 1);
            reference.writeDmx(bytes.data(), kBuffer);
            expected[turn] = QByteArray(bytes.data(), kChannels);
        }
        QVERIFY(DmxByteCache::current() == nullptr);
        QVERIFY(expected[0] != expected[1]);
        std::mutex lock;
        QList<Light *> handedOver;
        std::atomic<bool> done {false};
        QThread *gui = QThread::currentThread();
        std::thread task([&] {
            for (int i = 0; i < kLights; ++i) {
                auto *light = new Light();
                light->setLedChemistry(0);
                light->moveToThread(gui);
                const std::lock_guard locker(lock);
                handedOver.append(light);
            }
            done = true;
        });
        // A failed check returns early: the thread still ends, and the lights
        // not yet written are deleted.
        const auto finish = qScopeGuard([&] {
            if (task.joinable())
                task.join();
            qDeleteAll(handedOver);
        });
        std::array<char, kBuffer> buffer {};
        int written = 0;
        while (!done || written < kLights) {
            QList<Light *> lights;
            {
                const std::lock_guard locker(lock);
                lights.swap(handedOver);
            }
            for (Light *light : std::as_const(lights)) {
                const int turn = written % kColours;
                light->mixColor(colours[turn], 1);
                light->writeDmx(buffer.data(), kBuffer);
                QCOMPARE(QByteArray(buffer.data(), kChannels), expected[turn]);
                QVERIFY(DmxByteCache::current() != nullptr);
                // The last light leaves: the cache goes with it.
                delete light;
                ++written;
            }
        }
        task.join();
        QCOMPARE(written, kLights);
        QVERIFY(DmxByteCache::current() == nullptr);
    }
};

QTEST_GUILESS_MAIN(TestDmxByteCacheThreads)
#include "tst_dmxbytecachethreads.moc"

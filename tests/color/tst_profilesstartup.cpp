/*
 * Starts six threads that are released together and make their first calls into the catalogue and
 * the database in opposite orders. The main thread then checks that all got one database, layout 6
 * and four channels for profile 38.
 */
#include "colorprofilecatalog.h"
#include "colorprofiledatabase.h"
#include "zvcolor.h"

#include <QList>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

// The profile database and catalogue create each other at start-up. Several
// threads asking at once all wait for one complete pair.
class TestProfilesStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void concurrentFirstUse();
};

void TestProfilesStartup::concurrentFirstUse()
{
    constexpr int kThreads = 6;
    std::atomic<int> ready {0};
    QList<ColorProfileDatabase *> databases(kThreads, nullptr);
    QList<int> layouts(kThreads, 0);
    QList<int> channels(kThreads, 0);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < kThreads; ++i) {
        // The spin on ready holds every thread until all six run, so their first uses overlap as
        // closely as possible.
        threads.emplace_back(QThread::create([&, i] {
            ++ready;
            while (ready.load() < kThreads) {
            }
            // Odd threads reach the database through the catalogue first, even threads directly.
            if (i % 2) {
                layouts[i] = ColorProfileCatalog::profileLayout(38);
                databases[i] = ColorProfileDatabase::instance();
            } else {
                databases[i] = ColorProfileDatabase::instance();
                layouts[i] = ColorProfileCatalog::profileLayout(38);
            }
            // Each thread writes only its own slot, so the lists need no lock.
            channels[i] = int(databases[i]->profile(38, 6, 0)->channelNames().size());
            // A conversion right away sees complete profiles.
            ZVColor::fromRgb(255, 128, 0).toNchannel(6, 38, 0);
        }));
        threads.back()->start();
    }
    for (auto &t : threads)
        QVERIFY(t->wait(30000));
    for (int i = 0; i < kThreads; ++i) {
        QCOMPARE(databases[i], databases[0]);
        QCOMPARE(layouts[i], 6);
        QCOMPARE(channels[i], 4);
    }
}

QTEST_GUILESS_MAIN(TestProfilesStartup)
#include "tst_profilesstartup.moc"

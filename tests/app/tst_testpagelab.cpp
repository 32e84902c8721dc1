// The channel test page inside the real main window against the simulated
// devices, at the real schedule: a port of a discovered supply selected in
// the tree, the Test page shown from the toolbar, a value typed into a cell,
// and the frames the supply receives while the page is current and after it
// is left. Leaving the page for any other page resumes the device-control
// tasks it paused. Every wait is on the window's or the simulator's state.
#include "datasupply.h"
#include "deviceitem.h"
#include "devicemanagementwidget.h"
#include "devicemodel.h"
#include "devicesortfilterproxymodel.h"
#include "dmxmapchannel.h"
#include "dmxmapscene.h"
#include "dmxmapview.h"
#include "light.h"
#include "logfile.h"
#include "mapmodel.h"
#include "networkactivity.h"
#include "solvane.h"
#include "solvaneversion.h"
#include "testpage.h"

#include "dmxmaptestsupport.h"
#include "fakedevicetask.h"
#include "labpeer.h"
#include "mainwindowlab.h"
#include "screenshot.h"
#include "scriptedprompter.h"
#include "testpreferences.h"
#include "vyrexsimpeer.h"
#include "windowdriver.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <algorithm>

using namespace DmxMapTest;

namespace {

constexpr quint64 kSupplyUid = 0x00120001;
constexpr int kFixtureCount = 4;
// The channel the test types into (0-based) and its value.
constexpr int kChannel = 1;
constexpr int kValue = 200;
// The light-control task sends the page's frame on a timer of 25 ms: 40
// frames a second.
constexpr int kFrameIntervalMs = 25;
// The ticks of that timer followed to the supply: two seconds' worth at that
// rate, however long the machine takes to run them.
constexpr int kFollowedFrames = 80;
// How long the supply is watched for frames after the page is left.
constexpr double kWatchSeconds = 0.5;
constexpr int kFirstFakeTaskId = 9000;

} // namespace

class TestTestPageLab : public MainWindowLab::Fixture
{
    Q_OBJECT

public:
    TestTestPageLab() : Fixture(kSupplyUid) {}

private:
    int m_nextFakeTaskId = kFirstFakeTaskId;

    TestPage *testPage() const { return m_window->findChild<TestPage *>(QStringLiteral("testPage")); }
    DmxMapView *mapView() const { return testPage()->findChild<DmxMapView *>(QStringLiteral("m_mapView")); }

    // Light-data frames to the supply with the value at the channel.
    QList<QJsonObject> valueFrames() const { return framesWithValue(kChannel, kValue); }

    // How many of those the supply received between two marks of the
    // light-control task.
    qsizetype valueFramesBetween(const MainWindowLab::TaskMark &from, const MainWindowLab::TaskMark &to) const
    {
        const QList<QJsonObject> frames = valueFrames();
        return std::count_if(frames.cbegin(), frames.cend(), [&](const QJsonObject &record) {
            const quint32 sequence = MainWindowLab::recordSequence(record);
            return sequence > from.sequence && sequence < to.sequence;
        });
    }

private Q_SLOTS:
    void initTestCase() { openWindow(e2eConfiguration()); }

    void cleanup() { saveShotOnFailure(); }

    void cleanupTestCase()
    {
        NetworkActivity::instance()->setDeviceControlTaskFactory({});
        closeWindow();
    }

    void discoverTheSupplyAndItsFixtures()
    {
        discoverSupplyAndFixtures(kFixtureCount);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_prompter->unexpected().isEmpty());
    }

    void testPageDrivesThePort()
    {
        step(QStringLiteral("select-port"));
        const QModelIndex port = proxy()->index(0, 0, supplyIndex());
        QCOMPARE(port.data(ItemTypeRole).toInt(), DeviceItemType::Port);
        click(port);
        const QList<std::pair<quint64, int>> selected{{kSupplyUid, 0}};
        QCOMPARE(m_window->selectedDataSupplyPorts(), selected);

        step(QStringLiteral("show-test-page"));
        showPage("actionTest");
        QCOMPARE(currentPage(), 2);
        QVERIFY(testPage()->isActive());
        QCOMPARE(testPage()->outputPorts(), TestPage::PortSet({{kSupplyUid, 0}}));
        // The port the page drives is marked in the tree.
        QVERIFY(m_window->devicePanel()->getDeviceModel()->findIndexById(kSupplyUid)
                    .data(AddressableStateRole).toInt() != 0);
        DmxMapScene *scene = testPage()->scene();
        QCOMPARE(scene->gridGroups().size(), 512);
        QVERIFY(mapView()->isVisible());

        step(QStringLiteral("type-value"));
        m_simulator->clearRecords();
        typeValue(*mapView(), scene->gridCell(kChannel), QString::number(kValue));
        QTest::mouseClick(mapView()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          pointOnCell(*mapView(), scene->gridCell(kChannel + 2)));
        QCOMPARE(scene->gridCell(kChannel)->userValue(), quint32(kValue));
        QVERIFY(scene->gridCell(kChannel + 2)->isSelected());
        saveShot(m_window.get(), QStringLiteral("test-page-value-typed"));

        step(QStringLiteral("frames"));
        // The task's frame timer sends the page's frame to the port once a
        // tick, and reports each frame it sends. Followed between two marks
        // of the light-control task over the time-outs of the timer itself,
        // so neither the machine's load nor the task's lag changes what is
        // counted.
        QSignalSpy sent(NetworkActivity::instance(), &NetworkActivity::signalLightControlTaskStart);
        const auto sentCount = [&sent] { return sent.count(); };
        QVERIFY2(QTest::qWaitFor([this] { return !valueFrames().isEmpty(); }, Lab::kWaitMs),
                 qPrintable(describeRecords()));
        const LightControlLab::FrameTicks timeouts(MainWindowLab::lightControlTask());
        QVERIFY2(timeouts.isCounting(), "the light-control task's frame timer is counted");
        const MainWindowLab::TaskMark from = MainWindowLab::markLightControl(&timeouts, sentCount);
        QVERIFY(from.isValid());
        QCOMPARE(from.frameInterval, kFrameIntervalMs);
        QVERIFY(QTest::qWaitFor([&] { return timeouts.count() >= from.frameTicks + kFollowedFrames; },
                                Lab::kWaitMs * 2));
        const MainWindowLab::TaskMark to = MainWindowLab::markLightControl(&timeouts, sentCount);
        QVERIFY(to.isValid());
        QCOMPARE(to.frameInterval, kFrameIntervalMs);
        const qsizetype ticks = qsizetype(to.frameTicks - from.frameTicks);
        const qsizetype reported = to.counted - from.counted;
        // The supply has received what the task sent before its second mark
        // once a later frame with the value is recorded.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QList<QJsonObject> frames = valueFrames();
                return !frames.isEmpty() && MainWindowLab::recordSequence(frames.last()) > to.sequence;
            },
            Lab::kWaitMs));
        // One frame with the value per time-out of the timer, and one
        // reported per frame: a tick that sends nothing, or a timer that
        // sends on every other tick, leaves fewer frames than time-outs
        // whatever the machine's speed (the count and the marks are taken on
        // the task's thread, between its ticks: no frame is in flight at
        // either mark).
        QCOMPARE(valueFramesBetween(from, to), ticks);
        QCOMPARE(reported, ticks);
        // A timer of 25 ms never ticks more often than that, however late
        // it runs: its ticks are due at least 25 ms apart (at most one more
        // than the marks' distance over 25 ms fall between them), and at most
        // one that was due before the first mark is still pending there.
        const double allowed = (to.time - from.time) * 1000.0 / kFrameIntervalMs + 2;
        QVERIFY2(ticks <= allowed, qPrintable(QStringLiteral("%1 frames where %2 were allowed").arg(ticks).arg(allowed)));
        saveShot(m_window.get(), QStringLiteral("test-page-sending"));

        step(QStringLiteral("leave-to-settings"));
        showPage("actionSettings");
        QCOMPARE(currentPage(), 0);
        expectNoFrameAfterLeaving([this] { return valueFrames(); }, kWatchSeconds);
    }

    // The test page pauses the device-control tasks that talk to the supply
    // while it is current; leaving it for the address or the effects page
    // resumes them, as leaving it for the settings page does.
    void leavingTheTestPageResumesDeviceControl_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("address page") << QByteArray("actionAddress");
        QTest::newRow("effects page") << QByteArray("actionEffects");
        QTest::newRow("settings page") << QByteArray("actionSettings");
    }

    void leavingTheTestPageResumesDeviceControl()
    {
        QFETCH(QByteArray, target);
        step(QStringLiteral("resume-") + QString::fromLatin1(target));
        showPage("actionSettings");
        m_window->devicePanel()->expandAll();
        click(proxy()->index(0, 0, supplyIndex()));
        const QList<std::pair<quint64, int>> selected{{kSupplyUid, 0}};
        QCOMPARE(m_window->selectedDataSupplyPorts(), selected);
        NetworkActivity *bus = NetworkActivity::instance();
        FakeTaskFactory tasks(m_nextFakeTaskId++);
        bus->setDeviceControlTaskFactory(tasks.factory());
        // A scan of another address that runs while the page is shown.
        const int id = bus->addDeviceControlTask({{QStringLiteral("198.18.0.250"), {}}}, DeviceControlTask::NVU,
                                                 DeviceControlTask::READ, {}, 0, {}, {});
        bus->setDeviceControlTaskFactory({});
        QVERIFY(QTest::qWaitFor([&] { return tasks.task(id) && tasks.task(id)->started(); }, Lab::kWaitMs));
        FakeDeviceTask *task = tasks.task(id);

        showPage("actionTest");
        QCOMPARE(currentPage(), 2);
        const QStringList paused{supplyAddress()};
        QVERIFY(QTest::qWaitFor([&] { return !task->pauses().isEmpty() && task->pauses().last() == paused; },
                                Lab::kWaitMs));
        const qsizetype resumed = task->resumes().size();

        showPage(target.constData());
        QVERIFY(currentPage() != 2);
        QVERIFY(QTest::qWaitFor([&] { return task->resumes().size() > resumed; }, Lab::kWaitMs));
        saveShot(m_window.get(), QStringLiteral("left-test-page-for-") + QString::fromLatin1(target));
        Q_EMIT task->signalEnd(id);
        QVERIFY(QTest::qWaitFor([&] { return !tasks.task(id); }, Lab::kWaitMs));
        showPage("actionSettings");
    }
};

QTEST_MAIN(TestTestPageLab)
#include "tst_testpagelab.moc"

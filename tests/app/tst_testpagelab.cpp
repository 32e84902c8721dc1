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
// A frame every 25 ms: 80 in the two seconds counted, give or take ten.
constexpr double kCountSeconds = 2.0;
constexpr int kMinFrames = 70;
constexpr int kMaxFrames = 90;
// After the page is left no frame with the value arrives later than this.
constexpr double kStopSeconds = 0.2;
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
    QList<double> valueFrameTimes() const { return frameTimesWithValue(kChannel, kValue); }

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
        QVERIFY2(QTest::qWaitFor([this] { return !valueFrameTimes().isEmpty(); }, Lab::kWaitMs),
                 qPrintable(describeRecords()));
        const double first = valueFrameTimes().first();
        QVERIFY(QTest::qWaitFor([&] { return valueFrameTimes().last() >= first + kCountSeconds; },
                                Lab::kWaitMs * 2));
        const QList<double> times = valueFrameTimes();
        const auto counted = std::count_if(times.cbegin(), times.cend(),
                                           [first](double t) { return t < first + kCountSeconds; });
        QVERIFY2(counted >= kMinFrames && counted <= kMaxFrames, qPrintable(QString::number(counted)));
        saveShot(m_window.get(), QStringLiteral("test-page-sending"));

        step(QStringLiteral("leave-to-settings"));
        showPage("actionSettings");
        const double left = MainWindowLab::now();
        QCOMPARE(currentPage(), 0);
        expectNoFrameAfterLeaving([this] { return valueFrameTimes(); }, left, kStopSeconds);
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

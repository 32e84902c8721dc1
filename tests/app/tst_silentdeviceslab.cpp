// A supply that went silent, in the real main window inside the lab: the
// simulated supply of tests/app/e2e-devices.json is discovered, then started
// again so that it takes every datagram and answers none (switched off, as
// the wire sees it). A read of it (Alt+D) ends its activity row in the error
// state with no spinner left; a discovery on its network (Alt+E) ends as it
// always does, its row says that no device answered, and the tree keeps the
// devices it listed.
//
// The device library runs at a fifth of the real schedule and the panel's
// row timers run on the manual clock. With SOLVANE_REAL_SCHEDULE=1 in the
// environment everything runs at the real schedule (CTest runs the discovery
// that way, end to end).
#include "activitymonitoritem.h"
#include "activitymonitormodel.h"
#include "deviceclock.h"
#include "deviceitem.h"
#include "devicemanagementwidget.h"
#include "devicemodel.h"
#include "devicesortfilterproxymodel.h"
#include "networkactivity.h"
#include "solvane.h"

#include "activityrows.h"
#include "labpeer.h"
#include "mainwindowlab.h"
#include "manualclock.h"
#include "screenshot.h"
#include "scriptedprompter.h"
#include "vyrexsimpeer.h"
#include "windowdriver.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

namespace {

constexpr quint64 kSupplyUid = 0x00120001;
// The schedule the device library runs at, unless the real one is asked for.
constexpr double kFastTimeScale = 0.2;
// A read of the silent supply ends after its resends: about 76 s at the
// real schedule.
constexpr int kSilentReadRealMs = 100000;
// The discovery listens 6 s at the real schedule.
constexpr int kDiscoveryRealMs = 15000;
// An ended row goes this long after its end.
constexpr int kRowRemovalMs = 3000;
// One datagram sent, and three resends, per unanswered read request.
constexpr int kSendsPerUnansweredRequest = 4;
const QString kNoDeviceAnswered = QStringLiteral("No device answered.");

bool realSchedule()
{
    return qEnvironmentVariableIntValue("SOLVANE_REAL_SCHEDULE") == 1;
}

// Screenshots of the run at the real schedule keep their own names.
QString shotName(const QString &step)
{
    return realSchedule() ? step + QStringLiteral("-real-schedule") : step;
}

int scheduledMs(int realMs)
{
    return realSchedule() ? realMs : int(realMs * kFastTimeScale);
}

bool isType(const QJsonObject &record, const char *type)
{
    return record.value(QStringLiteral("type_name")).toString() == QLatin1String(type);
}

} // namespace

class TestSilentDevicesLab : public MainWindowLab::Fixture
{
    Q_OBJECT

public:
    TestSilentDevicesLab() : Fixture(kSupplyUid) {}

private:
    ManualClock m_clock{100000};

    ActivityMonitorModel *activity() const { return m_window->devicePanel()->getActivityModel(); }
    ActivityMonitorItem *taskRow(int taskId) const { return activity()->findTaskItem(taskId); }

    // The names of the tree's rows below the lab network, in order.
    QStringList networkRows() const
    {
        QStringList names;
        const QModelIndex network = networkRow(Lab::env(QStringLiteral("NET0_IFACE")));
        for (int row = 0; row < proxy()->rowCount(network); ++row)
            names << proxy()->index(row, 0, network).data().toString();
        return names;
    }

    // Lets the rows of ended tasks go: on the manual clock at once, at the
    // real schedule by waiting.
    void clearEndedRows()
    {
        if (realSchedule()) {
            QVERIFY(QTest::qWaitFor([&] { return activity()->getTasksItem()->childCount() == 0; },
                                    kRowRemovalMs * 3));
            return;
        }
        m_clock.advance(kRowRemovalMs);
        QCOMPARE(activity()->getTasksItem()->childCount(), 0);
    }

    // Presses Alt+key and waits for the one task it starts to end; its id.
    int runTask(Qt::Key key, int realMs)
    {
        const qsizetype before = m_started.count();
        press(key);
        int id = -1;
        [&] {
            QVERIFY(QTest::qWaitFor([&] { return m_started.count() > before; }, Lab::kWaitMs));
            QCOMPARE(m_started.count(), before + 1);
            id = m_started.constLast().at(0).toInt();
            QVERIFY2(QTest::qWaitFor([&] { return m_ended.count() == m_started.count(); },
                                     scheduledMs(realMs) + Lab::kWaitMs),
                     qPrintable(describeRecords()));
        }();
        return id;
    }

private Q_SLOTS:
    void initTestCase()
    {
        DeviceClock::setSystemTimeScale(realSchedule() ? 1.0 : kFastTimeScale);
        openWindow(e2eConfiguration());
        if (QTest::currentTestFailed())
            return;
        if (!realSchedule())
            m_window->devicePanel()->setClock(&m_clock);

        step(QStringLiteral("discover-the-supply"));
        click(networkRow(Lab::env(QStringLiteral("NET0_IFACE"))));
        press(Qt::Key_E);
        QVERIFY(QTest::qWaitFor([&] { return supplyIndex().isValid(); }, scheduledMs(kDiscoveryRealMs)));
        QVERIFY(waitForTasks());
        QCOMPARE(supplyIndex().data(DeviceStateRole).toInt(), 2);
        clearEndedRows();

        step(QStringLiteral("switch-off-the-supply"));
        m_simulator->stop();
        QVERIFY2(m_simulator->start(Lab::env(QStringLiteral("PEER1_NS")), e2eConfiguration(),
                                    {QStringLiteral("--drop-all")}),
                 qPrintable(m_simulator->errorText()));
        QVERIFY(m_prompter->unexpected().isEmpty());
    }

    void cleanup() { saveShotOnFailure(); }

    void cleanupTestCase() { closeWindow(); }

    // Alt+D on the silent supply: every request goes out with its resends and
    // none is answered; the read ends in error ("Property Read Failed"), and
    // its row shows it ended: the error icon on the row and on the reading
    // phase, no spinner anywhere. The row waits for the user.
    void aReadOfTheSilentSupplyEndsItsRow()
    {
        step(QStringLiteral("read-the-silent-supply"));
        m_simulator->clearRecords();
        m_prompter->answerMessage(QMessageBox::Ok);
        const qsizetype asked = m_prompter->asked().size();
        click(supplyIndex());
        const int id = runTask(Qt::Key_D, kSilentReadRealMs);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QTest::qWaitFor([&] { return m_prompter->asked().size() > asked; }, Lab::kWaitMs));
        QCOMPARE(m_prompter->asked().constLast().title, QStringLiteral("Property Read Failed"));

        ActivityMonitorItem *row = taskRow(id);
        QVERIFY(row);
        QCOMPARE(row->getText(), QStringLiteral("Reading from all devices"));
        QCOMPARE(row->getState(), int(ActivityMonitorItem::Failed));
        QCOMPARE(ActivityRows::iconName(row->getStatusIcon()), QStringLiteral("task-error.svg"));
        QCOMPARE(ActivityRows::phaseLines(row), QStringList{QStringLiteral("Reading device properties:5:task-error.svg")});
        QCOMPARE(ActivityRows::spinningRows(activity()->getRootItem()), QStringList());
        saveShot(m_window.get(), shotName(QStringLiteral("silent-read-ended")));

        // What reached the supply: requests only, each sent again until its
        // resends ran out.
        const QList<QJsonObject> records = m_simulator->records();
        QHash<int, int> sendsBySequence;
        for (const QJsonObject &record : records) {
            if (record.value(QStringLiteral("dst")).toString() == supplyAddress() && !MainWindowLab::isLightData(record))
                ++sendsBySequence[record.value(QStringLiteral("sequence")).toInt()];
        }
        QVERIFY2(sendsBySequence.size() > 1, qPrintable(describeRecords()));
        for (auto it = sendsBySequence.cbegin(); it != sendsBySequence.cend(); ++it)
            QVERIFY2(it.value() == kSendsPerUnansweredRequest,
                     qPrintable(QStringLiteral("request %1 sent %2 times").arg(it.key()).arg(it.value())));

        // The error row waits for the user.
        if (!realSchedule())
            m_clock.advance(kRowRemovalMs * 3);
        QCOMPARE(taskRow(id), row);
        QCOMPARE(row->getState(), int(ActivityMonitorItem::Failed));
        QVERIFY(m_prompter->unexpected().isEmpty());
    }

    // Alt+E on the network of the silent supply: one discovery goes out and
    // nothing answers; the task ends "Ended" as always, its row says that no
    // device answered until it goes, and the tree keeps what it listed.
    void aDiscoveryNoDeviceAnsweredSaysSo()
    {
        step(QStringLiteral("discover-the-silent-network"));
        const QStringList before = networkRows();
        QVERIFY(!before.isEmpty());
        m_simulator->clearRecords();
        click(networkRow(Lab::env(QStringLiteral("NET0_IFACE"))));
        QSignalSpy statuses(NetworkActivity::instance(), &NetworkActivity::signalTaskStatus);
        const int id = runTask(Qt::Key_E, kDiscoveryRealMs);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(statuses.count() > 0);
        QCOMPARE(statuses.constLast().at(0).toInt(), id);
        QCOMPARE(statuses.constLast().at(1).toString(), QStringLiteral("Ended"));

        QVERIFY(QTest::qWaitFor([&] { return taskRow(id) && taskRow(id)->getStatusText() == kNoDeviceAnswered; },
                                Lab::kWaitMs));
        ActivityMonitorItem *row = taskRow(id);
        QCOMPARE(row->getText(), QStringLiteral("Discovering and reading NVU devices"));
        QCOMPARE(row->getState(), int(ActivityMonitorItem::Ended));
        const QStringList spinning = ActivityRows::spinningRows(activity()->getRootItem());
        QVERIFY2(spinning.isEmpty(), qPrintable(spinning.join(QStringLiteral(", "))));
        QCOMPARE(networkRows(), before);
        QVERIFY(supplyIndex().isValid());
        saveShot(m_window.get(), shotName(QStringLiteral("discovery-no-device-answered")));

        // One discovery (after its port-output syncs), and no request to the
        // supply.
        QCOMPARE(m_simulator->countRecords([](const QJsonObject &record) { return isType(record, "Discovery"); }), 1);
        QVERIFY2(m_simulator->countRecords([](const QJsonObject &record) {
                     return !isType(record, "Discovery") && !isType(record, "PortOutSync") && !MainWindowLab::isLightData(record);
                 }) == 0,
                 qPrintable(describeRecords()));

        // The row goes as any ended row does.
        if (realSchedule())
            QVERIFY(QTest::qWaitFor([&] { return !taskRow(id); }, kRowRemovalMs * 3));
        else
            m_clock.advance(kRowRemovalMs);
        QVERIFY(!taskRow(id));
        QVERIFY(m_prompter->unexpected().isEmpty());
    }
};

QTEST_MAIN(TestSilentDevicesLab)
#include "tst_silentdeviceslab.moc"

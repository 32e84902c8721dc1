#pragma once

// What the lab tests of the main window share: the program's look, the
// simulated supply and the window opened on it, rows of the device tree by
// device uid, the page shown, the wait until every device task started so far
// has ended, discovering and reading the lab's supply as a user does, and the
// check that no light data reached the supply after a page was left.
#include "devicemanagementwidget.h"
#include "devicemodel.h"
#include "devicesortfilterproxymodel.h"
#include "labpeer.h"
#include "lightcontrolmark.h"
#include "lightcontroltask.h"
#include "logfile.h"
#include "networkactivity.h"
#include "screenshot.h"
#include "scriptedprompter.h"
#include "solvane.h"
#include "solvaneresources.h"
#include "solvaneversion.h"
#include "startup.h"
#include "testpreferences.h"
#include "vyrexsimpeer.h"
#include "windowdriver.h"

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <memory>

namespace MainWindowLab {

// The program's fonts and style sheet, as it applies them at start, so the
// screenshots show what a user sees.
inline bool applyProgramLook()
{
    loadApplicationFonts(AppResources::kFontFolder);
    return applyStyleSheet(AppResources::kStyleSheet);
}

// The tree row of a supply or fixture, through the panel's proxy.
inline QModelIndex rowOf(const Solvane *window, quint64 uid)
{
    return window->devicePanel()->getProxyModel()->mapFromSource(
        window->devicePanel()->getDeviceModel()->findIndexById(uid));
}

inline int currentPage(const Solvane *window)
{
    return window->findChild<QStackedWidget *>(QStringLiteral("stackedWidgetPages"))->currentIndex();
}

inline bool waitForTasks(const QSignalSpy &started, const QSignalSpy &ended)
{
    return QTest::qWaitFor([&] { return started.count() > 0 && ended.count() == started.count(); },
                           Lab::kWaitMs * 4);
}

// When the simulator recorded a datagram, and the same clock now, in seconds.
inline double recordTime(const QJsonObject &record)
{
    return record.value(QStringLiteral("time")).toDouble();
}

inline double now()
{
    return QDateTime::currentMSecsSinceEpoch() / 1000.0;
}

// Marks of the program's light-control task (tests/lab/lightcontrolmark.h).
using TaskMark = LightControlLab::TaskMark;

inline LightControlTask *lightControlTask()
{
    return NetworkActivity::instance()->lightControlTask();
}

// The mark of the light-control task now; invalid when it did not come back
// within the wait. `ticks`, if given, counts the task's frame timer;
// `count`, if given, runs on the test's thread when the mark comes back
// (never after this returns).
inline TaskMark markLightControl(const LightControlLab::FrameTicks *ticks = nullptr,
                                 const std::function<qsizetype()> &count = {})
{
    return LightControlLab::mark(lightControlTask(), ticks, count);
}

inline quint32 recordSequence(const QJsonObject &record)
{
    return quint32(record.value(QStringLiteral("sequence")).toDouble());
}

// A light-data datagram the simulator recorded: DMX out or port out.
inline bool isLightData(const QJsonObject &record)
{
    const QString type = record.value(QStringLiteral("type_name")).toString();
    return type == QLatin1String("DMXOut") || type == QLatin1String("PortOut");
}

// The channel data a frame to a supply carries: a DMX frame's follows its
// port, flags, timer, universe and the DMX start code, to the end of the
// datagram; a port output's follows its universe, port, flags, length and
// start code and is as long as its length says. Empty for anything but such
// a frame.
inline QByteArray frameData(const QJsonObject &record)
{
    constexpr int kHeaderSize = 12;
    constexpr int kDmxOutFields = 8 + 1;
    constexpr int kPortOutFields = 12;
    constexpr int kPortOutLengthOffset = kHeaderSize + 8;
    const QString type = record.value(QStringLiteral("type_name")).toString();
    const QByteArray datagram = QByteArray::fromHex(record.value(QStringLiteral("hex")).toString().toLatin1());
    if (type == QLatin1String("DMXOut"))
        return datagram.size() > kHeaderSize + kDmxOutFields ? datagram.mid(kHeaderSize + kDmxOutFields) : QByteArray();
    if (type != QLatin1String("PortOut") || datagram.size() < kHeaderSize + kPortOutFields)
        return {};
    const int length = quint8(datagram.at(kPortOutLengthOffset)) | quint8(datagram.at(kPortOutLengthOffset + 1)) << 8;
    return datagram.mid(kHeaderSize + kPortOutFields, length);
}

// The value a light-data frame to a supply carries at a channel (0-based),
// -1 for anything but such a frame or a channel past its data.
inline int frameValue(const QJsonObject &record, int channel)
{
    const QByteArray data = frameData(record);
    return channel >= 0 && channel < data.size() ? quint8(data.at(channel)) : -1;
}

// The 1-based port a light-data frame is for: a DMX frame drives the
// supply's first port, a port output names its port after the universe;
// -1 for anything else.
inline int framePort(const QJsonObject &record)
{
    constexpr int kPortOffset = 12 + 4;
    const QString type = record.value(QStringLiteral("type_name")).toString();
    if (type == QLatin1String("DMXOut"))
        return 1;
    if (type != QLatin1String("PortOut"))
        return -1;
    const QByteArray datagram = QByteArray::fromHex(record.value(QStringLiteral("hex")).toString().toLatin1());
    return datagram.size() > kPortOffset ? quint8(datagram.at(kPortOffset)) : -1;
}

// The test object of a window lab test: the main window on the simulated
// supply of the lab's first peer, and the steps a user takes in it. A check
// that fails in a step returns from that step; the test slot then tests
// QTest::currentTestFailed().
class Fixture : public QObject
{
protected:
    explicit Fixture(quint64 supplyUid) : m_supplyUid(supplyUid) {}

    std::unique_ptr<TestPreferences> m_preferences;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<VyrexSimPeer> m_simulator;
    std::unique_ptr<Solvane> m_window;
    QString m_step;
    QSignalSpy m_started{NetworkActivity::instance(), &NetworkActivity::signalDeviceControlTaskStart};
    QSignalSpy m_ended{NetworkActivity::instance(), &NetworkActivity::signalDeviceControlTaskEnded};

    QTreeView *tree() const { return m_window->devicePanel()->getTreeView(); }
    QAbstractItemModel *proxy() const { return tree()->model(); }
    int currentPage() const { return MainWindowLab::currentPage(m_window.get()); }
    QModelIndex supplyIndex() const { return rowOf(m_window.get(), m_supplyUid); }
    QModelIndex networkRow(const QString &name) const { return WindowDriver::topRowNamed(proxy(), name); }
    QString supplyAddress() const { return Lab::env(QStringLiteral("PEER1_ADDR")); }

    // The first supply of the window tests' device file, at the lab peer's
    // address; empty when the file cannot be read.
    QJsonObject e2eSupply() const
    {
        QFile file(QStringLiteral(E2E_DEVICES));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QJsonObject supply = QJsonDocument::fromJson(file.readAll())
                                 .object()
                                 .value(QStringLiteral("supplies"))
                                 .toArray()
                                 .at(0)
                                 .toObject();
        if (!supply.isEmpty())
            supply.insert(QStringLiteral("address"), supplyAddress());
        return supply;
    }

    // The simulator's configuration with that supply alone; empty when the
    // device file cannot be read.
    QJsonObject e2eConfiguration() const
    {
        const QJsonObject supply = e2eSupply();
        return supply.isEmpty() ? QJsonObject() : QJsonObject{{QStringLiteral("supplies"), QJsonArray{supply}}};
    }

    // One EEPROM byte the supply was told to write into a fixture.
    struct EepromWrite
    {
        quint64 serial;
        int address;
        int value;
    };

    // The EEPROM bytes the supply was told to write into fixtures, in the
    // order received (command frames of DMX data to the command universe,
    // start code 0x8B: parameter code, checksum, address, count, serial,
    // value, big-endian).
    QList<EepromWrite> eepromWriteRecords() const
    {
        static const QByteArray kCommand = QByteArray::fromHex("ffffffff8b");
        QList<EepromWrite> writes;
        for (const QJsonObject &record : m_simulator->records()) {
            if (record.value(QStringLiteral("type_name")).toString() != QLatin1String("DMXOut"))
                continue;
            const QByteArray datagram = QByteArray::fromHex(record.value(QStringLiteral("hex")).toString().toLatin1());
            const qsizetype at = datagram.indexOf(kCommand);
            if (at < 0 || datagram.size() < at + kCommand.size() + 11)
                continue;
            const auto byte = [&](int offset) { return quint8(datagram.at(at + kCommand.size() + offset)); };
            const quint64 serial = quint64(byte(6)) << 24 | quint64(byte(7)) << 16 | quint64(byte(8)) << 8 | byte(9);
            writes.append({serial, byte(2) << 8 | byte(3), byte(10)});
        }
        return writes;
    }

    // What the simulator received, by kind and destination, and the end of
    // the last light data: shown when an expected frame did not come.
    QString describeRecords() const
    {
        QMap<QString, int> kinds;
        QString lastFrame;
        for (const QJsonObject &record : m_simulator->records()) {
            const QString kind = record.value(QStringLiteral("type_name")).toString();
            ++kinds[kind + QLatin1Char('@') + record.value(QStringLiteral("dst")).toString()];
            if (isLightData(record))
                lastFrame = record.value(QStringLiteral("hex")).toString().right(kShownHex);
        }
        QStringList texts;
        for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
            texts << QStringLiteral("%1 x%2").arg(it.key()).arg(it.value());
        return texts.join(QStringLiteral(", ")) + QStringLiteral("; last frame ") + lastFrame;
    }

    // The light-data frames to the supply carrying `value` at `channel`, as
    // recorded.
    QList<QJsonObject> framesWithValue(int channel, int value) const
    {
        QList<QJsonObject> frames;
        for (const QJsonObject &record : m_simulator->records()) {
            if (record.value(QStringLiteral("dst")).toString() == supplyAddress()
                && frameValue(record, channel) == value)
                frames << record;
        }
        return frames;
    }

    // When those frames were recorded.
    QList<double> frameTimesWithValue(int channel, int value) const
    {
        QList<double> times;
        for (const QJsonObject &record : framesWithValue(channel, value))
            times << recordTime(record);
        return times;
    }

    void step(const QString &name)
    {
        m_step = name;
        qInfo("step: %s", qPrintable(name));
    }

    void click(const QModelIndex &index, Qt::KeyboardModifiers modifiers = {})
    {
        WindowDriver::clickRow(tree(), index, m_step, modifiers);
    }

    void press(Qt::Key key) { WindowDriver::pressAlt(m_window.get(), key); }

    void showPage(const char *actionName) { WindowDriver::showPage(m_window.get(), actionName); }

    bool waitForTasks() { return MainWindowLab::waitForTasks(m_started, m_ended); }

    // The program's look and names, the simulator serving `devices` on the
    // lab's first peer, and the main window shown, on fresh preferences that
    // hold `preferences`.
    void openWindow(const QJsonObject &devices, const QMap<QString, QVariant> &preferences = {})
    {
        QVERIFY2(Lab::missingLabReason().isEmpty(), qPrintable(Lab::missingLabReason()));
        QCoreApplication::setOrganizationName(SolvaneVersion::kOrganisationName);
        QCoreApplication::setApplicationName(SolvaneVersion::kProductName);
        QVERIFY(applyProgramLook());
        m_preferences = std::make_unique<TestPreferences>(preferences);
        m_simulator = std::make_unique<VyrexSimPeer>();
        QVERIFY(!devices.isEmpty());
        QVERIFY2(m_simulator->start(Lab::env(QStringLiteral("PEER1_NS")), devices),
                 qPrintable(m_simulator->errorText()));
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_window = std::make_unique<Solvane>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // After a failed test: the window as it was, named for the step.
    void saveShotOnFailure()
    {
        if (QTest::currentTestFailed() && m_window)
            saveShot(m_window.get(), QStringLiteral("failed-") + m_step);
    }

    void closeWindow()
    {
        m_window.reset();
        m_prompter.reset();
        m_simulator.reset();
        m_preferences.reset();
        LogFile::resetForTest();
    }

    // Discovers the supply on the lab's first network and then its fixtures
    // (Alt+E on the network's row, Alt+L on the supply) and waits until the
    // tree lists `fixtures` fixtures under the supply and every task started
    // has ended.
    void discoverSupplyAndFixtures(int fixtures)
    {
        const auto fixtureCount = [&] { return WindowDriver::grandchildCount(proxy(), supplyIndex()); };
        step(QStringLiteral("discover"));
        click(networkRow(Lab::env(QStringLiteral("NET0_IFACE"))));
        press(Qt::Key_E);
        QVERIFY(QTest::qWaitFor([&] { return supplyIndex().isValid(); }, Lab::kWaitMs * 2));
        QVERIFY(waitForTasks());

        step(QStringLiteral("discover-fixtures"));
        click(supplyIndex());
        press(Qt::Key_L);
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         m_window->devicePanel()->expandAll();
                         return fixtureCount() == fixtures;
                     },
                     Lab::kWaitMs * 2),
                 qPrintable(QStringLiteral("fixtures %1").arg(fixtureCount())));
        QVERIFY(waitForTasks());
    }

    // Reads the device of a tree row (Alt+D) and waits until the read, and
    // every task it started, has ended. Returns how many tasks it started.
    qsizetype readRow(const QModelIndex &row)
    {
        click(row);
        const qsizetype before = m_started.count();
        press(Qt::Key_D);
        [&] {
            QVERIFY(QTest::qWaitFor([&] { return m_started.count() > before; }, Lab::kWaitMs));
            QVERIFY(waitForTasks());
        }();
        return m_started.count() - before;
    }

    // A page that sent light data was left. Every frame the page had the
    // light-control task send left before the task handled the change of
    // page, and none may leave after it: no record of `frames` (the light
    // data of the page) carries a higher sequence number than the task's
    // mark taken once it had handled everything asked of it until now. A
    // read of the supply, whose requests the simulator records too, then
    // shows the record was watched for longer than `watchSeconds` after the
    // mark. However late the task gets to its requests, its frames keep
    // their order against the mark.
    void expectNoFrameAfterLeaving(const std::function<QList<QJsonObject>()> &frames, double watchSeconds)
    {
        const TaskMark handled = markLightControl();
        QVERIFY2(handled.isValid(), "the light-control task handles its requests");
        QTest::qWait(int(watchSeconds * 1000));
        const qsizetype started = readRow(supplyIndex());
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(started, qsizetype(1));
        const QList<QJsonObject> records = m_simulator->records();
        QVERIFY(!records.isEmpty());
        QVERIFY2(recordTime(records.last()) > handled.time + watchSeconds,
                 qPrintable(QStringLiteral("watched %1 s").arg(recordTime(records.last()) - handled.time)));
        const QList<QJsonObject> sent = frames();
        QVERIFY(!sent.isEmpty());
        const auto late = std::find_if(sent.cbegin(), sent.cend(), [&](const QJsonObject &record) {
            return recordSequence(record) > handled.sequence;
        });
        QVERIFY2(late == sent.cend(),
                 qPrintable(QStringLiteral("a frame of the page sent %1 s after the task had handled the change of page")
                                .arg(late == sent.cend() ? 0.0 : recordTime(*late) - handled.time)));
    }

    // How much of a datagram's hex text a description shows.
    static constexpr int kShownHex = 80;

private:
    quint64 m_supplyUid;
};

} // namespace MainWindowLab

// The effects page inside the real main window against the simulated
// devices, at the real schedule: a port of a discovered and read supply
// selected in the tree, the Effects page shown from the toolbar with its
// "Fixed Color" preview, the light-data frames the supply receives while the
// page is current and after it is left; then the network's devices deleted
// and its map loaded again while the preview runs on the whole network.
// Every wait is on the window's or the simulator's state.
#include "clocktimer.h"
#include "datasupply.h"
#include "deviceitem.h"
#include "devicemanagementwidget.h"
#include "devicemodel.h"
#include "devicesortfilterproxymodel.h"
#include "effectengine.h"
#include "effectspage.h"
#include "fixedcoloreffect.h"
#include "group.h"
#include "light.h"
#include "lightsim.h"
#include "logfile.h"
#include "mapmodel.h"
#include "networkactivity.h"
#include "networkinterfacewidget.h"
#include "settingspage.h"
#include "solvane.h"
#include "solvaneversion.h"
#include "standardeffectspage.h"

#include "labpeer.h"
#include "mainwindowlab.h"
#include "screenshot.h"
#include "simlight.h"
#include "scriptedprompter.h"
#include "testpreferences.h"
#include "vyrexsimpeer.h"
#include "windowdriver.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QGraphicsEllipseItem>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <algorithm>

namespace {

constexpr quint64 kSupplyUid = 0x00120001;
constexpr int kFixtureCount = 4;
// Distance between the lights set out for the simulation window, and the
// gap between the two windows in the saved picture.
constexpr int kSimulationSpacing = 60;
constexpr int kShotGap = 16;
// The page's engine runs at 40 frames a second: a frame every 25 ms.
constexpr int kFrameIntervalMs = 25;
// The engine frames whose light data is followed to the supply: two seconds'
// worth at that rate, however long the machine takes to run them.
constexpr int kFollowedFrames = 80;
// How many of the frame timer's armings a failure shows.
constexpr int kShownArmings = 5;
// How long the supply is watched for frames after the page is left.
constexpr double kWatchSeconds = 0.5;
// How many frames the preview runs on the reloaded map: a second's worth.
constexpr int kReloadedFrames = 40;
constexpr int kDiscoveryReplyForm = 3;
constexpr int kProtocolVersion = 2;
const QString kProtocolVersionToken = QStringLiteral("431");

} // namespace

class TestEffectsPageLab : public MainWindowLab::Fixture
{
    Q_OBJECT

public:
    TestEffectsPageLab() : Fixture(kSupplyUid) {}

private:
    QTemporaryDir m_dir;
    // The light data the page handed to the task bus for the supply, as hex,
    // and how many times it handed any over.
    QSet<QByteArray> m_forwarded;
    qsizetype m_forwardCount = 0;

    EffectsPage *effectsPage() const { return m_window->findChild<EffectsPage *>(QStringLiteral("effectsPage")); }
    SettingsPage *settingsPage() const { return m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage")); }
    QPushButton *panelButton(const char *name) const
    {
        return settingsPage()->networkPanel()->findChild<QPushButton *>(QString::fromLatin1(name));
    }

    // View -> Show Light Simulation while the effect runs: the port's lights,
    // set out in a row, take the effect's red from its frames. The page and the
    // simulation window are saved side by side, then the window is closed.
    void showLightSimulationBesideThePage()
    {
        const QList<Light *> lights = m_window->mapModel()->getDataSupply(kSupplyUid)->getLightsOnPort(1);
        QVERIFY(!lights.isEmpty());
        for (qsizetype i = 0; i < lights.size(); ++i) {
            LightPosition position;
            position.x = double(kSimulationSpacing * i);
            lights[i]->setPosition(position);
        }
        clickMenuEntry(m_window->findChild<QMenu *>(QStringLiteral("menuView")),
                       m_window->findChild<QAction *>(QStringLiteral("actionShowLightSimulation")));
        auto *simulation = m_window->findChild<LightSim *>();
        QVERIFY(simulation);
        QVERIFY(QTest::qWaitForWindowExposed(simulation));
        QCOMPARE(simulation->shownLights().size(), lights.size());
        const auto allRed = [&] {
            for (Light *light : lights) {
                const SimLight *mark = simulation->simLight(light->getUid());
                if (!mark || mark->mark()->brush().color().rgb() != QColor(Qt::red).rgb())
                    return false;
            }
            return true;
        };
        QVERIFY(QTest::qWaitFor(allRed, Lab::kWaitMs));

        const QPixmap page = m_window->grab();
        const QPixmap window = simulation->grab();
        QImage both(page.width() + kShotGap + window.width(), std::max(page.height(), window.height()),
                    QImage::Format_RGB32);
        both.fill(Qt::white);
        QPainter painter(&both);
        painter.drawPixmap(0, 0, page);
        painter.drawPixmap(page.width() + kShotGap, 0, window);
        painter.end();
        QVERIFY(QDir().mkpath(QStringLiteral(SOLVANE_SHOT_DIR)));
        QVERIFY(both.save(QStringLiteral(SOLVANE_SHOT_DIR "/effects-page-with-simulation.png"), "PNG"));
        simulation->close();
        QTRY_VERIFY(!m_window->findChild<LightSim *>());
    }

    // Light-data datagrams to the supply that end in data the page forwarded.
    QList<QJsonObject> effectFrames() const
    {
        QList<QJsonObject> frames;
        for (const QJsonObject &record : m_simulator->records()) {
            if (record.value(QStringLiteral("dst")).toString() != supplyAddress()
                || !MainWindowLab::isLightData(record))
                continue;
            const QByteArray hex = record.value(QStringLiteral("hex")).toString().toLatin1().toLower();
            const bool carried = std::any_of(m_forwarded.cbegin(), m_forwarded.cend(),
                                             [&hex](const QByteArray &data) { return hex.endsWith(data); });
            if (carried)
                frames << record;
        }
        return frames;
    }

    // The effect's frames the supply received between two marks of the
    // light-control task, in the order they were sent.
    QList<QJsonObject> effectFramesBetween(const MainWindowLab::TaskMark &from, const MainWindowLab::TaskMark &to) const
    {
        QList<QJsonObject> between;
        for (const QJsonObject &record : effectFrames()) {
            const quint32 sequence = MainWindowLab::recordSequence(record);
            if (sequence > from.sequence && sequence < to.sequence)
                between << record;
        }
        std::sort(between.begin(), between.end(), [](const QJsonObject &a, const QJsonObject &b) {
            return MainWindowLab::recordSequence(a) < MainWindowLab::recordSequence(b);
        });
        return between;
    }

    // What the simulator received, its last light data and what the page
    // forwarded: shown when no frame of the effect came.
    QString describeRecords() const
    {
        const QString forwarded =
            m_forwarded.isEmpty() ? QString() : QString::fromLatin1(m_forwarded.cbegin()->right(kShownHex));
        return Fixture::describeRecords() + QStringLiteral("; forwarded %1: ").arg(m_forwarded.size()) + forwarded;
    }

    QJsonObject configuration() const
    {
        QJsonObject supply = e2eSupply();
        if (supply.isEmpty())
            return {};
        // The supply reports its ports and sends light data as port outputs
        // (protocol version 2, also in its "Protocol Version" setting).
        supply.insert(QStringLiteral("discovery_reply"), kDiscoveryReplyForm);
        supply.insert(QStringLiteral("protocol_version"), kProtocolVersion);
        QJsonObject properties = supply.value(QStringLiteral("properties")).toObject();
        properties.insert(kProtocolVersionToken, kProtocolVersion);
        supply.insert(QStringLiteral("properties"), properties);
        return {{QStringLiteral("supplies"), QJsonArray{supply}}};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        openWindow(configuration());
        if (QTest::currentTestFailed())
            return;
        // Non-black light data the page hands over for the supply.
        connect(NetworkActivity::instance(), &NetworkActivity::forwardSendPortOut, this,
                [this](const QString &ip, quint32, quint8, quint16, quint16, const QByteArray &data) {
                    if (ip == supplyAddress() && data.count(char(0)) != data.size()) {
                        m_forwarded.insert(data.toHex());
                        ++m_forwardCount;
                    }
                });
        connect(NetworkActivity::instance(), &NetworkActivity::forwardSendDmxFrame, this,
                [this](const QString &ip, quint16, quint16, const QByteArray &data) {
                    if (ip == supplyAddress() && data.count(char(0)) != data.size()) {
                        m_forwarded.insert(data.toHex());
                        ++m_forwardCount;
                    }
                });
    }

    void cleanup() { saveShotOnFailure(); }

    void cleanupTestCase() { closeWindow(); }

    void discoverTheSupplyAndItsFixtures()
    {
        discoverSupplyAndFixtures(kFixtureCount);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_prompter->unexpected().isEmpty());

        step(QStringLiteral("read"));
        readRow(supplyIndex());
        if (QTest::currentTestFailed())
            return;
        // The read gives every fixture all its address and output properties.
        for (Light *light : m_window->mapModel()->getDataSupply(kSupplyUid)->getLights())
            QVERIFY(light->hasAllProperties({QStringLiteral("address"), QStringLiteral("output")}));

        step(QStringLiteral("save-map"));
        click(networkRow(Lab::env(QStringLiteral("NET0_IFACE"))));
        QVERIFY(QTest::qWaitFor([this] { return panelButton("saveMap") && panelButton("saveMap")->isVisible(); },
                                Lab::kWaitMs));
        m_prompter->answerFile(QStringLiteral("save"), m_dir.filePath(QStringLiteral("lab.map")));
        QTest::mouseClick(panelButton("saveMap"), Qt::LeftButton);
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("lab.map"))));
    }

    void fixedColorReachesTheSupplyOnlyWhileShown()
    {
        step(QStringLiteral("select-port"));
        m_window->devicePanel()->expandAll();
        const QModelIndex port = proxy()->index(0, 0, supplyIndex());
        QCOMPARE(port.data(ItemTypeRole).toInt(), DeviceItemType::Port);
        click(port);

        step(QStringLiteral("show-effects-page"));
        m_simulator->clearRecords();
        EffectEngine *engine = effectsPage()->engine();
        QVERIFY(!engine->isRunning());
        QCOMPARE(engine->getNominalInterval(), kFrameIntervalMs);
        // The engine resumes with the page: its k-th frame from then on
        // cannot come before `shown` + (k - 1) * 25 ms, however the machine
        // delays it (a resumed engine may start up to 3/4 of a frame early).
        const double shown = MainWindowLab::now();
        const qint32 framesBefore = engine->getFrameCounter();
        showPage("actionEffects");
        QCOMPARE(currentPage(), 3);
        EffectsPage *page = effectsPage();
        QVERIFY(page->isActive());
        QVERIFY2(page->isReady(), "the discovered fixtures have their address and output properties");
        QCOMPARE(page->selectedPorts(), EffectsPage::PortSet({{kSupplyUid, 0}}));
        QCOMPARE(page->standardEffectsPage()->effectTypeComboBox()->currentText(), QStringLiteral("Fixed Color"));
        QCOMPARE(page->currentPreview(), page->fixedColorPreview());
        QCOMPARE(page->fixedColorPreview()->getColor().toQColor().rgb(), QColor(Qt::red).rgb());
        QCOMPARE(page->selectionGroup()->getChildren().size(),
                 m_window->mapModel()->getDataSupply(kSupplyUid)->getLightsOnPort(1).size());

        step(QStringLiteral("frames"));
        // Every time-out of the engine's frame timer runs one engine frame,
        // every engine frame hands the port's light data over once, and the
        // supply receives each of them, each no sooner than the engine's
        // 25 ms schedule allows. Followed between two marks of the
        // light-control task, so neither the machine's load nor the task's
        // lag changes what is counted, and judged on the frames' own numbers
        // and times and on the time-outs of the engine's own timer.
        struct Frame
        {
            qint32 number; // since the page was shown
            qsizetype forwards; // handed over so far
        };
        QList<Frame> frames;
        const QMetaObject::Connection counting = connect(engine, &EffectEngine::EngineTick, this, [&] {
            frames.append({engine->getFrameCounter() - framesBefore, m_forwardCount});
        });
        // The engine's timer, on this thread. This connection is made after
        // the engine's own, so it runs once the engine has run its frame and
        // armed the timer again: each time-out is counted, with what the
        // timer was armed for against the interval the engine reports (the
        // engine takes the frame's work off that interval, never adds to it).
        auto *frameTimer = engine->findChild<ClockTimer *>();
        QVERIFY(frameTimer);
        qsizetype timeouts = 0;
        QStringList armedLonger;
        const QMetaObject::Connection timing = connect(frameTimer, &ClockTimer::timeout, this, [&] {
            ++timeouts;
            if (frameTimer->isActive() && frameTimer->interval() > engine->getCurrentInterval())
                armedLonger << QStringLiteral("%1 ms for %2").arg(frameTimer->interval()).arg(engine->getCurrentInterval());
        });
        const auto stopCounting = qScopeGuard([&] {
            disconnect(counting);
            disconnect(timing);
        });
        QVERIFY2(QTest::qWaitFor([this] { return !effectFrames().isEmpty(); }, Lab::kWaitMs),
                 qPrintable(describeRecords()));
        // Frames, forwards and time-outs are all counted on this thread,
        // where a time-out runs its frame and hands its data over before
        // anything else: taken together here, they are never in the middle
        // of a frame.
        const qsizetype firstFrame = frames.size();
        const qsizetype firstForward = m_forwardCount;
        const qsizetype firstTimeout = timeouts;
        const qsizetype firstArmedLonger = armedLonger.size();
        const MainWindowLab::TaskMark from = MainWindowLab::markLightControl();
        QVERIFY(from.isValid());
        QVERIFY(QTest::qWaitFor([&] { return frames.size() >= firstFrame + kFollowedFrames; }, Lab::kWaitMs * 2));
        const QList<Frame> followed = frames.mid(firstFrame);
        const qsizetype forwarded = m_forwardCount - firstForward;
        const qsizetype timedOut = timeouts - firstTimeout;
        const QStringList longer = armedLonger.mid(firstArmedLonger);
        const MainWindowLab::TaskMark to = MainWindowLab::markLightControl();
        QVERIFY(to.isValid());
        disconnect(counting);
        disconnect(timing);
        // One engine frame per time-out of its timer: an engine that lets a
        // time-out pass without a frame runs slower than its interval says,
        // whatever the machine's speed; and the timer is never armed for
        // longer than the engine's interval.
        QCOMPARE(qsizetype(followed.size()), timedOut);
        QVERIFY2(longer.isEmpty(), qPrintable(QStringLiteral("%1 times the frame timer was armed for longer than "
                                                             "the engine's interval: %2")
                                                  .arg(longer.size())
                                                  .arg(longer.mid(0, kShownArmings).join(QStringLiteral(", ")))));
        QList<qsizetype> forwardsPerFrame;
        qsizetype forwardsBefore = firstForward;
        for (const Frame &frame : followed) {
            forwardsPerFrame << frame.forwards - forwardsBefore;
            forwardsBefore = frame.forwards;
        }
        QCOMPARE(forwardsPerFrame, QList<qsizetype>(followed.size(), 1));
        // The supply has received what the task sent before its second mark
        // once a later frame of the effect is recorded.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QList<QJsonObject> received = effectFrames();
                return !received.isEmpty() && MainWindowLab::recordSequence(received.last()) > to.sequence;
            },
            Lab::kWaitMs));
        const QList<QJsonObject> received = effectFramesBetween(from, to);
        QCOMPARE(received.size(), forwarded);
        double ahead = -1e9;
        for (qsizetype i = 0; i < received.size(); ++i) {
            const double due = shown + (followed.at(i).number - 1) * kFrameIntervalMs / 1000.0;
            ahead = std::max(ahead, (due - MainWindowLab::recordTime(received.at(i))) * 1000.0);
        }
        QVERIFY2(ahead <= 0.0, qPrintable(QStringLiteral("a frame came %1 ms before the schedule").arg(ahead)));
        // A fixed colour: one and the same payload, frame after frame, with
        // the port's fixtures lit by the effect's red.
        QCOMPARE(m_forwarded.size(), 1);
        saveShot(m_window.get(), QStringLiteral("effects-page-fixed-color"));

        step(QStringLiteral("light-simulation"));
        showLightSimulationBesideThePage();
        if (QTest::currentTestFailed())
            return;

        step(QStringLiteral("leave-to-settings"));
        showPage("actionSettings");
        QCOMPARE(currentPage(), 0);
        QVERIFY(!page->engine()->isRunning());
        expectNoFrameAfterLeaving([this] { return effectFrames(); }, kWatchSeconds);
    }

    // The network's devices deleted and its map loaded again while the
    // preview renders into them: the sanitizer watches every frame.
    void loadMapWhilePreviewRuns()
    {
        step(QStringLiteral("select-network"));
        const QString network = Lab::env(QStringLiteral("NET0_IFACE"));
        click(networkRow(network));
        QVERIFY(QTest::qWaitFor([this] { return panelButton("loadMap") != nullptr; }, Lab::kWaitMs));
        showPage("actionEffects");
        QCOMPARE(currentPage(), 3);
        EffectsPage *page = effectsPage();
        QVERIFY(QTest::qWaitFor([page] { return page->engine()->isRunning(); }, Lab::kWaitMs));
        QCOMPARE(page->selectionGroup()->getChildren().size(), kFixtureCount);
        QSignalSpy frames(page, &EffectsPage::signalPropertiesCompiled);
        QVERIFY(QTest::qWaitFor([&] { return frames.count() > 4; }, Lab::kWaitMs));

        step(QStringLiteral("delete-network-devices"));
        MapModel *map = m_window->mapModel();
        for (DataSupply *supply : map->getDataSuppliesOnNetwork(network))
            map->deleteDataSupply(supply->getUid(), true);
        m_window->devicePanel()->getDeviceModel()->handleClearModel(network);
        QVERIFY(!map->getDataSupply(kSupplyUid));
        const qsizetype beforeLoad = frames.count();
        QVERIFY(QTest::qWaitFor([&] { return frames.count() > beforeLoad + 4; }, Lab::kWaitMs));
        QVERIFY(page->selectionGroup()->getChildren().isEmpty());

        step(QStringLiteral("load-map"));
        m_prompter->answerFile(QStringLiteral("open"), m_dir.filePath(QStringLiteral("lab.map")));
        panelButton("loadMap")->click();
        QVERIFY(map->getDataSupply(kSupplyUid));
        QCOMPARE(map->getDataSupply(kSupplyUid)->getLights().size(), kFixtureCount);
        const qsizetype afterLoad = frames.count();
        QVERIFY(QTest::qWaitFor([&] { return frames.count() >= afterLoad + kReloadedFrames; }, Lab::kWaitMs));
        QCOMPARE(page->selectionGroup(), map->getGroup(EffectsPage::kSelectionGroupUid));
        QVERIFY(m_prompter->unexpected().isEmpty());
        saveShot(m_window.get(), QStringLiteral("effects-page-after-load-map"));
        showPage("actionSettings");
    }
};

QTEST_MAIN(TestEffectsPageLab)
#include "tst_effectspagelab.moc"

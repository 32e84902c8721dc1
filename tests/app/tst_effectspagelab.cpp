// The effects page inside the real main window against the simulated
// devices, at the real schedule: a port of a discovered and read supply
// selected in the tree, the Effects page shown from the toolbar with its
// "Fixed Color" preview, the light-data frames the supply receives while the
// page is current and after it is left; then the network's devices deleted
// and its map loaded again while the preview runs on the whole network.
// Every wait is on the window's or the simulator's state.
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
// A frame every 25 ms: 80 in the two seconds counted, give or take ten.
constexpr double kCountSeconds = 2.0;
constexpr int kMinFrames = 70;
constexpr int kMaxFrames = 90;
// After the page is left no frame with the effect arrives later than this.
constexpr double kStopSeconds = 0.2;
// How long the preview runs on the reloaded map.
constexpr int kReloadedRunMs = 1000;
constexpr int kDiscoveryReplyForm = 3;
constexpr int kProtocolVersion = 2;
const QString kProtocolVersionToken = QStringLiteral("431");

double recordTime(const QJsonObject &record)
{
    return record.value(QStringLiteral("time")).toDouble();
}

double now()
{
    return QDateTime::currentMSecsSinceEpoch() / 1000.0;
}

bool isLightData(const QJsonObject &record)
{
    const QString type = record.value(QStringLiteral("type_name")).toString();
    return type == QLatin1String("DMXOut") || type == QLatin1String("PortOut");
}

} // namespace

class TestEffectsPageLab : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestPreferences> m_preferences;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<VyrexSimPeer> m_simulator;
    std::unique_ptr<Solvane> m_window;
    QTemporaryDir m_dir;
    QString m_step;
    // The light data the page handed to the task bus for the supply, as hex.
    QSet<QByteArray> m_forwarded;
    QSignalSpy m_started{NetworkActivity::instance(), &NetworkActivity::signalDeviceControlTaskStart};
    QSignalSpy m_ended{NetworkActivity::instance(), &NetworkActivity::signalDeviceControlTaskEnded};

    QTreeView *tree() const { return m_window->devicePanel()->getTreeView(); }
    QAbstractItemModel *proxy() const { return tree()->model(); }
    EffectsPage *effectsPage() const { return m_window->findChild<EffectsPage *>(QStringLiteral("effectsPage")); }
    SettingsPage *settingsPage() const { return m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage")); }
    QPushButton *panelButton(const char *name) const
    {
        return settingsPage()->networkPanel()->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    int currentPage() const
    {
        return m_window->findChild<QStackedWidget *>(QStringLiteral("stackedWidgetPages"))->currentIndex();
    }

    void step(const QString &name)
    {
        m_step = name;
        qInfo("step: %s", qPrintable(name));
    }

    QModelIndex supplyIndex() const
    {
        return m_window->devicePanel()->getProxyModel()->mapFromSource(
            m_window->devicePanel()->getDeviceModel()->findIndexById(kSupplyUid));
    }

    QModelIndex networkRow(const QString &name) const { return WindowDriver::topRowNamed(proxy(), name); }

    void click(const QModelIndex &index) { WindowDriver::clickRow(tree(), index, m_step); }

    void press(Qt::Key key) { WindowDriver::pressAlt(m_window.get(), key); }

    void showPage(const char *actionName) { WindowDriver::showPage(m_window.get(), actionName); }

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

    bool waitForTasks()
    {
        return QTest::qWaitFor([this] { return m_started.count() > 0 && m_ended.count() == m_started.count(); },
                               Lab::kWaitMs * 4);
    }

    QString supplyAddress() const { return Lab::env(QStringLiteral("PEER1_ADDR")); }

    // Light-data datagrams to the supply that end in data the page forwarded.
    QList<double> effectFrameTimes() const
    {
        QList<double> times;
        for (const QJsonObject &record : m_simulator->records()) {
            if (record.value(QStringLiteral("dst")).toString() != supplyAddress() || !isLightData(record))
                continue;
            const QByteArray hex = record.value(QStringLiteral("hex")).toString().toLatin1().toLower();
            const bool carried = std::any_of(m_forwarded.cbegin(), m_forwarded.cend(),
                                             [&hex](const QByteArray &data) { return hex.endsWith(data); });
            if (carried)
                times << recordTime(record);
        }
        return times;
    }

    // What the simulator received, by kind, the last light data and what the
    // page forwarded: shown when no frame of the effect came.
    QString describeRecords() const
    {
        QMap<QString, int> kinds;
        QString lastFrame;
        for (const QJsonObject &record : m_simulator->records()) {
            const QString kind = record.value(QStringLiteral("type_name")).toString();
            ++kinds[kind + QLatin1Char('@') + record.value(QStringLiteral("dst")).toString()];
            if (isLightData(record))
                lastFrame = record.value(QStringLiteral("hex")).toString().right(80);
        }
        QStringList texts;
        for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
            texts << QStringLiteral("%1 x%2").arg(it.key()).arg(it.value());
        const QString forwarded = m_forwarded.isEmpty() ? QString() : QString::fromLatin1(m_forwarded.cbegin()->right(80));
        return texts.join(QStringLiteral(", ")) + QStringLiteral("; last frame ") + lastFrame
               + QStringLiteral("; forwarded %1: ").arg(m_forwarded.size()) + forwarded;
    }

    QJsonObject configuration() const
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
        supply.insert(QStringLiteral("address"), supplyAddress());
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
        QVERIFY2(Lab::missingLabReason().isEmpty(), qPrintable(Lab::missingLabReason()));
        QVERIFY(m_dir.isValid());
        QCoreApplication::setOrganizationName(SolvaneVersion::kOrganisationName);
        QCoreApplication::setApplicationName(SolvaneVersion::kProductName);
        QVERIFY(MainWindowLab::applyProgramLook());
        m_preferences = std::make_unique<TestPreferences>();
        m_simulator = std::make_unique<VyrexSimPeer>();
        const QJsonObject devices = configuration();
        QVERIFY(!devices.isEmpty());
        QVERIFY2(m_simulator->start(Lab::env(QStringLiteral("PEER1_NS")), devices),
                 qPrintable(m_simulator->errorText()));
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_window = std::make_unique<Solvane>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Non-black light data the page hands over for the supply.
        connect(NetworkActivity::instance(), &NetworkActivity::forwardSendPortOut, this,
                [this](const QString &ip, quint32, quint8, quint16, quint16, const QByteArray &data) {
                    if (ip == supplyAddress() && data.count(char(0)) != data.size())
                        m_forwarded.insert(data.toHex());
                });
        connect(NetworkActivity::instance(), &NetworkActivity::forwardSendDmxFrame, this,
                [this](const QString &ip, quint16, quint16, const QByteArray &data) {
                    if (ip == supplyAddress() && data.count(char(0)) != data.size())
                        m_forwarded.insert(data.toHex());
                });
    }

    void cleanup()
    {
        if (QTest::currentTestFailed() && m_window)
            saveShot(m_window.get(), QStringLiteral("failed-") + m_step);
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_prompter.reset();
        m_simulator.reset();
        m_preferences.reset();
        LogFile::resetForTest();
    }

    void discoverTheSupplyAndItsFixtures()
    {
        MainWindowLab::discoverSupplyAndFixtures(m_window.get(), m_step, kSupplyUid, kFixtureCount, m_started,
                                                 m_ended);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_prompter->unexpected().isEmpty());

        step(QStringLiteral("read"));
        const qsizetype before = m_started.count();
        click(supplyIndex());
        press(Qt::Key_D);
        QVERIFY(QTest::qWaitFor([&] { return m_started.count() > before; }, Lab::kWaitMs));
        QVERIFY(waitForTasks());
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
        QVERIFY2(QTest::qWaitFor([this] { return !effectFrameTimes().isEmpty(); }, Lab::kWaitMs),
                 qPrintable(describeRecords()));
        // A fixed colour: one and the same payload, frame after frame, with
        // the port's fixtures lit by the effect's red.
        QCOMPARE(m_forwarded.size(), 1);
        const double first = effectFrameTimes().first();
        QVERIFY(QTest::qWaitFor([&] { return effectFrameTimes().last() >= first + kCountSeconds; },
                                Lab::kWaitMs * 2));
        const QList<double> times = effectFrameTimes();
        const auto counted = std::count_if(times.cbegin(), times.cend(),
                                           [first](double t) { return t < first + kCountSeconds; });
        QVERIFY2(counted >= kMinFrames && counted <= kMaxFrames, qPrintable(QString::number(counted)));
        saveShot(m_window.get(), QStringLiteral("effects-page-fixed-color"));

        step(QStringLiteral("light-simulation"));
        showLightSimulationBesideThePage();
        if (QTest::currentTestFailed())
            return;

        step(QStringLiteral("leave-to-settings"));
        showPage("actionSettings");
        const double left = now();
        QCOMPARE(currentPage(), 0);
        QVERIFY(!page->engine()->isRunning());
        // A read of the supply from the settings page: its requests mark how
        // long the record has been watched after the page was left.
        const qsizetype before = m_started.count();
        click(supplyIndex());
        press(Qt::Key_D);
        QVERIFY(QTest::qWaitFor([&] { return m_started.count() == before + 1; }, Lab::kWaitMs));
        QVERIFY(waitForTasks());
        const QList<QJsonObject> records = m_simulator->records();
        QVERIFY(!records.isEmpty());
        QVERIFY2(recordTime(records.last()) > left + kStopSeconds,
                 qPrintable(QStringLiteral("watched %1 s").arg(recordTime(records.last()) - left)));
        const QList<double> after = effectFrameTimes();
        QVERIFY2(after.last() <= left + kStopSeconds,
                 qPrintable(QStringLiteral("last frame %1 s after leaving").arg(after.last() - left)));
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
        QTest::qWait(kReloadedRunMs);
        QVERIFY(frames.count() > afterLoad);
        QCOMPARE(page->selectionGroup(), map->getGroup(EffectsPage::kSelectionGroupUid));
        QVERIFY(m_prompter->unexpected().isEmpty());
        saveShot(m_window.get(), QStringLiteral("effects-page-after-load-map"));
        showPage("actionSettings");
    }
};

QTEST_MAIN(TestEffectsPageLab)
#include "tst_effectspagelab.moc"

// The device workflow from the main window against the simulated devices of
// tests/app/e2e-devices.json, at the real schedule: discover the lab network,
// read the supply, save its map, and load the map under "Offline mapping".
// Every wait is on the tree's or the simulator's state, bounded; a failed
// step leaves its screenshot named after the step.
#include "datasupply.h"
#include "deviceitem.h"
#include "devicemanagementwidget.h"
#include "devicemodel.h"
#include "devicesortfilterproxymodel.h"
#include "light.h"
#include "logfile.h"
#include "mapmodel.h"
#include "networkactivity.h"
#include "networkinfo.h"
#include "networkinterfacewidget.h"
#include "propertylineedit.h"
#include "propertywidget.h"
#include "settingspage.h"
#include "solvane.h"
#include "solvaneversion.h"

#include "labpeer.h"
#include "screenshot.h"
#include "scriptedprompter.h"
#include "testpreferences.h"
#include "vyrexsimpeer.h"
#include "windowdriver.h"
#include "offlinetestsupport.h"
#include "adddeviceswindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QRadioButton>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using OfflineTest::pick;
using OfflineTest::retype;

namespace {

// The uid under which the device model and the map model hold the lab supply; each step finds the
// supply by this value, never by its row position.
constexpr quint64 kSupplyUid = 0x00120001;
// The exact number of fixture rows the discovery wait needs below the supply; a lower or higher
// count keeps the wait going until it times out.
constexpr int kFixtureCount = 4;
// Typed into the Name header in editAndApply, then expected in the tree, in the header after the
// second read, and in the simulator's summary.
const QString kNewName = QStringLiteral("Stage Right");
// A flag of the supply's description, and its memory-map token.
const QString kFlagProperty = QStringLiteral("Powerup Blinkscan");
// The key under which the summary's properties object holds the flag; the test compares its value
// with 1 or 0.
const QString kFlagToken = QStringLiteral("480");
// A supply added by hand offline takes an address the system accepts as new.
const QString kHandAddress = QStringLiteral("172.31.250.40");

// What a device row shows: the values the map file must bring back.
struct RowRecord
{
    // Text of the row's display role.
    QString name;
    QString serial;
    // Empty for the supply row itself, since records gives only fixtures a DMX value.
    QString dmxAddress;
    // Orders by serial alone, so sorted lists do not depend on the tree's row order; rows with
    // equal serials may come in either order.
    bool operator<(const RowRecord &other) const { return serial < other.serial; }
};

// The rows as one text, so that a difference shows whole.
QString describe(const QList<RowRecord> &rows)
{
    // Each row becomes name/serial/dmx, so a row {"A", "B", "1"} reads "A/B/1" and a supply row
    // ends in a bare slash.
    QStringList texts;
    for (const RowRecord &row : rows)
        texts << row.name + QLatin1Char('/') + row.serial + QLatin1Char('/') + row.dmxAddress;
    return texts.join(QStringLiteral(", "));
}

} // namespace

// QtTest runs the private slots in declaration order, and each later slot relies on what earlier
// ones left behind: the selected supply, m_flag, m_discovered and the open settings page.
class TestE2eWorkflow : public QObject
{
    Q_OBJECT

private:
    // Holds summary.json, which the simulator writes, and both map files; all are removed with the
    // directory when the test object goes.
    QTemporaryDir m_dir;
    std::unique_ptr<TestPreferences> m_preferences;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<VyrexSimPeer> m_simulator;
    std::unique_ptr<Solvane> m_window;
    QString m_step;
    // The flag state editAndApply sets, checked again after the second read and in the summary.
    bool m_flag = false;
    // Filled during fixture discovery and refilled after the second read so it carries kNewName;
    // saveAndLoadTheMap compares the loaded map against it.
    QList<RowRecord> m_discovered;
    // Both spies count for the whole run, so waitForTasks compares running totals rather than
    // per-step counts.
    QSignalSpy m_started{NetworkActivity::instance(), &NetworkActivity::signalDeviceControlTaskStart};
    QSignalSpy m_ended{NetworkActivity::instance(), &NetworkActivity::signalDeviceControlTaskEnded};

    QTreeView *tree() const { return m_window->devicePanel()->getTreeView(); }
    // Row lookups go through the view's model, so the indices are proxy indices that the view can
    // click.
    QAbstractItemModel *proxy() const { return tree()->model(); }

    void step(const QString &name)
    {
        // Names the screenshot cleanup takes on failure and is passed on to clickRow.
        m_step = name;
        qInfo("step: %s", qPrintable(name));
    }

    void shot(const QString &name) { saveShot(m_window.get(), name); }

    SettingsPage *settingsPage() const { return m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage")); }

    // Scans every PropertyLineEdit under the settings page; returns null until a row with that
    // property name and its inner line edit exist, which is why callers poll it.
    QLineEdit *headerEdit(const QString &name) const
    {
        for (PropertyLineEdit *row : settingsPage()->findChildren<PropertyLineEdit *>()) {
            if (row->propertyName() == name)
                return row->findChild<QLineEdit *>(QStringLiteral("lineEditProperty"));
        }
        return nullptr;
    }

    QCheckBox *flagBox() const
    {
        // A hidden row counts as absent, so waits on flagBox() also wait for the row to be shown.
        PropertyWidget *row = settingsPage()->controllerRow(kFlagProperty);
        return row && row->isVisible() ? row->findChild<QCheckBox *>() : nullptr;
    }

    QPushButton *panelButton(const char *name) const
    {
        // Null while the network panel has no button of that object name; callers check both
        // existence and visibility before clicking.
        return settingsPage()->networkPanel()->findChild<QPushButton *>(QString::fromLatin1(name));
    }

    QModelIndex supplyIndex() const
    {
        // Invalid when the model holds no device with that uid or the proxy filters it out.
        return m_window->devicePanel()->getProxyModel()->mapFromSource(
            m_window->devicePanel()->getDeviceModel()->findIndexById(kSupplyUid));
    }

    QModelIndex networkRow(const QString &name) const { return WindowDriver::topRowNamed(proxy(), name); }

    QModelIndex supplyRow(const QString &network) const
    {
        const QModelIndex parent = networkRow(network);
        // Takes the first child of the network row as the supply; invalid when the network row is
        // missing or has no children.
        return parent.isValid() && proxy()->rowCount(parent) > 0 ? proxy()->index(0, 0, parent) : QModelIndex();
    }

    // Fixture rows below a supply row, through its port rows.
    QModelIndexList fixtureRows(const QModelIndex &supply) const
    {
        QModelIndexList rows;
        // The isValid() check in the loop condition makes an invalid supply yield an empty list
        // rather than walk the top level.
        for (int port = 0; supply.isValid() && port < proxy()->rowCount(supply); ++port) {
            const QModelIndex portIndex = proxy()->index(port, 0, supply);
            for (int fixture = 0; fixture < proxy()->rowCount(portIndex); ++fixture)
                rows << proxy()->index(fixture, 0, portIndex);
        }
        return rows;
    }

    QList<RowRecord> records(const QModelIndex &supply) const
    {
        // The supply row goes first with an empty DMX value; fixtures follow and are then sorted
        // with it by serial.
        QList<RowRecord> rows{{supply.data().toString(), supply.data(SerialNumberRole).toString(), {}}};
        for (const QModelIndex &fixture : fixtureRows(supply))
            rows.append({fixture.data().toString(), fixture.data(SerialNumberRole).toString(),
                         fixture.data(DmxAddressRole).toString()});
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // Passes the current step name on with the click.
    void click(const QModelIndex &index) { WindowDriver::clickRow(tree(), index, m_step); }

    void press(Qt::Key key) { WindowDriver::pressAlt(m_window.get(), key); }

    // Waits until every device task started so far has ended.
    bool waitForTasks()
    {
        // Needs at least one start, so a run where no task ever began fails after the timeout;
        // since the counts are cumulative, any task still running keeps ended below started.
        return QTest::qWaitFor([this] { return m_started.count() > 0 && m_ended.count() == m_started.count(); },
                               Lab::kWaitMs * 4);
    }

    QString supplyAddress() const
    {
        return Lab::env(QStringLiteral("PEER1_ADDRS")).section(QLatin1Char(' '), 0, 0);
    }

    QJsonObject configuration() const
    {
        // Returns an empty object when the file cannot be opened, and initTestCase rejects an
        // empty configuration.
        QFile file(QStringLiteral(E2E_DEVICES));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        // The supply and the keypad answer on the peer's two addresses.
        const QStringList addresses = Lab::env(QStringLiteral("PEER1_ADDRS")).split(QLatin1Char(' '),
                                                                                    Qt::SkipEmptyParts);
        QJsonArray supplies = root.value(QStringLiteral("supplies")).toArray();
        // Supplies and addresses pair by index; with two addresses and three supplies, the third
        // supply keeps whatever address the file gives it.
        for (int i = 0; i < supplies.size() && i < addresses.size(); ++i) {
            QJsonObject supply = supplies.at(i).toObject();
            supply.insert(QStringLiteral("address"), addresses.at(i));
            supplies.replace(i, supply);
        }
        // toArray() returned a copy, so the edited array has to be written back into the root.
        root.insert(QStringLiteral("supplies"), supplies);
        return root;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Fails at once with the reason when the lab environment is incomplete, before anything is
        // created.
        QVERIFY2(Lab::missingLabReason().isEmpty(), qPrintable(Lab::missingLabReason()));
        QVERIFY(m_dir.isValid());
        // The organisation and application names are set before the preferences object is made.
        QCoreApplication::setOrganizationName(SolvaneVersion::kOrganisationName);
        QCoreApplication::setApplicationName(SolvaneVersion::kProductName);
        m_preferences = std::make_unique<TestPreferences>();
        m_simulator = std::make_unique<VyrexSimPeer>();
        const QJsonObject devices = configuration();
        QVERIFY(!devices.isEmpty());
        // Runs the simulated devices in the PEER1_NS namespace with a summary path;
        // summaryHoldsTheEdits reads that file after stopping the simulator.
        QVERIFY2(m_simulator->start(Lab::env(QStringLiteral("PEER1_NS")), devices,
                                    {QStringLiteral("--summary"), m_dir.filePath(QStringLiteral("summary.json"))}),
                 qPrintable(m_simulator->errorText()));
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_window = std::make_unique<Solvane>();
        m_window->show();
    }

    void cleanup()
    {
        // Runs after each test function; the screenshot's name carries the step that was running
        // when the check failed.
        if (QTest::currentTestFailed() && m_window)
            shot(QStringLiteral("failed-") + m_step);
    }

    void cleanupTestCase()
    {
        // Releases objects in the reverse of their creation order, with the window first.
        m_window.reset();
        m_prompter.reset();
        m_simulator.reset();
        m_preferences.reset();
        LogFile::resetForTest();
    }

    void discoverTheLabNetwork()
    {
        step(QStringLiteral("discover"));
        const QString network = Lab::env(QStringLiteral("NET0_IFACE"));
        click(networkRow(network));
        QCOMPARE(m_window->selectedNetworks(), QStringList{Lab::env(QStringLiteral("NET0_ADDR"))});
        // The keypad among the devices pauses light output and says so.
        m_prompter->answerMessage(QMessageBox::Ok);
        press(Qt::Key_E);
        // Any record counts: this only shows that discovery traffic reached the simulator.
        QVERIFY(m_simulator->waitForRecords([](const QJsonObject &) { return true; }, 1, Lab::kWaitMs));
        m_window->devicePanel()->showActivityMonitor();
        shot(QStringLiteral("01-discovery-activity"));
        QVERIFY(QTest::qWaitFor([this] { return supplyRow(Lab::env(QStringLiteral("NET0_IFACE"))).isValid(); },
                                Lab::kWaitMs));
        m_window->devicePanel()->expandAll();
        const QModelIndex supply = m_window->devicePanel()->getProxyModel()->mapFromSource(
            m_window->devicePanel()->getDeviceModel()->findIndexById(kSupplyUid));
        QVERIFY(supply.isValid());
        QVERIFY(waitForTasks());
        // The keypad message must be the only prompt raised by discovery.
        QCOMPARE(m_prompter->asked().size(), 1);
        QCOMPARE(m_prompter->asked().first().title, QStringLiteral("Light Output Paused"));
        shot(QStringLiteral("02-supplies-discovered"));

        step(QStringLiteral("discover-fixtures"));
        click(supply);
        // Alt+L runs fixture discovery on the supply selected by the click above.
        press(Qt::Key_L);
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         // Expands on every poll, so port and fixture rows added since the last
                         // poll are expanded too.
                         m_window->devicePanel()->expandAll();
                         return fixtureRows(supply).size() == kFixtureCount;
                     },
                     Lab::kWaitMs * 2),
                 qPrintable(QStringLiteral("fixtures %1").arg(fixtureRows(supply).size())));
        QVERIFY(waitForTasks());
        // One port row per port that holds a fixture of the model.
        QSet<int> ports;
        // Distinct port numbers of the model's lights; four lights on ports 1, 1, 2 and 3 give
        // three expected port rows.
        for (const Light *light : m_window->mapModel()->getDataSupply(kSupplyUid)->getLights())
            ports.insert(light->getPortNumber());
        QCOMPARE(proxy()->rowCount(supply), ports.size());
        QCOMPARE(supply.data().toString(), QStringLiteral("Stage Left"));
        m_discovered = records(supply);
        shot(QStringLiteral("03-fixtures-discovered"));
    }

    void readTheSupply()
    {
        step(QStringLiteral("read"));
        const QModelIndex supply = m_window->devicePanel()->getProxyModel()->mapFromSource(
            m_window->devicePanel()->getDeviceModel()->findIndexById(kSupplyUid));
        click(supply);
        // A supply row selected as a whole is reported with port -1.
        const QList<std::pair<quint64, int>> selected{{kSupplyUid, -1}};
        QCOMPARE(m_window->selectedDataSupplyPorts(), selected);
        // Clears old records so the wait below sees only traffic from this read.
        m_simulator->clearRecords();
        // The baseline lets the wait require exactly one new task from Alt+D.
        const qsizetype before = m_started.count();
        press(Qt::Key_D);
        QVERIFY(QTest::qWaitFor([&] { return m_started.count() == before + 1; }, Lab::kWaitMs));
        QVERIFY(m_simulator->waitForRecords([](const QJsonObject &) { return true; }, 1, Lab::kWaitMs));
        QVERIFY(waitForTasks());
        // After the read completes, the supply row must be in the Read state.
        QCOMPARE(supply.data(DeviceStateRole).toInt(), int(DeviceState::Read));
        shot(QStringLiteral("04-read"));
    }

    void editAndApply()
    {
        step(QStringLiteral("edit-apply"));
        // The settings rows appear only after the read, so both are polled.
        QVERIFY(QTest::qWaitFor([this] { return flagBox() && headerEdit(QStringLiteral("Name")); }, Lab::kWaitMs));
        shot(QStringLiteral("05-settings-rows"));
        QLineEdit *name = headerEdit(QStringLiteral("Name"));
        name->setFocus();
        // Ctrl+A and Delete empty the field, so the new name replaces the old one instead of being
        // appended.
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(name, Qt::Key_Delete);
        QTest::keyClicks(name, kNewName);
        QCheckBox *flag = flagBox();
        // Inverting the current state makes the test change the flag whichever value the device
        // started with.
        m_flag = !flag->isChecked();
        // Clicks near the left edge at mid height.
        QTest::mouseClick(flag, Qt::LeftButton, {}, QPoint(10, flag->height() / 2));
        QCOMPARE(flag->isChecked(), m_flag);
        auto *apply = m_window->findChild<QPushButton *>(QStringLiteral("pushButtonApply"));
        QVERIFY(apply->isVisible());
        shot(QStringLiteral("06-edited"));
        QTest::mouseClick(apply, Qt::LeftButton);
        // The tree shows the new name only after the apply has gone through, so its text is
        // polled.
        QVERIFY(QTest::qWaitFor([this] { return supplyIndex().data().toString() == kNewName; }, Lab::kWaitMs * 2));
        QVERIFY(waitForTasks());
        shot(QStringLiteral("07-applied"));
    }

    void readAgainShowsTheEdits()
    {
        step(QStringLiteral("read-again"));
        const qsizetype before = m_started.count();
        press(Qt::Key_D);
        // A second read must start one more task than were counted before it.
        QVERIFY(QTest::qWaitFor([&] { return m_started.count() == before + 1; }, Lab::kWaitMs));
        QVERIFY(waitForTasks());
        QCOMPARE(supplyIndex().data().toString(), kNewName);
        QVERIFY(QTest::qWaitFor([this] { return flagBox() && headerEdit(QStringLiteral("Name")); }, Lab::kWaitMs));
        QCOMPARE(headerEdit(QStringLiteral("Name"))->text(), kNewName);
        QCOMPARE(flagBox()->isChecked(), m_flag);
        // Refreshed so the map comparison later expects the edited name.
        m_discovered = records(supplyIndex());
        shot(QStringLiteral("08-read-again"));
    }

    void saveAndLoadTheMap()
    {
        step(QStringLiteral("save-map"));
        const QString network = Lab::env(QStringLiteral("NET0_IFACE"));
        const QString file = m_dir.filePath(QStringLiteral("e2e.map"));
        // Selecting the network row makes the panel show its map buttons.
        click(networkRow(network));
        QVERIFY(QTest::qWaitFor([this] { return panelButton("saveMap") && panelButton("saveMap")->isVisible(); },
                                Lab::kWaitMs));
        // The file answer is queued before the click, and the existence check follows the click
        // directly, without a wait.
        m_prompter->answerFile(QStringLiteral("save"), file);
        QTest::mouseClick(panelButton("saveMap"), Qt::LeftButton);
        QVERIFY(QFile::exists(file));

        // The map goes offline: the lab devices leave the model (a map entry
        // whose uid the model holds would merge into it).
        step(QStringLiteral("clear-network"));
        MapModel *map = m_window->mapModel();
        // Both the map model and the device model are cleared, and the check below confirms that
        // the network has no supply row left.
        for (DataSupply *supply : map->getDataSuppliesOnNetwork(network))
            map->deleteDataSupply(supply->getUid(), true);
        m_window->devicePanel()->getDeviceModel()->handleClearModel(network);
        QVERIFY(!supplyRow(network).isValid());

        step(QStringLiteral("load-map"));
        click(networkRow(Solvane::kOfflineMappingEntry));
        // The offline entry is reported as a single empty network name.
        QCOMPARE(m_window->selectedNetworks(), QStringList{QString()});
        QVERIFY(QTest::qWaitFor([this] { return panelButton("loadMap") && panelButton("loadMap")->isVisible(); },
                                Lab::kWaitMs));
        m_prompter->answerFile(QStringLiteral("open"), file);
        QTest::mouseClick(panelButton("loadMap"), Qt::LeftButton);
        m_window->devicePanel()->expandAll();
        const QModelIndex offline = supplyRow(Solvane::kOfflineMappingEntry);
        QVERIFY(offline.isValid());
        // Compared as joined text, so a failure shows both lists whole.
        QCOMPARE(describe(records(offline)), describe(m_discovered));
        shot(QStringLiteral("09-loaded-offline"));
    }

    // Offline: a supply and two fixtures added by hand, saved, and loaded
    // again after the offline devices were cleared.
    void addByHandSaveAndLoad()
    {
        step(QStringLiteral("add-supply"));
        const QString offlineName = Solvane::kOfflineMappingEntry;
        click(networkRow(offlineName));
        QVERIFY(QTest::qWaitFor([this] { return panelButton("addDevicesButton")
                                                && panelButton("addDevicesButton")->isVisible(); }, Lab::kWaitMs));
        QTest::mouseClick(panelButton("addDevicesButton"), Qt::LeftButton);
        // The same form serves both the supply and the fixture additions.
        AddDevicesWindow *form = settingsPage()->addDevicesWindow();
        QVERIFY(QTest::qWaitFor([form] { return form->isVisible(); }, Lab::kWaitMs));
        QVERIFY(pick(form->findChild<QComboBox *>(QStringLiteral("typeComboBox")), QStringLiteral("Orvane Max 3")));
        retype(form->findChild<QLineEdit *>(QStringLiteral("inputIPAddress")), kHandAddress);
        // The add button is looked up on the main window, not on the form.
        auto *add = m_window->findChild<QPushButton *>(QStringLiteral("addButton"));
        QVERIFY(add->isVisible() && add->isEnabled());
        shot(QStringLiteral("10-add-supply"));
        QTest::mouseClick(add, Qt::LeftButton);
        MapModel *map = m_window->mapModel();
        DataSupply *handSupply = nullptr;
        // Finds the new supply by its address; if several matched, the last one would win.
        for (DataSupply *supply : map->getDataSuppliesOnNetwork(offlineName)) {
            if (supply->getIpAddress() == kHandAddress)
                handSupply = supply;
        }
        QVERIFY(handSupply);
        // Only the uid is kept; later lookups go through it, since the supplies are deleted and
        // loaded again below.
        const quint64 handUid = handSupply->getUid();

        step(QStringLiteral("add-fixtures"));
        m_window->devicePanel()->expandAll();
        click(m_window->devicePanel()->getProxyModel()->mapFromSource(
            m_window->devicePanel()->getDeviceModel()->findIndexById(handUid)));
        auto *addFixtures = m_window->findChild<QPushButton *>(QStringLiteral("pushButtonAddFixtures"));
        QVERIFY(QTest::qWaitFor([addFixtures] { return addFixtures->isVisible(); }, Lab::kWaitMs));
        QTest::mouseClick(addFixtures, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([form] { return form->isVisible(); }, Lab::kWaitMs));
        // Fixtures are added by serial: starting serial D0100, DMX start 10, and two devices,
        // which the check below expects as two lights.
        QTest::mouseClick(form->findChild<QRadioButton *>(QStringLiteral("serialRadioButton")), Qt::LeftButton);
        retype(form->findChild<QLineEdit *>(QStringLiteral("inputSerial")), QStringLiteral("D0100"));
        retype(form->findChild<QSpinBox *>(QStringLiteral("inputDmx")), 10);
        retype(form->findChild<QSpinBox *>(QStringLiteral("spinBoxNumberOfDevices")), 2);
        QVERIFY(add->isVisible() && add->isEnabled());
        shot(QStringLiteral("11-add-fixtures"));
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(map->getDataSupply(handUid)->getLights().size(), 2);
        m_window->devicePanel()->expandAll();
        // Captured before saving, so the reload is compared with what the tree showed after adding
        // by hand.
        const QString before = describe(records(m_window->devicePanel()->getProxyModel()->mapFromSource(
            m_window->devicePanel()->getDeviceModel()->findIndexById(handUid))));

        step(QStringLiteral("save-offline"));
        const QString file = m_dir.filePath(QStringLiteral("offline.map"));
        // The offline row stays selected from here on, so the load below uses the same panel
        // without clicking again.
        click(networkRow(offlineName));
        QVERIFY(QTest::qWaitFor([this] { return panelButton("saveMap")->isVisible(); }, Lab::kWaitMs));
        m_prompter->answerFile(QStringLiteral("save"), file);
        QTest::mouseClick(panelButton("saveMap"), Qt::LeftButton);
        QVERIFY(QFile::exists(file));

        step(QStringLiteral("clear-offline"));
        for (DataSupply *supply : map->getDataSuppliesOnNetwork(offlineName))
            map->deleteDataSupply(supply->getUid(), true);
        m_window->devicePanel()->getDeviceModel()->handleClearModel(offlineName);
        QVERIFY(!supplyRow(offlineName).isValid());

        step(QStringLiteral("load-offline"));
        // The file answer is queued before the click that opens the dialog.
        m_prompter->answerFile(QStringLiteral("open"), file);
        QTest::mouseClick(panelButton("loadMap"), Qt::LeftButton);
        m_window->devicePanel()->expandAll();
        // The uid from before the clear must come back through the loaded map.
        const QModelIndex back = m_window->devicePanel()->getProxyModel()->mapFromSource(
            m_window->devicePanel()->getDeviceModel()->findIndexById(handUid));
        QVERIFY(back.isValid());
        QCOMPARE(describe(records(back)), before);
        shot(QStringLiteral("12-offline-reloaded"));
    }

    // The devices themselves hold what was applied.
    void summaryHoldsTheEdits()
    {
        step(QStringLiteral("summary"));
        // The summary file is opened only after the simulator has stopped.
        m_simulator->stop();
        QFile file(m_dir.filePath(QStringLiteral("summary.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject supply =
            QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("supplies")).toArray().at(0).toObject();
        QCOMPARE(supply.value(QStringLiteral("name")).toString(), kNewName);
        // The flag is stored under its token as 1 when checked and 0 when not.
        QCOMPARE(supply.value(QStringLiteral("properties")).toObject().value(kFlagToken).toInt(), m_flag ? 1 : 0);
    }
};

// Builds the application object and runs the slots in order.
QTEST_MAIN(TestE2eWorkflow)
#include "tst_e2e_workflow.moc"

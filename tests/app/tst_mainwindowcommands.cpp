// The main window's selection handling, device commands and page navigation,
// inside the lab with two networks: rows clicked in the device tree, keys
// pressed on the active window, the map builder's jobs recorded, and the
// discovery datagrams seen by the simulated devices.
#include "addresspage.h"
#include "datasupply.h"
#include "deviceitem.h"
#include "devicemanagementwidget.h"
#include "devicemodel.h"
#include "devicesortfilterproxymodel.h"
#include "filterwidget.h"
#include "keypadseams.h"
#include "effectspage.h"
#include "lightsim.h"
#include "simlight.h"
#include "light.h"
#include "logfile.h"
#include "mapbuilder.h"
#include "mapmodel.h"
#include "modelconstants.h"
#include "networkactivity.h"
#include "networkinterfacewidget.h"
#include "networkmanager.h"
#include "notificationbanner.h"
#include "prompter.h"
#include "propertylineedit.h"
#include "propertywidget.h"
#include "settingspage.h"
#include "testpage.h"
#include "solvane.h"
#include "solvaneversion.h"

#include "devicetreetestdata.h"
#include "fakedevicetask.h"
#include "labpeer.h"
#include "screenshot.h"
#include "scriptedprompter.h"
#include "testpreferences.h"
#include "vyrexsimpeer.h"
#include "windowdriver.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGraphicsEllipseItem>
#include <QJsonArray>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QMenu>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

using namespace DeviceTreeTestData;

namespace {

// Uids of the three supplies the tests install. The USB supply's uid is also its serial number,
// and its uid in decimal is the key its USB read job is filed under.
constexpr quint64 kSupplyA = 0x00120001;
constexpr quint64 kSupplyB = 0x00120002;
constexpr quint64 kUsbSupply = 0x00120003;
// Uids of the four lights. Each is passed again as the last field of addLight. A1 and A2 hang on
// supply A, B1 on supply B and the USB light on the USB supply.
constexpr quint64 kLightA1 = 0x00310001;
constexpr quint64 kLightA2 = 0x00310002;
constexpr quint64 kLightB1 = 0x00310011;
constexpr quint64 kUsbLight = 0x00330001;
// The supplies' own addresses, on the two lab networks. Jobs, writes and deselection hashes are
// keyed by these.
const QString kSupplyAAddress = QStringLiteral("198.18.0.20");
const QString kSupplyBAddress = QStringLiteral("198.18.1.20");
// Where the discovery datagram goes while the Network menu's limited broadcast mode is checked,
// which it is at start.
const QString kLimitedBroadcast = QStringLiteral("255.255.255.255");
// The first id the fake task factory in ipWriteCarriesMac hands out. Each task it creates takes
// the next one.
constexpr int kFirstFakeTaskId = 1000;
// The uid the discovery tests wait for in the tree. Its hex digits are the serial given to the
// simulated supply.
constexpr quint64 kDiscoveredSupply = 0x00120010;
// A fixture the tests add to the tree's model only, never to the map model, so the window finds no
// light behind its row.
constexpr quint64 kGhostLight = 0x00340001;
// Long enough for the tree's read, queued once its change has finished.
constexpr int kSettleMs = 200;

// One job the map builder would have started.
struct Job
{
    // Per key, the serial texts to work on. Network jobs are keyed by supply address, USB jobs by
    // the USB supply's uid in decimal.
    QHash<QString, QStringList> addresses;
    DeviceControlTask::DeviceType deviceType;
    DeviceControlTask::DeviceControlType controlType;
    // Which property list a read asks for: 1 when the settings page shows, 0 on the test page.
    int propertyListId;
};

// Turns a list into a set, for lists whose order the code under test does not fix.
QSet<quint64> toSet(const QList<quint64> &list)
{
    return {list.cbegin(), list.cend()};
}

} // namespace

// Each test function gets a fresh window, preferences and job list from init(), and cleanup()
// destroys them again.
class TestMainWindowCommands : public QObject
{
    Q_OBJECT

private:
    // Reset before the window in init() and after it in cleanup(), so the window never outlives
    // the preferences it started with.
    std::unique_ptr<TestPreferences> m_preferences;
    std::unique_ptr<Solvane> m_window;
    // Filled by the task starter that recordJobs() installs. It is only meaningful after that
    // call.
    QList<Job> m_jobs;

    // The view the user clicks. Its model is the sort/filter proxy, not the device model.
    QTreeView *tree() const { return m_window->devicePanel()->getTreeView(); }

    // Finds the row in the device model, then maps it through the proxy. The index is invalid when
    // the id is unknown or when a filter hides the row; filterHidingASelectedFixtureTakesItOut
    // relies on that.
    QModelIndex rowOf(quint64 id) const
    {
        const QModelIndex source = m_window->devicePanel()->getDeviceModel()->findIndexById(id);
        return m_window->devicePanel()->getProxyModel()->mapFromSource(source);
    }

    // The top-level row whose text is the given network name, such as a lab interface name or the
    // offline and USB entries.
    QModelIndex networkRow(const QString &name) const { return WindowDriver::topRowNamed(tree()->model(), name); }

    // Searches the supply row's children for the one whose IdRole is the port number. For supply
    // A, port 0 is the child the A lights hang under. The index is invalid when no child has that
    // port.
    QModelIndex portRow(quint64 supply, int port) const
    {
        const QModelIndex supplyRow = rowOf(supply);
        const QAbstractItemModel *proxy = tree()->model();
        // Counts rows in the proxy, so port rows a filter hides are never returned.
        for (int row = 0; row < proxy->rowCount(supplyRow); ++row) {
            const QModelIndex index = proxy->index(row, 0, supplyRow);
            if (index.data(IdRole).toInt() == port)
                return index;
        }
        return {};
    }

    void click(const QModelIndex &index, Qt::KeyboardModifiers modifiers = {})
    {
        // Fails the test with "no such row" when the index is invalid or not on screen.
        WindowDriver::clickRow(tree(), index, QStringLiteral("no such row"), modifiers);
    }

    // The ids of the rows the tree shows selected, in tree order.
    QList<quint64> treeSelection() const
    {
        // selectedIndexes() returns one index per column of each selected row. Keeping column 0
        // leaves one entry per row.
        QModelIndexList rows;
        for (const QModelIndex &index : tree()->selectionModel()->selectedIndexes()) {
            if (index.column() == 0)
                rows << index;
        }
        // selectedIndexes() follows selection order, not display order. Sorting by on-screen top
        // puts the rows in the order the tree shows them, which the comparisons with fixed lists
        // rely on.
        std::sort(rows.begin(), rows.end(), [this](const QModelIndex &a, const QModelIndex &b) {
            return tree()->visualRect(a).top() < tree()->visualRect(b).top();
        });
        QList<quint64> ids;
        for (const QModelIndex &row : std::as_const(rows))
            ids << row.data(IdRole).toULongLong();
        return ids;
    }

    // Looks the action up by object name. It is null when the window has no action with that name.
    QAction *action(const char *name) const { return m_window->findChild<QAction *>(QString::fromLatin1(name)); }

    // Index of the current page: 0 is the settings page and 1 the address page, as the tests show.
    int currentPage() const
    {
        return m_window->findChild<QStackedWidget *>(QStringLiteral("stackedWidgetPages"))->currentIndex();
    }

    // Supply A on the first lab interface with A1 and A2 on port 0, supply B on the second with B1
    // on port 1, and the USB supply with its one light.
    void fillInstallation()
    {
        MapModel &map = *m_window->mapModel();
        addSupply(map, {kSupplyA, QStringLiteral("Hall"), kSupplyAAddress, Lab::env("NET0_IFACE"),
                        Lab::env("NET0_ADDR")});
        addSupply(map, {kSupplyB, QStringLiteral("Foyer"), kSupplyBAddress, Lab::env("NET1_IFACE"),
                        Lab::env("NET1_ADDR")});
        // The USB supply is built by hand in USB mode and filed under the USB devices entry, not
        // under a lab interface.
        auto *usb = new DataSupply(ModelConstants::kModeUsb);
        usb->setUid(kUsbSupply);
        usb->setSerialNumber(kUsbSupply);
        usb->setNetworkName(Solvane::kUsbDevicesEntry);
        usb->setName(QStringLiteral("Link"));
        // QVERIFY here returns only from this helper. init() goes on, so a failed add shows up as
        // this failure plus later ones.
        QVERIFY(map.addDataSupply(usb));
        addLight(map, {kLightA1, kSupplyA, 0, 1, QStringLiteral("Cove"), kLightA1});
        addLight(map, {kLightA2, kSupplyA, 0, 5, QStringLiteral("Wash"), kLightA2});
        addLight(map, {kLightB1, kSupplyB, 1, 1, QStringLiteral("Beam"), kLightB1});
        addLight(map, {kUsbLight, kUsbSupply, 0, 1, QStringLiteral("Spot"), kUsbLight});
        // Expanded so that every supply, port and fixture row has an on-screen rect. click() and
        // the sort in treeSelection() need one.
        m_window->devicePanel()->expandAll();
    }

    // Replaces the map builder's task starter, so no real device task runs and each requested job
    // is only appended to m_jobs. Calling it again also forgets jobs an earlier setup step caused.
    void recordJobs()
    {
        m_jobs.clear();
        m_window->mapBuilder()->setTaskStarter(
            [this](const QHash<QString, QStringList> &addresses, DeviceControlTask::DeviceType deviceType,
                   DeviceControlTask::DeviceControlType controlType, const QStringList &,
                   int propertyListId) { m_jobs.append({addresses, deviceType, controlType, propertyListId}); });
    }

    // True only when every page of the stack is enabled. A discovery in progress disables them.
    bool pagesEnabled() const
    {
        const auto *stack = m_window->findChild<QStackedWidget *>(QStringLiteral("stackedWidgetPages"));
        for (int i = 0; i < stack->count(); ++i) {
            if (!stack->widget(i)->isEnabled())
                return false;
        }
        return true;
    }

    // Alt shortcuts on the main window: D reads properties, E discovers, L discovers fixtures, A
    // opens the address page and P puts the focus in the tree.
    void pressOnWindow(Qt::Key key) { WindowDriver::pressAlt(m_window.get(), key); }

    // The keypad client's boxes go through the prompt seam, as in the program.
    static void routeKeypadWarnings()
    {
        KeypadSeams::setWarningHandler(
            [](const QString &title, const QString &text) { Prompt::warning(nullptr, title, text); });
    }

    // Titles of all boxes the prompter was asked, in order, so one comparison checks both the
    // count and the sequence.
    QStringList askedTitles(const ScriptedPrompter &prompter) const
    {
        QStringList titles;
        for (const auto &asked : prompter.asked())
            titles << asked.title;
        return titles;
    }

    // Only a visible row counts, so this stays null until the header for the current selection has
    // been built. The caller waits on it.
    QLineEdit *headerEdit(const QString &name) const
    {
        auto *page = m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage"));
        for (PropertyLineEdit *row : page->findChildren<PropertyLineEdit *>()) {
            if (row->propertyName() == name && row->isVisible())
                return row->findChild<QLineEdit *>(QStringLiteral("lineEditProperty"));
        }
        return nullptr;
    }

    // Supply A clicked, and "Edited" typed over its name in the header:
    // an edit pending on the settings page.
    void editSupplyAName(QLineEdit *&name)
    {
        // The header's name row appears only after supply A's selection reaches the settings page,
        // hence the wait below.
        click(rowOf(kSupplyA));
        QVERIFY(QTest::qWaitFor([this] { return headerEdit(QStringLiteral("Name")); }, Lab::kWaitMs));
        name = headerEdit(QStringLiteral("Name"));
        name->setFocus();
        // Ctrl+A selects the whole name first, so the typed text replaces it instead of adding to
        // it.
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(name, QStringLiteral("Edited"));
    }

private Q_SLOTS:
    // Stops the whole run when the lab is not set up. The organisation and product names decide
    // where QSettings stores values, which broadcastModeReachesTheDevices reads back.
    void initTestCase()
    {
        QVERIFY2(Lab::missingLabReason().isEmpty(), qPrintable(Lab::missingLabReason()));
        QCoreApplication::setOrganizationName(SolvaneVersion::kOrganisationName);
        QCoreApplication::setApplicationName(SolvaneVersion::kProductName);
    }

    // The window is shown before it is filled, so rows have on-screen rects. Jobs are recorded
    // only after the installation is in place.
    void init()
    {
        m_preferences = std::make_unique<TestPreferences>();
        m_window = std::make_unique<Solvane>();
        m_window->show();
        fillInstallation();
        recordJobs();
    }

    // The keypad handler is cleared first, because it calls into the prompt seam. The window is
    // destroyed before the preferences it was built with.
    void cleanup()
    {
        KeypadSeams::setWarningHandler({});
        m_window.reset();
        m_preferences.reset();
        LogFile::resetForTest();
    }

    // The first row of the sorted tree is selected at start: the first lab
    // interface becomes the selected network.
    void firstRowSelectedAtStart()
    {
        // The sort puts the first lab interface's network first. Its selection at start picks that
        // interface as the current one and leaves every page enabled.
        QCOMPARE(m_window->selectedNetworks(), QStringList{Lab::env("NET0_ADDR")});
        QCOMPARE(NetworkManager::instance()->getCurrentNetworkInterface(), Lab::env("NET0_ADDR"));
        QVERIFY(pagesEnabled());
    }

    // One network is selected at a time: a fixture of network B Ctrl-clicked
    // beside rows of network A takes those rows out of the tree's selection
    // and out of the window's copy (the light output hears of A's fixtures
    // leaving), and an Apply then writes to B's fixture alone.
    void fixtureOfOtherNetworkReplacesLights_data()
    {
        // Which rows of network A are selected before B's fixture is added with Ctrl: a fixture,
        // the supply, or both.
        QTest::addColumn<QList<quint64>>("rowsOfA");
        QTest::newRow("fixture of A") << QList<quint64>{kLightA1};
        QTest::newRow("supply of A") << QList<quint64>{kSupplyA};
        QTest::newRow("supply and fixture of A") << QList<quint64>{kSupplyA, kLightA1};
    }

    void fixtureOfOtherNetworkReplacesLights()
    {
        QFETCH(QList<quint64>, rowsOfA);
        ScriptedPrompter prompter;
        const QString curve = QStringLiteral("Dimming Curve");
        // A known curve value on both fixtures and on supply A, so that one Down key on the combo
        // is a change and the edit is pending.
        for (quint64 uid : {kLightA1, kLightB1})
            m_window->mapModel()->getLight(uid)->setProperty(curve, QStringLiteral("Linear"));
        m_window->mapModel()->getDataSupply(kSupplyA)->setProperty(curve, QStringLiteral("Linear"));
        // The first row is a plain click and the others Ctrl-clicks, so the tree's selection is
        // exactly rowsOfA.
        click(rowOf(rowsOfA.first()));
        for (quint64 id : rowsOfA.mid(1))
            click(rowOf(id), Qt::ControlModifier);
        QCOMPARE(treeSelection(), rowsOfA);
        QCOMPARE(NetworkManager::instance()->getCurrentNetworkInterface(), Lab::env("NET0_ADDR"));

        // Made after the setup clicks, so only the switch to network B is counted.
        QSignalSpy deselected(NetworkActivity::instance(), &NetworkActivity::forwardDeselectedFixturesForLightOutput);
        click(rowOf(kLightB1), Qt::ControlModifier);
        QCOMPARE(treeSelection(), QList<quint64>{kLightB1});
        QCOMPARE(m_window->selectedLights(), QList<quint64>{kLightB1});
        QCOMPARE(m_window->selectedDataSupplyPorts(), (QList<std::pair<quint64, int>>{}));
        QCOMPARE(m_window->selectedNetworks(), QStringList{});
        QCOMPARE(NetworkManager::instance()->getCurrentNetworkInterface(), Lab::env("NET1_ADDR"));
        QCOMPARE(deselected.count(), 1);
        // Only fixtures are reported as deselected. With supply A alone selected, the expected
        // hash is empty.
        QHash<QString, QList<quint64>> leftA;
        if (rowsOfA.contains(kLightA1))
            leftA.insert(kSupplyAAddress, {kLightA1});
        using ByAddress = QHash<QString, QList<quint64>>;
        QCOMPARE(deselected.first().first().value<ByAddress>(), leftA);
        saveShot(m_window.get(), QStringLiteral("other-network-fixture"));

        auto *page = m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage"));
        PropertyWidget *row = page->fixtureRow(curve);
        QVERIFY(row);
        QVERIFY(QTest::qWaitFor([row] { return row->isVisible(); }, Lab::kWaitMs));
        auto *combo = row->findChild<QComboBox *>(QStringLiteral("comboBoxProperty"));
        combo->setFocus();
        // One step down picks a value other than Linear, which the next two checks need.
        QTest::keyClick(combo, Qt::Key_Down);
        QVERIFY(combo->currentText() != QStringLiteral("Linear"));
        QVERIFY(page->hasModifiedProperties());
        const QString chosen = combo->currentText();
        QSignalSpy writes(page, &SettingsPage::signalPropertiesChanged);
        auto *apply = m_window->findChild<QPushButton *>(QStringLiteral("pushButtonApply"));
        QVERIFY(apply->isVisible());
        QTest::mouseClick(apply, Qt::LeftButton);
        QCOMPARE(writes.count(), 1);
        const QString serialB1 = m_window->mapModel()->getLight(kLightB1)->getSerialNumberText();
        // Only B's address, carrying B1's serial alone: nothing of network A survives the switch.
        QCOMPARE(writes.first().at(0).value<DevicesHash_T>(), (DevicesHash_T{{kSupplyBAddress, {serialB1}}}));
        QCOMPARE(writes.first().at(1).value<PropertiesHash_T>().value(curve), chosen);
        QVERIFY(prompter.unexpected().isEmpty());
    }

    void deselectedFixturesByAddress()
    {
        ScriptedPrompter prompter;
        click(rowOf(kLightA1));
        click(rowOf(kLightA2), Qt::ControlModifier);
        QSignalSpy deselected(NetworkActivity::instance(), &NetworkActivity::forwardDeselectedFixturesForLightOutput);
        // A plain click on B's supply replaces both A fixtures at once, so a single emission
        // carries both.
        click(rowOf(kSupplyB));
        QCOMPARE(deselected.count(), 1);
        const auto hash = deselected.first().first().value<QHash<QString, QList<quint64>>>();
        QCOMPARE(hash.keys(), QStringList{kSupplyAAddress});
        // Compared as sets, because the order within one address's list is not fixed.
        QCOMPARE(toSet(hash.value(kSupplyAAddress)), QSet<quint64>({kLightA1, kLightA2}));
        QVERIFY(m_window->selectedLights().isEmpty());
    }

    // A filter row that hides a selected fixture (the proxy's rows are
    // invalidated, and the tree's selection drops the row without telling)
    // takes it out of the window's selection too, once the filter is
    // applied; the light output hears of it.
    void filterHidingASelectedFixtureTakesItOut()
    {
        ScriptedPrompter prompter;
        click(rowOf(kLightA1));
        click(rowOf(kSupplyA), Qt::ControlModifier);
        QCOMPARE(m_window->selectedLights(), QList<quint64>{kLightA1});
        QSignalSpy deselected(NetworkActivity::instance(), &NetworkActivity::forwardDeselectedFixturesForLightOutput);
        DeviceManagementWidget *panel = m_window->devicePanel();
        // Adds a filter row on the item type. Choosing the supply type below hides every fixture
        // row, including the selected A1.
        panel->handleFilterAdded(ItemTypeRole);
        auto *values = panel->filterRows().first()->findChild<QComboBox *>(QStringLiteral("comboBoxFilterValues"));
        QVERIFY(values);
        const int supplies = values->findData(int(DeviceItemType::DataSupply));
        QVERIFY(supplies >= 0);
        values->setCurrentIndex(supplies);
        // The proxy no longer maps A1, so the tree has lost the row without a selection signal.
        QVERIFY(!rowOf(kLightA1).isValid());
        // The window updates its copy after the filter is applied, not at once, so the test waits.
        QVERIFY(QTest::qWaitFor([this] { return m_window->selectedLights().isEmpty(); }, Lab::kWaitMs));
        QCOMPARE(m_window->selectedDataSupplyPorts(), (QList<std::pair<quint64, int>>{{kSupplyA, -1}}));
        QCOMPARE(treeSelection(), QList<quint64>{kSupplyA});
        QCOMPARE(deselected.count(), 1);
        using ByAddress = QHash<QString, QList<quint64>>;
        // Keyed by the address of A1's supply, which is still in the model.
        QCOMPARE(deselected.first().first().value<ByAddress>(), (ByAddress{{kSupplyAAddress, {kLightA1}}}));
        QVERIFY(prompter.unexpected().isEmpty());
    }

    // A selected fixture the model deletes leaves the window's selection
    // once the tree's change has finished, when the light is gone: the light
    // output still hears of it, by the address its supply had.
    void deletedSelectedFixtureIsToldToTheLightOutput()
    {
        ScriptedPrompter prompter;
        click(rowOf(kLightA1));
        click(rowOf(kLightA2), Qt::ControlModifier);
        QSignalSpy deselected(NetworkActivity::instance(), &NetworkActivity::forwardDeselectedFixturesForLightOutput);
        // Deleted through the map model, not through the tree.
        m_window->mapModel()->deleteLight(kLightA2);
        // The window's selection changes only after the tree's change has finished, so the test
        // waits for it.
        QVERIFY(QTest::qWaitFor([this] { return m_window->selectedLights().size() == 1; }, Lab::kWaitMs));
        QCOMPARE(m_window->selectedLights(), QList<quint64>{kLightA1});
        QCOMPARE(treeSelection(), QList<quint64>{kLightA1});
        QCOMPARE(deselected.count(), 1);
        using ByAddress = QHash<QString, QList<quint64>>;
        // A2 is gone from the model by now, yet it is still reported under supply A's address.
        QCOMPARE(deselected.first().first().value<ByAddress>(), (ByAddress{{kSupplyAAddress, {kLightA2}}}));
        QVERIFY(prompter.unexpected().isEmpty());
    }

    void clickingSoleSelectedRowEmitsNothing()
    {
        ScriptedPrompter prompter;
        click(rowOf(kSupplyA));
        QSignalSpy devices(m_window.get(), &Solvane::selectedDevicesChanged);
        QSignalSpy outputs(NetworkActivity::instance(), &NetworkActivity::forwardOutputInterfaceForLightOutput);
        // The same sole row clicked again changes nothing, so neither the pages nor the light
        // output hear anything.
        click(rowOf(kSupplyA));
        QCOMPARE(devices.count(), 0);
        QCOMPARE(outputs.count(), 0);
    }

    void dmxMapSelectionDoesNotEcho()
    {
        ScriptedPrompter prompter;
        click(rowOf(kSupplyA));
        action("actionAddress")->trigger();
        QCOMPARE(currentPage(), 1);
        QSignalSpy devices(m_window.get(), &Solvane::selectedDevicesChanged);
        QSignalSpy fixtures(NetworkActivity::instance(), &NetworkActivity::forwardSelectedFixturesForLightOutput);
        auto *page = m_window->findChild<AddressPage *>(QStringLiteral("addressPage"));
        // Emitted as though the user had picked the two A fixtures of supply A, port 0, in the
        // address page's DMX map.
        Q_EMIT page->signalDmxMapSceneSelectionChanged(kSupplyA, 0, {kLightA1, kLightA2});
        QCOMPARE(toSet(m_window->selectedLights()), QSet<quint64>({kLightA1, kLightA2}));
        QVERIFY(tree()->selectionModel()->isSelected(rowOf(kLightA1)));
        QVERIFY(tree()->selectionModel()->isSelected(rowOf(kLightA2)));
        // The tree follows the map's selection without telling the pages again, while the light
        // output still gets the fixtures.
        QCOMPARE(devices.count(), 0);
        QVERIFY(fixtures.count() >= 1);
        QCOMPARE(toSet(fixtures.last().first().value<QList<quint64>>()), QSet<quint64>({kLightA1, kLightA2}));
    }

    void outputRecordsOfClickedRows()
    {
        ScriptedPrompter prompter;
        QSignalSpy outputs(NetworkActivity::instance(), &NetworkActivity::forwardOutputInterfaceForLightOutput);
        click(portRow(kSupplyA, 0));
        QCOMPARE(outputs.count(), 1);
        // The (address, port) pairs of the output records in one emission.
        const auto targetsOf = [&outputs](qsizetype call) {
            QList<std::pair<QString, int>> targets;
            for (const auto &record : outputs.at(call).first().value<QList<LightControlTask::OutputInterface>>())
                targets.append({record.address, record.port});
            return targets;
        };
        // Port row 0 of supply A goes out as port 1 on A's address: the record's port is the row's
        // port plus one.
        const QList<std::pair<QString, int>> portOfA{{kSupplyAAddress, 1}};
        QCOMPARE(targetsOf(0), portOfA);
        // A fixture of the other network takes the ports of the first out.
        click(rowOf(kLightB1), Qt::ControlModifier);
        QCOMPARE(outputs.count(), 2);
        // B1 sits on port 1, so its record names port 2 on B's address, and A's port is gone from
        // the list.
        const QList<std::pair<QString, int>> portOfB{{kSupplyBAddress, 2}};
        QCOMPARE(targetsOf(1), portOfB);
        const MapModel *map = m_window->mapModel();
        const auto records = outputs.at(1).first().value<QList<LightControlTask::OutputInterface>>();
        QCOMPARE(records.first().serialNumber, map->getDataSupply(kSupplyB)->getSerialNumber());
    }

    void usbFixtureBesideNetworkSupplyTakesItsPlace()
    {
        ScriptedPrompter prompter;
        click(rowOf(kSupplyA));
        // Supply A alone on the settings page: one read of all its devices at A's address, with
        // the full property list.
        pressOnWindow(Qt::Key_D);
        QCOMPARE(m_jobs.size(), 1);
        QCOMPARE(m_jobs.first().controlType, DeviceControlTask::READ);
        QCOMPARE(m_jobs.first().deviceType, DeviceControlTask::ALL);
        QCOMPARE(m_jobs.first().addresses.keys(), QStringList{kSupplyAAddress});
        QCOMPARE(m_jobs.first().propertyListId, 1);

        // On another page the read asks for the short property list.
        action("actionTest")->trigger();
        pressOnWindow(Qt::Key_D);
        QCOMPARE(m_jobs.size(), 2);
        QCOMPARE(m_jobs.last().propertyListId, 0);

        // The USB fixture Ctrl-clicked beside the network's supply takes the
        // supply out of the selection: it alone is read, through its USB
        // supply.
        click(rowOf(kUsbLight), Qt::ControlModifier);
        QCOMPARE(treeSelection(), QList<quint64>{kUsbLight});
        QCOMPARE(m_window->selectedLights(), QList<quint64>{kUsbLight});
        QCOMPARE(m_window->selectedDataSupplyPorts(), (QList<std::pair<quint64, int>>{}));
        pressOnWindow(Qt::Key_D);
        QCOMPARE(m_jobs.size(), 3);
        QCOMPARE(m_jobs.last().deviceType, DeviceControlTask::USB_FIXTURE);
        const QString usbSerial = m_window->mapModel()->getLight(kUsbLight)->getSerialNumberText();
        // A USB job is keyed by the USB supply's uid in decimal, with the fixture's serial text as
        // the only entry.
        QCOMPARE(m_jobs.last().addresses.value(QString::number(kUsbSupply)), QStringList{usbSerial});
        QVERIFY(prompter.unexpected().isEmpty());
    }

    void discoverOnOfflineMappingDoesNothing()
    {
        ScriptedPrompter prompter;
        // The offline mapping entry has no interface to discover on, so Alt+E starts no job and
        // raises no busy signal.
        click(networkRow(Solvane::kOfflineMappingEntry));
        QSignalSpy busy(m_window.get(), &Solvane::signalDiscoveryOnSelectedActive);
        pressOnWindow(Qt::Key_E);
        QVERIFY(m_jobs.isEmpty());
        QVERIFY(pagesEnabled());
        QCOMPARE(busy.count(), 0);
    }

    void discoverWithNothingSelectedStartsNothing()
    {
        ScriptedPrompter prompter;
        // Clears the selection directly, without a click, so no row and no network is selected.
        tree()->selectionModel()->clearSelection();
        QVERIFY(m_window->selectedNetworks().isEmpty());
        pressOnWindow(Qt::Key_E);
        QVERIFY(m_jobs.isEmpty());
        QVERIFY(pagesEnabled());
        // Discover all has no interface to discover on either.
        m_window->devicePanel()->getDiscoverAllAction()->trigger();
        QVERIFY(m_jobs.isEmpty());
        QVERIFY(pagesEnabled());
    }

    void discoverOnUsbDisablesPages()
    {
        ScriptedPrompter prompter;
        // The USB devices entry discovers controllers and reads them in one job. That disables the
        // pages and reports busy true.
        click(networkRow(Solvane::kUsbDevicesEntry));
        QSignalSpy busy(m_window.get(), &Solvane::signalDiscoveryOnSelectedActive);
        pressOnWindow(Qt::Key_E);
        QCOMPARE(m_jobs.size(), 1);
        QCOMPARE(m_jobs.first().deviceType, DeviceControlTask::CONTROLLER);
        QCOMPARE(m_jobs.first().controlType, DeviceControlTask::DISCOVER_AND_READ);
        QVERIFY(!pagesEnabled());
        QCOMPARE(busy.count(), 1);
        QCOMPARE(busy.first().first().toBool(), true);
        // A task end with an idle selection enables the pages again.
        Q_EMIT NetworkActivity::instance()->signalDeviceControlTaskEnded();
        QVERIFY(pagesEnabled());
        QCOMPARE(busy.last().first().toBool(), false);
    }

    void twoPortsOfOneSupplyDiscoverItsFixtures()
    {
        ScriptedPrompter prompter;
        click(portRow(kSupplyA, 0));
        // An extra light on port 2 of supply A, so that a second port row exists to Ctrl-click.
        // Its uid is also its serial.
        addLight(*m_window->mapModel(), {0x00310003, kSupplyA, 2, 9, QStringLiteral("Edge"), 0x00310003});
        m_window->devicePanel()->expandAll();
        click(portRow(kSupplyA, 2), Qt::ControlModifier);
        const QList<std::pair<quint64, int>> ports{{kSupplyA, 0}, {kSupplyA, 2}};
        QCOMPARE(m_window->selectedDataSupplyPorts(), ports);
        pressOnWindow(Qt::Key_L);
        // Both ports of one supply become a single fixture job at that supply's address.
        QCOMPARE(m_jobs.size(), 1);
        QCOMPARE(m_jobs.first().deviceType, DeviceControlTask::FIXTURE);
        QCOMPARE(m_jobs.first().addresses.keys(), QStringList{kSupplyAAddress});
        QCOMPARE(m_jobs.first().propertyListId, 1);
    }

    void discoverFixturesOfFixturesOnlyFails()
    {
        ScriptedPrompter prompter;
        // One Ok is queued for the single box expected. Any further box would land in
        // unexpected().
        prompter.answerMessage(QMessageBox::Ok);
        click(rowOf(kLightA1));
        // A fixture alone gives fixture discovery nothing to scan, so the box replaces the job.
        pressOnWindow(Qt::Key_L);
        QVERIFY(m_jobs.isEmpty());
        QCOMPARE(prompter.asked().size(), 1);
        QCOMPARE(prompter.asked().first().title, QStringLiteral("Scan Failed"));
        QCOMPARE(prompter.asked().first().text, QStringLiteral("Scan Failed"));
        QVERIFY(pagesEnabled());
    }

    // A read or fixture discovery with nothing to work on says why under the
    // "Scan Failed" text, and what to select instead.
    void scanFailedSaysWhy_data()
    {
        // When true, the first lab network's row is selected; when false, a fixture row whose
        // light the model lacks.
        QTest::addColumn<bool>("networkRowSelected");
        // Alt+D for a read or Alt+L for fixture discovery, stored as int because the column type
        // must be a metatype.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("reason");
        const QString read = QStringLiteral("Read properties needs a supply, port or fixture. Select one in the device "
                                            "tree, or discover the devices of this network first (Alt+E).");
        const QString fixtures = QStringLiteral("Discover fixtures needs a supply or port. Select the supply or port "
                                                "whose fixtures are to be found in the device tree.");
        QTest::newRow("read on a network row") << true << int(Qt::Key_D) << read;
        QTest::newRow("read on a fixture of no supply") << false << int(Qt::Key_D) << read;
        QTest::newRow("discover fixtures on a network row") << true << int(Qt::Key_L) << fixtures;
        QTest::newRow("discover fixtures on a fixture") << false << int(Qt::Key_L) << fixtures;
    }

    void scanFailedSaysWhy()
    {
        QFETCH(bool, networkRowSelected);
        QFETCH(int, key);
        ScriptedPrompter prompter;
        prompter.answerMessage(QMessageBox::Ok);
        DeviceModel *tree = m_window->devicePanel()->getDeviceModel();
        if (networkRowSelected) {
            click(networkRow(Lab::env("NET0_IFACE")));
        } else {
            // A fixture row whose light the model lacks: nothing to read.
            tree->addFixture(kSupplyA, kGhostLight, 0, QStringLiteral("Ghost"), QStringLiteral("00:34:00:01"), 9, {}, 0);
            m_window->devicePanel()->expandAll();
            click(rowOf(kGhostLight));
        }
        // Starts the job list afresh after the setup steps.
        recordJobs();
        pressOnWindow(Qt::Key(key));
        QVERIFY(m_jobs.isEmpty());
        QCOMPARE(prompter.asked().size(), 1);
        QCOMPARE(prompter.asked().first().title, QStringLiteral("Scan Failed"));
        QCOMPARE(prompter.asked().first().text, QStringLiteral("Scan Failed"));
        // Compared with the "reason" column of the current data row.
        QTEST(prompter.asked().first().informativeText, "reason");
        QVERIFY(prompter.unexpected().isEmpty());
        saveShot(m_window.get(), QStringLiteral("scan-failed-") + QString::fromLatin1(QTest::currentDataTag()));
    }

    void ipWriteCarriesMac()
    {
        ScriptedPrompter prompter;
        // Gives supply A a MAC, so its address change has one to carry.
        m_window->mapModel()->getDataSupply(kSupplyA)->setMacAddress(QStringLiteral("00:1A:2B:3C:4D:5E"));
        NetworkActivity *bus = NetworkActivity::instance();
        QList<std::pair<DeviceControlTask::DeviceControlType, QHash<QString, QString>>> writes;
        int nextId = kFirstFakeTaskId;
        // Records each write's type and properties, and returns a fake task with the next id: 1000
        // for the first call, 1001 for the second.
        bus->setDeviceControlTaskFactory([&](const QHash<QString, QStringList> &addresses, DeviceControlTask::DeviceType,
                                             DeviceControlTask::DeviceControlType controlType, const QStringList &,
                                             int, const QHash<QString, QString> &properties, const QString &) {
            writes.append({controlType, properties});
            auto *task = new FakeDeviceTask(nextId, controlType, addresses.keys());
            return NetworkActivity::CreatedTask{task, nextId++};
        });
        auto *page = m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage"));
        // An address no supply has is not written: there is no MAC to send with it.
        Q_EMIT page->signalDataSupplyIPAddressesChanged({{kSupplyAAddress, QStringLiteral("172.31.250.9")},
                                                         {QStringLiteral("198.18.0.99"),
                                                          QStringLiteral("172.31.250.10")}});
        Q_EMIT page->signalDataSupplyNamesChanged({{kSupplyAAddress, QStringLiteral("Stage")}});
        // Cleared before the checks, so tasks started later in this test take the normal path.
        bus->setDeviceControlTaskFactory({});
        QCOMPARE(writes.size(), 2);
        QCOMPARE(writes.at(0).first, DeviceControlTask::WRITE_DATASUPPLY_IPADDRESS);
        // The new address and the supply's MAC, joined by a '$'.
        const QHash<QString, QString> ip{{kSupplyAAddress, QStringLiteral("172.31.250.9$00:1A:2B:3C:4D:5E")}};
        QCOMPARE(writes.at(0).second, ip);
        QCOMPARE(writes.at(1).first, DeviceControlTask::WRITE_DATASUPPLY_NAME);
        // Ends the fake tasks, so none outlives this test.
        bus->shutdownDeviceControl();
    }

    void writeResultsReachTheModel_data()
    {
        QTest::addColumn<QString>("universe");
        QTest::addColumn<int>("stored");
        QTest::newRow("decimal") << "7" << 7;
        // Negative, non-numeric and too-large values are each expected to leave 0 stored.
        QTest::newRow("negative") << "-3" << 0;
        QTest::newRow("text") << "seven" << 0;
        QTest::newRow("too large") << "99999999999" << 0;
    }

    void writeResultsReachTheModel()
    {
        QFETCH(QString, universe);
        QFETCH(int, stored);
        NetworkActivity *bus = NetworkActivity::instance();
        DataSupply *supply = m_window->mapModel()->getDataSupply(kSupplyA);
        Q_EMIT bus->signalDataSupplyUniverseChanged(kSupplyAAddress, universe);
        QCOMPARE(supply->getUniverse(), stored);
        Q_EMIT bus->signalDataSupplyNameChanged(kSupplyAAddress, QStringLiteral("Stage"));
        QCOMPARE(supply->getName(), QStringLiteral("Stage"));
        // An empty name is ignored, and the previous name stays.
        Q_EMIT bus->signalDataSupplyNameChanged(kSupplyAAddress, QString());
        QCOMPARE(supply->getName(), QStringLiteral("Stage"));
        // Text that is no IP address is ignored, and the supply keeps its old address.
        Q_EMIT bus->signalDataSupplyIPChanged(kSupplyAAddress, QStringLiteral("garbage"));
        QCOMPARE(supply->getIpAddress(), kSupplyAAddress);
        Q_EMIT bus->signalDataSupplyIPChanged(kSupplyAAddress, QStringLiteral("172.31.250.9"));
        QCOMPARE(supply->getIpAddress(), QStringLiteral("172.31.250.9"));
    }

    void lightOutputToggles()
    {
        ScriptedPrompter prompter;
        QSignalSpy toggles(NetworkActivity::instance(), &NetworkActivity::signalToggleLightOutput);
        QAction *toggle = action("actionToggleLightOutput");
        QCOMPARE(toggle->text(), QStringLiteral("Pause Light Output"));
        toggle->trigger();
        QCOMPARE(toggle->text(), QStringLiteral("Resume Light Output"));
        toggle->trigger();
        QCOMPARE(toggle->text(), QStringLiteral("Pause Light Output"));
        // The first trigger pauses (false) and the second resumes (true). The action's text always
        // names the next step.
        QCOMPARE(toggles.count(), 2);
        QCOMPARE(toggles.at(0).first().toBool(), false);
        QCOMPARE(toggles.at(1).first().toBool(), true);
    }

    // A keypad found while output is paused leaves it paused; the warning
    // still shows once.
    void keypadDiscoveryKeepsOutputPaused()
    {
        ScriptedPrompter prompter;
        // Two Oks queued, one for each warning this test expects.
        prompter.answerMessage(QMessageBox::Ok);
        prompter.answerMessage(QMessageBox::Ok);
        QSignalSpy toggles(NetworkActivity::instance(), &NetworkActivity::signalToggleLightOutput);
        QAction *toggle = action("actionToggleLightOutput");
        toggle->trigger();
        // Emitted as if a keypad had been found and asked for output off.
        Q_EMIT m_window->mapBuilder()->signalToggleLightOutput(false);
        QCOMPARE(toggle->text(), QStringLiteral("Resume Light Output"));
        // Output was already paused by the user, so the keypad's request sends no second toggle,
        // yet its warning still shows.
        QCOMPARE(toggles.count(), 1);
        QCOMPARE(prompter.asked().size(), 1);
        QCOMPARE(prompter.asked().first().title, QStringLiteral("Light Output Paused"));
        // With output on, the keypad pauses it before the warning.
        toggle->trigger();
        Q_EMIT m_window->mapBuilder()->signalToggleLightOutput(false);
        QCOMPARE(toggle->text(), QStringLiteral("Resume Light Output"));
        QCOMPARE(toggles.last().first().toBool(), false);
        QCOMPARE(prompter.asked().size(), 2);
    }

    void dmxProgrammingFailureKeepsMarks()
    {
        ScriptedPrompter prompter;
        click(rowOf(kSupplyA));
        action("actionAddress")->trigger();
        auto *page = m_window->findChild<AddressPage *>(QStringLiteral("addressPage"));
        // Dropping A1 on the address page marks its row with AddressChangedRole 1.
        Q_EMIT page->signalDeviceItemDropped({kLightA1}, true);
        DeviceModel *model = m_window->devicePanel()->getDeviceModel();
        QCOMPARE(model->findIndexById(kLightA1).data(AddressChangedRole).toInt(), 1);
        QSignalSpy completed(m_window.get(), &Solvane::signalProgramFixtureAddressesCompleted);
        // No device answers at this address: the write does not complete.
        Q_EMIT page->signalProgramFixtureAddresses(QStringLiteral("198.18.0.77"), {{kLightA1, QStringLiteral("9")}});
        QCOMPARE(completed.count(), 1);
        QCOMPARE(completed.first().first().toBool(), false);
        // The failed write leaves the mark in place, and the progress dialog is gone.
        QCOMPARE(model->findIndexById(kLightA1).data(AddressChangedRole).toInt(), 1);
        QVERIFY(!m_window->findChild<QProgressDialog *>(QStringLiteral("progressDialog")));
        // No USB interface of that serial: false, marks kept.
        Q_EMIT page->signalProgramUSBFixtureAddresses(kUsbSupply, {{kUsbLight, QStringLiteral("3")}});
        QCOMPARE(completed.count(), 2);
        QCOMPARE(completed.last().first().toBool(), false);
    }

    // A write the device confirms clears the marks and tells the page true.
    void dmxProgrammingReachesTheDevice()
    {
        ScriptedPrompter prompter;
        constexpr quint64 kSupply = 0x00120011;
        constexpr quint64 kFixture = 0x000D0011;
        const QString address = Lab::env("PEER1_ADDR");
        VyrexSimPeer simulator;
        // One fixture that the simulated supply holds on its only port.
        const QJsonObject fixture{{"serial", "000D0011"}, {"eeprom", QJsonObject{{"64", 0}, {"65", 0}}}};
        const QJsonObject supply{{"serial", "00120011"}, {"address", address}, {"name", "Wall"},
                                 {"ports", QJsonArray{QJsonObject{{"number", 1}, {"lights", QJsonArray{fixture}}}}}};
        // Started in the second peer's namespace, so the program reaches the supply over the first
        // lab network.
        QVERIFY2(simulator.start(Lab::env("PEER1_NS"), {{"supplies", QJsonArray{supply}}}),
                 qPrintable(simulator.errorText()));
        MapModel &map = *m_window->mapModel();
        // The model's copy of the simulated supply, on the first lab interface at the peer's
        // address, with kSupply as its serial.
        addSupply(map, {kSupply, QStringLiteral("Wall"), address, Lab::env("NET0_IFACE"), Lab::env("NET0_ADDR"),
                        kSupply});
        addLight(map, {kFixture, kSupply, 0, 0, QStringLiteral("Cove"), kFixture});
        m_window->devicePanel()->expandAll();
        click(rowOf(kSupply));
        action("actionAddress")->trigger();
        auto *page = m_window->findChild<AddressPage *>(QStringLiteral("addressPage"));
        Q_EMIT page->signalDeviceItemDropped({kFixture}, true);
        DeviceModel *model = m_window->devicePanel()->getDeviceModel();
        QCOMPARE(model->findIndexById(kFixture).data(AddressChangedRole).toInt(), 1);
        QSignalSpy completed(m_window.get(), &Solvane::signalProgramFixtureAddressesCompleted);
        // Programs address 17 for the fixture at the supply's address.
        Q_EMIT page->signalProgramFixtureAddresses(address, {{kFixture, QStringLiteral("17")}});
        QCOMPARE(completed.count(), 1);
        QCOMPARE(completed.first().first().toBool(), true);
        // A confirmed write clears the mark, unlike the failure case.
        QCOMPARE(model->findIndexById(kFixture).data(AddressChangedRole).toInt(), 0);
        QVERIFY(!m_window->findChild<QProgressDialog *>(QStringLiteral("progressDialog")));
        // At least one datagram reached the supply's address, so the write really went over the
        // network.
        QVERIFY(simulator.countRecords([&address](const QJsonObject &record) {
                    return record.value("dst").toString() == address;
                }) > 0);
    }

    void keypadButtons()
    {
        ScriptedPrompter prompter;
        // The open dialog is answered with a path that cannot exist, which makes the open fail.
        prompter.answerFile(QStringLiteral("open"), QStringLiteral("/nonexistent/Config.js"));
        prompter.answerMessage(QMessageBox::Ok);
        // An empty save answer: the save dialog is closed without a file.
        prompter.answerFile(QStringLiteral("save"), QString());
        auto *page = m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage"));
        Q_EMIT page->signalSettingsButtonTriggered(0);
        Q_EMIT page->signalSettingsButtonTriggered(1);
        Q_EMIT page->signalSettingsButtonTriggered(7);
        // The three emissions together raise exactly three boxes: the open dialog, its error and
        // one save dialog.
        QCOMPARE(prompter.asked().size(), 3);
        QCOMPARE(prompter.asked().at(0).title, QStringLiteral("Open Configuration File"));
        // The filter offers only .js files.
        QCOMPARE(prompter.asked().at(0).filter, QStringLiteral("Configuration Files (*.js)"));
        QCOMPARE(prompter.asked().at(1).title, QStringLiteral("Open Error"));
        QVERIFY(prompter.asked().at(1).text.startsWith(QStringLiteral("Cannot open file /nonexistent/Config.js:\n")));
        QCOMPARE(prompter.asked().at(2).title, QStringLiteral("Save Configuration File"));
        // The suggested file name ends in /Config.js.
        QVERIFY(prompter.asked().at(2).text.endsWith(QStringLiteral("/Config.js")));
        QVERIFY(prompter.unexpected().isEmpty());
    }

    void navigationOrderOnAddressPage()
    {
        ScriptedPrompter prompter;
        click(rowOf(kLightA1));
        QStringList order;
        // Each connection logs one signal, so the list shows the order in which the window emits
        // them.
        connect(m_window.get(), &Solvane::currentDataSupplysChanged, this,
                [&order](quint64 uid, int port) { order << QStringLiteral("current %1 %2").arg(uid).arg(port); });
        connect(m_window.get(), &Solvane::selectedLightsChanged, this,
                [&order](QList<quint64>) { order << QStringLiteral("lights"); });
        connect(m_window.get(), &Solvane::selectedDevicesChanged, this,
                [&order](QList<quint64>, QList<std::pair<quint64, int>>, QStringList) { order << QStringLiteral("devices"); });
        pressOnWindow(Qt::Key_A);
        QCOMPARE(currentPage(), 1);
        // Entering the address page with A1 selected first makes supply A, port 0, current, then
        // sends the lights, then the devices.
        QCOMPARE(order, QStringList({QStringLiteral("current %1 0").arg(kSupplyA), QStringLiteral("lights"),
                                     QStringLiteral("devices")}));
        auto *bar = m_window->findChild<QWidget *>(QStringLiteral("frameButtonBar"));
        // The Apply/Revert button bar is hidden on the address page.
        QVERIFY(bar->isHidden());
        saveShot(m_window.get(), QStringLiteral("address-page-entry"));
    }

    void settingsEntryClearsAddressableMarks()
    {
        ScriptedPrompter prompter;
        action("actionTest")->trigger();
        // Marks port 1 of supply A addressable from the test page, so the row carries an
        // AddressableStateRole value.
        Q_EMIT m_window->findChild<TestPage *>(QStringLiteral("testPage"))->signalAddressablePortChanged(kSupplyA, {1});
        DeviceModel *model = m_window->devicePanel()->getDeviceModel();
        QVERIFY(model->findIndexById(kSupplyA).data(AddressableStateRole).toInt() != 0);
        action("actionSettings")->trigger();
        // Entering the settings page clears that mark and shows the button bar again.
        QCOMPARE(model->findIndexById(kSupplyA).data(AddressableStateRole).toInt(), 0);
        auto *bar = m_window->findChild<QWidget *>(QStringLiteral("frameButtonBar"));
        QVERIFY(!bar->isHidden());
    }

    // Off the settings page a right click on the selected row opens no menu
    // (an open menu would hold the test in its own event loop).
    void rightClickOffSettingsPageOpensNoMenu()
    {
        ScriptedPrompter prompter;
        click(rowOf(kSupplyA));
        action("actionAddress")->trigger();
        QSignalSpy rightClicks(m_window->devicePanel(), &DeviceManagementWidget::rightClickOnSelectedItemTriggered);
        const QModelIndex row = rowOf(kSupplyA);
        // A right click at the centre of the selected row's rect.
        QTest::mouseClick(tree()->viewport(), Qt::RightButton, {}, tree()->visualRect(row).center());
        // The panel still reports the right click, but no popup opens and the page does not
        // change.
        QVERIFY(!rightClicks.isEmpty());
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(currentPage(), 1);
    }

    void addDevicesViewTitles()
    {
        ScriptedPrompter prompter;
        auto *page = m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage"));
        // Shows the add-devices view, whose Cancel and Add buttons appear at once.
        Q_EMIT page->signalShowAddDevicesWindow();
        auto *cancel = m_window->findChild<QPushButton *>(QStringLiteral("cancelButton"));
        auto *add = m_window->findChild<QPushButton *>(QStringLiteral("addButton"));
        QVERIFY(cancel->isVisible());
        QVERIFY(add->isVisible());
        saveShot(m_window.get(), QStringLiteral("add-devices-view"));
        // Cancel hides both buttons again.
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(!cancel->isVisible());
        QVERIFY(!add->isVisible());
    }

    void progressDialogKeepsTitle()
    {
        // A progress dialog for the range 0 to 10, titled Loading.
        m_window->handleProgressStarted(0, 10, QStringLiteral("Loading"));
        auto *dialog = m_window->findChild<QProgressDialog *>(QStringLiteral("progressDialog"));
        QVERIFY(dialog);
        QVERIFY(!(dialog->windowFlags() & Qt::WindowCloseButtonHint));
        // An empty text leaves the title as it was.
        m_window->handleProgressTextChanged(QString());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Loading"));
        // Reaching the maximum removes the dialog.
        m_window->handleProgressUpdated(10);
        QVERIFY(!m_window->findChild<QProgressDialog *>(QStringLiteral("progressDialog")));
    }

    // The discovery datagram goes to the limited broadcast address, or after
    // choosing Directed to the lab network's own broadcast address.
    void broadcastModeReachesTheDevices()
    {
        ScriptedPrompter prompter;
        // An empty starter leaves the real task path in place, so the datagrams actually reach the
        // simulator.
        m_window->mapBuilder()->setTaskStarter({});
        VyrexSimPeer simulator;
        const QJsonObject supply{{"serial", "00120010"}, {"address", Lab::env("PEER1_ADDR")}, {"name", "Hall"},
                                 {"ports", QJsonArray{}}};
        QVERIFY2(simulator.start(Lab::env("PEER1_NS"), {{"supplies", QJsonArray{supply}}}),
                 qPrintable(simulator.errorText()));
        NetworkActivity *bus = NetworkActivity::instance();
        // One discovery round: clear the simulator's records, select the first lab network, press
        // Alt+E, wait for a datagram to the destination, then wait for the supply row.
        const auto discoverTo = [&](const QString &destination) {
            simulator.clearRecords();
            click(networkRow(Lab::env("NET0_IFACE")));
            pressOnWindow(Qt::Key_E);
            QVERIFY(simulator.waitForRecords(
                [&](const QJsonObject &record) { return record.value("dst").toString() == destination; }, 1,
                Lab::kWaitMs));
            QVERIFY(QTest::qWaitFor([this] { return rowOf(kDiscoveredSupply).isValid(); }, Lab::kWaitMs));
            // The supply's property read is not what this test looks at.
            bus->shutdownDeviceControl();
        };
        QVERIFY(action("actionLimitedBroadcastMode")->isChecked());
        discoverTo(kLimitedBroadcast);
        saveShot(m_window.get(), QStringLiteral("discovered-limited"));

        auto *menu = m_window->findChild<QMenu *>(QStringLiteral("menuNetwork"));
        QVERIFY(menu);
        action("actionDirectedBroadcastMode")->trigger();
        QVERIFY(!action("actionLimitedBroadcastMode")->isChecked());
        // Choosing Directed also stores false under the limited broadcast key in QSettings.
        QCOMPARE(QSettings().value(QStringLiteral("network/limited_broadcast_mode")).toBool(), false);
        discoverTo(Lab::env("NET0_BROADCAST"));
        // Records are cleared at the start of each round, so none in the directed round went to
        // the limited broadcast address.
        QCOMPARE(simulator.countRecords([](const QJsonObject &record) {
                     return record.value("dst").toString() == kLimitedBroadcast;
                 }),
                 0);
    }

    // Tree rows whose light or supply the model lacks (a fixture row of its
    // own, a supply the model dropped while its row stayed) select nothing,
    // and a selection left over from a dropped supply reads nothing.
    void rowsTheModelLacksAreSkipped()
    {
        ScriptedPrompter prompter;
        DeviceModel *tree = m_window->devicePanel()->getDeviceModel();
        // A tree-only fixture under supply A. The map model has no light for it, as the next check
        // confirms.
        tree->addFixture(kSupplyA, kGhostLight, 0, QStringLiteral("Ghost"), QStringLiteral("00:34:00:01"), 9, {}, 0);
        m_window->devicePanel()->expandAll();
        QVERIFY(!m_window->mapModel()->getLight(kGhostLight));
        click(rowOf(kLightA1));
        click(rowOf(kGhostLight), Qt::ControlModifier);
        // The ghost row is selected in the tree, but the window skips it and keeps A1 alone.
        QCOMPARE(m_window->selectedLights(), QList<quint64>{kLightA1});

        click(rowOf(kSupplyB));
        // Supply B leaves the map model while its tree row stays, as the next check shows, and the
        // selection still holds it.
        m_window->mapModel()->deleteDataSupply(kSupplyB, true);
        QVERIFY(rowOf(kSupplyB).isValid());
        recordJobs();
        // Each Ok is queued just before the key that raises its box.
        prompter.answerMessage(QMessageBox::Ok);
        pressOnWindow(Qt::Key_D);
        QVERIFY(m_jobs.isEmpty());
        prompter.answerMessage(QMessageBox::Ok);
        pressOnWindow(Qt::Key_L);
        QVERIFY(m_jobs.isEmpty());
        // Both the read and the fixture discovery fail with a box each, and neither starts a job.
        QCOMPARE(askedTitles(prompter), QStringList({QStringLiteral("Scan Failed"), QStringLiteral("Scan Failed")}));
        QVERIFY(pagesEnabled());

        click(rowOf(kSupplyA));
        click(rowOf(kSupplyB), Qt::ControlModifier);
        // The dropped supply B is left out of the selection, and supply A keeps the first lab
        // interface current.
        const QList<std::pair<quint64, int>> supplies{{kSupplyA, -1}};
        QCOMPARE(m_window->selectedDataSupplyPorts(), supplies);
        QCOMPARE(NetworkManager::instance()->getCurrentNetworkInterface(), Lab::env("NET0_ADDR"));
        QVERIFY(prompter.unexpected().isEmpty());
    }

    // A fixture behind the supply's second port is placed there when the
    // supply answers the blink scan of protocol versions 2 and 3, whose
    // replies name the port; the version 1 scan names none and every fixture
    // lands on the first port.
    void discoveredFixtureKeepsItsPort_data()
    {
        // The protocol version the simulated supply answers with, and the zero-based port the
        // fixture is expected on.
        QTest::addColumn<int>("protocolVersion");
        QTest::addColumn<int>("port");
        QTest::newRow("version 1") << 1 << 0;
        QTest::newRow("version 2") << 2 << 1;
    }

    void discoveredFixtureKeepsItsPort()
    {
        QFETCH(int, protocolVersion);
        QFETCH(int, port);
        ScriptedPrompter prompter;
        m_window->mapBuilder()->setTaskStarter({});
        VyrexSimPeer simulator;
        const QJsonObject fixture{{"serial", "00350001"}};
        // A supply with two ports, the fixture on the second. Its reply names that port only from
        // version 2 on.
        const QJsonObject supply{
            {"serial", "00120010"}, {"address", Lab::env("PEER1_ADDR")}, {"name", "Hall"},
            {"protocol_version", protocolVersion},
            {"ports", QJsonArray{QJsonObject{{"number", 1}, {"lights", QJsonArray{}}},
                                 QJsonObject{{"number", 2}, {"lights", QJsonArray{fixture}}}}}};
        QVERIFY2(simulator.start(Lab::env("PEER1_NS"), {{"supplies", QJsonArray{supply}}}),
                 qPrintable(simulator.errorText()));
        NetworkActivity *bus = NetworkActivity::instance();
        click(networkRow(Lab::env("NET0_IFACE")));
        pressOnWindow(Qt::Key_E);
        QVERIFY(QTest::qWaitFor([this] { return rowOf(kDiscoveredSupply).isValid(); }, Lab::kWaitMs));
        // The read that discovery starts is stopped before fixture discovery begins.
        bus->shutdownDeviceControl();
        click(rowOf(kDiscoveredSupply));
        pressOnWindow(Qt::Key_L);
        MapModel *map = m_window->mapModel();
        // Found by its serial, because its uid is assigned at discovery.
        QVERIFY(QTest::qWaitFor([map] { return map->findLightBySerialNumber(0x00350001); }, Lab::kWaitMs));
        // Port 2 in the simulator is port index 1 in the model. A version 1 reply names no port,
        // so the fixture falls to index 0.
        QCOMPARE(int(map->findLightBySerialNumber(0x00350001)->getPortNumber()), port);
        bus->shutdownDeviceControl();
    }

    // A configuration file that is no JSON object is refused with one box
    // and nothing is applied.
    void openMalformedConfigurationFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not json") << QByteArray("var config = { buttons: [1, 2,");
        QTest::newRow("array") << QByteArray("[1, 2, 3]");
        QTest::newRow("binary") << QByteArray::fromHex("00fffe7b22636f6e66696722");
        // 4 MiB of one repeated character.
        QTest::newRow("huge garbage") << QByteArray(4 * 1024 * 1024, 'x');
    }

    void openMalformedConfigurationFile()
    {
        QFETCH(QByteArray, content);
        // Load errors come from the keypad client, so they must go through the prompter to be
        // counted.
        routeKeypadWarnings();
        QTemporaryDir folder;
        const QString name = folder.filePath(QStringLiteral("Config.js"));
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        ScriptedPrompter prompter;
        prompter.answerFile(QStringLiteral("open"), name);
        prompter.answerMessage(QMessageBox::Ok);
        // Any map change would mean part of the file was applied.
        QSignalSpy changed(m_window->mapBuilder(), &MapBuilder::signalMapModelChange);
        auto *page = m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage"));
        // Settings button 0 opens a configuration file, answered with the temporary file.
        Q_EMIT page->signalSettingsButtonTriggered(0);
        QCOMPARE(askedTitles(prompter),
                 QStringList({QStringLiteral("Open Configuration File"), QStringLiteral("Load Error")}));
        QVERIFY(prompter.asked().last().text.contains(name));
        QCOMPARE(changed.count(), 0);
        QVERIFY(prompter.unexpected().isEmpty());
    }

    // A configuration file that cannot be written is told once and leaves
    // nothing behind.
    void saveErrorIsToldOnce()
    {
        routeKeypadWarnings();
        QTemporaryDir folder;
        // The subfolder is never created, so writing the file fails.
        const QString name = folder.filePath(QStringLiteral("missing/Config.js"));
        ScriptedPrompter prompter;
        prompter.answerFile(QStringLiteral("save"), name);
        prompter.answerMessage(QMessageBox::Ok);
        // Two Oks queued although one box is expected, so a second box would show up in the
        // titles, not block.
        prompter.answerMessage(QMessageBox::Ok);
        auto *page = m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage"));
        Q_EMIT page->signalSettingsButtonTriggered(1);
        QCOMPARE(askedTitles(prompter),
                 QStringList({QStringLiteral("Save Configuration File"), QStringLiteral("Save Error")}));
        QVERIFY(prompter.asked().last().text.contains(name));
        QVERIFY(!QFile::exists(name));
        // The folder is still empty: no partial or temporary file was left in it.
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // Apply with another page current writes nothing.
    void applyOffSettingsPageDoesNothing()
    {
        ScriptedPrompter prompter;
        click(rowOf(kSupplyA));
        action("actionAddress")->trigger();
        QCOMPARE(currentPage(), 1);
        QSignalSpy writes(m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage")),
                          &SettingsPage::signalPropertiesChanged);
        // Called directly, so Apply runs while the address page shows.
        m_window->onApply();
        QCOMPARE(writes.count(), 0);
        QVERIFY(m_jobs.isEmpty());
        QCOMPARE(currentPage(), 1);
    }

    // Closing the unsaved-changes question keeps the settings page and its
    // edit, and tells the pages of no selection change.
    void closedUnsavedQuestionStaysOnSettings()
    {
        ScriptedPrompter prompter;
        QLineEdit *name = nullptr;
        editSupplyAName(name);
        // editSupplyAName can fail inside its own QVERIFY, which returns only from the helper.
        // Stop here then.
        if (QTest::currentTestFailed())
            return;
        auto *page = m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage"));
        QVERIFY(page->hasModifiedProperties());
        QSignalSpy devices(m_window.get(), &Solvane::selectedDevicesChanged);
        // Cancel answers the unsaved-changes question as a closed box would.
        prompter.answerMessage(QMessageBox::Cancel);
        // Clicked on the toolbar button, as the user would, so the question is asked on the way.
        QTest::mouseClick(m_window->findChild<QToolBar *>(QStringLiteral("mainToolBar"))
                              ->widgetForAction(action("actionAddress")),
                          Qt::LeftButton);
        QCOMPARE(prompter.asked().size(), 1);
        QCOMPARE(currentPage(), 0);
        QVERIFY(action("actionSettings")->isChecked());
        QVERIFY(!action("actionAddress")->isChecked());
        // No selection change went to the pages, and the typed name is still there.
        QCOMPARE(devices.count(), 0);
        QCOMPARE(name->text(), QStringLiteral("Edited"));
        QVERIFY(page->hasModifiedProperties());
    }

    // A supply's edit goes only with the supply: its network removed from
    // the tree (as the interface scan removes it) drops the edit with the
    // banner, without a question, and nothing is written; another network
    // removed, or cleared for a map load (a reset of the tree's model),
    // changes nothing: the edit stays pending on the supply, and Apply
    // writes it.
    void supplyEditGoesOnlyWithItsSupply_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("own-network-removed") << QStringLiteral("own") << true;
        QTest::newRow("other-network-removed") << QStringLiteral("other") << false;
        QTest::newRow("other-network-cleared") << QStringLiteral("cleared") << false;
    }

    void supplyEditGoesOnlyWithItsSupply()
    {
        QFETCH(QString, change);
        QFETCH(bool, dropped);
        ScriptedPrompter prompter;
        QLineEdit *name = nullptr;
        editSupplyAName(name);
        if (QTest::currentTestFailed())
            return;
        auto *page = m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage"));
        QVERIFY(page->hasModifiedProperties());
        QSignalSpy names(page, &SettingsPage::signalDataSupplyNamesChanged);
        DeviceModel *model = m_window->devicePanel()->getDeviceModel();
        // "own" removes supply A's network; "other" removes B's; "cleared" clears B's network as a
        // map load does.
        if (change == QLatin1String("own"))
            QVERIFY(model->removeNetworkInterface(Lab::env("NET0_IFACE")));
        else if (change == QLatin1String("other"))
            QVERIFY(model->removeNetworkInterface(Lab::env("NET1_IFACE")));
        else
            model->handleClearModel(Lab::env("NET1_IFACE"));
        // Supply A's row is gone only in the "own" case; B's row is gone in the other two.
        QCOMPARE(rowOf(kSupplyA).isValid(), !dropped);
        QCOMPARE(rowOf(kSupplyB).isValid(), dropped);
        // The tree is read once its change has finished, from the event loop.
        QTest::qWait(kSettleMs);
        QVERIFY(prompter.asked().isEmpty());
        QVERIFY(prompter.unexpected().isEmpty());
        QCOMPARE(page->hasModifiedProperties(), !dropped);
        // The banner shows the edits-dropped text only when the edit was dropped.
        QCOMPARE(page->banner()->isVisible() && page->banner()->text() == SettingsPage::kEditsDroppedText, dropped);
        const QList<std::pair<quint64, int>> supplyA{{kSupplyA, -1}};
        const QList<std::pair<quint64, int>> ports = dropped ? QList<std::pair<quint64, int>>() : supplyA;
        QCOMPARE(m_window->selectedDataSupplyPorts(), ports);
        const QList<quint64> shown = dropped ? QList<quint64>() : QList<quint64>{kSupplyA};
        QCOMPARE(treeSelection(), shown);
        // Apply writes the pending name to A's address only when the edit survived.
        m_window->onApply();
        QCOMPARE(names.count(), dropped ? 0 : 1);
        if (!dropped) {
            using Names = QHash<QString, QString>;
            QCOMPARE(names.first().first().value<Names>(), (Names{{kSupplyAAddress, QStringLiteral("Edited")}}));
        }
    }

    // Choosing rows by keys keeps the keyboard focus in the tree whichever
    // page shows, so Shift+Down extends the selection: the first supply
    // chosen (the test page then groups its channels) and a row without
    // output channels (the test page then shows its notice) move nothing.
    void keysInTheTreeKeepTheFocus_data()
    {
        // The action of the page to show while keys go to the tree.
        QTest::addColumn<QString>("page");
        QTest::newRow("settings") << QStringLiteral("actionSettings");
        QTest::newRow("address") << QStringLiteral("actionAddress");
        QTest::newRow("test") << QStringLiteral("actionTest");
        QTest::newRow("effects") << QStringLiteral("actionEffects");
    }

    void keysInTheTreeKeepTheFocus()
    {
        QFETCH(QString, page);
        // A row without output channels first, so that the page has not
        // grouped its channels yet.
        click(networkRow(Solvane::kOfflineMappingEntry));
        WindowDriver::showPage(m_window.get(), page.toLatin1().constData());
        // Alt+P moves the focus into the tree.
        pressOnWindow(Qt::Key_P);
        QVERIFY(tree()->hasFocus());
        // The key goes where the focus is; what it left the focus on, or
        // nothing when that is the tree.
        const auto press = [this](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
            if (tree()->hasFocus())
                return QString();
            QWidget *focus = QApplication::focusWidget();
            return QStringLiteral("the focus went to %1 after key %2 on row %3")
                .arg(focus ? focus->objectName() + QLatin1Char(' ') + QLatin1String(focus->metaObject()->className())
                           : QStringLiteral("nothing"))
                .arg(int(key), 0, 16)
                .arg(tree()->currentIndex().data().toString());
        };
        // Home, Alt+Left, Right and Down, ending on supply A with the focus still in the tree
        // after each key.
        for (const auto &[key, modifiers] : QList<std::pair<Qt::Key, Qt::KeyboardModifiers>>{
                 {Qt::Key_Home, {}}, {Qt::Key_Left, Qt::AltModifier}, {Qt::Key_Right, {}}, {Qt::Key_Down, {}}}) {
            const QString moved = press(key, modifiers);
            QVERIFY2(moved.isEmpty(), qPrintable(moved));
        }
        const QModelIndex chosen = tree()->currentIndex();
        QCOMPARE(chosen, rowOf(kSupplyA));
        QCOMPARE(m_window->selectedDataSupplyPorts(), (QList<std::pair<quint64, int>>{{kSupplyA, -1}}));
        // Shift+Down reaches the tree: the row below is selected too. It is
        // the next network's row, so it takes the supply's place (one network
        // is selected at a time).
        QString moved = press(Qt::Key_Down, Qt::ShiftModifier);
        QVERIFY2(moved.isEmpty(), qPrintable(moved));
        QCOMPARE(tree()->currentIndex(), tree()->indexBelow(chosen));
        QCOMPARE(tree()->selectionModel()->selectedRows(), QModelIndexList{tree()->currentIndex()});
        saveShot(m_window.get(), QStringLiteral("keys-in-tree-%1").arg(page));
        // Down to the empty "Offline mapping" row.
        for (int step = 0; step < 40 && tree()->currentIndex() != networkRow(Solvane::kOfflineMappingEntry); ++step) {
            moved = press(Qt::Key_Down);
            QVERIFY2(moved.isEmpty(), qPrintable(moved));
        }
        QCOMPARE(tree()->currentIndex(), networkRow(Solvane::kOfflineMappingEntry));
        // The row above belongs to "USB Devices": it takes the entry's place.
        moved = press(Qt::Key_Up, Qt::ShiftModifier);
        QVERIFY2(moved.isEmpty(), qPrintable(moved));
        QCOMPARE(tree()->currentIndex(), tree()->indexAbove(networkRow(Solvane::kOfflineMappingEntry)));
        QCOMPARE(tree()->selectionModel()->selectedRows(), QModelIndexList{tree()->currentIndex()});
    }

    // A map loaded into "Offline mapping" resets the tree's model, which
    // drops the tree's selection without a selectionChanged: the entry stays
    // selected and its panel stays with Load Map, Save Map and Add; the
    // loaded supply chosen next is the whole selection and shows its
    // commands.
    void loadMapKeepsThePanelAndTheSupplyChosenShowsItsCommands()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("hall.map"));
        // Saves supply A with its two lights, then deletes the supply, so the load brings it back
        // under the offline entry.
        QVERIFY(m_window->mapModel()->saveMap(file, {kSupplyA}, {kLightA1, kLightA2}));
        MapModel &map = *m_window->mapModel();
        map.deleteDataSupply(kSupplyA, true);
        auto *page = m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage"));
        auto *scan = m_window->findChild<QPushButton *>(QStringLiteral("scanSelectedButton"));
        click(networkRow(Solvane::kOfflineMappingEntry));
        NetworkInterfaceWidget *panel = page->networkPanel();
        auto *loadMap = panel->findChild<QPushButton *>(QStringLiteral("loadMap"));
        // The offline panel's Load Map button appears only after the entry's selection has reached
        // the page.
        QVERIFY(QTest::qWaitFor([loadMap] { return loadMap->isVisible(); }, Lab::kWaitMs));
        QVERIFY(!scan->isVisible());
        ScriptedPrompter prompter;
        prompter.answerFile(QStringLiteral("open"), file);
        QSignalSpy devices(m_window.get(), &Solvane::selectedDevicesChanged);
        QTest::mouseClick(loadMap, Qt::LeftButton);
        QVERIFY(prompter.unexpected().isEmpty());

        // The entry is still what the window and the tree have selected, and
        // its panel still shows.
        QCOMPARE(m_window->selectedNetworks(), QStringList{QString()});
        QVERIFY(tree()->selectionModel()->isSelected(networkRow(Solvane::kOfflineMappingEntry)));
        QCOMPARE(tree()->currentIndex(), networkRow(Solvane::kOfflineMappingEntry));
        QCOMPARE(devices.count(), 0);
        // All three buttons of the offline panel stay visible and usable after the load.
        for (const char *name : {"loadMap", "saveMap", "addDevicesButton"}) {
            auto *button = panel->findChild<QPushButton *>(QString::fromLatin1(name));
            QVERIFY2(button && button->isVisible() && button->isEnabled(), name);
        }
        QCOMPARE(panel->findChild<QPushButton *>(QStringLiteral("addDevicesButton"))->text(),
                 QStringLiteral("Add Ethernet devices"));
        QVERIFY(!scan->isVisible());
        saveShot(m_window.get(), QStringLiteral("offline-panel-after-load-map"));

        // Expanded so the loaded supply's row has a rect to click.
        m_window->devicePanel()->expandAll();
        const QModelIndex supply = rowOf(kSupplyA);
        QVERIFY(supply.isValid());
        QCOMPARE(supply.parent().data().toString(), Solvane::kOfflineMappingEntry);
        // The loaded supply replaces the entry: no network is selected and the supply's commands
        // show.
        click(supply);
        QVERIFY(m_window->selectedNetworks().isEmpty());
        QCOMPARE(m_window->selectedDataSupplyPorts(), (QList<std::pair<quint64, int>>{{kSupplyA, -1}}));
        QVERIFY(!loadMap->isVisible());
        QVERIFY(scan->isVisible());
        QCOMPARE(scan->text(), QStringLiteral("Read properties"));
        auto *discover = m_window->findChild<QPushButton *>(QStringLiteral("pushButtonDiscover"));
        QVERIFY(discover->isVisible());
        QCOMPARE(discover->text(), QStringLiteral("Discover fixtures"));
        auto *addFixtures = m_window->findChild<QPushButton *>(QStringLiteral("pushButtonAddFixtures"));
        QVERIFY(addFixtures->isVisible());
        QCOMPARE(addFixtures->text(), QStringLiteral("Add fixtures"));
        // The settings page is in controller mode for the supply.
        QCOMPARE(page->pageMode(), int(SettingsPage::ControllerMode));
        saveShot(m_window.get(), QStringLiteral("supply-after-load-map"));
    }

    // View -> Show Light Simulation opens the window with the lights selected
    // in the tree; it follows the selection, recolours on every fifth
    // compiled frame of the effects page and drops a light the model deletes.
    void lightSimulationShowsTheSelection()
    {
        MapModel &map = *m_window->mapModel();
        // Positions of the three lights in the simulation's scene.
        const QList<std::pair<quint64, QPointF>> positions = {
            {kLightA1, {0, 0}}, {kLightA2, {120, 60}}, {kLightB1, {40, 200}}};
        for (const auto &[uid, at] : positions) {
            LightPosition position;
            position.x = at.x();
            position.y = at.y();
            map.getLight(uid)->setPosition(position);
        }
        // Supply A selected, so the simulation opens with A1 and A2 only.
        click(rowOf(kSupplyA));
        clickMenuEntry(m_window->findChild<QMenu *>(QStringLiteral("menuView")), action("actionShowLightSimulation"));
        auto *simulation = m_window->findChild<LightSim *>();
        QVERIFY(simulation);
        QVERIFY(QTest::qWaitForWindowExposed(simulation));
        QCOMPARE(simulation->windowTitle(), QStringLiteral("Light Simulation"));
        // A dialog window of the main window that never stays above the
        // program's own modal boxes.
        QVERIFY(!(simulation->windowFlags() & Qt::WindowStaysOnTopHint));
        QCOMPARE(simulation->windowType(), Qt::Dialog);
        QCOMPARE(simulation->parentWidget(), m_window.get());
        QVERIFY(!simulation->isModal());
        QCOMPARE(toSet(simulation->shownLights()), QSet<quint64>({kLightA1, kLightA2}));
        // A2 is placed at (120, 60), and its mark's position is (130, 70), 10 further on each
        // axis.
        QCOMPARE(simulation->simLight(kLightA2)->mark()->pos(), QPointF(130, 70));

        // A1's frame starts fresh, then orange is mixed in at full weight.
        map.getLight(kLightA1)->resetFrame();
        map.getLight(kLightA1)->mixDisplayColor(QColor(255, 140, 0), 1);
        auto *effects = m_window->findChild<EffectsPage *>(QStringLiteral("effectsPage"));
        // Three compiled frames are enough here for the mark to show the mixed colour.
        for (int frame = 0; frame < 3; ++frame)
            Q_EMIT effects->signalPropertiesCompiled();
        QCOMPARE(simulation->simLight(kLightA1)->mark()->brush().color(), QColor(255, 140, 0));
        saveShot(simulation, QStringLiteral("light-simulation"));

        // Clicking B1 replaces A's lights in the simulation as well.
        click(rowOf(kLightB1));
        QCOMPARE(simulation->shownLights(), QList<quint64>{kLightB1});
        map.deleteLight(kLightB1);
        QVERIFY(simulation->shownLights().isEmpty());
        // Frames after the deletion still reach the simulation. It must cope with a light it no
        // longer shows.
        for (int frame = 0; frame < 10; ++frame)
            Q_EMIT effects->signalPropertiesCompiled();

        // The guarded pointer turns null once the closed window has been deleted, which
        // QTRY_VERIFY waits for.
        QPointer<LightSim> closing = simulation;
        simulation->close();
        QTRY_VERIFY(!closing);
    }

    // Opening the window again replaces the open one: the replaced window
    // going away leaves the new one in the main window's hands, so that a
    // third opening replaces it in turn. A closed window takes no frames.
    void lightSimulationReopenReplacesTheWindow()
    {
        QMenu *view = m_window->findChild<QMenu *>(QStringLiteral("menuView"));
        clickMenuEntry(view, action("actionShowLightSimulation"));
        QPointer<LightSim> first = m_window->findChild<LightSim *>();
        QVERIFY(first);
        // Opening again deletes the first window and leaves exactly one open.
        clickMenuEntry(view, action("actionShowLightSimulation"));
        QTRY_VERIFY(!first);
        const QList<LightSim *> open = m_window->findChildren<LightSim *>();
        QCOMPARE(open.size(), 1);
        QPointer<LightSim> second = open.first();
        QVERIFY(second->isVisible());
        clickMenuEntry(view, action("actionShowLightSimulation"));
        QTRY_VERIFY(!second);
        QCOMPARE(m_window->findChildren<LightSim *>().size(), 1);
        // Frames that reach a closed window before and after it is gone.
        auto *effects = m_window->findChild<EffectsPage *>(QStringLiteral("effectsPage"));
        QPointer<LightSim> third = m_window->findChild<LightSim *>();
        // The third window is closed but not yet deleted when the first frames arrive.
        third->close();
        for (int frame = 0; frame < 10; ++frame)
            Q_EMIT effects->signalPropertiesCompiled();
        QTRY_VERIFY(!third);
        // These frames arrive after the third window has been deleted.
        for (int frame = 0; frame < 10; ++frame)
            Q_EMIT effects->signalPropertiesCompiled();
        // A window left open goes with the main window, after the model.
        click(rowOf(kSupplyA));
        clickMenuEntry(view, action("actionShowLightSimulation"));
        // Supply A selected, so the new window shows its two lights.
        QCOMPARE(m_window->findChild<LightSim *>()->shownLights().size(), 2);
    }
};

// Creates the QApplication the widgets need and runs every test slot of the class.
QTEST_MAIN(TestMainWindowCommands)
#include "tst_mainwindowcommands.moc"

// The devices panel with a real map model behind its tree: keys and clicks
// on the tree, the search field and filter rows with their result count,
// the context actions, row selection helpers, addressable marks and network
// rows. The proxy runs under QAbstractItemModelTester throughout.
#include "datasupply.h"
#include "deviceitem.h"
#include "devicemanagementwidget.h"
#include "devicemodel.h"
#include "devicesortfilterproxymodel.h"
#include "devicetreetestdata.h"
#include "filterwidget.h"
#include "modelcheck.h"
#include "programlook.h"
#include "screenshot.h"
#include "treechangewatch.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTreeView>

using namespace DeviceTreeTestData;

namespace {

// Uids of the two network supplies and the USB supply; they differ from every light id used here,
// since findIndexById looks up supplies and lights by the same kind of id.
constexpr quint64 kSupply = 0x120001;
constexpr quint64 kSecondSupply = 0x120002;
constexpr quint64 kUsbSupply = 0x120003;

// Walks depth first: each row's column-0 text comes before the texts of its children, so a parent
// is always listed ahead of everything under it.
QStringList shownNames(const QAbstractItemModel &model, const QModelIndex &parent = {})
{
    QStringList names;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        names << index.data().toString();
        names << shownNames(model, index);
    }
    return names;
}

// Whether the picture holds a pixel of exactly this colour inside the area.
bool holdsColour(const QImage &picture, const QRect &area, const QColor &colour)
{
    // Clipping the area to the picture keeps pixelColor inside the image; an area wholly outside
    // gives an empty rectangle, the loops never run and the result is false.
    const QRect inside = area & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            // rgb() leaves out alpha, so a pixel matches on red, green and blue alone.
            if (picture.pixelColor(x, y).rgb() == colour.rgb())
                return true;
        }
    }
    return false;
}

// The leftmost near-white pixel of a row band, or -1.
int firstWhiteColumn(const QImage &picture, const QRect &band)
{
    // A pixel counts as near-white only when all three channels are at least 235.
    constexpr int kNearWhite = 235;
    // Columns are the outer loop, so the first hit is in the leftmost column that has any
    // near-white pixel at any height in the band.
    for (int x = band.left(); x <= band.right(); ++x) {
        for (int y = band.top(); y <= band.bottom(); ++y) {
            const QColor pixel = picture.pixelColor(x, y);
            if (pixel.red() >= kNearWhite && pixel.green() >= kNearWhite && pixel.blue() >= kNearWhite)
                return x;
        }
    }
    return -1;
}

// The panel over a map model: one network, two supplies with fixtures on
// ports 1 to 3 and 1 and 3, and a USB supply with a fixture.
struct Panel
{
    // Declared before the widget, so the map is destroyed after it; members are destroyed in
    // reverse order, check first, then widget, then map.
    MapModel map;
    DeviceManagementWidget widget;
    std::unique_ptr<ModelCheck> check;

    Panel()
    {
        // The tester is attached only after the map model is set, so the network, supplies and
        // lights added below all go through its checks.
        widget.getDeviceModel()->setMapModel(&map);
        check = std::make_unique<ModelCheck>(widget.getProxyModel());
        // The only network in the panel, and the first row added, which network() reads back as
        // the proxy's row 0.
        widget.getDeviceModel()->addNetworkInterface(kNetwork, kInterface, QStringLiteral("255.255.255.0"));
        addSupply(map, {kSupply, QStringLiteral("Supply"), QStringLiteral("10.0.0.10")});
        addSupply(map, {kSecondSupply, QStringLiteral("Sparse"), QStringLiteral("10.0.0.11")});
        // Lights 100, 101 and 102 go on port indices 0, 1 and 2 of the first supply and are named
        // Cove 0, Cove 1 and Cove 2.
        for (quint8 port = 0; port < 3; ++port)
            addLight(map, {100u + port, kSupply, port, 1 + port, QStringLiteral("Cove %1").arg(port)});
        // Port indices 0 and 2 on Sparse leave index 1 without a fixture; so its second port row
        // is port 3, which selectDevicesAndPorts and addressableState rely on.
        addLight(map, {200, kSecondSupply, 0, 1, QStringLiteral("Wash")});
        addLight(map, {201, kSecondSupply, 2, 1, QStringLiteral("Beam")});
        // The fixed panel size that form() checks against the widget's minimum and maximum width.
        widget.resize(DeviceManagementWidget::kPanelWidth, DeviceManagementWidget::kPanelHeight);
        widget.show();
        // Expanded after show so every row has a visual rectangle that the click tests can aim at.
        widget.expandAll();
    }

    QTreeView *tree() const { return widget.getTreeView(); }
    // Looks the id up in the source model and maps it into the proxy, giving the index the tree
    // and its selection use.
    QModelIndex row(quint64 id) const
    {
        return widget.getProxyModel()->mapFromSource(widget.getDeviceModel()->findIndexById(id));
    }
    // The network is the proxy's first top-level row.
    QModelIndex network() const { return widget.getProxyModel()->index(0, 0); }
    // A source-model child of the supply by row position, not by port number: for Sparse, position
    // 1 is port 3.
    QModelIndex sourcePort(quint64 supply, int position) const
    {
        const DeviceModel *model = widget.getDeviceModel();
        return model->index(position, 0, model->findIndexById(supply));
    }
    // A row with the role unset reads as 0, since toInt() of an invalid variant is 0.
    int addressable(const QModelIndex &source) const { return source.data(AddressableStateRole).toInt(); }
    // Only rows selected as whole rows are listed, by their column-0 text.
    QStringList selectedNames() const
    {
        QStringList names;
        for (const QModelIndex &index : tree()->selectionModel()->selectedRows())
            names << index.data().toString();
        return names;
    }
    // Found by object name on each call, so the text is the label's at that moment.
    QString resultText() const { return widget.findChild<QLabel *>(QStringLiteral("labelResults"))->text(); }
    // Clears first, then types one character at a time, so the field reacts to each keystroke as
    // it would to a user.
    void search(const QString &text)
    {
        auto *edit = widget.findChild<QLineEdit *>(QStringLiteral("lineEditSearch"));
        edit->clear();
        QTest::keyClicks(edit, text);
    }
};

// Records the key presses that reach the object it watches.
class KeyRecorder : public QObject
{
public:
    // Key codes in the order they arrived.
    QList<int> keys;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            keys << static_cast<QKeyEvent *>(event)->key();
        // Returning false lets every event go on to the tree.
        return false;
    }
};

} // namespace

class TestDeviceManagementWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Points QStandardPaths at test locations, so anything the panel stores stays out of the
    // user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Runs after every test function and every data row.
    void cleanup() { VERIFY_MODEL_CHECK(); }
    void form();
    void keys_data();
    void keys();
    void keysReachTree();
    void altArrows();
    void clickOnEmptySpaceKeepsSelection();
    void search_data();
    void search();
    void filterRow();
    void contextActions();
    void rightClickReportsSecondClickOnRow();
    void selectDevicesAndPorts();
    void treeChangesFrameTheirSelectionChanges();
    void clearSearchAndFiltersShowsEveryRow();
    void addressableState();
    void networkRowsMatchWholeNames();
    void deviceState();
    void styledSearchSortAndFilterWidgets();
};

void TestDeviceManagementWidget::form()
{
    Panel panel;
    QCOMPARE(panel.widget.width(), DeviceManagementWidget::kPanelWidth);
    // Minimum and maximum both equal the width, so the panel cannot be resized sideways.
    QCOMPARE(panel.widget.minimumWidth(), DeviceManagementWidget::kPanelWidth);
    QCOMPARE(panel.widget.maximumWidth(), DeviceManagementWidget::kPanelWidth);
    QVERIFY(panel.widget.findChild<QTreeView *>(QStringLiteral("treeViewActivityMonitor")));
    QCOMPARE(panel.widget.getReadPropertiesAction()->text(), QStringLiteral("Read properties"));
    QCOMPARE(panel.widget.getDiscoverFixturesAction()->text(), QStringLiteral("Discover fixtures"));
    QCOMPARE(panel.widget.getDiscoverNVUAction()->text(), QStringLiteral("Discover NVU"));
    QCOMPARE(panel.widget.getDiscoverAllAction()->text(), QStringLiteral("Discover All"));
    QCOMPARE(panel.widget.getProxyModel()->ethernetSortRole(), int(IpAddressRole));
    QCOMPARE(panel.widget.getProxyModel()->fixtureSortRole(), int(DmxAddressRole));
    // Before any search or filter, the network is the first row the proxy shows.
    QCOMPARE(shownNames(*panel.widget.getProxyModel()).first(), kNetwork);
    saveShot(&panel.widget, QStringLiteral("tree"));
}

void TestDeviceManagementWidget::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("toMap");
    // The last three columns are how often each of the three selection signals must fire for one
    // key press.
    QTest::addColumn<int>("atNext");
    QTest::addColumn<int>("removed");
    // C with or without Shift adds to the map; N adds at the next available place; Ctrl or Alt on
    // C or N fire nothing.
    QTest::newRow("C") << int(Qt::Key_C) << int(Qt::NoModifier) << 1 << 0 << 0;
    QTest::newRow("Shift+C") << int(Qt::Key_C) << int(Qt::ShiftModifier) << 1 << 0 << 0;
    QTest::newRow("N") << int(Qt::Key_N) << int(Qt::NoModifier) << 0 << 1 << 0;
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier) << 0 << 0 << 0;
    QTest::newRow("Ctrl+N") << int(Qt::Key_N) << int(Qt::ControlModifier) << 0 << 0 << 0;
    QTest::newRow("Alt+C") << int(Qt::Key_C) << int(Qt::AltModifier) << 0 << 0 << 0;
    // Delete removes with no modifier or with Ctrl, but not with Alt.
    QTest::newRow("Delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << 0 << 0 << 1;
    QTest::newRow("Ctrl+Delete") << int(Qt::Key_Delete) << int(Qt::ControlModifier) << 0 << 0 << 1;
    QTest::newRow("Alt+Delete") << int(Qt::Key_Delete) << int(Qt::AltModifier) << 0 << 0 << 0;
}

void TestDeviceManagementWidget::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, toMap);
    QFETCH(int, atNext);
    QFETCH(int, removed);
    Panel panel;
    QSignalSpy toMapSpy(&panel.widget, &DeviceManagementWidget::signalAddSelectionToMap);
    QSignalSpy atNextSpy(&panel.widget, &DeviceManagementWidget::signalAddSelectionAtNextAvailable);
    QSignalSpy removedSpy(&panel.widget, &DeviceManagementWidget::signalRemoveSelectionFromMap);
    // Sent to the tree, where the panel sees it through its event filter on the tree
    // (keysReachTree reinstalls that filter).
    QTest::keyClick(panel.tree(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(toMapSpy.count(), toMap);
    QCOMPARE(atNextSpy.count(), atNext);
    QCOMPARE(removedSpy.count(), removed);
}

void TestDeviceManagementWidget::keysReachTree()
{
    // A recorder placed behind the panel's own filter on the tree (filters
    // run last installed first) sees the keys the panel passed on.
    Panel panel;
    KeyRecorder recorder;
    // Removing and reinstalling the panel's filter after the recorder puts the panel's filter
    // first in line.
    panel.tree()->removeEventFilter(&panel.widget);
    panel.tree()->installEventFilter(&recorder);
    panel.tree()->installEventFilter(&panel.widget);
    QSignalSpy toMapSpy(&panel.widget, &DeviceManagementWidget::signalAddSelectionToMap);
    QSignalSpy removedSpy(&panel.widget, &DeviceManagementWidget::signalRemoveSelectionFromMap);
    QTest::keyClick(panel.tree(), Qt::Key_C);
    QTest::keyClick(panel.tree(), Qt::Key_N);
    QTest::keyClick(panel.tree(), Qt::Key_Delete);
    QCOMPARE(toMapSpy.count(), 1);
    QCOMPARE(removedSpy.count(), 1);
    // All three keys, including the two that fired signals, reached the recorder, so the panel's
    // filter consumed none of them.
    QCOMPARE(recorder.keys, (QList<int>{Qt::Key_C, Qt::Key_N, Qt::Key_Delete}));
}

void TestDeviceManagementWidget::altArrows()
{
    Panel panel;
    const QModelIndex network = panel.network();
    const QModelIndex supply = panel.row(kSupply);
    panel.tree()->setCurrentIndex(network);
    // Alt+Left closes the current row and the rows under it.
    QTest::keyClick(panel.tree(), Qt::Key_Left, Qt::AltModifier);
    QVERIFY(!panel.tree()->isExpanded(network));
    QVERIFY(!panel.tree()->isExpanded(supply));
    // Alt+Right opens the network, its supply and, one level further down, the supply's first
    // port.
    QTest::keyClick(panel.tree(), Qt::Key_Right, Qt::AltModifier);
    QVERIFY(panel.tree()->isExpanded(network));
    QVERIFY(panel.tree()->isExpanded(supply));
    QVERIFY(panel.tree()->isExpanded(supply.model()->index(0, 0, supply)));

    // An inactive network row does not open.
    QTest::keyClick(panel.tree(), Qt::Key_Left, Qt::AltModifier);
    // The state is set on the source row; the tree works with the proxy index mapped from it.
    panel.widget.getDeviceModel()->setData(panel.widget.getProxyModel()->mapToSource(network),
                                           NetworkState::Inactive, NetworkStateRole);
    panel.tree()->setCurrentIndex(network);
    QTest::keyClick(panel.tree(), Qt::Key_Right, Qt::AltModifier);
    QVERIFY(!panel.tree()->isExpanded(network));
    QVERIFY(!panel.tree()->isExpanded(supply));
}

void TestDeviceManagementWidget::clickOnEmptySpaceKeepsSelection()
{
    Panel panel;
    const QModelIndex supply = panel.row(kSupply);
    QTest::mouseClick(panel.tree()->viewport(), Qt::LeftButton, {}, panel.tree()->visualRect(supply).center());
    QCOMPARE(panel.selectedNames(), QStringList{QStringLiteral("Supply")});
    // A point near the viewport's bottom edge, which the next line confirms lies below every row.
    const QPoint below(10, panel.tree()->viewport()->height() - 2);
    QVERIFY(!panel.tree()->indexAt(below).isValid());
    QTest::mouseClick(panel.tree()->viewport(), Qt::LeftButton, {}, below);
    // Clicking empty space leaves the earlier selection in place.
    QCOMPARE(panel.selectedNames(), QStringList{QStringLiteral("Supply")});
}

void TestDeviceManagementWidget::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fixtures");
    QTest::addColumn<QString>("result");
    // A text with a wildcard must match the whole name, so xab is left out; plain text matches
    // anywhere in a name, and case is ignored.
    QTest::newRow("wildcard is whole text") << QStringLiteral("ab*")
                                            << QStringList{QStringLiteral("ab"), QStringLiteral("abc")}
                                            << QStringLiteral("2 results");
    QTest::newRow("plain text anywhere")
        << QStringLiteral("ab") << QStringList{QStringLiteral("ab"), QStringLiteral("abc"), QStringLiteral("xab")}
        << QStringLiteral("3 results");
    QTest::newRow("case ignored") << QStringLiteral("XA") << QStringList{QStringLiteral("xab")}
                                  << QStringLiteral("1 result");
    // An empty result reads "No results", one reads "1 result", more read "N results".
    QTest::newRow("nothing") << QStringLiteral("zz*") << QStringList{} << QStringLiteral("No results");
}

void TestDeviceManagementWidget::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, fixtures);
    QFETCH(QString, result);
    Panel panel;
    for (const QString &name : {QStringLiteral("ab"), QStringLiteral("abc"), QStringLiteral("xab")})
        addLight(panel.map, {quint64(300 + name.size() + name.at(0).unicode()), kSecondSupply, 4, 1, name});
    panel.search(text);
    panel.widget.expandAll();
    QStringList shownFixtures;
    // Only the three added names are collected; rows of any other name the filter leaves shown are
    // ignored.
    for (const QString &name : shownNames(*panel.widget.getProxyModel())) {
        if (QStringList{QStringLiteral("ab"), QStringLiteral("abc"), QStringLiteral("xab")}.contains(name))
            shownFixtures << name;
    }
    // Sorted, because the test does not depend on the order the proxy shows rows in.
    shownFixtures.sort();
    QCOMPARE(shownFixtures, fixtures);
    // Polled with the event loop running, so a label updated after the search call returns still
    // counts.
    QTRY_COMPARE(panel.resultText(), result);
    // Spaces in the data tag become hyphens in the picture's name.
    saveShot(&panel.widget, QStringLiteral("search-") + QString(QTest::currentDataTag()).replace(' ', '-'));
    panel.search({});
    // An empty search with no filter rows leaves the label empty, not "No results".
    QTRY_COMPARE(panel.resultText(), QString());
}

void TestDeviceManagementWidget::filterRow()
{
    Panel panel;
    // Sparse alone is set to NotConfigurable, so the device-state filter has a second value
    // besides NotRead.
    panel.widget.getDeviceModel()->setData(panel.widget.getDeviceModel()->findIndexById(kSecondSupply),
                                           DeviceState::NotConfigurable, DeviceStateRole);
    panel.widget.handleFilterAdded(DeviceStateRole);
    QCOMPARE(panel.widget.filterRows().size(), 1);
    auto *combo = panel.widget.filterRows().first()->findChild<QComboBox *>(QStringLiteral("comboBoxFilterValues"));
    QVERIFY(combo);
    QList<int> offered;
    for (int i = 0; i < combo->count(); ++i)
        offered << combo->itemData(i).toInt();
    // The filter row's list offers exactly these two values, in this order.
    QCOMPARE(offered, (QList<int>{DeviceState::NotRead, DeviceState::NotConfigurable}));
    combo->setCurrentIndex(offered.indexOf(DeviceState::NotConfigurable));
    panel.widget.expandAll();
    // Only the network and Sparse remain: every other supply and every row beneath Sparse is
    // hidden.
    QCOMPARE(shownNames(*panel.widget.getProxyModel()), (QStringList{kNetwork, QStringLiteral("Sparse")}));
    QTRY_COMPARE(panel.resultText(), QStringLiteral("1 result"));
    saveShot(&panel.widget, QStringLiteral("filter-row"));

    // Removing the only row with no search text clears the count.
    panel.widget.handleFilterRemoved(DeviceStateRole);
    QVERIFY(panel.widget.filterRows().isEmpty());
    QTRY_COMPARE(panel.resultText(), QString());
    // With the row gone, the proxy holds no role filter at all.
    QCOMPARE(panel.widget.getProxyModel()->roleFilterCount(), 0);
}

void TestDeviceManagementWidget::contextActions()
{
    Panel panel;
    // A USB-mode supply on the same network and interface as the others, with one fixture below.
    auto *usb = new DataSupply(ModelConstants::kModeUsb);
    usb->setUid(kUsbSupply);
    usb->setNetworkName(kNetwork);
    usb->setInterfaceAddress(kInterface);
    usb->setName(QStringLiteral("Usb"));
    QVERIFY(panel.map.addDataSupply(usb));
    addLight(panel.map, {400, kUsbSupply, 0, 1, QStringLiteral("UsbFixture")});
    panel.widget.expandAll();
    QAction *read = panel.widget.getReadPropertiesAction();
    QAction *discover = panel.widget.getDiscoverFixturesAction();

    // Clicks the row's centre to select it, then reads the actions the context menu would offer
    // for that selection.
    const auto actionsAt = [&panel](const QModelIndex &index) {
        QTest::mouseClick(panel.tree()->viewport(), Qt::LeftButton, {}, panel.tree()->visualRect(index).center());
        return panel.widget.contextMenuActions();
    };
    // The network offers nothing; a network supply offers both actions; its fixture offers only
    // Read properties.
    QCOMPARE(actionsAt(panel.network()), QList<QAction *>{});
    QCOMPARE(actionsAt(panel.row(kSupply)), (QList<QAction *>{read, discover}));
    QCOMPARE(actionsAt(panel.row(100)), QList<QAction *>{read});
    QVERIFY(!panel.widget.isUsbSelected());
    // A USB supply and its fixture offer nothing, and selecting the supply reports a USB
    // selection.
    QCOMPARE(actionsAt(panel.row(kUsbSupply)), QList<QAction *>{});
    QVERIFY(panel.widget.isUsbSelected());
    QCOMPARE(actionsAt(panel.row(400)), QList<QAction *>{});
    // Going back to the network supply gives both actions again, so the USB case does not stick.
    QCOMPARE(actionsAt(panel.row(kSupply)), (QList<QAction *>{read, discover}));
}

void TestDeviceManagementWidget::rightClickReportsSecondClickOnRow()
{
    Panel panel;
    QSignalSpy spy(&panel.widget, &DeviceManagementWidget::rightClickOnSelectedItemTriggered);
    const QPoint at = panel.tree()->visualRect(panel.row(kSupply)).center();
    // The first right click on a row fires the signal once and leaves a right click pending.
    QTest::mouseClick(panel.tree()->viewport(), Qt::RightButton, {}, at);
    QCOMPARE(spy.count(), 1);
    QVERIFY(panel.widget.rightClickPending);
    // A left click on the same row clears the pending right click.
    QTest::mouseClick(panel.tree()->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(!panel.widget.rightClickPending);
    // Called directly for light 100, which is not selected, the slot fires nothing more.
    panel.widget.onTreeItemRightClicked(panel.row(100), at);
    QCOMPARE(spy.count(), 1);
}

void TestDeviceManagementWidget::selectDevicesAndPorts()
{
    Panel panel;
    // Each replaces the selection in one change, which its readers read once.
    QSignalSpy changes(panel.tree()->selectionModel(), &QItemSelectionModel::selectionChanged);
    // The unknown id 0xDEAD is skipped; the two ids found are selected together in a single
    // selectionChanged.
    panel.widget.selectDevices({kSupply, 101, 0xDEAD});
    QCOMPARE(changes.count(), 1);
    QStringList names = panel.selectedNames();
    // Sorted, because the order of selectedRows() is not fixed.
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("Cove 1"), QStringLiteral("Supply")}));
    // Ports are chosen by their number: port 2 of the first supply is its second row.
    panel.widget.selectPort(kSupply, 2);
    QCOMPARE(changes.count(), 2);
    QCOMPARE(panel.selectedNames(), QStringList{QStringLiteral("Port 2")});
    // Port 0 does not exist, so the selection is emptied, still as one change.
    panel.widget.selectPort(kSupply, 0);
    QCOMPARE(changes.count(), 3);
    QCOMPARE(panel.selectedNames(), QStringList{});
    // Port 4 is beyond the first supply's three ports, so nothing stays selected.
    panel.widget.selectPort(kSupply, 4);
    QCOMPARE(panel.selectedNames(), QStringList{});
    panel.widget.selectPort(kSupply, 2);
    QCOMPARE(panel.selectedNames(), QStringList{QStringLiteral("Port 2")});
    // Ports 1 and 3 only: port 3 is the second row, found by its number.
    panel.widget.selectPort(kSecondSupply, 3);
    QCOMPARE(panel.selectedNames(), QStringList{QStringLiteral("Port 3")});
    panel.widget.selectPort(kSecondSupply, 2);
    QCOMPARE(panel.selectedNames(), QStringList{});

    panel.widget.selectPort(kSupply, 2);
    // With a port selected, its supply row is the one marked as modified.
    panel.widget.markSelectionModified();
    QVERIFY(panel.widget.getDeviceModel()->findIndexById(kSupply).data(ModifiedRole).toBool());
}

// The tree's selection changes a click makes come outside any change of the
// tree's rows; those a search, a deleted light or a cleared network make
// come inside one, and the watch tells each change's end once, after the
// selection model is done with it (a reset as a reset).
void TestDeviceManagementWidget::treeChangesFrameTheirSelectionChanges()
{
    Panel panel;
    const TreeChangeWatch *watch = panel.widget.treeChanges();
    QList<bool> insideChange;
    // For every selection change, records whether the watch reports a tree change in progress at
    // that moment.
    QObject::connect(panel.tree()->selectionModel(), &QItemSelectionModel::selectionChanged, &panel.widget,
                     [&] { insideChange << watch->isChanging(); });
    QSignalSpy starting(watch, &TreeChangeWatch::changeStarting);
    QSignalSpy finished(watch, &TreeChangeWatch::changeFinished);
    QSignalSpy resets(watch, &TreeChangeWatch::resetStarting);
    // What the tree shows selected when each change has finished.
    QList<QStringList> selectedAtEnd;
    QObject::connect(watch, &TreeChangeWatch::changeFinished, &panel.widget,
                     [&] { selectedAtEnd << panel.selectedNames(); });

    // A plain click on Cove 1, then Ctrl+click on Wash, giving both in the selection without any
    // tree change.
    QTest::mouseClick(panel.tree()->viewport(), Qt::LeftButton, {}, panel.tree()->visualRect(panel.row(101)).center());
    QTest::mouseClick(panel.tree()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      panel.tree()->visualRect(panel.row(200)).center());
    QCOMPARE(insideChange, (QList<bool>{false, false}));
    QCOMPARE(starting.count(), 0);
    QVERIFY(!watch->isChanging());

    // A search that hides "Cove 1" (and rows under both supplies).
    panel.search(QStringLiteral("Wash"));
    QVERIFY(!watch->isChanging());
    QVERIFY(insideChange.size() > 2);
    // Every selection change after the two clicks happened while the watch reported a change in
    // progress.
    QVERIFY(!insideChange.mid(2).contains(false));
    QVERIFY(starting.count() > 0);
    // Every change the watch started it also finished.
    QCOMPARE(finished.count(), starting.count());
    QCOMPARE(panel.selectedNames(), QStringList{QStringLiteral("Wash")});
    // At the last change's end the hidden row is already out of the selection, matching what the
    // tree shows.
    QCOMPARE(selectedAtEnd.last(), QStringList{QStringLiteral("Wash")});
    panel.search(QString());
    // Clearing the search shows Cove 1 again but does not put it back in the selection.
    QCOMPARE(panel.selectedNames(), QStringList{QStringLiteral("Wash")});

    // The selected light deleted from the map.
    const qsizetype before = insideChange.size();
    panel.map.deleteLight(200);
    QVERIFY(!watch->isChanging());
    QVERIFY(insideChange.size() > before);
    QVERIFY(!insideChange.mid(before).contains(false));
    QCOMPARE(finished.count(), starting.count());
    // The first argument of changeFinished is false after a row removal and true after a reset.
    QVERIFY(!finished.last().first().toBool());
    QCOMPARE(panel.selectedNames(), QStringList{});

    // A network's rows cleared: a reset.
    panel.tree()->selectionModel()->select(panel.row(kSupply),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    panel.widget.getDeviceModel()->handleClearModel(kNetwork);
    // Clearing one network's rows makes exactly one reset.
    QCOMPARE(resets.count(), 1);
    QVERIFY(finished.last().first().toBool());
    QCOMPARE(finished.count(), starting.count());
    QVERIFY(!watch->isChanging());
}

// Rows a search and a filter row hide come back: the field emptied, the
// row's choice cleared, the row itself kept.
void TestDeviceManagementWidget::clearSearchAndFiltersShowsEveryRow()
{
    Panel panel;
    // Every name the proxy shows before any search or filter, in its order; the last check
    // compares against it.
    const QStringList everything = shownNames(*panel.widget.getProxyModel());
    panel.widget.getDeviceModel()->setData(panel.widget.getDeviceModel()->findIndexById(kSecondSupply),
                                           DeviceState::NotConfigurable, DeviceStateRole);
    panel.widget.handleFilterAdded(DeviceStateRole);
    auto *combo = panel.widget.filterRows().first()->findChild<QComboBox *>(QStringLiteral("comboBoxFilterValues"));
    QVERIFY(combo);
    // Picked by its value rather than by position in the list.
    combo->setCurrentIndex(combo->findData(DeviceState::NotConfigurable));
    panel.search(QStringLiteral("Spar"));
    panel.widget.expandAll();
    // Search and filter together leave only the network and Sparse.
    QCOMPARE(shownNames(*panel.widget.getProxyModel()), (QStringList{kNetwork, QStringLiteral("Sparse")}));
    panel.widget.clearSearchAndFilters();
    panel.widget.expandAll();
    QCOMPARE(panel.widget.findChild<QLineEdit *>(QStringLiteral("lineEditSearch"))->text(), QString());
    QCOMPARE(panel.widget.filterRows().size(), 1);
    // The filter row stays in place, with no value chosen and no role filter in the proxy.
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(panel.widget.getProxyModel()->roleFilterCount(), 0);
    // Every row comes back, in the same order as before.
    QCOMPARE(shownNames(*panel.widget.getProxyModel()), everything);
}

void TestDeviceManagementWidget::addressableState()
{
    Panel panel;
    const DeviceModel *model = panel.widget.getDeviceModel();
    const QModelIndex supply = model->findIndexById(kSupply);
    // The list names port 1: the supply gets mark 1, and so do port 1 and its fixture.
    panel.widget.setAddressableState(kSupply, {1});
    QCOMPARE(panel.addressable(supply), 1);
    QList<int> ports;
    QList<int> fixtures;
    for (int row = 0; row < 3; ++row) {
        ports << panel.addressable(panel.sourcePort(kSupply, row));
        fixtures << panel.addressable(model->findIndexById(100 + row));
    }
    // The unlisted ports 2 and 3 and their fixtures get 2, so each fixture takes its port's mark.
    QCOMPARE(ports, (QList<int>{1, 2, 2}));
    QCOMPARE(fixtures, (QList<int>{1, 2, 2}));

    // Clearing sets the supply, its ports and their fixtures to 0.
    panel.widget.clearAddressableState(kSupply);
    QCOMPARE(panel.addressable(supply), 0);
    QCOMPARE(panel.addressable(panel.sourcePort(kSupply, 2)), 0);
    QCOMPARE(panel.addressable(model->findIndexById(102)), 0);

    // A port that holds no fixture keeps its mark.
    const QPersistentModelIndex emptyPort = panel.sourcePort(kSecondSupply, 1);
    panel.map.deleteLight(201);
    QCOMPARE(model->rowCount(emptyPort), 0);
    panel.widget.getDeviceModel()->setData(emptyPort, 2, AddressableStateRole);
    // Port 3 is listed yet keeps the mark 2 it was given, while port 1, unlisted and holding Wash,
    // gets 2.
    panel.widget.setAddressableState(kSecondSupply, {3});
    QCOMPARE(panel.addressable(emptyPort), 2);
    QCOMPARE(panel.addressable(panel.sourcePort(kSecondSupply, 0)), 2);

    // The unset id and ids of fixtures are ignored.
    panel.widget.setAddressableState(100, {1});
    QCOMPARE(panel.addressable(model->findIndexById(100)), 0);
    // Only checks that the unset id is handled without anything to compare.
    panel.widget.setAddressableState(DeviceManagementWidget::kUnsetDeviceId, {1});
}

void TestDeviceManagementWidget::networkRowsMatchWholeNames()
{
    Panel panel;
    DeviceModel *model = panel.widget.getDeviceModel();
    // A second network whose name starts with eth1.
    model->addNetworkInterface(QStringLiteral("eth10"), QStringLiteral("10.0.1.1"), QStringLiteral("255.0.0.0"));
    // Calls naming eth1 leave eth10 untouched, as the next checks show, so names are matched
    // whole, not by prefix.
    panel.widget.setNetworkInterfaceState(QStringLiteral("eth1"), true);
    panel.widget.setNetworkMapName(QStringLiteral("eth1"), QStringLiteral("Stage"));
    QModelIndex eth10;
    // Scans the source model's top-level rows for eth10.
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == QStringLiteral("eth10"))
            eth10 = model->index(row, 0);
    }
    QVERIFY(eth10.isValid());
    QCOMPARE(eth10.data(NetworkStateRole).toInt(), 0);
    QCOMPARE(eth10.data(MapNameRole).toString(), QString());

    panel.widget.setNetworkInterfaceState(QStringLiteral("eth10"), true);
    panel.widget.setNetworkMapName(QStringLiteral("eth10"), QStringLiteral("Stage"));
    // The exact name sets the state to Active and the map name, which the row also uses as its
    // tooltip.
    QCOMPARE(eth10.data(NetworkStateRole).toInt(), int(NetworkState::Active));
    QCOMPARE(eth10.data(MapNameRole).toString(), QStringLiteral("Stage"));
    QCOMPARE(eth10.data(Qt::ToolTipRole).toString(), QStringLiteral("Stage"));

    // Making the panel's network inactive also closes its row in the tree.
    panel.widget.setNetworkInterfaceState(kNetwork, false);
    QVERIFY(!panel.tree()->isExpanded(panel.network()));
    QCOMPARE(panel.widget.getProxyModel()->mapToSource(panel.network()).data(NetworkStateRole).toInt(),
             int(NetworkState::Inactive));
}

void TestDeviceManagementWidget::deviceState()
{
    Panel panel;
    const QModelIndex supply = panel.widget.getDeviceModel()->findIndexById(kSupply);
    panel.widget.getDeviceModel()->setData(supply, true, ModifiedRole);
    // A state change stores the new state and clears the modified mark set just before.
    panel.widget.handleDeviceStateChanged(kSupply, DeviceState::Read);
    QCOMPARE(supply.data(DeviceStateRole).toInt(), int(DeviceState::Read));
    QVERIFY(!supply.data(ModifiedRole).toBool());
    // An unknown id only has to be handled without anything to compare.
    panel.widget.handleDeviceStateChanged(0xDEAD, DeviceState::Read);
}

// The program's style sheet on the real panel: the flat menu buttons with
// their drop-down image, the result label, the filter row's value list.
void TestDeviceManagementWidget::styledSearchSortAndFilterWidgets()
{
    // The ink of the drop-down image and the colour of a highlighted list entry, as the style
    // sheet draws them.
    const QColor menuArrowInk(QStringLiteral("#3A3A3C"));
    const QColor highlight(QStringLiteral("#2C94F7"));
    // The style sheet is applied to the whole application and removed again at the end.
    QVERIFY(applyProgramLook());
    {
        Panel panel;
        // Waits until the window is shown on screen, so grab() renders it with the style applied.
        QVERIFY(QTest::qWaitForWindowExposed(&panel.widget));
        for (const char *name : {"pushButtonAddFilter", "pushButtonSortMenu"}) {
            auto *button = panel.widget.findChild<QPushButton *>(QString::fromLatin1(name));
            QVERIFY2(button, name);
            QCOMPARE(button->font().pixelSize(), 14);
            QCOMPARE(button->font().family(), QStringLiteral("Open Sans Semibold"));
            QCOMPARE(button->palette().color(QPalette::ButtonText), QColor(Qt::black));
            // The drop-down image, at the button's right end.
            const QImage face = button->grab().toImage();
            // The image's ink must appear in the right half of the button's picture.
            QVERIFY2(holdsColour(face, QRect(face.width() / 2, 0, face.width() / 2, face.height()), menuArrowInk),
                     name);
            // The button's label fits inside the button at its font.
            QVERIFY2(QFontMetrics(button->font()).horizontalAdvance(button->text()) < button->width(), name);
        }
        // Any search gives the result label a text to check its style on.
        panel.search(QStringLiteral("Co"));
        auto *results = panel.widget.findChild<QLabel *>(QStringLiteral("labelResults"));
        QTRY_VERIFY(!results->text().isEmpty());
        QCOMPARE(results->font().pixelSize(), 12);
        QCOMPARE(results->palette().color(QPalette::WindowText), QColor(QStringLiteral("#636367")));
        saveShot(&panel.widget, QStringLiteral("styled-panel"));

        panel.widget.getDeviceModel()->setData(panel.widget.getDeviceModel()->findIndexById(kSecondSupply),
                                               DeviceState::NotConfigurable, DeviceStateRole);
        panel.widget.handleFilterAdded(DeviceStateRole);
        auto *combo = panel.widget.filterRows().first()->findChild<QComboBox *>(QStringLiteral("comboBoxFilterValues"));
        QVERIFY(combo && combo->count() > 1);
        // The second entry is chosen so it shows highlighted when the list opens.
        combo->setCurrentIndex(1);
        combo->showPopup();
        QAbstractItemView *list = combo->view();
        // The popup opens from the event loop, so this polls for it.
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(list->font().pixelSize(), 14);
        const QImage framed = list->grab().toImage();
        // The pixel at the list's left edge, halfway down, is the frame colour.
        QCOMPARE(framed.pixelColor(0, framed.height() / 2), QColor(QStringLiteral("#D8D8D9")));
        const QImage entries = list->viewport()->grab().toImage();
        for (int row = 0; row < combo->count(); ++row)
            QVERIFY(list->visualRect(combo->model()->index(row, 0)).height() >= 36);
        const QRect current = list->visualRect(combo->model()->index(1, 0));
        // Four pixels into the chosen entry shows the highlight colour.
        QCOMPARE(entries.pixelColor(current.left() + 4, current.center().y()), highlight);
        // The band trims 8 pixels at top and bottom so the entry's edges are left out.
        const QRect band(current.left(), current.top() + 8, current.width(), current.height() - 16);
        // The first near-white pixel in the band is taken as where the entry's text starts.
        const int textStart = firstWhiteColumn(entries, band);
        // The text must start 12 to 23 pixels from the entry's left edge.
        QVERIFY(textStart >= current.left() + 12);
        QVERIFY(textStart < current.left() + 24);
        saveShot(list->window(), QStringLiteral("styled-filter-values"));
        combo->hidePopup();
    }
    // Clears the application-wide style sheet set by applyProgramLook.
    qApp->setStyleSheet(QString());
}

// Creates the application object and runs every private slot of the test class.
QTEST_MAIN(TestDeviceManagementWidget)
#include "tst_devicemanagementwidget.moc"

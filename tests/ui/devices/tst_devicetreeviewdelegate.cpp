// The device tree's row delegate in a real QTreeView over the proxy and the
// model, filled through a map model: row height, texts with counts, the
// kind and state icon it paints, the colours the design fixes, and what
// presses and releases on a row report. Screenshots go to
// <build>/screenshots/tst_devicetreeviewdelegate.
#include "deviceitem.h"
#include "devicemodel.h"
#include "devicesortfilterproxymodel.h"
#include "devicetreetestdata.h"
#include "devicetreeviewdelegate.h"
#include "dictionaryresources.h"
#include "programlook.h"
#include "screenshot.h"

#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

using namespace DeviceTreeTestData;

namespace {

// The tree is 376 px wide, as in the panel, and the view is 700 px high so that all expanded rows
// fit.
constexpr int kPanelWidth = 376;
constexpr int kViewHeight = 700;
constexpr quint64 kSupplyRead = 0x120001;
constexpr quint64 kSupplyReading = 0x120002;
constexpr quint64 kSupplyHidden = 0x120003;
const QString kMask = QStringLiteral("255.255.255.0");

// Drops the alpha byte so colours can be compared as plain RGB.
QRgb rgb(const QColor &color)
{
    return color.rgb() & 0xFFFFFF;
}

// Same masking as rgb(), so both sides of a pixel comparison have the same form.
QRgb pixelAt(const QImage &image, const QPoint &point)
{
    return image.pixel(point) & 0xFFFFFF;
}

// The tree as the devices panel shows it: 376 px wide, no indentation (the
// delegate indents), no header, extended selection.
struct TreeView
{
    MapModel map;
    DeviceModel model;
    DeviceSortFilterProxyModel proxy;
    QTreeView view;
    // The view is its parent, so the view deletes it. The view is declared after the models, so it
    // is destroyed before them.
    DeviceTreeViewDelegate *delegate = new DeviceTreeViewDelegate(&view);

    TreeView()
    {
        model.setMapModel(&map);
        setUpProxy(proxy, model);
        // Supplies sort by IP address.
        proxy.setKindSortRole(2, IpAddressRole);
        view.setObjectName(QStringLiteral("treeViewDevices"));
        view.setIndentation(0);
        view.setHeaderHidden(true);
        view.setExpandsOnDoubleClick(false);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.setItemDelegate(delegate);
        view.setModel(&proxy);
        view.resize(kPanelWidth, kViewHeight);
        // Away from the pointer's resting place, so no row is under it.
        view.move(kPanelWidth, kPanelWidth);
    }

    // One network with three supplies; the third holds no fixture the
    // search finds. Six fixtures over three ports, in states 0, 1, 2, 5.
    void fill()
    {
        // Lights 11 to 15 sit on kSupplyRead, with 11, 12 and 13 on port 0 and 14 and 15 on port
        // 1. Lights 21 and 22 sit on kSupplyReading, and 31 alone on kSupplyHidden.
        model.addNetworkInterface(kNetwork, kInterface, kMask);
        addSupply(map, {kSupplyRead, QStringLiteral("Orvane Max 3"), QStringLiteral("10.0.0.20")});
        addSupply(map, {kSupplyReading, QStringLiteral("Orvane Max 3"), QStringLiteral("10.0.0.21")});
        addSupply(map, {kSupplyHidden, QStringLiteral("Orvane Max 3"), QStringLiteral("10.0.0.30")});
        addLight(map, {11, kSupplyRead, 0, 0, QStringLiteral("Vantor Linear RGB"), 0x00300011});
        addLight(map, {12, kSupplyRead, 0, 3, QStringLiteral("Vantor Linear RGB"), 0x00300012});
        addLight(map, {13, kSupplyRead, 0, 6, QStringLiteral("Dimmer"), 0x00300013});
        addLight(map, {14, kSupplyRead, 1, 0, QStringLiteral("Vantor Cove"), 0x00300014});
        addLight(map, {15, kSupplyRead, 1, 3, QStringLiteral("Vantor Cove"), 0x00300015});
        addLight(map, {21, kSupplyReading, 0, 40, QStringLiteral("Vantor Linear RGB"), 0x00300021});
        addLight(map, {22, kSupplyReading, 0, 43, QStringLiteral("Vantor Linear RGB"), 0x00300022});
        addLight(map, {31, kSupplyHidden, 0, 0, QStringLiteral("Dimmer"), 0x00300031});
        // States are written through the source model, and the proxy and view follow. Light 21 is
        // marked modified for the unsaved icon.
        setRole(kSupplyRead, DeviceState::Read, DeviceStateRole);
        setRole(kSupplyReading, DeviceState::Reading, DeviceStateRole);
        setRole(12, DeviceState::Reading, DeviceStateRole);
        setRole(14, DeviceState::Read, DeviceStateRole);
        setRole(15, DeviceState::NotConfigurable, DeviceStateRole);
        setRole(22, DeviceState::Read, DeviceStateRole);
        setRole(21, true, ModifiedRole);
    }

    void setRole(quint64 id, const QVariant &value, int role) { model.setData(model.findIndexById(id), value, role); }
    QModelIndex row(quint64 id) const { return proxy.mapFromSource(model.findIndexById(id)); }
    QModelIndex network() const { return proxy.index(0, 0); }

    void showExpanded()
    {
        // Every row is expanded before showing, so every row has a visual rect. The wait makes
        // sure the grab sees painted pixels.
        view.expandAll();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }

    // Grabs the viewport, whose coordinates are the ones visualRect returns.
    QImage picture() { return view.viewport()->grab().toImage(); }
    QRect rect(quint64 id) const { return view.visualRect(row(id)); }
};

// The icon as the delegate draws it, over a background, to compare with
// the painted row.
QImage expectedIcon(const QString &path, const QColor &background, int height)
{
    // The icon is scaled to the icon width and centred vertically on a plain fill. The exact image
    // comparison only passes if the delegate draws it the same way.
    const QPixmap icon = QPixmap(path).scaledToWidth(DeviceTreeViewDelegate::kIconWidth, Qt::FastTransformation);
    QImage image(DeviceTreeViewDelegate::kIconWidth, height, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.drawPixmap(0, (height - icon.height()) / 2, icon);
    return image;
}

// The strip starts at the row's indent and is kIconWidth wide and as high as the row. It is
// converted to the same format as expectedIcon so QCOMPARE compares pixels.
QImage paintedIcon(const QImage &picture, const QRect &row, int indent)
{
    return picture.copy(row.left() + indent, row.top(), DeviceTreeViewDelegate::kIconWidth, row.height())
        .convertToFormat(QImage::Format_RGB32);
}

// The first text line of a fixture row: right of the icon, top third (clear
// of the second line).
QRect firstLine(const QRect &row)
{
    // The line starts where the text starts after the fixture indent and ends where the DMX box's
    // reserved width begins.
    const int left = row.left() + DeviceTreeViewDelegate::kFixtureIndent + DeviceTreeViewDelegate::kTextOffset;
    return QRect(left, row.top(), row.right() - DeviceTreeViewDelegate::kDmxBoxReserve - left, row.height() / 3);
}

// Pixels of rect whose colour passes the test; text is antialiased, so the
// tests ask for a kind of colour rather than the exact one.
template<typename Test>
int pixelsWhere(const QImage &image, const QRect &rect, Test test)
{
    // Both rect bounds are included, because QRect's bottom() and right() are the last pixel.
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += test(QColor(image.pixel(x, y))) ? 1 : 0;
    return count;
}

// Blue exceeds red by more than 80, which picks blue text however it is antialiased.
bool bluish(const QColor &c)
{
    return c.blue() - c.red() > 80;
}

bool dark(const QColor &c)
{
    return c.red() < 100 && c.green() < 100 && c.blue() < 100;
}

bool nearWhite(const QColor &c)
{
    return c.red() > 200 && c.green() > 200 && c.blue() > 200;
}

} // namespace

class TestDeviceTreeViewDelegate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        registerDeviceDescriptionResources();
        registerPropertyMapResources();
        // The program look must be applied before any widget is painted, since the fixed colours
        // are checked against it.
        QVERIFY(applyProgramLook());
    }

    // When visible equals total the text shows one number, otherwise it shows visible/total. For
    // example, 2 of 3 gives " (2/3)" and 0 of 0 gives " (0)".
    void countText_data()
    {
        QTest::addColumn<int>("visible");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("text");
        QTest::newRow("all shown") << 3 << 3 << " (3)";
        QTest::newRow("two of three") << 2 << 3 << " (2/3)";
        QTest::newRow("six of nine") << 6 << 9 << " (6/9)";
        QTest::newRow("none") << 0 << 0 << " (0)";
    }

    void countText()
    {
        QFETCH(int, visible);
        QFETCH(int, total);
        QFETCH(QString, text);
        QCOMPARE(DeviceTreeViewDelegate::countText(visible, total), text);
    }

    void iconChoice_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("children");
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<QString>("path");
        // Kinds 1 to 4 are network, supply, port and fixture. Selection picks the inverted icon.
        QTest::newRow("network selected") << 1 << 0 << true << true << false
                                          << ":/Resources/device-network-invert.png";
        QTest::newRow("network with children") << 1 << 0 << false << true << false
                                               << ":/Resources/device-network.png";
        // A network without children is grey.
        QTest::newRow("network empty") << 1 << 0 << false << false << false << ":/Resources/device-network-gray.png";
        QTest::newRow("supply reading") << 2 << 1 << false << true << false << ":/Resources/spinner.svg";
        QTest::newRow("supply reading selected") << 2 << 1 << true << true << false
                                                 << ":/Resources/spinner-invert.svg";
        // The unsaved mark wins over the reading spinner.
        QTest::newRow("supply reading modified") << 2 << 1 << false << true << true
                                                 << ":/Resources/device-unsaved.png";
        QTest::newRow("supply read") << 2 << 2 << false << true << false << ":/Resources/device-nvu.png";
        QTest::newRow("supply not read") << 2 << 0 << false << true << false << ":/Resources/device-nvu-gray.png";
        // A port is coloured only in state 2, as the next row shows.
        QTest::newRow("port of a read supply") << 3 << 2 << false << true << false << ":/Resources/device-port.png";
        QTest::newRow("port not read") << 3 << 1 << false << true << false << ":/Resources/device-port-gray.png";
        QTest::newRow("fixture reading") << 4 << 1 << false << false << false << ":/Resources/spinner.svg";
        QTest::newRow("fixture read selected") << 4 << 2 << true << false << false
                                               << ":/Resources/device-vantor-invert.png";
        QTest::newRow("fixture not configurable") << 4 << 5 << false << false << false
                                                  << ":/Resources/device-vantor-gray.png";
        QTest::newRow("fixture unsaved selected") << 4 << 2 << true << false << true
                                                  << ":/Resources/device-unsaved-invert.png";
    }

    void iconChoice()
    {
        QFETCH(int, kind);
        QFETCH(int, state);
        QFETCH(bool, selected);
        QFETCH(bool, children);
        QFETCH(bool, unsaved);
        QFETCH(QString, path);
        QCOMPARE(DeviceTreeViewDelegate::iconPath(kind, state, selected, children, unsaved), path);
        // The chosen path must also load from the resources.
        QVERIFY2(!QPixmap(path).isNull(), qPrintable(path));
    }

    void arrowsLoad()
    {
        // All four expanded and selected combinations must name an arrow image that loads.
        for (bool expanded : {false, true}) {
            for (bool selected : {false, true}) {
                const QString path = DeviceTreeViewDelegate::arrowPath(expanded, selected);
                QVERIFY2(!QPixmap(path).isNull(), qPrintable(path));
            }
        }
        QCOMPARE(DeviceTreeViewDelegate::arrowPath(true, true), QStringLiteral(":/Resources/collapse-invert.svg"));
        QCOMPARE(DeviceTreeViewDelegate::arrowPath(false, false), QStringLiteral(":/Resources/expand.svg"));
    }

    void rowsAre44PixelsHigh()
    {
        TreeView tree;
        tree.fill();
        tree.showExpanded();
        // The rows checked cover a supply and fixtures on two supplies. The network row is checked
        // on the next line.
        for (quint64 id : {kSupplyRead, quint64(11), quint64(22)})
            QCOMPARE(tree.rect(id).height(), DeviceTreeViewDelegate::kRowHeight);
        QCOMPARE(tree.view.visualRect(tree.network()).height(), DeviceTreeViewDelegate::kRowHeight);
    }

    void textsCarryVisibleOfTotalCounts()
    {
        TreeView tree;
        tree.fill();
        tree.showExpanded();
        // Nothing filtered: every count is whole.
        QCOMPARE(tree.delegate->rowTexts(tree.network()),
                 qMakePair(QStringLiteral("eth0 (3)"), kInterface + QStringLiteral("  ") + kMask));
        // The supply's count is its five fixtures, not its two ports.
        QCOMPARE(tree.delegate->rowTexts(tree.row(kSupplyRead)).second, QStringLiteral("10.0.0.20 (5)"));
        // A lambda, so the port index is looked up again after the search changes the proxy's
        // rows.
        const auto port = [&tree] { return tree.proxy.index(0, 0, tree.row(kSupplyRead)); };
        QCOMPARE(tree.delegate->rowTexts(port()).first, QStringLiteral("Port 1 (3)"));
        QCOMPARE(tree.delegate->rowTexts(tree.row(11)),
                 qMakePair(QStringLiteral("Vantor Linear RGB"), tree.map.getLight(11)->getSerialNumberText()));
        // The search leaves 2 of 3 supplies, 4 of 5 fixtures, 2 of 3 on Port 1.
        tree.proxy.setFilterRegularExpression(QRegularExpression(QStringLiteral("vantor"),
                                                                 QRegularExpression::CaseInsensitiveOption));
        // kSupplyHidden holds only a Dimmer, so 2 of 3 supplies remain. On kSupplyRead, 13 is the
        // only non-Vantor fixture, giving 4/5, and on Port 1 it is 2/3.
        QCOMPARE(tree.delegate->rowTexts(tree.network()).first, QStringLiteral("eth0 (2/3)"));
        QCOMPARE(tree.delegate->rowTexts(tree.row(kSupplyRead)).second, QStringLiteral("10.0.0.20 (4/5)"));
        QCOMPARE(tree.delegate->rowTexts(port()).first, QStringLiteral("Port 1 (2/3)"));
    }

    void supplyCountsFixturesOverItsPorts()
    {
        TreeView tree;
        addSupply(tree.map, {kSupplyRead, QStringLiteral("Nine"), QStringLiteral("10.0.0.9")});
        // The nine lights go 4 on port 0 and 5 on port 1. i % 3 == 0 makes 0, 3 and 6 Dimmers, so
        // 6 Coves remain. The supply sums them over both ports as 6/9.
        for (int i = 0; i < 9; ++i)
            addLight(tree.map, {quint64(100 + i), kSupplyRead, quint8(i < 4 ? 0 : 1), i,
                                i % 3 == 0 ? QStringLiteral("Dimmer") : QStringLiteral("Cove")});
        tree.proxy.setFilterRegularExpression(QRegularExpression(QStringLiteral("Cove")));
        QCOMPARE(tree.delegate->rowTexts(tree.row(kSupplyRead)).second, QStringLiteral("10.0.0.9 (6/9)"));
        // A network row whose children are all filtered out counts (0).
        tree.model.addNetworkInterface(QStringLiteral("eth7"), QString(), QString());
        tree.model.setData(tree.model.index(0, 0), QStringLiteral("Hall B"), MapNameRole);
        // The search "eth7" leaves only that network row, and all its children fail. It shows (0),
        // with the map name as its second line.
        tree.proxy.setFilterRegularExpression(QRegularExpression(QStringLiteral("eth7")));
        const QModelIndex empty = tree.proxy.index(0, 0);
        QCOMPARE(tree.delegate->rowTexts(empty), qMakePair(QStringLiteral("eth7 (0)"), QStringLiteral("Hall B")));
    }

    void paintsTheStateIconAndTheFixedColours()
    {
        TreeView tree;
        tree.fill();
        // Making the network active gives its row the active fill checked below.
        tree.model.setData(tree.model.index(0, 0), NetworkState::Active, NetworkStateRole);
        tree.showExpanded();
        // Light 22 is read and selected, so it shows the inverted kind icon on the selected fill.
        tree.view.selectionModel()->select(tree.row(22), QItemSelectionModel::ClearAndSelect);
        const QImage picture = tree.picture();
        const QColor white = DeviceTreeViewDelegate::kBackgroundColor;

        // Spinner for the supply being read; unsaved mark for the modified
        // fixture; the inverted kind icon on the selected row.
        const QRect reading = tree.rect(kSupplyReading);
        QCOMPARE(paintedIcon(picture, reading, DeviceTreeViewDelegate::kSupplyIndent),
                 expectedIcon(":/Resources/spinner.svg", white, reading.height()));
        const QRect modified = tree.rect(21);
        QCOMPARE(paintedIcon(picture, modified, DeviceTreeViewDelegate::kFixtureIndent),
                 expectedIcon(":/Resources/device-unsaved.png", white, modified.height()));
        const QRect selected = tree.rect(22);
        QCOMPARE(paintedIcon(picture, selected, DeviceTreeViewDelegate::kFixtureIndent),
                 expectedIcon(":/Resources/device-vantor-invert.png", DeviceTreeViewDelegate::kSelectedColor,
                              selected.height()));

        // Selected fill, active network fill, and the DMX box outline of an
        // unselected fixture (its left edge, halfway down).
        QCOMPARE(pixelAt(picture, selected.topLeft() + QPoint(2, 2)), rgb(DeviceTreeViewDelegate::kSelectedColor));
        QCOMPARE(pixelAt(picture, tree.view.visualRect(tree.network()).topLeft() + QPoint(2, 2)),
                 rgb(DeviceTreeViewDelegate::kActiveNetworkColor));
        const QRect fixture = tree.rect(11);
        // The box's left edge is kDmxBoxReserve from the row's right edge, and its top is
        // kDmxBoxBottomOffset above the row's bottom. Both side edges are sampled 8 px below that
        // top.
        const int boxLeft = fixture.right() - DeviceTreeViewDelegate::kDmxBoxReserve;
        const int boxTop = fixture.bottom() - DeviceTreeViewDelegate::kDmxBoxBottomOffset;
        QCOMPARE(pixelAt(picture, QPoint(boxLeft, boxTop + 8)), rgb(DeviceTreeViewDelegate::kDmxBoxOutlineColor));
        QCOMPARE(pixelAt(picture, QPoint(boxLeft + DeviceTreeViewDelegate::kDmxBoxWidth, boxTop + 8)),
                 rgb(DeviceTreeViewDelegate::kDmxBoxOutlineColor));
    }

    void addressableRowsAreTinted()
    {
        TreeView tree;
        tree.fill();
        // Addressable state 1 fills a row with the addressed colour and state 2 with the
        // other-port colour.
        tree.setRole(kSupplyRead, 1, AddressableStateRole);
        tree.setRole(kSupplyReading, 2, AddressableStateRole);
        tree.setRole(11, 1, AddressableStateRole);
        tree.setRole(11, 1, AddressChangedRole);
        tree.showExpanded();
        const QImage picture = tree.picture();
        QCOMPARE(pixelAt(picture, tree.rect(kSupplyRead).topLeft() + QPoint(2, 2)),
                 rgb(DeviceTreeViewDelegate::kAddressedColor));
        QCOMPARE(pixelAt(picture, tree.rect(kSupplyReading).topLeft() + QPoint(2, 2)),
                 rgb(DeviceTreeViewDelegate::kOtherPortColor));
        // A changed address on an addressed row shows the unsaved mark.
        QCOMPARE(paintedIcon(picture, tree.rect(11), DeviceTreeViewDelegate::kFixtureIndent),
                 expectedIcon(":/Resources/device-unsaved.png", DeviceTreeViewDelegate::kAddressedColor,
                              tree.rect(11).height()));
    }

    // A press and a release are each reported, and the arrow area only counts for the left button.
    void pressesBecomeClicksArrowClicksAndRightClicks()
    {
        TreeView tree;
        tree.fill();
        tree.showExpanded();
        QSignalSpy arrow(tree.delegate, &DeviceTreeViewDelegate::itemArrowClicked);
        QSignalSpy clicked(tree.delegate, &DeviceTreeViewDelegate::itemClicked);
        QSignalSpy right(tree.delegate, &DeviceTreeViewDelegate::itemRightClicked);
        const QModelIndex supply = tree.row(kSupplyRead);
        const QRect rect = tree.view.visualRect(supply);
        const QPoint onArrow = DeviceTreeViewDelegate::arrowArea(rect).center();
        QWidget *viewport = tree.view.viewport();

        // A right press on the arrow is a right click, not an arrow click.
        QTest::mousePress(viewport, Qt::RightButton, {}, onArrow);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, onArrow);
        QCOMPARE(arrow.count(), 0);
        // A right press and release each report a right click, so there are two. The point is
        // given in global coordinates.
        QCOMPARE(right.count(), 2);
        QCOMPARE(right.at(0).at(0).value<QModelIndex>(), supply);
        QCOMPARE(right.at(0).at(1).value<QPoint>(), viewport->mapToGlobal(onArrow));

        // Alt+click on the arrow: an arrow click with the Alt flag; the
        // selection stays where it was.
        tree.view.selectionModel()->select(tree.row(11), QItemSelectionModel::ClearAndSelect);
        // The arrow click is reported on the press, with the Alt flag set, and leaves the
        // selection on light 11.
        QTest::mousePress(viewport, Qt::LeftButton, Qt::AltModifier, onArrow);
        QCOMPARE(arrow.count(), 1);
        QCOMPARE(arrow.at(0).at(0).value<QModelIndex>(), supply);
        QCOMPARE(arrow.at(0).at(1).toBool(), true);
        QCOMPARE(tree.view.selectionModel()->selectedIndexes(), QModelIndexList({tree.row(11)}));
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::AltModifier, onArrow);
        // A press without modifiers on the arrow reports the flag as false.
        QTest::mousePress(viewport, Qt::LeftButton, {}, onArrow);
        QCOMPARE(arrow.count(), 2);
        QCOMPARE(arrow.at(1).at(1).toBool(), false);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, onArrow);

        // A plain click elsewhere on the row: a click on press and on
        // release, and the row is selected.
        clicked.clear();
        // 60 px left of centre stays off the arrow. The click is reported on both press and
        // release, and the row becomes selected.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, rect.center() - QPoint(60, 0));
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(clicked.at(0).at(0).value<QModelIndex>(), supply);
        QCOMPARE(tree.view.selectionModel()->selectedIndexes(), QModelIndexList({supply}));
    }

    void shownTree()
    {
        TreeView tree;
        tree.fill();
        tree.proxy.setFilterRegularExpression(QRegularExpression(QStringLiteral("vantor"),
                                                                 QRegularExpression::CaseInsensitiveOption));
        tree.showExpanded();
        // Light 14 is selected, so the hit on its row is drawn over the selected fill.
        tree.view.selectionModel()->select(tree.row(14), QItemSelectionModel::ClearAndSelect);
        QCOMPARE(tree.view.width(), kPanelWidth);
        QCOMPARE(tree.delegate->rowTexts(tree.network()).first, QStringLiteral("eth0 (2/3)"));
        // Six fixtures, three ports, two supplies, one network.
        int rows = 0;
        for (QModelIndex index = tree.proxy.index(0, 0); index.isValid(); index = tree.view.indexBelow(index))
            ++rows;
        // 1 network, 2 supplies (kSupplyHidden is filtered out), 3 ports and 6 Vantor fixtures
        // make 12 rows.
        QCOMPARE(rows, 12);
        // The view is shrunk to exactly the rows plus its frame before the screenshot.
        tree.view.resize(kPanelWidth, rows * DeviceTreeViewDelegate::kRowHeight + 2 * tree.view.frameWidth());
        QVERIFY(!saveShot(&tree.view, QStringLiteral("device-tree")).isEmpty());

        // Search hits are written in blue; on the selected row, filled with
        // that blue, the hit stays white and readable.
        const QImage picture = tree.picture();
        // On light 11's unselected row, the hit is drawn in blue and the first line has no dark
        // pixels at all.
        QVERIFY(pixelsWhere(picture, firstLine(tree.rect(11)), bluish) > 0);
        QCOMPARE(pixelsWhere(picture, firstLine(tree.rect(11)), dark), 0);
        // On the selected row, the text stays near white against the selected fill.
        QVERIFY(pixelsWhere(picture, firstLine(tree.rect(14)), nearWhite) > 0);
    }
};

QTEST_MAIN(TestDeviceTreeViewDelegate)
#include "tst_devicetreeviewdelegate.moc"

// The DMX map view: drops of fixtures dragged from the device tree (data
// from DeviceModel::mimeData), the preview, refused formats, the
// right-click and the resize order.
#include "devicemodel.h"
#include "devicetreetestdata.h"
#include "dictionaryresources.h"
#include "dmxmapchannel.h"
#include "dmxmapscene.h"
#include "dmxmaptestsupport.h"
#include "dmxmapview.h"
#include "light.h"
#include "screenshot.h"

#include <QDataStream>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace DeviceTreeTestData;
using namespace DmxMapTest;

namespace {

// Drives a DmxMapView over a DmxMapScene with synthetic Qt drag events and checks three things:
// the start channels its fixtureDropped signal reports, the preview region dropHighlight returns
// while a drag hovers, and that region being emptied after a drop or a leave. Drag data comes from
// two sources. Tree builds a MapModel with one supply and two lights and asks
// DeviceModel::mimeData for them, while records writes the record stream directly so counts and
// cut bytes can be chosen freely. Each view test shows the view through showView before
// buildGrid(1), then aims its events at cells through pointOnCell.
constexpr quint64 kSupply = 10;
constexpr quint64 kLightA = 5001;
constexpr quint64 kLightB = 5002;

// Holds the map and the device model that reads it; map is declared first, so it is built before
// model and destroyed after it, and model never outlives the address it was given.
struct Tree
{
    MapModel map;
    DeviceModel model;

    Tree()
    {
        model.setMapModel(&map);
        addSupply(map, {kSupply, QStringLiteral("Orvane Max 3"), QStringLiteral("10.0.0.20")});
        addLight(map, {kLightA, kSupply, 0, 9, QStringLiteral("Cove"), 0x00300001});
        Light *b = addLight(map, {kLightB, kSupply, 0, 20, QStringLiteral("Wash"), 0x00300002});
        // Twice the pixels of its cells: twice its channels.
        b->setProperty(QStringLiteral("Pixel Cell Count"), QStringLiteral("2"));
        b->setProperty(QStringLiteral("Physical Pixel Count"), QStringLiteral("4"));
    }
    // Returns a new QMimeData the caller deletes (the tests hold it in a unique_ptr); A's index is
    // listed before B's, and the dropped order 100 then 103 follows that order.
    QMimeData *drag() const
    {
        return model.mimeData({model.findIndexById(kLightA), model.findIndexById(kLightB)});
    }
};

// Records written as the device tree writes them (serial, uid, count).
QMimeData *records(const QList<int> &counts)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Uids count up from 100 and each first field is 0x300000 plus the uid, so counts {3, 4} write
    // (0x300064, 100, 3) then (0x300065, 101, 4).
    quint64 uid = 100;
    for (int count : counts) {
        // Each record is 20 bytes: two 64-bit fields and a 32-bit count, in QDataStream's default
        // big-endian order.
        stream << qint64(0x300000 + uid) << qint64(uid) << qint32(count);
        ++uid;
    }
    // Heap-allocated and handed to the caller, who owns it.
    auto *mime = new QMimeData();
    mime->setData(DmxMapView::kFixtureMimeType, bytes);
    return mime;
}

// Enter, move and drop at a viewport point; returns the preview before the drop.
QRegion dropAt(DmxMapView &view, QMimeData *mime, const QPoint &at)
{
    // The same mime data and point go to enter, move and drop in that order; the preview is read
    // between move and drop because the drop empties it, as treeDragLandsEndToEnd checks after the
    // call.
    QDragEnterEvent enter(at, Qt::MoveAction, mime, Qt::LeftButton, {});
    QApplication::sendEvent(view.viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, mime, Qt::LeftButton, {});
    QApplication::sendEvent(view.viewport(), &move);
    const QRegion preview = view.dropHighlight();
    QDropEvent drop(at, Qt::MoveAction, mime, Qt::LeftButton, {});
    QApplication::sendEvent(view.viewport(), &drop);
    return preview;
}

// Collects argument 2 of every fixtureDropped emission, the start channel, in emission order;
// arguments 0 and 1 are checked separately against the first two record fields.
QList<int> droppedChannels(const QSignalSpy &spy)
{
    QList<int> channels;
    for (const QList<QVariant> &args : spy)
        channels.append(args.at(2).toInt());
    return channels;
}

} // namespace

class TestDmxMapView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        registerDeviceDescriptionResources();
        registerPropertyMapResources();
    }

    void treeDragLandsEndToEnd()
    {
        Tree tree;
        DmxMapScene scene(false);
        DmxMapView view;
        QVERIFY(showView(view, scene, 1000, 600));
        // The grid is built only after the view is shown; every cell position used below is read
        // after this call.
        scene.buildGrid(1);
        std::unique_ptr<QMimeData> mime(tree.drag());
        QSignalSpy dropped(&view, &DmxMapView::fixtureDropped);
        const QRegion preview = dropAt(view, mime.get(), pointOnCell(view, scene.gridCell(100)));
        QCOMPARE(droppedChannels(dropped), QList<int>({100, 103}));
        QCOMPARE(dropped.first().at(0).toULongLong(), 0x300001ULL);
        QCOMPARE(dropped.first().at(1).toULongLong(), kLightA);
        QCOMPARE(dropped.at(1).at(1).toULongLong(), kLightB);
        // A starts at 100 and B at 103, so of the 9 channels dragged A takes 3 and B the other 6;
        // the count is still readable after the drop.
        QCOMPARE(view.dragChannelCount(), 9);
        // The preview covers the nine cells from 100, below their number strips.
        QCOMPARE(preview.rectCount(), 9);
        QRect first = scene.cellRectOf(100);
        // Drops the top third of cell 100 (20 pixels of a 60-pixel cell, say) so the rectangle
        // matches the part of the cell the preview covers.
        first.setTop(first.top() + first.height() / 3);
        QVERIFY(preview.contains(first));
        // Cell 99 is untouched, so the preview begins exactly at the cell under the pointer.
        QVERIFY(!preview.intersects(scene.cellRectOf(99)));
        QVERIFY(view.dropHighlight().isEmpty());
    }

    // Preview and drop share the bound 512 - the channels dragged.
    void dropsAtTheEndLandWhereShown_data()
    {
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<int>("at");
        QTest::addColumn<QList<int>>("starts");
        // Seven channels give the bound 512 - 7 = 505, so a drop at 509 moves back to 505 and the
        // second record follows at 505 + 3 = 508; at 100 nothing moves.
        QTest::newRow("3 + 4 at 509") << QList<int>{3, 4} << 509 << QList<int>{505, 508};
        QTest::newRow("3 + 4 at 100") << QList<int>{3, 4} << 100 << QList<int>{100, 103};
        // One channel gives the bound 511, so a drop on the last cell stays there.
        QTest::newRow("one channel at 511") << QList<int>{1} << 511 << QList<int>{511};
        // 400 + 200 exceeds 512, so the bound 512 - 600 is below zero and the run starts at 0,
        // with the second record at 400; the next row then wraps its third record back to 0.
        QTest::newRow("more than a universe") << QList<int>{400, 200} << 30 << QList<int>{0, 400};
        // A start past the last channel is no DMX address: the run begins again at 0.
        QTest::newRow("a start past the universe") << QList<int>{400, 200, 10, 5} << 30
                                                   << QList<int>{0, 400, 0, 10};
    }
    void dropsAtTheEndLandWhereShown()
    {
        QFETCH(QList<int>, counts);
        QFETCH(int, at);
        QFETCH(QList<int>, starts);
        DmxMapScene scene(false);
        DmxMapView view;
        QVERIFY(showView(view, scene, 1000, 2650));
        scene.buildGrid(1);
        std::unique_ptr<QMimeData> mime(records(counts));
        QSignalSpy dropped(&view, &DmxMapView::fixtureDropped);
        const QRegion preview = dropAt(view, mime.get(), pointOnCell(view, scene.gridCell(at)));
        QCOMPARE(droppedChannels(dropped), starts);
        // Only the first record's cell is checked: its trimmed centre lies in the preview, so the
        // preview was moved to the same clamped start as the drop.
        QRect firstCell = scene.cellRectOf(starts.first());
        firstCell.setTop(firstCell.top() + firstCell.height() / 3);
        QVERIFY(preview.contains(firstCell.center()));
        // A run that starts at 0 has no earlier cell to test.
        if (starts.first() > 0)
            QVERIFY(!preview.contains(scene.cellRectOf(starts.first() - 1).center()));
    }

    void cutRecordsAreNotUsed()
    {
        std::unique_ptr<QMimeData> mime(records({3, 4}));
        QByteArray bytes = mime->data(DmxMapView::kFixtureMimeType);
        // 40 bytes become 38: the second 20-byte record is incomplete and is left out whole, while
        // the first still reads its count of 3.
        bytes.chop(2);
        mime->setData(DmxMapView::kFixtureMimeType, bytes);
        const QList<DmxMapView::FixtureRecord> read = DmxMapView::readFixtureRecords(mime.get());
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first().channelCount, 3);
        std::unique_ptr<QMimeData> negative(records({-7}));
        // A negative count is read as 0 channels rather than rejected.
        QCOMPARE(DmxMapView::readFixtureRecords(negative.get()).first().channelCount, 0);
    }

    void otherFormatsAreRefused()
    {
        DmxMapScene scene(false);
        DmxMapView view;
        QVERIFY(showView(view, scene, 1000, 300));
        scene.buildGrid(1);
        QMimeData text;
        text.setText(QStringLiteral("Cove"));
        const QPoint at = pointOnCell(view, scene.gridCell(3));
        QDragEnterEvent enter(at, Qt::MoveAction, &text, Qt::LeftButton, {});
        QApplication::sendEvent(view.viewport(), &enter);
        // Plain text carries no kFixtureMimeType data, so both enter and move stay unaccepted and
        // no preview forms.
        QVERIFY(!enter.isAccepted());
        QDragMoveEvent move(at, Qt::MoveAction, &text, Qt::LeftButton, {});
        QApplication::sendEvent(view.viewport(), &move);
        QVERIFY(!move.isAccepted());
        QVERIFY(view.dropHighlight().isEmpty());
        QSignalSpy dropped(&view, &DmxMapView::fixtureDropped);
        // The drop is sent directly despite the refused enter, to prove the view emits nothing for
        // text.
        QDropEvent drop(at, Qt::MoveAction, &text, Qt::LeftButton, {});
        QApplication::sendEvent(view.viewport(), &drop);
        QCOMPARE(dropped.count(), 0);
    }

    void previewIsPaintedAndLeaves()
    {
        Tree tree;
        DmxMapScene scene(false);
        DmxMapView view;
        QVERIFY(showView(view, scene, 1000, 300));
        scene.buildGrid(1);
        std::unique_ptr<QMimeData> mime(tree.drag());
        const QPoint at = pointOnCell(view, scene.gridCell(2));
        QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(view.viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(view.viewport(), &move);
        QVERIFY(move.isAccepted());
        const QImage picture = view.viewport()->grab().toImage();
        // Cell 4 lies inside the 9-cell run from cell 2; sampling 10 pixels below its centre stays
        // clear of the top strip and reads the preview fill.
        QCOMPARE(picture.pixelColor(scene.cellRectOf(4).center() + QPoint(0, 10)), QColor(229, 242, 254));
        saveShot(&view, QStringLiteral("drop-preview"));
        QDragLeaveEvent leave;
        // A leave without a drop also empties the preview.
        QApplication::sendEvent(view.viewport(), &leave);
        QVERIFY(view.dropHighlight().isEmpty());
    }

    void rightClickKeepsTheSelection()
    {
        DmxMapScene scene(true);
        DmxMapView view;
        QVERIFY(showView(view, scene, 1000, 300));
        scene.buildGrid(1);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, pointOnCell(view, scene.gridCell(5)));
        QCOMPARE(scene.selectedItems(), QList<QGraphicsItem *>{scene.gridCell(5)});
        QSignalSpy cleared(&view, &DmxMapView::clearFixtureTableSelection);
        // A right click on cell 8 neither moves the selection from cell 5 nor emits
        // clearFixtureTableSelection; only the left click after it emits it, once.
        QTest::mouseClick(view.viewport(), Qt::RightButton, {}, pointOnCell(view, scene.gridCell(8)));
        QCOMPARE(scene.selectedItems(), QList<QGraphicsItem *>{scene.gridCell(5)});
        QCOMPARE(cleared.count(), 0);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, pointOnCell(view, scene.gridCell(8)));
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(view.backgroundBrush().color(), QColor(245, 245, 245));
    }

    void resizeLaysTheSceneOutFirst()
    {
        DmxMapScene scene(true);
        DmxMapView view;
        QVERIFY(showView(view, scene, 1000, 300));
        // The scene's reflow is connected before the lambda below; Qt calls direct connections in
        // connection order, so the cells are already reflowed when the lambda reads the width.
        connect(&view, &DmxMapView::mapViewResized, &scene, &DmxMapScene::reflowAllItems);
        scene.buildGrid(1);
        int widthSeen = 0;
        connect(&view, &DmxMapView::mapViewResized, &view, [&] { widthSeen = view.viewport()->width(); });
        // Resizing to 502 x 302 leaves a viewport 500 wide, as widthSeen checks, giving 5 cells
        // per row; cell 511 sits in column 511 % 5 = 1 and row 511 / 5 = 102, so its position
        // shows cells 100 wide and 50 tall.
        view.resize(502, 302);
        QTRY_COMPARE(widthSeen, 500);
        QCOMPARE(scene.cellsPerRow(), 5);
        QCOMPARE(scene.gridCell(511)->pos(), QPointF(100, 102 * 50));
    }
};

QTEST_MAIN(TestDmxMapView)
#include "tst_dmxmapview.moc"

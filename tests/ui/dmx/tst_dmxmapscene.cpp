// The DMX map scene: layout on the first view's width, grid groups, test
// values and brightness, the DMX frame and keyboard navigation.
#include "dmxmapchannel.h"
#include "dmxmapchanneltextitem.h"
#include "dmxmapfixture.h"
#include "dmxmapscene.h"
#include "dmxmaptestsupport.h"
#include "dmxmapview.h"
#include "screenshot.h"

#include <QSignalSpy>
#include <QTest>

#include <array>

using namespace DmxMapTest;

namespace {

using Frame = std::array<uchar, 512>;

Frame frameOf(const DmxMapScene &scene)
{
    // The frame is prefilled with 0xAA, so any byte fillFrame leaves unwritten stays visible; the
    // tests then expect every byte to be written, with 0 where no cell drives it.
    Frame frame{};
    frame.fill(0xAA);
    scene.fillFrame(frame.data());
    return frame;
}

} // namespace

class TestDmxMapScene : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layoutFollowsTheViewportWidth()
    {
        DmxMapScene scene(true);
        DmxMapView view;
        QVERIFY(showView(view, scene, 1000, 600));
        scene.buildGrid(1);
        // A 1000-pixel view holds ten 100 x 50 cells per row.
        QCOMPARE(scene.cellsPerRow(), 10);
        // Channel 511 is row 51, column 1, which puts it at (100, 2550).
        QCOMPARE(scene.gridCell(511)->pos(), QPointF(100, 2550));
        QCOMPARE(scene.gridCell(10)->pos(), QPointF(0, 50));
        // The scene is ten cells plus 2 wide, 1002, and 52 rows plus 1 high, 2601.
        QCOMPARE(scene.sceneRect(), QRectF(0, 0, 1002, 2601));
        // The hit rectangle is inset by one pixel, so cell 511 spans (101, 2551) and is 99 x 49.
        QCOMPARE(scene.cellRectOf(511), QRect(101, 2551, 99, 49));

        // Zoom: cells of 200 x 100 at 2.0, five per row.
        scene.setScale(2.0);
        // At scale 2.0, 1000 / 200 gives 5 cells per row; 511 = 5 x 102 + 1 places it at (200,
        // 10200).
        QCOMPARE(scene.cellsPerRow(), 5);
        QCOMPARE(scene.gridCell(511)->pos(), QPointF(200, 10200));
        QCOMPARE(scene.sceneRect(), QRectF(0, 0, 200 + 800 + 2, 100 + 10200 + 1));
        saveShot(&view, QStringLiteral("grid-200-percent"));
    }

    void narrowViewportStillFindsRows()
    {
        DmxMapScene scene(false);
        DmxMapView view;
        // A 60-pixel view is narrower than one cell, yet it still gets one cell per row, so cell 3
        // is at y 150.
        QVERIFY(showView(view, scene, 60, 400));
        scene.buildGrid(1);
        QCOMPARE(scene.cellsPerRow(), 1);
        QCOMPARE(scene.gridCell(3)->pos(), QPointF(0, 150));
        // Hit tests use the same row width as placement.
        QCOMPARE(scene.channelAt(QPoint(10, 3 * 50 + 10)), 3);
        QCOMPARE(scene.cellRectOf(3), QRect(1, 151, 99, 49));
    }

    void withoutAViewCellsStandOnePerRow()
    {
        DmxMapScene scene(true);
        scene.buildGrid(4);
        // Group width 4 makes 512 / 4 = 128 groups.
        QCOMPARE(scene.gridGroups().size(), 128);
        QCOMPARE(scene.gridCell(2)->pos(), QPointF(0, 100));
        // Without a view each cell has its own row: cell 2 stands at y 100, and (5, 105) hits it.
        QCOMPARE(scene.channelAt(QPoint(5, 105)), 2);
        Frame frame = frameOf(scene);
        QCOMPARE(int(frame[0]), 255); // new cells output 255 until refreshed
    }

    void regroupingKeepsUserValuesNotSelections_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("fullGroups");
        QTest::addColumn<int>("lastGroup");
        // 512 = 5 x 102 + 2, 512 = 7 x 73 + 1 and 512 = 4 x 128, so only the first two widths
        // leave a short last group.
        QTest::newRow("5 channels: 102 x 5 + 1 x 2") << 5 << 102 << 2;
        QTest::newRow("7 channels: 73 x 7 + 1 x 1") << 7 << 73 << 1;
        QTest::newRow("4 channels: 128 x 4") << 4 << 128 << 4;
    }
    void regroupingKeepsUserValuesNotSelections()
    {
        QFETCH(int, width);
        QFETCH(int, fullGroups);
        QFETCH(int, lastGroup);
        DmxMapScene scene(true);
        DmxMapView view;
        QVERIFY(showView(view, scene, 1000, 700));
        scene.buildGrid(1);
        scene.handleBrightnessChanged(1.0);
        typeValue(view, scene.gridCell(12), QStringLiteral("42"));
        QCOMPARE(scene.gridCell(12)->userValue(), 42u);
        scene.gridCell(3)->setSelected(true);
        QVERIFY(scene.gridCell(3)->isSelected());

        scene.handleChannelWidthChanged(width);
        const QList<DmxMapFixture *> groups = scene.gridGroups();
        // The last group is counted apart only when it is shorter than the width.
        const int expectedGroups = fullGroups + (lastGroup == width ? 0 : 1);
        QCOMPARE(groups.size(), expectedGroups);
        QCOMPARE(groups.first()->channelCount(), width);
        QCOMPARE(groups.at(fullGroups - 1)->channelCount(), width);
        QCOMPARE(groups.last()->channelCount(), lastGroup);
        QCOMPARE(groups.at(1)->name(), QStringLiteral("Fixture 2"));
        // The last group ends at 511, so for width 5 it starts at 510.
        QCOMPARE(groups.last()->startChannel(), 512 - lastGroup);
        // Regrouping drops every selection but carries the user value of channel 12; the
        // previously selected cell 3 now outputs 0.
        QVERIFY(scene.selectedItems().isEmpty());
        QVERIFY(scene.gridCell(12)->hasUserValue());
        QCOMPARE(scene.gridCell(12)->outputValue(), 42);
        QCOMPARE(scene.gridCell(3)->outputValue(), 0);
        QCOMPARE(scene.userValueChannels(), QSet<quint32>{12});
        // Only the new grid is on the map: one cell per channel.
        int cells = 0;
        for (QGraphicsItem *item : scene.items())
            cells += item->type() == DmxMapChannel::Type ? 1 : 0;
        QCOMPARE(cells, 512);
    }

    void valueBeingTypedSurvivesARegrouping()
    {
        DmxMapScene scene(true);
        DmxMapView view;
        QVERIFY(showView(view, scene, 1000, 300));
        scene.buildGrid(1);
        scene.handleBrightnessChanged(1.0);
        // Editing starts on cell 3 and the typed text is not committed before the regroup.
        doubleClick(view.viewport(), pointOnCell(view, scene.gridCell(3)));
        QTest::keyClick(view.viewport(), Qt::Key_Delete);
        QTest::keyClicks(view.viewport(), QStringLiteral("77"));
        scene.handleChannelWidthChanged(2);
        QVERIFY(scene.gridCell(3)->hasUserValue());
        QCOMPARE(scene.gridCell(3)->userValue(), 77u);
        QCOMPARE(scene.userValueChannels(), QSet<quint32>{3});
    }

    void brightnessTruncatesTheLevel_data()
    {
        QTest::addColumn<double>("brightness");
        QTest::addColumn<int>("full");
        // The level is brightness x 255 truncated: 0.5 gives 127.5, shown as 127; 0.55 gives
        // 140.25, shown as 140; and 1.7 is held at 1, giving 255.
        QTest::newRow("half of 255") << 0.5 << 127;
        QTest::newRow("zero") << 0.0 << 0;
        QTest::newRow("full") << 1.0 << 255;
        QTest::newRow("0.55") << 0.55 << 140;
        QTest::newRow("above one is held at one") << 1.7 << 255;
    }
    void brightnessTruncatesTheLevel()
    {
        QFETCH(double, brightness);
        QFETCH(int, full);
        DmxMapScene scene(true);
        DmxMapView view;
        QVERIFY(showView(view, scene, 1000, 300));
        scene.buildGrid(1);
        scene.gridCell(7)->setSelected(true);
        scene.handleBrightnessChanged(brightness);
        QCOMPARE(scene.gridCell(7)->outputValue(), full);
        // Unselected cell 8 stays at 0 whatever the brightness.
        QCOMPARE(scene.gridCell(8)->outputValue(), 0);
        QCOMPARE(int(frameOf(scene)[7]), full);
    }

    void levelsApplyPerPositionInAGroup()
    {
        DmxMapScene scene(true);
        DmxMapView view;
        QVERIFY(showView(view, scene, 1000, 300));
        // Setting the width builds three-channel groups without a buildGrid call.
        scene.handleChannelWidthChanged(3);
        scene.handleBrightnessChanged(1.0);
        scene.setAllChannelsSelected(true);
        // Position 1 of every group is set to 100, so channels 1, 4, ... 511 change while position
        // 0 keeps 255.
        scene.handleChannelOutputValueChanged(1, 100);
        const Frame frame = frameOf(scene);
        QCOMPARE(int(frame[0]), 255);
        QCOMPARE(int(frame[1]), 100);
        QCOMPARE(int(frame[4]), 100);
        QCOMPARE(int(frame[511]), 100); // 511 = 3 x 170 + 1
        // A level above a byte is held at 255.
        scene.handleChannelOutputValueChanged(2, 300);
        QCOMPARE(int(frameOf(scene)[2]), 255);
    }

    void resettingAllClearsUserValues()
    {
        DmxMapScene scene(true);
        DmxMapView view;
        QVERIFY(showView(view, scene, 1000, 300));
        scene.buildGrid(1);
        scene.handleBrightnessChanged(1.0);
        QSignalSpy enable(&scene, &DmxMapScene::signalEnableResetButton);
        QSignalSpy update(&scene, &DmxMapScene::signalUpdateLightData);
        // Typing into cell 1 after cell 0 leaves cell 1 selected, which matters for the 255
        // checked below.
        typeValue(view, scene.gridCell(0), QStringLiteral("10"));
        QCOMPARE(scene.gridCell(0)->userValue(), 10u);
        typeValue(view, scene.gridCell(1), QStringLiteral("20"));
        QCOMPARE(scene.gridCell(1)->userValue(), 20u);
        QCOMPARE(enable.last().first().toBool(), true);
        QCOMPARE(int(frameOf(scene)[0]), 10);
        // The reset clears both user values, disables the button, and leaves deselected cell 0 at
        // 0.
        scene.handleResetAllChannelsClicked();
        QCOMPARE(enable.last().first().toBool(), false);
        QVERIFY(scene.userValueChannels().isEmpty());
        QVERIFY(!scene.gridCell(0)->hasUserValue());
        QCOMPARE(int(frameOf(scene)[0]), 0);
        QCOMPARE(int(frameOf(scene)[1]), 255); // still selected: its full value
        QVERIFY(update.count() >= 4);
    }

    // A fixture moved on the map but not programmed still listens on its
    // programmed channels; "not programmed" (999, -1) is never a channel.
    void frameRemapsMovedFixtures_data()
    {
        QTest::addColumn<int>("programmed");
        QTest::addColumn<int>("standsAt");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("expectedAt");   // frame byte per fixture cell, -1: not sent there
        // A cell's value lands on the programmed channel plus its position in the fixture. For
        // programmed 508 only four of six cells fit in 508..511, and 999, -1 and 600 leave the
        // cells driving the channels they stand on.
        QTest::newRow("moved from 9 to 19") << 9 << 19 << 4 << QList<int>{9, 10, 11, 12};
        QTest::newRow("never addressed (0), moved to 40") << 0 << 40 << 2 << QList<int>{0, 1};
        QTest::newRow("not programmed (999)") << 999 << 30 << 2 << QList<int>{30, 31};
        QTest::newRow("not programmed (-1)") << -1 << 30 << 2 << QList<int>{30, 31};
        QTest::newRow("programmed run past 511") << 508 << 100 << 6 << QList<int>{508, 509, 510, 511, -1, -1};
        // A device-given channel past the universe is no channel either: the
        // cells under the fixture keep driving their own channels.
        QTest::newRow("programmed past the universe (600)") << 600 << 30 << 2 << QList<int>{30, 31};
    }
    void frameRemapsMovedFixtures()
    {
        QFETCH(int, programmed);
        QFETCH(int, standsAt);
        QFETCH(int, count);
        QFETCH(QList<int>, expectedAt);
        DmxMapScene scene(true);
        DmxMapView view;
        QVERIFY(showView(view, scene, 1000, 300));
        scene.buildGrid(1);
        scene.handleBrightnessChanged(1.0);
        QObject owner;
        auto *fixture = new DmxMapFixture(&owner, QStringLiteral("Cove"), 77, 0x300001, count, programmed);
        for (DmxMapChannel *cell : fixture->cells())
            scene.addChannel(cell);
        fixture->setStartChannel(standsAt);
        QCOMPARE(fixture->originalChannel(), programmed);
        for (int i = 0; i < count; ++i) {
            // Each grid cell under the fixture gets 100 + i, so every frame byte shows which cell
            // it came from.
            scene.gridCell(standsAt + i)->setHasUserValue(true);
            scene.gridCell(standsAt + i)->setUserValue(100 + i);
        }
        const Frame frame = frameOf(scene);
        for (int i = 0; i < count; ++i) {
            if (expectedAt.at(i) >= 0)
                QCOMPARE(int(frame[size_t(expectedAt.at(i))]), 100 + i);
        }
        // Channels that no cell drives stay 0; no value lands twice.
        int driven = 0;
        for (uchar byte : frame)
            driven += byte != 0 ? 1 : 0;
        // The count of non-zero bytes must equal the count of expected positions, so no channel is
        // driven twice and none is driven by accident.
        QCOMPARE(driven, int(std::count_if(expectedAt.cbegin(), expectedAt.cend(), [](int c) { return c >= 0; })));
    }

    void periodSelectsAllThenNone()
    {
        DmxMapScene scene(true);
        DmxMapView view;
        QVERIFY(showView(view, scene, 1000, 300));
        scene.buildGrid(1);
        // Period toggles between selecting all 512 cells and none; Ctrl+A selects all and Escape
        // clears the selection.
        QTest::keyClick(view.viewport(), Qt::Key_Period);
        QCOMPARE(scene.selectedItems().size(), 512);
        QTest::keyClick(view.viewport(), Qt::Key_Period);
        QCOMPARE(scene.selectedItems().size(), 0);
        QTest::keyClick(view.viewport(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(scene.selectedItems().size(), 512);
        QTest::keyClick(view.viewport(), Qt::Key_Escape);
        QCOMPARE(scene.selectedItems().size(), 0);
    }

    void arrowsMoveTheSelection()
    {
        DmxMapScene scene(true);
        DmxMapView view;
        QVERIFY(showView(view, scene, 1000, 300));
        scene.buildGrid(1);
        // Left with nothing selected selects nothing; Right starts at cell 0.
        QTest::keyClick(view.viewport(), Qt::Key_Left);
        QVERIFY(scene.selectedItems().isEmpty());
        QTest::keyClick(view.viewport(), Qt::Key_Right);
        QCOMPARE(scene.selectedItems(), QList<QGraphicsItem *>{scene.gridCell(0)});
        QTest::keyClick(view.viewport(), Qt::Key_PageDown);
        QCOMPARE(scene.selectedItems(), QList<QGraphicsItem *>{scene.gridCell(1)});
        // Shift+Right extends the selection rather than moving it, so two cells are selected.
        QTest::keyClick(view.viewport(), Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(scene.selectedItems().size(), 2);
        QTest::keyClick(view.viewport(), Qt::Key_PageUp);
        QCOMPARE(scene.selectedItems(), QList<QGraphicsItem *>{scene.gridCell(0)});
        // Left at cell 0 stays on cell 0.
        QTest::keyClick(view.viewport(), Qt::Key_Left);
        QCOMPARE(scene.selectedItems(), QList<QGraphicsItem *>{scene.gridCell(0)});
        // Groups move as a whole.
        scene.handleChannelWidthChanged(4);
        // With width 4, Right selects the group 0..3 and the next Right moves to 4..7.
        QTest::keyClick(view.viewport(), Qt::Key_Right);
        QCOMPARE(scene.selectedItems().size(), 4);
        QTest::keyClick(view.viewport(), Qt::Key_Right);
        QVERIFY(scene.gridCell(4)->isSelected());
        QVERIFY(scene.gridCell(7)->isSelected());
        QVERIFY(!scene.gridCell(3)->isSelected());
    }

    void addressModeKeysSelectFixtures()
    {
        DmxMapScene scene(false);
        DmxMapView view;
        QVERIFY(showView(view, scene, 1000, 300));
        scene.buildGrid(1);
        scene.setGridCellsSelectable(false);
        QObject owner;
        // The fixture covers grid channels 4..6.
        auto *fixture = new DmxMapFixture(&owner, QStringLiteral("Cove"), 77, 0x300001, 3, 4);
        for (DmxMapChannel *cell : fixture->cells())
            scene.addChannel(cell);
        scene.updateGridSelectability();
        QSignalSpy report(&scene, &DmxMapScene::signalFixtureSelectionChanged);
        // Ctrl+A selects the fixture; the scene reports it by its id 77, not by its serial.
        QTest::keyClick(view.viewport(), Qt::Key_A, Qt::ControlModifier);
        QVERIFY(fixture->isSelected());
        QCOMPARE(scene.selectedFixtureIds(), QSet<quint64>{77});
        QCOMPARE(report.last().first().value<QSet<quint64>>(), QSet<quint64>{77});
        int total = 0;
        int selected = 0;
        // The counts come back through the reference arguments: 3 fixture cells, all 3 selected.
        scene.countFixtureCells(total, selected);
        QCOMPARE(total, 3);
        QCOMPARE(selected, 3);
        QTest::keyClick(view.viewport(), Qt::Key_Escape);
        QVERIFY(!fixture->isSelected());
        // The period selects only grid cells under fixtures.
        QTest::keyClick(view.viewport(), Qt::Key_Period);
        QCOMPARE(scene.selectedItems().size(), 3);
        QVERIFY(scene.gridCell(5)->isSelected());
        QVERIFY(!scene.gridCell(7)->isSelected());
    }
};

QTEST_MAIN(TestDmxMapScene)
#include "tst_dmxmapscene.moc"

// The DMX map cell: channel clamp, typed values, output on selection, the
// conflict marker and its menu, and the level box without auto-repeat.
#include "dmxmapchannel.h"
#include "dmxmapchannelspinbox.h"
#include "dmxmapchanneltextitem.h"
#include "dmxmapfixture.h"
#include "dmxmapscene.h"
#include "dmxmaptestsupport.h"
#include "dmxmapview.h"
#include "screenshot.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimerEvent>

using namespace DmxMapTest;

class TestDmxMapChannel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Tests install menu runners whose lambdas capture the test's locals by reference, so clearing
    // the runner after every test function keeps a later context menu from calling into a finished
    // test.
    void cleanup() { DmxMapChannel::setMenuRunner({}); }

    void channelIsClamped_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("number");
        // Channels below 0 are held at 0 and those above 511 at 511, while the number text is
        // one-based, so channel 0 reads "1" and 511 reads "512".
        QTest::newRow("-5") << -5 << 0 << QStringLiteral("1");
        QTest::newRow("0") << 0 << 0 << QStringLiteral("1");
        QTest::newRow("511") << 511 << 511 << QStringLiteral("512");
        QTest::newRow("600") << 600 << 511 << QStringLiteral("512");
    }
    void channelIsClamped()
    {
        QFETCH(int, given);
        QFETCH(int, channel);
        QFETCH(QString, number);
        // The constructor arguments are owner, name, id, serial, channel count and programmed
        // start channel, so this is a one-cell fixture programmed at 0.
        DmxMapFixture fixture(nullptr, QStringLiteral("F"), 1, 1, 1, 0);
        // The clamp is checked twice: once through the cell constructor and once through
        // setChannel on the fixture's own cell, so both paths keep the same 0..511 range.
        DmxMapChannel created(&fixture, given, 0, false);
        QCOMPARE(created.channel(), channel);
        QCOMPARE(created.numberText(), number);
        fixture.cells().first()->setChannel(given);
        QCOMPARE(fixture.cells().first()->channel(), channel);
        QCOMPARE(fixture.cells().first()->numberText(), number);
        // 65537 is QGraphicsItem::UserType (65536) plus one, the type value that scene code
        // compares items against.
        QCOMPARE(created.type(), 65537);
    }

    // Typed into the cell with real keys.
    void typedValues_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("userValue");
        QTest::addColumn<int>("output");
        QTest::addColumn<int>("hasValueSignals");
        QTest::addColumn<int>("resetSignals");
        // Refused input leaves the cell at the 255 it already outputs. Blanks are trimmed and
        // leading zeros stay in the text while the output is 7. Typing the value already shown
        // sets no user value, and empty text asks for a reset instead.
        QTest::newRow("256 is refused") << "256" << "255" << false << 255 << 0 << 0;
        QTest::newRow("abc is refused") << "abc" << "255" << false << 255 << 0 << 0;
        QTest::newRow("-1 is refused") << "-1" << "255" << false << 255 << 0 << 0;
        QTest::newRow("+5 is refused") << "+5" << "255" << false << 255 << 0 << 0;
        QTest::newRow("blanks around 12") << "  12 " << "12" << true << 12 << 1 << 0;
        QTest::newRow("leading zeros stay") << "007" << "007" << true << 7 << 1 << 0;
        QTest::newRow("the shown value sets nothing") << "255" << "255" << false << 255 << 0 << 0;
        QTest::newRow("empty asks for the reset") << "" << "255" << false << 255 << 0 << 1;
    }
    void typedValues()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, userValue);
        QFETCH(int, output);
        QFETCH(int, hasValueSignals);
        QFETCH(int, resetSignals);
        DmxMapScene scene(true);
        DmxMapView view;
        QVERIFY(showView(view, scene, 1000, 300));
        // The argument is the group width: 1 gives one group per channel, and 4 gives 128 groups.
        scene.buildGrid(1);
        // At full brightness the full level is 255, which is the value the refused rows expect to
        // remain.
        scene.handleBrightnessChanged(1.0);
        DmxMapChannel *cell = scene.gridCell(3);
        QSignalSpy hasValue(cell, &DmxMapChannel::signalHasUserValue);
        QSignalSpy reset(cell, &DmxMapChannel::signalResetUserValue);
        QSignalSpy update(cell, &DmxMapChannel::signalUpdateLightData);
        typeValue(view, cell, typed);
        QCOMPARE(cell->textItem()->toPlainText(), shown);
        QCOMPARE(cell->hasUserValue(), userValue);
        QCOMPARE(cell->outputValue(), output);
        QCOMPARE(hasValue.count(), hasValueSignals);
        QCOMPARE(reset.count(), resetSignals);
        // Every accepted value and every reset request asks for exactly one light-data update, so
        // the update count is the sum of the other two.
        QCOMPARE(update.count(), hasValueSignals + resetSignals);
        // The hasUserValue report carries the channel index, here 3.
        if (hasValueSignals)
            QCOMPARE(hasValue.first().first().toUInt(), 3u);
        // A user value is drawn bold in #1d4c84; every other value is drawn in normal-weight
        // black.
        const QColor colour = cell->textItem()->defaultTextColor();
        QCOMPARE(colour.name(), userValue ? QStringLiteral("#1d4c84") : QStringLiteral("#000000"));
        QCOMPARE(cell->textItem()->font().weight(), userValue ? QFont::Bold : QFont::Normal);
        // Shots are taken only for accepted values, and the name uses the trimmed text, so "  12 "
        // is saved as "typed-12".
        if (userValue)
            saveShot(&view, QStringLiteral("typed-%1").arg(typed.trimmed()));
    }

    void deselectionKeepsOnlyUserValues()
    {
        DmxMapScene scene(true);
        DmxMapView view;
        QVERIFY(showView(view, scene, 1000, 300));
        scene.buildGrid(1);
        scene.handleBrightnessChanged(1.0);
        // Cell 0 gets user value 80 before another cell is clicked.
        typeValue(view, scene.gridCell(0), QStringLiteral("80"));
        // A plain click selects cell 1 alone; a selected cell without a user value outputs the
        // full 255, while cell 0, now deselected, keeps its 80.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, pointOnCell(view, scene.gridCell(1)));
        QVERIFY(scene.gridCell(1)->isSelected());
        QCOMPARE(scene.gridCell(1)->outputValue(), 255);
        QVERIFY(!scene.gridCell(0)->isSelected());
        QCOMPARE(scene.gridCell(0)->outputValue(), 80);
        // Clicking elsewhere deselects cell 1: without a user value it outputs 0.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, pointOnCell(view, scene.gridCell(2)));
        QCOMPARE(scene.gridCell(1)->outputValue(), 0);
        // The text follows the output, so the deselected cell also reads "0".
        QCOMPARE(scene.gridCell(1)->textItem()->toPlainText(), QStringLiteral("0"));
        QCOMPARE(scene.gridCell(0)->outputValue(), 80);
    }

    void resetChannelMenuClearsTheUserValue()
    {
        DmxMapScene scene(true);
        DmxMapView view;
        QVERIFY(showView(view, scene, 1000, 300));
        scene.buildGrid(1);
        scene.handleBrightnessChanged(1.0);
        typeValue(view, scene.gridCell(4), QStringLiteral("9"));
        QStringList entries;
        // The runner takes the place of the interactive menu. It records every entry text and
        // returns the first action as if the user had chosen it.
        DmxMapChannel::setMenuRunner([&entries](QMenu &menu, const QPoint &) {
            for (QAction *action : menu.actions())
                entries.append(action->text());
            return menu.actions().value(0);
        });
        // The spy must exist before the menu opens, because the reset is what sends the last
        // enable report.
        QSignalSpy enable(&scene, &DmxMapScene::signalEnableResetButton);
        openContextMenu(view, scene.gridCell(4));
        QCOMPARE(entries, QStringList{QStringLiteral("Reset Channel")});
        QVERIFY(!scene.gridCell(4)->hasUserValue());
        // Once the only user value is gone, the scene's last report disables the reset button.
        QCOMPARE(enable.last().first().toBool(), false);
        QVERIFY(scene.userValueChannels().isEmpty());
    }

    // The grid may be regrouped while the menu is open (the menu's own event
    // loop then deletes the old cells); choosing the entry afterwards must
    // not reach the cell that is gone.
    void resetMenuOfACellReplacedMeanwhile()
    {
        DmxMapScene scene(true);
        DmxMapView view;
        QVERIFY(showView(view, scene, 1000, 300));
        scene.buildGrid(1);
        scene.handleBrightnessChanged(1.0);
        typeValue(view, scene.gridCell(4), QStringLiteral("9"));
        // QPointer turns null when the cell is deleted, which is how the test later tells that the
        // old cell really went away.
        QPointer<DmxMapChannel> typed = scene.gridCell(4);
        // Regrouping to width 2 replaces the cells. Flushing DeferredDelete events then deletes
        // the old cells before the action is returned, as the menu's own event loop would.
        DmxMapChannel::setMenuRunner([&scene](QMenu &menu, const QPoint &) {
            scene.handleChannelWidthChanged(2);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return menu.actions().value(0);
        });
        openContextMenu(view, scene.gridCell(4));
        // The old cell is gone, so the chosen entry had no cell to act on.
        QVERIFY(typed.isNull());
        // The value went over to the new cell and stays there.
        QVERIFY(scene.gridCell(4)->hasUserValue());
        QCOMPARE(scene.gridCell(4)->outputValue(), 9);
    }

    void overlappingFixturesShowTheConflictMarker()
    {
        // Fixture cells are added by hand here, and grid cells are made unselectable so clicks
        // reach the fixtures.
        DmxMapScene scene(false);
        DmxMapView view;
        QVERIFY(showView(view, scene, 1000, 300));
        scene.buildGrid(1);
        scene.setGridCellsSelectable(false);
        QObject owner;
        // Cove covers channels 0..3 and Wash covers 2..4, so both fixtures stand on channels 2 and
        // 3.
        auto *first = new DmxMapFixture(&owner, QStringLiteral("Cove"), 11, 0x300001, 4, 0);
        // The serial has 12 hex digits, so its text gets a colon; Cove's six-digit serial does
        // not.
        auto *second = new DmxMapFixture(&owner, QStringLiteral("Wash"), 12, 0xABCD00300002ULL, 3, 2);
        for (DmxMapFixture *fixture : {first, second}) {
            fixture->setRaiseWhenSelected(true);
            for (DmxMapChannel *cell : fixture->cells()) {
                cell->setBorderColor(QColor(44, 148, 247));
                cell->setFillColor(QColor(229, 242, 254));
                // Stacking by serial puts the fixture with the higher serial on top where the
                // cells overlap.
                cell->setZValue(double(fixture->serialNumber()));
                scene.addChannel(cell);
            }
        }
        // Called after all fixture cells are in the scene, so the grid's selectability reflects
        // the fixtures.
        scene.updateGridSelectability();
        QCOMPARE(second->serialText(), QStringLiteral("ABCD:00300002"));
        // Grid cell 2 lies under one cell of each fixture; grid cell 1 lies only under Cove's,
        // which leaves it without a marker.
        QCOMPARE(scene.gridCell(2)->collidingCells().size(), 2);
        QCOMPARE(scene.gridCell(1)->collidingCells().size(), 1);
        // repaint() paints at once, so the marker check and the grab below see a drawn frame.
        view.viewport()->repaint();
        QVERIFY(scene.gridCell(2)->markerShown());
        QVERIFY(!scene.gridCell(1)->markerShown());
        // The marker is drawn with the conflict pen.
        const QImage picture = view.viewport()->grab().toImage();
        // The marker polygon is in cell coordinates. It is mapped to the scene and then to the
        // view, and the area is widened by one pixel to take in antialiased edges.
        const QPolygonF marker = scene.gridCell(2)->mapToScene(scene.gridCell(2)->conflictMarker());
        const QRect area = view.mapFromScene(marker.boundingRect()).boundingRect().adjusted(-1, -1, 1, 1);
        bool redFound = false;
        for (int y = area.top(); y <= area.bottom() && !redFound; ++y) {
            for (int x = area.left(); x <= area.right() && !redFound; ++x)
            {
                // Antialiased edges: the pen colour, blended only at its borders.
                const QColor c = picture.pixelColor(x, y);
                // A pixel counts as the pen's red when red is 255, green is at most 100, and green
                // and blue stay within 2 of each other, as when red is blended with white or grey.
                redFound = c.red() == 255 && c.green() <= 100 && qAbs(c.green() - c.blue()) <= 2;
            }
        }
        saveShot(&view, QStringLiteral("conflict-marker"));
        QVERIFY(redFound);

        QStringList entries;
        // The runner returns the second entry without knowing the order, so the entries are sorted
        // before comparing, and the chosen fixture is read back from the selection state.
        DmxMapChannel::setMenuRunner([&entries](QMenu &menu, const QPoint &) {
            for (QAction *action : menu.actions())
                entries.append(action->text());
            return menu.actions().value(1);
        });
        // Cove is selected first, so choosing Wash must move the selection across.
        first->setSelected(true);
        QVERIFY(first->isSelected());
        const QPointF inMarker = marker.boundingRect().center();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.mapFromScene(inMarker));
        entries.sort();
        // Each entry is the fixture name, a comma and its serial text.
        QCOMPARE(entries, QStringList({QStringLiteral("Cove, 300001"), QStringLiteral("Wash, ABCD:00300002")}));
        // The chosen fixture is selected, the other's overlapping cells not.
        const bool washChosen = second->isSelected();
        DmxMapFixture *chosen = washChosen ? second : first;
        DmxMapFixture *other = washChosen ? first : second;
        QVERIFY(chosen->isSelected());
        for (DmxMapChannel *cell : other->cells()) {
            // Only channels 2 and 3 are shared, so only the other fixture's cells there must be
            // left unselected.
            if (cell->channel() >= 2 && cell->channel() <= 3)
                QVERIFY(!cell->isSelected());
        }
        saveShot(&view, QStringLiteral("conflict-menu-chosen"));
    }

    // The fixture a menu entry names may go (its light leaves the map) while
    // the menu is open; choosing the entry then selects nothing.
    void conflictMenuEntryOfAFixtureGoneMeanwhile()
    {
        DmxMapScene scene(false);
        DmxMapView view;
        QVERIFY(showView(view, scene, 1000, 300));
        scene.buildGrid(1);
        scene.setGridCellsSelectable(false);
        QObject owner;
        // Cove covers channels 0..1 and Wash covers 1..2, so the marker sits on grid cell 1.
        auto *first = new DmxMapFixture(&owner, QStringLiteral("Cove"), 11, 0x300001, 2, 0);
        QPointer<DmxMapFixture> second = new DmxMapFixture(&owner, QStringLiteral("Wash"), 12, 0x300002, 2, 1);
        for (DmxMapFixture *fixture : {first, second.data()}) {
            for (DmxMapChannel *cell : fixture->cells())
                scene.addChannel(cell);
        }
        scene.updateGridSelectability();
        view.viewport()->repaint();
        QVERIFY(scene.gridCell(1)->markerShown());
        // When the runner finds Wash's entry it deletes that fixture and still returns the action.
        // If no such entry exists it returns nullptr, meaning nothing was chosen.
        DmxMapChannel::setMenuRunner([&second](QMenu &menu, const QPoint &) -> QAction * {
            for (QAction *action : menu.actions()) {
                if (action->text().startsWith(QStringLiteral("Wash"))) {
                    delete second.data();
                    return action;
                }
            }
            return nullptr;
        });
        const QPolygonF marker = scene.gridCell(1)->mapToScene(scene.gridCell(1)->conflictMarker());
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.mapFromScene(marker.boundingRect().center()));
        // The fixture is gone before the action is handled, and neither Cove nor anything else
        // ends up selected.
        QVERIFY(second.isNull());
        QVERIFY(!first->isSelected());
        QVERIFY(scene.selectedItems().isEmpty());
    }

    void smallScaleDrawsNoNumbers()
    {
        DmxMapScene scene(true);
        DmxMapView view;
        QVERIFY(showView(view, scene, 1000, 300));
        scene.buildGrid(1);
        // The lambda renders the scene area of one 100 x 50 cell at the given scale; at 0.25 the
        // image is 26 x 13 pixels.
        auto numberPixels = [&](double scale) {
            scene.setScale(scale);
            // Hiding the value text leaves only the cell's own drawing to be counted.
            scene.gridCell(0)->textItem()->hide();
            QImage image(int(100 * scale) + 1, int(50 * scale) + 1, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            scene.render(&painter, QRectF(image.rect()), QRectF(0, 0, image.width(), image.height()));
            painter.end();
            int count = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // Pixels with red below 200 and red equal to green are taken as grey or black,
                    // which is number ink on the light cell.
                    count += (c.red() < 200 && c.red() == c.green()) ? 1 : 0;
                }
            }
            return count;
        };
        QVERIFY(numberPixels(1.0) > 0);
        QCOMPARE(numberPixels(0.25), 0);
    }

    void spinBoxDoesNotRepeat()
    {
        DmxMapChannelSpinBox box;
        // The channel index starts at 1 until it is set.
        QCOMPARE(box.getChannelIndex(), 1);
        box.setChannelIndex(4);
        QCOMPARE(box.getChannelIndex(), 4);
        box.setRange(0, 255);
        box.setValue(10);
        // A timer event with id 1 is sent to the box, the kind of event that drives a spin box's
        // repeated stepping. The value stays 10 and the event comes back accepted.
        QTimerEvent tick(1);
        QApplication::sendEvent(&box, &tick);
        QCOMPARE(box.value(), 10);
        QVERIFY(tick.isAccepted());
    }
};

QTEST_MAIN(TestDmxMapChannel)
#include "tst_dmxmapchannel.moc"

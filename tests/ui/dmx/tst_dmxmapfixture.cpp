// The DMX map fixture: serial text, channel-count, programmed-channel and
// start-channel rules, selection of its cells, and drags with the mouse.
#include "dmxmapchannel.h"
#include "dmxmapfixture.h"
#include "dmxmapscene.h"
#include "dmxmaptestsupport.h"
#include "dmxmapview.h"
#include "screenshot.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace DmxMapTest;

namespace {

QList<int> channelsOf(const DmxMapFixture &fixture)
{
    // Returns the channels of the fixture's cells in the fixture's order.
    QList<int> channels;
    for (const DmxMapChannel *cell : fixture.cells())
        channels.append(cell->channel());
    return channels;
}

QList<int> run(int from, int count)
{
    // Returns count consecutive channels from from, for example run(502, 3) is {502, 503, 504}.
    QList<int> channels;
    for (int i = 0; i < count; ++i)
        channels.append(from + i);
    return channels;
}

} // namespace

class TestDmxMapFixture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void serialText_data()
    {
        QTest::addColumn<quint64>("serial");
        QTest::addColumn<QString>("text");
        // Serials are shown in upper-case hex without leading zeros. Twelve digits are split 4:8
        // by a colon, while eleven digits stay whole.
        QTest::newRow("12 digits get a colon") << quint64(0xABCD00300002ULL) << QStringLiteral("ABCD:00300002");
        QTest::newRow("8 digits") << quint64(0x12345678) << QStringLiteral("12345678");
        QTest::newRow("no leading zeros") << quint64(0x00300001) << QStringLiteral("300001");
        QTest::newRow("11 digits, no colon") << quint64(0x1CD00300002ULL) << QStringLiteral("1CD00300002");
        QTest::newRow("zero") << quint64(0) << QStringLiteral("0");
    }
    void serialText()
    {
        QFETCH(quint64, serial);
        QFETCH(QString, text);
        DmxMapFixture fixture(nullptr, QStringLiteral("F"), 1, serial, 1, 0);
        QCOMPARE(fixture.serialText(), text);
    }

    void notProgrammedStartsAtZero_data()
    {
        QTest::addColumn<int>("programmed");
        // 999 and -1 both mean the fixture is not programmed.
        QTest::newRow("999") << 999;
        QTest::newRow("-1") << -1;
    }
    void notProgrammedStartsAtZero()
    {
        QFETCH(int, programmed);
        DmxMapFixture fixture(nullptr, QStringLiteral("F"), 1, 1, 3, programmed);
        // An unprogrammed fixture stands at 0, while originalChannel still returns the raw value,
        // and restoring it keeps the start at 0.
        QCOMPARE(fixture.startChannel(), 0);
        QCOMPARE(fixture.originalChannel(), programmed);
        QCOMPARE(channelsOf(fixture), run(0, 3));
        fixture.restoreOriginalChannel();
        QCOMPARE(fixture.startChannel(), 0);
    }

    void channelRules()
    {
        // Four channels from 508 fill 508..511 exactly, so the first and last cells carry the
        // fixture's edge flags.
        DmxMapFixture fixture(nullptr, QStringLiteral("F"), 1, 1, 4, 508);
        QCOMPARE(fixture.cells().first()->firstInFixture(), true);
        QCOMPARE(fixture.cells().last()->lastInFixture(), true);
        // Ten channels from 508 would run past 511, so the start is pulled back to 512 - 10 = 502.
        fixture.setChannelCount(10);
        QCOMPARE(fixture.startChannel(), 502);
        QCOMPARE(channelsOf(fixture), run(502, 10));

        QSignalSpy changed(&fixture, &DmxMapFixture::fixtureDataChanged);
        // The start falls back to 0 while the original keeps 505, and the fixture reports two
        // changes.
        fixture.setOriginalChannel(505);
        QCOMPARE(fixture.startChannel(), 0);
        QCOMPARE(fixture.originalChannel(), 505);
        QCOMPARE(changed.count(), 2);

        // setStartChannel is not pulled back. Cells past 511 are held at 511, so the last four all
        // read 511, and one more change is reported carrying 1.
        fixture.setStartChannel(505);
        QCOMPARE(channelsOf(fixture), QList<int>({505, 506, 507, 508, 509, 510, 511, 511, 511, 511}));
        QCOMPARE(changed.count(), 3);
        QCOMPARE(changed.last().first().toULongLong(), 1ULL);
        // Counts beyond a universe are held at 512 cells.
        fixture.setChannelCount(600);
        QCOMPARE(fixture.channelCount(), 512);
        // With 512 cells the only start that fits is 512 - 512 = 0.
        QCOMPARE(fixture.startChannel(), 0);
    }

    void selectionMovesAllCellsAndStacks()
    {
        DmxMapScene scene(false);
        DmxMapView view;
        QVERIFY(showView(view, scene, 1000, 300));
        scene.buildGrid(1);
        QObject owner;
        auto *fixture = new DmxMapFixture(&owner, QStringLiteral("Cove"), 5, 0x300001, 3, 10);
        for (DmxMapChannel *cell : fixture->cells()) {
            cell->setZValue(double(fixture->serialNumber()));
            scene.addChannel(cell);
        }
        fixture->setRaiseWhenSelected(true);
        QSignalSpy selection(fixture, &DmxMapFixture::fixtureSelectionChanged);
        // Clicking the middle cell selects the whole fixture.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, pointOnCell(view, fixture->cells().at(1)));
        QVERIFY(fixture->isSelected());
        for (const DmxMapChannel *cell : fixture->cells()) {
            QVERIFY(cell->isSelected());
            // While selected, each cell of a fixture set to raise sits at the largest double z
            // value; once deselected it is back at its serial.
            QCOMPARE(cell->zValue(), std::numeric_limits<double>::max());
        }
        // The click's release selects again after clearing: the last report counts.
        QVERIFY(selection.count() >= 1);
        QCOMPARE(selection.last().at(0).toULongLong(), 0x300001ULL);
        QCOMPARE(selection.last().at(1).toBool(), true);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, pointOnCell(view, scene.gridCell(40)));
        QVERIFY(!fixture->isSelected());
        QCOMPARE(fixture->cells().first()->zValue(), double(0x300001));
        // A one-cell fixture never counts as selected.
        DmxMapFixture single(nullptr, QStringLiteral("One"), 6, 0x300002, 1, 0);
        single.cells().first()->setSelected(true);
        QVERIFY(!single.isSelected());
    }

    // Drags with the mouse: the whole fixture follows and stays inside the universe.
    void dragsAreClamped_data()
    {
        QTest::addColumn<int>("grabbedCell");
        QTest::addColumn<int>("towards");
        QTest::addColumn<int>("expectedStart");
        // Four cells starting at 100. Grabbing cell 0 and dropping it on 511 would run the fixture
        // to 514, so the start is held at 508. Cell 2 dropped on 0 would start at -2 and is held
        // at 0. Cell 1 dropped on 60 starts at 59.
        QTest::newRow("first cell to 511") << 0 << 511 << 508;
        QTest::newRow("third cell to 0") << 2 << 0 << 0;
        QTest::newRow("second cell to 60") << 1 << 60 << 59;
    }
    void dragsAreClamped()
    {
        QFETCH(int, grabbedCell);
        QFETCH(int, towards);
        QFETCH(int, expectedStart);
        DmxMapScene scene(false);
        DmxMapView view;
        // With ten cells per row, 512 channels need 52 rows of 50, which is 2600 pixels, so a
        // 2650-pixel view keeps every target cell on screen.
        QVERIFY(showView(view, scene, 1000, 2650));
        scene.buildGrid(1);
        scene.setGridCellsSelectable(false);
        QObject owner;
        auto *fixture = new DmxMapFixture(&owner, QStringLiteral("Cove"), 5, 0x300001, 4, 100);
        for (DmxMapChannel *cell : fixture->cells())
            scene.addChannel(cell);
        scene.updateGridSelectability();
        QSignalSpy dropped(fixture, &DmxMapFixture::signalDeviceItemDropped);
        DmxMapChannel *grabbed = fixture->cells().at(grabbedCell);
        const QPoint from = pointOnCell(view, grabbed);
        const QPoint to = pointOnCell(view, scene.gridCell(towards));
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, from);
        // The midpoint move gives the scene a real drag before the fixture reaches the target.
        QTest::mouseMove(view.viewport(), (from + to) / 2);
        QTest::mouseMove(view.viewport(), to);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, to);
        QCOMPARE(fixture->startChannel(), expectedStart);
        QCOMPARE(channelsOf(*fixture), run(expectedStart, 4));
        QCOMPARE(fixture->cells().first()->pos(), QPointF(scene.cellOrigin(expectedStart)));
        QVERIFY(dropped.count() >= 1);
        // The drop report carries the set of dropped fixture ids, here {5}, and true.
        QCOMPARE(dropped.last().at(0).value<QSet<quint64>>(), QSet<quint64>{5});
        QCOMPARE(dropped.last().at(1).toBool(), true);
        // The grid under the fixture is selectable, the rest not.
        QVERIFY(scene.gridCell(expectedStart)->flags() & QGraphicsItem::ItemIsSelectable);
        // Grid cell 100 loses its selectable flag once the fixture leaves it, unless the fixture,
        // ending at expectedStart + 3, still reaches it.
        QVERIFY(!(scene.gridCell(100)->flags() & QGraphicsItem::ItemIsSelectable) || expectedStart + 3 >= 100);
    }
};

QTEST_MAIN(TestDmxMapFixture)
#include "tst_dmxmapfixture.moc"

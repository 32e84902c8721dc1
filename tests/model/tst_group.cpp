/*
 * Builds a small model of lights and groups and checks the row counts and light grids of each
 * group type. Type 1 gives a light child its own row, a type 2 sub-group one row and a type 1
 * sub-group a row per child; type 2 flattens everything into one row; type 3 gives one row. Site
 * makes a fresh MapModel for each test. uidsOf reads every light in a grid, so a deleted light
 * left in a grid is dereferenced. Further tests cover signals on child changes, renaming a light's
 * own group, cycles through child lists and the names of order codes.
 */
#include "datasupply.h"
#include "dictionaryresources.h"
#include "group.h"
#include "light.h"
#include "mapmodel.h"

#include <QSignalSpy>
#include <QTest>

// Groups: row counts and light grids of the three group types, cycles from
// child lists, and grids that stay safe while lights are deleted.
namespace {

// Light uids A = 1, B1..B3 = 11..13, C1, C2 = 21, 22; group uids B = 100,
// C = 200. Every light has its own single-light group (added by the model).
struct Site
{
    MapModel model;
    DataSupply *supply = nullptr;

    // Lights are added before the groups that list them; each light names supply 0x5000, which
    // gridIsSafeAfterTheSupplyIsDeleted deletes.
    Site()
    {
        supply = new DataSupply(2);
        supply->setUid(0x5000);
        model.addDataSupply(supply);
        for (const quint64 uid : {1, 11, 12, 13, 21, 22})
            addLight(uid);
        group(2, 100, {11, 12, 13});
        group(1, 200, {21, 22});
    }

    // Each light's channel equals its uid, and the light is registered with both the model and the
    // supply.
    Light *addLight(quint64 uid)
    {
        auto *light = new Light();
        light->setUid(uid);
        light->setName(QStringLiteral("L%1").arg(uid));
        light->setDataSupplyUid(supply->getUid());
        light->setChannel(int(uid));
        model.addLight(light);
        supply->addLight(uid);
        return light;
    }

    Group *group(int type, quint64 uid, const QList<quint64> &children)
    {
        auto *group = new Group(type, uid, QStringLiteral("G%1").arg(uid));
        for (const quint64 child : children)
            group->addChild(child);
        model.addGroup(group);
        return group;
    }
};

// Turns a grid into uid lists row by row. Reading each uid dereferences the light, so a freed
// light left in a grid is reached here.
QList<QList<quint64>> uidsOf(const LightGrid *grid)
{
    QList<QList<quint64>> rows;
    for (const QList<Light *> &row : grid->rows) {
        QList<quint64> uids;
        for (const Light *light : row)
            uids.append(light->getUid()); // touches every light: the sanitizer sees a freed one
        rows.append(uids);
    }
    return rows;
}

} // namespace

class TestGroup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Device description and property map resources are registered once before any test runs.
    void initTestCase()
    {
        registerDeviceDescriptionResources();
        registerPropertyMapResources();
    }

    // Light 1 gives its own row, B (type 2) one row of three, and C (type 1) a row per child: 4
    // rows holding 6 lights.
    void rowsOfSubGroups()
    {
        Site site;
        Group *rows = site.group(1, 300, {1, 100, 200});
        QCOMPARE(rows->getRowCount(), 4);
        const LightGrid *grid = rows->getLightGrid();
        QCOMPARE(grid->rowCount, 4);
        QCOMPARE(grid->totalCount, 6);
        QCOMPARE(grid->rowLengths, QList<int>({1, 3, 1, 1}));
        QCOMPARE(uidsOf(grid), QList<QList<quint64>>({{1}, {11, 12, 13}, {21}, {22}}));
    }

    // Type 2 flattens the same children, including C's two rows, into one row of six in child
    // order.
    void oneFlatRow()
    {
        Site site;
        Group *flat = site.group(2, 300, {1, 100, 200});
        QCOMPARE(flat->getRowCount(), 1);
        const LightGrid *grid = flat->getLightGrid();
        QCOMPARE(grid->rowCount, 1);
        QCOMPARE(grid->totalCount, 6);
        QCOMPARE(uidsOf(grid), QList<QList<quint64>>({{1, 11, 12, 13, 21, 22}}));
    }

    // Type 3 still reports one row, empty, when no light has the group's uid.
    void singleLightWithoutItsLight()
    {
        Site site;
        Group *lonely = site.group(3, 999, {999});
        QCOMPARE(lonely->getRowCount(), 1);
        const LightGrid *grid = lonely->getLightGrid();
        QCOMPARE(grid->rowCount, 1);
        QCOMPARE(grid->totalCount, 0);
        QCOMPARE(grid->rowLengths, QList<int>({0}));
    }

    // Type 0 reports one row yet builds an empty grid; type 7 builds no lights.
    void otherTypesHaveNoRows()
    {
        Site site;
        Group *none = site.group(0, 300, {1, 100});
        QCOMPARE(none->getRowCount(), 1);
        QCOMPARE(none->getLightGrid()->rowCount, 0);
        QCOMPARE(site.group(7, 301, {1})->getLightGrid()->totalCount, 0);
    }

    // Without a model a type-1 group reports -1 rows, while type 2 reports 1.
    void groupWithoutModel()
    {
        Group group(1, 5, "loose");
        group.addChild(1);
        QCOMPARE(group.getRowCount(), -1);
        QCOMPARE(group.getLightGrid()->rowCount, 0);
        QCOMPARE(Group(2, 6, "flat").getRowCount(), 1);
    }

    // Uid 4242 is neither a light nor a group and adds no row, so light 1 and B give 2 rows.
    void missingChildrenAreSkipped()
    {
        Site site;
        Group *rows = site.group(1, 300, {1, 4242, 100});
        QCOMPARE(rows->getRowCount(), 2);
        QCOMPARE(uidsOf(rows->getLightGrid()), QList<QList<quint64>>({{1}, {11, 12, 13}}));
    }

    // setLights drops the null entry, keeps the given order and emits updatedGroup once. The grid
    // is built on the first getLightGrid and kept after a later setLights until buildLightGrid is
    // called.
    void setLightsKeepsTheGridUntilRebuilt()
    {
        Site site;
        Group *selection = site.group(1, 21317, {});
        QSignalSpy updated(selection, &Group::updatedGroup);
        selection->setLights({site.model.getLight(11), nullptr, site.model.getLight(1)});
        QCOMPARE(selection->getChildren(), QList<quint64>({11, 1}));
        QCOMPARE(updated.count(), 1);
        QCOMPARE(selection->getLightGrid()->rowCount, 2); // built on first use
        selection->setLights({site.model.getLight(22)});
        QCOMPARE(selection->getLightGrid()->rowCount, 2);
        selection->buildLightGrid();
        QCOMPARE(uidsOf(selection->getLightGrid()), QList<QList<quint64>>({{22}}));
    }

    // The child list keeps duplicates. Removing an absent uid returns false without a signal,
    // removing 1 takes one of its two entries, and the signal carries the group's uid.
    void childListChanges()
    {
        Site site;
        Group *group = site.group(2, 300, {1, 1});
        QSignalSpy updated(group, &Group::updatedGroup);
        QVERIFY(!group->removeChild(77));
        QCOMPARE(updated.count(), 0);
        QVERIFY(group->removeChild(1));
        QCOMPARE(group->getChildren(), QList<quint64>({1}));
        QCOMPARE(updated.count(), 1);
        QVERIFY(group->addChild(11));
        QCOMPARE(updated.last().at(0).toULongLong(), quint64(300));
    }

    // Only the group whose uid equals the light's is renamed and signalled; group 100, which holds
    // light 11, keeps its name.
    void lightUpdateRenamesItsOwnGroup()
    {
        Site site;
        Group *own = site.model.getGroup(11);
        Group *other = site.model.getGroup(100);
        QSignalSpy ownUpdated(own, &Group::updatedGroup);
        QSignalSpy otherUpdated(other, &Group::updatedGroup);
        site.model.getLight(11)->setName("Renamed");
        QCOMPARE(own->getName(), QStringLiteral("Renamed"));
        QCOMPARE(ownUpdated.count(), 1);
        QCOMPARE(otherUpdated.count(), 0);
        QCOMPARE(other->getName(), QStringLiteral("G100"));
        // Any group type with the light's uid takes the name.
        site.model.deleteGroup(12);
        Group *typeTwo = site.group(2, 12, {});
        site.model.getLight(12)->setName("Twelve");
        QCOMPARE(typeTwo->getName(), QStringLiteral("Twelve"));
    }

    // Self-references and loops must end. Group 300 lists itself and light 1; 400 and 401 list
    // only each other and give no rows; the flat loops hold at most their two lights.
    void cyclesTerminate()
    {
        Site site;
        Group *self = site.group(1, 300, {300, 1});
        QCOMPARE(self->getRowCount(), 1);
        QCOMPARE(uidsOf(self->getLightGrid()), QList<QList<quint64>>({{1}}));

        Group *a = site.group(1, 400, {401});
        Group *b = site.group(1, 401, {400});
        QCOMPARE(a->getRowCount(), 0);
        QCOMPARE(b->getRowCount(), 0);
        QCOMPARE(a->getLightGrid()->rowCount, 0);

        Group *flatSelf = site.group(2, 500, {500, 11});
        QCOMPARE(flatSelf->getRowCount(), 1);
        QCOMPARE(uidsOf(flatSelf->getLightGrid()), QList<QList<quint64>>({{11}}));

        Group *flatA = site.group(2, 600, {601, 1});
        Group *flatB = site.group(2, 601, {600, 22});
        QCOMPARE(flatA->getLightGrid()->rowCount, 1);
        QVERIFY(flatA->getLightGrid()->totalCount <= 2);
        QVERIFY(flatB->getLightGrid()->totalCount <= 2);
        Group *top = site.group(1, 700, {600, 400, 300});
        QVERIFY(top->getRowCount() >= 1);
        top->buildLightGrid();
        QVERIFY(top->getLightGrid()->rowCount >= 1);
    }

    // Deleting light 12 removes it from B's child list, and the next getLightGrid returns a grid
    // without it.
    void gridIsSafeAfterALightReachedThroughASubGroupIsDeleted()
    {
        Site site;
        Group *rows = site.group(1, 300, {1, 100, 200});
        QCOMPARE(rows->getLightGrid()->totalCount, 6);
        site.model.deleteLight(12); // reached through B, not a direct child
        QVERIFY(!site.model.getGroup(100)->getChildren().contains(12));
        // A holder fetches the grid for its next render: rebuilt, no freed light.
        const LightGrid *grid = rows->getLightGrid();
        QCOMPARE(uidsOf(grid), QList<QList<quint64>>({{1}, {11, 13}, {21}, {22}}));
        // Light 22 goes with C's second row, leaving 3 rows.
        site.model.deleteLight(22); // through C, a type-1 sub-group
        QCOMPARE(uidsOf(rows->getLightGrid()), QList<QList<quint64>>({{1}, {11, 13}, {21}}));
        QCOMPARE(rows->getRowCount(), 3);
    }

    // Deleting the supply takes all six lights: both grids end up empty, including a type 2 group
    // reached through a type 1 one.
    void gridIsSafeAfterTheSupplyIsDeleted()
    {
        Site site;
        Group *rows = site.group(1, 300, {1, 100, 200});
        Group *flat = site.group(2, 301, {300});
        QCOMPARE(flat->getLightGrid()->totalCount, 6);
        site.model.deleteDataSupply(0x5000, true);
        QCOMPARE(rows->getLightGrid()->totalCount, 0);
        QCOMPARE(flat->getLightGrid()->totalCount, 0);
        // B (type 2) still gives its row, now empty; C has no rows left.
        QCOMPARE(uidsOf(rows->getLightGrid()), QList<QList<quint64>>({{}}));
    }

    // C's rows come through its children's own groups, so deleting group 21 drops that row from
    // the parent's grid.
    void groupDeletedUnderAParent()
    {
        Site site;
        Group *rows = site.group(1, 300, {200});
        QCOMPARE(rows->getLightGrid()->rowCount, 2);
        site.model.deleteGroup(21); // C1's own group, a row group of `rows`
        QCOMPARE(uidsOf(rows->getLightGrid()), QList<QList<quint64>>({{22}}));
    }

    // Codes from -1 to 41 and the names they must give; 41 and -1 give an empty name.
    void orderNames_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << 0 << "Top";
        QTest::newRow("4") << 4 << "Top";
        QTest::newRow("5") << 5 << "Top Right";
        QTest::newRow("12") << 12 << "Right";
        QTest::newRow("19") << 19 << "Bottom Right";
        QTest::newRow("20") << 20 << "Bottom";
        QTest::newRow("29") << 29 << "Bottom Left";
        QTest::newRow("30") << 30 << "Left";
        QTest::newRow("39") << 39 << "Top Left";
        QTest::newRow("40") << 40 << "Click order";
        QTest::newRow("41") << 41 << "";
        QTest::newRow("-1") << -1 << "";
    }

    void orderNames()
    {
        QFETCH(int, code);
        QTEST(Group::orderName(code), "name");
    }

    // A group read from a null QDomNode takes type 0, uid 0, the name New Group and order 40, the
    // code orderName calls Click order.
    void defaults()
    {
        Group group(QDomNode{});
        QCOMPARE(group.getType(), 0);
        QCOMPARE(group.getUid(), quint64(0));
        QCOMPARE(group.getName(), QStringLiteral("New Group"));
        QCOMPARE(group.getOrder(), 40);
    }
};

QTEST_GUILESS_MAIN(TestGroup)
#include "tst_group.moc"

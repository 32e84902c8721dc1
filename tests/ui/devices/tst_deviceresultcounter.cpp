// The search result count of the device tree: rows that pass the proxy's
// own-row test, counted once per event-loop turn however many rows arrived
// in it, and -1 while nothing is filtered.
#include "deviceitem.h"
#include "devicemodel.h"
#include "deviceresultcounter.h"
#include "devicesortfilterproxymodel.h"
#include "devicetreetestdata.h"
#include "dictionaryresources.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace DeviceTreeTestData;

namespace {

// Id of the single supply that every light in these tests is attached to.
constexpr quint64 kSupply = 0x120001;

// Members are destroyed in reverse order, so the counter goes first, then the proxy, the model and
// last the map. The counter is built from the proxy's address only after the proxy exists.
struct Tree
{
    MapModel map;
    DeviceModel model;
    DeviceSortFilterProxyModel proxy;
    DeviceResultCounter counter{&proxy};

    // Links the model to the map and sets up the proxy. It then adds one supply, so lights added
    // later have a parent row.
    Tree()
    {
        model.setMapModel(&map);
        setUpProxy(proxy, model);
        addSupply(map, {kSupply, QStringLiteral("Orvane"), QStringLiteral("10.0.0.20")});
    }
};

} // namespace

class TestDeviceResultCounter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Resources are registered once, before any test builds a model that reads them.
    void initTestCase()
    {
        registerDeviceDescriptionResources();
        registerPropertyMapResources();
    }

    // One filter change and 120 insertions in the same turn must each yield exactly one emitted
    // count.
    void countsOncePerTurnWhileTheTreeFills()
    {
        Tree tree;
        QSignalSpy counts(&tree.counter, &DeviceResultCounter::resultCountChanged);
        tree.proxy.setFilterRegularExpression(QRegularExpression(QStringLiteral("cove"),
                                                                 QRegularExpression::CaseInsensitiveOption));
        // The first turn after the search is set delivers the count for a tree holding only the
        // supply "Orvane", which does not match "cove", so the count is 0.
        QCoreApplication::processEvents();
        QCOMPARE(counts.count(), 1);
        QCOMPARE(counts.at(0).at(0).toInt(), 0);
        // 120 lights in one turn, 80 of them found: one new count.
        for (int i = 0; i < 120; ++i)
            addLight(tree.map, {quint64(1000 + i), kSupply, quint8(i % 4), i,
                                i % 3 == 0 ? QStringLiteral("Dimmer") : QStringLiteral("Cove")});
        // Still one signal: the insertions only schedule a count for the next turn.
        QCOMPARE(counts.count(), 1);
        // i % 3 == 0 picks Dimmer for i = 0, 3, …, 117, which is 40 lights, so 120 - 40 = 80 Cove
        // lights match.
        QCoreApplication::processEvents();
        QCOMPARE(counts.count(), 2);
        QCOMPARE(counts.at(1).at(0).toInt(), 80);
        QCOMPARE(tree.counter.resultCount(), 80);
        // countNow computes the same figure at once, without waiting for a turn.
        QCOMPARE(tree.counter.countNow(), 80);
    }

    // Role filters count like the search does, and several filter changes in one turn still give a
    // single count.
    void roleFiltersCountToo()
    {
        Tree tree;
        // i % 2 puts the six lights on two ports, so a Port filter later finds 2 rows.
        for (int i = 0; i < 6; ++i)
            addLight(tree.map, {quint64(1000 + i), kSupply, quint8(i % 2), i});
        QSignalSpy counts(&tree.counter, &DeviceResultCounter::resultCountChanged);
        tree.proxy.setRoleFilter(ItemTypeRole, DeviceItemType::Port);
        QCoreApplication::processEvents();
        QCOMPARE(counts.count(), 1);
        QCOMPARE(counts.at(0).at(0).toInt(), 2);
        // Light 1003 leaves the state the next filter asks for, so 6 - 1 = 5 fixtures remain.
        tree.model.setData(tree.model.findIndexById(1003), DeviceState::NotConfigurable, DeviceStateRole);
        tree.proxy.setRoleFilter(ItemTypeRole, DeviceItemType::Fixture);
        tree.proxy.setRoleFilter(DeviceStateRole, DeviceState::NotRead);
        QCoreApplication::processEvents();
        QCOMPARE(counts.count(), 2);
        QCOMPARE(counts.at(1).at(0).toInt(), 5);
        // Nothing filtered any more: no count.
        tree.proxy.removeRoleFilter(ItemTypeRole);
        tree.proxy.removeRoleFilter(DeviceStateRole);
        // With no role filter and no search left, the next count is -1 rather than a row total.
        tree.counter.scheduleRecount();
        QCoreApplication::processEvents();
        QCOMPARE(counts.count(), 3);
        QCOMPARE(counts.at(2).at(0).toInt(), -1);
        QCOMPARE(tree.counter.resultCount(), -1);
    }

    // The model and proxy live on the heap so the test can delete them while the counter still
    // exists and has a count pending.
    void aPendingCountSurvivesItsModels()
    {
        MapModel map;
        auto *model = new DeviceModel();
        auto *proxy = new DeviceSortFilterProxyModel();
        DeviceResultCounter counter(proxy);
        model->setMapModel(&map);
        setUpProxy(*proxy, *model);
        addSupply(map, {kSupply, QStringLiteral("Orvane"), QStringLiteral("10.0.0.20")});
        addLight(map, {1000, kSupply, 0, 0, QStringLiteral("Cove")});
        QSignalSpy counts(&counter, &DeviceResultCounter::resultCountChanged);
        proxy->setFilterRegularExpression(QRegularExpression(QStringLiteral("Cove")));
        QCoreApplication::processEvents();
        QCOMPARE(counts.count(), 1);
        QCOMPARE(counts.at(0).at(0).toInt(), 1);
        // The source goes first, then the proxy, each with a count pending.
        delete model;
        // With the source gone, the proxy still has a search set but no rows, so the immediate
        // count is 0.
        QCOMPARE(counter.countNow(), 0);
        counter.scheduleRecount();
        // The proxy is deleted after a recount is scheduled. The pending turn then reports -1
        // instead of reading the dead proxy.
        delete proxy;
        QCoreApplication::processEvents();
        QCOMPARE(counts.count(), 2);
        QCOMPARE(counts.at(1).at(0).toInt(), -1);
        QCOMPARE(counter.countNow(), -1);
    }
};

QTEST_MAIN(TestDeviceResultCounter)
#include "tst_deviceresultcounter.moc"

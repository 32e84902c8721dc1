// The device tree model, driven through a real map model: rows follow new,
// updated and deleted supplies and lights, interface rows come and go, the
// roles keep their acceptance rules, and fixtures drag out as 20-byte
// records. QAbstractItemModelTester watches every change.
#include "deviceitem.h"
#include "devicemodel.h"
#include "devicetreetestdata.h"
#include "dictionaryresources.h"
#include "modelcheck.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

using namespace DeviceTreeTestData;

namespace {

// Supply uid shared by most tests. Its serial holds the same value, which the supply row shows as
// the eight hex digits "00120010".
constexpr quint64 kSupply = 0x120010;
constexpr quint64 kSupplySerial = 0x00120010;
// 5001 and 5002 are 0x1389 and 0x138a, the uid bytes expected in the drag record test.
constexpr quint64 kLightA = 5001;
constexpr quint64 kLightB = 5002;

// Collects the column-0 display text of every child of parent, in row order. Tests compare a whole
// level at once, so both order and count are checked.
QStringList childNames(const QAbstractItemModel &model, const QModelIndex &parent)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(parent); ++row)
        names << model.index(row, 0, parent).data().toString();
    return names;
}

// Returns the first child whose display text matches exactly, or an invalid index when none does.
// This lets interface rows be found without relying on their position.
QModelIndex childNamed(const QAbstractItemModel &model, const QModelIndex &parent, const QString &name)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (index.data().toString() == name)
            return index;
    }
    return {};
}

// A map model and the tree following it, with one supply on eth0.
struct Tree
{
    // Declared before the model, so members are destroyed in reverse: the model goes first, while
    // the map it follows still exists.
    MapModel map;
    DeviceModel model;

    // The map must be attached before the supply is added, so the model hears the addition and
    // builds the network and supply rows. Tests then add lights through the same map.
    Tree()
    {
        model.setMapModel(&map);
        addSupply(map, {kSupply, QStringLiteral("Orvane Max 3"), QStringLiteral("10.0.0.20"), kNetwork, kInterface,
                        kSupplySerial});
    }
    // With only the constructor's supply, the single top-level row is the kNetwork interface.
    QModelIndex network() const { return model.index(0, 0); }
    // Found by id rather than by position, because tests add rows that could shift it.
    QModelIndex supply() const { return model.findIndexById(kSupply); }
};

} // namespace

class TestDeviceModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every test, so that lights and supplies built later can read their
    // descriptions and property maps.
    void initTestCase()
    {
        registerDeviceDescriptionResources();
        registerPropertyMapResources();
    }

    // The checker is attached before the map, so every insert, remove, change and reset made by
    // following the map is seen by QAbstractItemModelTester.
    void followsTheMapModelUnderTheTester()
    {
        MapModel map;
        DeviceModel model;
        ModelCheck check(&model);
        model.setMapModel(&map);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        model.addNetworkInterface(QStringLiteral("eth1"), QStringLiteral("192.168.1.1"),
                                  QStringLiteral("255.255.255.0"));
        addSupply(map, {kSupply, QStringLiteral("Orvane"), QStringLiteral("10.0.0.20")});
        // The supply's network row is new, so it came first: eth0, eth1.
        QCOMPARE(childNames(model, {}), QStringList({kNetwork, QStringLiteral("eth1")}));
        // Three insertions so far: the eth1 row, plus what one supply added.
        QCOMPARE(inserted.count(), 3);
        // Port index 2 is shown as "Port 3". Both lights share that port, so only one port row is
        // made for them.
        Light *light = addLight(map, {kLightA, kSupply, 2, 9, QStringLiteral("Cove")});
        addLight(map, {kLightB, kSupply, 2, 19, QStringLiteral("Wash")});
        const QModelIndex supply = model.findIndexById(kSupply);
        QCOMPARE(childNames(model, supply), QStringList({QStringLiteral("Port 3")}));
        QCOMPARE(childNames(model, model.index(0, 0, supply)), QStringList({"Cove", "Wash"}));
        // Three more insertions: the single port row and one row for each light.
        QCOMPARE(inserted.count(), 6);

        // Cleared so that only the two updates below are counted.
        changed.clear();
        light->setName(QStringLiteral("Cove left"));
        light->setProperty(QStringLiteral("DMX Address"), QStringLiteral("100"));
        // A rename and a property change each give exactly one dataChanged signal.
        QCOMPARE(changed.count(), 2);
        const QModelIndex row = model.findIndexById(kLightA);
        QCOMPARE(row.data().toString(), QStringLiteral("Cove left"));
        // A DMX Address property of "100" is shown as 100 unchanged, unlike the record field given
        // to addLight, which is shown one higher.
        QCOMPARE(row.data(DmxAddressRole).toInt(), 100);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>(), row);

        map.deleteLight(kLightA);
        // Only the fixture row goes. The port row stays because Wash is still on it.
        QCOMPARE(removed.count(), 1);
        QVERIFY(!model.findIndexById(kLightA).isValid());
        // Clearing by interface name resets the model and empties that interface's subtree. The
        // interface row itself stays.
        model.handleClearModel(kNetwork);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        QVERIFY(!model.findIndexById(kLightB).isValid());
        QVERIFY(!model.findIndexById(kSupply).isValid());
        // Interface rows are removed through a separate call. It returns true when a row with that
        // name existed.
        QVERIFY(model.removeNetworkInterface(QStringLiteral("eth1")));
        QCOMPARE(removed.count(), 2);
        QCOMPARE(childNames(model, {}), QStringList({kNetwork}));
        VERIFY_MODEL_CHECK();
    }

    // Port numbers are zero-based indexes shown one higher. Rows follow the order in which ports
    // are first met, not numeric order. "Port 1 is not Port 10" checks that a port-0 light does
    // not join the existing "Port 10" row just because that text starts with "Port 1".
    void portRowsAreMadeOnDemand_data()
    {
        QTest::addColumn<QList<int>>("ports");
        QTest::addColumn<QStringList>("portRows");
        QTest::newRow("index 9 gives Port 10") << QList<int>{9} << QStringList{"Port 10"};
        QTest::newRow("second light on a port joins it") << QList<int>{9, 9} << QStringList{"Port 10"};
        QTest::newRow("Port 1 is not Port 10") << QList<int>{9, 0} << QStringList{"Port 10", "Port 1"};
        QTest::newRow("one row per port, in order met") << QList<int>{1, 0, 1, 3}
                                                        << QStringList{"Port 2", "Port 1", "Port 4"};
    }

    // Each light gets its own uid, counting up from 7000, so no two lights collide.
    void portRowsAreMadeOnDemand()
    {
        QFETCH(QList<int>, ports);
        QFETCH(QStringList, portRows);
        Tree tree;
        quint64 uid = 7000;
        for (int port : ports)
            addLight(tree.map, {uid++, kSupply, quint8(port)});
        QCOMPARE(childNames(tree.model, tree.supply()), portRows);
        int fixtures = 0;
        for (int row = 0; row < portRows.size(); ++row) {
            const QModelIndex port = tree.model.index(row, 0, tree.supply());
            QCOMPARE(port.data(ItemTypeRole).toInt(), int(DeviceItemType::Port));
            // A port row's IdRole is its zero-based index. For "Port 10", mid(5) gives "10", so
            // the id must be 9.
            QCOMPARE(port.data(IdRole).toULongLong(), quint64(portRows.at(row).mid(5).toInt() - 1));
            fixtures += tree.model.rowCount(port);
        }
        // Every light must sit under exactly one port row, with none lost and none doubled.
        QCOMPARE(fixtures, int(ports.size()));
    }

    // Supply 123 is added before supply 12. A light on supply 12 must not be attached to 123,
    // whose number starts with "12".
    void aLightFindsItsOwnSupplyNotALongerNumber()
    {
        MapModel map;
        DeviceModel model;
        model.setMapModel(&map);
        addSupply(map, {123, QStringLiteral("Supply 123"), QStringLiteral("10.0.0.123")});
        addSupply(map, {12, QStringLiteral("Supply 12"), QStringLiteral("10.0.0.12")});
        addLight(map, {900, 12, 0, 0, QStringLiteral("On twelve")});
        const QModelIndex network = model.index(0, 0);
        QCOMPARE(childNames(model, network), QStringList({"Supply 123", "Supply 12"}));
        // Supply 123 (row 0) must stay empty.
        QCOMPARE(model.rowCount(model.index(0, 0, network)), 0);
        const QModelIndex light = model.findIndexById(900);
        // Light, then port, then supply: the grandparent must be row 1, supply 12.
        QCOMPARE(light.parent().parent(), model.index(1, 0, network));
    }

    // Supply uid 999 has no row, so addFixture only logs the info message and inserts nothing. The
    // ignored message keeps that log out of the test output.
    void lightWithoutSupplyRowAddsNothing()
    {
        Tree tree;
        QSignalSpy inserted(&tree.model, &QAbstractItemModel::rowsInserted);
        QTest::ignoreMessage(QtInfoMsg, "DeviceModel::addFixture() DataSupply not found");
        tree.model.addFixture(999, 1, 0, "Lost", "0001", 1, QString(), 0);
        QCOMPARE(inserted.count(), 0);
    }

    // Only whole numbers from 1 to 512 replace the address. Zero, 513 and text leave the earlier
    // 42 in place; both bounds are stored.
    void dmxAddressTakesOnly1To512_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("stored");
        QTest::newRow("0 ignored") << "0" << 42;
        QTest::newRow("513 ignored") << "513" << 42;
        QTest::newRow("abc ignored") << "abc" << 42;
        QTest::newRow("512 stored") << "512" << 512;
        QTest::newRow("1 stored") << "1" << 1;
    }

    void dmxAddressTakesOnly1To512()
    {
        QFETCH(QString, value);
        QFETCH(int, stored);
        Tree tree;
        // The record field 41 is shown as address 42, so the field is one less than the role
        // value.
        Light *light = addLight(tree.map, {kLightA, kSupply, 0, 41});
        QCOMPARE(tree.model.findIndexById(kLightA).data(DmxAddressRole).toInt(), 42);
        light->setProperty(QStringLiteral("DMX Address"), value);
        QCOMPARE(tree.model.findIndexById(kLightA).data(DmxAddressRole).toInt(), stored);
    }

    void firmwareTextComesFromEitherProperty_data()
    {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QString>("sft");
        QTest::addColumn<QString>("shown");
        QTest::newRow("firmware version first") << "2.1.0" << "9.9" << "2.1.0";
        QTest::newRow("else SFT version") << "" << "1.4" << "1.4";
        QTest::newRow("neither") << "" << "" << "";
    }

    // The Light is built by hand so both version properties are set before the map sees it.
    // addLight then hands it over, and the row must read its versions at creation.
    void firmwareTextComesFromEitherProperty()
    {
        QFETCH(QString, firmware);
        QFETCH(QString, sft);
        QFETCH(QString, shown);
        Tree tree;
        auto *light = new Light();
        light->setUid(kLightA);
        light->setDataSupplyUid(kSupply);
        if (!firmware.isEmpty())
            light->setProperty(QStringLiteral("Firmware Version"), firmware);
        if (!sft.isEmpty())
            light->setProperty(QStringLiteral("SFT Version"), sft);
        QVERIFY(tree.map.addLight(light));
        // "Firmware Version" wins over "SFT Version" when both are set. With neither set, the text
        // is empty.
        QCOMPARE(tree.model.findIndexById(kLightA).data(FirmwareVersionRole).toString(), shown);
        // A later reply replaces it, also with the other name.
        light->setProperty(QStringLiteral("SFT Version"), QStringLiteral("3.0"));
        // This holds in all three data rows, including the one where "Firmware Version" was set
        // first.
        QCOMPARE(tree.model.findIndexById(kLightA).data(FirmwareVersionRole).toString(), QStringLiteral("3.0"));
    }

    // The supply row mirrors the supply's name, serial, address and type. Its parent network row
    // carries the interface address in IpAddressRole.
    void supplyRowFollowsItsSupply()
    {
        Tree tree;
        DataSupply *supply = tree.map.getDataSupply(kSupply);
        const QModelIndex row = tree.supply();
        QCOMPARE(row.data().toString(), QStringLiteral("Orvane Max 3"));
        QCOMPARE(row.data(SerialNumberRole).toString(), QStringLiteral("00120010"));
        QCOMPARE(row.data(IpAddressRole).toString(), QStringLiteral("10.0.0.20"));
        QCOMPARE(row.data(ItemTypeRole).toInt(), int(DeviceItemType::DataSupply));
        QCOMPARE(tree.network().data(IpAddressRole).toString(), kInterface);
        QCOMPARE(tree.network().data(ItemTypeRole).toInt(), int(DeviceItemType::Network));
        QSignalSpy changed(&tree.model, &QAbstractItemModel::dataChanged);
        supply->setName(QStringLiteral("Stage left"));
        // A supply rename gives one dataChanged. The tool tip follows the new name, as well as the
        // display text.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(row.data().toString(), QStringLiteral("Stage left"));
        QCOMPARE(row.data(Qt::ToolTipRole).toString(), QStringLiteral("Stage left"));
    }

    // Port rows carry their index as IdRole; the light here makes a port with id 3. Lookups and
    // deletions by a light uid must not land on such rows or on the network row.
    void idZeroAndSmallIdsNeverHitNetworkOrPortRows()
    {
        Tree tree;
        addLight(tree.map, {kLightA, kSupply, 3});
        QSignalSpy removed(&tree.model, &QAbstractItemModel::rowsRemoved);
        QVERIFY(!tree.model.findIndexById(0).isValid());
        QVERIFY(!tree.model.findIndexById(3).isValid());
        // No light with uid 0 or 3 exists, so both deletions must remove nothing.
        tree.map.deleteLight(0);
        tree.model.handleDeletedLight(3);
        QCOMPARE(removed.count(), 0);
        // The network row and the supply's single port row are still there.
        QCOMPARE(tree.model.rowCount(), 1);
        QCOMPARE(tree.model.rowCount(tree.supply()), 1);
        // A light deleted under a supply's number leaves the supply row alone.
        tree.model.handleDeletedLight(kSupply);
        QVERIFY(tree.supply().isValid());
        QCOMPARE(removed.count(), 0);
    }

    // Uid 0 is a valid light uid even though it matches small row ids. It must be found as a
    // fixture and removed on deletion.
    void aSmallLightUidIsFoundAndDeleted()
    {
        Tree tree;
        addLight(tree.map, {0, kSupply, 0});
        const QModelIndex light = tree.model.findIndexById(0);
        QVERIFY(tree.model.isFixtureRow(light));
        tree.map.deleteLight(0);
        QVERIFY(!tree.model.findIndexById(0).isValid());
        // The emptied port row stays, with no children.
        QCOMPARE(tree.model.rowCount(tree.model.index(0, 0, tree.supply())), 0);
        QCOMPARE(tree.model.rowCount(), 1);
    }

    void aSupplyUpdateReachesItsRowBehindALightOfTheSameUid()
    {
        // A map file may give a supply the uid a light already carries; the
        // light's row comes first in the tree, the supply's must still follow
        // its supply.
        constexpr quint64 kShared = 7001;
        Tree tree;
        // The light is added first, so its row comes before the new supply's row in the tree.
        addLight(tree.map, {kShared, kSupply, 0, 0, QStringLiteral("Cove")});
        DataSupply *other = addSupply(tree.map, {kShared, QStringLiteral("Orvane"), QStringLiteral("10.0.0.30")});
        QVERIFY(other);
        QSignalSpy changed(&tree.model, &QAbstractItemModel::dataChanged);
        other->setName(QStringLiteral("Stage right"));
        QCOMPARE(changed.count(), 1);
        // The new supply is the second supply under the same network, so it sits in row 1 after
        // kSupply.
        const QModelIndex supplyRow = tree.model.index(1, 0, tree.network());
        QCOMPARE(supplyRow.data().toString(), QStringLiteral("Stage right"));
        // The one change signal points at the supply row, not at the light row sharing the uid.
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>(), supplyRow);
        // A lookup by the shared uid still returns the fixture row, which comes earlier.
        const QModelIndex light = tree.model.findIndexById(kShared);
        QVERIFY(tree.model.isFixtureRow(light));
        QCOMPARE(light.data().toString(), QStringLiteral("Cove"));
    }

    // Lights 100 to 105 alternate between supplies A (even) and B (odd), use port i % 3, and are
    // named L0 to L5. Deletions and interface churn shift rows, and later lookups by uid must
    // still reach the right light.
    void rowsKeepTheirUidsAfterRowsBeforeThemChange()
    {
        MapModel map;
        DeviceModel model;
        ModelCheck check(&model);
        model.setMapModel(&map);
        addSupply(map, {kSupply, QStringLiteral("A"), QStringLiteral("10.0.0.20")});
        addSupply(map, {kSupply + 1, QStringLiteral("B"), QStringLiteral("10.0.0.21")});
        for (quint64 i = 0; i < 6; ++i)
            addLight(map, {100 + i, i % 2 ? kSupply + 1 : kSupply, quint8(i % 3), int(i),
                           QStringLiteral("L%1").arg(i)});
        map.deleteLight(100);
        map.deleteLight(103);
        // Adds two interface rows and removes one, moving top-level rows around the existing
        // network.
        model.addNetworkInterface(QStringLiteral("eth9"), {}, {});
        model.addNetworkInterface(QStringLiteral("eth8"), {}, {});
        QVERIFY(model.removeNetworkInterface(QStringLiteral("eth9")));
        for (quint64 i : {101, 102, 104, 105}) {
            // Addresses 301 to 305 stay within 1 to 512, so each one is stored. For example, light
            // 101, on supply B at port 1, must then show 301.
            map.getLight(i)->setProperty(QStringLiteral("DMX Address"), QString::number(200 + i));
            const QModelIndex row = model.findIndexById(i);
            QCOMPARE(row.data().toString(), QStringLiteral("L%1").arg(i - 100));
            QCOMPARE(row.data(DmxAddressRole).toInt(), int(200 + i));
            QCOMPARE(row.data(IdRole).toULongLong(), i);
        }
        map.deleteLight(104);
        QVERIFY(!model.findIndexById(104).isValid());
        // Removing 104 must not disturb 105, which sits on the other supply.
        QCOMPARE(model.findIndexById(105).data().toString(), QStringLiteral("L5"));
        VERIFY_MODEL_CHECK();
    }

    // Interface rows are matched by their whole, case-sensitive name. A prefix like "eth" or a
    // different case like "ETH1" never matches, and "eth1" never touches "eth10".
    void networkRowsByExactName()
    {
        MapModel map;
        DeviceModel model;
        ModelCheck check(&model);
        model.setMapModel(&map);
        model.addNetworkInterface(QStringLiteral("eth10"), QStringLiteral("10.0.10.1"), QString());
        model.addNetworkInterface(QStringLiteral("eth1"), QStringLiteral("10.0.1.1"), QString());
        addSupply(map, {kSupply, "In eth10", "10.0.10.5", QStringLiteral("eth10"), QStringLiteral("10.0.10.1")});
        addSupply(map, {kSupply + 1, "In eth1", "10.0.1.5", QStringLiteral("eth1"), QStringLiteral("10.0.1.1")});
        // eth1 comes first even though eth10 was added before it.
        QCOMPARE(childNames(model, {}), QStringList({"eth1", "eth10"}));
        // The same name again changes nothing, whatever the address.
        model.addNetworkInterface(QStringLiteral("eth1"), QStringLiteral("1.2.3.4"), QStringLiteral("255.0.0.0"));
        QCOMPARE(model.rowCount(), 2);
        // The first address and the empty mask from the original call are kept.
        QCOMPARE(model.index(0, 0).data(IpAddressRole).toString(), QStringLiteral("10.0.1.1"));
        QCOMPARE(model.index(0, 0).data(SubnetMaskRole).toString(), QString());

        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.handleClearModel(QStringLiteral("eth"));
        // A name that matches no interface does not reset the model.
        QCOMPARE(reset.count(), 0);
        model.handleClearModel(QStringLiteral("eth1"));
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.rowCount(childNamed(model, {}, "eth1")), 0);
        // Clearing eth1 empties only its supply. Eth10 keeps its one supply row.
        QCOMPARE(model.rowCount(childNamed(model, {}, "eth10")), 1);

        QVERIFY(!model.removeNetworkInterface(QStringLiteral("eth")));
        QVERIFY(!model.removeNetworkInterface(QStringLiteral("ETH1")));
        QVERIFY(model.removeNetworkInterface(QStringLiteral("eth1")));
        QCOMPARE(childNames(model, {}), QStringList({"eth10"}));
        // Removing eth1 leaves the eth10 supply findable.
        QVERIFY(model.findIndexById(kSupply).isValid());
        VERIFY_MODEL_CHECK();
    }

    // Each fixture is a 20-byte big-endian record: qint64 serial, qint64 uid, qint32 channel
    // count. Records follow the order of the index list, and supply and port indexes are skipped.
    void twoFixturesDragAsFortyBytes()
    {
        Tree tree;
        Light *first = addLight(tree.map, {kLightA, kSupply, 0, 9, QStringLiteral("Cove"), 0x00300001});
        Light *second = addLight(tree.map, {kLightB, kSupply, 1, 99, QStringLiteral("Wäsche"), 0x00300002});
        second->setProperty(QStringLiteral("Pixel Cell Count"), QStringLiteral("4"));
        second->setProperty(QStringLiteral("Physical Pixel Count"), QStringLiteral("12"));
        // Both lights report 3 channels on their own. The second one's 4 cells over 12 pixels
        // multiplies its record count to 9.
        QCOMPARE(first->getChannelCount(), 3);
        QCOMPARE(second->getChannelCount(), 3);
        // Supply, port and both fixtures selected: only the fixtures count,
        // in the order of the list.
        const QModelIndexList indexes{tree.supply(), tree.model.findIndexById(kLightB),
                                      tree.model.index(0, 0, tree.supply()), tree.model.findIndexById(kLightA)};
        std::unique_ptr<QMimeData> mime(tree.model.mimeData(indexes));
        const QByteArray expected = QByteArray::fromHex(
            "00 00 00 00 00 30 00 02"   // serial of the second light, qint64
            "00 00 00 00 00 00 13 8a"   // uid 5002, qint64
            "00 00 00 09"               // channels: 12 pixels / 4 cells = 3 times 3, qint32
            "00 00 00 00 00 30 00 01"   // serial of the first light
            "00 00 00 00 00 00 13 89"   // uid 5001
            "00 00 00 03");             // channels: 3
        QCOMPARE(mime->data(DeviceModel::kFixtureMimeType), expected);
        // Text lines follow the same order: name, serial text, and the number given to addLight,
        // separated by tabs. The umlaut checks that the text is UTF-8.
        const QString text = QStringLiteral("Wäsche\t") + second->getSerialNumberText() + QStringLiteral("\t99\n")
                             + QStringLiteral("Cove\t") + first->getSerialNumberText() + QStringLiteral("\t9\n");
        QCOMPARE(QString::fromUtf8(mime->data(DeviceModel::kTextMimeType)), text);
        // Only the fixture type is offered to views, although the text format is also filled.
        QCOMPARE(tree.model.mimeTypes(), QStringList({"fixture/x-fixture"}));
    }

    void notConfigurableRowsDoNotDrag()
    {
        Tree tree;
        addLight(tree.map, {kLightA, kSupply});
        addLight(tree.map, {kLightB, kSupply});
        const QModelIndex node = tree.model.findIndexById(kLightB);
        QVERIFY(tree.model.flags(node).testFlag(Qt::ItemIsDragEnabled));
        // Marking a fixture NotConfigurable removes dragging but keeps it selectable. The network
        // row stays draggable.
        QVERIFY(tree.model.setData(node, DeviceState::NotConfigurable, DeviceStateRole));
        QVERIFY(!tree.model.flags(node).testFlag(Qt::ItemIsDragEnabled));
        QVERIFY(tree.model.flags(node).testFlag(Qt::ItemIsSelectable));
        QVERIFY(tree.model.flags(tree.network()).testFlag(Qt::ItemIsDragEnabled));
        std::unique_ptr<QMimeData> mime(tree.model.mimeData({node, tree.model.findIndexById(kLightA)}));
        // Of the two fixtures, only the configurable one is written: exactly one record and one
        // text line.
        QCOMPARE(mime->data(DeviceModel::kFixtureMimeType).size(), DeviceModel::kFixtureRecordSize);
        QCOMPARE(QString::fromUtf8(mime->data(DeviceModel::kTextMimeType)).count(QLatin1Char('\n')), 1);
    }

    void onlyNonFixtureRowsGiveEmptyFormats()
    {
        Tree tree;
        addLight(tree.map, {kLightA, kSupply});
        // With no fixture in the list, both formats are still present but empty.
        std::unique_ptr<QMimeData> mime(tree.model.mimeData({tree.network(), tree.supply()}));
        QVERIFY(mime->hasFormat(DeviceModel::kFixtureMimeType));
        QVERIFY(mime->hasFormat(DeviceModel::kTextMimeType));
        QCOMPARE(mime->data(DeviceModel::kFixtureMimeType), QByteArray());
        QCOMPARE(mime->data(DeviceModel::kTextMimeType), QByteArray());
    }

    // The factor is physical pixels divided by cells. It falls back to 1 when a count is missing,
    // zero, negative, unreadable, or would make the factor 0, and also for a light given a new
    // node id.
    void dragChannelCount_data()
    {
        QTest::addColumn<QString>("cells");
        QTest::addColumn<QString>("physical");
        QTest::addColumn<bool>("node");
        QTest::addColumn<int>("factor");
        QTest::newRow("no cell count") << "" << "" << false << 1;
        QTest::newRow("4 cells of 12 pixels") << "4" << "12" << false << 3;
        QTest::newRow("4 cells, no pixel count: never 0") << "4" << "" << false << 1;
        QTest::newRow("more cells than pixels: never 0") << "8" << "4" << false << 1;
        QTest::newRow("0 cells") << "0" << "12" << false << 1;
        QTest::newRow("a further node") << "4" << "12" << true << 1;
        QTest::newRow("unreadable pixel count") << "4" << "many" << false << 1;
        QTest::newRow("negative cell count") << "-2" << "12" << false << 1;
    }

    // One cell over 2147483647 pixels would multiply far past a DMX universe. The count is capped
    // at 512.
    void dragChannelCountStaysWithinAUniverse()
    {
        Light light;
        light.setProperty(QStringLiteral("Pixel Cell Count"), QStringLiteral("1"));
        light.setProperty(QStringLiteral("Physical Pixel Count"), QStringLiteral("2147483647"));
        QCOMPARE(DeviceModel::dragChannelCount(&light), 512);
    }

    void dragChannelCount()
    {
        QFETCH(QString, cells);
        QFETCH(QString, physical);
        QFETCH(bool, node);
        QFETCH(int, factor);
        Light light;
        if (!cells.isEmpty())
            light.setProperty(QStringLiteral("Pixel Cell Count"), cells);
        if (!physical.isEmpty())
            light.setProperty(QStringLiteral("Physical Pixel Count"), physical);
        if (node)
            light.assignNewNodeId();
        // A positive base count keeps factor 1 from passing trivially as 0 equal to 0.
        QVERIFY(light.getChannelCount() > 0);
        QCOMPARE(DeviceModel::dragChannelCount(&light), factor * light.getChannelCount());
    }

    // For each role, the second value either replaces the first or is ignored. Types 7 and -1 and
    // address 513 are ignored. Empty text keeps the old name, IP, serial and mask, but is stored
    // for firmware, map name and tool tip.
    void itemRolesKeepTheirRules_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("first");
        QTest::addColumn<QVariant>("second");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("type 4 then 7 ignored") << int(ItemTypeRole) << QVariant(4) << QVariant(7) << QVariant(4);
        QTest::newRow("type -1 ignored") << int(ItemTypeRole) << QVariant(2) << QVariant(-1) << QVariant(2);
        QTest::newRow("dmx 513 ignored") << int(DmxAddressRole) << QVariant(10) << QVariant(513) << QVariant(10);
        QTest::newRow("name empty kept") << int(Qt::DisplayRole) << QVariant("A") << QVariant("") << QVariant("A");
        QTest::newRow("ip empty kept") << int(IpAddressRole) << QVariant("1.2.3.4") << QVariant("")
                                       << QVariant("1.2.3.4");
        QTest::newRow("serial empty kept") << int(SerialNumberRole) << QVariant("0001") << QVariant("")
                                           << QVariant("0001");
        QTest::newRow("mask empty kept") << int(SubnetMaskRole) << QVariant("255.0.0.0") << QVariant("")
                                         << QVariant("255.0.0.0");
        QTest::newRow("firmware empty stored") << int(FirmwareVersionRole) << QVariant("1.0") << QVariant("")
                                               << QVariant("");
        QTest::newRow("map name empty stored") << int(MapNameRole) << QVariant("Hall") << QVariant("")
                                               << QVariant("");
        QTest::newRow("tool tip empty stored") << int(Qt::ToolTipRole) << QVariant("tip") << QVariant("")
                                               << QVariant("");
        QTest::newRow("state 5") << int(DeviceStateRole) << QVariant(1) << QVariant(5) << QVariant(5);
        QTest::newRow("id 64-bit") << int(IdRole) << QVariant(1) << QVariant(quint64(0x123456789ABULL))
                                   << QVariant(quint64(0x123456789ABULL));
        QTest::newRow("location") << int(LocationIndexRole) << QVariant(1) << QVariant(17u) << QVariant(17u);
        QTest::newRow("modified") << int(ModifiedRole) << QVariant(false) << QVariant(true) << QVariant(true);
    }

    void itemRolesKeepTheirRules()
    {
        QFETCH(int, role);
        QFETCH(QVariant, first);
        QFETCH(QVariant, second);
        QFETCH(QVariant, stored);
        // A model without a map, so insertRows makes a plain top-level row that setData can fill
        // directly.
        DeviceModel model;
        QVERIFY(model.insertRows(0, 1));
        const QModelIndex row = model.index(0, 0);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(model.setData(row, first, role));
        QVERIFY(model.setData(row, second, role));
        // Both calls return true and signal, even when the second value is ignored.
        QCOMPARE(changed.count(), 2);
        // Values are compared as text, so the quint64, unsigned and bool rows compare alike.
        QCOMPARE(row.data(role).toString(), stored.toString());
    }

    void unhandledRolesAreRefused()
    {
        DeviceModel model;
        QVERIFY(model.insertRows(0, 1));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Roles the model does not handle return false, emit nothing, and read back as invalid.
        QVERIFY(!model.setData(model.index(0, 0), 1, Qt::DecorationRole));
        QVERIFY(!model.setData(model.index(0, 0), 1, Qt::UserRole + 17));
        QCOMPARE(changed.count(), 0);
        QVERIFY(!model.index(0, 0).data(Qt::UserRole + 17).isValid());
        QVERIFY(!model.index(0, 0).data(Qt::DecorationRole).isValid());
        // An invalid index is refused for any role.
        QVERIFY(!model.setData(QModelIndex(), QStringLiteral("x"), Qt::DisplayRole));
        QCOMPARE(changed.count(), 0);
    }

    void rowsOutsideTheListAreRefused()
    {
        DeviceModel model;
        ModelCheck check(&model);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        // Insertion is allowed only from row 0 up to the current count. On the empty model, row -1
        // and row 1 are both outside that range.
        QVERIFY(!model.insertRows(-1, 1));
        QVERIFY(!model.insertRows(1, 1));
        QVERIFY(model.insertRows(0, 3));
        // Removing two rows from row 2 would run past the third row, so nothing is removed.
        QVERIFY(!model.removeRows(2, 2));
        QVERIFY(!model.removeRows(-1, 1));
        // Rows 1 and 2 go in one removal, leaving one row and one signal of each kind.
        QVERIFY(model.removeRows(1, 2));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(model.rowCount(), 1);
        VERIFY_MODEL_CHECK();
    }

    void rowKindsAndGrandchildren()
    {
        Tree tree;
        // Two lights on port 0 and one on port 1 give two port rows.
        addLight(tree.map, {1, kSupply, 0});
        addLight(tree.map, {2, kSupply, 0});
        addLight(tree.map, {3, kSupply, 1});
        QVERIFY(tree.model.isDataSupplyRow(tree.supply()));
        QVERIFY(tree.model.isPortRow(tree.model.index(0, 0, tree.supply())));
        QVERIFY(tree.model.isFixtureRow(tree.model.findIndexById(3)));
        QVERIFY(!tree.model.isFixtureRow(QModelIndex()));
        // The supply's grandchildren are the three fixtures. The network's grandchildren are the
        // two port rows.
        QCOMPARE(countGrandchildren(&tree.model, tree.supply()), 3);
        QCOMPARE(countGrandchildren(&tree.model, tree.network()), 2);
    }
};

// Builds main() to run each private slot in turn, with each _data slot feeding its same-named
// test.
QTEST_MAIN(TestDeviceModel)
#include "tst_devicemodel.moc"

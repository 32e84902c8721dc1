// The device tree's sort and filter proxy over a real device model that
// follows a real map model: role filters in order, the search expression on
// name, serial and IP address with recursive filtering, and the ordering of
// each row kind. QAbstractItemModelTester watches the proxy throughout.
#include "deviceitem.h"
#include "devicemodel.h"
#include "devicesortfilterproxymodel.h"
#include "devicetreetestdata.h"
#include "dictionaryresources.h"
#include "modelcheck.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace DeviceTreeTestData;

namespace {

// Three supply ids. fill() names them out of id order, so the sorts by name, serial and IP address
// each give a different order.
constexpr quint64 kSupplyA = 0x120001;
constexpr quint64 kSupplyB = 0x120002;
constexpr quint64 kSupplyC = 0x120003;

// The rows the proxy shows, depth first, indented two blanks per level.
void collect(const QAbstractItemModel &model, const QModelIndex &parent, int depth, QStringList &out)
{
    // Each row is written before its children, so a parent always comes directly above its
    // subtree.
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        out << QString(depth * 2, QLatin1Char(' ')) + index.data().toString();
        collect(model, index, depth + 1, out);
    }
}

// Starts from the invisible root at depth 0. Top-level rows have no indent, and each deeper level
// adds two blanks.
QStringList shown(const QAbstractItemModel &model)
{
    QStringList out;
    collect(model, {}, 0, out);
    return out;
}

// Only direct children, by their display text, without recursing.
QStringList childNames(const QAbstractItemModel &model, const QModelIndex &parent)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(parent); ++row)
        names << model.index(row, 0, parent).data().toString();
    return names;
}

// A map model, the tree following it and the proxy as the devices panel
// sets it up: recursive filtering, dynamic sorting, sorted once.
struct Tree
{
    MapModel map;
    DeviceModel model;
    DeviceSortFilterProxyModel proxy;

    Tree()
    {
        model.setMapModel(&map);
        setUpProxy(proxy, model);
    }

    // Three supplies with two ports and fixtures with addresses, serials,
    // firmware and locations that differ in order.
    void fill()
    {
        addSupply(map, {kSupplyA, QStringLiteral("Supply B"), QStringLiteral("10.0.0.10")});
        addSupply(map, {kSupplyB, QStringLiteral("Supply C"), QStringLiteral("192.168.1.5")});
        addSupply(map, {kSupplyC, QStringLiteral("Supply A"), QStringLiteral("10.0.0.2")});
        // All four lights hang on kSupplyA. Three share port 1 and Beam sits alone on port 9. The
        // expected rows show these as Port 2 and Port 10.
        addLight(map, {1, kSupplyA, 1, 20, QStringLiteral("Wash"), 0x00300009, 3});
        addLight(map, {2, kSupplyA, 1, 10, QStringLiteral("Cove"), 0x00300001, 1});
        addLight(map, {3, kSupplyA, 9, 5, QStringLiteral("Beam"), 0x00300005, 2});
        addLight(map, {4, kSupplyA, 1, 10, QStringLiteral("Arc"), 0x00300004, 0});
    }

    // Maps the source row to the proxy. The result is invalid if the proxy hides the row.
    QModelIndex proxyRow(quint64 id) const { return proxy.mapFromSource(model.findIndexById(id)); }
    // Relies on the network row being the first top-level row of the proxy.
    QModelIndex network() const { return proxy.index(0, 0); }
    void setState(quint64 id, int state) { model.setData(model.findIndexById(id), state, DeviceStateRole); }
    void setFirmware(quint64 id, const QString &text)
    {
        model.setData(model.findIndexById(id), text, FirmwareVersionRole);
    }
};

} // namespace

class TestDeviceSortFilterProxyModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        registerDeviceDescriptionResources();
        registerPropertyMapResources();
    }

    // Exercises inserts, data changes, filtering, re-sorting, deletions and a clear while the
    // model tester watches the proxy.
    void followsChangesUnderTheTester()
    {
        Tree tree;
        ModelCheck check(&tree.proxy);
        QSignalSpy inserted(&tree.proxy, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&tree.proxy, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&tree.proxy, &QAbstractItemModel::dataChanged);
        tree.model.addNetworkInterface(QStringLiteral("eth9"), QStringLiteral("172.16.0.1"), QString());
        tree.fill();
        QVERIFY(inserted.count() >= 10);
        QCOMPARE(childNames(tree.proxy, {}), QStringList({kNetwork, "eth9"}));

        Light *wash = tree.map.getLight(1);
        // Giving Wash a lower DMX address moves it ahead of Cove and Arc on their port, which
        // shows that data changes re-sort.
        wash->setProperty(QStringLiteral("DMX Address"), QStringLiteral("1"));
        QVERIFY(changed.count() >= 1);
        const QModelIndex port = tree.proxyRow(1).parent();
        QCOMPARE(childNames(tree.proxy, port), QStringList({"Wash", "Cove", "Arc"}));

        tree.proxy.setRoleFilter(ItemTypeRole, DeviceItemType::Fixture);
        // With only fixtures kept, "^[AB]" matches Beam and Arc. Their port and supply rows stay
        // visible as ancestors, and Port 10 comes before Port 2 as text.
        tree.proxy.setFilterRegularExpression(QRegularExpression(QStringLiteral("^[AB]")));
        QCOMPARE(shown(tree.proxy), QStringList({kNetwork, "  Supply B", "    Port 10", "      Beam",
                                                 "    Port 2", "      Arc"}));
        // Fixtures are sorted by name and descending just before rows are removed, so removal is
        // tested under a changed sort.
        tree.proxy.setKindSortRole(4, 0);
        tree.proxy.setSortOrder(Qt::DescendingOrder);
        tree.proxy.removeRoleFilter(ItemTypeRole);
        tree.proxy.setFilterRegularExpression(QRegularExpression());
        tree.map.deleteLight(2);
        QVERIFY(removed.count() >= 1);
        // Clearing empties the main network, and removing eth9 then must succeed, leaving only the
        // network row.
        tree.model.handleClearModel(kNetwork);
        QVERIFY(tree.model.removeNetworkInterface(QStringLiteral("eth9")));
        QCOMPARE(shown(tree.proxy), QStringList({kNetwork}));
        VERIFY_MODEL_CHECK();
    }

    // A clear must go through cleanly while both a role filter and a search are active.
    void clearingWhileSearchingAndFilteringUnderTheTester()
    {
        Tree tree;
        ModelCheck check(&tree.proxy);
        tree.model.addNetworkInterface(QStringLiteral("eth9"), QStringLiteral("172.16.0.1"), QString());
        tree.fill();
        tree.proxy.setRoleFilter(ItemTypeRole, DeviceItemType::Fixture);
        tree.proxy.setFilterRegularExpression(QRegularExpression(QStringLiteral("a")));
        tree.model.handleClearModel(kNetwork);
        // Even the network row disappears, because no fixture passes the Fixture filter once the
        // tree is cleared.
        QCOMPARE(shown(tree.proxy), QStringList());
        // The tree is rebuilt from the map, which still holds the supply and all four lights.
        tree.model.handleNewDataSupply(kSupplyA);
        for (quint64 uid = 1; uid <= 4; ++uid)
            tree.model.handleNewLight(uid);
        QVERIFY(shown(tree.proxy).contains(QStringLiteral("      Wash")));
        tree.proxy.setFilterRegularExpression(QRegularExpression());
        tree.model.handleClearModel(kNetwork);
        tree.proxy.removeRoleFilter(ItemTypeRole);
        // With both filters gone, the second clear leaves just the two network rows.
        QCOMPARE(shown(tree.proxy), QStringList({kNetwork, "eth9"}));
        VERIFY_MODEL_CHECK();
    }

    void suppliesByIpAddress()
    {
        Tree tree;
        tree.fill();
        tree.proxy.setKindSortRole(2, IpAddressRole);
        const QStringList ascending{"Supply A", "Supply B", "Supply C"}; // .2, .10, 192.168.1.5
        QCOMPARE(childNames(tree.proxy, tree.network()), ascending);
        tree.proxy.setSortOrder(Qt::DescendingOrder);
        QCOMPARE(childNames(tree.proxy, tree.network()), QStringList({"Supply C", "Supply B", "Supply A"}));
    }

    void suppliesByNameAndSerialAndTypeIsRefused()
    {
        Tree tree;
        tree.fill();
        // Serial order follows the ids kSupplyA, kSupplyB, kSupplyC, which are named B, C, A.
        tree.proxy.setKindSortRole(2, SerialNumberRole);
        QCOMPARE(childNames(tree.proxy, tree.network()), QStringList({"Supply B", "Supply C", "Supply A"}));
        tree.proxy.setKindSortRole(2, 0);
        QCOMPARE(childNames(tree.proxy, tree.network()), QStringList({"Supply A", "Supply B", "Supply C"}));
        // "Type" re-sorts but keeps the name order.
        tree.proxy.setKindSortRole(2, ItemTypeRole);
        // Asking for a sort by ItemTypeRole leaves the supply sort role at the name sort (0) set
        // just before.
        QCOMPARE(tree.proxy.ethernetSortRole(), 0);
        QCOMPARE(childNames(tree.proxy, tree.network()), QStringList({"Supply A", "Supply B", "Supply C"}));
    }

    // No fill() here, so the root holds only these five interfaces. Those with an address come
    // first, in address order, and the rest follow by name.
    void networksByAddressThenByName()
    {
        Tree tree;
        tree.model.addNetworkInterface(QStringLiteral("b offline"), QString(), QString());
        tree.model.addNetworkInterface(QStringLiteral("net 192"), QStringLiteral("192.168.1.5"), QString());
        tree.model.addNetworkInterface(QStringLiteral("a usb"), QString(), QString());
        tree.model.addNetworkInterface(QStringLiteral("net 10"), QStringLiteral("10.0.0.10"), QString());
        tree.model.addNetworkInterface(QStringLiteral("net 2"), QStringLiteral("10.0.0.2"), QString());
        QCOMPARE(childNames(tree.proxy, {}), QStringList({"net 2", "net 10", "net 192", "a usb", "b offline"}));
    }

    // Parts compare as numbers, so 9 comes before 10. An address sorts before an empty string,
    // while text that is not an address, or has only three parts, is never less than anything
    // either way.
    void compareIpAddresses_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<bool>("less");
        QTest::newRow("9 before 10") << "10.0.0.9" << "10.0.0.10" << true;
        QTest::newRow("10 not before 9") << "10.0.0.10" << "10.0.0.9" << false;
        QTest::newRow("first part decides") << "10.255.0.0" << "192.0.0.0" << true;
        QTest::newRow("equal") << "10.0.0.1" << "10.0.0.1" << false;
        QTest::newRow("address before empty") << "10.0.0.1" << "" << true;
        QTest::newRow("empty after address") << "" << "10.0.0.1" << false;
        QTest::newRow("two empty") << "" << "" << false;
        QTest::newRow("USB text equal to all") << "USB_Device" << "10.0.0.1" << false;
        QTest::newRow("all equal to USB text") << "10.0.0.1" << "USB_Device" << false;
        QTest::newRow("three parts") << "10.0.1" << "10.0.0.2" << false;
    }

    void compareIpAddresses()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(bool, less);
        QCOMPARE(DeviceSortFilterProxyModel::compareIpAddresses(left, right), less);
    }

    void fixturesByEachRole_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QStringList>("order");
        // Port 2 holds Wash (DMX 21), Cove (11), Arc (11); equal addresses
        // keep the source order.
        QTest::newRow("dmx, stable") << int(DmxAddressRole) << QStringList{"Cove", "Arc", "Wash"};
        QTest::newRow("name") << 0 << QStringList{"Arc", "Cove", "Wash"};
        // The serials rise Cove, Arc, Wash.
        QTest::newRow("serial") << int(SerialNumberRole) << QStringList{"Cove", "Arc", "Wash"};
        // The location values are Arc 0, Cove 1 and Wash 3.
        QTest::newRow("location") << int(LocationIndexRole) << QStringList{"Arc", "Cove", "Wash"};
    }

    void fixturesByEachRole()
    {
        QFETCH(int, role);
        QFETCH(QStringList, order);
        Tree tree;
        tree.fill();
        // Kind 4 is the fixture row, as the fixtureSortRole check confirms.
        tree.proxy.setKindSortRole(4, role);
        QCOMPARE(tree.proxy.fixtureSortRole(), role);
        QCOMPARE(childNames(tree.proxy, tree.proxyRow(1).parent()), order);
    }

    void portsSortAsText()
    {
        Tree tree;
        tree.fill();
        // Port labels compare as text, so "Port 10" sorts before "Port 2".
        QCOMPARE(childNames(tree.proxy, tree.proxyRow(kSupplyA)), QStringList({"Port 10", "Port 2"}));
    }

    void stateFilter_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QStringList>("rows");
        // Filter value 0 hides only Wash, the row in state 5. Supplies A and C stay visible even
        // without children.
        QTest::newRow("configurable hides 5") << 0 << QStringList{kNetwork, "  Supply A", "  Supply B", "    Port 10",
                                                                  "      Beam", "    Port 2", "      Cove",
                                                                  "      Arc", "  Supply C"};
        // With value 5, only Wash and its ancestors remain. The other supplies are not in state 5
        // and drop out.
        QTest::newRow("5 shows only 5 and ancestors") << 5 << QStringList{kNetwork, "  Supply B", "    Port 2",
                                                                          "      Wash"};
        QTest::newRow("2 shows the read rows") << 2 << QStringList{kNetwork, "  Supply B", "    Port 2",
                                                                   "      Cove"};
    }

    void stateFilter()
    {
        QFETCH(int, value);
        QFETCH(QStringList, rows);
        Tree tree;
        tree.fill();
        // Sorting supplies by name fixes the order of the expected rows.
        tree.proxy.setKindSortRole(2, 0);
        // Lights 1, 2 and 4 get the states not configurable, read and reading, while Beam keeps
        // its default.
        tree.setState(1, DeviceState::NotConfigurable);
        tree.setState(2, DeviceState::Read);
        tree.setState(4, DeviceState::Reading);
        tree.proxy.setRoleFilter(DeviceStateRole, value);
        QCOMPARE(shown(tree.proxy), rows);
    }

    // The firmware filter matches the whole value, so "2.1.01" on Beam fails. kSupplyB's matching
    // firmware is hidden because it is not a fixture.
    void typeAndFirmwareFiltersTogether()
    {
        Tree tree;
        tree.fill();
        tree.setFirmware(1, QStringLiteral("2.1.0"));
        tree.setFirmware(3, QStringLiteral("2.1.01"));
        tree.setFirmware(kSupplyB, QStringLiteral("2.1.0"));
        tree.proxy.setRoleFilter(ItemTypeRole, DeviceItemType::Fixture);
        tree.proxy.setRoleFilter(FirmwareVersionRole, QStringLiteral("2.1.0"));
        QCOMPARE(shown(tree.proxy), QStringList({kNetwork, "  Supply B", "    Port 2", "      Wash"}));
        QVERIFY(tree.proxy.matchesRow(tree.proxyRow(1)));
        // kSupplyA is visible as Wash's ancestor but does not pass the filters itself.
        QVERIFY(!tree.proxy.matchesRow(tree.proxyRow(kSupplyA)));
    }

    // Replacing a filter updates its value in place rather than moving it to the end. Removing a
    // role with no filter changes nothing.
    void replacingAFilterKeepsItsPlace()
    {
        Tree tree;
        tree.proxy.setRoleFilter(ItemTypeRole, 4);
        tree.proxy.setRoleFilter(FirmwareVersionRole, QStringLiteral("1.0"));
        tree.proxy.setRoleFilter(ItemTypeRole, 2);
        const QList<QPair<int, QVariant>> expected{{int(ItemTypeRole), QVariant(2)},
                                                   {int(FirmwareVersionRole), QVariant(QStringLiteral("1.0"))}};
        QCOMPARE(tree.proxy.roleFilters(), expected);
        QCOMPARE(tree.proxy.roleFilterCount(), 2);
        tree.proxy.removeRoleFilter(DeviceStateRole);
        QCOMPARE(tree.proxy.roleFilterCount(), 2);
        tree.proxy.removeRoleFilter(ItemTypeRole);
        QCOMPARE(tree.proxy.roleFilterCount(), 1);
    }

    void searchFindsNameSerialOrAddress_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("rows");
        // The search is not recursive downward: a matching supply shows without its ports and
        // fixtures.
        QTest::newRow("supply name, without its children") << "Supply C" << QStringList{kNetwork, "  Supply C"};
        // Serial text matches too: this serial belongs to kSupplyC, named "Supply A".
        QTest::newRow("serial text") << "00240003" << QStringList{kNetwork, "  Supply A"};
        // The dot is escaped so it only matches a literal dot.
        QTest::newRow("ip address") << "192\\.168" << QStringList{kNetwork, "  Supply C"};
        // An invalid expression matches no row, so even the network row is hidden.
        QTest::newRow("unbalanced parenthesis shows nothing") << "Cove(" << QStringList{};
    }

    void searchFindsNameSerialOrAddress()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, rows);
        Tree tree;
        tree.fill();
        tree.proxy.setKindSortRole(2, 0);
        tree.proxy.setFilterRegularExpression(QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption));
        QCOMPARE(shown(tree.proxy), rows);
    }

    void noHeader()
    {
        Tree tree;
        // The proxy reports no horizontal header text.
        QVERIFY(!tree.proxy.headerData(0, Qt::Horizontal, Qt::DisplayRole).isValid());
    }
};

QTEST_MAIN(TestDeviceSortFilterProxyModel)
#include "tst_devicesortfilterproxymodel.moc"

/*
 * Exercises MapModel, the store of lights, groups and data supplies. The tests cover how it takes
 * objects in and announces them, generates uids, deletes objects with their dependants while
 * reporting progress, looks objects up, relays their signals and builds the output frame. Objects
 * are made by helpers and handed to the model, which owns them once it accepts them; a refused
 * object stays with the test, which deletes it. Most checks watch the model's signals through
 * QSignalSpy or connected lambdas. Several lambdas change the installation while updateLights is
 * still sending, to check which requests follow.
 */
#include "datasupply.h"
#include "dictionaryresources.h"
#include "group.h"
#include "light.h"
#include "mapmodel.h"
#include "modelconstants.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdlib>

// The map model: taking objects in, uids, deletion with dependants and
// progress, look-ups, relays and the frame.
namespace {

using namespace ModelConstants;

// Builds a light the caller owns until a model accepts it; supply 0 and serial kUnreadId are the
// defaults most tests use.
Light *newLight(quint64 uid, quint64 supply = 0, int channel = 0, quint64 serial = kUnreadId)
{
    auto *light = new Light();
    light->setUid(uid);
    light->setDataSupplyUid(supply);
    light->setSerialNumber(serial);
    light->setChannel(channel);
    return light;
}

// The IP address is set only when one is given, so a supply made without one keeps its default
// address.
DataSupply *newSupply(quint64 uid, int mode = kModeVyrexUnicast, const QString &ip = QString())
{
    auto *supply = new DataSupply(mode);
    supply->setUid(uid);
    if (!ip.isEmpty())
        supply->setIpAddress(QHostAddress(ip));
    return supply;
}

// A supply with n lights (uids base + 1 .. base + n) in the model.
DataSupply *supplyWithLights(MapModel &model, quint64 uid, int n, quint64 base)
{
    DataSupply *supply = newSupply(uid);
    model.addDataSupply(supply);
    for (int i = 1; i <= n; ++i) {
        // Channels step by three from 0 and wrap at 510: light 1 gets 0, light 2 gets 3, and light
        // 171 gets 510 % 510 = 0 again.
        model.addLight(newLight(base + quint64(i), uid, (i - 1) * 3 % 510));
        // The supply's own list of light uids is filled here, next to the model's table.
        supply->addLight(base + quint64(i));
    }
    return supply;
}

} // namespace

class TestMapModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Device descriptions and property maps are registered once, before any test makes a
        // light.
        registerDeviceDescriptionResources();
        registerPropertyMapResources();
    }

    // First: the process-wide counter starts at the first call.
    void generatedUidsRiseAndSkipTheSelectionGroup()
    {
        MapModel model;
        // Seed the generator so the counter starts below the reserved uid.
        unsigned seed = 1;
        for (;; ++seed) {
            std::srand(seed);
            // Accept the first seed whose first draw, reduced modulo 32768, lies at least 50 below
            // the reserved uid, leaving room for a rising run before it.
            if (quint64(std::rand()) % 32768 < kSelectionGroupUid - 50)
                break;
        }
        // Seeding again replays that draw, so the first generateUid call below starts from it.
        std::srand(seed);
        quint64 previous = model.generateUid();
        QVERIFY(previous < kSelectionGroupUid);
        // Keep drawing until five past the reserved uid: each uid must be larger than the one
        // before, and none may equal kSelectionGroupUid.
        while (previous < kSelectionGroupUid + 5) {
            const quint64 next = model.generateUid();
            QVERIFY(next > previous);
            QVERIFY(next != kSelectionGroupUid);
            previous = next;
        }
        // Held uids are skipped in every table.
        model.addLight(newLight(previous + 1));
        model.addGroup(new Group(1, previous + 3, "g"));
        model.addDataSupply(newSupply(previous + 4));
        // Previous + 1 is held by a light, previous + 3 by a group and previous + 4 by a supply,
        // so the next free uids are previous + 2 and then previous + 5.
        QCOMPARE(model.generateUid(), previous + 2);
        QCOMPARE(model.generateUid(), previous + 5);
        // A second model shares the counter.
        MapModel other;
        QCOMPARE(other.generateUid(), previous + 6);
    }

    // Adding a light also creates its own group, with the light's uid, type 3, the light's name
    // and the light as its only child.
    void addLightAnnouncesItsGroupThenTheLight()
    {
        MapModel model;
        QStringList order;
        connect(&model, &MapModel::newGroup, this, [&](quint64 uid) { order << QString("group %1").arg(uid); });
        connect(&model, &MapModel::newLight, this, [&](quint64 uid) { order << QString("light %1").arg(uid); });
        QSignalSpy address(&model, &MapModel::updatedLightProperty);
        Light *light = newLight(7, 0, 41);
        light->setName("Cove 7");
        QVERIFY(model.addLight(light));
        // The group is announced before the light.
        QCOMPARE(order, QStringList({"group 7", "light 7"}));
        QCOMPARE(address.count(), 1);
        // The DMX address is reported one above the channel: channel 41 gives "42".
        QCOMPARE(address.at(0), QVariantList({quint64(7), QString("DMX Address"), QString("42")}));
        Group *own = model.getGroup(7);
        QVERIFY(own);
        QCOMPARE(own->getType(), 3);
        QCOMPARE(own->getName(), QStringLiteral("Cove 7"));
        QCOMPARE(own->getChildren(), QList<quint64>({7}));
        QCOMPARE(model.getLight(7), light);
    }

    // When the light's uid is already taken by a group, the light is still accepted and announced
    // but no group is made; the message is sent and the existing group keeps its name.
    void addLightWhoseGroupUidIsTaken()
    {
        MapModel model;
        QVERIFY(model.addGroup(new Group(1, 8, "taken")));
        QSignalSpy messages(&model, &MapModel::msg);
        QSignalSpy groups(&model, &MapModel::newGroup);
        QSignalSpy lights(&model, &MapModel::newLight);
        QVERIFY(model.addLight(newLight(8)));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("loadGroup: uid already exists"));
        QCOMPARE(groups.count(), 0);
        QCOMPARE(lights.count(), 1);
        QCOMPARE(model.getGroup(8)->getName(), QStringLiteral("taken"));
    }

    void addingALightTwice()
    {
        MapModel model;
        QVERIFY(model.addLight(newLight(9, 0, 0)));
        QSignalSpy messages(&model, &MapModel::msg);
        QSignalSpy address(&model, &MapModel::updatedLightProperty);
        QSignalSpy lights(&model, &MapModel::newLight);
        Light *second = newLight(9, 0, 99);
        QVERIFY(!model.addLight(second));
        QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("loadLight: uid already exists"));
        // The second light is refused and not announced, yet the address signal fires for it: its
        // channel 99 is reported as "100".
        QCOMPARE(address.count(), 1);
        QCOMPARE(address.at(0), QVariantList({quint64(9), QString("DMX Address"), QString("100")}));
        QCOMPARE(lights.count(), 0);
        QVERIFY(model.getLight(9) != second);
        delete second; // still the caller's
    }

    // Null objects are refused without a message, while a duplicate supply uid is refused with
    // one; the refused duplicate stays the caller's to delete.
    void nullObjectsAreRefusedSilently()
    {
        MapModel model;
        QSignalSpy messages(&model, &MapModel::msg);
        QVERIFY(!model.addLight(nullptr));
        QVERIFY(!model.addGroup(nullptr));
        QVERIFY(!model.addDataSupply(nullptr));
        QVERIFY(!model.loadLight(nullptr));
        QCOMPARE(messages.count(), 0);
        QVERIFY(model.addDataSupply(newSupply(1)));
        DataSupply *again = newSupply(1);
        QVERIFY(!model.addDataSupply(again));
        QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("loadDataSupply: uid already exists"));
        delete again;
    }

    // Expected progress values for a supply holding the given number of lights. With 250, every
    // second count from 2 to 250 is reported and 250 once more at the end, 126 values in all. With
    // 3, each count is reported and then 3 again. With none, a single 0.
    void deletingSupplyLightsReportsProgress_data()
    {
        QTest::addColumn<int>("lights");
        QTest::addColumn<QList<int>>("progress");
        QList<int> twoHundredFifty;
        for (int i = 2; i <= 250; i += 2)
            twoHundredFifty << i;
        twoHundredFifty << 250;
        QTest::newRow("250 lights") << 250 << twoHundredFifty;
        QTest::newRow("no lights") << 0 << QList<int>{0};
        QTest::newRow("3 lights") << 3 << QList<int>{1, 2, 3, 3};
    }

    void deletingSupplyLightsReportsProgress()
    {
        QFETCH(int, lights);
        MapModel model;
        supplyWithLights(model, 0x77, lights, 1000);
        QSignalSpy started(&model, &MapModel::progressStarted);
        QSignalSpy updated(&model, &MapModel::progressUpdated);
        QSignalSpy deleted(&model, &MapModel::deletedLight);
        model.deleteDataSupply(0x77, true);
        QCOMPARE(started.count(), 1);
        // The range runs from 0 to the number of lights under the title "Deleting DataSupply", and
        // it is started once even for an empty supply.
        QCOMPARE(started.at(0), QVariantList({0, lights, QString("Deleting DataSupply")}));
        QList<int> values;
        for (const QVariantList &args : std::as_const(updated))
            values << args.at(0).toInt();
        QTEST(values, "progress");
        QCOMPARE(deleted.count(), lights);
        QVERIFY(model.getDataSupply(0x77) == nullptr);
        // Deleting the lights also took away the groups the lights owned, leaving both tables
        // empty.
        QVERIFY(model.getLights().isEmpty());
        QVERIFY(model.getGroups().isEmpty());
    }

    void deletingASupplyCanKeepItsLights()
    {
        MapModel model;
        supplyWithLights(model, 0x78, 3, 2000);
        QSignalSpy started(&model, &MapModel::progressStarted);
        // With false, the lights stay and no progress starts; each light still names the deleted
        // supply's uid.
        model.deleteDataSupply(0x78, false);
        QCOMPARE(started.count(), 0);
        QCOMPARE(model.getLights().size(), 3);
        QCOMPARE(model.getLight(2001)->getDataSupplyUid(), quint64(0x78));
        // With the supply gone from the model, a light has no nodes to list.
        QVERIFY(model.getLightNodes(model.getLight(2001)).isEmpty());
        model.deleteDataSupply(0x78, true); // gone: nothing
        QCOMPARE(model.getLights().size(), 3);
    }

    void deletingAMissingLight()
    {
        MapModel model;
        QSignalSpy lights(&model, &MapModel::deletedLight);
        QSignalSpy groups(&model, &MapModel::deletedGroup);
        // An unknown uid still produces one deletedLight signal, but no group is deleted.
        model.deleteLight(404);
        QCOMPARE(lights.count(), 1);
        QCOMPARE(groups.count(), 0);
    }

    void deletingALightWithoutItsOwnGroup()
    {
        MapModel model;
        // loadLight takes the light in without making a group for it, so its deletion emits no
        // deletedGroup.
        QVERIFY(model.loadLight(newLight(5)));
        QSignalSpy lights(&model, &MapModel::deletedLight);
        QSignalSpy groups(&model, &MapModel::deletedGroup);
        model.deleteLight(5);
        QCOMPARE(lights.count(), 1);
        QCOMPARE(groups.count(), 0);
        QVERIFY(!model.getLight(5));
    }

    // How often light 5 is listed in group 50, and how often it is still listed after its
    // deletion: one or two listings all go, while of three, one stays.
    void deletingALightLeavesEveryGroup_data()
    {
        QTest::addColumn<int>("listings");
        QTest::addColumn<int>("left");
        QTest::newRow("listed once") << 1 << 0;
        QTest::newRow("listed twice") << 2 << 0;
        QTest::newRow("listed three times keeps one") << 3 << 1;
    }

    void deletingALightLeavesEveryGroup()
    {
        QFETCH(int, listings);
        MapModel model;
        QVERIFY(model.addLight(newLight(5)));
        QVERIFY(model.addLight(newLight(6)));
        auto *group = new Group(2, 50, "many");
        for (int i = 0; i < listings; ++i)
            group->addChild(5);
        group->addChild(6);
        QVERIFY(model.addGroup(group));
        QSignalSpy groups(&model, &MapModel::deletedGroup);
        model.deleteLight(5);
        QTEST(int(group->getChildren().count(5)), "left");
        QCOMPARE(group->getChildren().count(6), 1);
        // The only group deleted is the light's own, uid 5; group 50 stays, with light 6 still in
        // it.
        QCOMPARE(groups.count(), 1);
        QCOMPARE(groups.at(0).at(0).toULongLong(), quint64(5));
        QVERIFY(!model.getGroup(5));
    }

    void deletingAGroupLeavesItsParents()
    {
        MapModel model;
        QVERIFY(model.addGroup(new Group(2, 60, "child")));
        auto *parent = new Group(1, 61, "parent");
        parent->addChild(60);
        QVERIFY(model.addGroup(parent));
        QSignalSpy groups(&model, &MapModel::deletedGroup);
        // Deleting group 60 removes it from its parent's children; a second deletion finds nothing
        // and emits nothing.
        model.deleteGroup(60);
        QVERIFY(parent->getChildren().isEmpty());
        QCOMPARE(groups.count(), 1);
        model.deleteGroup(60);
        QCOMPARE(groups.count(), 1);
    }

    void childIndexFollowsLaterChanges()
    {
        MapModel model;
        for (quint64 uid = 1; uid <= 4; ++uid)
            QVERIFY(model.addLight(newLight(uid)));
        auto *selection = new Group(1, kSelectionGroupUid, kSelectionGroupName);
        QVERIFY(model.addGroup(selection));
        // Trace: setLights gives 1 and 2, addChild adds 3 and removeChild drops 1, leaving 2 and
        // 3. Deleting 2 leaves 3, and deleting 1, no longer a child, changes nothing.
        selection->setLights({model.getLight(1), model.getLight(2)});
        selection->addChild(3);
        selection->removeChild(1);
        model.deleteLight(2);
        model.deleteLight(1);
        QCOMPARE(selection->getChildren(), QList<quint64>({3}));
        // setLights replaces the children with 4, so deleting 3 afterwards leaves 4, and deleting
        // 4 empties the group.
        selection->setLights({model.getLight(4)});
        model.deleteLight(3);
        QCOMPARE(selection->getChildren(), QList<quint64>({4}));
        model.deleteLight(4);
        QVERIFY(selection->getChildren().isEmpty());
    }

    void lookUps()
    {
        MapModel model;
        DataSupply *unicast = newSupply(1, kModeVyrexUnicast, "198.18.0.5");
        DataSupply *broadcast = newSupply(2, kModeVyrexBroadcast, "198.18.0.6");
        DataSupply *sameIpBroadcast = newSupply(3, kModeVyrexBroadcast, "198.18.0.5");
        unicast->setNetworkName("net");
        broadcast->setNetworkName("Net");
        sameIpBroadcast->setNetworkName("net");
        unicast->setInterfaceAddress("198.18.0.1");
        broadcast->setInterfaceAddress("198.18.0.1");
        for (DataSupply *supply : {unicast, broadcast, sameIpBroadcast})
            QVERIFY(model.addDataSupply(supply));
        QCOMPARE(model.findDataSupplyByIp("198.18.0.5"), unicast);
        QVERIFY(!model.findDataSupplyByIp("198.18.0.6"));
        QVERIFY(!model.findDataSupplyByIp("198.18.0.7"));
        // Network names match case-sensitively: "net" finds the unicast supply and the broadcast
        // one named "net" but not the one named "Net", and "NET" finds none.
        const QList<DataSupply *> onNet = model.getDataSuppliesOnNetwork("net");
        QCOMPARE(onNet.size(), 2);
        QVERIFY(!onNet.contains(broadcast));
        QCOMPARE(model.getDataSuppliesOnNetwork("NET").size(), 0);
        QCOMPARE(model.getDataSuppliesOnInterface("198.18.0.1"), QSet<DataSupply *>({unicast, broadcast}));
        QVERIFY(model.getDataSuppliesOnInterface("198.18.0.2").isEmpty());
        QVERIFY(!model.getLight(99) && !model.getGroup(99) && !model.getDataSupply(99));
    }

    void serialLookUpFollowsChanges()
    {
        MapModel model;
        Light *first = newLight(1, 0, 0, 0xD2000);
        // This light shares the serial but becomes a further node, so the serial look-up does not
        // return it.
        Light *node = newLight(2, 0, 3, 0xD2000);
        node->assignNewNodeId();
        QVERIFY(model.addLight(node));
        QVERIFY(!model.findLightBySerialNumber(0xD2000)); // only a further node
        QVERIFY(model.addLight(first));
        QCOMPARE(model.findLightBySerialNumber(0xD2000), first);
        // The serial index follows a change of serial on the light, whether by setter or by
        // copyFrom, and drops the light when it is deleted.
        first->setSerialNumber(0xD2001);
        QVERIFY(!model.findLightBySerialNumber(0xD2000));
        QCOMPARE(model.findLightBySerialNumber(0xD2001), first);
        Light source;
        source.setSerialNumber(0xD2002);
        first->copyFrom(&source);
        QCOMPARE(model.findLightBySerialNumber(0xD2002), first);
        QVERIFY(!model.findLightBySerialNumber(0xD2001));
        model.deleteLight(1);
        QVERIFY(!model.findLightBySerialNumber(0xD2002));
    }

    void lightNodesSortedByChannel()
    {
        MapModel model;
        DataSupply *supply = newSupply(0x40);
        QVERIFY(model.addDataSupply(supply));
        // Pairs of uid and channel; light 2 alone stays the first node, while 1 and 3 become
        // further nodes with the same serial 0xAB.
        const QList<QPair<quint64, int>> nodes = {{1, 12}, {2, 0}, {3, 6}};
        for (const auto &n : nodes) {
            Light *light = newLight(n.first, 0x40, n.second, 0xAB);
            if (n.first != 2)
                light->assignNewNodeId();
            QVERIFY(model.addLight(light));
            supply->addLight(n.first);
        }
        // Light 4 has another serial, so it is not among light 2's nodes.
        Light *other = newLight(4, 0x40, 3, 0xAC);
        other->assignNewNodeId();
        model.addLight(other);
        supply->addLight(4);
        QList<quint64> uids;
        for (Light *light : model.getLightNodes(model.getLight(2)))
            uids << light->getUid();
        // The nodes come back sorted by channel, 3 on channel 6 before 1 on channel 12, without
        // light 2 itself.
        QCOMPARE(uids, QList<quint64>({3, 1}));
        QVERIFY(model.getLightNodes(nullptr).isEmpty());
        // Once the supply is deleted, even with its lights kept, no node list is returned.
        model.deleteDataSupply(0x40, false);
        QVERIFY(model.getLightNodes(model.getLight(1)).isEmpty());
    }

    void relays()
    {
        MapModel model;
        DataSupply *supply = newSupply(0x90, kModeVyrexUnicast, "198.18.0.9");
        supply->setVersion(2);
        QVERIFY(model.addDataSupply(supply));
        QVERIFY(model.addLight(newLight(1, 0x90, 0)));
        supply->addLight(1);
        supply->computePortSizes();
        QSignalSpy updatedLight(&model, &MapModel::updatedLight);
        QSignalSpy moved(&model, &MapModel::updatedLightPosition);
        QSignalSpy updatedSupply(&model, &MapModel::updatedDataSupply);
        QSignalSpy portOut(&model, &MapModel::signalSendPortOut);
        QSignalSpy property(&model, &MapModel::updatedLightProperty);
        QSignalSpy messages(&model, &MapModel::msg);
        QSignalSpy updatedGroup(&model, &MapModel::updatedGroup);
        // Each change made on the object itself is relayed by the model as a signal of its own.
        model.getLight(1)->setName("x");
        QCOMPARE(updatedLight.count(), 1);
        QCOMPARE(updatedGroup.count(), 1); // the light's own group took the name
        LightPosition position;
        position.x = 3;
        model.getLight(1)->setPosition(position);
        QCOMPARE(moved.count(), 1);
        supply->setName("s");
        QCOMPARE(updatedSupply.count(), 1);
        // A DMX address set through the supply is reported for the light it holds, uid 1, with the
        // value "5".
        supply->setProperty("DMX Address", "5");
        QCOMPARE(property.count(), 1);
        QCOMPARE(property.at(0), QVariantList({quint64(1), QString("DMX Address"), QString("5")}));
        // Messages emitted by a supply and by a group both reach the model's msg signal.
        Q_EMIT supply->msg("from the supply");
        Q_EMIT model.getGroup(1)->msg("from a group");
        QCOMPARE(messages.count(), 2);
        model.getLight(1)->mixColor(ZVColor::fromRgb(1, 2, 3), 1);
        // One request goes out, addressed to the supply's IP.
        model.updateLights();
        QCOMPARE(portOut.count(), 1);
        QCOMPARE(portOut.at(0).at(0).toString(), QStringLiteral("198.18.0.9"));
        // Bytes 4 to 6 of the sixth argument, the data, hold the mixed colour 01 02 03.
        QCOMPARE(portOut.at(0).at(5).toByteArray().mid(4, 3), QByteArray::fromHex("010203"));
    }

    void frameAfterDeletingALightListedByTwoSupplies()
    {
        // A light that a second supply also lists (as a map file may say):
        // its deletion must not leave that supply naming it.
        MapModel model;
        DataSupply *owner = newSupply(0xA1, kModeVyrexUnicast, "198.18.0.11");
        DataSupply *second = newSupply(0xA2, kModeVyrexUnicast, "198.18.0.12");
        for (DataSupply *supply : {owner, second}) {
            supply->setVersion(2);
            QVERIFY(model.addDataSupply(supply));
            supply->addLight(1);
            supply->addLight(2);
        }
        QVERIFY(model.addLight(newLight(1, 0xA1, 0)));
        QVERIFY(model.addLight(newLight(2, 0xA1, 3)));
        QSignalSpy portOut(&model, &MapModel::signalSendPortOut);
        model.updateLights();
        // Each supply sends one request on the first frame.
        QCOMPARE(portOut.count(), 2);
        model.deleteLight(1);
        QCOMPARE(second->getLightUids(), QList<quint64>({1, 2})); // still listed, no longer found
        model.getLight(2)->mixColor(ZVColor::fromRgb(9, 9, 9), 1);
        model.updateLights();
        // Both supplies still send after the deletion: light 2 is found, and light 1, still listed
        // by the second supply, is passed over.
        QCOMPARE(portOut.count(), 4);
        model.deleteLight(2);
        QSignalSpy after(&model, &MapModel::signalSendPortOut);
        model.updateLights();
        QCOMPARE(after.count(), 0); // no light found: no frame
    }

    void aReceiverChangingTheInstallationMidFrame_data()
    {
        // What a receiver of the frame's first request does, then the
        // requests that frame and the next one send (three supplies of two
        // ports, one light each on the first port).
        QTest::addColumn<QString>("change");
        // Expected numbers of port requests in the first frame, where the change happens, and in
        // the next; the target is the supply the change was made to.
        QTest::addColumn<int>("firstFrame");
        QTest::addColumn<int>("nextFrame");
        QTest::addColumn<bool>("targetInFirstFrame");
        QTest::addColumn<bool>("targetInNextFrame");
        // Once a deletion leaves a frame written before it, none of the rest
        // of it is sent, not even the next port of the supply sending.
        QTest::newRow("deletes a supply not yet sent") << "delete supply" << 1 << 4 << false << false;
        QTest::newRow("deletes a light of a supply not yet sent") << "delete light" << 1 << 4 << false << false;
        // New ports hold nothing of the frame: that supply sends nothing
        // until it writes again.
        QTest::newRow("empties the ports of a supply not yet sent") << "no ports" << 4 << 4 << false << false;
        // Keeping one port gives 2 + 2 + 1 = 5 requests in the next frame, against 2 + 2 + 0 = 4
        // when no port is kept.
        QTest::newRow("renews the ports of a supply not yet sent") << "one port" << 4 << 5 << false << true;
        QTest::newRow("renumbers the ports of a supply not yet sent") << "renumber" << 4 << 6 << false << true;
        // The supply sending stops before its next port; what a deletion
        // leaves of the frame is dropped as above.
        QTest::newRow("deletes the supply sending") << "delete supply sender" << 1 << 4 << true << false;
        QTest::newRow("deletes the light of the supply sending") << "delete light sender" << 1 << 4 << true << false;
        // The sender's first port is already out, so the first frame has 1 + 2 + 2 = 5 requests,
        // and the next frame has all six.
        QTest::newRow("renews the ports of the supply sending") << "two ports sender" << 5 << 6 << true << true;
    }

    void aReceiverChangingTheInstallationMidFrame()
    {
        QFETCH(QString, change);
        QFETCH(int, firstFrame);
        QFETCH(int, nextFrame);
        QFETCH(bool, targetInFirstFrame);
        QFETCH(bool, targetInNextFrame);
        MapModel model;
        for (quint64 i = 0; i < 3; ++i) {
            DataSupply *supply = newSupply(0xB1 + i, kModeVyrexUnicast, QString("198.18.0.%1").arg(21 + i));
            supply->setVersion(2);
            supply->setPortCount(2);
            QVERIFY(model.addDataSupply(supply));
            supply->addLight(1 + i);
            QVERIFY(model.addLight(newLight(1 + i, 0xB1 + i, 0)));
        }
        struct Sent
        {
            QString ip;
            int port;
            QByteArray data;
        };
        QList<Sent> sent;
        QString target;
        bool acted = false;
        // Sender and receiver share a thread, so the lambda runs directly inside updateLights,
        // between one request and the next.
        connect(&model, &MapModel::signalSendPortOut, &model,
                [&](const QString &ip, uint, uchar port, ushort, ushort, const QByteArray &data) {
                    sent.append({ip, port, data});
                    // Only the first request triggers a change; later ones are just recorded.
                    if (acted)
                        return;
                    acted = true;
                    DataSupply *supply = nullptr;
                    for (DataSupply *candidate : model.getDataSupplies()) {
                        // For a sender row, the supply whose IP the request went to is picked;
                        // otherwise it is the last one the loop sees with a different IP.
                        if (change.endsWith("sender") == (candidate->getIpAddress() == ip))
                            supply = candidate;
                    }
                    QVERIFY(supply);
                    target = supply->getIpAddress();
                    if (change.startsWith("delete supply")) {
                        model.deleteDataSupply(supply->getUid(), true);
                    } else if (change.startsWith("delete light")) {
                        model.deleteLight(supply->getLightUids().constFirst());
                    } else if (change == "renumber") {
                        // the light's port is now the second in the buffers
                        supply->setPortNumber(0, 2);
                        supply->setPortNumber(1, 1);
                        supply->buildPortIndexTable();
                    } else {
                        // The remaining rows set 0 ports for "no ports", 1 for "one port" and 2
                        // for "two ports sender".
                        supply->setPortCount(change == "no ports" ? 0 : change == "one port" ? 1 : 2);
                    }
                });
        // Each frame starts with an empty record and mixes the same colour into every light, so
        // every supply has something to send.
        const auto frame = [&] {
            sent.clear();
            for (Light *light : model.getLights())
                light->mixColor(ZVColor::fromRgb(1, 2, 3), 1);
            model.updateLights();
        };
        const auto sentTo = [&](const QString &ip) {
            return std::any_of(sent.cbegin(), sent.cend(), [&](const Sent &s) { return s.ip == ip; });
        };
        const auto litOnFirstPort = [&] {
            return std::all_of(sent.cbegin(), sent.cend(), [](const Sent &s) {
                // Every request to port 1 must start with the mixed colour bytes 01 02 03.
                return s.port != 1 || s.data.mid(0, 3) == QByteArray::fromHex("010203");
            });
        };
        frame();
        QVERIFY(acted);
        QCOMPARE(sent.size(), firstFrame);
        QCOMPARE(sentTo(target), targetInFirstFrame);
        QVERIFY(litOnFirstPort());
        // The second frame shows the state the change left behind, now that the receiver no longer
        // acts.
        frame();
        QCOMPARE(sent.size(), nextFrame);
        QCOMPARE(sentTo(target), targetInNextFrame);
        QVERIFY(litOnFirstPort());
    }

    void aVersionOneSupplyWhosePortsAreEmptiedMidFrame()
    {
        // One frame request per supply; a receiver of the first empties the
        // ports of the other, which then sends nothing (its frame was in the
        // port it lost).
        MapModel model;
        for (quint64 i = 0; i < 2; ++i) {
            DataSupply *supply = newSupply(0xC1 + i, kModeVyrexUnicast, QString("198.18.0.%1").arg(31 + i));
            // Version 1 supplies are watched through signalSendDmxFrame, one request per supply.
            supply->setVersion(1);
            QVERIFY(model.addDataSupply(supply));
            supply->addLight(1 + i);
            QVERIFY(model.addLight(newLight(1 + i, 0xC1 + i, 0)));
        }
        QStringList sentTo;
        // Each request empties the ports of every other supply, so after the first request only
        // the sending supply still has ports.
        connect(&model, &MapModel::signalSendDmxFrame, &model, [&](const QString &ip) {
            sentTo.append(ip);
            for (DataSupply *supply : model.getDataSupplies()) {
                if (supply->getIpAddress() != ip)
                    supply->setPortCount(0);
            }
        });
        model.updateLights();
        // The other supply lost its ports during the frame and sends nothing; the next frame again
        // sends only to the same IP.
        QCOMPARE(sentTo.size(), 1);
        model.updateLights();
        QCOMPARE(sentTo.size(), 2);
        QCOMPARE(sentTo.at(1), sentTo.at(0));
    }

    void destroyingTheModelDeletesEverything()
    {
        auto *model = new MapModel();
        supplyWithLights(*model, 0x1, 20, 100);
        auto *group = new Group(1, 5000, "rows");
        for (quint64 uid = 101; uid <= 120; ++uid)
            group->addChild(uid);
        model->addGroup(group);
        // After the group's light grid is built, a current DMX byte cache exists.
        group->getLightGrid();
        QVERIFY(DmxByteCache::current() != nullptr);
        QSignalSpy destroyedGroup(group, &QObject::destroyed);
        delete model; // the sanitizer reports anything left or freed twice
        // Deleting the model destroys the group it took in exactly once.
        QCOMPARE(destroyedGroup.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestMapModel)
#include "tst_mapmodel.moc"

// The map builder without sockets: a real installation model, the builder's
// handlers called as the task bus's relays call them, and the task starters
// recorded instead of started. Supplies, renumbered lights, start channels,
// ports, placement, property replies on multi-node fixtures, node refresh on
// read ends, and the release of every object the model does not take.
#include "mapbuilder.h"
#include "mapbuildertestsupport.h"

#include "datasupply.h"
#include "light.h"
#include "mapmodel.h"
#include "networkactivity.h"
#include "propertynames.h"
#include "vyrexidentifier.h"

#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace MapBuilderTest;
using Task = DeviceControlTask;

namespace {

// The address that the single-supply cases pass as the source of every discovery and reply; lights
// and replies given any other address must find no supply.
const QString kSupplyAddress = QStringLiteral("198.18.0.2");
// A second supply address, used both for a supply of its own and, where nothing holds it, as an
// address the builder must ignore.
const QString kOtherAddress = QStringLiteral("198.18.0.3");
// Serial and uid of the usual supply. Placeholder lights on it are expected under (kSupplySerial
// << 16) plus their own uid, for example (1 << 16) + 257 = 65793.
constexpr quint64 kSupplySerial = 1;

// Collects the start channels of `lights` in their given order, so that a whole fixture or supply
// can be checked with one QCOMPARE.
QList<int> channelsOf(const QList<Light *> &lights)
{
    QList<int> channels;
    for (const Light *light : lights)
        channels << light->getChannel();
    return channels;
}

// Picks from a spy on signalDeviceStateChanged the uids whose state argument equals `state`, in
// emission order. Each recorded call holds the uid at index 0 and the state at index 1.
QList<quint64> uidsOf(const QSignalSpy &spy, int state)
{
    QList<quint64> uids;
    for (const QList<QVariant> &call : spy) {
        // Calls in any other state are skipped. Passing kStateRenumbered (5) therefore yields
        // exactly the lights the builder renumbered or rebuilt, in the order they were announced.
        if (call.at(1).toInt() == state)
            uids << call.at(0).toULongLong();
    }
    return uids;
}

// Port number -> type, as a supply's ports reply gives them.
using PortTypes = QMap<quint8, quint8>;

// Reduces a light's position to x and y so that placement checks can compare pairs. The z and
// rotation values are only checked in positions().
QPair<double, double> xy(const Light *light)
{
    return {light->getPosition().x, light->getPosition().y};
}

} // namespace

// Drives MapBuilder as the task bus would, but with no sockets. Discoveries and replies arrive as
// direct handler calls or bus signals, a real MapModel receives the results, and task starts are
// captured in m_started instead of being run.
class TestMapBuilder : public QObject
{
    Q_OBJECT

private:
    // The builder is built on this bus, so relays emitted on it reach the builder's handlers; see
    // busRelaysReachTheBuilder.
    std::unique_ptr<NetworkActivity> m_bus;
    std::unique_ptr<MapModel> m_model;
    std::unique_ptr<MapBuilder> m_builder;
    // One entry per task the builder asked to start, appended by the starter installed in init(),
    // in call order. taskStarters and the USB case compare against this list.
    QList<StartedTask> m_started;

    // Hands a new supply to the builder as a discovery and returns the model's copy, which is null
    // if the builder did not load it. The properties are set before the discovery, so they are
    // already in place when the builder places that supply's lights.
    DataSupply *addSupply(quint64 serial, const QString &address, const QHash<QString, QString> &properties = {})
    {
        DataSupply *s = supply(serial, address);
        for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
            s->setProperty(it.key(), it.value());
        // The handed-over object may be kept or destroyed by this call. The model is therefore
        // asked for the supply again rather than returning `s`.
        m_builder->handleDiscoveredNVU(s);
        return m_model->getDataSupply(serial);
    }

    // A multi-node fixture: first node with `nodes` further nodes of the same
    // serial, each `count` channels wide, on its own supply.
    Light *addMultiNode(quint64 serial, int nodes, int count, int cells = 4, int pixels = 12)
    {
        // Every node of the fixture goes onto the usual supply. Calling this a second time in one
        // case would rediscover that supply first.
        DataSupply *s = addSupply(kSupplySerial, kSupplyAddress);
        // RGBW lights are 4 channels wide, 16-bit RGBW ones 8.
        Q_ASSERT(count == 4 || count == 8);
        // Index 0 is the first node under the fixture serial. Each further node k gets uid 20000 +
        // k, yet still carries the same serial, which is how the model groups them as one fixture.
        QList<Light *> lights;
        for (int k = 0; k <= nodes; ++k) {
            Light *l = light(k == 0 ? serial : 20000 + quint64(k), 0);
            l->setSerialNumber(serial);
            l->setProperty(PropertyNames::kLedChemistry, QStringLiteral("RGBW"));
            if (count == 8)
                l->setProperty(PropertyNames::kResolution, PropertyNames::kSixteenBit);
            // Node k starts right after node k - 1. With count 4 and two further nodes the
            // channels are 0, 4 and 8.
            l->setChannel(count * k);
            l->setProperty(PropertyNames::kPixelCellCount, QString::number(cells));
            l->setProperty(QStringLiteral("Physical Pixel Count"), QString::number(pixels));
            // Only the further nodes get a node id; the first node stays without one.
            if (k > 0)
                l->assignNewNodeId();
            lights << l;
        }
        // The builder takes the whole list in one discovery, so it sees the first node and its
        // further nodes together.
        m_builder->handleDiscoveredFixtures(s->getIpAddress(), lights);
        Light *first = m_model->findLightBySerialNumber(serial);
        // Null tells the caller the fixture was not loaded, or that its chemistry and resolution
        // did not give it the expected width. The Q_ASSERT above only stops a debug build.
        return first && first->getChannelCount() == count ? first : nullptr;
    }

private Q_SLOTS:
    // Each case starts with a fresh bus, model and builder, so order keys, positions and
    // renumbering never carry over between cases.
    void init()
    {
        m_bus = std::make_unique<NetworkActivity>();
        m_model = std::make_unique<MapModel>();
        m_builder = std::make_unique<MapBuilder>(m_bus.get());
        m_builder->setMapModel(m_model.get());
        m_started.clear();
        // Replaces the builder's real task start with a recorder. Every discovery or read the
        // builder would launch is kept with all five arguments.
        m_builder->setTaskStarter([this](const QHash<QString, QStringList> &addresses, Task::DeviceType deviceType,
                                         Task::DeviceControlType controlType, const QStringList &categories,
                                         int propertyListId) {
            m_started.append({addresses, deviceType, controlType, categories, propertyListId});
        });
    }

    // The builder goes first because it holds the model and the bus that are reset after it. The
    // reverse of the creation order in init() keeps it from outliving either.
    void cleanup()
    {
        m_builder.reset();
        m_model.reset();
        m_bus.reset();
    }

    // The six relays of the task bus reach the builder's handlers directly.
    void busRelaysReachTheBuilder()
    {
        // Each state signal carries a uid and a state; each map-model change carries the address
        // or key of what changed as its first argument.
        QSignalSpy states(m_builder.get(), &MapBuilder::signalDeviceStateChanged);
        QSignalSpy changes(m_builder.get(), &MapBuilder::signalMapModelChange);
        // The builder is reached only through bus signals here, never directly, so this checks the
        // relay connections themselves.
        Q_EMIT m_bus->signalDiscoveredNVU(supply(kSupplySerial, kSupplyAddress));
        QVERIFY(m_model->getDataSupply(kSupplySerial));
        // Three port records reach the supply found by the address, not by its serial.
        Q_EMIT m_bus->signalDiscoveredNVUPorts(kSupplyAddress, {{1, 2}, {2, 2}, {3, 2}});
        QCOMPARE(m_model->getDataSupply(kSupplySerial)->getPortCount(), 3);
        Q_EMIT m_bus->signalDiscoveredFixtures(kSupplyAddress, placeholders(2));
        QCOMPARE(m_model->getLights().size(), 2);
        // One state signal per discovered fixture, here the two placeholders.
        QCOMPARE(states.count(), 2);
        Q_EMIT m_bus->signalReadReply(kSupplyAddress, QStringLiteral("00000001"), QStringLiteral("Device Name"), "A");
        QCOMPARE(m_model->getDataSupply(kSupplySerial)->getProperty(QStringLiteral("Device Name")), "A");
        // A USB reply names its supply by serial rather than by address. Its change signal
        // therefore carries the serial as text, "1", as the last change checked below shows.
        Q_EMIT m_bus->signalUSBReadReply(kSupplySerial, QStringLiteral("Memory"), QStringLiteral("64"));
        QCOMPARE(m_model->getDataSupply(kSupplySerial)->getProperty(QStringLiteral("Memory")), "64");
        QCOMPARE(changes.count(), 2);
        QCOMPARE(changes.last().first().toString(), QStringLiteral("1"));
        Q_EMIT m_bus->signalDiscoveredUSBFixtures(kSupplySerial, 1, {light(0x0C000001, 0)});
        QVERIFY(m_model->getLight(0x0C000001));
        // The read and write ends are the main window's to connect.
        const int before = int(states.count());
        // The read-end relay is not wired to the builder, so this emission must leave the state
        // count unchanged.
        Q_EMIT m_bus->signalDeviceReadEnd(QStringLiteral("00000001"), 2);
        QCOMPARE(states.count(), before);
    }

    // ---------------------------------------------------------------- supplies

    void suppliesTakeOrderKeysAcrossTasks()
    {
        // Order keys are handed out one per discovery. The rediscovery of the same serial still
        // uses up key 2, so the next new supply gets 3, not 2.
        addSupply(0x00100001, kSupplyAddress);
        addSupply(0x00100002, kOtherAddress);
        addSupply(0x00100001, kSupplyAddress);   // again: takes a key, is not loaded
        addSupply(0x00100003, QStringLiteral("198.18.0.4"));
        QCOMPARE(m_model->getDataSupply(0x00100001)->getOrderKey(), 0);
        QCOMPARE(m_model->getDataSupply(0x00100002)->getOrderKey(), 1);
        QCOMPARE(m_model->getDataSupply(0x00100003)->getOrderKey(), 3);
    }

    // The first discovery of a supply is expected to emit no map-model change. A rediscovery emits
    // one, with an empty first argument, after copying the new version string onto the known
    // supply.
    void rediscoveredSupplyTakesTheVersionString()
    {
        QSignalSpy changes(m_builder.get(), &MapBuilder::signalMapModelChange);
        QSignalSpy toggles(m_builder.get(), &MapBuilder::signalToggleLightOutput);
        m_builder->handleDiscoveredNVU(supply(0x00100001, kSupplyAddress, QStringLiteral("V:1.0")));
        QCOMPARE(changes.count(), 0);
        // A QPointer shows whether the builder destroyed the duplicate before returning. The model
        // still holds exactly one supply for the serial.
        QPointer<DataSupply> again = supply(0x00100001, kSupplyAddress, QStringLiteral("V:2.0"));
        m_builder->handleDiscoveredNVU(again);
        QCOMPARE(m_model->getDataSupplies().size(), 1);
        QCOMPARE(m_model->getDataSupply(0x00100001)->getVersionString(), QStringLiteral("V:2.0"));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().toString(), QString());
        QVERIFY(again.isNull());   // released, not leaked
        // A rediscovery must not switch light output on or off.
        QCOMPARE(toggles.count(), 0);
    }

    // A known network supply at version 0 (as a map file may hold) sends no
    // light data on its plain ports: it takes the version its rediscovery
    // reports unless that is 0 too. Any other known version stays, one above
    // 3 included: the rediscovery takes the version string only.
    void rediscoveredSupplyAtVersion0TakesTheReportedVersion_data()
    {
        // Each row gives the version the known supply has, the version its rediscovery reports,
        // and the one the model ends with. Only a known 0 is replaced, and only by a reported
        // version other than 0.
        QTest::addColumn<int>("known");
        QTest::addColumn<int>("discovered");
        QTest::addColumn<int>("expected");
        QTest::newRow("map 0, device 2") << 0 << 2 << 2;
        QTest::newRow("map 0, device 3") << 0 << 3 << 3;
        QTest::newRow("map 7, device 1") << 7 << 1 << 7;
        QTest::newRow("map 0, device 0") << 0 << 0 << 0;
        QTest::newRow("map 0, device 9") << 0 << 9 << 9;
        QTest::newRow("map 2, device 3") << 2 << 3 << 2;
    }

    // The first discovery loads the supply at `known`; the second, with the same serial and
    // address, plays the rediscovery that reports `discovered`.
    void rediscoveredSupplyAtVersion0TakesTheReportedVersion()
    {
        QFETCH(int, known);
        QFETCH(int, discovered);
        QFETCH(int, expected);
        DataSupply *first = supply(0x00100001, kSupplyAddress);
        first->setVersion(quint16(known));
        m_builder->handleDiscoveredNVU(first);
        DataSupply *again = supply(0x00100001, kSupplyAddress);
        again->setVersion(quint16(discovered));
        m_builder->handleDiscoveredNVU(again);
        QCOMPARE(int(m_model->getDataSupply(0x00100001)->getVersion()), expected);
    }

    // A map file may describe a supply as an sACN or Art-Net output, by its
    // mode or by ports of type 6 or 7; at version 0 it streams those ports,
    // so its rediscovery leaves it at version 0 and the next save keeps it
    // so. Only a Vyrex supply at version 0 with plain ports, which sends
    // nothing, takes the version its device reports.
    void rediscoveredSacnOrArtNetOutputKeepsVersion0_data()
    {
        // The mode and port types come from the map file. Only the two plain-port Vyrex rows
        // expect the version 2 of the rediscovery; every row with an sACN or Art-Net mode or port
        // keeps 0.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("portTypes");
        QTest::addColumn<int>("expected"); // after a rediscovery that reports version 2
        QTest::newRow("sACN supply") << int(ModelConstants::kModeSacn) << QList<int>{1} << 0;
        QTest::newRow("Art-Net supply") << int(ModelConstants::kModeArtNet) << QList<int>{1, 1} << 0;
        QTest::newRow("sACN supply, sACN port") << int(ModelConstants::kModeSacn) << QList<int>{6} << 0;
        QTest::newRow("unicast, sACN port") << int(ModelConstants::kModeVyrexUnicast) << QList<int>{6} << 0;
        QTest::newRow("unicast, Art-Net port beside a plain one")
            << int(ModelConstants::kModeVyrexUnicast) << QList<int>{1, 7} << 0;
        QTest::newRow("broadcast, Art-Net port") << int(ModelConstants::kModeVyrexBroadcast) << QList<int>{7} << 0;
        QTest::newRow("unicast, plain ports") << int(ModelConstants::kModeVyrexUnicast) << QList<int>{1, 3} << 2;
        QTest::newRow("broadcast, plain port") << int(ModelConstants::kModeVyrexBroadcast) << QList<int>{2} << 2;
    }

    // The supply is written to a map file and reopened, so it enters the model the way a stored
    // site does and not through discovery.
    void rediscoveredSacnOrArtNetOutputKeepsVersion0()
    {
        QFETCH(int, mode);
        QFETCH(QList<int>, portTypes);
        QFETCH(int, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("site.map"));
        const QString again = dir.filePath(QStringLiteral("again.map"));
        {
            MapModel saved;
            // Ownership passes to `saved` through addDataSupply, so the supply dies with that
            // model at the end of the block.
            auto *s = new DataSupply(mode);
            s->setUid(0x00100001);
            s->setSerialNumber(0x00100001);
            s->setIpAddress(QHostAddress(kSupplyAddress));
            s->setVersion(0);
            // Ports are numbered from 1 in list order. buildPortIndexTable() runs after every
            // number and type is set, so the table sees the final ports.
            s->setPortCount(int(portTypes.size()));
            for (qsizetype i = 0; i < portTypes.size(); ++i) {
                s->setPortNumber(int(i), quint8(i + 1));
                s->setPortType(int(i), quint8(portTypes.at(i)));
            }
            s->buildPortIndexTable();
            QVERIFY(saved.addDataSupply(s));
            QVERIFY(saved.saveMap(file, {s->getUid()}, {}));
        }
        QVERIFY(m_model->openMap(file, {}));
        DataSupply *loaded = m_model->getDataSupply(0x00100001);
        QVERIFY(loaded);
        QCOMPARE(int(loaded->getVersion()), 0);
        // Lists the kinds of the loaded supply's next frame requests. It is read before and after
        // the rediscovery so that an unchanged version 0 can be shown to leave the output
        // unchanged too.
        const auto kinds = [loaded] {
            QList<int> list;
            for (const FrameRequest &request : loaded->frameRequests())
                list << int(request.kind);
            return list;
        };
        const QList<int> before = kinds();
        DataSupply *rediscovered = supply(0x00100001, kSupplyAddress, QStringLiteral("V:2.0"));
        rediscovered->setVersion(2);
        // The rediscovery reports version 2 with a new version string. The string is taken in
        // every row; the version is taken only in the plain-port rows.
        m_builder->handleDiscoveredNVU(rediscovered);
        QCOMPARE(m_model->getDataSupplies().size(), 1);
        QCOMPARE(loaded->getVersionString(), QStringLiteral("V:2.0"));
        QTEST(int(loaded->getVersion()), "expected");
        QCOMPARE(loaded->getMode(), mode);
        // When the version stays 0, the frame the supply would send must also stay exactly as it
        // was.
        if (expected == 0)
            QCOMPARE(kinds(), before);
        // Saving and reopening checks that the kept version, the mode and the port types all
        // survive a round trip through a second file.
        QVERIFY(m_model->saveMap(again, {loaded->getUid()}, {}));
        MapModel reopened;
        QVERIFY(reopened.openMap(again, {}));
        const DataSupply *kept = reopened.getDataSupply(0x00100001);
        QVERIFY(kept);
        QTEST(int(kept->getVersion()), "expected");
        QCOMPARE(kept->getMode(), mode);
        QList<int> keptTypes;
        for (int i = 0; i < kept->getPortCount(); ++i)
            keptTypes << kept->getPortType(i);
        QCOMPARE(keptTypes, portTypes);
    }

    // A read reply of "Protocol Version" 0 is judged by the ports the
    // supply has when it arrives: a discovered supply whose device reported
    // an sACN or Art-Net port takes 0, the version that streams that port; one
    // with only plain ports keeps the version it was discovered with, also
    // when such a port is reported only after the version. A map file's sACN
    // or Art-Net output sent at version 2 takes the 0 its device reports.
    void replyOfVersion0ReachesOnlyPlainSupplies_data()
    {
        using Kind = FrameRequest::Kind;
        // Mode 0 means the supply arrives by discovery. Any other value builds a map file with one
        // light, so that supply enters through openMap.
        QTest::addColumn<int>("mode"); // 0: discovered, else a map file's supply of that mode
        QTest::addColumn<PortTypes>("portTypes");
        QTest::addColumn<bool>("portsFirst");
        QTest::addColumn<int>("expected");
        // The kinds of request the next frame holds once the reply has been handled. An empty list
        // means that supply sends nothing.
        QTest::addColumn<QList<int>>("frame"); // the request kinds of the next frame
        const int portOut = int(Kind::PortOut);
        QTest::newRow("plain ports") << 0 << PortTypes{{1, 1}, {2, 3}} << true << 2
                                     << QList<int>{portOut, portOut};
        QTest::newRow("sACN port") << 0 << PortTypes{{1, 6}} << true << 0 << QList<int>{int(Kind::SacnData)};
        QTest::newRow("Art-Net port beside a plain one")
            << 0 << PortTypes{{1, 7}, {2, 1}} << true << 0 << QList<int>{int(Kind::ArtNetData)};
        // The reply arrives while the supply has no ports yet, so it is judged as plain: the
        // version stays 2 and the sACN port, reported later, is sent as a plain port output.
        QTest::newRow("sACN port reported after the version")
            << 0 << PortTypes{{1, 6}} << false << 2 << QList<int>{portOut};
        QTest::newRow("map file's sACN output")
            << int(ModelConstants::kModeSacn) << PortTypes{{1, 6}} << true << 0 << QList<int>{int(Kind::SacnData)};
        // A map-file Art-Net output with only a plain port takes the reported 0, and is then
        // expected to produce no frame requests at all.
        QTest::newRow("map file's Art-Net output, plain port")
            << int(ModelConstants::kModeArtNet) << PortTypes{{1, 1}} << true << 0 << QList<int>{};
    }

    // The Protocol Version reply is answered with "0" in every row. Only the ports present when it
    // arrives decide whether the version drops to 0.
    void replyOfVersion0ReachesOnlyPlainSupplies()
    {
        QFETCH(int, mode);
        QFETCH(PortTypes, portTypes);
        QFETCH(bool, portsFirst);
        // The reply names the supply both by address and by serial text; both match the supply
        // built below.
        const auto reply = [this] {
            m_builder->handleQueryResult(kSupplyAddress, QStringLiteral("00100001"), QStringLiteral("Protocol Version"),
                                         QStringLiteral("0"));
        };
        if (mode == 0) {
            // Discovered at version 2; its ports and fixtures come in their
            // own replies.
            DataSupply *found = supply(0x00100001, kSupplyAddress);
            found->setVersion(2);
            m_builder->handleDiscoveredNVU(found);
            QVERIFY(m_model->getDataSupply(0x00100001));
            // For the row with portsFirst false, the reply is sent before the supply has any
            // ports.
            if (!portsFirst)
                reply();
            // Ports and one placeholder fixture follow in their own replies, as a live discovery
            // would deliver them.
            m_builder->handleDiscoveredNVUPorts(kSupplyAddress, portTypes);
            m_builder->handleDiscoveredFixtures(kSupplyAddress, placeholders(1));
        } else {
            // A map file's supply with its ports and a light, at version 2.
            QTemporaryDir dir;
            const QString file = dir.filePath(QStringLiteral("site.map"));
            {
                MapModel saved;
                auto *s = new DataSupply(mode);
                s->setUid(0x00100001);
                s->setSerialNumber(0x00100001);
                s->setIpAddress(QHostAddress(kSupplyAddress));
                s->setVersion(2);
                s->setPortCount(int(portTypes.size()));
                int index = 0;
                // QMap iterates ports in ascending port number, so index 0 is always the lowest
                // port whatever the row lists first.
                for (auto it = portTypes.constBegin(); it != portTypes.constEnd(); ++it, ++index) {
                    s->setPortNumber(index, it.key());
                    s->setPortType(index, it.value());
                }
                s->buildPortIndexTable();
                QVERIFY(saved.addDataSupply(s));
                Light *l = light(0x0C000001, 0);
                l->setDataSupplyUid(s->getUid());
                QVERIFY(saved.addLight(l));
                // The light is linked both ways, the light to its supply uid and the supply to the
                // light uid, before both are saved.
                s->addLight(l->getUid());
                QVERIFY(saved.saveMap(file, {s->getUid()}, {l->getUid()}));
            }
            QVERIFY(m_model->openMap(file, {}));
        }
        DataSupply *known = m_model->getDataSupply(0x00100001);
        QVERIFY(known);
        // Both branches must reach this point at version 2; only the reply below may change it.
        QCOMPARE(int(known->getVersion()), 2);
        if (portsFirst)
            reply();
        // The reply is always stored as a property, whether or not it changes the version.
        QCOMPARE(known->getProperty(QStringLiteral("Protocol Version")), QStringLiteral("0"));
        QTEST(int(known->getVersion()), "expected");
        QList<int> kinds;
        for (const FrameRequest &request : known->frameRequests())
            kinds << int(request.kind);
        QTEST(kinds, "frame");
    }

    // With no model set, every handed-over object must still be destroyed, and no change or state
    // signal may be emitted.
    void nothingWithoutModel()
    {
        m_builder->setMapModel(nullptr);
        QSignalSpy changes(m_builder.get(), &MapBuilder::signalMapModelChange);
        QSignalSpy states(m_builder.get(), &MapBuilder::signalDeviceStateChanged);
        QPointer<DataSupply> s = supply(0x00100001, kSupplyAddress);
        m_builder->handleDiscoveredNVU(s);
        QVERIFY(s.isNull());
        QList<Light *> lights = placeholders(2);
        // QPointers are taken before the call because the builder may destroy the lights. They
        // read null afterwards only if the lights were deleted.
        QList<QPointer<Light>> watched(lights.begin(), lights.end());
        m_builder->handleDiscoveredFixtures(kSupplyAddress, lights);
        for (const QPointer<Light> &l : watched)
            QVERIFY(l.isNull());
        m_builder->handleQueryResult(kSupplyAddress, QStringLiteral("00100001"), QStringLiteral("Name"), "x");
        // Replies and read ends with no model must likewise emit nothing.
        m_builder->handleDeviceReadEnd(QStringLiteral("00100001"), 2);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(states.count(), 0);
    }

    // The ports reply replaces the supply's port list outright. The earlier count of 4 drops to
    // the two ports reported, kept in reply order.
    void portsFromTheReply()
    {
        DataSupply *s = addSupply(kSupplySerial, kSupplyAddress);
        s->setPortCount(4);
        m_builder->handleDiscoveredNVUPorts(kSupplyAddress, {{1, 1}, {2, 6}});
        QCOMPARE(s->getPortCount(), 2);
        QCOMPARE(s->getPortNumber(0), quint8(1));
        QCOMPARE(s->getPortType(0), quint8(1));
        QCOMPARE(s->getPortNumber(1), quint8(2));
        QCOMPARE(s->getPortType(1), quint8(6));
        // The builder rebuilds the port index table from the new ports, so it is not empty
        // afterwards.
        QCOMPARE(s->getPortIndexTable().isEmpty(), false);
        // An address no supply has changes nothing.
        m_builder->handleDiscoveredNVUPorts(kOtherAddress, {{1, 1}});
        QCOMPARE(s->getPortCount(), 2);
    }

    // ---------------------------------------------------------------- lights

    void placeholderUids_data()
    {
        // A placeholder uid below 10000 is renumbered to (supply serial << 16) + uid; with serial
        // 1, uid 9999 becomes 65536 + 9999 = 75535. A uid of 10000 is kept as it is.
        QTest::addColumn<quint64>("uid");
        QTest::addColumn<quint64>("expected");
        QTest::addColumn<bool>("renumbered");
        QTest::newRow("9999") << quint64(9999) << quint64(75535) << true;
        QTest::newRow("257") << quint64(257) << quint64(65536 + 257) << true;
        QTest::newRow("0") << quint64(0) << quint64(65536) << true;
        QTest::newRow("10000") << quint64(10000) << quint64(10000) << false;
    }
    // The supply's DMX Address 11 shifts a renumbered light at channel 3 by 11 - 1 = 10, to 13. A
    // light that was not renumbered stays at 3.
    void placeholderUids()
    {
        QFETCH(quint64, uid);
        QFETCH(quint64, expected);
        QFETCH(bool, renumbered);
        // The DMX Address is set on the supply before the fixtures arrive, so it applies while
        // they are being placed.
        addSupply(kSupplySerial, kSupplyAddress, {{PropertyNames::kDmxAddress, QStringLiteral("11")}});
        QSignalSpy states(m_builder.get(), &MapBuilder::signalDeviceStateChanged);
        m_builder->handleDiscoveredFixtures(kSupplyAddress, {light(uid, 3)});
        Light *l = m_model->getLight(expected);
        QVERIFY(l);
        QCOMPARE(l->getSerialNumber(), expected);
        QCOMPARE(l->getDataSupplyUid(), kSupplySerial);
        // The light is listed on its supply under the uid it has after renumbering.
        QVERIFY(m_model->getDataSupply(kSupplySerial)->getLightUids().contains(expected));
        // Only renumbered lights get the supply's corrections and state 5.
        QCOMPARE(l->getChannel(), renumbered ? 13 : 3);
        QCOMPARE(uidsOf(states, MapBuilder::kStateRenumbered), renumbered ? QList<quint64>{expected} : QList<quint64>{});
    }

    void startChannels_data()
    {
        using namespace PropertyNames;
        // Supply properties given as alternating name and value. Each row lists the start channels
        // of the three placeholders that should follow from them.
        QTest::addColumn<QStringList>("properties");   // name, value, name, value, ...
        QTest::addColumn<QList<int>>("expected");
        QTest::addColumn<QString>("chemistry");         // the lights' "LED Chemistry" afterwards, "-" for none
        QTest::newRow("none") << QStringList() << QList<int>{0, 3, 6} << "-";
        // The 4-Ch In/Out mode widens each light to 4 channels unless a connected chemistry of RGB
        // brings it back to 3.
        QTest::newRow("4-Ch In/Out") << QStringList{kDidezoZovuMode, kFourInOut} << QList<int>{0, 4, 8} << "-";
        QTest::newRow("4-Ch In/Out, connected RGB")
            << QStringList{kDidezoZovuMode, kFourInOut, "Connected LED Chemistry", "RGB"} << QList<int>{0, 3, 6}
            << "RGB";
        QTest::newRow("4-Ch In/Out, connected RGBW")
            << QStringList{kDidezoZovuMode, kFourInOut, "Connected LED Chemistry", "RGBW"} << QList<int>{0, 4, 8}
            << "RGBW";
        QTest::newRow("4-Ch In/Out, connected RGBA")
            << QStringList{kDidezoZovuMode, kFourInOut, "Connected LED Chemistry", "RGBA"} << QList<int>{0, 4, 8}
            << "RGBA";
        QTest::newRow("3-Ch In/4-Ch Out") << QStringList{kDidezoZovuMode, kThreeInFourOut} << QList<int>{0, 3, 6}
                                          << "-";
        QTest::newRow("16 bit") << QStringList{kResolution, kSixteenBit} << QList<int>{0, 6, 12} << "-";
        QTest::newRow("8 bit") << QStringList{kResolution, kEightBit} << QList<int>{0, 3, 6} << "-";
        // DMX Address n shifts every light by n - 1. Address 10 moves 16-bit lights at 0, 6 and 12
        // to 9, 15 and 21.
        QTest::newRow("16 bit, address 10")
            << QStringList{kResolution, kSixteenBit, kDmxAddress, "10"} << QList<int>{9, 15, 21} << "-";
        QTest::newRow("16 bit, address 10, base light 2")
            << QStringList{kResolution, kSixteenBit, kDmxAddress, "10", kBaseLightNumber, "2"}
            << QList<int>{15, 21, 27} << "-";
        QTest::newRow("address 1") << QStringList{kDmxAddress, "1"} << QList<int>{0, 3, 6} << "-";
        // The shift is taken modulo 65536. Address 0 gives -1, which becomes 65535; text that is
        // not a number counts as 0 and gives the same.
        QTest::newRow("address 0 adds 65535") << QStringList{kDmxAddress, "0"} << QList<int>{65535, 65538, 65541}
                                              << "-";
        QTest::newRow("address no number adds 65535")
            << QStringList{kDmxAddress, "ten"} << QList<int>{65535, 65538, 65541} << "-";
        // Address 65537 shifts by 65536, which wraps back to 0.
        QTest::newRow("address 65537 wraps") << QStringList{kDmxAddress, "65537"} << QList<int>{0, 3, 6} << "-";
        QTest::newRow("base light 100") << QStringList{kBaseLightNumber, "100"} << QList<int>{300, 303, 306} << "-";
        // The lower-case name does not match the supply property, so no shift is applied.
        QTest::newRow("address matched exactly") << QStringList{"dmx address", "10"} << QList<int>{0, 3, 6} << "-";
        // A connected chemistry without the 4-Ch In/Out mode is copied to the lights but leaves
        // them 3 channels wide.
        QTest::newRow("connected chemistry alone")
            << QStringList{"Connected LED Chemistry", "RGBW"} << QList<int>{0, 3, 6} << "RGBW";
    }
    void startChannels()
    {
        QFETCH(QStringList, properties);
        QFETCH(QList<int>, expected);
        QFETCH(QString, chemistry);
        QHash<QString, QString> table;
        // Pairs are read two at a time; an odd trailing name is ignored.
        for (qsizetype i = 0; i + 1 < properties.size(); i += 2)
            table.insert(properties.at(i), properties.at(i + 1));
        addSupply(kSupplySerial, kSupplyAddress, table);
        m_builder->handleDiscoveredFixtures(kSupplyAddress, placeholders(3));
        QList<Light *> lights;
        // The renumbered uids of the three placeholders are (serial << 16) + 257, 258 and 259.
        for (int i = 1; i <= 3; ++i)
            lights << m_model->getLight((kSupplySerial << 16) + 256 + quint64(i));
        // A missing light would make channelsOf dereference null, so this check has to come first.
        QVERIFY(!lights.contains(nullptr));
        QCOMPARE(channelsOf(lights), expected);
        // A fresh light's chemistry after setLedChemistry(0) is what "-" in a row expects, so the
        // comparison does not depend on one fixed default string.
        Light fresh;
        fresh.setLedChemistry(0);
        const QString untouched = fresh.getProperty(PropertyNames::kLedChemistry);
        for (Light *l : lights) {
            QCOMPARE(l->getProperty(PropertyNames::kLedChemistry), chemistry == "-" ? untouched : chemistry);
            for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
                // Only the resolution and channel-mode properties are expected to be copied to
                // every light; the other supply properties are not checked on the lights.
                if (it.key() == PropertyNames::kResolution || it.key() == PropertyNames::kDidezoZovuMode)
                    QCOMPARE(l->getProperty(it.key()), it.value());
            }
        }
    }

    // The supply's "LED Chemistry" goes to the light, and the channel is the
    // light's own width (after the chemistry took effect) per placeholder.
    void ledChemistryScalesByTheLightsWidth()
    {
        // With RGBW every light is wider than 3 channels. The second light must therefore start at
        // one full RGBW width and the third at two.
        addSupply(kSupplySerial, kSupplyAddress, {{PropertyNames::kLedChemistry, QStringLiteral("RGBW")}});
        m_builder->handleDiscoveredFixtures(kSupplyAddress, placeholders(3));
        Light *second = m_model->getLight((kSupplySerial << 16) + 258);
        QVERIFY(second);
        QCOMPARE(second->getProperty(PropertyNames::kLedChemistry), QStringLiteral("RGBW"));
        // A standalone light with the same chemistry supplies the expected width, so the case
        // needs no fixed channel count.
        Light reference;
        reference.setProperty(PropertyNames::kLedChemistry, QStringLiteral("RGBW"));
        QCOMPARE(second->getChannelCount(), reference.getChannelCount());
        QCOMPARE(second->getChannel(), reference.getChannelCount());
        QCOMPARE(m_model->getLight((kSupplySerial << 16) + 259)->getChannel(), 2 * reference.getChannelCount());
    }

    // The lights of the first supply go left to right 12 units apart, at y 12: x 0, 12 and 24.
    void positions()
    {
        addSupply(kSupplySerial, kSupplyAddress);
        m_builder->handleDiscoveredFixtures(kSupplyAddress, placeholders(3));
        const quint64 base = (kSupplySerial << 16) + 256;
        QCOMPARE(xy(m_model->getLight(base + 1)), qMakePair(0.0, 12.0));
        QCOMPARE(xy(m_model->getLight(base + 2)), qMakePair(12.0, 12.0));
        QCOMPARE(xy(m_model->getLight(base + 3)), qMakePair(24.0, 12.0));
        // Placement sets z to 0 and q3 to 1 on every placed light.
        const LightPosition p = m_model->getLight(base + 3)->getPosition();
        QCOMPARE(p.z, 0.0);
        QCOMPARE(p.q3, 1.0);
        // Lights of another port of the same supply continue to the right.
        m_builder->handleDiscoveredFixtures(kSupplyAddress, placeholders(1, 1));
        // A light of another port on the same supply goes 12 right of the rightmost one, at x 36.
        QCOMPARE(xy(m_model->getLight((kSupplySerial << 16) + 513)), qMakePair(36.0, 12.0));
        // A new supply's first light: leftmost x of the map, 12 below its lowest light.
        m_model->getLight(base + 1)->setPosition({-5, 40});
        addSupply(2, kOtherAddress);
        m_builder->handleDiscoveredFixtures(kOtherAddress, placeholders(2));
        // The new supply starts at the smallest x in the map (-5) and 12 past the largest y (40 +
        // 12 = 52). Its next light goes 12 to the right, at x 7.
        QCOMPARE(xy(m_model->getLight((2ull << 16) + 257)), qMakePair(-5.0, 52.0));
        QCOMPARE(xy(m_model->getLight((2ull << 16) + 258)), qMakePair(7.0, 52.0));
    }

    // A second discovery of the same three lights must not add, move or relist any of them, and
    // the duplicate objects must be destroyed.
    void rediscoveredLightsChangeNothingAndAreReleased()
    {
        DataSupply *s = addSupply(kSupplySerial, kSupplyAddress);
        m_builder->handleDiscoveredFixtures(kSupplyAddress, placeholders(3));
        const QList<quint64> listed = s->getLightUids();
        const quint64 base = (kSupplySerial << 16) + 256;
        const auto before = xy(m_model->getLight(base + 2));
        QSignalSpy states(m_builder.get(), &MapBuilder::signalDeviceStateChanged);
        QList<Light *> again = placeholders(3);
        QList<QPointer<Light>> watched(again.begin(), again.end());
        m_builder->handleDiscoveredFixtures(kSupplyAddress, again);
        for (const QPointer<Light> &l : watched)
            QVERIFY(l.isNull());
        // The model keeps three lights and the supply's list stays in the same order.
        QCOMPARE(m_model->getLights().size(), 3);
        QCOMPARE(s->getLightUids(), listed);
        QCOMPARE(xy(m_model->getLight(base + 2)), before);
        // Even so, every existing uid is announced as renumbered again, in placeholder order.
        QCOMPARE(uidsOf(states, MapBuilder::kStateRenumbered), (QList<quint64>{base + 1, base + 2, base + 3}));
    }

    // A light whose uid another supply's light holds is refused, released,
    // and not listed on its own supply.
    void lightWithAForeignUidIsNotListed()
    {
        addSupply(kSupplySerial, kSupplyAddress);
        m_builder->handleDiscoveredFixtures(kSupplyAddress, {light(0x0A000001, 0)});
        DataSupply *other = addSupply(2, kOtherAddress);
        QPointer<Light> clash = light(0x0A000001, 0);
        // The list carries a null entry beside the clashing light, and the builder must step over
        // it.
        m_builder->handleDiscoveredFixtures(kOtherAddress, {clash, nullptr});
        QVERIFY(clash.isNull());
        QVERIFY(other->getLightUids().isEmpty());
        // The uid stays with the supply that claimed it first.
        QCOMPARE(m_model->getLight(0x0A000001)->getDataSupplyUid(), kSupplySerial);
    }

    void lightsOfAnUnknownSupplyAreReleased()
    {
        addSupply(kSupplySerial, kSupplyAddress);
        QList<Light *> lights = placeholders(4);
        QList<QPointer<Light>> watched(lights.begin(), lights.end());
        QSignalSpy states(m_builder.get(), &MapBuilder::signalDeviceStateChanged);
        // No supply has this address, so every light is destroyed and no state signal is sent.
        m_builder->handleDiscoveredFixtures(kOtherAddress, lights);
        for (const QPointer<Light> &l : watched)
            QVERIFY(l.isNull());
        QVERIFY(m_model->getLights().isEmpty());
        QCOMPARE(states.count(), 0);
        // USB lights of a supply not in the model likewise.
        QList<Light *> usb = {light(0x0B000001, 0)};
        QPointer<Light> watchedUsb = usb.first();
        // A USB discovery for serial 0x55, which no supply in the model has, likewise destroys the
        // lights and starts no read task.
        m_builder->handleDiscoveredUSBFixtures(0x55, 0, usb);
        QVERIFY(watchedUsb.isNull());
        QVERIFY(m_started.isEmpty());
    }

    // Every object a relay hands over is either in the model or gone: after a
    // run of repeated discoveries the live objects are exactly the model's
    // (the sanitizer build checks the rest for leaks at exit).
    // A supply of a map file has the send sizes of the file's lights (24
    // bytes for one light at channel 0); fixtures a discovery adds to it
    // past that size are sent whole in its frames, and are not told as dark.
    void fixturesFoundOnALoadedSupplyAreSent()
    {
        // The supply and one light at channel 0 are saved to a map file, so the loaded supply
        // takes its send sizes from the file.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("site.map"));
        {
            MapModel saved;
            DataSupply *s = supply(kSupplySerial, kSupplyAddress);
            s->setVersion(2);
            QVERIFY(saved.addDataSupply(s));
            Light *l = light(0x0A000001, 0);
            l->setDataSupplyUid(kSupplySerial);
            QVERIFY(saved.addLight(l));
            s->addLight(l->getUid());
            QVERIFY(saved.saveMap(file, {kSupplySerial}, {l->getUid()}));
        }
        QVERIFY(m_model->openMap(file, {}));
        DataSupply *loaded = m_model->findDataSupplyByIp(kSupplyAddress);
        QVERIFY(loaded);
        // For one light at channel 0 the file gives port 0 a send size of 24 bytes.
        QCOMPARE(loaded->getPortSendSize(0), 24);

        // The lights at 100 and 200 lie past the size loaded from the file, so the frame must be
        // extended to carry them.
        m_builder->handleDiscoveredFixtures(kSupplyAddress, {light(0x0A000002, 100), light(0x0A000003, 200)});
        QList<QByteArray> sent;
        // Each port output of the loaded supply is captured, so the frame's size and bytes can be
        // checked.
        connect(loaded, &DataSupply::signalSendPortOut, this,
                [&sent](QString, uint, uchar, ushort, ushort, QByteArray data) { sent.append(data); });
        for (Light *l : loaded->getLights()) {
            // None of the lights may be marked dark, or mixColor would not show up in the frame.
            QCOMPARE(l->darkReason(), Light::DarkReason::None);
            l->mixColor(ZVColor::fromRgb(255, 0, 0), 1);
        }
        // updateLights() must report that it sent, and exactly one port output is expected for the
        // single port.
        QVERIFY(loaded->updateLights());
        QCOMPARE(sent.size(), 1);
        // The frame has grown to the expected 218 bytes, enough to hold the light at channel 200,
        // rather than staying at 24.
        QCOMPARE(sent.first().size(), 200 + 2 + 16);
        // Each light starts at its channel with the full red it was mixed to.
        for (const int channel : {0, 100, 200})
            QCOMPARE(sent.first().mid(channel, 3), QByteArray::fromHex("ff0000"));
    }

    void everyHandedOverObjectIsOwned()
    {
        QList<QPointer<QObject>> handed;
        // Three rounds of the same two supplies, four lights on each, plus two lights for an
        // address no supply has. After the first round everything handed over is a duplicate and
        // must be destroyed.
        for (int round = 0; round < 3; ++round) {
            for (quint64 serial : {quint64(1), quint64(2)}) {
                DataSupply *s = supply(serial, serial == 1 ? kSupplyAddress : kOtherAddress);
                handed << s;
                m_builder->handleDiscoveredNVU(s);
                QList<Light *> lights = placeholders(3);
                // Besides the three placeholders, each supply gets one light with a uid of its
                // own, 0x0A000001 or 0x0A000002, so the model ends with 2 x 4 = 8 lights.
                lights << light(0x0A000000 + serial, 9);
                for (Light *l : lights)
                    handed << l;
                m_builder->handleDiscoveredFixtures(serial == 1 ? kSupplyAddress : kOtherAddress, lights);
            }
            QList<Light *> stray = placeholders(2);
            for (Light *l : stray)
                handed << l;
            m_builder->handleDiscoveredFixtures(QStringLiteral("198.18.0.99"), stray);
        }
        int live = 0;
        for (const QPointer<QObject> &object : handed)
            live += object.isNull() ? 0 : 1;
        QCOMPARE(m_model->getDataSupplies().size(), 2);
        QCOMPARE(m_model->getLights().size(), 8);
        // Only the objects the model kept are still alive: 2 supplies and 8 lights.
        QCOMPARE(live, 2 + 8);
    }

    void usbFixturesAreLoadedAndRead()
    {
        // A supply built in USB mode and given no address; its USB fixtures below refer to it by
        // the serial 0x77.
        auto *usbSupply = new DataSupply(ModelConstants::kModeUsb);
        usbSupply->setUid(0x77);
        usbSupply->setSerialNumber(0x77);
        m_builder->handleDiscoveredNVU(usbSupply);
        QSignalSpy states(m_builder.get(), &MapBuilder::signalDeviceStateChanged);
        // The lights are reported on port 2 at channels 0 and 3 of the USB supply.
        m_builder->handleDiscoveredUSBFixtures(0x77, 2, {light(300, 0), light(0x0C000002, 3)});
        // The uid 300 stays as it is, although a network placeholder with that uid would be
        // renumbered.
        Light *placeholder = m_model->getLight(300);   // USB lights are never renumbered
        QVERIFY(placeholder);
        QCOMPARE(placeholder->getPortNumber(), quint8(2));
        // The placeholder reported at channel 3 ends at 0, and the lights are placed left to right
        // like network ones.
        QCOMPARE(placeholder->getChannel(), 0);
        QCOMPARE(xy(placeholder), qMakePair(0.0, 12.0));
        QCOMPARE(xy(m_model->getLight(0x0C000002)), qMakePair(12.0, 12.0));
        // No state signals are sent for USB fixtures. Instead a single USB_FIXTURE read is started
        // for the five categories.
        QCOMPARE(states.count(), 0);
        QCOMPARE(m_started.size(), 1);
        const StartedTask &task = m_started.first();
        QCOMPARE(task.deviceType, Task::USB_FIXTURE);
        QCOMPARE(task.controlType, Task::READ);
        QCOMPARE(task.categories,
                 (QStringList{"address", "output", "settings", "information", "statistics"}));
        QCOMPARE(task.propertyListId, 0);
        // Each light is listed under its uid as decimal text.
        const QHash<QString, QStringList> expected = {
            {QStringLiteral("300"), {placeholder->getSerialNumberText()}},
            {QString::number(0x0C000002), {m_model->getLight(0x0C000002)->getSerialNumberText()}}};
        QCOMPARE(task.addresses, expected);
    }

    // ---------------------------------------------------------------- replies

    void supplyReply()
    {
        // A reply for the supply's own serial is stored on the supply, then announced as state 1
        // for that serial, with one change carrying the supply's address.
        DataSupply *s = addSupply(0x00100001, kSupplyAddress);
        QSignalSpy states(m_builder.get(), &MapBuilder::signalDeviceStateChanged);
        QSignalSpy changes(m_builder.get(), &MapBuilder::signalMapModelChange);
        m_builder->handleQueryResult(kSupplyAddress, QStringLiteral("00100001"), QStringLiteral("Device Name"),
                                     QStringLiteral("Hall"));
        QCOMPARE(s->getProperty(QStringLiteral("Device Name")), QStringLiteral("Hall"));
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.first().at(0).toULongLong(), quint64(0x00100001));
        QCOMPARE(states.first().at(1).toInt(), 1);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().toString(), kSupplyAddress);
    }

    void unknownSerialChangesNothing()
    {
        addSupply(kSupplySerial, kSupplyAddress);
        m_builder->handleDiscoveredFixtures(kSupplyAddress, {light(0x0A000001, 0)});
        QSignalSpy states(m_builder.get(), &MapBuilder::signalDeviceStateChanged);
        QSignalSpy changes(m_builder.get(), &MapBuilder::signalMapModelChange);
        // Neither a serial that no light has nor text that is not hex may store the property or
        // emit any signal.
        m_builder->handleQueryResult(kSupplyAddress, QStringLiteral("0A000002"), QStringLiteral("Device Name"), "x");
        m_builder->handleQueryResult(kSupplyAddress, QStringLiteral("not hex"), QStringLiteral("Device Name"), "x");
        QCOMPARE(states.count(), 0);
        QCOMPARE(changes.count(), 0);
        QVERIFY(!m_model->getLight(0x0A000001)->hasProperty(QStringLiteral("Device Name")));
    }

    void lightReplyBySerial()
    {
        addSupply(kSupplySerial, kSupplyAddress);
        m_builder->handleDiscoveredFixtures(kSupplyAddress, {light(0x0A00ABCD, 0)});
        QSignalSpy states(m_builder.get(), &MapBuilder::signalDeviceStateChanged);
        QSignalSpy changes(m_builder.get(), &MapBuilder::signalMapModelChange);
        // Serials compare by value: leading zeros and letter case do not matter.
        m_builder->handleQueryResult(kSupplyAddress, QStringLiteral("0000:0a00abcd"),
                                     QStringLiteral("Device Model Description"), QStringLiteral("Cove"));
        Light *l = m_model->getLight(0x0A00ABCD);
        // This property name also becomes the light's display name.
        QCOMPARE(l->getName(), QStringLiteral("Cove"));
        QCOMPARE(l->getProperty(QStringLiteral("Device Model Description")), QStringLiteral("Cove"));
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.first().at(1).toInt(), 1);
        // The change is keyed by the supply's address, not by the light's serial.
        QCOMPARE(changes.first().first().toString(), kSupplyAddress);
    }

    void multiNodeReplies_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        // The stored values for the first node, then for the two further nodes. A DMX Address is
        // spread by the node width: 20, 24 and 28 for 4-channel nodes.
        QTest::addColumn<QStringList>("stored");   // first node, then the further nodes
        QTest::addColumn<bool>("renames");
        QTest::newRow("DMX Address") << "DMX Address" << "20" << QStringList{"20", "24", "28"} << false;
        // The address name matches regardless of case, so lower-case still spreads the addresses
        // over the nodes.
        QTest::newRow("dmx address") << "dmx address" << "20" << QStringList{"20", "24", "28"} << false;
        QTest::newRow("Device Model Description")
            << "Device Model Description" << "Strip" << QStringList{"Strip", "Strip", "Strip"} << true;
        // The lower-case description is stored on every node but does not rename them; only the
        // exact name renames.
        QTest::newRow("device model description")
            << "device model description" << "Strip" << QStringList{"Strip", "Strip", "Strip"} << false;
        QTest::newRow("other") << "Dimming Curve" << "Linear" << QStringList{"Linear", "Linear", "Linear"} << false;
    }
    // A reply to the first node's serial reaches every node of the fixture. The state signal is
    // sent once, for the first node only.
    void multiNodeReplies()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QStringList, stored);
        QFETCH(bool, renames);
        // A fixture with two further nodes, each 4 channels wide.
        Light *first = addMultiNode(0x0A000010, 2, 4);
        QVERIFY(first);
        const QList<Light *> nodes = m_model->getLightNodes(first);
        QCOMPARE(nodes.size(), 2);
        const QString oldName = first->getName();
        QSignalSpy states(m_builder.get(), &MapBuilder::signalDeviceStateChanged);
        m_builder->handleQueryResult(kSupplyAddress, QStringLiteral("0A000010"), name, value);
        QCOMPARE(first->getProperty(name), stored.at(0));
        QCOMPARE(nodes.at(0)->getProperty(name), stored.at(1));
        QCOMPARE(nodes.at(1)->getProperty(name), stored.at(2));
        for (Light *l : {first, nodes.at(0), nodes.at(1)})
            QCOMPARE(l->getName(), renames ? value : oldName);
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.first().at(0).toULongLong(), first->getUid());
    }

    // Three fixtures discovered on one supply, each read as it reports its
    // "DMX Address" (channels 0, 3, 6 when `addresses` is 1, 4, 7).
    QList<Light *> readFixtures(const QStringList &addresses)
    {
        // The supply has no DMX Address, resolution or mode yet, so the first of these that
        // supplyReplies later sends counts as the supply's first setting.
        addSupply(kSupplySerial, kSupplyAddress);
        const QList<quint64> serials = {0x000D0001, 0x000D0002, 0x000D0003};
        m_builder->handleDiscoveredFixtures(kSupplyAddress,
                                            {light(serials[0], 0), light(serials[1], 3), light(serials[2], 6)});
        QList<Light *> lights;
        for (qsizetype i = 0; i < serials.size(); ++i) {
            // serialNumberToString() gives the text form a reply uses, so each reply finds its own
            // fixture.
            m_builder->handleQueryResult(kSupplyAddress, serialNumberToString(serials[i]),
                                         PropertyNames::kDmxAddress, addresses.at(i));
            lights << m_model->getLight(serials[i]);
        }
        return lights;
    }

    // Sends a read reply for the supply itself: its serial, a property name and a value.
    void supplyReplies(const QString &name, const QString &value)
    {
        m_builder->handleQueryResult(kSupplyAddress, serialNumberToString(kSupplySerial), name, value);
    }

    // Fixtures read from the wire move with their supply's settings like any
    // light: "DMX Address" 1 to 101 moves 0, 3, 6 to 100, 103, 106; "8 bit"
    // to "16 bit" moves 6 to 12, and back.
    void readFixturesMoveWithTheSupply_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QList<int>>("moved");
        QTest::newRow("address 1 to 101") << "DMX Address" << "1" << "101" << QList<int>{100, 103, 106};
        QTest::newRow("8 bit to 16 bit") << "Resolution" << "8 bit" << "16 bit" << QList<int>{0, 6, 12};
    }

    // The first reply equals what the lights already follow (address 1, or 8 bit), so it leaves
    // them. A change then moves them, and returning to the first value moves them back.
    void readFixturesMoveWithTheSupply()
    {
        QFETCH(QString, name);
        QFETCH(QString, first);
        QFETCH(QString, value);
        // Reported addresses 1, 4 and 7 put the fixtures at channels 0, 3 and 6.
        const QList<Light *> lights = readFixtures({"1", "4", "7"});
        QVERIFY(!lights.contains(nullptr));
        supplyReplies(name, first);
        QCOMPARE(channelsOf(lights), QList<int>({0, 3, 6}));
        supplyReplies(name, value);
        QTEST(channelsOf(lights), "moved");
        supplyReplies(name, first);
        QCOMPARE(channelsOf(lights), QList<int>({0, 3, 6}));
    }

    // The start-up discovery reads the fixtures and their supply in one
    // task: a setting the supply did not hold before that arrives after the
    // fixtures reported their addresses leaves them there (moving them would
    // double the addresses at 16 bit), though they take its resolution. A
    // later change of that setting moves them.
    void startupKeepsTheReportedAddresses_data()
    {
        // The fixtures report their addresses before the supply's first value arrives. Channels
        // are those addresses minus 1, for example 11, 17 and 23 become 10, 16 and 22.
        QTest::addColumn<QStringList>("addresses"); // the fixtures report
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("bytesPerChannel");
        QTest::addColumn<QString>("later");
        QTest::addColumn<QList<int>>("moved");
        // At 16 bit the first value keeps channels 0, 6 and 12 but doubles the bytes per channel;
        // the later 8 bit moves them to 0, 3 and 6.
        QTest::newRow("resolution")
            << QStringList{"1", "7", "13"} << "Resolution" << "16 bit" << 2 << "8 bit" << QList<int>{0, 3, 6};
        // Address 11 first leaves 10, 16 and 22 as they are; the later change to 21 moves each by
        // 21 - 11 = 10, to 20, 26 and 32.
        QTest::newRow("address")
            << QStringList{"11", "17", "23"} << "DMX Address" << "11" << 1 << "21" << QList<int>{20, 26, 32};
        // Base light 2 first leaves 6, 12 and 18. The later change to 3 moves them by 3 channels,
        // to 9, 15 and 21.
        QTest::newRow("base light number")
            << QStringList{"7", "13", "19"} << "Base Light Number" << "2" << 1 << "3" << QList<int>{9, 15, 21};
        QTest::newRow("channel mode") << QStringList{"1", "5", "9"} << "DidezoZovu Mode" << "4-Ch In/Out" << 1
                                      << "3-Ch In/4-Ch Out" << QList<int>{0, 3, 6};
    }

    // `value` is the supply's first setting and must leave the reported channels in place. `later`
    // is a change and must move them to `moved`.
    void startupKeepsTheReportedAddresses()
    {
        QFETCH(QStringList, addresses);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, later);
        const QList<Light *> lights = readFixtures(addresses);
        QVERIFY(!lights.contains(nullptr));
        const QList<int> reported = channelsOf(lights);
        supplyReplies(name, value);
        QCOMPARE(channelsOf(lights), reported);
        // The first setting still applies its resolution, so the byte width per channel already
        // follows it.
        for (const Light *light : lights)
            QTEST(light->getBytesPerChannel(), "bytesPerChannel");
        supplyReplies(name, later);
        QTEST(channelsOf(lights), "moved");
    }

    // Fixtures that reported 201, 204 and 207, then a map file merged over
    // them that places them at 0, 3 and 6: their channels are the file's
    // now, not their fixtures' reports, so the supply's first "DMX Address"
    // 101 moves them to 100, 103 and 106 as it moves any light.
    void fileMergedOverReportedFixturesMovesWithTheSupply()
    {
        // Reported addresses 201, 204 and 207 give channels 200, 203 and 206.
        const QList<Light *> lights = readFixtures({"201", "204", "207"});
        QVERIFY(!lights.contains(nullptr));
        QCOMPARE(channelsOf(lights), QList<int>({200, 203, 206}));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("site.map"));
        {
            MapModel saved;
            DataSupply *s = supply(kSupplySerial, kSupplyAddress);
            QVERIFY(saved.addDataSupply(s));
            QList<quint64> uids;
            for (const Light *reported : lights) {
                // The file version of each light keeps its uid but is placed at 0, 3 and 6
                // instead.
                Light *l = light(reported->getUid(), int(uids.size()) * 3);
                l->setDataSupplyUid(kSupplySerial);
                QVERIFY(saved.addLight(l));
                s->addLight(l->getUid());
                uids << l->getUid();
            }
            QVERIFY(saved.saveMap(file, {kSupplySerial}, uids));
        }
        // Opening the file merges over the same light objects: the model still holds three lights,
        // and the pointers taken earlier now read the file's channels.
        QVERIFY(m_model->openMap(file, {}));
        QCOMPARE(m_model->getLights().size(), 3);
        QCOMPARE(channelsOf(lights), QList<int>({0, 3, 6}));
        // This is the supply's first DMX Address, yet it shifts the lights by 101 - 1 = 100
        // because their channels come from the file and not from a report.
        supplyReplies(PropertyNames::kDmxAddress, "101");
        QCOMPARE(channelsOf(lights), QList<int>({100, 103, 106}));
    }

    // The further nodes of a multi-node fixture take their addresses from
    // the first node's reply, and again when a read end refreshes or
    // rebuilds them: a first setting of the supply leaves them in place too.
    void reportedAddressReachesTheNodes_data()
    {
        // With 2 further nodes the read end refreshes them in place; with 1 it rebuilds to the 3
        // nodes that 12 pixels in cells of 4 ask for.
        QTest::addColumn<int>("nodes"); // further nodes before the read end; 3 in all are wanted
        QTest::newRow("refreshed") << 2;
        QTest::newRow("rebuilt") << 1;
    }

    void reportedAddressReachesTheNodes()
    {
        QFETCH(int, nodes);
        Light *first = addMultiNode(0x0A000010, nodes, 4);
        QVERIFY(first);
        // Address 20 puts the first node at 19. The read end then sets the further nodes at 23 and
        // 27, 4 channels apart.
        m_builder->handleQueryResult(kSupplyAddress, QStringLiteral("0A000010"), PropertyNames::kDmxAddress, "20");
        m_builder->handleDeviceReadEnd(QStringLiteral("0A000010"), 2);
        const QList<Light *> fixture = QList<Light *>{first} + m_model->getLightNodes(first);
        QCOMPARE(channelsOf(fixture), QList<int>({19, 23, 27}));
        // This first supply setting must not move any node.
        supplyReplies(PropertyNames::kBaseLightNumber, "2");
        QCOMPARE(channelsOf(fixture), QList<int>({19, 23, 27}));
    }

    // A first resolution or channel mode of the supply that arrives after a
    // multi-node fixture reported its address leaves the first node where
    // it is but changes its channel count: the further nodes follow its
    // channels again, as a read end gives them, and no two nodes' bytes
    // overlap. A later change moves every node as the setting gives.
    void keptNodesFollowTheirFirstNode_data()
    {
        // The first setting keeps the first node at 19 and changes only the width, so the further
        // nodes follow at the new width: 8 gives 27 and 35, 3 gives 22 and 25.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QList<int>>("channels");
        QTest::addColumn<QString>("later");
        QTest::addColumn<QList<int>>("moved");
        QTest::newRow("16 bit") << PropertyNames::kResolution << PropertyNames::kSixteenBit
                                << QList<int>{19, 27, 35} << PropertyNames::kEightBit << QList<int>{9, 13, 17};
        QTest::newRow("8 bit") << PropertyNames::kResolution << PropertyNames::kEightBit << QList<int>{19, 23, 27}
                               << PropertyNames::kSixteenBit << QList<int>{38, 46, 54};
        QTest::newRow("3 channels in") << PropertyNames::kDidezoZovuMode << QStringLiteral("3-Ch In/4-Ch Out")
                                       << QList<int>{19, 22, 25} << QStringLiteral("4-Ch In/Out")
                                       << QList<int>{24, 28, 32};
    }

    void keptNodesFollowTheirFirstNode()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, later);
        Light *first = addMultiNode(0x0A000010, 2, 4);
        QVERIFY(first);
        m_builder->handleQueryResult(kSupplyAddress, QStringLiteral("0A000010"), PropertyNames::kDmxAddress, "20");
        m_builder->handleDeviceReadEnd(QStringLiteral("0A000010"), 2);
        const QList<Light *> fixture = QList<Light *>{first} + m_model->getLightNodes(first);
        QCOMPARE(channelsOf(fixture), QList<int>({19, 23, 27}));
        // True while each node's bytes end at or before the next node's start channel, meaning no
        // two nodes share bytes.
        const auto apart = [&fixture] {
            for (qsizetype k = 1; k < fixture.size(); ++k) {
                if (fixture.at(k - 1)->byteImageEnd() > fixture.at(k)->getChannel())
                    return false;
            }
            return true;
        };
        // The first setting of the supply, which must keep the first node where it is.
        supplyReplies(name, value);
        QTEST(channelsOf(fixture), "channels");
        QVERIFY(apart());
        // A later change of the same setting moves every node, and they must still not overlap.
        supplyReplies(name, later);
        QTEST(channelsOf(fixture), "moved");
        QVERIFY(apart());
    }

    // ---------------------------------------------------------------- read and write ends

    void readEndPassesTheStateOn()
    {
        // A read end for a known serial passes its state on unchanged, and a write end does the
        // same. The end for 0x0A0000FF, which no device has, emits nothing, so three signals are
        // expected in call order.
        addSupply(0x00100001, kSupplyAddress);
        m_builder->handleDiscoveredFixtures(kSupplyAddress, {light(0x0A000001, 0)});
        QSignalSpy states(m_builder.get(), &MapBuilder::signalDeviceStateChanged);
        m_builder->handleDeviceReadEnd(QStringLiteral("00100001"), 2);
        m_builder->handleDeviceReadEnd(QStringLiteral("0A000001"), 7);
        m_builder->handleDeviceWriteEnd(QStringLiteral("0A000001"), 2);
        m_builder->handleDeviceReadEnd(QStringLiteral("0A0000FF"), 2);
        QCOMPARE(states.count(), 3);
        QCOMPARE(states.at(0), (QList<QVariant>{quint64(0x00100001), 2}));
        QCOMPARE(states.at(1), (QList<QVariant>{quint64(0x0A000001), 7}));
        QCOMPARE(states.at(2), (QList<QVariant>{quint64(0x0A000001), 2}));
    }

    // The fixture already has the 2 further nodes that 12 pixels in cells of 4 ask for, so the
    // read end keeps the same node objects and updates them.
    void nodesRefreshedWhenTheCountFits()
    {
        Light *first = addMultiNode(0x0A000010, 2, 4);
        QVERIFY(first);
        // The first node is moved to channel 10 after discovery, so the refresh must read its
        // current channel.
        first->setChannel(10);
        first->setProperty(QStringLiteral("Dimming Curve"), QStringLiteral("Square"));
        const QList<Light *> nodes = m_model->getLightNodes(first);
        QSignalSpy states(m_builder.get(), &MapBuilder::signalDeviceStateChanged);
        m_builder->handleDeviceReadEnd(QStringLiteral("0A000010"), 2);
        QCOMPARE(m_model->getLightNodes(first), nodes);
        // Each node's DMX Address is its channel plus 1: node 1 at 10 + 4 = 14 stores 15, and node
        // 2 at 18 stores 19.
        QCOMPARE(nodes.at(0)->getProperty(PropertyNames::kDmxAddress), QStringLiteral("15"));
        QCOMPARE(nodes.at(1)->getProperty(PropertyNames::kDmxAddress), QStringLiteral("19"));
        QCOMPARE(nodes.at(0)->getChannel(), 14);
        // Properties of the first node are copied onto the further nodes.
        QCOMPARE(nodes.at(1)->getProperty(QStringLiteral("Dimming Curve")), QStringLiteral("Square"));
        // Each refreshed node is announced as state 5 in node order, and the first node's own
        // state 2 comes last.
        QCOMPARE(uidsOf(states, 5), (QList<quint64>{nodes.at(0)->getUid(), nodes.at(1)->getUid()}));
        QCOMPARE(states.last(), (QList<QVariant>{first->getUid(), 2}));
    }

    void nodesRebuilt_data()
    {
        // The wanted node count in each row is pixels divided by cells: 12/4 = 3 and 6/2 = 3. A
        // cell count of 0 wants a single node.
        QTest::addColumn<int>("nodes");     // further nodes before
        QTest::addColumn<int>("cells");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("wanted");    // nodes in all afterwards
        QTest::newRow("2 of 3") << 1 << 4 << 12 << 3;
        QTest::newRow("4 of 3") << 3 << 4 << 12 << 3;
        QTest::newRow("cells 0") << 2 << 0 << 12 << 1;
        QTest::newRow("6 pixels of 2") << 0 << 2 << 6 << 3;
    }
    void nodesRebuilt()
    {
        QFETCH(int, nodes);
        QFETCH(int, cells);
        QFETCH(int, pixels);
        QFETCH(int, wanted);
        Light *first = addMultiNode(0x0A000010, nodes, 4, cells, pixels);
        QVERIFY(first);
        // A light of the same supply to the right of the fixture.
        m_builder->handleDiscoveredFixtures(kSupplyAddress, {light(0x0A0000FF, 40)});
        Light *neighbour = m_model->getLight(0x0A0000FF);
        const double neighbourX = neighbour->getPosition().x;
        const double firstX = first->getPosition().x;
        // The neighbour sits one step of 12 past the fixture's nodes + 1 lights.
        QCOMPARE(neighbourX, firstX + 12.0 * (nodes + 1));
        const QList<Light *> old = m_model->getLightNodes(first);
        QList<quint64> oldUids;
        for (Light *l : old)
            oldUids << l->getUid();
        QSignalSpy states(m_builder.get(), &MapBuilder::signalDeviceStateChanged);
        // The node count here does not match the wanted count, so the read end replaces every
        // further node instead of refreshing it.
        m_builder->handleDeviceReadEnd(QStringLiteral("0A000010"), 2);

        const QList<Light *> rebuilt = m_model->getLightNodes(first);
        QCOMPARE(rebuilt.size(), wanted - 1);
        QList<quint64> created;
        for (int i = 0; i < rebuilt.size(); ++i) {
            Light *node = rebuilt.at(i);
            // Rebuilt nodes get fresh uids and node ids, keep the fixture serial and supply, and
            // follow the first node 4 channels and 12 units apart.
            QVERIFY(!oldUids.contains(node->getUid()));
            QVERIFY(!node->getNodeId().isNull());
            QCOMPARE(node->getSerialNumber(), first->getSerialNumber());
            QCOMPARE(node->getDataSupplyUid(), kSupplySerial);
            QCOMPARE(node->getChannel(), first->getChannel() + 4 * (i + 1));
            QCOMPARE(node->getPosition().x, firstX + 12.0 * (i + 1));
            QVERIFY(m_model->getDataSupply(kSupplySerial)->getLightUids().contains(node->getUid()));
            created << node->getUid();
        }
        // The old nodes are removed from the model.
        for (const quint64 uid : oldUids)
            QVERIFY(!m_model->getLight(uid));
        // The neighbour moved left for every deleted node and right for every new one.
        QCOMPARE(neighbour->getPosition().x, neighbourX + 12.0 * (wanted - 1 - nodes));
        // Each new node is announced as state 5 in creation order, and the first node's state 2
        // comes last.
        QCOMPARE(uidsOf(states, 5), created);
        QCOMPARE(states.last(), (QList<QVariant>{first->getUid(), 2}));
    }

    // A device-given pixel count asks for as many nodes as fit in one port's
    // channels, and no more: beyond that the fixture stays one node.
    void nodeCountBoundedByOnePort_data()
    {
        // Cells are 1 in every row, so the pixel count is the node count asked for. The request is
        // refused when count x pixels exceeds kMaxNodeChannels.
        QTest::addColumn<int>("nodes");     // further nodes before
        QTest::addColumn<int>("count");     // channels per node
        QTest::addColumn<int>("pixels");    // with a cell count of 1
        QTest::addColumn<int>("wanted");    // nodes in all afterwards
        // The largest node counts that still fit at 4 and at 8 channels per node.
        const int bound = MapBuilder::kMaxNodeChannels / 4;
        const int bound16 = MapBuilder::kMaxNodeChannels / 8;
        QTest::newRow("0 pixels") << 0 << 4 << 0 << 1;
        QTest::newRow("1 pixel") << 0 << 4 << 1 << 1;
        QTest::newRow("the bound") << 0 << 4 << bound << bound;
        QTest::newRow("the bound + 1") << 0 << 4 << bound + 1 << 1;
        QTest::newRow("65535") << 0 << 4 << 65535 << 1;
        QTest::newRow("65535 with nodes") << 2 << 4 << 65535 << 1;
        // A map stored with more nodes than one port holds loses them all.
        QTest::newRow("65535 with 300 stored nodes") << 300 << 4 << 65535 << 1;
        QTest::newRow("16-bit bound") << 0 << 8 << bound16 << bound16;
        QTest::newRow("16-bit bound + 1") << 0 << 8 << bound16 + 1 << 1;
    }
    void nodeCountBoundedByOnePort()
    {
        QFETCH(int, nodes);
        QFETCH(int, count);
        QFETCH(int, pixels);
        QFETCH(int, wanted);
        Light *first = addMultiNode(0x0A000010, nodes, count, 1, pixels);
        QVERIFY(first);
        // A neighbour at channel 400, used to check that the removed or added nodes shift the map
        // to the right.
        m_builder->handleDiscoveredFixtures(kSupplyAddress, {light(0x0A0000FF, 400)});
        Light *neighbour = m_model->getLight(0x0A0000FF);
        const double neighbourX = neighbour->getPosition().x;
        const double firstX = first->getPosition().x;
        // A refused request must log a warning naming the fixture and the asked-for count, and
        // ignoreMessage makes it required here. For example 4 x 65535 exceeds any port, so the
        // fixture is kept as one node.
        const bool refused = count * pixels > MapBuilder::kMaxNodeChannels;
        if (refused) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Fixture 0A000010 .* asks for %1 "
                                                                                 "nodes.*kept as one node$")
                                                                      .arg(pixels)));
        }
        m_builder->handleDeviceReadEnd(QStringLiteral("0A000010"), 2);

        const QList<Light *> built = m_model->getLightNodes(first);
        // The model then holds the wanted nodes plus the neighbour, and the supply lists the same
        // number.
        QCOMPARE(built.size(), wanted - 1);
        QCOMPARE(m_model->getLights().size(), qsizetype(wanted + 1));
        QCOMPARE(m_model->getDataSupply(kSupplySerial)->getLightUids().size(), qsizetype(wanted + 1));
        for (int i = 0; i < built.size(); ++i) {
            QCOMPARE(built.at(i)->getChannel(), first->getChannel() + count * (i + 1));
            QCOMPARE(built.at(i)->getPosition().x, firstX + 12.0 * (i + 1));
        }
        // The last built node's channels must still end within kMaxNodeChannels.
        if (!built.isEmpty())
            QVERIFY(built.last()->getChannel() + count <= MapBuilder::kMaxNodeChannels);
        // The first node never moves; only the neighbour shifts, by 12 for each node added or
        // removed.
        QCOMPARE(first->getPosition().x, firstX);
        QCOMPARE(neighbour->getPosition().x, neighbourX + 12.0 * (wanted - 1 - nodes));
    }

    // ---------------------------------------------------------------- task starters

    void taskStarters()
    {
        const QStringList categories{"address", "output"};
        // Twelve calls, of which the three with empty lists (ids 10, 11 and 12) start nothing,
        // leaving nine recorded tasks.
        m_builder->discoverAndReadAll(categories, 3);
        m_builder->discoverAndReadDevices({}, categories, 1, 4);
        m_builder->discoverAndReadDevices({"198.18.0.2", "198.18.0.3"}, categories, 0, 5);
        // Fixtures on USB and on the network are split into two tasks, USB_FIXTURE and FIXTURE,
        // that share list id 6.
        m_builder->discoverAndReadFixtures({"USB_Device", "198.18.0.2"}, categories, 6);
        m_builder->discoverAndReadFixtures({"198.18.0.2"}, categories, 7);
        m_builder->readDevices({{"USB_Device", "0000:00000077"}}, categories, 8);
        // Reads are grouped by address. The USB entry becomes a CONTROLLER read and both network
        // serials go into one ALL read, each keeping the text it was given.
        m_builder->readDevices({{"198.18.0.2", "00100001"}, {"USB_Device", "77"}, {"198.18.0.2", "0A000001"}},
                               categories, 9);
        m_builder->readUsbFixtures({}, categories, 10);
        m_builder->readDevices({}, categories, 11);
        m_builder->discoverAndReadFixtures({}, categories, 12);

        struct Expected
        {
            QHash<QString, QStringList> addresses;
            Task::DeviceType device;
            Task::DeviceControlType control;
            int id;
        };
        // In this order: all discovery, supply discovery with no addresses, controllers by
        // address, the two fixture tasks, and the three reads.
        const QList<Expected> expected = {
            {{}, Task::ALL, Task::DISCOVER_AND_READ, 3},
            {{}, Task::NVU, Task::DISCOVER_AND_READ, 4},
            {{{"198.18.0.2", {}}, {"198.18.0.3", {}}}, Task::CONTROLLER, Task::DISCOVER_AND_READ, 5},
            {{{"USB_Device", {}}}, Task::USB_FIXTURE, Task::DISCOVER_AND_READ, 6},
            {{{"198.18.0.2", {}}}, Task::FIXTURE, Task::DISCOVER_AND_READ, 6},
            {{{"198.18.0.2", {}}}, Task::FIXTURE, Task::DISCOVER_AND_READ, 7},
            {{{"USB_Device", {"0000:00000077"}}}, Task::CONTROLLER, Task::READ, 8},
            {{{"USB_Device", {"77"}}}, Task::CONTROLLER, Task::READ, 9},
            {{{"198.18.0.2", {"00100001", "0A000001"}}}, Task::ALL, Task::READ, 9},
        };
        QCOMPARE(m_started.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(m_started.at(i).addresses, expected.at(i).addresses);
            QCOMPARE(m_started.at(i).deviceType, expected.at(i).device);
            QCOMPARE(m_started.at(i).controlType, expected.at(i).control);
            QCOMPARE(m_started.at(i).propertyListId, expected.at(i).id);
            // Every task is given the categories exactly as passed.
            QCOMPARE(m_started.at(i).categories, categories);
        }
    }

    // ---------------------------------------------------------------- placement helpers

    void edgePositions()
    {
        // With no lights the edge is a default-constructed position.
        QCOMPARE(MapBuilder::findLightsEdgePosition({}, true), LightPosition());
        Light a, b, c;
        a.setPosition({5, -3});
        b.setPosition({-2, 7});
        c.setPosition({9, 1});
        // The right edge takes the largest x and the left edge the smallest; both take the largest
        // y, here 7.
        const LightPosition right = MapBuilder::findLightsEdgePosition({&a, &b, &c}, true);
        const LightPosition left = MapBuilder::findLightsEdgePosition({&a, &b, &c}, false);
        QCOMPARE(qMakePair(right.x, right.y), qMakePair(9.0, 7.0));
        QCOMPARE(qMakePair(left.x, left.y), qMakePair(-2.0, 7.0));
        // A supply with no lights, such as 42, starts at x 0, y 12.
        QCOMPARE(m_builder->nextLightPosition(42), (LightPosition{0, 12}));
    }

    void shifting()
    {
        // Three lights at x 0, 12 and 24 on one supply.
        addSupply(kSupplySerial, kSupplyAddress);
        m_builder->handleDiscoveredFixtures(kSupplyAddress, placeholders(3));
        const quint64 base = (kSupplySerial << 16) + 256;
        // Lights at or past x 12 move right by 12 and the light at x 0 stays, giving 0, 24 and 36.
        m_builder->shiftLightsRight(kSupplySerial, LightPosition{12, 0});
        QCOMPARE(xy(m_model->getLight(base + 1)).first, 0.0);
        QCOMPARE(xy(m_model->getLight(base + 2)).first, 24.0);
        QCOMPARE(xy(m_model->getLight(base + 3)).first, 36.0);
        // Lights at or past x 24 move left by 12, giving 12 and 24, and y stays 12.
        m_builder->shiftLightsLeft(kSupplySerial, LightPosition{24, 0});
        QCOMPARE(xy(m_model->getLight(base + 2)).first, 12.0);
        QCOMPARE(xy(m_model->getLight(base + 3)).first, 24.0);
        QCOMPARE(xy(m_model->getLight(base + 3)).second, 12.0);
        // A serial with no supply moves nothing.
        m_builder->shiftLightsLeft(99, LightPosition{0, 0});   // no such supply
        QCOMPARE(xy(m_model->getLight(base + 1)).first, 0.0);
    }
};

// No GUI is needed, since the builder and model are driven without windows.
QTEST_GUILESS_MAIN(TestMapBuilder)
#include "tst_mapbuilder.moc"

#include "datasupply.h"
#include "dictionaryresources.h"
#include "light.h"
#include "mapmodel.h"
#include "modelconstants.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <utility>

// The data supply: port tables, the frame's send requests by protocol
// version and mode, the immediate fill, and re-addressing of its lights.
namespace {

using namespace ModelConstants;

// Every send request of a supply as one line, in emission order.
class SendRecorder : public QObject
{
public:
    explicit SendRecorder(DataSupply *supply)
    {
        connect(supply, &DataSupply::signalSendDmxFrame, this,
                [this](QString ip, ushort start, ushort timer, QByteArray data) {
                    add(QStringLiteral("dmx %1 %2 %3").arg(ip).arg(start).arg(timer), data);
                });
        connect(supply, &DataSupply::signalSendBroadcastDmxFrame, this,
                [this](uint universe, ushort start, ushort timer, QByteArray data) {
                    add(QStringLiteral("bdmx %1 %2 %3").arg(universe).arg(start).arg(timer), data);
                });
        connect(supply, &DataSupply::signalSendPortOut, this,
                [this](QString ip, uint universe, uchar port, ushort flags, ushort start, QByteArray data) {
                    add(QStringLiteral("portout %1 %2 %3 %4 %5").arg(ip).arg(universe, 0, 16).arg(port)
                            .arg(flags, 0, 16).arg(start, 0, 16), data);
                });
        connect(supply, &DataSupply::signalSendBroadcastPortOut, this,
                [this](uint universe, uchar port, ushort flags, ushort start, QByteArray data) {
                    add(QStringLiteral("bportout %1 %2 %3 %4").arg(universe, 0, 16).arg(port).arg(flags, 0, 16)
                            .arg(start, 0, 16), data);
                });
        connect(supply, &DataSupply::signalSendSACNData, this,
                [this](QString ip, QByteArray data) { add(QStringLiteral("sacn %1").arg(ip), data); });
        connect(supply, &DataSupply::signalSendArtNetData, this,
                [this](QString ip, QByteArray data) { add(QStringLiteral("artnet %1").arg(ip), data); });
        connect(supply, &DataSupply::signalSendBufferByUSBPortIndex, this,
                [this](qulonglong serial, int index, QByteArray data) {
                    add(QStringLiteral("usb %1 %2").arg(serial, 0, 16).arg(index), data);
                });
    }

    QStringList lines;
    QList<QByteArray> data;

private:
    void add(const QString &line, const QByteArray &bytes)
    {
        lines.append(line + QStringLiteral(" [%1]").arg(bytes.size()));
        data.append(bytes);
    }
};

struct Installation
{
    MapModel model;
    DataSupply *supply = nullptr;

    explicit Installation(int mode)
    {
        supply = new DataSupply(mode);
        supply->setUid(0x100);
        supply->setSerialNumber(0xABCD);
        supply->setIpAddress(QHostAddress("198.18.0.20"));
        model.addDataSupply(supply);
    }

    Light *light(quint64 uid, int channel, quint8 port = 0)
    {
        auto *light = new Light();
        light->setUid(uid);
        light->setDataSupplyUid(supply->getUid());
        light->setPortNumber(port);
        light->setChannel(channel);
        model.addLight(light);
        supply->addLight(uid);
        return light;
    }
};

// The supply of a row of the request tables (version, missing, lightPort,
// portType): ports numbered 1 and 3, both of the row's type, and one light
// at channel 0 on the row's port, with the sizes a map load computes.
Light *setUpRequestRow(Installation &site)
{
    QFETCH(int, version);
    QFETCH(bool, missing);
    QFETCH(int, lightPort);
    QFETCH(int, portType);
    DataSupply *supply = site.supply;
    supply->setPortCount(2);
    supply->setPortNumber(1, 3);
    supply->setPortType(0, quint8(portType));
    supply->setPortType(1, quint8(portType));
    supply->buildPortIndexTable();
    supply->setVersion(quint16(version));
    supply->setMissing(missing);
    Light *light = site.light(1, 0, quint8(lightPort));
    supply->computePortSizes();
    return light;
}
constexpr quint64 kDescribedSerial = 0x00100001;

// A supply with three lights at channels 0, 3 and 6, saved to a map file
// and opened again through the model's file load: every light then holds the
// "DMX Address" its channel gives. The supply is at protocol version 2 and,
// with `settings`, holds "DMX Address" 1 and "Resolution" "8 bit".
struct LoadedMap
{
    QTemporaryDir dir;
    MapModel model;
    DataSupply *supply = nullptr;
    QList<Light *> lights;

    explicit LoadedMap(bool settings)
    {
        const QString path = dir.filePath(QStringLiteral("site.map"));
        {
            Installation site(kModeVyrexUnicast);
            // A serial the device descriptions know: the file keeps the
            // properties they name.
            site.supply->setSerialNumber(kDescribedSerial);
            site.supply->setVersion(2);
            if (settings) {
                site.supply->setProperty("DMX Address", "1");
                site.supply->setProperty("Resolution", "8 bit");
            }
            for (quint64 uid = 1; uid <= 3; ++uid)
                site.light(uid, int(uid - 1) * 3);
            if (!site.model.saveMap(path, site.model.getDataSupplies().keys(), site.model.getLights().keys()))
                return;
        }
        if (!model.openMap(path, {}))
            return;
        supply = model.getDataSupply(0x100);
        for (quint64 uid = 1; uid <= 3; ++uid)
            lights.append(model.getLight(uid));
    }

    bool loaded() const
    {
        return supply && !lights.contains(nullptr)
            && std::all_of(lights.cbegin(), lights.cend(), [](const Light *light) {
                   return light->getProperty("DMX Address") == QString::number(light->getChannel() + 1);
               });
    }

    QList<int> channels() const
    {
        QList<int> list;
        for (const Light *light : lights)
            list.append(light->getChannel());
        return list;
    }
};

} // namespace

class TestDataSupply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        registerDeviceDescriptionResources();
        registerPropertyMapResources();
    }

    void defaults()
    {
        DataSupply supply(kModeVyrexUnicast);
        QCOMPARE(supply.getPortCount(), 1);
        QCOMPARE(supply.getPortNumber(0), quint8(1));
        QCOMPARE(supply.getPortType(0), quint8(1));
        QCOMPARE(supply.getPortSendSize(0), 512);
        QCOMPARE(supply.getPortIndexTable(), QList<quint8>({0}));
        QCOMPARE(supply.getIpAddress(), QStringLiteral("0.0.0.0"));
        QCOMPARE(supply.getName(), QStringLiteral("New DataSupply"));
        QCOMPARE(supply.getDMXBufSize(), 12);
        QCOMPARE(supply.getDmxAddress(), 1u);
        QCOMPARE(DataSupply(kModeUsb).getIpAddress(), QStringLiteral("USB_Device"));
        QVERIFY(DataSupply(kModeUsb).isUsb());
    }

    void outputTable_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<int>("lightPort"); // 0-based port of the one light
        QTest::addColumn<int>("secondPortType");
        QTest::addColumn<QStringList>("expected");

        // Ports: index 0 number 1 (flags 0x12345), index 1 number 3 (flags 4).
        // The light at channel 0 (3 channels) makes its port's send size 24.
        QTest::newRow("v0 USB: every port buffer")
            << 0 << kModeUsb << false << 0 << 1 << QStringList{"usb abcd 0 [24]", "usb abcd 1 [0]"};
        QTest::newRow("v0 other: sACN and Art-Net ports only")
            << 0 << kModeVyrexUnicast << false << 0 << 6 << QStringList{"sacn 198.18.0.20 [0]"};
        QTest::newRow("v0 other: no streamed port, nothing")
            << 0 << kModeVyrexUnicast << false << 0 << 3 << QStringList{};
        QTest::newRow("v1 broadcast: whole first buffer with the universe")
            << 1 << kModeVyrexBroadcast << false << 2 << 1 << QStringList{"bdmx 7 0 0 [512]"};
        QTest::newRow("v1 broadcast missing: nothing")
            << 1 << kModeVyrexBroadcast << true << 0 << 1 << QStringList{};
        QTest::newRow("v1 unicast: send size of port 1")
            << 1 << kModeVyrexUnicast << false << 0 << 1 << QStringList{"dmx 198.18.0.20 0 0 [24]"};
        QTest::newRow("v1 unicast, send size 0: nothing")
            << 1 << kModeVyrexUnicast << false << 2 << 1 << QStringList{};
        QTest::newRow("v1 unicast missing: nothing")
            << 1 << kModeVyrexUnicast << true << 0 << 1 << QStringList{};
        QTest::newRow("v2 broadcast: every port, whole buffers")
            << 2 << kModeVyrexBroadcast << false << 0 << 3
            << QStringList{"bportout ffffffff 1 2345 0 [512]", "bportout ffffffff 3 4 fff0 [512]"};
        QTest::newRow("v3 broadcast missing: nothing")
            << 3 << kModeVyrexBroadcast << true << 0 << 3 << QStringList{};
        QTest::newRow("v2 unicast: ports with a send size")
            << 2 << kModeVyrexUnicast << false << 0 << 3 << QStringList{"portout 198.18.0.20 ffffffff 1 2345 0 [24]"};
        QTest::newRow("v3 unicast missing: still sent")
            << 3 << kModeVyrexUnicast << true << 2 << 3 << QStringList{"portout 198.18.0.20 ffffffff 3 4 fff0 [24]"};
        QTest::newRow("v4: nothing") << 4 << kModeVyrexUnicast << false << 0 << 1 << QStringList{};
    }

    void outputTable()
    {
        QFETCH(int, version);
        QFETCH(int, mode);
        QFETCH(bool, missing);
        QFETCH(int, lightPort);
        QFETCH(int, secondPortType);
        Installation site(mode);
        DataSupply *supply = site.supply;
        supply->setPortCount(2);
        supply->setPortNumber(1, 3);
        supply->setPortType(1, quint8(secondPortType));
        supply->setPortFlags(0, 0x12345);
        supply->setPortFlags(1, 4);
        supply->buildPortIndexTable();
        supply->setVersion(quint16(version));
        supply->setUniverse(7);
        supply->setMissing(missing);
        Light *light = site.light(1, 0, quint8(lightPort));
        supply->computePortSizes();
        SendRecorder recorder(supply);
        light->mixColor(ZVColor::fromRgb(255, 0, 0), 1);
        QVERIFY(supply->updateLights());
        QTEST(recorder.lines, "expected");
    }

    // Whether a light is said to get data is what the frame gives it: its
    // colour reaches a request of a forwarded kind (a DMX frame, a port
    // output to a single supply, a USB buffer) exactly when sendsLightDataOf
    // says so, for every version, mode, port and port type. Broadcast, sACN
    // and Art-Net requests reach no device.
    void sendsLightDataOfAgreesWithTheFrame_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<int>("lightPort"); // 0-based; 0 is index 0, 2 index 1, 5 no port
        QTest::addColumn<int>("portType"); // of the light's port
        const QList<int> modes{kModeUsb, kModeVyrexUnicast, kModeVyrexBroadcast};
        const QList<int> types{kPortTypeDefault, kPortTypeAlternate, kPortTypeSacn, kPortTypeArtNet};
        for (int version = 0; version <= 5; ++version)
            for (const int mode : modes)
                for (const bool missing : {false, true})
                    for (const int port : {0, 2, 5})
                        for (const int type : types)
                            QTest::addRow("v%d mode %d missing %d port %d type %d", version, mode, int(missing),
                                          port, type)
                                << version << mode << missing << port << type;
    }

    void sendsLightDataOfAgreesWithTheFrame()
    {
        QFETCH(int, mode);
        Installation site(mode);
        DataSupply *supply = site.supply;
        Light *light = setUpRequestRow(site);
        SendRecorder recorder(supply);
        light->mixColor(ZVColor::fromRgb(255, 0, 0), 1);
        const bool said = supply->sendsLightDataOf(light);
        supply->updateLights();
        bool sent = false;
        for (qsizetype i = 0; i < recorder.lines.size(); ++i) {
            const bool forwarded = recorder.lines.at(i).startsWith(QStringLiteral("dmx "))
                                   || recorder.lines.at(i).startsWith(QStringLiteral("portout "))
                                   || recorder.lines.at(i).startsWith(QStringLiteral("usb "));
            sent = sent || (forwarded && recorder.data.at(i).startsWith(char(255)));
        }
        QCOMPARE(said, sent);
    }

    // The frame emits exactly the requests frameRequests lists, in order,
    // each with its byte count.
    void frameEmitsItsListedRequests_data() { sendsLightDataOfAgreesWithTheFrame_data(); }

    void frameEmitsItsListedRequests()
    {
        QFETCH(int, mode);
        Installation site(mode);
        DataSupply *supply = site.supply;
        setUpRequestRow(site);
        SendRecorder recorder(supply);
        supply->updateLights();
        const FrameRequests requests = supply->frameRequests();
        // The recorder's line of each kind of request.
        const auto lineStart = [](FrameRequest::Kind kind) {
            switch (kind) {
            case FrameRequest::Kind::DmxFrame: return QStringLiteral("dmx ");
            case FrameRequest::Kind::BroadcastDmxFrame: return QStringLiteral("bdmx ");
            case FrameRequest::Kind::PortOut: return QStringLiteral("portout ");
            case FrameRequest::Kind::BroadcastPortOut: return QStringLiteral("bportout ");
            case FrameRequest::Kind::SacnData: return QStringLiteral("sacn ");
            case FrameRequest::Kind::ArtNetData: return QStringLiteral("artnet ");
            case FrameRequest::Kind::UsbBuffer: return QStringLiteral("usb ");
            }
            return QString();
        };
        QCOMPARE(recorder.lines.size(), requests.size());
        for (qsizetype i = 0; i < requests.size(); ++i) {
            QVERIFY2(recorder.lines.at(i).startsWith(lineStart(requests.at(i).kind)), qPrintable(recorder.lines.at(i)));
            QCOMPARE(recorder.data.at(i).size(), requests.at(i).byteCount);
        }
    }

    // Send sizes computed when a map file was loaded know only the lights of
    // the file: a light added or moved past them since is still sent whole,
    // with the size a load would give it now. A port that lost its lights
    // keeps its size, and one with none still sends nothing.
    void framesCoverLightsPastTheComputedSizes_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("channel"); // where the change puts a light of port 1
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("v2, light added at 100") << 2 << "added" << 100
                                                << QStringList{"portout 198.18.0.20 ffffffff 1 0 0 [118]"};
        QTest::newRow("v2, light moved to 300") << 2 << "moved" << 300
                                                << QStringList{"portout 198.18.0.20 ffffffff 1 0 0 [318]"};
        QTest::newRow("v2, light moved to the last channels")
            << 2 << "moved" << 509 << QStringList{"portout 198.18.0.20 ffffffff 1 0 0 [512]"};
        QTest::newRow("v1, light added at 40") << 1 << "added" << 40
                                               << QStringList{"dmx 198.18.0.20 0 0 [58]"};
        QTest::newRow("v2, light moved within the size") << 2 << "moved" << 12
                                                         << QStringList{"portout 198.18.0.20 ffffffff 1 0 0 [24]"};
        QTest::newRow("v2, light removed") << 2 << "removed" << 0
                                           << QStringList{"portout 198.18.0.20 ffffffff 1 0 0 [24]"};
    }

    void framesCoverLightsPastTheComputedSizes()
    {
        QFETCH(int, version);
        QFETCH(QString, change);
        QFETCH(int, channel);
        Installation site(kModeVyrexUnicast);
        DataSupply *supply = site.supply;
        supply->setVersion(quint16(version));
        supply->setPortCount(2);
        Light *first = site.light(1, 0);
        supply->computePortSizes();
        QCOMPARE(supply->getPortSendSize(0), 24);
        QCOMPARE(supply->getPortSendSize(1), 0);
        Light *changed = first;
        if (change == "added") {
            changed = site.light(2, channel);
        } else if (change == "moved") {
            first->setChannel(channel);
        } else {
            supply->removeLight(first->getUid());
            site.light(2, 6);
            changed = nullptr;
        }
        SendRecorder recorder(supply);
        if (changed) {
            QCOMPARE(changed->darkReason(), Light::DarkReason::None);
            changed->mixColor(ZVColor::fromRgb(255, 0, 0), 1);
        }
        QVERIFY(supply->updateLights());
        QTEST(recorder.lines, "expected");
        if (changed)
            QCOMPARE(recorder.data.at(0).mid(changed->getChannel(), 1), QByteArray(1, char(255)));
        // The computed sizes themselves stay as the load gave them.
        QCOMPARE(supply->getPortSendSize(0), 24);
    }

    // A stored send size stays what the port sends while every light written
    // into the port ends within it, whatever the last channel + 16 margin
    // would give; only a light whose bytes pass the size grows the request,
    // to what a load would compute now (at most 512). A light at 100 gives
    // the port 118; moved to 103 (bytes end at 106) it is still sent with 118.
    void framesGrowOnlyForALightPastTheSize_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QList<int>>("loaded"); // channels of port 1's lights at the load
        QTest::addColumn<int>("storedSize");
        QTest::addColumn<int>("movedTo"); // where the last of them goes after the load
        QTest::addColumn<int>("sent");
        QTest::newRow("v2, 100 to 103") << 2 << QList<int>{100} << 118 << 103 << 118;
        QTest::newRow("v1, 100 to 103") << 1 << QList<int>{100} << 118 << 103 << 118;
        QTest::newRow("v2, 100 to 115, ends at the size") << 2 << QList<int>{100} << 118 << 115 << 118;
        QTest::newRow("v2, 100 to 116, one byte past") << 2 << QList<int>{100} << 118 << 116 << 134;
        QTest::newRow("v2, 100 to 0") << 2 << QList<int>{100} << 118 << 0 << 118;
        QTest::newRow("v2, 0 and 100, 100 to 110") << 2 << QList<int>{0, 100} << 118 << 110 << 118;
        QTest::newRow("v2, 0 and 100, 100 to 200") << 2 << QList<int>{0, 100} << 118 << 200 << 218;
        QTest::newRow("v2, 0 to 21, at least 24") << 2 << QList<int>{0} << 24 << 21 << 24;
        QTest::newRow("v2, 0 to 22, past 24") << 2 << QList<int>{0} << 24 << 22 << 40;
        QTest::newRow("v2, 495 to 509, the whole buffer") << 2 << QList<int>{495} << 512 << 509 << 512;
        QTest::newRow("v2, 480 to 509, capped at 512") << 2 << QList<int>{480} << 498 << 509 << 512;
    }

    void framesGrowOnlyForALightPastTheSize()
    {
        QFETCH(int, version);
        QFETCH(QList<int>, loaded);
        QFETCH(int, movedTo);
        Installation site(kModeVyrexUnicast);
        DataSupply *supply = site.supply;
        supply->setVersion(quint16(version));
        QList<Light *> lights;
        for (qsizetype i = 0; i < loaded.size(); ++i)
            lights.append(site.light(quint64(i + 1), loaded.at(i)));
        supply->computePortSizes();
        QTEST(supply->getPortSendSize(0), "storedSize");
        Light *moved = lights.last();
        moved->setChannel(movedTo);
        SendRecorder recorder(supply);
        for (Light *light : std::as_const(lights)) {
            QCOMPARE(light->darkReason(), Light::DarkReason::None);
            light->mixColor(ZVColor::fromRgb(255, 0, 0), 1);
        }
        QVERIFY(supply->updateLights());
        QCOMPARE(recorder.data.size(), 1);
        QTEST(int(recorder.data.first().size()), "sent");
        for (const Light *light : std::as_const(lights))
            QCOMPARE(recorder.data.first().mid(light->getChannel(), 3), QByteArray::fromHex("ff0000"));
        const FrameRequests requests = supply->frameRequests();
        QCOMPARE(requests.size(), 1);
        QTEST(requests.first().byteCount, "sent");
        QTEST(supply->getPortSendSize(0), "storedSize");
    }

    void frameWritesTheLightsAndResetsThem()
    {
        Installation site(kModeVyrexUnicast);
        site.supply->setVersion(2);
        Light *a = site.light(1, 0);
        Light *b = site.light(2, 3);
        site.supply->computePortSizes();
        SendRecorder recorder(site.supply);
        a->mixColor(ZVColor::fromRgb(1, 2, 3), 1);
        b->mixColor(ZVColor::fromRgb(4, 5, 6), 1);
        QVERIFY(site.supply->updateLights());
        QCOMPARE(recorder.data.size(), 1);
        QCOMPARE(recorder.data[0], QByteArray::fromHex("010203040506") + QByteArray(18, 0));
        QCOMPARE(a->getColor().alphaF(), 0.0); // reset after the write
        // The next frame starts from zeroed buffers: an unmixed light writes black.
        QVERIFY(site.supply->updateLights());
        QCOMPARE(recorder.data[1], QByteArray(24, 0));
    }

    void heldFrameIsNeverWrittenOver()
    {
        // A receiver still holding a frame keeps its bytes; once every
        // receiver let go, the next frame is written into the same bytes.
        Installation site(kModeVyrexUnicast);
        site.supply->setVersion(2);
        Light *a = site.light(1, 0);
        site.supply->computePortSizes();
        QByteArray received;
        connect(site.supply, &DataSupply::signalSendPortOut, this,
                [&](QString, uint, uchar, ushort, ushort, QByteArray data) { received = data; });
        const auto frame = [&](const ZVColor &colour) {
            a->mixColor(colour, 1);
            return site.supply->updateLights() ? std::exchange(received, QByteArray()) : QByteArray();
        };
        const QByteArray first = frame(ZVColor::fromRgb(1, 2, 3));
        QByteArray second = frame(ZVColor::fromRgb(4, 5, 6));
        QCOMPARE(first, QByteArray::fromHex("010203") + QByteArray(21, 0));
        QCOMPARE(second, QByteArray::fromHex("040506") + QByteArray(21, 0));
        QVERIFY(first.constData() != second.constData());
        const char *secondBytes = second.constData();
        second = QByteArray(); // the last receiver of the second frame lets go
        const QByteArray third = frame(ZVColor::fromRgb(7, 8, 9));
        QCOMPARE(third, QByteArray::fromHex("070809") + QByteArray(21, 0));
        QCOMPARE(third.constData(), secondBytes);
        QCOMPARE(first, QByteArray::fromHex("010203") + QByteArray(21, 0));
    }

    void lightThatStopsWritingLeavesZeros_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QByteArray>("secondPort1"); // the first port's bytes in the second frame
        const QByteArray stillB = QByteArray(3, 0) + QByteArray::fromHex("040506") + QByteArray(18, 0);
        QTest::newRow("colour invalid") << "invalid" << stillB;
        QTest::newRow("address moved") << "moved"
                                       << QByteArray(3, 0) + QByteArray::fromHex("040506") + QByteArray(3, 0)
                                              + QByteArray::fromHex("010203") + QByteArray(12, 0);
        QTest::newRow("port changed") << "port" << stillB;
        QTest::newRow("removed") << "removed" << stillB;
        QTest::newRow("same colour again") << "same"
                                           << QByteArray::fromHex("010203040506") + QByteArray(18, 0);
    }

    void lightThatStopsWritingLeavesZeros()
    {
        // Two frames of one colour each; between them light a stops writing
        // where it wrote (or writes the same again): its old channels are zero.
        QFETCH(QString, change);
        QFETCH(QByteArray, secondPort1);
        Installation site(kModeVyrexUnicast);
        site.supply->setVersion(2);
        site.supply->setPortCount(2);
        Light *a = site.light(1, 0);
        Light *b = site.light(2, 3);
        Light *c = site.light(3, 6, 1);
        site.supply->computePortSizes();
        SendRecorder recorder(site.supply);
        const ZVColor colourA = ZVColor::fromRgb(1, 2, 3);
        const ZVColor colourB = ZVColor::fromRgb(4, 5, 6);
        a->mixColor(colourA, 1);
        b->mixColor(colourB, 1);
        c->mixColor(colourB, 1);
        QVERIFY(site.supply->updateLights());
        QCOMPARE(recorder.data.size(), 2);
        QCOMPARE(recorder.data[1].left(9), QByteArray(6, 0) + QByteArray::fromHex("040506"));
        QCOMPARE(recorder.data[0], QByteArray::fromHex("010203040506") + QByteArray(18, 0));
        if (change == "invalid") {
            // A refused intensity leaves the colour invalid.
            a->mixColor(colourA, 1);
            a->setIntensity(2.0);
            QVERIFY(!a->isColorValid());
        } else if (change == "moved") {
            a->setChannel(9);
            a->mixColor(colourA, 1);
        } else if (change == "port") {
            a->setPortNumber(1);
            a->mixColor(colourA, 1);
        } else if (change == "removed") {
            site.supply->removeLight(a->getUid());
        } else {
            a->mixColor(colourA, 1);
        }
        b->mixColor(colourB, 1);
        c->mixColor(colourB, 1);
        QVERIFY(site.supply->updateLights());
        QCOMPARE(recorder.data.size(), 4);
        QCOMPARE(recorder.data[2], secondPort1);
        const QByteArray portTwoStart = change == "port" ? QByteArray::fromHex("010203") : QByteArray(3, 0);
        QCOMPARE(recorder.data[3].left(9), portTwoStart + QByteArray(3, 0) + QByteArray::fromHex("040506"));
    }

    void frameWithoutLightsOrPorts()
    {
        Installation site(kModeVyrexUnicast);
        QVERIFY(!site.supply->updateLights());
        site.light(1, 0);
        site.supply->setPortCount(0);
        QVERIFY(!site.supply->updateLights());
        Installation usb(kModeUsb);
        usb.supply->setVersion(0);
        QVERIFY(usb.supply->updateLights()); // USB sends without lights
    }

    void portIndexTableMapsNumbers()
    {
        Installation site(kModeVyrexUnicast);
        DataSupply *supply = site.supply;
        supply->setPortCount(2);
        supply->setPortNumber(1, 3);
        supply->buildPortIndexTable();
        QCOMPARE(supply->getPortIndexTable(), QList<quint8>({0, 0, 1}));
        supply->setVersion(2);
        // Port 2 is no port of the supply: its light lands in port 1's buffer.
        Light *onTwo = site.light(1, 6, 1);
        Light *onThree = site.light(2, 0, 2);
        Light *beyond = site.light(3, 9, 7); // outside the table: skipped
        supply->computePortSizes();
        SendRecorder recorder(supply);
        onTwo->mixColor(ZVColor::fromRgb(9, 9, 9), 1);
        onThree->mixColor(ZVColor::fromRgb(8, 8, 8), 1);
        beyond->mixColor(ZVColor::fromRgb(255, 0, 0), 1);
        supply->updateLights();
        QCOMPARE(recorder.lines, QStringList({"portout 198.18.0.20 ffffffff 1 0 0 [24]",
                                              "portout 198.18.0.20 ffffffff 3 0 0 [24]"}));
        QCOMPARE(recorder.data[0].mid(6, 3), QByteArray(3, 9));
        QCOMPARE(recorder.data[1].left(3), QByteArray(3, 8));
        // The skipped light was not reset: the next frame's colour of the same
        // priority is averaged with the one it holds.
        beyond->mixColor(ZVColor::fromRgb(0, 0, 255), 1);
        QCOMPARE(beyond->getColor().red(), 128);
        QCOMPARE(beyond->getColor().blue(), 128);
    }

    void portTypes_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("startCode");
        QTest::newRow("1") << 1 << 1 << 1 << 0;
        QTest::newRow("3 alternate start code") << 1 << 3 << 3 << 0xFFF0;
        QTest::newRow("6 keeps the start code") << 3 << 6 << 6 << 0xFFF0;
        QTest::newRow("7 keeps the start code") << 1 << 7 << 7 << 0;
        QTest::newRow("2") << 3 << 2 << 2 << 0;
        QTest::newRow("0 becomes 2") << 3 << 0 << 2 << 0;
        QTest::newRow("9 becomes 2") << 3 << 9 << 2 << 0;
    }

    void portTypes()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        DataSupply supply(kModeVyrexUnicast);
        supply.setPortType(0, quint8(first));
        supply.setPortType(0, quint8(second));
        QTEST(int(supply.getPortType(0)), "type");
        QTEST(int(supply.getPortStartCode(0)), "startCode");
        supply.setPortType(5, 3); // no such port: nothing
        QCOMPARE(supply.getPortCount(), 1);
    }

    void allPortsType3()
    {
        DataSupply supply(kModeVyrexUnicast);
        QVERIFY(!supply.allPortsType3());
        supply.setPortCount(2);
        supply.setPortType(0, 3);
        QVERIFY(!supply.allPortsType3());
        supply.setPortType(1, 3);
        QVERIFY(supply.allPortsType3());
        supply.setPortCount(0);
        QVERIFY(!supply.allPortsType3());
    }

    void portNumberZeroIsOne()
    {
        DataSupply supply(kModeVyrexUnicast);
        supply.setPortNumber(0, 0);
        QCOMPARE(supply.getPortNumber(0), quint8(1));
    }

    void portSendSizes_data()
    {
        QTest::addColumn<QList<int>>("channels");
        QTest::addColumn<int>("size");
        QTest::newRow("no light") << QList<int>{} << 0;
        QTest::newRow("last channel below 24") << QList<int>{0, 3} << 24;
        QTest::newRow("last channel 23") << QList<int>{21} << 24;
        QTest::newRow("last channel 24") << QList<int>{22} << 40;
        QTest::newRow("last channel + 16") << QList<int>{98, 10} << 116;
        QTest::newRow("capped at 512") << QList<int>{505} << 512;
    }

    void portSendSizes()
    {
        QFETCH(QList<int>, channels);
        Installation site(kModeVyrexUnicast);
        quint64 uid = 1;
        for (const int channel : channels)
            site.light(uid++, channel);
        site.supply->computePortSizes();
        QTEST(site.supply->getPortSendSize(0), "size");
    }

    void dmxBufSizeOnlyRises()
    {
        DataSupply supply(kModeVyrexUnicast);
        supply.setDMXBufSize(300);
        supply.setDMXBufSize(100);
        QCOMPARE(supply.getDMXBufSize(), 300);
    }

    void addressMovesTheLights()
    {
        Installation site(kModeVyrexUnicast);
        QList<Light *> lights = {site.light(1, 0), site.light(2, 3), site.light(3, 6)};
        site.supply->setProperty("DMX Address", "1");
        QSignalSpy moved(site.supply, &DataSupply::updatedLightProperty);
        QSignalSpy changed(site.supply, &DataSupply::updatedDataSupplyProperty);
        site.supply->setProperty("DMX Address", "101");
        QCOMPARE(lights[0]->getChannel(), 100);
        QCOMPARE(lights[1]->getChannel(), 103);
        QCOMPARE(lights[2]->getChannel(), 106);
        QCOMPARE(moved.count(), 3);
        QCOMPARE(moved.at(1), QVariantList({quint64(2), QString("DMX Address"), QString("104")}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(site.supply->getDmxAddress(), 101u);
        // The same value again changes nothing.
        site.supply->setProperty("dmx address", "101");
        site.supply->setProperty("DMX Address", "101");
        QCOMPARE(changed.count(), 2); // the lower-case name is another entry
        QCOMPARE(lights[0]->getChannel(), 100);
    }

    void resolutionMovesTheLights()
    {
        Installation site(kModeVyrexUnicast);
        Light *light = site.light(1, 6);
        site.supply->setProperty("Resolution", "8 bit");
        QCOMPARE(light->getChannel(), 6);
        site.supply->setProperty("Resolution", "16 bit");
        QCOMPARE(light->getChannel(), 12);
        QCOMPARE(light->getProperty("Resolution"), QStringLiteral("16 bit"));
        QCOMPARE(light->getBytesPerChannel(), 2);
        site.supply->setProperty("Resolution", "8 bit");
        QCOMPARE(light->getChannel(), 6);
        QCOMPARE(light->getBytesPerChannel(), 1);
    }

    // A change of a setting the supply already holds moves every light as
    // the setting gives, also one holding a "DMX Address" of its own (every
    // light of a map file does) and one whose fixture reported it.
    void laterChangesMoveEveryLight_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<int>("fixtureChannel"); // from channel 9 ("DMX Address" 10)
        QTest::addColumn<int>("placedChannel");  // from channel 6
        for (const bool reported : {false, true}) {
            const char *how = reported ? "reported" : "held";
            QTest::addRow("resolution, %s", how) << "Resolution" << "8 bit" << "16 bit" << reported << 18 << 12;
            QTest::addRow("address, %s", how) << "DMX Address" << "1" << "11" << reported << 19 << 16;
            QTest::addRow("base light number, %s", how) << "Base Light Number" << "0" << "2" << reported << 15 << 12;
            QTest::addRow("channel mode, %s", how)
                << "DidezoZovu Mode" << "3-Ch In/4-Ch Out" << "4-Ch In/Out" << reported << 12 << 8;
        }
    }

    void laterChangesMoveEveryLight()
    {
        QFETCH(QString, name);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, reported);
        Installation site(kModeVyrexUnicast);
        site.supply->setProperty(name, before);
        Light *fixture = site.light(1, 0);
        fixture->setProperty("DMX Address", "10");
        fixture->setAddressReported(reported);
        Light *placed = site.light(2, 6);
        QSignalSpy moved(site.supply, &DataSupply::updatedLightProperty);
        site.supply->setProperty(name, after);
        QTEST(fixture->getChannel(), "fixtureChannel");
        QTEST(placed->getChannel(), "placedChannel");
        QCOMPARE(moved.count(), 2);
        QCOMPARE(moved.at(0), QVariantList({quint64(1), QString("DMX Address"),
                                            QString::number(fixture->getChannel() + 1)}));
    }

    // A setting the supply did not hold before (a discovery's read may bring
    // it after the fixtures reported their addresses) leaves the lights
    // whose fixtures reported their address where they are; lights that only
    // hold an address, as those of a map file, move as the setting gives.
    void firstSettingKeepsReportedAddresses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<QList<int>>("channels"); // from "DMX Address" 1 and 7
        for (const bool reported : {false, true}) {
            const char *how = reported ? "reported" : "held";
            const auto moved = [reported](const QList<int> &channels) {
                return reported ? QList<int>{0, 6} : channels;
            };
            QTest::addRow("resolution 16 bit, %s", how) << "Resolution" << "16 bit" << reported << moved({0, 12});
            QTest::addRow("resolution 8 bit, %s", how) << "Resolution" << "8 bit" << reported << moved({0, 6});
            QTest::addRow("address, %s", how) << "DMX Address" << "11" << reported << moved({10, 16});
            QTest::addRow("base light number, %s", how) << "Base Light Number" << "2" << reported << moved({6, 12});
            QTest::addRow("channel mode, %s", how) << "DidezoZovu Mode" << "4-Ch In/Out" << reported << moved({0, 6});
        }
    }

    // A first setting also announces every light's "DMX Address" as it would
    // when it moves them all: a light it leaves in place is announced with
    // the channel it keeps, so that the device list shows the same.
    void firstSettingKeepsReportedAddresses()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(bool, reported);
        Installation site(kModeVyrexUnicast);
        const QList<Light *> lights = {site.light(1, 0), site.light(2, 0)};
        lights[0]->setProperty("DMX Address", "1");
        lights[1]->setProperty("DMX Address", "7");
        for (Light *light : lights)
            light->setAddressReported(reported);
        QSignalSpy announced(&site.model, &MapModel::updatedLightProperty);
        site.supply->setProperty(name, value);
        QTEST(QList<int>({lights[0]->getChannel(), lights[1]->getChannel()}), "channels");
        QList<QVariantList> addresses;
        for (const QVariantList &call : std::as_const(announced)) {
            if (call.at(1).toString() == QStringLiteral("DMX Address"))
                addresses.append(call);
        }
        QList<QVariantList> expected;
        for (const Light *light : lights)
            expected.append({light->getUid(), QString("DMX Address"), QString::number(light->getChannel() + 1)});
        QCOMPARE(addresses, expected);
    }

    // A light whose fixture reported its address still takes a first
    // resolution or channel mode: they decide the bytes sent for it.
    void reportedAddressTakesTheSupplyLayout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("bytesPerChannel");
        QTest::newRow("16 bit") << "Resolution" << "16 bit" << 2;
        QTest::newRow("8 bit") << "Resolution" << "8 bit" << 1;
        QTest::newRow("channel mode") << "DidezoZovu Mode" << "4-Ch In/Out" << 1;
    }

    void reportedAddressTakesTheSupplyLayout()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        Installation site(kModeVyrexUnicast);
        Light *fixture = site.light(1, 0);
        fixture->setProperty("DMX Address", "5");
        fixture->setAddressReported(true);
        site.supply->setProperty(name, value);
        QCOMPARE(fixture->getChannel(), 4);
        QCOMPARE(fixture->getProperty(name), value);
        QTEST(fixture->getBytesPerChannel(), "bytesPerChannel");
    }

    // The worked cases on lights a map file gave their addresses, whether
    // the supply had its settings when saved or takes them the first time.
    void loadedLightsMoveWithTheSupply_data()
    {
        QTest::addColumn<bool>("settings");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QList<int>>("moved");
        QTest::addColumn<QString>("back");
        for (const bool settings : {true, false}) {
            const char *file = settings ? "saved with the supply's settings" : "supply saved without settings";
            QTest::addRow("address 1 to 101, %s", file)
                << settings << "DMX Address" << "101" << QList<int>{100, 103, 106} << "1";
            QTest::addRow("8 bit to 16 bit, %s", file)
                << settings << "Resolution" << "16 bit" << QList<int>{0, 6, 12} << "8 bit";
        }
    }

    void loadedLightsMoveWithTheSupply()
    {
        QFETCH(bool, settings);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, back);
        LoadedMap map(settings);
        QVERIFY(map.loaded());
        // The file keeps the supply's "Resolution" (its "DMX Address" is not
        // written to files).
        QCOMPARE(map.supply->getProperty("Resolution"), settings ? QStringLiteral("8 bit") : QString());
        map.supply->setProperty(name, value);
        QTEST(map.channels(), "moved");
        map.supply->setProperty(name, back);
        QCOMPARE(map.channels(), QList<int>({0, 3, 6}));
    }

    // Red, green and blue lights of a map file: at 16 bit each one's six
    // bytes follow the previous one's, and back at 8 bit its three bytes.
    void resolutionKeepsTheLightsApart()
    {
        LoadedMap map(true);
        QVERIFY(map.loaded());
        const QList<ZVColor> colours = {ZVColor::fromRgb(255, 0, 0), ZVColor::fromRgb(0, 255, 0),
                                        ZVColor::fromRgb(0, 0, 255)};
        SendRecorder sent(map.supply);
        const auto frame = [&] {
            for (qsizetype i = 0; i < map.lights.size(); ++i)
                map.lights[i]->mixColor(colours[i], 1);
            return map.supply->updateLights() && !sent.data.isEmpty() ? sent.data.takeLast() : QByteArray();
        };
        map.supply->setProperty("Resolution", "16 bit");
        QCOMPARE(frame(), QByteArray::fromHex("ffff 0000 0000"    // red at DMX address 1
                                              "0000 ffff 0000"    // green at 7
                                              "0000 0000 ffff")   // blue at 13
                              + QByteArray(6, 0));                // send size 24
        map.supply->setProperty("Resolution", "8 bit");
        QCOMPARE(frame(), QByteArray::fromHex("ff0000"    // red at DMX address 1
                                              "00ff00"    // green at 4
                                              "0000ff")   // blue at 7
                              + QByteArray(15, 0));
    }

    void channelModeMovesTheLights()
    {
        Installation site(kModeVyrexUnicast);
        Light *light = site.light(1, 9);
        site.supply->setProperty("DidezoZovu Mode", "3-Ch In/4-Ch Out");
        QCOMPARE(light->getChannel(), 9);
        site.supply->setProperty("DidezoZovu Mode", "4-Ch In/Out");
        QCOMPARE(light->getChannel(), 12);
        QCOMPARE(light->getProperty("DidezoZovu Mode"), QStringLiteral("4-Ch In/Out"));
        site.supply->setProperty("DidezoZovu Mode", "3-Ch In/4-Ch Out");
        QCOMPARE(light->getChannel(), 9);
    }

    void baseLightNumberMovesTheLights()
    {
        Installation site(kModeVyrexUnicast);
        Light *light = site.light(1, 3);
        site.supply->setProperty("Base Light Number", "2");
        QCOMPARE(light->getChannel(), 9);
        site.supply->setProperty("Base Light Number", "0");
        QCOMPARE(light->getChannel(), 3);
    }

    void protocolVersionAndSoftwareVersion()
    {
        DataSupply supply(kModeVyrexUnicast);
        supply.setProperty("Protocol Version", "Vyrex v3");
        QCOMPARE(supply.getVersion(), quint16(3));
        QSignalSpy updated(&supply, &DataSupply::updatedDataSupply);
        supply.setVersionString("M:Acme T:Supply F:1.2 B:3");
        QCOMPARE(supply.getSoftwareVersion(), QStringLiteral("1.2  V3"));
        supply.setProperty("SFT Version", "SFT-7");
        QCOMPARE(updated.count(), 1);
        QCOMPARE(supply.getSoftwareVersion(), QStringLiteral("SFT-7"));
    }

    // What a device reports as its "Protocol Version" (a read reply, or an
    // edit stored in the model) becomes the supply's version, and the frame
    // takes that version's form; a version above 3 sends nothing. A reported
    // 0 or a text that is no number leaves the version of a network supply
    // with only plain ports as it was (version 0 would silence them); an sACN
    // or Art-Net output, by its mode or a port of type 6 or 7, takes 0, the
    // version that streams those ports. A USB supply keeps the 0 that sends
    // its buffers over USB. The light is on the first port.
    void protocolVersionFromDevice_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("ports"); // port types, numbered 1, 2, ...
        QTest::addColumn<int>("discovered");
        QTest::addColumn<QString>("reported");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QStringList>("frame");
        const QStringList dmx{"dmx 198.18.0.20 0 0 [512]"};
        const QStringList portOut{"portout 198.18.0.20 ffffffff 1 0 0 [512]"};
        const QStringList broadcastPortOut{"bportout ffffffff 1 0 0 [512]"};
        const QStringList sacn{"sacn 198.18.0.20 [512]"};
        const QStringList artNet{"artnet 198.18.0.20 [512]"};
        const QStringList usb{"usb abcd 0 [512]"};
        const QStringList nothing;
        const int network = kModeVyrexUnicast;
        const QList<int> plain{kPortTypeDefault};
        QTest::newRow("network, 0 keeps 2") << network << plain << 2 << "0" << 2 << portOut;
        QTest::newRow("network, empty keeps 2") << network << plain << 2 << "" << 2 << portOut;
        QTest::newRow("network, abc keeps 2") << network << plain << 2 << "abc" << 2 << portOut;
        QTest::newRow("network, 1") << network << plain << 2 << "1" << 1 << dmx;
        QTest::newRow("network, 2") << network << plain << 1 << "2" << 2 << portOut;
        QTest::newRow("network, 3") << network << plain << 2 << "3" << 3 << portOut;
        QTest::newRow("network, 4 sends nothing") << network << plain << 2 << "4" << 4 << nothing;
        QTest::newRow("network, 7 sends nothing") << network << plain << 3 << "7" << 7 << nothing;
        QTest::newRow("network, version 1 by name") << network << plain << 2 << "Vyrex v1" << 1 << dmx;
        QTest::newRow("network, version 3 by name") << network << plain << 2 << "Vyrex v3" << 3 << portOut;
        QTest::newRow("network, 0 keeps 1") << network << plain << 1 << "0" << 1 << dmx;
        QTest::newRow("network, 0 keeps 3") << network << plain << 3 << "0" << 3 << portOut;
        QTest::newRow("network, 255 sends nothing") << network << plain << 3 << "255" << 255 << nothing;
        QTest::newRow("network, no 16-bit number keeps 2") << network << plain << 2 << "65538" << 2 << portOut;
        QTest::newRow("network, alternate port, 0 keeps 2")
            << network << QList<int>{2} << 2 << "0" << 2 << portOut;
        QTest::newRow("broadcast, 0 keeps 2") << int(kModeVyrexBroadcast) << plain << 2 << "0" << 2
                                              << broadcastPortOut;
        QTest::newRow("sACN supply, sACN port, 0") << int(kModeSacn) << QList<int>{6} << 2 << "0" << 0 << sacn;
        QTest::newRow("Art-Net supply, Art-Net port, 0")
            << int(kModeArtNet) << QList<int>{7} << 2 << "0" << 0 << artNet;
        QTest::newRow("sACN supply, plain port, 0") << int(kModeSacn) << plain << 2 << "0" << 0 << nothing;
        QTest::newRow("unicast, sACN port, 0") << network << QList<int>{6} << 2 << "0" << 0 << sacn;
        QTest::newRow("unicast, Art-Net port beside a plain one, 0")
            << network << QList<int>{7, 1} << 3 << "0" << 0 << artNet;
        QTest::newRow("broadcast, Art-Net port, 0")
            << int(kModeVyrexBroadcast) << QList<int>{7} << 1 << "0" << 0 << artNet;
        QTest::newRow("sACN supply, sACN port, no number keeps 2")
            << int(kModeSacn) << QList<int>{6} << 2 << "abc" << 2 << portOut;
        QTest::newRow("sACN supply, sACN port, version 2 by name")
            << int(kModeSacn) << QList<int>{6} << 0 << "Vyrex v2" << 2 << portOut;
        for (const char *reported : {"0", "", "abc", "1", "2", "3", "4", "7"})
            QTest::addRow("USB, %s keeps 0", reported) << kModeUsb << plain << 0 << reported << 0 << usb;
    }

    void protocolVersionFromDevice()
    {
        QFETCH(int, mode);
        QFETCH(QList<int>, ports);
        QFETCH(int, discovered);
        QFETCH(QString, reported);
        QFETCH(int, expected);
        Installation site(mode);
        site.supply->setPortCount(int(ports.size()));
        for (qsizetype i = 0; i < ports.size(); ++i) {
            site.supply->setPortNumber(int(i), quint8(i + 1));
            site.supply->setPortType(int(i), quint8(ports.at(i)));
        }
        site.supply->buildPortIndexTable();
        site.supply->setVersion(quint16(discovered));
        Light *light = site.light(1, 0);
        site.supply->setProperty("Protocol Version", reported);
        QCOMPARE(int(site.supply->getVersion()), expected);
        // The reported text is kept as the device's setting.
        QCOMPARE(site.supply->getProperty("Protocol Version"), reported);
        SendRecorder sent(site.supply);
        light->mixColor(ZVColor::fromRgb(255, 0, 0), 1);
        QVERIFY(site.supply->updateLights());
        QTEST(sent.lines, "frame");
        for (const QByteArray &data : std::as_const(sent.data))
            QCOMPARE(data.left(3), QByteArray::fromHex("ff0000"));
    }

    void usbSupplyKeepsItsVersion()
    {
        // Version 0 sends a USB supply's buffers over USB; a version read from
        // the device must not turn that output into network frames.
        DataSupply supply(kModeUsb);
        supply.setVersion(0);
        for (const QString &reported : {QStringLiteral("2"), QStringLiteral("Vyrex v3"), QStringLiteral("1")}) {
            supply.setProperty("Protocol Version", reported);
            QCOMPARE(supply.getVersion(), quint16(0));
            QCOMPARE(supply.getProperty("Protocol Version"), reported);
        }
    }

    void softwareVersion_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("versionString");
        QTest::addColumn<QString>("expected");
        QTest::newRow("four parts") << kModeVyrexUnicast << "M:Acme T:Supply F:1.2 B:3" << "1.2  V3";
        QTest::newRow("three parts") << kModeVyrexUnicast << "M:Acme  T:Supply\tF:1.2" << "1.2";
        QTest::newRow("two parts") << kModeVyrexUnicast << "M:Acme T:Supply" << "";
        QTest::newRow("empty") << kModeVyrexUnicast << "" << "";
        QTest::newRow("USB keeps the text") << kModeUsb << "M:Acme T:Supply" << "M:Acme T:Supply";
    }

    void softwareVersion()
    {
        QFETCH(int, mode);
        QFETCH(QString, versionString);
        DataSupply supply(mode);
        supply.setVersionString(versionString);
        QTEST(supply.getSoftwareVersion(), "expected");
    }

    void fill_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("v0 on: nothing") << 0 << true << false << QStringList{};
        QTest::newRow("v1 on") << 1 << true << true << QStringList{"dmx 198.18.0.20 0 0 [512]"};
        QTest::newRow("v2 off: universe 0 per port")
            << 2 << false << true
            << QStringList{"portout 198.18.0.20 0 1 0 0 [512]", "portout 198.18.0.20 0 3 0 fff0 [512]"};
        QTest::newRow("v5 off: nothing") << 5 << false << false << QStringList{};
    }

    void fill()
    {
        QFETCH(int, version);
        QFETCH(bool, on);
        Installation site(kModeVyrexUnicast);
        site.supply->setPortCount(2);
        site.supply->setPortNumber(1, 3);
        site.supply->setPortType(1, 3);
        site.supply->setVersion(quint16(version));
        SendRecorder recorder(site.supply);
        const bool sent = on ? site.supply->lightsOn() : site.supply->lightsOff();
        QTEST(sent, "result");
        QTEST(recorder.lines, "expected");
        for (const QByteArray &data : std::as_const(recorder.data))
            QCOMPARE(data, QByteArray(512, char(on ? 255 : 0)));
    }

    void lightList()
    {
        DataSupply supply(kModeVyrexUnicast);
        QSignalSpy updated(&supply, &DataSupply::updatedDataSupply);
        supply.addLight(5);
        supply.addLight(5);
        supply.addLight(6);
        QCOMPARE(supply.getLightUids(), QList<quint64>({5, 6}));
        QCOMPARE(updated.count(), 3);
        supply.removeLight(5);
        QCOMPARE(supply.getLightUids(), QList<quint64>({6}));
        QCOMPARE(updated.count(), 4);
        QVERIFY(supply.getLights().isEmpty()); // no model
        QVERIFY(!supply.setMapModel(nullptr));
    }

    void lightsOnPort()
    {
        Installation site(kModeVyrexUnicast);
        site.light(1, 0, 0);
        site.light(2, 3, 1);
        site.light(3, 6, 1);
        QCOMPARE(site.supply->getLightCountOnPort(1), 1);
        QCOMPARE(site.supply->getLightCountOnPort(2), 2);
        QCOMPARE(site.supply->getLightsOnPort(2).at(1)->getUid(), quint64(3));
    }
};

QTEST_GUILESS_MAIN(TestDataSupply)
#include "tst_datasupply.moc"

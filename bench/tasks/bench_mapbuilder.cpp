// Property replies into a full installation through the map builder.
//
// 88 supplies and 15,000 lights are loaded into the model; then 150,000
// property replies (10 per light, serials as the device-control task relays
// them) go through MapBuilder::handleQueryResult. The peer in the same run is
// the least any receiver must do per reply: a bare QHash look-up of the light
// by serial plus Light::setProperty. Printed: median and p99 microseconds per
// reply, wall time and main-thread CPU of each. Once, for the record, the
// figure of a whole-table walk per reply (the first light in table order with
// that serial), on a sample of the replies.
//
// Then the nodes of one multi-node fixture among 2,000 lights of its supply:
// the read end that builds as many nodes as one port holds, the one that
// takes them away again, and the one whose device-given pixel count (65535)
// is refused. Printed: milliseconds of each and the lights afterwards.
//
// No sockets: the builder runs without a task bus.
#include "datasupply.h"
#include "light.h"
#include "mapbuilder.h"
#include "mapmodel.h"
#include "modelconstants.h"
#include "vyrexidentifier.h"

#include "../benchsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kSupplies = 88;
constexpr int kLights = 15000;
constexpr int kRepliesPerLight = 10;
constexpr int kWalkSample = 1500;   // replies timed with the whole-table walk
constexpr quint64 kFirstSupplySerial = 0x00100001;
constexpr quint64 kFirstLightSerial = 0x0A000001;

struct Reply
{
    QString address;
    QString serial;
    QString name;
    QString value;
};

struct Figures
{
    double medianUs = 0;
    double p99Us = 0;
    double wallMs = 0;
    double cpuMs = 0;
};

Figures run(const QList<Reply> &replies, const std::function<void(const Reply &)> &handle)
{
    std::vector<double> micros;
    micros.reserve(size_t(replies.size()));
    QElapsedTimer wall;
    const double cpuStart = bench::threadCpuSeconds();
    wall.start();
    QElapsedTimer one;
    for (const Reply &reply : replies) {
        one.start();
        handle(reply);
        micros.push_back(double(one.nsecsElapsed()) / 1e3);
    }
    Figures f;
    f.wallMs = double(wall.nsecsElapsed()) / 1e6;
    f.cpuMs = (bench::threadCpuSeconds() - cpuStart) * 1e3;
    f.medianUs = bench::percentile(micros, 0.5);
    f.p99Us = bench::percentile(micros, 0.99);
    return f;
}

constexpr int kNodeSupplyLights = 2000;
constexpr quint64 kNodeSupplySerial = 0x00200001;
constexpr quint64 kFixtureSerial = 0x0B000001;
constexpr int kDeviceGivenPixels = 65535;

// One read end of the fixture after its pixel count became `pixels`.
void timeNodeBuild(MapBuilder &builder, MapModel &model, Light *fixture, int pixels, const char *label)
{
    fixture->setProperty(QStringLiteral("Physical Pixel Count"), QString::number(pixels));
    QElapsedTimer wall;
    wall.start();
    builder.handleDeviceReadEnd(serialNumberToString(kFixtureSerial), 2);
    std::printf("%-34s %7d pixels  %9.2f ms  %6lld nodes  %6lld lights\n", label, pixels,
                double(wall.nsecsElapsed()) / 1e6, static_cast<long long>(model.getLightNodes(fixture).size() + 1),
                static_cast<long long>(model.getLights().size()));
}

void measureNodeBuilds()
{
    MapModel model;
    MapBuilder builder(nullptr);
    builder.setMapModel(&model);
    auto *supply = new DataSupply(ModelConstants::kModeVyrexUnicast);
    supply->setUid(kNodeSupplySerial);
    supply->setSerialNumber(kNodeSupplySerial);
    const QString address = QStringLiteral("198.18.100.2");
    supply->setIpAddress(QHostAddress(address));
    builder.handleDiscoveredNVU(supply);
    QList<Light *> lights;
    for (int i = 0; i < kNodeSupplyLights; ++i) {
        auto *light = new Light();
        const quint64 serial = kFixtureSerial + quint64(i);
        light->setUid(serial);
        light->setSerialNumber(serial);
        light->setLedChemistry(0);
        light->setChannel(3 * (i % 170));
        if (i == 0)
            light->setProperty(QStringLiteral("Pixel Cell Count"), QStringLiteral("1"));
        lights.append(light);
    }
    builder.handleDiscoveredFixtures(address, lights);
    Light *fixture = model.getLight(kFixtureSerial);
    const int bound = MapBuilder::kMaxNodeChannels / fixture->getChannelCount();
    timeNodeBuild(builder, model, fixture, bound, "nodes built (one port's worth)");
    timeNodeBuild(builder, model, fixture, 1, "nodes taken away");
    timeNodeBuild(builder, model, fixture, kDeviceGivenPixels, "device-given count refused");
}

void print(const char *label, qsizetype count, const Figures &f)
{
    std::printf("%-34s %7lld replies  median %7.2f us  p99 %8.2f us  wall %9.1f ms  cpu %9.1f ms\n", label,
                static_cast<long long>(count), f.medianUs, f.p99Us, f.wallMs, f.cpuMs);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    MapModel model;
    MapBuilder builder(nullptr);
    builder.setMapModel(&model);

    // The installation, as discovery leaves it.
    QStringList addresses;
    for (int s = 0; s < kSupplies; ++s) {
        auto *supply = new DataSupply(ModelConstants::kModeVyrexUnicast);
        const quint64 serial = kFirstSupplySerial + quint64(s);
        supply->setUid(serial);
        supply->setSerialNumber(serial);
        const QString address = QStringLiteral("198.18.%1.%2").arg(1 + s / 200).arg(2 + s % 200);
        supply->setIpAddress(QHostAddress(address));
        supply->setPortCount(4);
        builder.handleDiscoveredNVU(supply);
        addresses << address;
    }
    QList<QList<Light *>> perSupply(kSupplies);
    for (int i = 0; i < kLights; ++i) {
        auto *light = new Light();
        const quint64 serial = kFirstLightSerial + quint64(i);
        light->setUid(serial);
        light->setSerialNumber(serial);
        light->setLedChemistry(0);
        light->setChannel(3 * (i / kSupplies % 170));
        light->setPortNumber(quint8(i / kSupplies / 170 % 4));
        perSupply[i % kSupplies].append(light);
    }
    for (int s = 0; s < kSupplies; ++s)
        builder.handleDiscoveredFixtures(addresses.at(s), perSupply.at(s));
    if (model.getLights().size() != kLights) {
        std::fprintf(stderr, "model holds %lld lights, expected %d\n",
                     static_cast<long long>(model.getLights().size()), kLights);
        return 1;
    }

    // 10 replies per light, in the order a read of every device brings them.
    const QStringList names = {"Device Model Description", "Dimming Curve", "Firmware Version", "Temperature",
                               "Uptime Hours", "Device Info", "LED Chemistry", "Color Control Mode",
                               "Watchdog Count", "Power On Count"};
    const QStringList values = {"Linear RGB", "Linear", "1.0203", "41", "1200", "F.0001.3", "RGB", "RGB", "0", "17"};
    QList<Reply> replies;
    replies.reserve(qsizetype(kLights) * kRepliesPerLight);
    for (int n = 0; n < kRepliesPerLight; ++n) {
        for (int i = 0; i < kLights; ++i) {
            replies.append({addresses.at(i % kSupplies), serialNumberToString(kFirstLightSerial + quint64(i)),
                            names.at(n), values.at(n)});
        }
    }

    // The peer: a bare hash look-up and the property store.
    QHash<quint64, Light *> bySerial;
    for (Light *light : model.getLights())
        bySerial.insert(light->getSerialNumber(), light);
    const Figures peer = run(replies, [&bySerial](const Reply &r) {
        if (Light *light = bySerial.value(serialNumberFromString(r.serial)))
            light->setProperty(r.name, r.value);
    });

    const Figures built = run(replies, [&builder](const Reply &r) {
        builder.handleQueryResult(r.address, r.serial, r.name, r.value);
    });

    // The literal form: the whole light table walked per reply.
    const QList<Reply> sample = replies.mid(0, kWalkSample);
    const Figures walk = run(sample, [&model](const Reply &r) {
        const quint64 serial = serialNumberFromString(r.serial);
        const QHash<quint64, Light *> &lights = model.getLights();
        for (Light *light : lights) {
            if (light->getSerialNumber() == serial && light->getNodeId().isNull()) {
                light->setProperty(r.name, r.value);
                break;
            }
        }
    });

    std::printf("%d supplies, %d lights, %d property replies per light\n", kSupplies, kLights, kRepliesPerLight);
    print("peer (QHash + Light::setProperty)", replies.size(), peer);
    print("MapBuilder::handleQueryResult", replies.size(), built);
    print("whole-table walk per reply", sample.size(), walk);
    std::printf("builder / peer: median %.2fx, cpu %.2fx\n", built.medianUs / peer.medianUs,
                built.cpuMs / peer.cpuMs);
    measureNodeBuilds();
    return 0;
}

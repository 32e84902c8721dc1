// The effects page's frame: one tick of its preview engine (a running sweep
// on the selection group), the model's update of the lights and the page's
// forwarding of every port output of the selected supplies to the task bus,
// for 1,000 lights on 50 supplies with 8 ports each, all selected. Beside
// it the bare engine tick on the same model and effect, with the page's
// forwarding cut off. Prints median and p99 per tick and the ratio.
//
// The page builds the keypad's client, which binds its sockets: run it in
// the network lab.
//   cmake -B build-bench -G Ninja -DSOLVANE_BUILD_BENCH=ON -DSOLVANE_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench -j2 --target bench_effectspage
//   tests/lab/labrun.sh --nets 1 -- build-bench/bench/ui/bench_effectspage [ticks]

#include "benchsupport.h"

#include "datasupply.h"
#include "dictionaryresources.h"
#include "effectengine.h"
#include "effectspage.h"
#include "light.h"
#include "mapmodel.h"
#include "networkactivity.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHostAddress>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSupplies = 50;
constexpr int kPorts = 8;
constexpr int kLights = 1000;
constexpr int kChannelsPerLight = 3;
constexpr int kDefaultTicks = 2000;
constexpr int kSweepIndex = 2;
constexpr int kFrameMs = 25;

struct Timing
{
    double median = 0;
    double p99 = 0;
};

void build(MapModel &model)
{
    std::vector<DataSupply *> supplies;
    for (int s = 0; s < kSupplies; ++s) {
        auto *supply = new DataSupply(2);
        supply->setUid(0x10000000u + quint64(s));
        supply->setSerialNumber(0x10000000u + quint64(s));
        supply->setIpAddress(QHostAddress(QStringLiteral("198.18.1.%1").arg(s + 1)));
        supply->setVersion(2);
        supply->setPortCount(kPorts);
        model.addDataSupply(supply);
        supplies.push_back(supply);
    }
    for (int i = 0; i < kLights; ++i) {
        DataSupply *supply = supplies[size_t(i % kSupplies)];
        const int onSupply = i / kSupplies;
        auto *light = new Light();
        light->setUid(0x20000000u + quint64(i));
        light->setDataSupplyUid(supply->getUid());
        light->setPortNumber(quint8(onSupply % kPorts));
        light->setChannel(onSupply / kPorts * kChannelsPerLight);
        light->setProperty(QStringLiteral("LED Chemistry"), QStringLiteral("RGB"));
        model.addLight(light);
        supply->addLight(light->getUid());
    }
    for (DataSupply *supply : supplies)
        supply->computePortSizes();
}

Timing run(EffectEngine *engine, int ticks, QDateTime &t)
{
    std::vector<double> times;
    times.reserve(size_t(ticks));
    QElapsedTimer timer;
    for (int i = 0; i < ticks; ++i) {
        t = t.addMSecs(kFrameMs);
        timer.start();
        engine->tick(t);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return {bench::percentile(times, 0.5), bench::percentile(times, 0.99)};
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    registerDeviceDescriptionResources();
    registerPropertyMapResources();
    const int ticks = argc > 1 ? std::max(1, atoi(argv[1])) : kDefaultTicks;

    MapModel model;
    build(model);
    EffectsPage page;
    page.setMapModel(&model);
    QList<std::pair<quint64, int>> all;
    for (int s = 0; s < kSupplies; ++s)
        all.append({0x10000000u + quint64(s), -1});
    page.setActive(true);
    page.handleSelectedDevicesChanged({}, all, {});
    page.handleStandardEffectIndexChanged(kSweepIndex);
    page.stopEffectEngine(true);
    if (!page.isReady() || page.selectedPorts().size() != kSupplies * kPorts) {
        std::fprintf(stderr, "selection not ready (%d ports)\n", int(page.selectedPorts().size()));
        return 1;
    }
    qint64 forwarded = 0;
    QObject::connect(NetworkActivity::instance(), &NetworkActivity::forwardSendPortOut, &page,
                     [&forwarded](const QString &, quint32, quint8, quint16, quint16, const QByteArray &) {
                         ++forwarded;
                     });

    EffectEngine *engine = page.engine();
    QDateTime t = engine->getPreviousFrameTime();
    run(engine, 50, t); // warm the caches
    forwarded = 0;
    const Timing full = run(engine, ticks, t);
    const double perTick = double(forwarded) / ticks;
    QObject::disconnect(&model, nullptr, &page, nullptr);
    const Timing bare = run(engine, ticks, t);

    std::printf("%d lights on %d supplies x %d ports, sweep, %d ticks\n", kLights, kSupplies, kPorts, ticks);
    std::printf("page tick (engine + model + forwarding): median %7.3f ms  p99 %7.3f ms  port-outs/tick %.0f\n",
                full.median, full.p99, perTick);
    std::printf("bare engine tick (same model and effect): median %7.3f ms  p99 %7.3f ms\n", bare.median, bare.p99);
    std::printf("ratio of medians %.2fx (goal <= 1.5x, page tick < 5 ms)\n",
                bare.median > 0 ? full.median / bare.median : 0.0);
    return 0;
}

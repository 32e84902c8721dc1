// Frame timing of the effect engine at 40 frames per second (n = 25 ms) for
// 10 s, with a 15,000-light installation (100 supplies of 4 ports, 150 rows
// of 100 lights) behind a meta effect that holds a streak and a fixed
// colour on all lights; every frame also has the supplies write their
// buffers (MapModel::updateLights). The peer in the same run is a bare
// periodic precise QTimer of 25 ms carrying the same per-frame load.
//
// Reports for each: frames, mean and 99th-percentile interval, the largest
// lateness of a frame against its interval, the accumulated drift (wall
// time against frames × n) and the share of one core. Goals: 400 ± 4
// frames, mean 25 ± 0.5 ms, drift no worse than the bare timer's, p99
// lateness under 5 ms on an idle core. Print `uptime` beside the figures:
// the machine may be shared.

#include "datasupply.h"
#include "dictionaryresources.h"
#include "effectengine.h"
#include "fixedcoloreffect.h"
#include "group.h"
#include "light.h"
#include "mapmodel.h"
#include "metaeffect.h"
#include "streakeffect.h"

#include <QGuiApplication>
#include <QHostAddress>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <numeric>
#include <vector>

namespace {

constexpr int kSupplies = 100;
constexpr int kPorts = 4;
constexpr int kLightsPerSupply = 150;
constexpr int kRows = 150;
constexpr int kInterval = 25;
constexpr int kDefaultSeconds = 10;
constexpr quint64 kFirstLightUid = 1000000;
constexpr quint64 kFirstSupplyUid = 5000;
constexpr quint64 kFirstRowUid = 2000000;
constexpr quint64 kRowsUid = 3000000;

using Clock = std::chrono::steady_clock;

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// 15,000 RGB lights on 100 unicast supplies; light k of every supply lies in
// row k % 150, so each row holds one light of every supply.
void buildInstallation(MapModel &model)
{
    std::vector<std::unique_ptr<Group>> rows;
    for (int r = 0; r < kRows; ++r)
        rows.push_back(std::make_unique<Group>(2, kFirstRowUid + quint64(r), QStringLiteral("row")));
    for (int s = 0; s < kSupplies; ++s) {
        auto *supply = new DataSupply(ModelConstants::kModeVyrexUnicast);
        supply->setUid(kFirstSupplyUid + quint64(s));
        supply->setIpAddress(QHostAddress(quint32(0xC6120000u + quint32(s) + 10u))); // 198.18.x.y
        supply->setVersion(2);
        supply->setPortCount(kPorts);
        for (int p = 0; p < kPorts; ++p)
            supply->setPortNumber(p, quint8(p + 1));
        model.addDataSupply(supply);
        for (int k = 0; k < kLightsPerSupply; ++k) {
            const quint64 uid = kFirstLightUid + quint64(s) * kLightsPerSupply + quint64(k);
            auto *light = new Light();
            light->setUid(uid);
            light->setDataSupplyUid(supply->getUid());
            light->setPortNumber(quint8(k % kPorts + 1));
            light->setChannel((k / kPorts) * 3);
            light->updateChannelLayout();
            model.addLight(light);
            supply->addLight(uid);
            rows[size_t(k % kRows)]->addChild(uid);
        }
    }
    auto *all = new Group(1, kRowsUid, QStringLiteral("all"));
    for (auto &row : rows) {
        all->addChild(row->getUid());
        model.addGroup(row.release());
    }
    model.addGroup(all);
}

struct Run
{
    std::vector<double> stamps; // ms since the run's start
    double cpuSeconds = 0;
    double wallSeconds = 0;
};

struct Scene
{
    MapModel model;
    MetaEffect meta {&model, 0};
    StreakEffect streak {&model, kRowsUid};
    FixedColorEffect fixed {&model, kRowsUid};

    Scene()
    {
        buildInstallation(model);
        streak.setWidth(10);
        streak.setForwardTail(10);
        streak.setReverseTail(10);
        streak.setCycleTime(3.0);
        streak.setPriority(1);
        fixed.setColor(ZVColor::fromRgb(20, 40, 200));
        for (Effect *child : {static_cast<Effect *>(&streak), static_cast<Effect *>(&fixed)}) {
            child->endType = EffectConstants::kEndCycles;
            child->compile();
        }
        meta.compile();
        meta.addEffect(&streak);
        meta.addEffect(&fixed);
        meta.updateEffectTimes();
    }
};

Run runEngine(Scene &scene, int seconds)
{
    Run run;
    const auto start = Clock::now();
    const double cpuStart = processCpuSeconds();
    QList<Effect *> effects {&scene.meta};
    EffectEngine engine(&scene.model, &effects, kInterval);
    QObject::connect(&engine, &EffectEngine::EngineTick, [&] {
        run.stamps.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    });
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    engine.setStopped(true);
    run.cpuSeconds = processCpuSeconds() - cpuStart;
    run.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    return run;
}

Run runBareTimer(Scene &scene, int seconds)
{
    Run run;
    const auto start = Clock::now();
    const double cpuStart = processCpuSeconds();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(kInterval);
    int frame = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        scene.meta.tick(QDateTime::currentDateTimeUtc(), frame++);
        scene.model.updateLights();
        run.stamps.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    });
    timer.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    timer.stop();
    run.cpuSeconds = processCpuSeconds() - cpuStart;
    run.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    return run;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

double report(const char *name, const Run &run, int seconds)
{
    std::vector<double> intervals;
    for (size_t i = 1; i < run.stamps.size(); ++i)
        intervals.push_back(run.stamps[i] - run.stamps[i - 1]);
    std::vector<double> lateness;
    for (const double interval : intervals)
        lateness.push_back(interval - kInterval);
    const double mean = intervals.empty() ? 0 : std::accumulate(intervals.begin(), intervals.end(), 0.0) / intervals.size();
    // Accumulated drift: where the last frame fell against frames × n.
    const double last = run.stamps.empty() ? 0 : run.stamps.back();
    const double drift = last - double(run.stamps.size()) * kInterval;
    std::printf("%-12s frames %4zu (goal %d ± 4)  mean %.2f ms  p99 interval %.2f ms  p99 lateness %.2f ms  "
                "largest lateness %.2f ms  drift %+.1f ms  core share %.1f %%\n",
                name, run.stamps.size(), seconds * 1000 / kInterval, mean, percentile(intervals, 0.99),
                percentile(lateness, 0.99), lateness.empty() ? 0 : *std::max_element(lateness.begin(), lateness.end()),
                drift, 100.0 * run.cpuSeconds / run.wallSeconds);
    return drift;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : kDefaultSeconds;
    registerDeviceDescriptionResources();
    registerPropertyMapResources();
    Scene scene;
    std::printf("installation: %lld lights, %lld supplies, %d rows; %d s per run at n = %d ms\n",
                qlonglong(scene.model.getLights().size()), qlonglong(scene.model.getDataSupplies().size()), kRows,
                seconds, kInterval);
    // One frame to build grids and caches before timing.
    scene.meta.tick(QDateTime::currentDateTimeUtc(), 0);
    scene.model.updateLights();
    const auto frameStart = Clock::now();
    scene.meta.tick(QDateTime::currentDateTimeUtc(), 1);
    scene.model.updateLights();
    std::printf("one frame of load: %.2f ms\n",
                std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count());

    const Run engine = runEngine(scene, seconds);
    const Run bare = runBareTimer(scene, seconds);
    const double engineDrift = report("engine", engine, seconds);
    const double bareDrift = report("bare QTimer", bare, seconds);
    std::printf("drift ratio engine / bare timer: %.2f (goal <= 1.0)\n",
                std::abs(bareDrift) > 0 ? std::abs(engineDrift) / std::abs(bareDrift) : 0.0);
    return 0;
}

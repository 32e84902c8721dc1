// Display colours as the light views need them every frame: the first-use
// build of both chromaticity renderers, then frames of 15,000 display
// colours in the mix the installation model produces (Rgb lights, Yxy whites
// on and off the locus, fades between two whites), cold and cached, beside
// ZVColor::toQColor of the same colours as the peer.
// Goals: a cached frame at most 2x the peer and under 1 ms; both renderers
// built in under 1 s.
//
//   cmake -B build-bench -G Ninja -DSOLVANE_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench -j2 --target bench_displaycolor
//   QT_QPA_PLATFORM=offscreen ./build-bench/bench/color/bench_displaycolor

#include "cctmath.h"
#include "chromaticityrenderer.h"
#include "zvcolor.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kLights = 15000;
constexpr int kRounds = 30;
// Lights of one effect group share a colour: the whites of a frame come
// from this many distinct values (the cache holds them all).
constexpr int kWhiteValues = 2000;

ZVColor whiteAt(int cct, int tint, double Y)
{
    double x = 0.0, y = 0.0;
    xyFromCctTint(cct, tint, &x, &y);
    ZVColor c;
    c.setYxyF(Y, x, y, 1.0, 0);
    return c;
}

// 40 % Rgb, 30 % whites on the locus, 10 % Yxy colours off it, 20 % fades.
QVector<ZVColor> frameColours(quint32 seed)
{
    QRandomGenerator random(seed);
    QVector<ZVColor> whites;
    for (int i = 0; i < kWhiteValues; ++i) {
        const int kind = i % 4;
        if (kind == 0 || kind == 1) {
            whites.append(whiteAt(2000 + random.bounded(8000), random.bounded(-20000, 20000),
                                  0.2 + random.bounded(80) / 100.0));
        } else if (kind == 2) {
            whites.append(ZVColor::fromxyY(0.15 + random.bounded(40) / 100.0, 0.1 + random.bounded(50) / 100.0,
                                           random.bounded(100) / 100.0, 0));
        } else {
            // A step of a fade from 2700 K to 6500 K.
            const double t = random.bounded(1000) / 1000.0;
            const ZVColor a = whiteAt(2700, 0, 1.0), b = whiteAt(6500, 0, 0.6);
            ZVColor mix;
            mix.setYxyF(a.luminance() + t * (b.luminance() - a.luminance()), a.cieX() + t * (b.cieX() - a.cieX()),
                        a.cieY() + t * (b.cieY() - a.cieY()), 1.0, 0);
            whites.append(mix);
        }
    }
    QVector<ZVColor> frame;
    frame.reserve(kLights);
    for (int i = 0; i < kLights; ++i) {
        if (i % 10 < 4)
            frame.append(ZVColor::fromRgb(random.bounded(256), random.bounded(256), random.bounded(256)));
        else
            frame.append(whites.at(random.bounded(kWhiteValues)));
    }
    return frame;
}

template<typename Fn>
double bestMs(Fn &&frame)
{
    double best = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        frame();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    // Wall time, and the process's CPU time (all threads: the images are
    // painted on a pool thread), which a busy machine disturbs less.
    QElapsedTimer build;
    const std::clock_t cpuStart = std::clock();
    build.start();
    ChromaticityRenderer &first = ChromaticityRenderer::instance();
    const double firstMs = build.nsecsElapsed() / 1e6;
    ChromaticityRenderer &second = ChromaticityRenderer::secondInstance();
    const double bothMs = build.nsecsElapsed() / 1e6;
    const double bothCpuMs = double(std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC;

    const QVector<ZVColor> frame = frameColours(7);
    quint32 sink = 0;
    QElapsedTimer cold;
    cold.start();
    for (const ZVColor &c : frame)
        sink += first.displayColor(c).rgba();
    const double coldMs = cold.nsecsElapsed() / 1e6;
    cold.restart();
    for (const ZVColor &c : frame)
        sink += second.displayColor(c).rgba();
    const double coldSecondMs = cold.nsecsElapsed() / 1e6;

    const double cachedMs = bestMs([&] {
        for (const ZVColor &c : frame)
            sink += first.displayColor(c).rgba();
    });
    const double peerMs = bestMs([&] {
        for (const ZVColor &c : frame)
            sink += c.toQColor().rgba();
    });

    std::printf("renderers built: first %.1f ms, both %.1f ms, both %.1f ms CPU (goal < 1000 ms)\n", firstMs,
                bothMs, bothCpuMs);
    std::printf("frame of %d colours: cold %.2f ms (second renderer %.2f ms)\n", kLights, coldMs, coldSecondMs);
    std::printf("cached frame %.3f ms, toQColor peer %.3f ms, ratio %.2f (goals < 1 ms, <= 2x)\n", cachedMs,
                peerMs, cachedMs / peerMs);
    std::printf("display cache entries %d  (checksum %u)\n", first.displayCacheSize(), sink);
    return 0;
}

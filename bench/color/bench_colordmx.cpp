// Throughput of turning colours into 16-bit DMX bytes through a dimming
// curve: 100,000 RGB colours, three channels each, through the normal gamma
// curve's tables, and through ZVColor::toDmxBytes (linear curve), plus the
// slower path of a five-channel fixture whose levels are solved first.
// Prints nanoseconds per colour; goal for the DMX conversion: under 100 ns.
//
//   cmake -B build-bench -DSOLVANE_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target bench_colordmx && ./build-bench/bench/color/bench_colordmx

#include "colorprofiledatabase.h"
#include "curveregistry.h"
#include "dmxoutput.h"
#include "zvcolor.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QVector>

#include <cstdio>

namespace {

constexpr int kColours = 100000;
constexpr int kRounds = 20;
constexpr int kChannels = 3;
constexpr int kWordBytes = 2;

template<typename Fn>
double nsPerColour(Fn &&convert)
{
    double best = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        convert();
        best = std::min(best, double(timer.nsecsElapsed()) / kColours);
    }
    return best;
}

} // namespace

int main()
{
    QRandomGenerator random(17);
    QVector<ZVColor> colours;
    colours.reserve(kColours);
    for (int i = 0; i < kColours; ++i)
        colours.append(ZVColor::fromRgb(random.bounded(256), random.bounded(256), random.bounded(256)));
    QByteArray frame(kColours * kChannels * kWordBytes, 0);
    auto *dest = reinterpret_cast<quint8 *>(frame.data());
    CurveRegistry::instance(); // build the tables before timing

    const double viaCurve = nsPerColour([&] {
        for (int i = 0; i < kColours; ++i) {
            double levels[kChannels];
            colours[i].getRgbF(&levels[0], &levels[1], &levels[2]);
            levelsToDmx(kChannels, kWordBytes, levels, dest + i * kChannels * kWordBytes,
                        CurveRegistry::Normal, ZVColor::Rgb);
        }
    });
    const double viaColour = nsPerColour([&] {
        for (int i = 0; i < kColours; ++i)
            colours[i].toDmxBytes(dest + i * kChannels * kWordBytes, kWordBytes);
    });

    // Light output of a five-channel fixture: each colour solved into
    // channel levels, then written as 16-bit DMX.
    constexpr int kFiveChannels = 5;
    constexpr int kRgbawLayout = 2;
    constexpr int kRgbawProfile = 1;
    constexpr int kSolvedColours = kColours / 10;
    ColorProfileDatabase::instance();
    QByteArray wideFrame(kSolvedColours * kFiveChannels * kWordBytes, 0);
    auto *wide = reinterpret_cast<quint8 *>(wideFrame.data());
    const double viaSolver = nsPerColour([&] {
        for (int i = 0; i < kSolvedColours; ++i)
            colours[i].toNchannel(kRgbawLayout, kRgbawProfile, 1).toDmxBytes(wide + i * kFiveChannels * kWordBytes,
                                                                            kWordBytes);
    }) * kColours / kSolvedColours;

    quint32 checksum = 0;
    for (char c : frame)
        checksum = checksum * 31 + quint8(c);
    std::printf("colours: %d, rounds: %d (best round reported), checksum %08x\n", kColours, kRounds, checksum);
    std::printf("levels -> 16-bit DMX through the normal curve: %.1f ns per colour\n", viaCurve);
    std::printf("ZVColor::toDmxBytes, 16-bit:                   %.1f ns per colour\n", viaColour);
    std::printf("toNchannel (5 channels) + toDmxBytes, 16-bit:  %.1f ns per colour\n", viaSolver);
    return 0;
}

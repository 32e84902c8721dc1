// Frame output of a whole installation: about 15,000 lights on 4-port
// supplies (mostly 170 three-channel lights per port, plus ports of 16-bit
// lights and of Tonalock RGBW lights). One frame = every light gets
// mixColor / mixDisplayColor of its colour, then MapModel::updateLights with
// counting receivers on the model's output signals.
//
// Two runs: one colour per row (a port is a row; the colour moves on every
// frame, so each row converts once and its other lights hit the byte cache),
// and a different colour on every light every frame (a fade across the whole
// installation: every light converts). Beside each: a bare loop that copies
// precomputed byte images into the same buffers and emits the same signals.
// Prints median and p99 frame times, colour-engine conversions per frame and
// the time of deleteDataSupply on 15,000 lights.
//
//   cmake -B build-bench -G Ninja -DSOLVANE_BUILD_BENCH=ON -DSOLVANE_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench -j2 --target bench_frame_output
//   ./build-bench/bench/model/bench_frame_output [frames]
//   valgrind --tool=callgrind ./build-bench/bench/model/bench_frame_output 5 repeated

#include "datasupply.h"
#include "dictionaryresources.h"
#include "group.h"
#include "light.h"
#include "mapmodel.h"
#include "swatchhelpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kPortsPerSupply = 4;
constexpr int kSupplies = 23;
constexpr int kRgbPerPort = 170;
// Each 16-bit light takes six bytes, so 85 of them fill 510 of a port's 512 bytes. 170 three-byte
// RGB lights also fill 510, and 127 four-byte RGBW lights fill 508.
constexpr int kWidePerPort = 85;   // 16-bit RGB, 6 bytes
constexpr int kRgbwPerPort = 127;  // Tonalock RGBW, 4 bytes
constexpr int kWidePorts = 4;
constexpr int kRgbwPorts = 4;
// Serials are this base plus the light's uid, so each RGBW light gets a distinct serial.
constexpr quint64 kRgbwSerialBase = 0x000D2000; // "RGBW" gives Tonalock profile 40 in this family
constexpr int kDefaultFrames = 200;
constexpr int kPriority = 1;

enum class PortKind { Rgb, Wide, Rgbw };

// One port's lights in build order. All frame loops walk the lights row by row.
struct Row
{
    QList<Light *> lights;
};

struct Installation
{
    MapModel model;
    std::vector<Row> rows;
    int lightCount = 0;
    // Uids are handed out in sequence from 1 by makeLight and are never reused within one
    // Installation.
    quint64 nextUid = 1;
};

// The light is registered both in the model (as an object) and in the supply (by uid), so the
// supply's light list and the model agree. Only RGBW lights get a serial number.
Light *makeLight(Installation &site, DataSupply *supply, int port, int channel, PortKind kind)
{
    auto *light = new Light();
    const quint64 uid = site.nextUid++;
    light->setUid(uid);
    light->setDataSupplyUid(supply->getUid());
    light->setPortNumber(quint8(port));
    if (kind == PortKind::Rgbw) {
        light->setSerialNumber(kRgbwSerialBase + uid);
        light->setProperty("Color Control Mode", "CCT Intensity");
        light->setProperty("LED Chemistry", "RGBW");
    } else {
        light->setProperty("LED Chemistry", "RGB");
        if (kind == PortKind::Wide)
            light->setProperty("Resolution", "16 bit");
    }
    light->setChannel(channel);
    site.model.addLight(light);
    supply->addLight(uid);
    return light;
}

void build(Installation &site)
{
    // These countdowns give the wide and RGBW kinds to port 3 and port 2 of the first four
    // supplies only. That makes 84 RGB ports × 170 + 4 × 85 + 4 × 127 = 15,128 lights on 92 ports.
    int widePorts = kWidePorts;
    int rgbwPorts = kRgbwPorts;
    for (int s = 0; s < kSupplies; ++s) {
        auto *supply = new DataSupply(2);
        supply->setUid(0x10000000u + quint64(s));
        supply->setIpAddress(QHostAddress(QStringLiteral("198.18.1.%1").arg(s + 1)));
        supply->setVersion(2);
        supply->setPortCount(kPortsPerSupply);
        site.model.addDataSupply(supply);
        for (int port = 0; port < kPortsPerSupply; ++port) {
            PortKind kind = PortKind::Rgb;
            if (port == 3 && widePorts > 0) {
                kind = PortKind::Wide;
                --widePorts;
            } else if (port == 2 && rgbwPorts > 0) {
                kind = PortKind::Rgbw;
                --rgbwPorts;
            }
            const int count = kind == PortKind::Rgb ? kRgbPerPort : kind == PortKind::Wide ? kWidePerPort : kRgbwPerPort;
            // Channels are byte offsets: light i of a port starts at i × stride, e.g. the last
            // wide light at 84 × 6 = 504.
            const int stride = kind == PortKind::Rgb ? 3 : kind == PortKind::Wide ? 6 : 4;
            Row row;
            for (int i = 0; i < count; ++i)
                row.lights.append(makeLight(site, supply, port, i * stride, kind));
            site.lightCount += count;
            site.rows.push_back(row);
        }
        // Called once the supply holds every light of all four ports.
        supply->computePortSizes();
    }
}

struct Counters
{
    qint64 portOuts = 0;
    qint64 bytes = 0;
};

// The lambda keeps a reference to counters, so it tallies every port output the model emits for as
// long as the connection lives. That includes the warm-up frames.
void count(MapModel &model, Counters &counters)
{
    QObject::connect(&model, &MapModel::signalSendPortOut, &model,
                     [&counters](QString, quint32, quint8, quint16, quint16, QByteArray data) {
                         ++counters.portOuts;
                         counters.bytes += data.size();
                     });
}

ZVColor hueColour(int hue)
{
    // Callers pass non-negative values, so the modulo keeps the hue in 0..359.
    return ZVColor::fromHsv(hue % 360, 255, 255);
}

struct Timing
{
    double median = 0;
    double p99 = 0;
    double conversionsPerFrame = 0;
};

// Sorts a copy. For 200 frames the median is element 100 and the p99 is element 198. For one frame
// both are element 0. Callers always pass at least one time.
Timing summarise(std::vector<double> times, quint64 conversions, int frames)
{
    std::sort(times.begin(), times.end());
    Timing timing;
    timing.median = times[times.size() / 2];
    timing.p99 = times[std::min(times.size() - 1, size_t(double(times.size()) * 0.99))];
    timing.conversionsPerFrame = double(conversions) / frames;
    return timing;
}

// One frame of the model: mix, then updateLights.
Timing runModel(Installation &site, int frames, bool distinct)
{
    std::vector<double> times;
    quint64 conversions = 0;
    for (int frame = 0; frame < frames; ++frame) {
        const quint64 before = Light::dmxConversionCount();
        QElapsedTimer timer;
        timer.start();
        int index = 0;
        for (size_t r = 0; r < site.rows.size(); ++r) {
            // The row colour shifts by 7 degrees per row and by 1 degree per frame, so every row's
            // colour changes on every frame.
            const ZVColor rowColour = hueColour(int(r) * 7 + frame);
            const QColor rowDisplay = swatchColor(rowColour);
            for (Light *light : std::as_const(site.rows[r].lights)) {
                if (distinct) {
                    // The hue follows the running index across all rows, so neighbouring lights
                    // differ by one degree. The display colour stays the row's in both modes.
                    const ZVColor colour = hueColour(index + frame);
                    light->mixColor(colour, kPriority);
                    light->mixDisplayColor(rowDisplay, kPriority);
                } else {
                    light->mixColor(rowColour, kPriority);
                    light->mixDisplayColor(rowDisplay, kPriority);
                }
                // Incremented in both modes so the index always counts lights in build order.
                ++index;
            }
        }
        site.model.updateLights();
        // The time covers the colour computation, the mixing and updateLights together.
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        // The conversion counter is global, so only the difference across this frame is kept.
        conversions += Light::dmxConversionCount() - before;
    }
    return summarise(times, conversions, frames);
}

// The peer: precomputed images copied into buffers, the same signals.
Timing runBareLoop(Installation &site, int frames)
{
    const QList<DataSupply *> supplies = site.model.getDataSupplies().values();
    // One 512-byte buffer per port of each supply, indexed in the same order as supplies.
    std::vector<std::vector<QByteArray>> buffers(size_t(supplies.size()),
                                                 std::vector<QByteArray>(kPortsPerSupply, QByteArray(512, 0)));
    const QByteArray image = QByteArray::fromHex("102030405060");
    std::vector<double> times;
    for (int frame = 0; frame < frames; ++frame) {
        QElapsedTimer timer;
        timer.start();
        for (qsizetype s = 0; s < supplies.size(); ++s) {
            DataSupply *supply = supplies[s];
            for (QByteArray &buffer : buffers[size_t(s)])
                buffer.fill(0);
            for (const Light *light : supply->getLights()) {
                QByteArray &buffer = buffers[size_t(s)][light->getPortNumber()];
                std::memcpy(buffer.data() + light->getChannel(), image.constData(), size_t(light->getChannelCount()));
            }
            // Ports are emitted numbered from 1, each cut to the supply's send size for that port.
            for (int port = 0; port < kPortsPerSupply; ++port)
                Q_EMIT supply->signalSendPortOut(supply->getIpAddress(), 0xFFFFFFFFu, quint8(port + 1), 0, 0,
                                               buffers[size_t(s)][size_t(port)].left(supply->getPortSendSize(port)));
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    // The bare loop performs no colour conversions, so it reports zero.
    return summarise(times, 0, frames);
}

double timeDeleteSupply()
{
    Installation site;
    auto *supply = new DataSupply(2);
    supply->setUid(0x20000000u);
    supply->setPortCount(kPortsPerSupply);
    site.model.addDataSupply(supply);
    auto *selection = new Group(1, 21317, "SLV Selection Group");
    site.model.addGroup(selection);
    QList<Light *> all;
    for (int i = 0; i < 15000; ++i)
        all.append(makeLight(site, supply, i % kPortsPerSupply, (i / kPortsPerSupply) % 170 * 3, PortKind::Rgb));
    selection->setLights(all);
    // The group and its grid are built before the timer starts, so only deleteDataSupply is timed.
    selection->buildLightGrid();
    QElapsedTimer timer;
    timer.start();
    site.model.deleteDataSupply(supply->getUid(), true);
    return double(timer.nsecsElapsed()) / 1e6;
}

void print(const char *name, const Timing &t, const Timing &bare)
{
    // The ratio is printed as 0 when the bare median is zero, which avoids a division by zero.
    std::printf("%-34s median %7.3f ms  p99 %7.3f ms  conversions/frame %8.1f  (bare loop median %6.3f ms, ratio %.1fx)\n",
                name, t.median, t.p99, t.conversionsPerFrame, bare.median, bare.median > 0 ? t.median / bare.median : 0.0);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    registerDeviceDescriptionResources();
    registerPropertyMapResources();
    // A non-numeric argument parses as 0, which is raised to 1 frame.
    const int frames = argc > 1 ? std::max(1, atoi(argv[1])) : kDefaultFrames;
    // An empty second argument runs both modes and the delete timing. "repeated" or "distinct"
    // runs only that mode.
    const QString only = argc > 2 ? QString::fromLatin1(argv[2]) : QString();

    Installation site;
    QElapsedTimer setup;
    setup.start();
    build(site);
    Counters counters;
    count(site.model, counters);
    std::printf("%d lights on %d supplies (%zu ports), built in %.0f ms\n", site.lightCount, kSupplies,
                site.rows.size(), double(setup.nsecsElapsed()) / 1e6);

    // The two warm-up frames are timed and then discarded, but their outputs still reach the
    // counters.
    runModel(site, 2, false); // warm the renderer and the caches
    const Timing bare = runBareLoop(site, frames);
    // Stays at zero when only "distinct" runs, which turns off the per-conversion figure below.
    Timing repeated;
    if (only.isEmpty() || only == "repeated") {
        repeated = runModel(site, frames, false);
        print("one colour per row (cache hits)", repeated, bare);
    }
    if (only.isEmpty() || only == "distinct") {
        const Timing distinct = runModel(site, frames, true);
        print("every light its own colour", distinct, bare);
        std::printf("distinct frame per light: %.2f us", distinct.median * 1000.0 / site.lightCount);
        if (repeated.median > 0)
            std::printf("; per conversion (distinct - repeated median over conversions): %.2f us",
                        (distinct.median - repeated.median) * 1000.0
                            / std::max(1.0, distinct.conversionsPerFrame - repeated.conversionsPerFrame));
        std::printf("\n");
    }
    std::printf("port outputs received %lld, bytes %lld\n", qlonglong(counters.portOuts), qlonglong(counters.bytes));
    // The delete is timed on a separate Installation, so it does not disturb the site used for the
    // frame runs.
    if (only.isEmpty())
        std::printf("deleteDataSupply of 15000 lights (with a selection group of all): %.1f ms\n", timeDeleteSupply());
    return 0;
}

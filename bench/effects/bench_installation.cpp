// What a user runs: an installation of 80 supplies × 4 ports × 47 lights
// (15,040 lights: two ports of RGB, one of Tonalock RGBW and one of 16-bit
// RGB per supply) behind a meta effect of a streak over a custom rainbow and
// a fixed colour, on the real EffectEngine at 40 frames per second for 10 s.
// Every frame runs the effects, MapModel::updateLights and the supplies'
// output, which goes over the task bus to the light-control task and from
// there to the supplies' addresses in a peer namespace, where a sink drains
// them and the kernel's UDP counters count arrivals.
//
// In the same run, a bare loop sends as many frames from the GUI thread on a
// bare precise timer of 25 ms: the first second of recorded frames' datagrams
// over again. Only that second is recorded, so that the recording does not
// hold every frame's buffers: the program lets go of them once sent, and the
// supplies then write the next frame into the same bytes.
//
// Prints frames and frames on time (a frame is on time when it ends less
// than one interval after its place on the schedule the first frame set),
// GUI-thread CPU per frame (median and p99) split into effect and mix,
// conversion and output, the task thread's CPU, datagrams
// sent and counted, and the bare loop's figures beside them. Goals: 400 ± 4
// frames in 10 s, GUI-thread CPU per frame p99 at most 8 ms, none lost, at
// most 4× the bare loop's CPU. The machine may be shared: print `uptime`
// beside the figures.
//   tests/lab/labrun.sh --nets 1 --peers 1 --peer-addrs 80 -- build-bench/bench/effects/bench_installation [seconds]
//   tests/lab/labrun.sh --nets 1 --peers 1 --peer-addrs 80 -- taskset -c 0,1 build-bench/bench/effects/bench_installation

#include "customrainboweffect.h"
#include "datasupply.h"
#include "dictionaryresources.h"
#include "effectengine.h"
#include "fixedcoloreffect.h"
#include "group.h"
#include "light.h"
#include "lightcontroltask.h"
#include "lightoutputsender.h"
#include "mapmodel.h"
#include "metaeffect.h"
#include "mixedinstallation.h"
#include "networkactivity.h"
#include "sequencenumbergenerator.h"
#include "streakeffect.h"
#include "vyrexrequestbuilders.h"

#include "../benchsupport.h"
#include "../labsupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHostAddress>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace EffectConstants;
using bench::percentile;
using bench::threadCpuSeconds;

constexpr int kSupplies = 80;
constexpr int kPorts = MixedInstallation::kPorts;
constexpr quint64 kRowsUid = MixedInstallation::kRowsUid;
constexpr int kLightsPerPort = 47;
constexpr int kFrameMs = 25;
constexpr int kDefaultSeconds = 10;
constexpr quint16 kDevicePort = 6038;
constexpr int kPageSettleMs = 800;
constexpr int kDrainMs = 1000;
constexpr int kDrainTimeoutMs = 10000;
constexpr size_t kRecordedFrames = 1000 / kFrameMs;
constexpr int kLightControlPage = 3;
constexpr double kCpuGoalMs = 8.0;
constexpr double kBareRatioGoal = 4.0;

using Clock = std::chrono::steady_clock;

struct Scene
{
    MapModel model;
    MetaEffect meta{&model, 0};
    StreakEffect streak{&model, kRowsUid};
    CustomRainbowEffect rainbow{&model, kRowsUid};
    FixedColorEffect fixed{&model, kRowsUid};

    explicit Scene(const QStringList &addresses)
    {
        MixedInstallation::build(model, addresses.mid(0, kSupplies), kLightsPerPort);
        streak.setWidth(40);
        streak.setForwardTail(30);
        streak.setReverseTail(20);
        streak.setCycleTime(2.0);
        streak.setPriority(2);
        for (const ZVColor &colour : {ZVColor::fromRgb(255, 30, 0), ZVColor::fromRgb(0, 40, 255),
                                      ZVColor::fromRgb(30, 255, 60)}) {
            auto *entry = new colorEntry;
            entry->color = colour;
            rainbow.addPaletteEntry(entry);
        }
        rainbow.setPriority(1);
        fixed.setColor(ZVColor::fromRgb(20, 200, 90, 180));
        fixed.setPriority(1);
        MixedInstallation::composeMeta(meta, children());
    }

    QList<Effect *> children() { return {&streak, &rainbow, &fixed}; }
};

// The program's sender, counting what it passed to the interface.
class CountingSender : public DeviceLightOutputSender
{
public:
    bool sendPortOut(const QString &address, quint32 universe, quint8 port, quint8 flags, quint16 startCode,
                     const QByteArray &data) override
    {
        const bool ok = DeviceLightOutputSender::sendPortOut(address, universe, port, flags, startCode, data);
        (ok ? m_sent : m_failed).fetch_add(1, std::memory_order_relaxed);
        return ok;
    }
    qint64 sent() const { return m_sent.load(); }
    qint64 failed() const { return m_failed.load(); }

private:
    std::atomic<qint64> m_sent{0};
    std::atomic<qint64> m_failed{0};
};

// One port output as sent, kept for the bare loop.
struct PortOut
{
    QString address;
    quint8 port;
    QByteArray data;
};

// Per frame: GUI-thread CPU of its stages, in ms, and when it ended.
struct FrameCosts
{
    std::vector<double> effectMix;
    std::vector<double> conversion;
    std::vector<double> output;
    std::vector<double> total;
    std::vector<double> endMs;
};

struct EngineRun
{
    FrameCosts costs;
    std::vector<std::vector<PortOut>> frames; // the first kRecordedFrames
    qint64 emitted = 0;
    double guiCpu = 0;
    double taskCpu = 0;
    double wallSeconds = 0;
};

double taskThreadCpu(LightControlTask *task)
{
    double cpu = 0;
    QMetaObject::invokeMethod(task, [] { return threadCpuSeconds(); }, Qt::BlockingQueuedConnection, &cpu);
    return cpu;
}

EngineRun runEngine(QCoreApplication &app, Scene &scene, NetworkActivity &bus, int seconds)
{
    EngineRun run;
    std::vector<PortOut> current;
    double outputNs = 0;
    // The supplies' output onto the bus, as the program connects it; the
    // time of queueing each output is the frame's output stage.
    QObject::connect(&scene.model, &MapModel::signalSendPortOut, &scene.model,
                     [&](const QString &ip, quint32 universe, quint8 port, quint16 flags, quint16 startCode,
                         const QByteArray &data) {
                         const auto start = Clock::now();
                         Q_EMIT bus.forwardSendPortOut(ip, universe, port, flags, startCode, data);
                         outputNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                Clock::now() - start).count());
                         ++run.emitted;
                         if (run.frames.size() < kRecordedFrames)
                             current.push_back({ip, port, data});
                     });
    LightControlTask *task = bus.lightControlTask();
    const double taskStart = taskThreadCpu(task);
    const double guiStart = threadCpuSeconds();
    double lastEnd = guiStart;
    double compiled = guiStart;
    const auto wallStart = Clock::now();
    QList<Effect *> effects{&scene.meta};
    EffectEngine engine(&scene.model, &effects, kFrameMs);
    QObject::connect(&engine, &EffectEngine::propertiesCompiled, &engine, [&] { compiled = threadCpuSeconds(); });
    QObject::connect(&engine, &EffectEngine::EngineTick, &engine, [&] {
        const double end = threadCpuSeconds();
        const double outputMs = outputNs / 1e6;
        run.costs.effectMix.push_back((compiled - lastEnd) * 1e3);
        run.costs.output.push_back(outputMs);
        run.costs.conversion.push_back((end - compiled) * 1e3 - outputMs);
        run.costs.total.push_back((end - lastEnd) * 1e3);
        run.costs.endMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - wallStart).count());
        if (run.frames.size() < kRecordedFrames)
            run.frames.push_back(std::move(current));
        current.clear();
        outputNs = 0;
        lastEnd = end;
    });
    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &app, &QCoreApplication::quit);
    app.exec();
    engine.setStopped(true);
    run.wallSeconds = std::chrono::duration<double>(Clock::now() - wallStart).count();
    run.guiCpu = threadCpuSeconds() - guiStart;
    run.taskCpu = -taskStart; // completed once the task has passed every frame on
    QObject::disconnect(&scene.model, &MapModel::signalSendPortOut, nullptr, nullptr);
    return run;
}

struct BareRun
{
    std::vector<double> cpuMs;
    std::vector<double> endMs;
    qint64 sent = 0;
    qint64 failed = 0;
    double cpu = 0;
};

// The recorded frames' datagrams, prebuilt, sent on a bare precise timer,
// `count` frames in all.
BareRun runBare(QCoreApplication &app, const std::vector<std::vector<PortOut>> &frames, size_t count,
                const QString &local)
{
    std::vector<std::vector<std::pair<QHostAddress, QByteArray>>> datagrams;
    for (const std::vector<PortOut> &frame : frames) {
        std::vector<std::pair<QHostAddress, QByteArray>> built;
        for (const PortOut &out : frame)
            built.emplace_back(QHostAddress(out.address),
                               buildPortOutDatagram(SequenceNumberGenerator::instance().next(), out.port, 0,
                                                    ModelConstants::kFramePortOutUniverse, 0, out.data));
        datagrams.push_back(std::move(built));
    }
    BareRun run;
    if (datagrams.empty() || count == 0)
        return run;
    QUdpSocket socket;
    socket.bind(QHostAddress(local), 0);
    const double cpuStart = threadCpuSeconds();
    const auto wallStart = Clock::now();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(kFrameMs);
    size_t frame = 0;
    QObject::connect(&timer, &QTimer::timeout, &app, [&] {
        const double start = threadCpuSeconds();
        for (const auto &[host, bytes] : datagrams[frame % datagrams.size()]) {
            if (socket.writeDatagram(bytes, host, kDevicePort) == bytes.size())
                ++run.sent;
            else
                ++run.failed;
        }
        run.cpuMs.push_back((threadCpuSeconds() - start) * 1e3);
        run.endMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - wallStart).count());
        if (++frame == count) {
            timer.stop();
            app.quit();
        }
    });
    timer.start();
    app.exec();
    run.cpu = threadCpuSeconds() - cpuStart;
    return run;
}

// A frame is on time when it ended less than one interval after its place
// on the schedule the first frame set (first end + k × 25 ms).
int framesOnTime(const std::vector<double> &endMs)
{
    int onTime = 0;
    for (size_t k = 0; k < endMs.size(); ++k) {
        if (endMs[k] - endMs[0] - double(k) * kFrameMs < kFrameMs)
            ++onTime;
    }
    return onTime;
}

void printPart(const char *name, const std::vector<double> &values)
{
    std::printf("  %-22s median %6.2f ms  p99 %6.2f ms\n", name, percentile(values, 0.5), percentile(values, 0.99));
}

// Runs the event loop for `ms` without spinning, so a profile of the run
// shows the frames rather than the waits between the stages.
void waitFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : kDefaultSeconds;
    bench::LabEnvironment lab;
    if (!bench::readLabEnvironment(kSupplies, argv[0], &lab))
        return 1;
    const QString &ns = lab.ns;
    const QStringList &addresses = lab.addresses;
    const QString &local = lab.local;
    bench::Sink sink;
    if (!sink.start(ns)) {
        std::fprintf(stderr, "the sink did not start in %s\n", qPrintable(ns));
        return 1;
    }
    registerDeviceDescriptionResources();
    registerPropertyMapResources();
    Scene scene(addresses);

    auto sender = std::make_shared<CountingSender>();
    NetworkActivity bus;
    bus.setLightOutputSender(sender);
    bus.addLightControlTask();
    QList<LightControlTask::OutputInterface> interfaces;
    for (const DataSupply *supply : scene.model.getDataSupplies()) {
        for (int p = 1; p <= kPorts; ++p)
            interfaces << bench::portOutput(supply->getIpAddress(), supply->getUid(), p);
    }
    Q_EMIT bus.forwardOutputInterfaceForLightOutput(interfaces);
    Q_EMIT bus.forwardActivePageIndex(kLightControlPage);
    waitFor(kPageSettleMs);

    std::printf("installation: %lld lights on %d supplies of %d ports; %d s at %d ms a frame\n",
                qlonglong(scene.model.getLights().size()), kSupplies, kPorts, seconds, kFrameMs);
    const bench::UdpCounters beforeEngine = bench::readCounters(ns);
    EngineRun engine = runEngine(app, scene, bus, seconds);
    const qint64 emitted = engine.emitted;
    // The task thread may still be passing the last frames on.
    QElapsedTimer drain;
    drain.start();
    while (sender->sent() + sender->failed() < emitted && drain.elapsed() < kDrainTimeoutMs)
        app.processEvents(QEventLoop::AllEvents, 20);
    engine.taskCpu += taskThreadCpu(bus.lightControlTask());
    waitFor(kDrainMs);
    const bench::UdpCounters afterEngine = bench::readCounters(ns);

    const bench::UdpCounters beforeBare = bench::readCounters(ns);
    const BareRun bare = runBare(app, engine.frames, engine.costs.total.size(), local);
    waitFor(kDrainMs);
    const bench::UdpCounters afterBare = bench::readCounters(ns);
    bus.shutdownLightOutput();

    const size_t frames = engine.costs.total.size();
    std::printf("engine:     frames %zu (goal %d ± 4), on time %d, wall %.2f s\n", frames, seconds * 1000 / kFrameMs,
                framesOnTime(engine.costs.endMs), engine.wallSeconds);
    std::printf("GUI-thread CPU per frame (goal p99 <= %.0f ms):\n", kCpuGoalMs);
    printPart("whole frame", engine.costs.total);
    printPart("effect and mix", engine.costs.effectMix);
    printPart("conversion and writes", engine.costs.conversion);
    printPart("output onto the bus", engine.costs.output);
    std::printf("bare loop:  frames %zu, on time %d; GUI-thread CPU per frame median %.2f ms, p99 %.2f ms\n",
                bare.cpuMs.size(), framesOnTime(bare.endMs), percentile(bare.cpuMs, 0.5),
                percentile(bare.cpuMs, 0.99));
    std::printf("CPU: GUI thread %.3f s + task thread %.3f s = %.3f s against the bare loop's %.3f s: %.1fx "
                "(goal <= %.0fx)\n",
                engine.guiCpu, engine.taskCpu, engine.guiCpu + engine.taskCpu, bare.cpu,
                bare.cpu > 0 ? (engine.guiCpu + engine.taskCpu) / bare.cpu : 0.0, kBareRatioGoal);
    std::printf("port outputs emitted by the supplies: %lld\n", static_cast<long long>(emitted));
    bench::printCounts("light-control task:", sender->sent(), sender->failed(), beforeEngine, afterEngine);
    bench::printCounts("bare loop:", bare.sent, bare.failed, beforeBare, afterBare);
    const bool noneLost = afterEngine.inDatagrams - beforeEngine.inDatagrams == sender->sent()
                          && sender->sent() == emitted;
    return noneLost ? 0 : 2;
}

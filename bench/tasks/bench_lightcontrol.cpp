// Live output through the task bus and the light-control task: the GUI
// thread emits forwardSendPortOut for 400 ports (100 supply addresses, 4 ports
// each) of 512 channels at 40 frames/s, i.e. 16,000 requests/s, for 10 s;
// they are queued into the light-control thread, which passes them on (page
// 3) through the light-data interface. Then a bare QUdpSocket::writeDatagram
// loop on a worker thread sends the same bytes on the same schedule.
//
// A sink in the peer namespace drains 0.0.0.0:6038 with a large receive
// buffer; arrivals are counted with that namespace's kernel UDP counters
// (nstat: UdpInDatagrams, UdpRcvbufErrors, UdpNoPorts), without decoding.
//
// Reports datagrams sent and counted, the task thread's and the GUI thread's
// CPU against the bare loop's, the GUI thread's time per emitted request, and
// when each frame's 400 datagrams went out relative to its tick. Goals: none
// lost; task-thread CPU at most 2x the bare loop's; emission median at most
// 10 us; a frame's datagrams out within 10 ms of its tick.
//   tests/lab/labrun.sh --nets 1 --peers 1 --peer-addrs 100 -- build-bench/bench/tasks/bench_lightcontrol [seconds]

#include "lightcontroltask.h"
#include "lightoutputsender.h"
#include "networkactivity.h"
#include "sequencenumbergenerator.h"
#include "vyrexlightdatainterface.h"
#include "vyrexrequestbuilders.h"

#include "../benchsupport.h"
#include "../labsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

namespace {

constexpr int kPortsPerSupply = 4;
constexpr int kSupplies = 100;
constexpr int kRequestsPerFrame = kPortsPerSupply * kSupplies;
constexpr int kChannels = 512;
constexpr auto kFramePeriod = std::chrono::milliseconds(25);
constexpr int kDefaultSeconds = 10;
constexpr quint16 kDevicePort = 6038;
constexpr int kDrainMs = 1000;
constexpr int kPageSettleMs = 800;
constexpr double kFrameDeadlineMs = 10.0;

using Clock = std::chrono::steady_clock;
using bench::percentile;
using bench::threadCpuSeconds;
using bench::printCounts;
using bench::readCounters;
using bench::Sink;
using bench::LabEnvironment;
using bench::portOutput;
using bench::readLabEnvironment;
using bench::UdpCounters;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The program's sender, noting when each port output left.
class TimingSender : public DeviceLightOutputSender
{
public:
    explicit TimingSender(size_t capacity) : m_times(capacity, 0) {}

    bool sendPortOut(const QString &address, quint32 universe, quint8 port, quint8 flags, quint16 startCode,
                     const QByteArray &data) override
    {
        const bool ok = DeviceLightOutputSender::sendPortOut(address, universe, port, flags, startCode, data);
        const size_t index = m_count.load(std::memory_order_relaxed);
        if (m_recording.load(std::memory_order_relaxed) && index < m_times.size()) {
            m_times[index] = nowNs();
            m_count.store(index + 1, std::memory_order_release);
        }
        if (!ok)
            m_failed.fetch_add(1, std::memory_order_relaxed);
        return ok;
    }

    void startRecording() { m_recording = true; }
    size_t count() const { return m_count.load(std::memory_order_acquire); }
    qint64 failed() const { return m_failed.load(); }
    const std::vector<qint64> &times() const { return m_times; }

private:
    std::vector<qint64> m_times;
    std::atomic<size_t> m_count{0};
    std::atomic<bool> m_recording{false};
    std::atomic<qint64> m_failed{0};
};

struct Target
{
    QString address;
    quint8 port;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : kDefaultSeconds;
    const int frames = int(seconds * 1000 / kFramePeriod.count());
    const qint64 total = qint64(frames) * kRequestsPerFrame;
    LabEnvironment lab;
    if (!readLabEnvironment(kSupplies, argv[0], &lab))
        return 1;
    const QString &ns = lab.ns;
    const QStringList &addresses = lab.addresses;
    const QString &local = lab.local;
    Sink sink;
    if (!sink.start(ns)) {
        std::fprintf(stderr, "the sink did not start in %s\n", qPrintable(ns));
        return 1;
    }

    std::vector<Target> targets;
    QList<LightControlTask::OutputInterface> interfaces;
    for (int s = 0; s < kSupplies; ++s) {
        for (int p = 1; p <= kPortsPerSupply; ++p) {
            targets.push_back({addresses.at(s), quint8(p)});
            interfaces << portOutput(addresses.at(s), quint64(0x100000 + s), p);
        }
    }
    QByteArray data(kChannels, '\0');
    for (int i = 0; i < kChannels; ++i)
        data[i] = char(i & 0xFF);

    std::printf("%d frames of %d port outputs of %d channels every %lld ms (%lld datagrams/s), %d s\n", frames,
                kRequestsPerFrame, kChannels, static_cast<long long>(kFramePeriod.count()),
                static_cast<long long>(kRequestsPerFrame * 1000 / kFramePeriod.count()), seconds);

    // Through the task bus and the light-control task.
    auto sender = std::make_shared<TimingSender>(size_t(total));
    NetworkActivity bus;
    bus.setLightOutputSender(sender);
    bus.addLightControlTask();
    LightControlTask *task = bus.lightControlTask();
    Q_EMIT bus.forwardOutputInterfaceForLightOutput(interfaces);
    Q_EMIT bus.forwardActivePageIndex(3);
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < kPageSettleMs)
        app.processEvents(QEventLoop::AllEvents, 50);

    auto taskCpu = [task] {
        double cpu = 0;
        QMetaObject::invokeMethod(task, [] { return threadCpuSeconds(); }, Qt::BlockingQueuedConnection, &cpu);
        return cpu;
    };
    const UdpCounters beforeTask = readCounters(ns);
    std::vector<qint64> ticks(size_t(frames), 0);
    std::vector<double> emitMicros;
    emitMicros.reserve(size_t(total));
    sender->startRecording();
    const double taskCpuStart = taskCpu();
    const double guiCpuStart = threadCpuSeconds();
    int frame = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(int(kFramePeriod.count()));
    QObject::connect(&timer, &QTimer::timeout, &app, [&] {
        ticks[size_t(frame)] = nowNs();
        for (const Target &target : targets) {
            const auto start = Clock::now();
            Q_EMIT bus.forwardSendPortOut(target.address, target.port, target.port, 0, 0, data);
            emitMicros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        if (++frame == frames) {
            timer.stop();
            app.quit();
        }
    });
    timer.start();
    app.exec();
    QElapsedTimer drain;
    drain.start();
    while (qint64(sender->count()) < total && drain.elapsed() < 10000)
        app.processEvents(QEventLoop::AllEvents, 20);
    const double guiCpu = threadCpuSeconds() - guiCpuStart;
    const double taskCpuUsed = taskCpu() - taskCpuStart;
    QThread::msleep(kDrainMs);
    const UdpCounters afterTask = readCounters(ns);
    bus.shutdownLightOutput();

    // Frame spread: the k-th port output belongs to frame k / 400.
    const std::vector<qint64> &times = sender->times();
    std::vector<double> spreadMs;
    std::vector<double> lastAfterTickMs;
    int late = 0;
    for (int f = 0; f < frames; ++f) {
        const size_t first = size_t(f) * kRequestsPerFrame;
        const size_t last = first + kRequestsPerFrame - 1;
        if (last >= sender->count())
            break;
        spreadMs.push_back(double(times[last] - times[first]) / 1e6);
        const double after = double(times[last] - ticks[size_t(f)]) / 1e6;
        lastAfterTickMs.push_back(after);
        if (after > kFrameDeadlineMs)
            ++late;
    }

    // The bare loop: the same bytes from a worker thread on the same schedule.
    std::vector<QByteArray> datagrams;
    for (const Target &target : targets)
        datagrams.push_back(buildPortOutDatagram(SequenceNumberGenerator::instance().next(), target.port, 0,
                                                 target.port, 0, data));
    const UdpCounters beforeBare = readCounters(ns);
    qint64 bareSent = 0;
    qint64 bareFailed = 0;
    double bareCpu = 0;
    std::vector<double> bareLastAfterTickMs;
    bareLastAfterTickMs.reserve(size_t(frames));
    std::thread worker([&] {
        QUdpSocket socket;
        socket.bind(QHostAddress(local), 0);
        std::vector<QHostAddress> hosts;
        for (const Target &target : targets)
            hosts.emplace_back(target.address);
        const double cpuStart = threadCpuSeconds();
        auto due = Clock::now();
        for (int f = 0; f < frames; ++f) {
            const auto tick = Clock::now();
            for (size_t i = 0; i < datagrams.size(); ++i) {
                if (socket.writeDatagram(datagrams[i], hosts[i], kDevicePort) == datagrams[i].size())
                    ++bareSent;
                else
                    ++bareFailed;
            }
            bareLastAfterTickMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - tick).count());
            due += kFramePeriod;
            std::this_thread::sleep_until(due);
        }
        bareCpu = threadCpuSeconds() - cpuStart;
    });
    worker.join();
    QThread::msleep(kDrainMs);
    const UdpCounters afterBare = readCounters(ns);

    printCounts("light-control task:", qint64(sender->count()), sender->failed(), beforeTask, afterTask);
    printCounts("bare writeDatagram:", bareSent, bareFailed, beforeBare, afterBare);
    std::printf("CPU: task thread %.3f s, bare loop %.3f s, ratio %.2f (goal at most 2); GUI thread %.3f s\n",
                taskCpuUsed, bareCpu, bareCpu > 0 ? taskCpuUsed / bareCpu : 0.0, guiCpu);
    std::printf("GUI emission per request: median %.2f us, p99 %.2f us, max %.1f us (goal median at most 10 us)\n",
                percentile(emitMicros, 0.5), percentile(emitMicros, 0.99), percentile(emitMicros, 1.0));
    std::printf("frame spread (first to last of 400): median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                percentile(spreadMs, 0.5), percentile(spreadMs, 0.99), percentile(spreadMs, 1.0));
    std::printf("last datagram after its tick: median %.2f ms, p99 %.2f ms, max %.2f ms; frames over %.0f ms: %d of %zu\n",
                percentile(lastAfterTickMs, 0.5), percentile(lastAfterTickMs, 0.99), percentile(lastAfterTickMs, 1.0),
                kFrameDeadlineMs, late, lastAfterTickMs.size());
    std::printf("bare loop, last datagram after its tick: median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                percentile(bareLastAfterTickMs, 0.5), percentile(bareLastAfterTickMs, 0.99),
                percentile(bareLastAfterTickMs, 1.0));
    const bool none_lost = afterTask.inDatagrams - beforeTask.inDatagrams == qint64(sender->count())
                           && qint64(sender->count()) == total;
    return none_lost ? 0 : 2;
}

// Sustained light-data sending: 64 port-out frames of 512 channels per 25 ms
// cycle (2560 datagrams per second) from a worker thread for 10 s, through
// VyrexLightDataInterface::sendPortOutFrame and, for comparison, through a
// bare QUdpSocket::writeDatagram loop sending the same bytes on the same
// schedule. The simulated supply (tests/peers/vyrexsim.py, started in the
// lab's peer namespace) counts what arrives.
//
// Reports: datagrams sent and counted (goal: none lost), the median and 99th
// percentile of the send call, and the worker's CPU time against the bare
// loop's (goal: under 1.5x). Runs only inside the network lab:
//   tests/lab/labrun.sh --nets 1 --peers 1 -- build-bench/bench/lightdata/bench_lightdata [seconds]

#include "networkmanager.h"
#include "sequencenumbergenerator.h"
#include "vyrexlightdatainterface.h"
#include "vyrexrequestbuilders.h"

#include "../benchsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

namespace {

// One cycle of 64 frames every 25 ms gives 64 * 1000 / 25 = 2560 datagrams per second, the rate
// printed at start-up.
constexpr int kFramesPerCycle = 64;
constexpr int kChannels = 512;
constexpr auto kCycle = std::chrono::milliseconds(25);
constexpr int kDefaultSeconds = 10;
constexpr quint16 kDevicePort = 6038;
constexpr int kStartTimeoutMs = 10000;
// How long stopAndCount waits before stopping the simulator, so that datagrams still in flight are
// counted.
constexpr int kDrainMs = 500;

using Clock = std::chrono::steady_clock;
using bench::percentile;
using bench::threadCpuSeconds;

// sent plus failed always equals cycles * 64, and callMicros gets one entry per send call, in send
// order.
struct RunResult
{
    qint64 sent = 0;
    qint64 failed = 0;
    double cpuSeconds = 0;
    std::vector<double> callMicros;
};

// Runs `sendOne(frameIndex)` 64 times per 25 ms cycle on a worker thread.
RunResult runSchedule(int cycles, const std::function<void()> &setUp,
                      const std::function<bool(int)> &sendOne, const std::function<void()> &tearDown)
{
    RunResult result;
    // Reserving every entry up front keeps vector growth out of the timed loop; 10 s gives 400 *
    // 64 = 25600 entries.
    result.callMicros.reserve(size_t(cycles) * kFramesPerCycle);
    // setUp, every send and tearDown run on this one thread, so threadCpuSeconds measures only the
    // sending work while main waits in join.
    std::thread worker([&] {
        setUp();
        const double cpuStart = threadCpuSeconds();
        // Advancing `due` by a fixed 25 ms, rather than sleeping 25 ms after each burst, keeps the
        // average rate from drifting by the send time. A cycle that overruns makes sleep_until
        // return at once, and the next burst follows immediately.
        auto due = Clock::now();
        for (int cycle = 0; cycle < cycles; ++cycle) {
            for (int frame = 0; frame < kFramesPerCycle; ++frame) {
                const auto start = Clock::now();
                const bool ok = sendOne(frame);
                const auto end = Clock::now();
                result.callMicros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
                ok ? ++result.sent : ++result.failed;
            }
            due += kCycle;
            std::this_thread::sleep_until(due);
        }
        // CPU time is taken after setUp and before tearDown, so socket creation and destruction
        // are left out; the sleeps cost no CPU time.
        result.cpuSeconds = threadCpuSeconds() - cpuStart;
        tearDown();
    });
    worker.join();
    return result;
}

// The simulator in the peer namespace, counting what one supply receives.
class CountingPeer
{
public:
    // Writes a one-supply config for `address`, starts the simulator in the namespace and waits
    // for it to print "ready". Returns false when the config cannot be written, the process exits,
    // or 10 s pass.
    bool start(const QString &ns, const QString &address)
    {
        // Kept for stopAndCount, which reads the simulator's counts from this file.
        m_summary = m_dir.filePath(QStringLiteral("summary.json"));
        const QString config = m_dir.filePath(QStringLiteral("devices.json"));
        QFile file(config);
        const QJsonObject supply{{"serial", "00100001"}, {"address", address}};
        if (!file.open(QIODevice::WriteOnly)
            || file.write(QJsonDocument(QJsonObject{{"supplies", QJsonArray{supply}}}).toJson()) < 0)
            return false;
        file.close();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("exec"), ns,
                                                QStringLiteral("python3"), QStringLiteral(VYREXSIM_SCRIPT),
                                                QStringLiteral("--config"), config,
                                                QStringLiteral("--summary"), m_summary});
        QByteArray output;
        const auto deadline = Clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
        // The 100 ms bound on waitForReadyRead keeps the deadline and the process state checked
        // often.
        while (!output.contains("ready") && Clock::now() < deadline
               && m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(100);
            output += m_process.readAllStandardOutput();
        }
        return output.contains("ready");
    }
    // Stops the simulator and returns the port-out datagrams it counted.
    qint64 stopAndCount()
    {
        QThread::msleep(kDrainMs);
        m_process.terminate();
        // Escalates to kill when terminate has not ended the process within 5 s.
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
        QFile file(m_summary);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const QJsonArray supplies = QJsonDocument::fromJson(file.readAll()).object().value("supplies").toArray();
        // Only one supply is configured, so the first entry holds the count; -1 when the file
        // cannot be opened or lists no supply.
        return supplies.isEmpty() ? -1 : supplies.first().toObject().value("port_out").toInteger();
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_summary;
};

// lost is sent minus counted, so a count of -1 from a failed stop shows one more lost datagram
// than were sent. The 1.0 percentile is the slowest call.
void report(const char *name, const RunResult &r, qint64 counted)
{
    std::printf("%-28s sent %lld, failed %lld, counted by the device %lld, lost %lld\n", name,
                static_cast<long long>(r.sent), static_cast<long long>(r.failed),
                static_cast<long long>(counted), static_cast<long long>(r.sent - counted));
    std::printf("%-28s send call median %.1f us, p99 %.1f us, max %.1f us; worker CPU %.3f s\n", "",
                percentile(r.callMicros, 0.5), percentile(r.callMicros, 0.99),
                percentile(r.callMicros, 1.0), r.cpuSeconds);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Any argument atoi reads as 0 or less becomes 1 second.
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : kDefaultSeconds;
    // Whole cycles in the run: 10 s * 1000 / 25 ms = 400 cycles.
    const int cycles = int(seconds * 1000 / kCycle.count());
    const QString ns = qEnvironmentVariable("LAB_PEER1_NS");
    const QString peer = qEnvironmentVariable("LAB_PEER1_ADDR");
    const QString local = qEnvironmentVariable("LAB_PROG_ADDR");
    if (ns.isEmpty() || peer.isEmpty() || local.isEmpty()) {
        std::fprintf(stderr, "run inside the network lab: tests/lab/labrun.sh --nets 1 --peers 1 -- %s\n", argv[0]);
        return 1;
    }
    NetworkManager *manager = NetworkManager::instance();
    if (manager->getCurrentNetworkInterface() != local) {
        std::fprintf(stderr, "the current interface is not the lab's %s\n", qPrintable(local));
        return 1;
    }
    // Port frames need no device descriptions.
    VyrexLightDataInterface light(nullptr, nullptr, manager);
    // Channel values repeat 0..255, so channel 256 is 0 again.
    QByteArray frame(kChannels, '\0');
    for (int i = 0; i < kChannels; ++i)
        frame[i] = char(i & 0xFF);

    std::printf("%d cycles of %d port-out frames of %d channels every %lld ms (%d datagrams/s)\n", cycles,
                kFramesPerCycle, kChannels, static_cast<long long>(kCycle.count()),
                int(kFramesPerCycle * 1000 / kCycle.count()));

    // Each run gets its own simulator, so its count starts from zero.
    CountingPeer first;
    if (!first.start(ns, peer))
        return 1;
    const RunResult viaInterface = runSchedule(cycles, [] {}, [&](int frameIndex) {
        return light.sendPortOutFrame(peer, quint8(frameIndex), frame, 0, 0, false, 0);
    }, [] {});
    const qint64 countedInterface = first.stopAndCount();

    // The bare loop sends the same bytes, built beforehand, one datagram per
    // port: the floor of any sender.
    std::vector<QByteArray> datagrams;
    // The 64 datagrams are built once, each with its own sequence number, and the bare loop sends
    // the same 64 in every cycle.
    for (int port = 0; port < kFramesPerCycle; ++port)
        datagrams.push_back(buildPortOutDatagram(SequenceNumberGenerator::instance().next(), quint8(port), 0,
                                                 VyrexLightDataInterface::kPortOutFrameUniverse, 0, frame));
    CountingPeer second;
    if (!second.start(ns, peer))
        return 1;
    // The socket is created in setUp and destroyed in tearDown, so the QUdpSocket lives and dies
    // on the worker thread that uses it.
    std::unique_ptr<QUdpSocket> socket;
    const QHostAddress target(peer);
    const RunResult bare = runSchedule(
        cycles,
        [&] {
            socket = std::make_unique<QUdpSocket>();
            // Binding to the lab's address makes the datagrams leave from the same source as the
            // interface's.
            socket->bind(QHostAddress(local), 0);
        },
        [&](int frameIndex) {
            // A send counts as successful only when the whole datagram was written; writeDatagram
            // returns -1 on error.
            return socket->writeDatagram(datagrams[size_t(frameIndex)], target, kDevicePort)
                   == datagrams[size_t(frameIndex)].size();
        },
        [&] { socket.reset(); });
    const qint64 countedBare = second.stopAndCount();

    report("sendPortOutFrame:", viaInterface, countedInterface);
    report("bare writeDatagram:", bare, countedBare);
    // Prints 0 instead of dividing when the bare loop used no measurable CPU time.
    std::printf("CPU time ratio (interface / bare loop): %.2f (goal under 1.5)\n",
                bare.cpuSeconds > 0 ? viaInterface.cpuSeconds / bare.cpuSeconds : 0.0);
    // Exit 0 only when the device counted every datagram the interface sent and no send failed;
    // the bare loop's result is reported but never changes the exit code. Code 2 keeps this apart
    // from the set-up failures that return 1.
    const bool ok = countedInterface == viaInterface.sent && viaInterface.failed == 0;
    return ok ? 0 : 2;
}

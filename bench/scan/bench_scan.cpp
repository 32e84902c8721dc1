// Scan benchmark: 50 simulated supplies x 20 fixtures, every property of
// every device, the simulators answering at once. Runs inside the network
// lab (bench/scan/run.sh) on the real schedule of the scan and the reads.
// The supplies are spread over several simulator processes (one per peer
// namespace of the lab, five by default: run.sh's second argument), so that
// one single-threaded simulator serving every request in turn is not what
// the scan waits for.
//
// Reported: the wall time of the scan, its floor, the main thread's CPU
// share, and a trace of where each request's time goes (the hops from the
// reader's request through the socket, the main thread and back to the
// reader's next request) with one reader alone and with 21 at once. The floor is what the scan cannot go below:
//   discovery:  kSyncBroadcastCount x kSyncBroadcastIntervalMs (the sync
//               broadcasts before the Discovery) + the 6000 ms listen;
//   lights:     50 x 10 ms between light discoveries;
//   reads:      one request at a time per supply, at most 21 supplies at
//               once, so ceil(50 / 21) chains of R requests, R = a supply's
//               properties + 20 x a fixture's, each at least one round trip;
//               the round trip is measured first with one reader alone.
#include "devicecontroltask.h"
#include "devicedictionary.h"
#include "networkmanager.h"
#include "propertymapper.h"
#include "readtrace.h"
#include "scanenginev2.h"
#include "vyrexreadaccess.h"
#include "vyrexreadinterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {
constexpr int kSupplies = 50;
constexpr int kLights = 20;
constexpr int kSupplyProperties = 30;
constexpr int kLightProperties = 40;
constexpr int kFirstGetToken = 200;
constexpr int kFirstEepromAddress = 100;
constexpr int kScanTimeoutMs = 900000;
const QStringList kCategories{"address", "output", "settings", "information", "statistics"};
// Room in the trace for every request of one traced run.
constexpr int kTraceCapacity = 1 << 16;

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Nanoseconds the calling thread has waited for a CPU while runnable (the
// second field of its schedstat), or -1 where the kernel does not tell.
double threadRunQueueWaitMs()
{
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly))
        return -1.0;
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    return fields.size() >= 2 ? fields.at(1).toDouble() / 1e6 : -1.0;
}

QString supplySerial(int s) { return QStringLiteral("0010%1").arg(s + 1, 4, 16, QLatin1Char('0')).toUpper(); }
QString lightSerial(int s, int l)
{
    return QStringLiteral("0A%1%2").arg(s + 1, 4, 16, QLatin1Char('0')).arg(l + 1, 2, 16, QLatin1Char('0')).toUpper();
}

bool writeJson(const QString &path, const QJsonObject &object)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(object).toJson()) > 0;
}

// Descriptions and property map of the two benchmark models.
bool writeDictionary(const QTemporaryDir &dir)
{
    QJsonArray supplyMap, lightMap, propertyMap;
    for (int p = 0; p < kSupplyProperties; ++p) {
        const QString token = QStringLiteral("BENCH_SUPPLY_%1").arg(p);
        const QString category = kCategories.at(p % kCategories.size());
        supplyMap.append(QJsonObject{{"name", token}, {"address", kFirstGetToken + p}, {"category", QJsonArray{category}}});
        propertyMap.append(QJsonObject{{"tokenName", token}, {"stringName", QStringLiteral("Supply %1").arg(p)},
                                       {"category", QJsonArray{category}}, {"access", 444}, {"values", QJsonArray()}});
    }
    for (int p = 0; p < kLightProperties; ++p) {
        const QString token = QStringLiteral("BENCH_LIGHT_%1").arg(p);
        const QString category = kCategories.at(p % kCategories.size());
        lightMap.append(QJsonObject{{"name", token}, {"address", QJsonArray{kFirstEepromAddress + p}}, {"category", QJsonArray{category}}});
        propertyMap.append(QJsonObject{{"tokenName", token}, {"stringName", QStringLiteral("Light %1").arg(p)},
                                       {"category", QJsonArray{category}}, {"access", 444}, {"values", QJsonArray()}});
    }
    QDir().mkpath(dir.filePath("DeviceConfigFiles"));
    return writeJson(dir.filePath("DeviceConfigFiles/supply.json"),
                     {{"DeviceType", "NVU"}, {"DeviceName", "Bench Supply"},
                      {"SerialNumberRanges", QJsonArray{QJsonObject{{"start", "00100000"}, {"end", "0010FFFF"}}}},
                      {"MemoryMap", supplyMap}})
           && writeJson(dir.filePath("DeviceConfigFiles/light.json"),
                        {{"DeviceType", "FIXTURE"}, {"DeviceName", "Bench Light"},
                         {"SerialNumberRanges", QJsonArray{QJsonObject{{"start", "0A000000"}, {"end", "0AFFFFFF"}}}},
                         {"MemoryMap", lightMap}})
           && writeJson(dir.filePath("PropertyMap.json"), {{"PropertyMap", propertyMap}})
           && writeJson(dir.filePath("KRDMPropertyMap.json"), {{"PropertyMap", QJsonArray()}});
}

// The supplies first .. first + count - 1, at their addresses.
QJsonObject simulatorConfig(const QStringList &addresses, int first, int count)
{
    QJsonArray supplies;
    for (int s = first; s < first + count; ++s) {
        QJsonObject properties;
        for (int p = 0; p < kSupplyProperties; ++p)
            properties.insert(QString::number(kFirstGetToken + p), s * 100 + p);
        QJsonArray lights;
        for (int l = 0; l < kLights; ++l) {
            QJsonObject eeprom;
            for (int p = 0; p < kLightProperties; ++p)
                eeprom.insert(QString::number(kFirstEepromAddress + p), (l + p) % 256);
            lights.append(QJsonObject{{"serial", lightSerial(s, l)}, {"eeprom", eeprom}});
        }
        supplies.append(QJsonObject{{"serial", supplySerial(s)}, {"address", addresses.at(s)},
                                    {"discovery_reply", 1}, {"protocol_version", 2}, {"properties", properties},
                                    {"ports", QJsonArray{QJsonObject{{"number", 1}, {"type", "DMX Out"}, {"lights", lights}}}}});
    }
    return {{"supplies", supplies}};
}

// Runs one engine entry point to its end; returns the wall time in ms, or -1.
double runEngine(ScanEngineV2 &engine, const std::function<void()> &entry, double *cpuMs, int *reads)
{
    bool done = false;
    bool ok = false;
    *reads = 0;
    QObject::connect(&engine, qOverload<>(&ScanEngineV2::signalScanComplete), [&] { done = ok = true; });
    QObject::connect(&engine, qOverload<>(&ScanEngineV2::signalScanFailed), [&] { done = true; });
    QObject::connect(&engine, &ScanEngineV2::signalLog, [reads](const QString &line) {
        if (line.contains(QLatin1String(", Read, ")))
            ++*reads;
    });
    // A real event loop: the main thread sleeps until an event comes, so its
    // CPU time is the scan's own work. (processEvents with a time limit drops
    // WaitForMoreEvents and would spin, charging the wait to the main thread.)
    QEventLoop loop;
    QObject::connect(&engine, qOverload<>(&ScanEngineV2::signalScanComplete), &loop, &QEventLoop::quit);
    QObject::connect(&engine, qOverload<>(&ScanEngineV2::signalScanFailed), &loop, &QEventLoop::quit);
    QTimer::singleShot(kScanTimeoutMs, &loop, &QEventLoop::quit);
    QElapsedTimer wall;
    const double cpuStart = threadCpuMs();
    wall.start();
    entry();
    if (!done)
        loop.exec();
    *cpuMs = threadCpuMs() - cpuStart;
    return ok ? double(wall.elapsed()) : -1.0;
}
// One hop of a request: from one mark to the next.
struct Hop
{
    const char *name;
    ReadTrace::Mark from;
    ReadTrace::Mark to;
};
const Hop kHops[] = {
    {"reader's call to socket write", ReadTrace::Requested, ReadTrace::Sent},
    {"wire and simulator", ReadTrace::Sent, ReadTrace::Arrived},
    {"socket thread to main thread", ReadTrace::Arrived, ReadTrace::Received},
    {"parse (main thread)", ReadTrace::Received, ReadTrace::Parsed},
    {"report and route (main thread)", ReadTrace::Parsed, ReadTrace::HandedOver},
    {"main thread to reader's thread", ReadTrace::HandedOver, ReadTrace::Handled},
    {"reader to its next request", ReadTrace::Handled, ReadTrace::NextRequested},
};

// Median and 99th percentile, in ms, of the values (in ns).
std::pair<double, double> medianAndP99(std::vector<qint64> values)
{
    if (values.empty())
        return {0.0, 0.0};
    std::sort(values.begin(), values.end());
    const auto at = [&values](double q) { return values[std::size_t(q * double(values.size() - 1))] / 1e6; };
    return {at(0.5), at(0.99)};
}

// Prints each hop's median and p99 over the requests that have both marks,
// and the request's time in the process (request to next request, less the
// wire), which is what the readers add to the devices' round trip.
double printHops(const char *title, const QList<ReadTrace::Record> &records)
{
    std::printf("%s: %lld requests traced\n", title, static_cast<long long>(records.size()));
    for (const Hop &hop : kHops) {
        std::vector<qint64> spans;
        for (const ReadTrace::Record &record : records) {
            if (record.at[hop.from] != 0 && record.at[hop.to] != 0)
                spans.push_back(record.at[hop.to] - record.at[hop.from]);
        }
        const auto [median, p99] = medianAndP99(std::move(spans));
        std::printf("  %-32s median %7.3f ms  p99 %7.3f ms\n", hop.name, median, p99);
    }
    std::vector<qint64> whole, extra;
    for (const ReadTrace::Record &record : records) {
        const auto &at = record.at;
        if (at[ReadTrace::Requested] == 0 || at[ReadTrace::NextRequested] == 0 || at[ReadTrace::Arrived] == 0)
            continue;
        whole.push_back(at[ReadTrace::NextRequested] - at[ReadTrace::Requested]);
        extra.push_back(whole.back() - (at[ReadTrace::Arrived] - at[ReadTrace::Sent]));
    }
    const auto [wholeMedian, wholeP99] = medianAndP99(std::move(whole));
    const auto [extraMedian, extraP99] = medianAndP99(std::move(extra));
    std::printf("  %-32s median %7.3f ms  p99 %7.3f ms\n", "request to next request", wholeMedian, wholeP99);
    std::printf("  %-32s median %7.3f ms  p99 %7.3f ms\n", "in the process (all but the wire)", extraMedian,
                extraP99);
    return extraMedian;
}

// Reads the first `supplies` supplies with their lights (one reader each, all
// at once) under the read trace and prints the hops.
double traceReaders(ScanReadAccess *access, DeviceDictionary *dictionary, PropertyMapper *mapper,
                    const QStringList &addresses, int supplies, const char *title)
{
    QList<std::pair<QString, QString>> devices;
    for (int s = 0; s < supplies; ++s) {
        devices.append({addresses.at(s), supplySerial(s)});
        for (int l = 0; l < kLights; ++l)
            devices.append({addresses.at(s), lightSerial(s, l)});
    }
    ScanEngineV2 engine(true, access, dictionary, mapper);
    double cpuMs = 0;
    int reads = 0;
    const double waitStartMs = threadRunQueueWaitMs();
    ReadTrace::start(kTraceCapacity);
    const double wallMs = runEngine(engine, [&] { engine.readDevices(devices); }, &cpuMs, &reads);
    const QList<ReadTrace::Record> records = ReadTrace::stop();
    const double waitedMs = threadRunQueueWaitMs() - waitStartMs;
    std::printf("%s: %d reads in %.0f ms, main thread CPU %.1f%%, waiting for a CPU %.1f%%\n", title, reads, wallMs,
                100.0 * cpuMs / wallMs, 100.0 * waitedMs / wallMs);
    return printHops(title, records);
}

// Where a request's time goes, with one reader and with a full wave.
void traceOneAndWave(ScanReadAccess *access, DeviceDictionary *dictionary, PropertyMapper *mapper,
                     const QStringList &addresses)
{
    const double aloneExtra = traceReaders(access, dictionary, mapper, addresses, 1, "trace, 1 reader");
    const double waveExtra = traceReaders(access, dictionary, mapper, addresses, ScanEngineV2::kMaxRunningReaders,
                                          "trace, 21 readers");
    std::printf("time in the process per request, 21 readers / 1 reader (medians): %.2f\n",
                aloneExtra > 0 ? waveExtra / aloneExtra : 0.0);
}

void stopSimulators(std::vector<std::unique_ptr<QProcess>> &simulators)
{
    for (auto &simulator : simulators)
        simulator->terminate();
    for (auto &simulator : simulators)
        simulator->waitForFinished(3000);
}

// Runs a READ device-control task on a thread of its own, as the task bus
// does, over the given pairs; returns the wall time in ms, or -1. The main
// thread parses the replies and receives the task's relayed read replies.
double runReadTask(const DeviceControlServices &services, const QHash<QString, QStringList> &devices, double *cpuMs,
                   int *reads)
{
    *reads = 0;
    auto *task = new DeviceControlTask(devices, QString(), DeviceControlTask::NVU, DeviceControlTask::READ,
                                       ScanEngineV2::defaultCategories(), 0, {}, services);
    QThread thread;
    task->moveToThread(&thread);
    QObject context;
    QEventLoop loop;
    bool ok = false;
    // Each property once: a reply that comes late, after its request was sent
    // again, is answered twice by the device, and a Get reply is reported
    // even when nothing waits for it.
    auto properties = std::make_shared<QSet<QString>>();
    QObject::connect(task, &DeviceControlTask::signalReadReply, &context,
                     [reads, properties](const QString &, const QString &serial, const QString &name) {
                         properties->insert(serial + QLatin1Char('/') + name);
                         *reads = int(properties->size());
                     },
                     Qt::QueuedConnection);
    QObject::connect(task, &DeviceControlTask::signalTaskStatus, &context, [&](int, const QString &status) {
        if (status == DeviceControlTask::kStatusEnded || status == DeviceControlTask::kStatusEndedError) {
            ok = status == DeviceControlTask::kStatusEnded;
            loop.quit();
        }
    }, Qt::QueuedConnection);
    QObject::connect(&thread, &QThread::started, task, &DeviceControlTask::start);
    QTimer::singleShot(kScanTimeoutMs, &loop, &QEventLoop::quit);
    QElapsedTimer wall;
    const double cpuStart = threadCpuMs();
    wall.start();
    thread.start();
    loop.exec();
    const double elapsed = double(wall.elapsed());
    QCoreApplication::sendPostedEvents(&context, QEvent::MetaCall);
    *cpuMs = threadCpuMs() - cpuStart;
    QMetaObject::invokeMethod(task, [task] { delete task; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    return ok ? elapsed : -1.0;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // --trace-only: the single-reader round trip and the two traces, no scan.
    const bool traceOnly = app.arguments().contains(QStringLiteral("--trace-only"));
    // One simulator per peer namespace; peer i (1-based) holds the addresses
    // of the supplies n(i-1) .. ni-1, n = 50 / peers.
    const int simulatorCount = qEnvironmentVariableIntValue("LAB_PEERS");
    if (simulatorCount <= 0 || kSupplies % simulatorCount != 0) {
        std::fprintf(stderr, "bench_scan: run it through bench/scan/run.sh (peers that divide 50)\n");
        return 1;
    }
    const int suppliesPerSimulator = kSupplies / simulatorCount;
    QStringList addresses;
    for (int p = 1; p <= simulatorCount; ++p)
        addresses += qEnvironmentVariable(qPrintable(QStringLiteral("LAB_PEER%1_ADDRS").arg(p)))
                         .split(' ', Qt::SkipEmptyParts);
    if (addresses.size() < kSupplies) {
        std::fprintf(stderr, "bench_scan: run it through bench/scan/run.sh (the lab gives 50 peer addresses)\n");
        return 1;
    }
    QTemporaryDir dir;
    if (!dir.isValid() || !writeDictionary(dir)) {
        std::fprintf(stderr, "bench_scan: cannot write the benchmark's files\n");
        return 1;
    }
    std::vector<std::unique_ptr<QProcess>> simulators;
    for (int p = 0; p < simulatorCount; ++p) {
        const QString config = dir.filePath(QStringLiteral("devices%1.json").arg(p + 1));
        if (!writeJson(config, simulatorConfig(addresses, p * suppliesPerSimulator, suppliesPerSimulator))) {
            std::fprintf(stderr, "bench_scan: cannot write the benchmark's files\n");
            return 1;
        }
        auto simulator = std::make_unique<QProcess>();
        simulator->start("ip", {"netns", "exec", qEnvironmentVariable(qPrintable(QStringLiteral("LAB_PEER%1_NS").arg(p + 1))),
                                "python3", VYREXSIM_SCRIPT, "--config", config});
        simulators.push_back(std::move(simulator));
    }
    for (auto &simulator : simulators) {
        QByteArray output;
        QElapsedTimer started;
        started.start();
        while (!output.contains("ready") && started.elapsed() < 60000 && simulator->state() != QProcess::NotRunning) {
            simulator->waitForReadyRead(1000);
            output += simulator->readAllStandardOutput();
        }
        if (!output.contains("ready")) {
            std::fprintf(stderr, "bench_scan: a simulator did not start\n");
            return 1;
        }
    }

    DeviceDictionary dictionary(dir.filePath("DeviceConfigFiles"));
    PropertyMapper mapper(dir.filePath("PropertyMap.json"), dir.filePath("KRDMPropertyMap.json"));
    VyrexReadInterface readInterface(&dictionary, &mapper, NetworkManager::instance());
    VyrexReadAccess access(&readInterface);

    // One reader alone: the round trip of a request in a serial chain.
    QList<std::pair<QString, QString>> one{{addresses.at(0), supplySerial(0)}};
    for (int l = 0; l < kLights; ++l)
        one.append({addresses.at(0), lightSerial(0, l)});
    double cpuMs = 0;
    int reads = 0;
    ScanEngineV2 probe(true, &access, &dictionary, &mapper);
    const double aloneMs = runEngine(probe, [&] { probe.readDevices(one); }, &cpuMs, &reads);
    const int chain = kSupplyProperties + kLights * kLightProperties;
    if (aloneMs < 0 || reads != chain) {
        std::fprintf(stderr, "bench_scan: the single-reader run failed (%d of %d reads)\n", reads, chain);
        return 1;
    }
    const double roundTripMs = aloneMs / chain;
    if (traceOnly) {
        traceOneAndWave(&access, &dictionary, &mapper, addresses);
        stopSimulators(simulators);
        return 0;
    }

    ScanEngineV2 engine(true, &access, &dictionary, &mapper);
    const double wallMs = runEngine(engine, [&] { engine.scan(); }, &cpuMs, &reads);
    const int expectedReads = kSupplies * chain;
    const double timersMs = VyrexReadInterface::kSyncBroadcastCount * VyrexReadInterface::kSyncBroadcastIntervalMs
                            + ScanEngineV2::kEthernetDiscoveryTimeoutMs
                            + kSupplies * ScanEngineV2::kLightDiscoveryPacingMs;
    const int waves = int(std::ceil(double(kSupplies) / ScanEngineV2::kMaxRunningReaders));
    const double floorMs = timersMs + waves * chain * roundTripMs;

    std::printf("scan of %d supplies x %d fixtures (%d simulator processes): %d of %d properties read\n", kSupplies,
                kLights, simulatorCount, reads, expectedReads);
    std::printf("single-reader round trip: %.3f ms (%d requests in %.0f ms)\n", roundTripMs, chain, aloneMs);
    std::printf("wall time: %.0f ms\n", wallMs);
    std::printf("floor: %.0f ms = timers %.0f ms + %d chains x %d requests x %.3f ms\n", floorMs, timersMs, waves,
                chain, roundTripMs);
    std::printf("wall / floor: %.2f\n", wallMs / floorMs);
    std::printf("main thread CPU: %.0f ms, %.1f%% of the wall time\n", cpuMs, 100.0 * cpuMs / wallMs);

    // The read of every device of the scan, by the engine alone and through a
    // READ device-control task on its own thread (one relayed signal per reply).
    QList<std::pair<QString, QString>> all;
    QHash<QString, QStringList> devices;
    for (int s = 0; s < kSupplies; ++s) {
        all.append({addresses.at(s), supplySerial(s)});
        devices[addresses.at(s)].append(supplySerial(s));
        for (int l = 0; l < kLights; ++l) {
            all.append({addresses.at(s), lightSerial(s, l)});
            devices[addresses.at(s)].append(lightSerial(s, l));
        }
    }
    double engineCpuMs = 0;
    int engineReads = 0;
    ScanEngineV2 reader(true, &access, &dictionary, &mapper);
    const double engineMs = runEngine(reader, [&] { reader.readDevices(all); }, &engineCpuMs, &engineReads);

    DeviceControlServices services;
    services.readInterface = &readInterface;
    services.networkManager = NetworkManager::instance();
    services.dictionary = &dictionary;
    services.createScanEngine = [&](bool limited) { return new ScanEngineV2(limited, &access, &dictionary, &mapper); };
    double taskCpuMs = 0;
    int taskReads = 0;
    const double taskMs = runReadTask(services, devices, &taskCpuMs, &taskReads);
    std::printf("read of every device, engine alone: %d reads, wall %.0f ms, main thread CPU %.0f ms\n", engineReads,
                engineMs, engineCpuMs);
    std::printf("read of every device, READ task on its thread: %d properties relayed, wall %.0f ms, main thread CPU "
                "%.0f ms\n", taskReads, taskMs, taskCpuMs);
    std::printf("task / engine: wall %.2f, main thread CPU %.2f\n", taskMs / engineMs, taskCpuMs / engineCpuMs);

    traceOneAndWave(&access, &dictionary, &mapper, addresses);

    stopSimulators(simulators);
    return wallMs > 0 && reads == expectedReads && engineReads == expectedReads && taskReads == expectedReads ? 0 : 1;
}

// Parse-and-dispatch throughput of VyrexMessageProcessor on the replies a
// scan receives most (discovery, get, blink-scan-2 and RDM get replies),
// against the floor of any parser: a loop that only copies the same
// datagrams into QByteArrays, as the socket does when it reads them.
//
//   ./bench_messageprocessor [seconds per measurement, default 2]
//
// Rates are per second of the measuring thread's CPU time.
#include "vyrexmessageprocessor.h"

#include <QCoreApplication>
#include <QtEndian>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// CPU time of this thread: the figure for "one core", unaffected by other
// processes taking the core away on a busy machine.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

QByteArray header(quint16 type, quint32 sequence, quint16 version = 1)
{
    QByteArray bytes(12, '\0');
    qToLittleEndian<quint32>(0x4ADC0104, bytes.data());
    qToLittleEndian<quint16>(version, bytes.data() + 4);
    qToLittleEndian<quint16>(type, bytes.data() + 6);
    qToLittleEndian<quint32>(sequence, bytes.data() + 8);
    return bytes;
}

struct Kind
{
    const char *name;
    QByteArray datagram;
};

// One datagram of each reply kind the mix holds.
std::vector<Kind> replyKinds()
{
    const QByteArray discovery = header(0x0002, 1)
        + QByteArray::fromHex("c0a8010a 001a2b3c4d5e 0300 78563412 07000000")
        + QByteArray("M:Maker\r\nD:Power Supply 48\r\n#:SFT-000123-01\r\nV:2.4.1", 52)
        + QByteArray("Lobby ceiling east", 19);
    QByteArray blink2 = header(0x0208, 2) + QByteArray::fromHex("0c 00 0000 01 03 0c 00");
    for (int i = 0; i < 12; ++i)
        blink2 += QByteArray::fromHex("0500 efcdab89 2301");           // WVK items
    const QByteArray get = header(0x0106, 3) + QByteArray::fromHex("1200 0000 e8030000");
    const QByteArray rdmGet = header(0x0304, 4, 3)
        + QByteArray::fromHex("cc 01 1a 7a51 00005357 0001 00000002 05 00 00 0000 21 00f0 02 0005 037c");
    return {{"discovery reply", discovery}, {"blink-scan-2 reply (12 lights)", blink2},
            {"get reply", get}, {"RDM get reply", rdmGet}};
}

// The mix a network scan sees: per supply one discovery reply, one
// blink-scan-2 reply listing its lights, then many property reads, most of
// them Get replies and RDM get replies of fixtures.
std::vector<QByteArray> replyMix()
{
    const std::vector<Kind> kinds = replyKinds();
    std::vector<QByteArray> mix;
    mix.push_back(kinds[0].datagram);
    mix.push_back(kinds[1].datagram);
    for (int i = 0; i < 4; ++i) {
        mix.push_back(kinds[2].datagram);
        mix.push_back(kinds[3].datagram);
    }
    return mix;
}

// Runs `step` over the mix for about `seconds` of wall time; datagrams per
// second of this thread's CPU time.
template <typename Step>
double measure(const std::vector<QByteArray> &mix, double seconds, Step step)
{
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    quint64 count = 0;
    const double start = threadCpuSeconds();
    while (Clock::now() < end) {
        for (int round = 0; round < 1000; ++round) {
            for (const QByteArray &datagram : mix)
                step(datagram);
        }
        count += 1000 * mix.size();
    }
    const double elapsed = threadCpuSeconds() - start;
    return double(count) / elapsed;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? QByteArray(argv[1]).toDouble() : 2.0;
    const std::vector<QByteArray> mix = replyMix();
    const QString sender = QStringLiteral("198.18.0.2");

    // Receivers as the read interface has them: one slot per reply signal,
    // each touching the message it gets.
    VyrexMessageProcessor processor;
    quint64 sink = 0;
    QObject receiver;
    QObject::connect(&processor, &VyrexMessageProcessor::signalDiscoverReply, &receiver,
                     [&](const QSharedPointer<const VyrexDiscoveryReply> &m, const QString &, quint16) { sink += m->getSequenceNumber(); });
    QObject::connect(&processor, &VyrexMessageProcessor::signalBlinkScan2Reply, &receiver,
                     [&](const QSharedPointer<const VyrexBlinkScan2Reply> &m, const QString &, quint16) { sink += m->getSequenceNumber(); });
    QObject::connect(&processor, &VyrexMessageProcessor::signalKGetReply, &receiver,
                     [&](const QSharedPointer<const VyrexGetReply> &m, const QString &, quint16) { sink += m->getSequenceNumber(); });
    QObject::connect(&processor, &VyrexMessageProcessor::signalKRdmGetReply, &receiver,
                     [&](const QSharedPointer<const VyrexRdmGetReply> &m, const QString &, quint16) { sink += m->getSequenceNumber(); });

    const double copyRate = measure(mix, seconds, [&](const QByteArray &datagram) {
        const QByteArray copy(datagram.constData(), datagram.size());
        sink += quint8(copy.at(0));
    });
    const double processRate = measure(mix, seconds, [&](const QByteArray &datagram) {
        const QByteArray copy(datagram.constData(), datagram.size());
        processor.messageReceived(copy, sender, 6038);
    });

    std::printf("mix: %zu datagrams per round (1 discovery, 1 blink-scan-2, 4 get, 4 RDM get)\n",
                mix.size());
    std::printf("copy only:          %12.0f datagrams/s\n", copyRate);
    std::printf("parse and dispatch: %12.0f datagrams/s (%.0f ns each)\n", processRate,
                1e9 / processRate);
    std::printf("ratio copy/process: %.1f\n", copyRate / processRate);
    std::printf("goal 1,000,000/s:   %s\n", processRate >= 1e6 ? "met" : "NOT met");
    for (const Kind &kind : replyKinds()) {
        const std::vector<QByteArray> one{kind.datagram};
        const double rate = measure(one, seconds / 4, [&](const QByteArray &datagram) {
            const QByteArray copy(datagram.constData(), datagram.size());
            processor.messageReceived(copy, sender, 6038);
        });
        std::printf("  %-32s %12.0f datagrams/s (%.0f ns each)\n", kind.name, rate, 1e9 / rate);
    }
    return sink == 0xFFFFFFFFFFFFFFFFull ? 1 : 0;
}

#pragma once

// Helpers for benchmarks that send inside the network lab: the environment
// labrun.sh sets, the light-control task's output interface of one port, a
// sink that drains the device port in a peer namespace, and that namespace's
// kernel UDP counters, so arrivals are counted without decoding them.

#include "lightcontroltask.h"
#include "networkmanager.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace bench {

// What labrun.sh tells a benchmark: the peer's namespace and its addresses,
// and the program's own address.
struct LabEnvironment
{
    QString ns;
    QStringList addresses;
    QString local;
};

// False, after saying how to run `program` inside the lab, when the
// environment is missing, has fewer than `peerAddresses` peer addresses, or
// the current interface is not the lab's.
inline bool readLabEnvironment(int peerAddresses, const char *program, LabEnvironment *lab)
{
    lab->ns = qEnvironmentVariable("LAB_PEER1_NS");
    lab->local = qEnvironmentVariable("LAB_PROG_ADDR");
    lab->addresses = qEnvironmentVariable("LAB_PEER1_ADDRS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (lab->ns.isEmpty() || lab->local.isEmpty() || lab->addresses.size() < peerAddresses) {
        std::fprintf(stderr,
                     "run inside the network lab: tests/lab/labrun.sh --nets 1 --peers 1 --peer-addrs %d -- %s\n",
                     peerAddresses, program);
        return false;
    }
    if (NetworkManager::instance()->getCurrentNetworkInterface() != lab->local) {
        std::fprintf(stderr, "the current interface is not the lab's %s\n", qPrintable(lab->local));
        return false;
    }
    return true;
}

// The light-control task's output interface of port `port` of a supply.
inline LightControlTask::OutputInterface portOutput(const QString &address, quint64 serial, int port)
{
    LightControlTask::OutputInterface outputInterface;
    outputInterface.address = address;
    outputInterface.serialNumber = serial;
    outputInterface.universe = port;
    outputInterface.protocol = LightControlTask::Vyrex_v2;
    outputInterface.port = quint8(port);
    return outputInterface;
}

struct UdpCounters
{
    qint64 inDatagrams = 0;
    qint64 rcvbufErrors = 0;
    qint64 noPorts = 0;
};

inline UdpCounters readCounters(const QString &ns)
{
    QProcess nstat;
    nstat.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("exec"), ns, QStringLiteral("nstat"),
                                        QStringLiteral("-asz"), QStringLiteral("UdpInDatagrams"),
                                        QStringLiteral("UdpRcvbufErrors"), QStringLiteral("UdpNoPorts")});
    nstat.waitForFinished(5000);
    UdpCounters counters;
    for (const QByteArray &line : nstat.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        const qint64 value = fields.at(1).toLongLong();
        if (fields.at(0) == "UdpInDatagrams")
            counters.inDatagrams = value;
        else if (fields.at(0) == "UdpRcvbufErrors")
            counters.rcvbufErrors = value;
        else if (fields.at(0) == "UdpNoPorts")
            counters.noPorts = value;
    }
    return counters;
}

// Drains 0.0.0.0:6038 in the peer namespace; counting is the kernel's.
class Sink
{
public:
    bool start(const QString &ns)
    {
        static const char script[] =
            "import socket\n"
            "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
            "s.setsockopt(socket.SOL_SOCKET, 33, 256 * 1024 * 1024)  # SO_RCVBUFFORCE\n"
            "s.bind(('0.0.0.0', 6038))\n"
            "print('ready', flush=True)\n"
            "while True:\n"
            "    s.recv(4096)\n";
        constexpr int kStartTimeoutMs = 10000;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("exec"), ns,
                                                QStringLiteral("python3"), QStringLiteral("-c"),
                                                QString::fromLatin1(script)});
        QByteArray output;
        QElapsedTimer clock;
        clock.start();
        while (!output.contains("ready") && clock.elapsed() < kStartTimeoutMs
               && m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(100);
            output += m_process.readAllStandardOutput();
        }
        return output.contains("ready");
    }
    ~Sink()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }

private:
    QProcess m_process;
};

inline void printCounts(const char *name, qint64 sent, qint64 failed, const UdpCounters &before,
                        const UdpCounters &after)
{
    const qint64 counted = after.inDatagrams - before.inDatagrams;
    std::printf("%-24s sent %lld (failed %lld), counted %lld, lost %lld; RcvbufErrors %lld, NoPorts %lld\n", name,
                static_cast<long long>(sent), static_cast<long long>(failed), static_cast<long long>(counted),
                static_cast<long long>(sent - counted),
                static_cast<long long>(after.rcvbufErrors - before.rcvbufErrors),
                static_cast<long long>(after.noPorts - before.noPorts));
}

} // namespace bench

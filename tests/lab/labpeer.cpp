/*
 * Helpers for tests run inside the network lab. env reads the lab runner's LAB_ variables, and run
 * starts a command, optionally inside a namespace, returning its standard output. Peer drives a
 * Python UDP helper in a namespace over its stdin and stdout: commands go out as JSON lines, and
 * readEvents turns the helper's "ready", "sent" and "recv" lines into the state that start, send
 * and received wait on. boundUdpSockets and joinedGroups read kernel state. NetworkOutage takes a
 * lab network's link or address away while it lives, and polls until each change shows on the
 * interface.
 */
#include "labpeer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>

namespace Lab {

namespace {
// Every helper's time limit follows the lab's shared wait.
constexpr int kStartTimeoutMs = kWaitMs;
constexpr int kCommandTimeoutMs = kWaitMs;
constexpr int kSendTimeoutMs = kWaitMs;
} // namespace

// Reads LAB_<name> from the environment; unset gives an empty string.
QString env(const QString &name)
{
    return qEnvironmentVariable(qPrintable(QStringLiteral("LAB_") + name));
}

// An empty result means the lab is present; both ID and DIR are required.
QString missingLabReason()
{
    if (env(QStringLiteral("ID")).isEmpty() || env(QStringLiteral("DIR")).isEmpty())
        return QStringLiteral("not inside the network lab: run through tests/lab/labrun.sh (ctest does)");
    return {};
}

// The first element is the program. With a namespace, the command becomes ip netns exec <ns>
// <program> <args>, for example {"ip","link"} in "x" runs "ip netns exec x ip link". Only standard
// output is returned, and a timeout gives an empty string, indistinguishable from silent output.
QString run(const QStringList &command, const QString &ns)
{
    QProcess process;
    QStringList args = command;
    QString program = args.takeFirst();
    if (!ns.isEmpty()) {
        args = QStringList{QStringLiteral("netns"), QStringLiteral("exec"), ns, program} + args;
        program = QStringLiteral("ip");
    }
    process.start(program, args);
    if (!process.waitForFinished(kCommandTimeoutMs)) {
        process.kill();
        // Waits after the kill, so the process is reaped before the QProcess goes away.
        process.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Asks the helper to quit over its command channel, waits two seconds, then kills it.
Peer::~Peer()
{
    if (!m_process)
        return;
    m_process->write("{\"cmd\":\"quit\"}\n");
    if (!m_process->waitForFinished(2000)) {
        m_process->kill();
        m_process->waitForFinished();
    }
}

// Launches the helper in the namespace, adding --listen per port, --join per group and --iface if
// given. It then polls every 100 ms until the helper's "ready" event arrives, the helper exits or
// the start budget runs out; on failure m_error names the namespace.
bool Peer::start(const QString &ns, const QList<quint16> &ports, const QStringList &joins,
                 const QString &iface)
{
    QStringList args{QStringLiteral("netns"), QStringLiteral("exec"), ns, QStringLiteral("python3"),
                     env(QStringLiteral("DIR")) + QStringLiteral("/udppeer.py")};
    for (quint16 port : ports)
        args << QStringLiteral("--listen") << QString::number(port);
    for (const QString &join : joins)
        args << QStringLiteral("--join") << join;
    if (!iface.isEmpty())
        args << QStringLiteral("--iface") << iface;
    m_process = std::make_unique<QProcess>();
    // The helper's stderr goes straight to the test's stderr, so stdout carries only event lines.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStringLiteral("ip"), args);
    QDeadlineTimer deadline(kStartTimeoutMs);
    while (!m_ready && !deadline.hasExpired()) {
        if (m_process->state() == QProcess::NotRunning)
            break;
        m_process->waitForReadyRead(100);
        readEvents();
    }
    if (!m_ready)
        m_error = QStringLiteral("udppeer did not start in namespace ") + ns;
    return m_ready;
}

// Sends data hex-encoded in one command line, then waits for one more "sent" event and returns the
// source port it reports. It returns 0 with no helper, on timeout, or if the helper stops.
quint16 Peer::send(const QString &to, quint16 port, const QByteArray &data, quint16 fromPort)
{
    if (!m_process)
        return 0;
    QJsonObject command{{"cmd", "send"}, {"to", to}, {"port", port},
                        {"hex", QString::fromLatin1(data.toHex())}, {"sport", fromPort}};
    m_process->write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    // A reply is recognised by the list of sent ports growing past this count.
    const qsizetype before = m_sentPorts.size();
    QDeadlineTimer deadline(kSendTimeoutMs);
    while (m_sentPorts.size() == before && !deadline.hasExpired()
           && m_process->state() == QProcess::Running) {
        m_process->waitForReadyRead(50);
        readEvents();
    }
    return m_sentPorts.size() > before ? m_sentPorts.last() : 0;
}

// Collects any pending events first. The list keeps growing until clear, so callers see every
// datagram since the last clear.
QList<Datagram> Peer::received()
{
    if (m_process)
        readEvents();
    return m_received;
}

// count is measured against all datagrams since the last clear, not only new ones.
bool Peer::waitForDatagrams(qsizetype count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (received().size() < count && !deadline.hasExpired()) {
        // Keep the caller's event loop turning: the program under test may
        // deliver its own signals while we wait.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (m_process)
            m_process->waitForReadyRead(20);
    }
    return m_received.size() >= count;
}

void Peer::clear()
{
    // Drains the pipe first, so datagrams already sent by the helper are discarded now instead of
    // showing up after the clear.
    received();
    m_received.clear();
}

// m_pending keeps a partial line across reads, and only complete lines are parsed. A line that
// isn't a JSON object gives an empty event kind and is skipped, like unknown kinds.
void Peer::readEvents()
{
    m_pending += m_process->readAllStandardOutput();
    qsizetype newline;
    while ((newline = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(newline);
        m_pending.remove(0, newline + 1);
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        const QString kind = event.value("event").toString();
        if (kind == QLatin1String("ready")) {
            m_ready = true;
        } else if (kind == QLatin1String("sent")) {
            m_sentPorts.append(quint16(event.value("sport").toInt()));
        } else if (kind == QLatin1String("recv")) {
            m_received.append({quint16(event.value("port").toInt()), event.value("from").toString(),
                               quint16(event.value("sport").toInt()), event.value("to").toString(),
                               QByteArray::fromHex(event.value("hex").toString().toLatin1())});
        }
    }
}

} // namespace Lab

#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QtEndian>

namespace Lab {

// Lists the local address and port of every IPv4 UDP socket in this namespace; an unreadable file
// gives an empty list.
QList<BoundSocket> boundUdpSockets()
{
    QFile file(QStringLiteral("/proc/net/udp"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<BoundSocket> sockets;
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Starts at 1 to skip the column heading line.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // "  sl  local_address rem_address ...": local is "0100A8C6:1A0B",
        // the address as the kernel's network-order word printed in hex.
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        // Skips the empty piece after the final newline.
        if (fields.size() < 2)
            continue;
        const QList<QByteArray> local = fields[1].split(':');
        if (local.size() != 2)
            continue;
        const quint32 raw = local[0].toUInt(nullptr, 16);
        const quint32 address = qFromBigEndian(raw);
        sockets.append({QHostAddress(address).toString(), quint16(local[1].toUInt(nullptr, 16))});
    }
    return sockets;
}

// Runs in the caller's own namespace and collects the word after each "inet" in the output, one
// per joined IPv4 group.
QStringList joinedGroups(const QString &interface)
{
    QStringList groups;
    const QString output = run({QStringLiteral("ip"), QStringLiteral("-4"), QStringLiteral("maddr"),
                                QStringLiteral("show"), QStringLiteral("dev"), interface});
    static const QRegularExpression inetLine(QStringLiteral("inet\\s+(\\S+)"));
    auto matches = inetLine.globalMatch(output);
    while (matches.hasNext())
        groups << matches.next().captured(1);
    return groups;
}

} // namespace Lab

#include <QNetworkInterface>
#include <QThread>

#include <algorithm>

namespace Lab {

namespace {
// Poll interval while waiting for an outage change to show.
constexpr int kPollMs = 50;

// Whether the program's interface of a network is running and whether it
// holds the network's address.
bool isRunning(const QString &interface)
{
    return QNetworkInterface::interfaceFromName(interface).flags().testFlag(QNetworkInterface::IsRunning);
}
bool holdsAddress(const QString &interface, const QString &address)
{
    const QList<QNetworkAddressEntry> entries = QNetworkInterface::interfaceFromName(interface).addressEntries();
    return std::any_of(entries.cbegin(), entries.cend(),
                       [&address](const QNetworkAddressEntry &entry) { return entry.ip().toString() == address; });
}
} // namespace

// Takes the network away at construction and brings it back in the destructor, so the outage lasts
// exactly as long as the object; failures only set m_error.
NetworkOutage::NetworkOutage(int network, Kind kind)
    : m_network(network)
    , m_kind(kind)
{
    change(true);
}

NetworkOutage::~NetworkOutage()
{
    change(false);
}

// Reads NET<n>_IFACE and NET<n>_ADDR for the network. Without them it records an error and changes
// nothing. Otherwise it either sets the switch-side link down or up, or deletes or re-adds the
// address with the lab's prefix length.
void NetworkOutage::change(bool away)
{
    const QString interface = env(QStringLiteral("NET%1_IFACE").arg(m_network));
    const QString address = env(QStringLiteral("NET%1_ADDR").arg(m_network));
    if (interface.isEmpty() || address.isEmpty()) {
        m_error = QStringLiteral("no lab network %1").arg(m_network);
        return;
    }
    const QString ip = QStringLiteral("ip");
    if (m_kind == NoCarrier) {
        // The switch's end of the program's link is "p0" in the network's
        // switch namespace (labrun.sh).
        const QString switchNs = QStringLiteral("%1-sw%2").arg(env(QStringLiteral("ID"))).arg(m_network);
        run({ip, QStringLiteral("-n"), switchNs, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("p0"),
             away ? QStringLiteral("down") : QStringLiteral("up")});
    } else {
        const QString prefix = address + QLatin1Char('/') + env(QStringLiteral("PREFIX_LEN"));
        run(away ? QStringList{ip, QStringLiteral("addr"), QStringLiteral("del"), prefix, QStringLiteral("dev"),
                               interface}
                 : QStringList{ip, QStringLiteral("addr"), QStringLiteral("add"), prefix, QStringLiteral("brd"),
                               QStringLiteral("+"), QStringLiteral("dev"), interface});
    }
    // The change counts as done when the observed state disagrees with away: with away true, a
    // NoCarrier outage needs the interface not running, and an address outage needs the address
    // gone.
    const auto done = [&] {
        return m_kind == NoCarrier ? isRunning(interface) != away : holdsAddress(interface, address) != away;
    };
    QDeadlineTimer deadline(kWaitMs);
    // Blocks the thread while polling; no events are delivered until the change shows or kWaitMs
    // passes.
    while (!done() && !deadline.hasExpired())
        QThread::msleep(kPollMs);
    if (!done())
        m_error = QStringLiteral("%1 did not %2").arg(interface, away ? QStringLiteral("go away")
                                                                       : QStringLiteral("come back"));
}

} // namespace Lab

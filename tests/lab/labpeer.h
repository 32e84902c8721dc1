#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// Test-side handle on the lab: the LAB_* variables that tests/lab/labrun.sh
// exports, and a UDP peer (tests/lab/udppeer.py) started in a peer namespace.
namespace Lab {

// Upper bound of every wait in lab tests: generous, because lab tests often
// run in parallel on a loaded machine; a passing wait returns at once.
constexpr int kWaitMs = 30000;

// The value of LAB_<name>, empty when the test does not run inside the lab.
QString env(const QString &name);

// Empty when the test runs inside the lab, otherwise a text that says why not
// (a lab test must fail then, never skip).
QString missingLabReason();

// Output of a command run in the current (program) namespace, or in a peer
// namespace when ns is not empty. Bounded in time; empty on failure.
QString run(const QStringList &command, const QString &ns = {});

// One datagram the peer received.
struct Datagram
{
    quint16 localPort = 0;   // the peer's port it arrived on
    QString from;            // sender address
    quint16 fromPort = 0;    // sender port
    QString to;              // destination address in the IP header
    QByteArray data;
};

// A UDP peer in a peer namespace. Every wait is bounded.
class Peer
{
public:
    Peer() = default;
    ~Peer();
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    // Starts udppeer.py in namespace ns with the given listen ports and
    // "group:port" joins; waits for it to be ready.
    bool start(const QString &ns, const QList<quint16> &ports, const QStringList &joins = {},
               const QString &iface = {});
    // Sends one datagram from the peer; fromPort 0 takes any port.
    // Returns the source port used, 0 on failure.
    quint16 send(const QString &to, quint16 port, const QByteArray &data, quint16 fromPort = 0);
    // Datagrams received so far (reads what the peer has reported).
    QList<Datagram> received();
    // Waits until at least count datagrams arrived or timeoutMs passed.
    bool waitForDatagrams(qsizetype count, int timeoutMs = kWaitMs);
    void clear();
    QString errorText() const { return m_error; }

private:
    void readEvents();
    std::unique_ptr<QProcess> m_process;
    QList<Datagram> m_received;
    QList<quint16> m_sentPorts;
    QByteArray m_pending;
    QString m_error;
    bool m_ready = false;
};

} // namespace Lab

namespace Lab {
// One UDP socket of the current network namespace, from /proc/net/udp.
struct BoundSocket
{
    QString address;
    quint16 port = 0;
};
QList<BoundSocket> boundUdpSockets();
// The multicast groups an interface of the current namespace has joined.
QStringList joinedGroups(const QString &interface);
} // namespace Lab

namespace Lab {
// Takes one lab network away from the program namespace while it lives and
// gives it back when destroyed. NoCarrier sets the switch's end of the link
// down: the program's interface stays up, keeps its address and loses its
// carrier (the system no longer counts it as running). NoAddress removes
// the program's address from it. Both wait (bounded) until the program's
// interface shows the change; ok() says whether it did, errorText() why not.
class NetworkOutage
{
public:
    enum Kind { NoCarrier, NoAddress };
    NetworkOutage(int network, Kind kind);
    ~NetworkOutage();
    NetworkOutage(const NetworkOutage &) = delete;
    NetworkOutage &operator=(const NetworkOutage &) = delete;
    bool ok() const { return m_error.isEmpty(); }
    QString errorText() const { return m_error; }

private:
    void change(bool away);
    int m_network;
    Kind m_kind;
    QString m_error;
};
} // namespace Lab

#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QString>

#include <memory>

class QUdpSocket;

// Helpers shared by the protocol sockets.
namespace SocketSupport {

// Every protocol socket shares its port with the program's other sockets and
// with other programs.
inline const QAbstractSocket::BindMode kSharedBindMode =
    QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;

struct ReceivedDatagram
{
    QByteArray data;
    QString address;
    quint16 port = 0;
};

// Reads every waiting datagram, in arrival order, with its sender.
QList<ReceivedDatagram> drain(QUdpSocket &socket);

// "<socket error enumeration value> <error text>", the form of the write
// diagnostics.
QString errorText(const QUdpSocket &socket);

// Lets a socket bound to the wildcard address receive only the multicast
// groups that it joined itself, on the interfaces where it joined them.
void receiveOnlyOwnGroups(QUdpSocket &socket);

} // namespace SocketSupport

// One UDP socket behind a lock. The socket is created and bound on the owner's
// worker thread and read there; sends come from any thread and take the lock,
// so writes never interleave and each caller gets its own write's result.
class LockedUdpSocket
{
public:
    LockedUdpSocket();
    ~LockedUdpSocket();
    Q_DISABLE_COPY(LockedUdpSocket)

    // Deletes the old socket, creates a new one on the calling thread and
    // binds it. Returns the new socket (owned here) and the bind result.
    QUdpSocket *recreate(const QHostAddress &address, quint16 port, bool *bound, QString *error);
    void reset();
    bool exists() const;
    // The write's result: bytes written, or -1 with error filled in (also when
    // no socket exists: then error stays empty).
    qint64 write(const QByteArray &datagram, const QHostAddress &address, quint16 port, QString *error);
    QList<SocketSupport::ReceivedDatagram> drain();

private:
    mutable QMutex m_lock;
    std::unique_ptr<QUdpSocket> m_socket;
};

#include "socketsupport.h"

#include <QMutexLocker>
#include <QUdpSocket>

#include <netinet/in.h>
#include <sys/socket.h>

namespace SocketSupport {

QList<ReceivedDatagram> drain(QUdpSocket &socket)
{
    QList<ReceivedDatagram> datagrams;
    while (socket.hasPendingDatagrams()) {
        const qint64 size = socket.pendingDatagramSize();
        QByteArray data(qMax<qint64>(size, 0), Qt::Uninitialized);
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 read = socket.readDatagram(data.data(), data.size(), &sender, &senderPort);
        if (read < 0)
            break;
        data.resize(read);
        bool isIpv4 = false;
        const quint32 ipv4 = sender.toIPv4Address(&isIpv4);
        const QString text = isIpv4 ? QHostAddress(ipv4).toString() : sender.toString();
        datagrams.append({data, text, senderPort});
    }
    return datagrams;
}

QString errorText(const QUdpSocket &socket)
{
    return QString::number(int(socket.error())) + QLatin1Char(' ') + socket.errorString();
}

void receiveOnlyOwnGroups(QUdpSocket &socket)
{
#ifdef IP_MULTICAST_ALL
    // Linux hands a group datagram to every socket bound to the group's port on
    // the wildcard address once any socket of the host joined the group on the
    // arriving interface. Every protocol socket holds one such reader per
    // interface, so one datagram would be relayed once per reader. With
    // IP_MULTICAST_ALL off a reader receives only the memberships it made
    // itself (group and interface), so each group datagram arrives once.
    const int off = 0;
    const qintptr descriptor = socket.socketDescriptor();
    if (descriptor >= 0)
        ::setsockopt(int(descriptor), IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off);
#else
    Q_UNUSED(socket);
#endif
}

} // namespace SocketSupport

LockedUdpSocket::LockedUdpSocket() = default;
LockedUdpSocket::~LockedUdpSocket() = default;

QUdpSocket *LockedUdpSocket::recreate(const QHostAddress &address, quint16 port, bool *bound,
                                      QString *error)
{
    QMutexLocker locker(&m_lock);
    if (m_socket)
        m_socket->close();
    m_socket = std::make_unique<QUdpSocket>();
    *bound = m_socket->bind(address, port, SocketSupport::kSharedBindMode);
    if (!*bound)
        *error = m_socket->errorString();
    return m_socket.get();
}

void LockedUdpSocket::reset()
{
    QMutexLocker locker(&m_lock);
    m_socket.reset();
}

bool LockedUdpSocket::exists() const
{
    QMutexLocker locker(&m_lock);
    return m_socket != nullptr;
}

qint64 LockedUdpSocket::write(const QByteArray &datagram, const QHostAddress &address, quint16 port,
                              QString *error)
{
    QMutexLocker locker(&m_lock);
    if (!m_socket)
        return -1;
    const qint64 written = m_socket->writeDatagram(datagram, address, port);
    if (written < 0 || written != datagram.size())
        *error = SocketSupport::errorText(*m_socket);
    return written;
}

QList<SocketSupport::ReceivedDatagram> LockedUdpSocket::drain()
{
    QMutexLocker locker(&m_lock);
    if (!m_socket)
        return {};
    return SocketSupport::drain(*m_socket);
}

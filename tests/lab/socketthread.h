#pragma once

#include <QMetaObject>
#include <QNetworkAddressEntry>
#include <QThread>

#include <memory>

namespace Lab {

// A local address entry as the network manager keeps it: address, /24 mask,
// subnet broadcast.
inline QNetworkAddressEntry addressEntry(const QString &address)
{
    QNetworkAddressEntry entry;
    entry.setIp(QHostAddress(address));
    entry.setPrefixLength(24);
    entry.setBroadcast(QHostAddress((QHostAddress(address).toIPv4Address() & 0xFFFFFF00u) | 0xFFu));
    return entry;
}

// Runs one protocol socket on a thread of its own, the way the network
// manager does: the start-up slot runs on that thread. Stops the thread and
// deletes the socket there when it goes out of scope.
template <typename Socket>
class SocketThread
{
public:
    explicit SocketThread(const QNetworkAddressEntry *entry) : m_socket(new Socket(entry))
    {
        m_socket->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_socket, &QObject::deleteLater);
    }
    ~SocketThread()
    {
        m_thread.quit();
        m_thread.wait();
    }
    SocketThread(const SocketThread &) = delete;
    SocketThread &operator=(const SocketThread &) = delete;

    // Starts the thread and returns once startUp has run on it.
    template <typename Result>
    void start(Result (Socket::*startUp)())
    {
        m_thread.start();
        run(startUp);
    }
    // Runs a slot on the socket's thread and returns after it ran.
    template <typename Result>
    void run(Result (Socket::*slot)())
    {
        QMetaObject::invokeMethod(m_socket, [this, slot] { (m_socket->*slot)(); },
                                  Qt::BlockingQueuedConnection);
    }
    Socket *socket() const { return m_socket; }
    Socket *operator->() const { return m_socket; }

private:
    QThread m_thread;
    Socket *m_socket;
};

} // namespace Lab

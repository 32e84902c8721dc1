#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;

// One TCP connection to a building-control device. connectToHost() opens it
// and waits (blocking the calling thread) until it is up or the connect
// time-out has passed; every chunk of data that arrives afterwards is handed to
// the owner as one messageReceived, without framing. Failures are logged: a
// connection that does not come up, and a send that cannot be written.
class TCPSocket : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(TCPSocket)

public:
    explicit TCPSocket(QObject *parent = nullptr);
    ~TCPSocket() override;

    // address must be an IP address literal; no name is looked up.
    void connectToHost(const QString &address, quint64 port);
    bool send(const QByteArray &data);
    bool isConnected() const;

    // How long connectToHost() waits for the connection (milliseconds).
    void setConnectTimeout(int milliseconds) { m_connectTimeoutMs = milliseconds; }

Q_SIGNALS:
    void messageReceived(const QByteArray &datagram, const QString &returnAddress, ushort returnPort);

private Q_SLOTS:
    void connected();
    void disconnected();
    void bytesWritten(qint64 bytes);
    void readyRead();

private:
    QTcpSocket *m_socket = nullptr;   // child of this object once connectToHost() ran
    int m_connectTimeoutMs;
};

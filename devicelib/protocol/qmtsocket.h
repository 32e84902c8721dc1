#pragma once

#include "socketsupport.h"

#include <QByteArray>
#include <QNetworkAddressEntry>
#include <QObject>
#include <QString>

// The lighting-system controllers' endpoint on one local IPv4 address: bound
// to the controllers' port 8081, it receives their answers and sends the
// console program's controller discovery as a directed broadcast to port
// 6775. When the bind fails the UDP socket is dropped, so the object receives
// nothing and every broadcast returns false.
class QmtSocket : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(QmtSocket)

public:
    // entry belongs to the caller and must outlive this object.
    explicit QmtSocket(const QNetworkAddressEntry *entry, QObject *parent = nullptr);
    ~QmtSocket() override;

    // True only when the whole datagram was written.
    bool sendBroadcast(const QByteArray &datagram);

Q_SIGNALS:
    void messageReceived(const QByteArray &datagram, const QString &returnAddress, quint16 returnPort);
    void finished();

public Q_SLOTS:
    void initialize();
    void handleReadReady();
    void handleDisconnected();

private:
    LockedUdpSocket m_socket;
    const QNetworkAddressEntry *m_entry;
};

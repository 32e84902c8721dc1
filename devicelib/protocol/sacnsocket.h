#pragma once

#include "socketsupport.h"

#include <QByteArray>
#include <QNetworkAddressEntry>
#include <QObject>
#include <QString>

// The sACN (E1.31) endpoint on one local IPv4 address: bound to the address
// and the protocol's own port, so it sends from and receives on that port.
// Created by initialize() on the worker thread; sends come from any thread,
// are serialised and return the write's result to the caller.
class SACNSocket : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(SACNSocket)

public:
    // entry belongs to the caller and must outlive this object.
    explicit SACNSocket(const QNetworkAddressEntry *entry, QObject *parent = nullptr);
    ~SACNSocket() override;

    bool sendTo(const QString &address, const QByteArray &datagram, quint16 port);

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

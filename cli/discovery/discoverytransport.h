#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// What the controller and driver discovery needs of the network: sending the
// mDNS question and the Pharos and Qmt discover datagrams, the address of the
// selected interface, and the datagrams received on the mDNS, Pharos and Qmt
// sockets. The program uses NetworkManagerTransport (the device library's
// network manager); tests give a transport of their own.
//
// The receive signals are emitted on whatever thread the datagrams are read;
// receivers in other threads get them queued.
class DiscoveryTransport : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(DiscoveryTransport)

public:
    explicit DiscoveryTransport(QObject *parent = nullptr) : QObject(parent) {}
    ~DiscoveryTransport() override = default;

    // Multicasts the datagram to the mDNS group through the selected interface.
    virtual bool sendMdnsQuery(const QByteArray &datagram) = 0;
    // Multicasts the datagram to the Pharos group through the selected interface.
    virtual bool sendPharosMulticast(const QByteArray &datagram) = 0;
    // Broadcasts the datagram to the Qmt port of localAddress's subnet.
    virtual bool broadcastQmt(const QString &localAddress, const QByteArray &datagram) = 0;
    // Local IPv4 address of the selected interface; empty when none is selected.
    virtual QString currentNetworkInterface() const = 0;

Q_SIGNALS:
    void dnsMessageReceived(const QByteArray &datagram, const QString &returnAddress, quint16 returnPort);
    void pharosMessageReceived(const QByteArray &datagram, const QString &returnAddress, quint16 returnPort);
    void qmtMessageReceived(const QByteArray &datagram, const QString &returnAddress, quint16 returnPort);
};

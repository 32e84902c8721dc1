#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

// The one way the device library sends a datagram and hears one: by protocol
// and address. The network manager is the real transport (the current
// interface's sockets); tests use a recording transport that keeps what was
// sent and injects replies. Code that sends or listens takes a transport, so
// a protocol step runs in-process without sockets.
class DeviceTransport : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(DeviceTransport)

public:
    // Selects the sockets of a send. 6 has no socket; QMT is sent only as a
    // broadcast on one interface.
    enum Protocol { VYREX = 0, SACN = 1, ARTNET = 2, PHAROS = 3, QMT = 4, TFTP = 5, MDNS = 7 };
    Q_ENUM(Protocol)

    explicit DeviceTransport(QObject *parent = nullptr) : QObject(parent) {}
    ~DeviceTransport() override = default;

    // Sends `datagram` to `address` (an empty address or the limited
    // broadcast address broadcasts) over the protocol's socket; false when it
    // did not leave.
    virtual bool sendDatagram(Protocol protocol, const QString &address, const QByteArray &datagram) = 0;

    // Where a datagram to a device at `address` goes: out through the current
    // network (the network manager sends nowhere else), or nowhere, because
    // the address lies on another network of this computer or on none of
    // them, or because it lies on the current network and that network is
    // not connected now (link down, no carrier, its address removed). A
    // caller asks before it starts a write it could not finish, and says
    // why. A transport without networks reaches every address.
    enum class Reach { CurrentNetwork, OtherNetwork, NoNetwork, CurrentNetworkDown };
    virtual Reach reachOf(const QString &address);

    using Receiver = std::function<void(const QByteArray &datagram, const QString &returnAddress, quint16 returnPort)>;
    // Calls `receiver` (in `context`'s thread) for every datagram of one
    // protocol that arrives, until `context` is destroyed or the connection
    // is broken.
    QMetaObject::Connection onDatagram(Protocol protocol, const QObject *context, Receiver receiver);

Q_SIGNALS:
    // A datagram arrived on the protocol's socket from returnAddress:returnPort.
    void datagramReceived(DeviceTransport::Protocol protocol, const QByteArray &datagram,
                          const QString &returnAddress, quint16 returnPort);
};

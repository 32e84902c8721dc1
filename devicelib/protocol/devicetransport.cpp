/*
 * Default transport behaviour: every address counts as reachable on the current network, and
 * onDatagram splits the shared datagramReceived signal by protocol.
 */
#include "devicetransport.h"

DeviceTransport::Reach DeviceTransport::reachOf(const QString &)
{
    return Reach::CurrentNetwork;
}

QMetaObject::Connection DeviceTransport::onDatagram(Protocol protocol, const QObject *context, Receiver receiver)
{
    return connect(this, &DeviceTransport::datagramReceived, context,
                   [protocol, receiver = std::move(receiver)](DeviceTransport::Protocol arrived,
                                                              const QByteArray &datagram,
                                                              const QString &returnAddress, quint16 returnPort) {
                       // Datagrams of any other protocol are ignored by this receiver. The
                       // connection lasts until it is disconnected or context is destroyed.
                       if (arrived == protocol)
                           receiver(datagram, returnAddress, returnPort);
                   });
}

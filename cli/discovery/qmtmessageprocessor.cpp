/*
 * Parses every datagram received on the Qmt port as a reply, logs the sender and the reported
 * values, and re-emits them.
 */
#include "qmtmessageprocessor.h"

#include "discoverylog.h"
#include "qmtdiscoverreply.h"

#include <QDebug>

void QmtMessageProcessor::parseReceivedMessage(const QByteArray &datagram, const QString &senderIp,
                                               quint16 senderPort)
{
    const QmtDiscoverReply reply(datagram);
    qCDebug(lcDiscovery, "Recieved Qmt Message from: %s:%d; Qmt reported address and port: %s:%d", qUtf8Printable(senderIp),
           int(senderPort), qUtf8Printable(reply.address()), int(reply.port()));
    // The reported port is cut to 16 bits, so 70000 becomes 4464; a malformed answer gives an
    // empty address and 0.
    Q_EMIT signalDiscoverReply(reply.address(), senderPort, static_cast<quint16>(reply.port()));
}

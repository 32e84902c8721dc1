/*
 * Checks the minimum length of each received datagram, reads its header type and emits the
 * matching shared message with the sender's address and port.
 */
#include "pharosmessageprocessor.h"

#include "pharosconstants.h"

PharosMessageProcessor::PharosMessageProcessor(QObject *parent) : QObject(parent)
{
    // Registration lets these shared pointers travel through queued connections to receivers on
    // other threads.
    qRegisterMetaType<QSharedPointer<const PharosDiscover>>();
    qRegisterMetaType<QSharedPointer<const PharosDiscoverReply>>();
}

void PharosMessageProcessor::parseReceivedMessage(const QByteArray &datagram, const QString &senderIp,
                                                  quint16 senderPort)
{
    // A datagram shorter than a header has no readable type and is dropped silently.
    if (datagram.size() < Pharos::kHeaderSize)
        return;
    switch (PharosHeader(datagram).messageType()) {
    case Pharos::kDiscoverType:
        Q_EMIT signalDiscover(QSharedPointer<const PharosDiscover>::create(datagram), senderIp, senderPort);
        break;
    case Pharos::kDiscoverReplyType:
        Q_EMIT signalDiscoverReply(QSharedPointer<const PharosDiscoverReply>::create(datagram), senderIp,
                                 senderPort);
        break;
    default:
        break;
    }
}

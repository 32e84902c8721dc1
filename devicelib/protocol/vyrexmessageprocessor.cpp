#include "vyrexmessageprocessor.h"

#include "protocollog.h"

#include <QDebug>
#include <QtEndian>

namespace {
// The type field of the header: bytes 6 and 7, little-endian. A datagram too
// short to hold it has type 0, as the header parse gives.
constexpr qsizetype kTypeOffset = 6;

quint16 headerType(const QByteArray &datagram)
{
    if (datagram.size() < kTypeOffset + qsizetype(sizeof(quint16)))
        return 0;
    return qFromLittleEndian<quint16>(datagram.constData() + kTypeOffset);
}
} // namespace

VyrexMessageProcessor::VyrexMessageProcessor()
{
    registerMetaTypes();
}

void VyrexMessageProcessor::registerMetaTypes()
{
#define VYREX_REGISTER_MESSAGE_METATYPE(Message, signal) \
    qRegisterMetaType<QSharedPointer<const Message>>("QSharedPointer<const " #Message ">");
    VYREX_PROCESSED_MESSAGES(VYREX_REGISTER_MESSAGE_METATYPE)
#undef VYREX_REGISTER_MESSAGE_METATYPE
}

template <typename Message>
void VyrexMessageProcessor::parseAndEmit(Signal<Message> signal, const QByteArray &datagram,
                                         const QString &senderIp, quint16 senderPort)
{
    // One allocation for the message and its reference count.
    const QSharedPointer<const Message> message = QSharedPointer<Message>::create(datagram);
    Q_EMIT(this->*signal)(message, senderIp, senderPort);
}

void VyrexMessageProcessor::messageReceived(const QByteArray &datagram, const QString &senderIp,
                                            quint16 senderPort)
{
    const auto emitAs = [&](auto signal) { parseAndEmit(signal, datagram, senderIp, senderPort); };
    using T = VyrexMessageType;
    using P = VyrexMessageProcessor;

    // Magic and version are not looked at: the type alone picks the class.
    // A received 0x0101 is always DMX-out; the command frames that share the
    // type cannot be told apart from it.
    const quint16 type = headerType(datagram);
    switch (static_cast<VyrexMessageType>(type)) {
    case T::Ack: return emitAs(&P::signalAck);
    case T::Discovery: return emitAs(&P::signalDiscover);
    case T::DiscoveryReply: return emitAs(&P::signalDiscoverReply);
    case T::DiscoveryReplyV3: return emitAs(&P::signalDiscoverReplyV3);
    case T::DiscoverPorts: return emitAs(&P::signalDiscoverPorts);
    case T::DiscoverPortsReply: return emitAs(&P::signalDiscoverPortsReply);
    case T::BlinkScan: return emitAs(&P::signalBlinkScan);
    case T::BlinkScanSNReply: return emitAs(&P::signalBlinkScanSNReply);
    case T::BlinkScanCAReply: return emitAs(&P::signalBlinkScanCAReply);
    case T::BlinkScan2: return emitAs(&P::signalBlinkScan2);
    case T::BlinkScan2Reply: return emitAs(&P::signalBlinkScan2Reply);
    case T::EERead: return emitAs(&P::signalEERead);
    case T::EEReadReply: return emitAs(&P::signalEEReadReply);
    case T::Get: return emitAs(&P::signalKGet);
    case T::GetReply: return emitAs(&P::signalKGetReply);
    case T::Set: return emitAs(&P::signalKSet);
    case T::SetIdString: return emitAs(&P::signalKSetIdString);
    case T::SetIp: return emitAs(&P::signalKSetIp);
    case T::SetUniverse: return emitAs(&P::signalKSetUniverse);
    case T::PortOut: return emitAs(&P::signalPortOut);
    case T::PortOutSync: return emitAs(&P::signalPortOutSync);
    case T::DmxOut: return emitAs(&P::signalDmxOut);
    case T::RdmGet: return emitAs(&P::signalKRdmGet);
    case T::RdmGetReply: return emitAs(&P::signalKRdmGetReply);
    case T::RdmSet: return emitAs(&P::signalKRdmSet);
    case T::RdmSetReply: return emitAs(&P::signalKRdmSetReply);
    }
    qCDebug(lcProtocol).noquote() << QStringLiteral("Recieved Unhandled Vyrex Message with type: %1").arg(type);
}

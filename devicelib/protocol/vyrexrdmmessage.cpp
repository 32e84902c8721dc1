/*
 * Wraps one RDM packet in a Vyrex message with header version 3 and makes each serialisation step
 * depend on whether that packet exists. The sending constructor builds the packet from the
 * controller's UID and drops it when it is not valid; replaceParameterData can drop it later. The
 * parsing constructor starts from an empty packet for readBody to fill. With no packet, header and
 * body write nothing and both sizes are 0.
 */
#include "vyrexrdmmessage.h"

#include "rdmconstants.h"

#include <QIODevice>

namespace {
// The controller UID is the manufacturer part followed directly by the device part, with no
// separator.
QString controllerUid()
{
    return QLatin1String(Rdm::kControllerManufacturerUid) + QLatin1String(Rdm::kControllerDeviceUid);
}
} // namespace

VyrexRdmMessage::VyrexRdmMessage(quint16 type, quint32 sequence, quint8 commandClass,
                                 const QString &destinationUid, quint16 parameterId,
                                 const QByteArray &parameterData, quint8 portId)
    : VyrexHeader(Vyrex::kMagic, Vyrex::kRdmHeaderVersion, type, sequence),
      m_packet(std::make_unique<RDMMsg>(controllerUid(), destinationUid, commandClass, parameterId,
                                        parameterData, portId))
{
    // A packet that fails its own validity check is discarded, so hasPacket() turns false and
    // every later write is empty.
    if (!m_packet->isValid())
        m_packet.reset();
}

// The header base is default-built here; the empty packet is what readBody unpacks into.
VyrexRdmMessage::VyrexRdmMessage() : m_packet(std::make_unique<RDMMsg>())
{
}

VyrexRdmMessage::~VyrexRdmMessage() = default;

void VyrexRdmMessage::replaceParameterData(const QByteArray &parameterData)
{
    // An already dropped packet stays dropped, and a refused replacement drops it too, so no
    // packet keeps its old data.
    if (m_packet && !m_packet->setParameterData(parameterData))
        m_packet.reset();
}

void VyrexRdmMessage::writeHeader(QDataStream &stream) const
{
    // The header is skipped too, so a message without a packet contributes no bytes at all.
    if (m_packet)
        VyrexHeader::writeHeader(stream);
}

qint64 VyrexRdmMessage::headerSize() const
{
    return m_packet ? VyrexHeader::headerSize() : 0;
}

void VyrexRdmMessage::writeBody(QDataStream &stream) const
{
    if (m_packet)
        m_packet->writeTo(stream);
}

void VyrexRdmMessage::readBody(QDataStream &stream)
{
    // readAll takes everything from the device's current position, that is, the rest of the
    // datagram after the header; a stream without a device leaves the packet untouched.
    if (m_packet && stream.device())
        m_packet->unpack(stream.device()->readAll());
}

qint64 VyrexRdmMessage::bodySize() const
{
    return m_packet ? m_packet->size() : 0;
}

QString VyrexRdmMessage::bodyToString() const
{
    return m_packet ? m_packet->toString() : QString();
}

#pragma once

#include "rdmmsg.h"
#include "vyrexheader.h"

#include <memory>

// Common base of the Vyrex messages whose body is one RDM packet: the RDM
// get and set requests (header version 3) and their replies. The message
// owns its packet and writes it as the packet packs itself, big-endian
// inside the little-endian datagram.
//
// A request whose packet was refused (parameter data beyond E1.20) holds no
// packet: hasPacket() is false and the message serialises to no bytes at
// all, header included, so nothing half-built can be sent.
class VyrexRdmMessage : public VyrexHeader
{
public:
    ~VyrexRdmMessage() override;

    void writeHeader(QDataStream &stream) const override;
    qint64 headerSize() const override;
    void writeBody(QDataStream &stream) const override;
    // Hands the rest of the datagram to the packet's unpack.
    void readBody(QDataStream &stream) override;
    qint64 bodySize() const override;
    QString bodyToString() const override;

    bool hasPacket() const { return m_packet != nullptr; }
    // The packet, or null when there is none.
    const RDMMsg *packet() const { return m_packet.get(); }

protected:
    // A packet to send, from the controller's own UID to destinationUid.
    VyrexRdmMessage(quint16 type, quint32 sequence, quint8 commandClass,
                    const QString &destinationUid, quint16 parameterId,
                    const QByteArray &parameterData, quint8 portId);
    // An empty packet for a received datagram to be parsed into.
    VyrexRdmMessage();

    RDMMsg *mutablePacket() { return m_packet.get(); }
    // Replaces the packet's data; a refused replacement drops the packet.
    void replaceParameterData(const QByteArray &parameterData);

private:
    std::unique_ptr<RDMMsg> m_packet;
};

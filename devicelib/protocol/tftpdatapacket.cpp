/*
 * Builds a TFTP data packet: the opcode header, then the block number and the block's bytes.
 */
#include "tftpdatapacket.h"

TFTPDataPacket::TFTPDataPacket(quint16 blockNumber, const QByteArray &data)
    : TFTPHeader(quint16(TFTP::Opcode::Data)), m_blockNumber(blockNumber), m_data(data)
{
}

void TFTPDataPacket::writeBody(QDataStream &stream) const
{
    stream << m_blockNumber;
    // A raw write, so no length prefix is added.
    stream.writeRawData(m_data.constData(), int(m_data.size()));
}

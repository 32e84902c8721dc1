/*
 * Reads and writes a TFTP packet's 16-bit opcode through a stream. The block number is read
 * straight from the received raw bytes.
 */
#include "tftpheader.h"

TFTPHeader::TFTPHeader(quint16 opcode)
    : m_opcode(opcode)
{
}

TFTPHeader::TFTPHeader(const QByteArray &datagram)
{
    fromDatagram(datagram);
}

void TFTPHeader::writeHeader(QDataStream &stream) const
{
    stream << m_opcode;
}

void TFTPHeader::readHeader(QDataStream &stream)
{
    stream >> m_opcode;
}

QString TFTPHeader::headerToString() const
{
    return QStringLiteral("Op Code: %1\r\n").arg(m_opcode);
}

std::optional<quint16> TFTPHeader::receivedBlockNumber() const
{
    const QByteArray &raw = rawData();
    if (raw.size() < TFTP::kBlockNumberOffset + 2)
        return std::nullopt;
    // Big-endian from two raw bytes: 01 02 at the block offset give block 258.
    return quint16((quint8(raw.at(TFTP::kBlockNumberOffset)) << 8)
                   | quint8(raw.at(TFTP::kBlockNumberOffset + 1)));
}

#pragma once

#include "tftpmessage.h"

#include <optional>

// A TFTP packet reduced to its 16-bit opcode. Received packets (acknowledge-
// ments and errors from the device) are parsed as this class; the firmware
// engine looks at the opcode and, for an acknowledgement, the block number.
class TFTPHeader : public TFTPMessage
{
public:
    explicit TFTPHeader(quint16 opcode);
    explicit TFTPHeader(const QByteArray &datagram);

    void writeHeader(QDataStream &stream) const override;
    void readHeader(QDataStream &stream) override;
    qint64 headerSize() const override { return TFTP::kHeaderSize; }
    QString headerToString() const override;
    void writeBody(QDataStream &) const override {}
    void readBody(QDataStream &) override {}
    qint64 bodySize() const override { return 0; }
    QString bodyToString() const override { return {}; }

    quint16 getOpcode() const { return m_opcode; }
    // Bytes 2 and 3 of a received datagram (the block number of a data packet
    // or an acknowledgement); empty when the datagram is shorter than that.
    std::optional<quint16> receivedBlockNumber() const;

private:
    quint16 m_opcode = 0;
};

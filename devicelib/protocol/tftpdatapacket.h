#pragma once

#include "tftpheader.h"

// One block of a firmware upload: opcode 3, the block number (big-endian)
// and the data. The engine sends blocks of at most 512 bytes, each after the
// acknowledgement of the one before.
class TFTPDataPacket : public TFTPHeader
{
public:
    TFTPDataPacket(quint16 blockNumber, const QByteArray &data);

    void writeBody(QDataStream &stream) const override;

    quint16 getBlockNumber() const { return m_blockNumber; }
    const QByteArray &getData() const { return m_data; }

private:
    quint16 m_blockNumber;
    QByteArray m_data;
};

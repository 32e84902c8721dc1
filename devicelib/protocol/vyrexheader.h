#pragma once

#include "vyrexmessage.h"
#include "vyrexmessagetype.h"

// The 12-byte little-endian header every Vyrex datagram starts with:
// magic (u32), version (u16), type (u16), sequence (u32). Every message class
// derives from it and appends its body; a bare header is a complete message.
class VyrexHeader : public VyrexMessage
{
public:
    VyrexHeader() = default;
    VyrexHeader(quint32 magic, quint16 version, quint16 type, quint32 sequence);
    explicit VyrexHeader(const QByteArray &datagram);

    QJsonObject toJson() const override;
    void writeHeader(QDataStream &stream) const override;
    void readHeader(QDataStream &stream) override;
    qint64 headerSize() const override { return Vyrex::kHeaderSize; }
    QString headerToString() const override;
    void writeBody(QDataStream &) const override {}
    void readBody(QDataStream &) override {}
    qint64 bodySize() const override { return 0; }
    QString bodyToString() const override { return {}; }

    quint32 getMagic() const { return m_magic; }
    quint16 getVersion() const { return m_version; }
    quint16 getType() const { return m_type; }
    quint32 getSequenceNumber() const { return m_sequence; }

protected:
    quint32 m_magic = 0;
    quint16 m_version = 0;
    quint16 m_type = 0;
    quint32 m_sequence = 0;
};

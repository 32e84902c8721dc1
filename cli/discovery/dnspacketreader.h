#pragma once

#include <QByteArray>
#include <QtGlobal>

// A read cursor over one received DNS message that never leaves it. Reads
// past the current limit (the end of the message, or of the record data being
// read) give zeros and empty texts and do not move the cursor, so every loop
// over the message ends. Compressed names are followed only backwards and at
// most Dns::kMaxCompressionJumps times, so a pointer can neither loop nor
// leave the message; a label longer than 63 bytes ends the name.
class DnsPacketReader
{
public:
    // Type, class, time to live and data length of one resource record; the
    // data lies between dataStart and dataEnd (cut at the end of the message).
    struct Record
    {
        quint16 type = 0;
        quint16 recordClass = 0;
        quint32 timeToLive = 0;
        quint16 dataLength = 0;
        qsizetype dataStart = 0;
        qsizetype dataEnd = 0;
    };

    DnsPacketReader(const QByteArray &message, qsizetype position);

    quint8 readU8();
    quint16 readU16();
    quint32 readU32();
    // At most count bytes: only those before the limit.
    QByteArray readBytes(qsizetype count);

    // Moves past a name (labels up to a zero byte or a compression pointer).
    void skipName();
    // The first label of the name at the cursor, following compression
    // pointers; the cursor moves past that first label (or pointer).
    QByteArray readFirstLabel();
    // A record's name and fixed fields; the cursor is left at its data.
    Record readRecordHeader();

    qsizetype position() const { return m_position; }
    void setPosition(qsizetype position);
    // Reads stop at limit (never beyond the message).
    void setLimit(qsizetype limit);
    void clearLimit() { m_limit = m_message.size(); }
    qsizetype remaining() const { return m_limit - m_position; }

private:
    static bool isPointer(quint8 lengthByte);
    QByteArray labelAt(qsizetype offset, qsizetype end) const;
    QByteArray followPointer(qsizetype pointerOffset) const;

    const QByteArray m_message;
    qsizetype m_position = 0;
    qsizetype m_limit = 0;
};

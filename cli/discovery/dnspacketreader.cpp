/*
 * A bounded read cursor over one DNS message, used here to read service answers. All byte reads go
 * through readU8 or readBytes, which stop at m_limit, and setPosition and setLimit clamp their
 * arguments to the message. readRecordHeader skips the owner name and reads the fixed fields, and
 * readFirstLabel resolves a compression pointer through followPointer, which reads the raw message
 * and is not bound by the limit.
 */
#include "dnspacketreader.h"

#include "dnsconstants.h"

DnsPacketReader::DnsPacketReader(const QByteArray &message, qsizetype position)
    : m_message(message), m_limit(message.size())
{
    setPosition(position);
}

void DnsPacketReader::setPosition(qsizetype position)
{
    // Out-of-range positions are clamped, not rejected: -3 becomes 0, and size + 5 becomes size.
    m_position = qBound(qsizetype(0), position, m_message.size());
}

void DnsPacketReader::setLimit(qsizetype limit)
{
    // The limit never goes below the current position, so right after this call remaining() is
    // zero or more.
    m_limit = qBound(m_position, limit, m_message.size());
}

quint8 DnsPacketReader::readU8()
{
    // At or past the limit a read gives 0 and the cursor stays put.
    if (m_position >= m_limit)
        return 0;
    return static_cast<quint8>(m_message.at(m_position++));
}

quint16 DnsPacketReader::readU16()
{
    const quint16 high = readU8();
    // The high byte is read into its own variable first, so the order of the two reads is fixed;
    // the bytes 0x12 0x34 give 0x1234.
    return static_cast<quint16>((high << 8) | readU8());
}

quint32 DnsPacketReader::readU32()
{
    const quint32 high = readU16();
    return (high << 16) | readU16();
}

QByteArray DnsPacketReader::readBytes(qsizetype count)
{
    // A negative count or one past the limit is cut back, so at most remaining() bytes are taken,
    // and none once remaining() is negative.
    const qsizetype available = qBound(qsizetype(0), count, remaining());
    const QByteArray bytes = m_message.mid(m_position, available);
    m_position += available;
    return bytes;
}

bool DnsPacketReader::isPointer(quint8 lengthByte)
{
    return (lengthByte & Dns::kPointerMask) == Dns::kPointerMask;
}

void DnsPacketReader::skipName()
{
    while (remaining() > 0) {
        const quint8 length = readU8();
        if (length == 0)
            return;
        // A pointer is two bytes and ends the name, so only its second byte is consumed.
        if (isPointer(length)) {
            readU8();
            return;
        }
        // Length bytes 64 to 191 (top bits 01 or 10) are neither labels nor pointers.
        if (length > Dns::kMaxLabelLength) {
            // Not a label: the rest of the record cannot be trusted.
            m_position = m_limit;
            return;
        }
        readBytes(length);
    }
}

QByteArray DnsPacketReader::readFirstLabel()
{
    const qsizetype start = m_position;
    const quint8 length = readU8();
    // The pointer is resolved from its own first byte, start, since the cursor has already moved
    // past it.
    if (isPointer(length)) {
        readU8();
        return followPointer(start);
    }
    if (length > Dns::kMaxLabelLength)
        return {};
    return readBytes(length);
}

QByteArray DnsPacketReader::labelAt(qsizetype offset, qsizetype end) const
{
    const auto length = static_cast<quint8>(m_message.at(offset));
    if (length > Dns::kMaxLabelLength)
        return {};
    // The label is cut at end, the pointer that referred to it, so it never runs into or past that
    // pointer.
    const qsizetype available = qMin(qsizetype(length), end - offset - 1);
    return m_message.mid(offset + 1, available);
}

QByteArray DnsPacketReader::followPointer(qsizetype pointerOffset) const
{
    qsizetype current = pointerOffset;
    for (int jump = 0; jump < Dns::kMaxCompressionJumps; ++jump) {
        if (current + 1 >= m_message.size())
            return {};
        const auto high = static_cast<quint8>(m_message.at(current));
        const auto low = static_cast<quint8>(m_message.at(current + 1));
        // The low 14 bits give the offset; the bytes C0 0C give target 12, the byte just after the
        // 12-byte header.
        const qsizetype target = (qsizetype(high & ~Dns::kPointerMask) << 8) | low;
        // Only backwards: a name may only refer to text that came before it,
        // which also rules out loops.
        if (target >= current)
            return {};
        // If the target is itself a pointer, the loop follows it from there.
        if (!isPointer(static_cast<quint8>(m_message.at(target))))
            return labelAt(target, current);
        current = target;
    }
    // A chain of more than kMaxCompressionJumps pointers gives an empty label.
    return {};
}

DnsPacketReader::Record DnsPacketReader::readRecordHeader()
{
    Record record;
    skipName();
    record.type = readU16();
    record.recordClass = readU16();
    record.timeToLive = readU32();
    record.dataLength = readU16();
    record.dataStart = m_position;
    // A data length that runs past the limit is cut there: with 100 declared and 40 bytes left,
    // dataEnd is dataStart + 40.
    record.dataEnd = qMin(m_position + qsizetype(record.dataLength), m_limit);
    return record;
}

#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstring>

// Reads big-endian values from a byte array, as RDM lays them out. A value
// that is not wholly inside the array reads as 0, and nothing past the end is
// ever touched, whatever length a caller asks for.
class BigEndianReader
{
public:
    // The reader keeps a reference: bytes must outlive it.
    explicit BigEndianReader(const QByteArray &bytes) : m_bytes(bytes) {}

    quint8 u8() { return quint8(take(1)); }
    quint16 u16() { return quint16(take(2)); }
    quint32 u32() { return quint32(take(4)); }

    // Exactly count bytes: those present, zero-filled after the end.
    QByteArray bytes(int count)
    {
        count = qMax(count, 0);
        QByteArray out(count, '\0');
        const qsizetype available = qBound(qsizetype(0), m_bytes.size() - m_offset, qsizetype(count));
        if (available > 0)
            std::memcpy(out.data(), m_bytes.constData() + m_offset, size_t(available));
        m_offset += count;
        return out;
    }

private:
    quint64 take(int width)
    {
        quint64 value = 0;
        if (m_offset + width <= m_bytes.size()) {
            for (int i = 0; i < width; ++i)
                value = (value << 8) | quint8(m_bytes.at(m_offset + i));
        }
        m_offset += width;
        return value;
    }

    const QByteArray &m_bytes;
    qsizetype m_offset = 0;
};

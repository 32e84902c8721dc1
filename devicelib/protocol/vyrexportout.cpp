/*
 * Builds and parses the port-out message. The first constructor fills the fields for sending and
 * sets the length field from the data size; the second parses a received datagram through
 * fromDatagram. writeBody and readBody move the six fixed fields in the same order, so a written
 * body reads back field for field. bodySize counts the fixed part plus the data buffer actually
 * held.
 */
#include "vyrexportout.h"

#include "vyrexframeconstants.h"

#include <algorithm>

VyrexPortOut::VyrexPortOut(quint32 sequence, quint32 universe, quint8 port, quint16 flags,
                           quint16 startCode, const QByteArray &data)
    : VyrexHeader(Vyrex::kMagic, Vyrex::kHeaderVersion, Vyrex::typeValue(VyrexMessageType::PortOut),
                  sequence),
      m_universe(universe), m_port(port), m_flags(flags), m_length(quint16(data.size())),
      m_startCode(startCode), m_data(data)
{
}

VyrexPortOut::VyrexPortOut(const QByteArray &datagram)
{
    fromDatagram(datagram);
}

void VyrexPortOut::writeBody(QDataStream &stream) const
{
    stream << m_universe << m_port << m_pad << m_flags << m_length << m_startCode;
    // The data bytes follow the fixed fields as they are, with no byte-order handling; the length
    // field written before them is the one the sending constructor took from data.size().
    stream.writeRawData(m_data.constData(), int(m_data.size()));
}

void VyrexPortOut::readBody(QDataStream &stream)
{
    stream >> m_universe >> m_port >> m_pad >> m_flags >> m_length >> m_startCode;
    // The data buffer holds one universe; read what the length field asks for
    // but never more than the buffer or the datagram holds.
    m_data = QByteArray(VyrexFrame::kMaxPortOutData, '\0');
    // Data starts after the header and the fixed body; if the fixed body is the 12 bytes listed in
    // the class comment, that is byte 24 of the datagram.
    const qsizetype dataStart = Vyrex::kHeaderSize + VyrexFrame::kPortOutFixedBodySize;
    // Clamped at zero so a datagram shorter than the fixed part gives no data rather than a
    // negative count.
    const qsizetype available = std::max<qsizetype>(0, rawData().size() - dataStart);
    // Example: a length field of 600 in a datagram with 300 bytes after dataStart gives min(600,
    // 300, 512) = 300.
    const qsizetype count = std::min<qsizetype>({qsizetype(m_length), available,
                                                 qsizetype(VyrexFrame::kMaxPortOutData)});
    // Bytes past count keep the zero fill of the buffer above.
    if (count > 0)
        std::copy_n(rawData().constData() + dataStart, count, m_data.data());
    // getLength now reports the bytes really copied, while getData and bodySize still cover the
    // whole zero-padded buffer.
    m_length = quint16(count);
}

qint64 VyrexPortOut::bodySize() const
{
    return VyrexFrame::kPortOutFixedBodySize + m_data.size();
}

QString VyrexPortOut::bodyToString() const
{
    return QStringLiteral("DMX Data : ") + VyrexFrame::dataDump(m_data) + QStringLiteral("\r\n");
}

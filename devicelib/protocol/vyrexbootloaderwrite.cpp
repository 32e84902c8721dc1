/*
 * Builds one page-write frame of a secure DMX update. It is the shared command head, then serial,
 * command and page number, then the page payload built from the caller's data. The payload is
 * built once at construction and reused by writeBody and bodySize.
 */
#include "vyrexbootloaderwrite.h"

#include "vyrexframeconstants.h"

VyrexBootloaderWrite::VyrexBootloaderWrite(quint32 sequence, quint32 serial, quint16 page,
                                           const QByteArray &data, quint16 version)
    : VyrexHeader(Vyrex::kMagic, version, Vyrex::typeValue(VyrexMessageType::DmxOut), sequence),
      m_tempIp(VyrexFrame::kBootloaderTempIp), m_universe(VyrexFrame::kCommandUniverse),
      m_startCode(VyrexFrame::kStartCodeBootloader), m_serial(serial),
      m_command(VyrexFrame::kBootloaderCommandWrite), m_page(page),
      m_payload(VyrexFrame::bootloaderPagePayload(data))
{
}

QJsonObject VyrexBootloaderWrite::toJson() const
{
    QJsonObject json = VyrexHeader::toJson();
    json.insert(QStringLiteral("Bootloader Mode Start Code : "), m_startCode);
    json.insert(QStringLiteral("Serial number : "), qint64(m_serial));
    json.insert(QStringLiteral("Bootloader Mode command code : "), m_command);
    json.insert(QStringLiteral("Payload DNC length: "), qint64(m_payload.size()));
    json.insert(QStringLiteral("Sequence number : "), m_page);
    return json;
}

void VyrexBootloaderWrite::writeBody(QDataStream &stream) const
{
    VyrexFrame::writeCommandHead(stream, m_tempIp, m_universe, m_startCode);
    // Serial, command and page are written big-endian whatever order the stream uses. The old
    // order is put back afterwards so anything later written through the stream keeps the caller's
    // order.
    const QDataStream::ByteOrder order = stream.byteOrder();
    stream.setByteOrder(QDataStream::BigEndian);
    stream << m_serial << m_command << m_page;
    stream.setByteOrder(order);
    stream.writeRawData(m_payload.constData(), int(m_payload.size()));
}

qint64 VyrexBootloaderWrite::bodySize() const
{
    // Counts the same three parts writeBody writes: the command head, the page fields and the
    // payload.
    return VyrexFrame::kCommandFrameHeadSize + kPageHeadSize + m_payload.size();
}

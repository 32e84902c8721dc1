/*
 * Builds the send-only identify-highlight command: a DMX-type frame addressed through the command
 * temp IP and universe, carrying a start code and a fixed payload. The payload is built once in
 * the constructor and written raw after the command head.
 */
#include "vyrexeehighlight.h"

#include "vyrexframeconstants.h"

#include <QIODevice>

namespace {
QByteArray highlightPayload(quint32 serial, bool on)
{
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    // Big-endian here regardless of the outer stream's byte order, so the most significant byte of
    // the serial comes first.
    stream.setByteOrder(QDataStream::BigEndian);
    stream << serial << VyrexFrame::kHighlightMask << quint8(0)
           << (on ? VyrexFrame::kHighlightOn : VyrexFrame::kHighlightOff);
    for (int i = 0; i < VyrexFrame::kHighlightTrailingZeros; ++i)
        stream << quint8(0);
    return payload;
}
} // namespace

VyrexEEHighlight::VyrexEEHighlight(quint32 sequence, quint32 serial, bool on)
    : VyrexHeader(Vyrex::kMagic, Vyrex::kHeaderVersion, Vyrex::typeValue(VyrexMessageType::DmxOut),
                  sequence),
      m_tempIp(VyrexFrame::kCommandTempIp), m_universe(VyrexFrame::kCommandUniverse),
      m_startCode(VyrexFrame::kStartCodeEEHighlight), m_payload(highlightPayload(serial, on))
{
}

QJsonObject VyrexEEHighlight::toJson() const
{
    QJsonObject json = VyrexHeader::toJson();
    json.insert(QStringLiteral("Start Code : "), m_startCode);
    return json;
}

void VyrexEEHighlight::writeBody(QDataStream &stream) const
{
    VyrexFrame::writeCommandHead(stream, m_tempIp, m_universe, m_startCode);
    stream.writeRawData(m_payload.constData(), int(m_payload.size()));
}

qint64 VyrexEEHighlight::bodySize() const
{
    // Command head plus payload. The payload length comes from the types of the constants written
    // above, so it is the same for every serial and for both on and off.
    return VyrexFrame::kCommandFrameHeadSize + m_payload.size();
}

QString VyrexEEHighlight::bodyToString() const
{
    return VyrexFrame::labelLine(QStringLiteral("Start Code : "), QString(QChar(m_startCode)))
        + VyrexFrame::labelLine(QStringLiteral("Payload Data : "), QString::fromUtf8(m_payload));
}

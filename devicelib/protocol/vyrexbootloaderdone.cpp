/*
 * Builds the done frame of a secure DMX update with a caller-given header version. It is the same
 * command head as the init step, then a control payload built from the serial and the done
 * command. The payload is made once in the constructor; writeBody and bodySize only reuse it.
 */
#include "vyrexbootloaderdone.h"

#include "vyrexframeconstants.h"

VyrexBootloaderDone::VyrexBootloaderDone(quint32 sequence, quint32 serial, quint16 version)
    : VyrexHeader(Vyrex::kMagic, version, Vyrex::typeValue(VyrexMessageType::DmxOut), sequence),
      m_tempIp(VyrexFrame::kBootloaderTempIp), m_universe(VyrexFrame::kCommandUniverse),
      m_startCode(VyrexFrame::kStartCodeBootloader), m_serial(serial),
      m_command(VyrexFrame::kBootloaderCommandDone),
      m_payload(VyrexFrame::bootloaderControlPayload(serial, m_command))
{
}

void VyrexBootloaderDone::writeBody(QDataStream &stream) const
{
    VyrexFrame::writeCommandHead(stream, m_tempIp, m_universe, m_startCode);
    stream.writeRawData(m_payload.constData(), int(m_payload.size()));
}

qint64 VyrexBootloaderDone::bodySize() const
{
    return VyrexFrame::kCommandFrameHeadSize + m_payload.size();
}

QJsonObject VyrexBootloaderDone::toJson() const
{
    QJsonObject json = VyrexHeader::toJson();
    json.insert(QStringLiteral("Bootloader Mode Start Code : "), m_startCode);
    json.insert(QStringLiteral("Serial number : "), qint64(m_serial));
    json.insert(QStringLiteral("Payload DNC length: "), qint64(m_payload.size()));
    return json;
}

QString VyrexBootloaderDone::bodyToString() const
{
    return {};
}

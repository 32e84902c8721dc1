/*
 * Builds the advanced-mode save frame with a caller-given header version, and every body field is
 * fixed at construction. The body is the shared command head followed by four single bytes:
 * command type, reserved, sector.
 */
#include "vyrexadvsave.h"

#include "vyrexframeconstants.h"

VyrexAdvSave::VyrexAdvSave(quint32 sequence, quint16 version)
    : VyrexHeader(Vyrex::kMagic, version, Vyrex::typeValue(VyrexMessageType::DmxOut), sequence),
      m_tempIp(VyrexFrame::kCommandTempIp), m_universe(VyrexFrame::kCommandUniverse),
      m_startCode(VyrexFrame::kStartCodeAdvSave), m_commandType(VyrexFrame::kAdvSaveCommandType),
      m_sector(VyrexFrame::kAdvSaveSector)
{
}

QJsonObject VyrexAdvSave::toJson() const
{
    QJsonObject json = VyrexHeader::toJson();
    // The length shown in JSON is a fixed value from VyrexFrame, not one measured from the body.
    json.insert(QStringLiteral("Length : "), VyrexFrame::kAdvSaveReportedLength);
    json.insert(QStringLiteral("Advanced Mode command type : "), m_commandType);
    json.insert(QStringLiteral("Sector : "), m_sector);
    return json;
}

void VyrexAdvSave::writeBody(QDataStream &stream) const
{
    VyrexFrame::writeCommandHead(stream, m_tempIp, m_universe, m_startCode);
    stream << m_commandType << m_reserved << m_sector;
}

qint64 VyrexAdvSave::bodySize() const
{
    return kBodySize;
}

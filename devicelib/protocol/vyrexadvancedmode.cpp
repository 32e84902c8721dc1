/*
 * Builds the advanced-mode entry frame as DMX-out data with the default header version. Every
 * field is fixed at construction, so only the sequence differs between sends. Writing, sizing,
 * JSON and text all go through shared VyrexFrame helpers, which keeps the command head laid out
 * like the other command frames.
 */
#include "vyrexadvancedmode.h"

#include "vyrexframeconstants.h"

VyrexAdvancedMode::VyrexAdvancedMode(quint32 sequence)
    : VyrexHeader(Vyrex::kMagic, Vyrex::kHeaderVersion, Vyrex::typeValue(VyrexMessageType::DmxOut),
                  sequence),
      m_tempIp(VyrexFrame::kCommandTempIp), m_universe(VyrexFrame::kCommandUniverse),
      m_startCode(VyrexFrame::kStartCodeAdvancedMode),
      m_payload(reinterpret_cast<const char *>(VyrexFrame::kAdvancedModeEntryPayload.data()),
                qsizetype(VyrexFrame::kAdvancedModeEntryPayload.size()))
{
}

QJsonObject VyrexAdvancedMode::toJson() const
{
    QJsonObject json = VyrexHeader::toJson();
    VyrexFrame::addAdvancedFrameJson(json, m_tempIp, m_universe, m_startCode);
    return json;
}

void VyrexAdvancedMode::writeBody(QDataStream &stream) const
{
    VyrexFrame::writeCommandHead(stream, m_tempIp, m_universe, m_startCode);
    stream.writeRawData(m_payload.constData(), int(m_payload.size()));
}

qint64 VyrexAdvancedMode::bodySize() const
{
    // The size follows the payload's actual length, so it stays right if the entry payload
    // changes.
    return VyrexFrame::kCommandFrameHeadSize + m_payload.size();
}

QString VyrexAdvancedMode::bodyToString() const
{
    return VyrexFrame::advancedFrameText(m_tempIp, m_universe, m_startCode, m_payload);
}

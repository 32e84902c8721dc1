/*
 * Builds the reset-fixture command as a DMX-out message: the header carries the DMX-out type, and
 * the body is the shared command head (m_tempIp, m_universe, m_startCode) followed by a two-byte
 * payload. Writing, sizing, JSON and text output all go through VyrexFrame helpers, so the frame
 * layout is kept in one place.
 */
#include "vyrexresetfixture.h"

#include "vyrexframeconstants.h"

VyrexResetFixture::VyrexResetFixture(quint32 sequence)
    : VyrexHeader(Vyrex::kMagic, Vyrex::kHeaderVersion, Vyrex::typeValue(VyrexMessageType::DmxOut),
                  sequence),
      m_tempIp(VyrexFrame::kCommandTempIp), m_universe(VyrexFrame::kCommandUniverse),
      m_startCode(VyrexFrame::kStartCodeResetFixture),
      m_payload(QByteArray(1, char(VyrexFrame::kResetFixtureFirstByte))
                + char(VyrexFrame::kCommandChecksumBias))
{
}

QJsonObject VyrexResetFixture::toJson() const
{
    QJsonObject json = VyrexHeader::toJson();
    VyrexFrame::addAdvancedFrameJson(json, m_tempIp, m_universe, m_startCode);
    return json;
}

void VyrexResetFixture::writeBody(QDataStream &stream) const
{
    VyrexFrame::writeCommandHead(stream, m_tempIp, m_universe, m_startCode);
    stream.writeRawData(m_payload.constData(), int(m_payload.size()));
}

qint64 VyrexResetFixture::bodySize() const
{
    // The payload is two bytes, so the body is always the command head plus 2.
    return VyrexFrame::kCommandFrameHeadSize + m_payload.size();
}

QString VyrexResetFixture::bodyToString() const
{
    return VyrexFrame::advancedFrameText(m_tempIp, m_universe, m_startCode, m_payload);
}

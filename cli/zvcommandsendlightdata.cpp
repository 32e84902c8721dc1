/*
 * Turns the --frame text into a full universe in checkOptions and keeps it in m_frame, so execute
 * only sends it. The send happens in one call and finished() is emitted before execute returns. No
 * signals are connected and no timer is started, which is why disconnectSignals and end have
 * nothing to undo.
 */
#include "zvcommandsendlightdata.h"

#include "zvnumbertext.h"

#include "vyrexlightdatainterface.h"

bool ZvCommandSendLightData::frameBytes(const QString &frameText, QByteArray *frame, QString *error)
{
    QByteArray bytes;
    // toByteList fills the error text itself when a channel does not parse, and that reason
    // reaches the --frame warning unchanged.
    if (!ZvNumberText::toByteList(frameText, &bytes, error))
        return false;
    if (bytes.size() > kFrameSize) {
        *error = QStringLiteral("the frame has %1 channels, at most %2 fit one universe")
                     .arg(bytes.size())
                     .arg(kFrameSize);
        return false;
    }
    // The frame is padded with zeros to exactly kFrameSize bytes. For example, a text of three
    // channels becomes those three bytes followed by 509 zeros.
    bytes.append(QByteArray(kFrameSize - bytes.size(), '\0'));
    *frame = bytes;
    return true;
}

bool ZvCommandSendLightData::checkOptions()
{
    if (options().ipAddress.isEmpty()) {
        warnCommand(QStringLiteral("accepts following options: --ipAddress, --frame."));
        return false;
    }
    QString error;
    if (!frameBytes(options().frame, &m_frame, &error)) {
        warnCommand(QStringLiteral("--frame: ") + error);
        return false;
    }
    return true;
}

bool ZvCommandSendLightData::execute()
{
    // The boolean from sendPortOutFrame is the only sign of success, since no reply is awaited.
    // finished() follows in both cases.
    const bool sent = m_lightDataInterface->sendPortOutFrame(options().ipAddress, kOutputPort, m_frame, kFlagsHigh,
                                                             0, false, 0);
    if (sent)
        infoCommand(QStringLiteral("finished successfully."));
    else
        markFailed();
    Q_EMIT finished();
    return sent;
}

void ZvCommandSendLightData::disconnectSignals()
{
}

void ZvCommandSendLightData::end()
{
}

#pragma once

#include "zvcommandabstract.h"

#include <QByteArray>

// "send-lightdata": sends one DMX frame from --frame to output port 1 of the
// supply at -i as a PortOut (flags 0x10, start code 0). The frame is padded
// with zeros to 512 channels; a frame of more than 512 channels or a channel
// that is not a byte value is refused with a message.
class ZvCommandSendLightData : public ZvCommandAbstract
{
    Q_OBJECT

public:
    static constexpr int kFrameSize = 512;
    static constexpr quint8 kOutputPort = 1;
    static constexpr quint8 kFlagsHigh = 1;

    bool checkOptions() override;
    bool execute() override;
    void disconnectSignals() override;
    void end() override;

    // The 512-byte frame from the --frame text; false with a reason for a
    // text that is not a frame.
    static bool frameBytes(const QString &frameText, QByteArray *frame, QString *error);

private:
    QByteArray m_frame;
};

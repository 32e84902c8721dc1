#pragma once

#include "zvcommandabstract.h"

// "set-opcode": writes a raw value to a raw location of each serial of -s in
// turn, without the property map. It runs only with the access code (see
// ZvAccessCode), given by --secret or the environment. Each write that went
// out logs "finished successfully."; 250 ms pass between serials. The command
// fails when any write was refused or not sent.
class ZvCommandSetOpcode : public ZvCommandAbstract
{
    Q_OBJECT

public:
    static constexpr int kPauseBetweenSerialsMs = 250;
    static constexpr quint64 kMaxLocation = 0xFFFF;

    bool checkOptions() override;
    bool execute() override;
    void disconnectSignals() override;
    void end() override;

private:
    quint32 m_opcode = 0;
};

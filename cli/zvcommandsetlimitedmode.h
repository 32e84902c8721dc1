#pragma once

#include "zvcommandabstract.h"

// "broadcast-mode": would switch the network manager between the limited
// broadcast address and the subnet broadcast address. That setting lives only
// as long as the process, and a VyrexCli process ends after its one command,
// so no run can make use of it: the command refuses every run and says why,
// and changes nothing.
class ZvCommandSetLimitedMode : public ZvCommandAbstract
{
    Q_OBJECT

public:
    bool checkOptions() override;
    bool execute() override;
    void disconnectSignals() override;
    void end() override;
};

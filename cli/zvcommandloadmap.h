#pragma once

#include "zvcommandabstract.h"

class ZvMapProcessor;

// "load-map": reads the lighting map file given with -f and prints one
// OFFLINE JSON record per supply and fixture in it, whatever --format says.
// A file that cannot be read, is not well-formed XML or is not a map fails
// the command with an "[ERROR]" line; otherwise the command idles for its
// execute interval and ends.
class ZvCommandLoadMap : public ZvCommandAbstract
{
    Q_OBJECT

public:
    static constexpr int kExecuteInterval = 3000;

    ~ZvCommandLoadMap() override;

    bool checkOptions() override;
    bool execute() override;
    void disconnectSignals() override;
    void end() override;

private:
    ZvMapProcessor *m_processor = nullptr;
};

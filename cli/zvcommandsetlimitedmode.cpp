/*
 * Refuses every run in checkOptions with an explanation. The remaining overrides do nothing,
 * because nothing is ever started or connected.
 */
#include "zvcommandsetlimitedmode.h"

bool ZvCommandSetLimitedMode::checkOptions()
{
    warnCommand(QStringLiteral("is not supported: the broadcast mode would last only until this process ends, "
                               "right after the command. Discovery always uses the limited broadcast "
                               "address 255.255.255.255."));
    return false;
}

bool ZvCommandSetLimitedMode::execute()
{
    // Never reached: checkOptions refuses every run.
    return false;
}

void ZvCommandSetLimitedMode::disconnectSignals()
{
}

void ZvCommandSetLimitedMode::end()
{
}

/*
 * Counts, per thread, each use of lcColorRefusal before handing back lcColor.
 */
#include "colorlog.h"

Q_LOGGING_CATEGORY(lcColor, "solvane.color")

namespace {

thread_local quint64 refusals = 0;

} // namespace

const QLoggingCategory &lcColorRefusal()
{
    ++refusals;
    return lcColor();
}

quint64 colorRefusalsOnThisThread()
{
    return refusals;
}

#include "usbsleeper.h"

#include "usbabort.h"

#include <QThread>

namespace {

UsbSleeper::Function &installedSleeper()
{
    static UsbSleeper::Function sleeper;
    return sleeper;
}

} // namespace

namespace UsbSleeper {

void sleep(int ms)
{
    if (ms <= 0 || UsbAbort::requested())
        return;
    const Function &sleeper = installedSleeper();
    if (sleeper) {
        sleeper(ms);
        return;
    }
    // In slices, so that an aborted job does not sit out a long wait.
    for (int left = ms; left > 0 && !UsbAbort::requested(); left -= JobAbort::kPollMs)
        QThread::msleep(static_cast<unsigned long>(qMin(left, JobAbort::kPollMs)));
}

void setSleeper(Function sleeper)
{
    installedSleeper() = std::move(sleeper);
}

} // namespace UsbSleeper

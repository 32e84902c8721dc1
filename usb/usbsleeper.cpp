#include "usbsleeper.h"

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
    if (ms <= 0)
        return;
    const Function &sleeper = installedSleeper();
    if (sleeper)
        sleeper(ms);
    else
        QThread::msleep(static_cast<unsigned long>(ms));
}

void setSleeper(Function sleeper)
{
    installedSleeper() = std::move(sleeper);
}

} // namespace UsbSleeper

// The one sleeper of the USB layer: every fixed wait of a USB device (the
// 500 ms configuration waits, the player's skip and memory waits, the line
// break) goes through UsbSleeper::sleep, so tests can run them at 0 or
// record them, and one test per device kind checks the real spacing.
#pragma once

#include <functional>

namespace UsbSleeper {

using Function = std::function<void(int ms)>;

// Waits ms milliseconds through the installed sleeper (real time by default).
// Returns at once, or early, when the calling thread's job was aborted
// (usbabort.h).
void sleep(int ms);

// Installs a sleeper; an empty function restores the real one. Install it
// before devices are used from several threads.
void setSleeper(Function sleeper);

} // namespace UsbSleeper

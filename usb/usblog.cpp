/*
 * Defines the USB diagnostics logging category under the name solvane.usb.
 */
#include "usblog.h"

Q_LOGGING_CATEGORY(lcUsb, "solvane.usb")

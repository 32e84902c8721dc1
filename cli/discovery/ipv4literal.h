#pragma once

#include <QString>

// True for a plain dotted-quad IPv4 address: four decimal numbers 0-255
// without leading zeros, nothing else. Addresses taken from replies or typed
// by the user must pass it before they go into a URL.
bool isIpv4Literal(const QString &text);

#pragma once

#include <QString>
#include <QtGlobal>

// Text forms of the 64-bit device identifier. Below 2^32 it is a serial
// number ("00001A2B"); above, an RDM UID shown as "hhhh:hhhhhhhh".
QString serialNumberToString(quint64 identifier);
// The same digits without padding and without the colon (CSV export).
QString serialNumberToCompactString(quint64 identifier);
// With asVersion, "hhhhhhhh.ddee" from bits 16-47, 8-15 and 0-7; otherwise
// the serial-number text.
QString formatVersionNumber(quint64 value, bool asVersion);
QString normalizeSerialNumberText(const QString &text);
// Reads either text form back; 0 for empty or unreadable text.
quint64 serialNumberFromString(const QString &text);
// Whether two serial texts name the same device: compared by value, so
// leading zeros, letter case and the colon of the 48-bit form make no
// difference. Texts that are no serial number name no device.
bool isSameSerialNumber(const QString &first, const QString &second);

// True for addresses no device may be given: broadcast, link-local,
// loopback, multicast and the IANA special-purpose ranges.
bool isInKnownSubnet(const QString &address);

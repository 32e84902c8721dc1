#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// A unicast target address as devices keep it: the 32-bit number whose
// least significant byte is the first octet, so a.b.c.d is a + 256 b +
// 65536 c + 16777216 d (10.0.0.5 is 83886090). The device write sends a
// dotted address so, a device read reports the number as unsigned decimal
// text, and the keypad's documents carry it as a signed 32-bit number. 0 is
// a device without a unicast target. This is the one conversion between the
// dotted address and that number, both ways.
namespace UnicastAddress {

// A whole dotted IPv4 address as written: nothing around it, no leading
// zeros, no short form.
bool isDotted(const QString &text);

// The number a device keeps for a whole dotted address; 0 for any other
// text.
quint32 toNumber(const QString &dotted);

// The dotted address of a device's number.
QString toDotted(quint32 number);

// The number of a device's decimal text: digits only, 0 to 4294967295
// (leading zeros allowed); nothing for any other text.
std::optional<quint32> numberOf(const QString &text);

// The address a device's unicast value stands for, as the program shows and
// keeps it: a whole dotted address as it stands, the device's number (as
// numberOf reads it) as its dotted address, 0 and an empty text as an empty
// text (no address). Nothing for any other text.
std::optional<QString> fromDeviceText(const QString &value);

} // namespace UnicastAddress

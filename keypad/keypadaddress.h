#pragma once

#include <QString>

#include <optional>

// The keypad keeps an IPv4 address as a 32-bit number whose least
// significant byte is the first octet: a.b.c.d is a + 256 b + 65536 c +
// 16777216 d. Its documents carry that number (negative when d >= 128), and
// a device read of a unicast target address reports it as unsigned decimal
// text; the keypad settings keep the dotted address. The conversion is the
// device library's (UnicastAddress), which the device write uses too.
namespace KeypadAddress {

// The dotted address of the keypad's number, taken as 32 bits.
QString fromNumber(qint64 number);

// The unicast target address of the keypad's number: its dotted address,
// and an empty text (no address) for 0, which a keypad without a unicast
// target reports.
QString unicastFromNumber(qint64 number);

// A unicast target address in the form the keypad settings keep: a whole
// dotted address as it stands, the keypad's number of one (decimal digits
// only, 0 to 4294967295) as unicastFromNumber gives it, and an empty text as
// empty (no address known). Nothing for any other text.
std::optional<QString> unicastText(const QString &value);

} // namespace KeypadAddress

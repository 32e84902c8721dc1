#pragma once

#include <QByteArray>
#include <QString>

// Numbers typed on the command line take a C-style base prefix: "0x"
// hexadecimal, a leading "0" octal, otherwise decimal. Unlike a plain
// conversion, a text that is no number, or a number wider than its field, is
// reported instead of being read as 0 or cut to its low bits.
namespace ZvNumberText {

// The number, or false in *ok for a text that is not one (blanks around it
// are allowed).
quint64 toUnsigned(const QString &text, bool *ok);

// A number that fits maxValue; false in *ok otherwise.
quint64 toUnsignedAtMost(const QString &text, quint64 maxValue, bool *ok);

// A byte list: "[" and "]" removed, split at every comma keeping empty parts;
// an empty part is 0, every other part must be a number up to 255. Returns
// false and an error text naming the bad part otherwise.
bool toByteList(const QString &text, QByteArray *bytes, QString *error);

} // namespace ZvNumberText

#pragma once

// The default access code of set-opcode, for the tests only. The programs
// hold its SHA-256 digest and never its text; this header is the one place
// in the tree that spells it out, and no shipped program includes it.
inline constexpr char kDefaultAccessCode[] = "Qm7Tz4Kp9Xw2Lr6Nv3Hd";

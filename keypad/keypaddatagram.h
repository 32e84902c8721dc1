#pragma once

#include <QByteArray>

// One datagram of the keypad's query port, recognised by its first 8 bytes
// (the Vyrex header's magic, version 1 and message type):
//   query for a scene (type 0x0301, at least 14 bytes): scene number in
//     byte 13 (0 asks for the status, 1..6 for a button's scene);
//   light state (type 0x0303, at least 17 bytes): brightness in byte 13,
//     lock-out in byte 16 (locked when it reads 1..127 as a signed byte).
// Anything else, and a datagram shorter than its kind needs, is Other.
struct KeypadDatagram
{
    enum Kind { Other, Query, LightState };

    Kind kind = Other;
    int scene = 0;
    int brightness = 0;
    bool locked = false;

    static KeypadDatagram parse(const QByteArray &data);
};

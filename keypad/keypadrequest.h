#pragma once

#include <QString>

// Kinds of the keypad send queue's entries (1, 4 and 6 are not used).
enum KeypadRequestType {
    PLAIN_POST = 0,
    EFFECT_CHANGE = 2,
    SCENE_PARAMETERS = 3,
    BRIGHTNESS = 5,
    GET_BUTTON = 7,
    GET_STATUS = 8,
    GET_IFCONFIG = 9,
    GET_AMBIENT = 10,
    GET_SUPPORT = 11,
    DELAY = 12,
    SAVE = 13,
    RESTORE = 14,
};

// One entry of the keypad send queue: a GET or POST of a path, or a marker
// ("DELAY", "SAVE", "RESTORE") that uses up one send tick.
struct KeypadRequest
{
    bool ignoreReply = false;
    int requestType = PLAIN_POST;
    QString body;   // compact JSON text of a POST
    QString path;
};

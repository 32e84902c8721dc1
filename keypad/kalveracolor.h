#pragma once

#include "zvcolor.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

// The keypad's colour form: hue in 0..1536 steps over the colour circle
// (64/15 of a degree each), saturation and intensity 0..255, and CIE x, y in
// units of 1/10000 (0, 0 for colours that are not in xyY form). xyY colours
// are rendered for the keypad's fixture class before their hue is taken.
namespace KalveraColor {

struct KeypadColor
{
    int hue = 0;
    int saturation = 0;
    int intensity = 0;
    int x = 0;
    int y = 0;
};

// A colour text in the keypad's form.
KeypadColor fromText(const QString &text);
// The five-number array [H, S, I, X, Y] of a colour text.
QJsonArray toArray(const QString &text);

// A colour from keypad values: HSV, then xyY at the HSV colour's level when
// x and y are both non-zero.
ZVColor toColor(const QJsonValue &hue, const QJsonValue &saturation, const QJsonValue &intensity,
                const QJsonValue &x, const QJsonValue &y);
// The same without x and y.
ZVColor toColor(const QJsonValue &hue, const QJsonValue &saturation, const QJsonValue &intensity);

// A JSON number limited to low..high; anything that is not a number reads as 0
// before the limit.
int clampedInt(const QJsonValue &value, int low, int high);

} // namespace KalveraColor

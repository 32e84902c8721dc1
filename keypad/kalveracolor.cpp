#include "kalveracolor.h"

#include "colorprofilecatalog.h"
#include "keypadconstants.h"
#include "systemconfiguration.h"

#include <QtGlobal>

#include <cmath>

using namespace KeypadConstants;

namespace KalveraColor {

namespace {

constexpr int kByteMax = 255;

// The RGB colour the keypad shows for an xyY colour: its 8-bit DMX bytes
// for the keypad's fixture class, red, green and blue first.
ZVColor renderedForKeypad(ZVColor color)
{
    const int profile = SystemConfiguration::instance()->fixtureClass();
    color.setProfileIndex(profile);
    color.setTonalockFlag(ColorProfileCatalog::modeFlag(profile, ColorProfileCatalog::defaultModeCode(profile)));
    quint8 bytes[2 * ZVColor::kMaxLevels] = {};
    color.toDmxBytes(bytes, 1);
    return ZVColor::fromRgb(bytes[0], bytes[1], bytes[2], kByteMax, 0);
}

// 64/15 keypad steps per degree; a grey colour (hue -1) gives 0.
int keypadHue(int degrees) { return qBound(0, (degrees * 64) / 15, kKeypadHueMax); }

// Keypad hue steps to whole degrees; the top of the scale (360 degrees) is the
// same colour as 0 and is read as 0, which the colour model accepts.
int degreesOf(const QJsonValue &hue)
{
    const int steps = clampedInt(hue, 0, kKeypadHueMax);
    return ((steps * 15) / 64) % 360;
}

} // namespace

int clampedInt(const QJsonValue &value, int low, int high)
{
    const double number = value.toDouble();   // 0 for anything but a number
    if (number <= low)
        return low;
    if (number >= high)
        return high;
    return int(number);
}

KeypadColor fromText(const QString &text)
{
    const ZVColor color(text);
    KeypadColor result;
    ZVColor hsvSource = color;
    if (color.spec() == ZVColor::Yxy) {
        result.x = int(color.cieX() * kChromaticityScale);
        result.y = int(color.cieY() * kChromaticityScale);
        hsvSource = renderedForKeypad(color);
    }
    result.hue = keypadHue(hsvSource.hue());
    result.saturation = qBound(0, hsvSource.saturation(), kByteMax);
    result.intensity = qBound(0, hsvSource.value(), kByteMax);
    return result;
}

QJsonArray toArray(const QString &text)
{
    const KeypadColor c = fromText(text);
    return QJsonArray{c.hue, c.saturation, c.intensity, c.x, c.y};
}

ZVColor toColor(const QJsonValue &hue, const QJsonValue &saturation, const QJsonValue &intensity)
{
    return ZVColor::fromHsv(degreesOf(hue), uint(clampedInt(saturation, 0, kByteMax)),
                            uint(clampedInt(intensity, 0, kByteMax)), kByteMax, 0);
}

ZVColor toColor(const QJsonValue &hue, const QJsonValue &saturation, const QJsonValue &intensity,
                const QJsonValue &x, const QJsonValue &y)
{
    ZVColor color = toColor(hue, saturation, intensity);
    if (x.toInt() == 0 || y.toInt() == 0)
        return color;
    double level[3] = {};
    color.toLevelAndChromaticity(level);
    return ZVColor::fromxyY(x.toDouble() / kChromaticityScale, y.toDouble() / kChromaticityScale, level[0],
                            SystemConfiguration::instance()->fixtureClass());
}

} // namespace KalveraColor

/*
 * Reads and writes the keypad's JSON for colour and rainbow washes: fromJson takes the timing
 * fields through readTiming, then the direction and the width, and toJson writes the name,
 * duration and direction from washJson and then the timing, with the rainbow wash adding the
 * width. Each setter hands its field and change signal to changeValue.
 */
#include "colorwasheffect.h"

#include "kalveracolor.h"
#include "keypadconstants.h"

using namespace KeypadConstants;
using KalveraColor::clampedInt;

namespace {
const QString kDuration = QStringLiteral("duration");
const QString kDirection = QStringLiteral("direction");
const QString kWidth = QStringLiteral("width");
const QString kForward = QStringLiteral("forward");
const QString kReverse = QStringLiteral("reverse");
} // namespace

ColorWashEffect::ColorWashEffect(QObject *parent, int type) : KalveraEffect(parent, type) {}

void ColorWashEffect::setSpeed(int speed) { changeValue(m_speed, speed, &ColorWashEffect::speedChanged); }
void ColorWashEffect::setDirection(int direction)
{
    changeValue(m_direction, direction, &ColorWashEffect::directionChanged);
}
void ColorWashEffect::setSaturation(int saturation)
{
    changeValue(m_saturation, saturation, &ColorWashEffect::saturationChanged);
}
void ColorWashEffect::setIntensity(int intensity)
{
    changeValue(m_intensity, intensity, &ColorWashEffect::intensityChanged);
}
void ColorWashEffect::setWidth(int width) { changeValue(m_width, width, &ColorWashEffect::widthChanged); }

void ColorWashEffect::fromJson(const QJsonObject &object)
{
    readTiming(object, m_speed, m_intensity, m_saturation);
    if (object.contains(kDirection))
        m_direction = object.value(kDirection).toString() == kForward ? 0 : 1;
    if (object.contains(kWidth))
        m_width = clampedInt(object.value(kWidth), kWidthMin, kWidthMax);
}

QJsonObject ColorWashEffect::washJson() const
{
    QJsonObject object = namedObject();
    // Bounded only in the document; m_speed itself stays as set.
    object.insert(kDuration, qBound(kDurationMin, m_speed, kDurationMax));
    object.insert(kDirection, m_direction != 0 ? kReverse : kForward);
    return object;
}

QJsonObject ColorWashEffect::toJson() const
{
    QJsonObject object = washJson();
    writeTiming(object, m_speed, m_intensity, m_saturation);
    return object;
}

RainbowWashEffect::RainbowWashEffect(QObject *parent) : ColorWashEffect(parent, RainbowWash) {}

QJsonObject RainbowWashEffect::toJson() const
{
    QJsonObject object = ColorWashEffect::toJson();
    // Only the rainbow wash writes its width, though both kinds read it.
    object.insert(kWidth, qBound(kWidthMin, width(), kWidthMax));
    return object;
}

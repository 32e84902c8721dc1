#include "kalverarandomcoloreffect.h"

#include "kalveracolor.h"
#include "keypadconstants.h"

using namespace KeypadConstants;
using KalveraColor::clampedInt;

namespace {
const QString kDuration = QStringLiteral("duration");
const QString kSaturation = QStringLiteral("saturation");
const QString kIntensity = QStringLiteral("intensity");
const QString kFade = QStringLiteral("fade");
const QString kFadeEnabled = QStringLiteral("enabled");
} // namespace

KalveraRandomColorEffect::KalveraRandomColorEffect(QObject *parent) : KalveraEffect(parent, RandomColor) {}

void KalveraRandomColorEffect::setSpeed(int speed)
{
    changeValue(m_speed, speed, &KalveraRandomColorEffect::speedChanged);
}

void KalveraRandomColorEffect::setSaturation(int saturation)
{
    changeValue(m_saturation, saturation, &KalveraRandomColorEffect::saturationChanged);
}

void KalveraRandomColorEffect::setIntensity(int intensity)
{
    changeValue(m_intensity, intensity, &KalveraRandomColorEffect::intensityChanged);
}

void KalveraRandomColorEffect::setFade(bool fade)
{
    if (fade == m_fade)
        return;
    m_fade = fade;
    emit fadeChanged();
    emit effectParamsChanged();
}

void KalveraRandomColorEffect::fromJson(const QJsonObject &object)
{
    if (object.contains(kDuration))
        m_speed = clampedInt(object.value(kDuration), kDurationMin, kDurationMax);
    if (object.contains(kIntensity))
        m_intensity = clampedInt(object.value(kIntensity), 0, 255);
    if (object.contains(kSaturation))
        m_saturation = clampedInt(object.value(kSaturation), 0, 255);
    if (object.contains(kFade))
        m_fade = object.value(kFade).isString() && object.value(kFade).toString() == kFadeEnabled;
}

QJsonObject KalveraRandomColorEffect::toJson() const
{
    QJsonObject object = namedObject();
    object.insert(kDuration, qBound(kDurationMin, m_speed, kDurationMax));
    object.insert(kSaturation, qBound(0, m_saturation, 255));
    object.insert(kIntensity, qBound(0, m_intensity, 255));
    return object;
}

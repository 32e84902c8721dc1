/*
 * Stores the random-colour effect's settings and moves its three numbers through the base's shared
 * timing helpers; fade is set by its slot or from the document.
 */
#include "kalverarandomcoloreffect.h"

namespace {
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
    // A repeated value returns before either signal.
    if (fade == m_fade)
        return;
    m_fade = fade;
    Q_EMIT fadeChanged();
    Q_EMIT effectParamsChanged();
}

void KalveraRandomColorEffect::fromJson(const QJsonObject &object)
{
    readTiming(object, m_speed, m_intensity, m_saturation);
    // Only the text "enabled" turns fade on; a present member of any other value or type turns it
    // off, and an absent member leaves it as it is.
    if (object.contains(kFade))
        m_fade = object.value(kFade).isString() && object.value(kFade).toString() == kFadeEnabled;
}

QJsonObject KalveraRandomColorEffect::toJson() const
{
    QJsonObject object = namedObject();
    writeTiming(object, m_speed, m_intensity, m_saturation);
    return object;
}

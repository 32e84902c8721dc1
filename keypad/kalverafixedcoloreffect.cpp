/*
 * Keeps one colour as text for the fixed and variable colour effects, and converts it to and from
 * the keypad's five colour members through KalveraColor. setColor is the only path that emits
 * effectParamsChanged; fromJson replaces the text without a signal. VariableColorEffect differs
 * only in the type it passes to the base.
 */
#include "kalverafixedcoloreffect.h"

#include "kalveracolor.h"

namespace {
const QString kHue = QStringLiteral("hue");
const QString kSaturation = QStringLiteral("saturation");
const QString kIntensity = QStringLiteral("intensity");
const QString kX = QStringLiteral("x");
const QString kY = QStringLiteral("y");
} // namespace

KalveraFixedColorEffect::KalveraFixedColorEffect(QObject *parent, int type)
    : KalveraEffect(parent, type), m_color(defaultColor())
{
}

QString KalveraFixedColorEffect::defaultColor() { return QStringLiteral("#ff0000"); }

void KalveraFixedColorEffect::setColor(const QString &color)
{
    // An equal text changes nothing and emits no signal.
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT effectParamsChanged();
}

void KalveraFixedColorEffect::fromJson(const QJsonObject &object)
{
    // A document missing any one of the five members leaves the current colour as it is.
    for (const QString &key : {kX, kY, kHue, kSaturation, kIntensity}) {
        if (!object.contains(key))
            return;
    }
    m_color = KalveraColor::toColor(object.value(kHue), object.value(kSaturation), object.value(kIntensity),
                                    object.value(kX), object.value(kY))
                  .toString();
}

QJsonObject KalveraFixedColorEffect::toJson() const
{
    const KalveraColor::KeypadColor c = KalveraColor::fromText(m_color);
    QJsonObject object = namedObject();
    object.insert(kHue, c.hue);
    object.insert(kSaturation, c.saturation);
    object.insert(kIntensity, c.intensity);
    object.insert(kX, c.x);
    object.insert(kY, c.y);
    return object;
}

VariableColorEffect::VariableColorEffect(QObject *parent) : KalveraFixedColorEffect(parent, VariableColor) {}

/*
 * Base of the effect kinds. It keeps the fixed type number and maps it to a translated label and
 * to the keypad's "effect_name". It also gives subclasses helpers that read and write the shared
 * duration, intensity and saturation fields with clamping.
 */
#include "kalveraeffect.h"

#include "kalveracolor.h"
#include "keypadconstants.h"
#include "keypadlog.h"

#include <QDebug>

KalveraEffect::KalveraEffect(QObject *parent, int type) : QObject(parent), m_effectType(type) {}

QString KalveraEffect::effectTypeName(int type)
{
    switch (type) {
    case FixedColor:
        return tr("Fixed Color");
    case VariableColor:
        return tr("Variable Color");
    case ColorWash:
        return tr("Color Wash");
    case RainbowWash:
        return tr("Rainbow Wash");
    case CustomWash:
        return tr("Custom Wash");
    case RandomColor:
        return tr("Random Color");
    default:
        // Unknown types are logged and shown as "undefined".
        qCDebug(lcKeypad).nospace().noquote() << Q_FUNC_INFO << ": reached default case in switch. passed value is "
                                     << type;
        return tr("undefined");
    }
}

QString KalveraEffect::effectJsonName(int type)
{
    switch (type) {
    case FixedColor:
        return QStringLiteral("fixed-color");
    case VariableColor:
        return QStringLiteral("variable-color");
    case ColorWash:
        return QStringLiteral("color-wash");
    case RainbowWash:
        return QStringLiteral("chasing-rainbow");
    case CustomWash:
        return QStringLiteral("custom-wash");
    case RandomColor:
        return QStringLiteral("random-color");
    default:
        // For an unknown type, namedObject() then writes an empty "effect_name".
        return {};
    }
}

QJsonObject KalveraEffect::namedObject() const
{
    return QJsonObject{{QStringLiteral("effect_name"), effectJsonName(m_effectType)}};
}

void KalveraEffect::readTiming(const QJsonObject &object, int &speed, int &intensity, int &saturation)
{
    using namespace KeypadConstants;
    // Absent keys leave the caller's value unchanged, so defaults survive a partial document. A
    // present non-number reads as 0 and is clamped, so a duration of "abc" becomes kDurationMin.
    if (object.contains(QLatin1String("duration")))
        speed = KalveraColor::clampedInt(object.value(QLatin1String("duration")), kDurationMin, kDurationMax);
    if (object.contains(QLatin1String("intensity")))
        intensity = KalveraColor::clampedInt(object.value(QLatin1String("intensity")), 0, 255);
    if (object.contains(QLatin1String("saturation")))
        saturation = KalveraColor::clampedInt(object.value(QLatin1String("saturation")), 0, 255);
}

void KalveraEffect::writeTiming(QJsonObject &object, int speed, int intensity, int saturation)
{
    using namespace KeypadConstants;
    // Members are clamped on the way out, so the document stays within the keypad's limits
    // whatever the members hold.
    object.insert(QLatin1String("duration"), qBound(kDurationMin, speed, kDurationMax));
    object.insert(QLatin1String("saturation"), qBound(0, saturation, 255));
    object.insert(QLatin1String("intensity"), qBound(0, intensity, 255));
}

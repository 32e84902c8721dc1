/*
 * Creates effect objects from a type number, with one concrete class for each KalveraEffect::Type;
 * each object is constructed with the parent passed in.
 */
#include "kalveraeffectfactory.h"

#include "colorwasheffect.h"
#include "customwasheffect.h"
#include "kalverafixedcoloreffect.h"
#include "kalverarandomcoloreffect.h"
#include "keypadlog.h"

#include <QDebug>

KalveraEffectFactory *KalveraEffectFactory::instance()
{
    // The factory is created once, on the first call, and is never deleted.
    static KalveraEffectFactory *const factory = new KalveraEffectFactory;
    return factory;
}

KalveraEffect *KalveraEffectFactory::createEffect(int type, QObject *parent) const
{
    switch (type) {
    case KalveraEffect::FixedColor:
        return new KalveraFixedColorEffect(parent);
    case KalveraEffect::VariableColor:
        return new VariableColorEffect(parent);
    case KalveraEffect::ColorWash:
        return new ColorWashEffect(parent);
    case KalveraEffect::RainbowWash:
        return new RainbowWashEffect(parent);
    case KalveraEffect::CustomWash:
        return new CustomWashEffect(parent);
    case KalveraEffect::RandomColor:
        return new KalveraRandomColorEffect(parent);
    default:
        qCDebug(lcKeypad).nospace().noquote()
            << Q_FUNC_INFO
            << ": REACHED DEFAULT CASE IN SWITCH. there is an effect somewhere that is not initialized. there will "
               "be a segfault eventually.";
        // Any other type number gives nullptr, which callers must check before using the result.
        return nullptr;
    }
}

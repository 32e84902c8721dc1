#pragma once

#include <QObject>

class KalveraEffect;

// Makes a keypad effect of a type number 0..5 with its initial values.
class KalveraEffectFactory : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(KalveraEffectFactory)

public:
    static KalveraEffectFactory *instance();

    // A new effect owned by the caller (or parent); null for another number.
    KalveraEffect *createEffect(int type, QObject *parent = nullptr) const;

private:
    KalveraEffectFactory() = default;
};

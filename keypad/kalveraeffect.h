#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

// Base of the keypad's six effect kinds. Each kind reads and writes its JSON
// form, the content of a keypad button document: fromJson applies the members
// present in a document (clamped, nothing emitted), toJson writes the kind's
// members with the keypad's limits.
class KalveraEffect : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(KalveraEffect)

public:
    enum Type { FixedColor = 0, VariableColor, ColorWash, RainbowWash, CustomWash, RandomColor };

    KalveraEffect(QObject *parent, int type);

    int effectType() const { return m_effectType; }

    virtual void fromJson(const QJsonObject &object) = 0;
    virtual QJsonObject toJson() const = 0;

    // Translated display name of an effect type ("undefined" for others).
    static QString effectTypeName(int type);
    // The "effect_name" of a type, empty for others.
    static QString effectJsonName(int type);

Q_SIGNALS:
    void effectParamsChanged();

protected:
    // Stores a changed value, then emits its own signal and effectParamsChanged().
    template <typename Effect>
    void changeValue(int &member, int value, void (Effect::*changed)(int))
    {
        if (member == value)
            return;
        member = value;
        Q_EMIT(static_cast<Effect *>(this)->*changed)(value);
        Q_EMIT effectParamsChanged();
    }

    // Reads "duration" (1..86399 into speed), "intensity" and "saturation"
    // (0..255), each only when present.
    static void readTiming(const QJsonObject &object, int &speed, int &intensity, int &saturation);
    // Writes the same three members with their limits.
    static void writeTiming(QJsonObject &object, int speed, int intensity, int saturation);

    // A document holding "effect_name" for this effect's type.
    QJsonObject namedObject() const;

private:
    const int m_effectType;
};

/*
 * Declares the random-colour effect: four Qt properties whose setters are slots and whose notify
 * signals report changes, over members holding the initial values a new effect starts from.
 */
#pragma once

#include "kalveraeffect.h"

// Random colours (type 5): speed, saturation, intensity and a fade flag. The
// keypad's document has no fade member.
class KalveraRandomColorEffect : public KalveraEffect
{
    Q_OBJECT
    Q_PROPERTY(int speed READ speed WRITE setSpeed NOTIFY speedChanged)
    Q_PROPERTY(int saturation READ saturation WRITE setSaturation NOTIFY saturationChanged)
    Q_PROPERTY(int intensity READ intensity WRITE setIntensity NOTIFY intensityChanged)
    Q_PROPERTY(bool fade READ fade WRITE setFade NOTIFY fadeChanged)

public:
    // The base always receives the type RandomColor.
    explicit KalveraRandomColorEffect(QObject *parent = nullptr);

    int speed() const { return m_speed; }
    int saturation() const { return m_saturation; }
    int intensity() const { return m_intensity; }
    bool fade() const { return m_fade; }

    void fromJson(const QJsonObject &object) override;
    QJsonObject toJson() const override;

public Q_SLOTS:
    void setSpeed(int speed);
    void setSaturation(int saturation);
    void setIntensity(int intensity);
    void setFade(bool fade);

Q_SIGNALS:
    void speedChanged(int speed);
    void saturationChanged(int saturation);
    void intensityChanged(int intensity);
    // Unlike the three number signals it carries no value, and setFade emits it directly rather
    // than through changeValue.
    void fadeChanged();

private:
    int m_speed = 10;
    int m_saturation = 255;
    int m_intensity = 255;
    bool m_fade = false;
};

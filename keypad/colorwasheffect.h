#pragma once

#include "kalveraeffect.h"

// A colour wash (type 2) and, with the width written too, a rainbow wash
// (type 3): speed (the keypad's duration in seconds), direction (0 forward,
// 1 reverse), saturation, intensity and width. The setters keep any value;
// the keypad's limits apply when the document is written.
class ColorWashEffect : public KalveraEffect
{
    Q_OBJECT
    Q_PROPERTY(int speed READ speed WRITE setSpeed NOTIFY speedChanged)
    Q_PROPERTY(int direction READ direction WRITE setDirection NOTIFY directionChanged)
    Q_PROPERTY(int saturation READ saturation WRITE setSaturation NOTIFY saturationChanged)
    Q_PROPERTY(int intensity READ intensity WRITE setIntensity NOTIFY intensityChanged)
    Q_PROPERTY(int width READ width WRITE setWidth NOTIFY widthChanged)

public:
    explicit ColorWashEffect(QObject *parent = nullptr, int type = ColorWash);

    int speed() const { return m_speed; }
    int direction() const { return m_direction; }
    int saturation() const { return m_saturation; }
    int intensity() const { return m_intensity; }
    int width() const { return m_width; }

    void fromJson(const QJsonObject &object) override;
    QJsonObject toJson() const override;

public Q_SLOTS:
    void setSpeed(int speed);
    void setDirection(int direction);
    void setSaturation(int saturation);
    void setIntensity(int intensity);
    void setWidth(int width);

Q_SIGNALS:
    void speedChanged(int speed);
    void directionChanged(int direction);
    void saturationChanged(int saturation);
    void intensityChanged(int intensity);
    void widthChanged(int width);

protected:
    // "effect_name", "duration" and "direction", common to every wash.
    QJsonObject washJson() const;

private:
    int m_speed = 10;
    int m_direction = 0;
    int m_saturation = 255;
    int m_intensity = 255;
    int m_width = 1;
};

class RainbowWashEffect : public ColorWashEffect
{
    Q_OBJECT

public:
    explicit RainbowWashEffect(QObject *parent = nullptr);

    QJsonObject toJson() const override;
};

#pragma once

#include "kalveraeffect.h"

// A fixed colour (type 0) and a variable colour (type 1, same members): one
// colour text, written to the keypad as hue, saturation, intensity and CIE
// x, y (see KalveraColor).
class KalveraFixedColorEffect : public KalveraEffect
{
    Q_OBJECT
    Q_PROPERTY(QString color READ color WRITE setColor)

public:
    explicit KalveraFixedColorEffect(QObject *parent = nullptr, int type = FixedColor);

    QString color() const { return m_color; }
    static QString defaultColor();

    void fromJson(const QJsonObject &object) override;
    QJsonObject toJson() const override;

public Q_SLOTS:
    void setColor(const QString &color);

private:
    QString m_color;
};

class VariableColorEffect : public KalveraFixedColorEffect
{
    Q_OBJECT

public:
    explicit VariableColorEffect(QObject *parent = nullptr);
};

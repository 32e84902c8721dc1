#pragma once

#include "colorwasheffect.h"

#include <QStringList>

// A wash through a list of colour texts (type 4). The keypad holds at most
// six colours; its document carries each as [H, S, I, X, Y].
class CustomWashEffect : public ColorWashEffect
{
    Q_OBJECT

public:
    explicit CustomWashEffect(QObject *parent = nullptr);

    QStringList colorList() const { return m_colors; }

    void fromJson(const QJsonObject &object) override;
    QJsonObject toJson() const override;

public Q_SLOTS:
    void setColorList(const QStringList &colors);

Q_SIGNALS:
    void colorListChanged();

private:
    QStringList m_colors;
};

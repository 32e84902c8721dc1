#pragma once

#include "effect.h"
#include "zvcolor.h"

#include <QColor>

// What the streak and the sweep share: a foreground moving over a
// background along the rows of the group's grid, once per cycle.
//
// A blend at t is the foreground with the background laid over it by the
// fraction t. Its alpha is multiplied by 1 when neither colour is marked
// transparent, by t when only the foreground is, by 1 - t when only the
// background is, and by 0 when both are; its display colour is the blend of
// the two colours' display colours with the output's alpha.
class MovingEffect : public Effect
{
    Q_OBJECT
    Q_DISABLE_COPY(MovingEffect)
    Q_PROPERTY(ZVColor m_fgColor READ getFgColor WRITE setFgColor)
    Q_PROPERTY(ZVColor m_bgColor READ getBgColor WRITE setBgColor)
    Q_PROPERTY(bool m_fgTransparency READ getFgTransparency WRITE setFgTransparency)
    Q_PROPERTY(bool m_bgTransparency READ getBgTransparency WRITE setBgTransparency)
    Q_PROPERTY(double m_cycleTime READ getCycleSeconds WRITE setCycleTime)

public:
    MovingEffect(MapModel *map, quint64 groupId);
    ~MovingEffect() override;

    quint32 getCycleTime() const override;
    // Group and its row count.
    bool compile() override;

    ZVColor getFgColor() const { return m_fgColor; }
    void setFgColor(const ZVColor &color);
    ZVColor getBgColor() const { return m_bgColor; }
    void setBgColor(const ZVColor &color);
    bool getFgTransparency() const { return m_fgTransparent; }
    void setFgTransparency(bool transparent) { m_fgTransparent = transparent; }
    bool getBgTransparency() const { return m_bgTransparent; }
    void setBgTransparency(bool transparent) { m_bgTransparent = transparent; }
    double getCycleSeconds() const { return m_cycleSeconds; }
    void setCycleTime(double seconds);
    double getRowCount() const { return m_rowCount; }
    // Position of the current frame, in rows.
    double getPosition() const { return m_position; }

protected:
    // One row's colours.
    struct RowColor
    {
        ZVColor output;
        QColor display;
    };

    // Display colours of the two colours, taken once per render.
    void takeDisplayColors();
    // e mod C scaled to `length` rows; 0 when the cycle is shorter than 1 ms.
    double cyclePosition(double length) const;
    RowColor blendAt(double t) const;
    // The foreground or background colour with the given alpha (or its own
    // when alpha is negative), 0 when the colour is marked transparent.
    RowColor plain(bool foreground, double alpha) const;
    void mixRowColor(const QList<Light *> &row, RowColor color) const;

    double m_position = 0.0;

private:
    ZVColor m_fgColor;
    ZVColor m_bgColor;
    QColor m_fgDisplay;
    QColor m_bgDisplay;
    bool m_fgTransparent = false;
    bool m_bgTransparent = false;
    double m_rowCount = 0.0;
    double m_cycleSeconds = EffectConstants::kDefaultCycleSeconds;
};

#pragma once

#include "zvcolor.h"

#include <QWidget>

class QShortcut;

namespace ZVColorPickerLib {

class BlackBodyCurveWidget;
class ColorTempSliderWidget;
class ColorTintSliderWidget;

// The colour picker's page for whites: a colour-temperature strip on top, a
// tint strip beside the black-body curve below. Its colour is a Yxy white of
// the page's intensity, kept in the white gamut (positive tints are capped at
// the temperature's tint limit). Ctrl+R/G/B and Ctrl+Shift+R/G/B nudge the
// point toward or away from the primaries; Yxy colours and channel colours
// made on this page may be dropped on it. setColor emits nothing.
class WhitePickerWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTintPositions = 50;
    static constexpr double kNudge = 0.002;

    explicit WhitePickerWidget(QWidget *parent = nullptr);

    void setColor(const ZVColor &color, bool inRange);
    ZVColor color() const { return m_currentColour; }
    ZVColor shownColor() const { return m_shownColour; }
    double intensity() const { return m_intensity; }
    ColorTempSliderWidget *cctSlider() const { return m_cctSlider; }
    ColorTintSliderWidget *tintSlider() const { return m_tintSlider; }
    BlackBodyCurveWidget *curve() const { return m_curve; }

Q_SIGNALS:
    void colorChanged(ZVColor color, const QString &uid);
    void intensityChanged(double intensity);

public Q_SLOTS:
    void onIntensityChanged(double intensity);
    void onBlackBodyCurveColorChanged(ZVColor color);
    void onColorTempChanged(int cct);
    void onColorTintChanged(int colorTint);
    void onIncreaseRed();
    void onDecreaseRed();
    void onIncreaseGreen();
    void onDecreaseGreen();
    void onIncreaseBlue();
    void onDecreaseBlue();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildForm();
    void addShortcut(const char *keys, void (WhitePickerWidget::*slot)());
    void syncStrips(const ZVColor &color);
    void emitWhite(int cct, int tint, double Y);
    bool acceptsDrag(QDropEvent *event) const;

    ColorTempSliderWidget *m_cctSlider = nullptr;
    ColorTintSliderWidget *m_tintSlider = nullptr;
    BlackBodyCurveWidget *m_curve = nullptr;
    ZVColor m_currentColour;
    ZVColor m_shownColour;
    double m_intensity = 1.0;
};

} // namespace ZVColorPickerLib

#pragma once

#include "standardeffectwidget.h"

class ColorListPicker;
class QPushButton;

// The editor of the custom rainbow: a list of two to eight colours edited in
// the picker (the list's current entry), the cycle length and the width.
class CustomRainbowWidget : public StandardEffectWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(CustomRainbowWidget)

public:
    static inline const QString kDefaultPalette =
        QStringLiteral("#ff0000|#ffa500|#ffff00|#00ff00|#00ffff|#0000ff|#a020f0|#ff00ff");
    static constexpr int kMinimumColors = 2;
    static constexpr int kMaximumColors = 8;
    static constexpr int kMaximumWidth = 100;

    explicit CustomRainbowWidget(QWidget *parent = nullptr);

    // The colour texts joined with "|".
    QString palette() const;
    int speed() const;
    int width() const;
    ColorListPicker *colorList() const { return m_colorList; }

private Q_SLOTS:
    void handlePaletteChanged();
    void handleRestore();
    void handleWidthSliderChanged(int value);
    void handleEditColorChanged(QString color);

protected Q_SLOTS:
    void handleMainColorChanged(ZVColor color, QString uid) override;

private:
    void addPaletteRow();
    void addWidthRow();

    ColorListPicker *m_colorList = nullptr;
    QPushButton *m_pushButtonRestore = nullptr;
    QSpinBox *m_spinBoxWidth = nullptr;
    QSlider *m_sliderWidth = nullptr;
};

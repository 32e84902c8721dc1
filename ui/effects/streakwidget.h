/*
 * Declares the streak effect editor, a StandardEffectWidget that stores its background and pulse
 * as ZVColor members apart from their swatches, so a swatch can be repainted while the stored
 * colour stays the same. Getters report the colours, duration, pulse and tail widths, direction
 * and wrap. Private slots answer the swatches, restore buttons, spin boxes, radio buttons and wrap
 * box, and the add* helpers build those rows.
 */
#pragma once

#include "standardeffectwidget.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

// The editor of the streak: a background and a pulse colour (the pulse is
// edited first), the cycle length, the pulse and tail widths, the direction
// and the wrap flag.
class StreakWidget : public StandardEffectWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(StreakWidget)

public:
    static constexpr int kMaximumWidth = 1000;
    static constexpr int kDefaultPulseWidth = 1;

    explicit StreakWidget(QWidget *parent = nullptr);

    ZVColor background() const { return m_background; }
    ZVColor pulse() const { return m_pulse; }
    int duration() const;
    int pulseWidth() const;
    int forwardTailWidth() const;
    int reverseTailWidth() const;
    bool isReverse() const;
    bool isWrap() const;
    bool isBackgroundSelected() const { return m_backgroundSelected; }
    // Repaint a swatch from a colour without changing the editor's colours.
    void repaintBackgroundSwatch(const ZVColor &color);
    void repaintPulseSwatch(const ZVColor &color);
    ColorSwatchWidget *backgroundSwatch() const { return m_backgroundSwatch; }
    ColorSwatchWidget *pulseSwatch() const { return m_pulseSwatch; }

private Q_SLOTS:
    void handleBackgroundSelected();
    void handleRestoreBackground();
    void handlePulseSelected();
    void handleRestorePulse();
    void handlePulseWidthChanged();
    void handleForwardTailWidthChanged();
    void handleReverseTailWidthChanged();
    void handleDirectionChanged();
    void handleWrapChanged();

protected Q_SLOTS:
    void handleMainColorChanged(ZVColor color, QString uid) override;

private:
    void addColorRows();
    // Returns a QSpinBox, so each width row's field can be kept in one of the three width spin box
    // members.
    QSpinBox *addWidthRow(int row, const char *labelName, const QString &text, const char *name, int value);
    void addWidthRows();
    void addDirectionAndWrapRows();

    ZVColor m_background;
    ZVColor m_pulse;
    bool m_backgroundSelected = false;
    // Starts true, the forward direction.
    bool m_forward = true;
    ColorSwatchWidget *m_backgroundSwatch = nullptr;
    ColorSwatchWidget *m_pulseSwatch = nullptr;
    QPushButton *m_pushButtonRestoreBackground = nullptr;
    QPushButton *m_pushButtonRestorePulse = nullptr;
    QSpinBox *m_spinBoxPulseWidth = nullptr;
    QSpinBox *m_spinBoxForwardTailWidth = nullptr;
    QSpinBox *m_spinBoxReverseTailWidth = nullptr;
    QGroupBox *m_groupBox = nullptr;
    QRadioButton *m_radioButtonForward = nullptr;
    QRadioButton *m_radioButtonReverse = nullptr;
    QCheckBox *m_checkBoxWrap = nullptr;
};

#pragma once

#include "standardeffectwidget.h"

class QGroupBox;
class QPushButton;
class QRadioButton;

// The editor of the sweep: a foreground and a background colour (the picker
// edits the one whose swatch was selected last), the cycle length and the
// direction.
class SweepWidget : public StandardEffectWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(SweepWidget)

public:
    explicit SweepWidget(QWidget *parent = nullptr);

    ZVColor foreground() const { return m_foreground; }
    ZVColor background() const { return m_background; }
    int duration() const;
    bool isReverse() const;
    bool isForegroundSelected() const { return m_foregroundSelected; }
    // Repaint a swatch from a colour without changing the editor's colours.
    void repaintForegroundSwatch(const ZVColor &color);
    void repaintBackgroundSwatch(const ZVColor &color);
    ColorSwatchWidget *foregroundSwatch() const { return m_foregroundSwatch; }
    ColorSwatchWidget *backgroundSwatch() const { return m_backgroundSwatch; }

private Q_SLOTS:
    void handleForegroundSelected();
    void handleRestoreForeground();
    void handleBackgroundSelected();
    void handleRestoreBackground();
    void handleDirectionChanged();

protected Q_SLOTS:
    void handleMainColorChanged(ZVColor color, QString uid) override;

private:
    void addColorRows();
    void addDirectionRow();

    ZVColor m_background;
    ZVColor m_foreground;
    bool m_foregroundSelected = true;
    bool m_forward = true;
    ColorSwatchWidget *m_foregroundSwatch = nullptr;
    ColorSwatchWidget *m_backgroundSwatch = nullptr;
    QPushButton *m_pushButtonRestoreForeground = nullptr;
    QPushButton *m_pushButtonRestoreBackground = nullptr;
    QGroupBox *m_groupBox = nullptr;
    QRadioButton *m_radioButtonForward = nullptr;
    QRadioButton *m_radioButtonReverse = nullptr;
};

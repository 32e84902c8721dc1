#pragma once

#include "zvcolor.h"

#include <QString>
#include <QWidget>

class CustomRainbowWidget;
class FixedColorWidget;
class QComboBox;
class QLabel;
class QSplitter;
class QStackedWidget;
class StandardEffectWidget;
class StreakWidget;
class SweepWidget;

namespace ZVColorPickerLib {
class ColorTreeAndFilterWidget;
}

// Page 0 of the effects page: the "Effect Type" combo, the four standard
// effect editors in a stack, and the colour library panel beside them. It
// turns every change an editor reports into one typed signal whose values
// the effects page applies as they are: colours already scaled by the
// editor's intensity (HSV value × intensity / 100, profile 0, so whites and
// channel colours leave as RGB), a palette as one text, durations in whole
// seconds.
class StandardEffectsPage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(StandardEffectsPage)

public:
    enum EffectIndex { FixedColor = 0, CustomRainbow = 1, Sweep = 2, Streak = 3 };

    explicit StandardEffectsPage(QWidget *parent = nullptr);
    ~StandardEffectsPage() override;

    // At least as wide as the editor and the library side need: the
    // splitter's own minimum is smaller, and under it the colour picker would
    // be squeezed and cut off. The page's scroll area scrolls instead.
    QSize minimumSizeHint() const override;

    // Runs the slot of the editor shown, so the effects page learns its values.
    void emitCurrentEffect();
    // Gives the fixed-colour editor its colour again and repaints the sweep's
    // and streak's swatches from their colours (once, when the effects page
    // builds its engine).
    void refreshEditors();

    // `color` with its HSV value multiplied by intensity / 100, profile 0.
    static ZVColor scaledByIntensity(const ZVColor &color, int intensity);

    QComboBox *effectTypeComboBox() const { return m_standardEffectsComboBox; }
    QStackedWidget *editorStack() const { return m_standardEffectsStackedWidget; }
    FixedColorWidget *fixedColorWidget() const { return m_fixedColorWidget; }
    CustomRainbowWidget *customRainbowWidget() const { return m_customRainbowWidget; }
    SweepWidget *sweepWidget() const { return m_sweepWidget; }
    StreakWidget *streakWidget() const { return m_streakWidget; }
    ZVColorPickerLib::ColorTreeAndFilterWidget *colorTreeAndFilter() const { return m_colorTreeAndFilter; }
    // The four editors in stack order.
    QList<StandardEffectWidget *> editors() const;

Q_SIGNALS:
    void signalEffectIndexChanged(int effectID);
    void signalFixedColorChanged(ZVColor color);
    void signalCustomRainbowChanged(QString palette, int speed, int width);
    void signalSweepChanged(ZVColor foreground, ZVColor background, int duration, bool reverse);
    void signalStreakChanged(ZVColor background, ZVColor pulse, int duration, int pulseWidth, int forwardTailWidth,
                             int reverseTailWidth, bool reverse, bool wrap);

public Q_SLOTS:
    void handleColorItemClicked(ZVColor color, QString uid);

private Q_SLOTS:
    void handleEffectsIndexChanged(int index);
    void handleFixedColorChanged();
    void handleCustomRainbowChanged();
    void handleSweepChanged();
    void handleStreakChanged();

private:
    void buildForm();
    QWidget *buildEditorSide();
    QWidget *buildLibrarySide();
    void fillEffectTypes();
    void connectForm();

    QSplitter *m_splitter = nullptr;
    QLabel *m_standardEffectsLabel = nullptr;
    QComboBox *m_standardEffectsComboBox = nullptr;
    QStackedWidget *m_standardEffectsStackedWidget = nullptr;
    FixedColorWidget *m_fixedColorWidget = nullptr;
    CustomRainbowWidget *m_customRainbowWidget = nullptr;
    SweepWidget *m_sweepWidget = nullptr;
    StreakWidget *m_streakWidget = nullptr;
    ZVColorPickerLib::ColorTreeAndFilterWidget *m_colorTreeAndFilter = nullptr;
};

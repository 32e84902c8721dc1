#pragma once

#include "effecttimeeditwidget.h"
#include "zvcolor.h"

#include <QString>
#include <QWidget>

class ColorSwatchWidget;
class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QSlider;
class QSpinBox;
class QVBoxLayout;

namespace ZVColorPickerLib {
class ZVColorPicker;
class ZVColorPickerButtonsWidget;
} // namespace ZVColorPickerLib

// The common part of the four standard effect editors: the intensity pair,
// the duration field's rules, the embedded colour picker with its button row
// and the favourites. An editor never talks to an effect: it reports every
// change with signalEffectChanged and the standard effects page reads its
// values (colours unscaled; the page applies the intensity).
//
// The picker echoes every colour it is given through mainColorChanged, so a
// colour set by the editor comes back through handleMainColorChanged and is
// stored there like a colour the user picked.
class StandardEffectWidget : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(StandardEffectWidget)

public:
    static constexpr int kMinimumDuration = 1;
    static constexpr int kMaximumDuration = EffectTimeEditWidget::kMaximumSeconds;
    static constexpr int kDefaultDuration = 10;
    static constexpr int kMaximumIntensity = 100;
    static inline const QString kFavoritesList = QStringLiteral("Project Swatches");

    explicit StandardEffectWidget(QWidget *parent = nullptr);
    ~StandardEffectWidget() override;

    // The intensity in percent, 0 … 100.
    virtual int getIntensity() const;
    // A colour clicked in the colour library: shown in the picker, whose echo
    // stores it where the editor keeps the colour being edited.
    virtual void applyLibraryColor(const ZVColor &color, const QString &uid);

    ZVColorPickerLib::ZVColorPicker *colorPicker() const { return m_colorPicker; }
    ZVColorPickerLib::ZVColorPickerButtonsWidget *colorPickerButtons() const { return m_colorPickerButtons; }

public Q_SLOTS:
    virtual void clearPreviousSelection();

Q_SIGNALS:
    void signalEffectChanged();
    void clearPreviousColorSelection();

protected Q_SLOTS:
    void handleAddToFavorites(ZVColor color);
    virtual void handleMainColorChanged(ZVColor color, QString uid) = 0;
    void handleComparisonColorChanged(ZVColor color, QString uid);
    void handleIntensitySliderChanged(int value);
    void handleTimeEditBoxChanged();
    void handleTimeEditBoxEditingFinished();

protected:
    // Whether the picker gets the starting colour before or after the rest
    // of its set-up (the streak editor gives it last).
    enum class StartColour { First, Last };

    // Form building, in row order: a label (object name, text) in column 0
    // and a row of controls in column 1.
    QHBoxLayout *addRow(int row, const char *labelName, const QString &text, int spacing);
    void addIntensityRow();
    EffectTimeEditWidget *addDurationRow(int row, const char *labelName, const QString &text, const char *fieldName);
    ColorSwatchWidget *newSwatch(const char *name);
    QPushButton *newRestoreButton(const char *name, const QString &toolTip);
    // The slider of a spin box and slider pair moved: the spin box follows
    // silently and the change is reported once.
    void followPairedSlider(QSpinBox *spin, int value);
    void addPicker(const ZVColor &start, bool channelButton, StartColour step);
    void showInPicker(const ZVColor &color);

    QVBoxLayout *m_mainLayout = nullptr;
    QGridLayout *m_rows = nullptr;
    QSpinBox *m_spinBoxIntensity = nullptr;
    QSlider *m_sliderIntensity = nullptr;
    EffectTimeEditWidget *m_durationField = nullptr;
    ZVColorPickerLib::ZVColorPickerButtonsWidget *m_colorPickerButtons = nullptr;
    ZVColorPickerLib::ZVColorPicker *m_colorPicker = nullptr;
};

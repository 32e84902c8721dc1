#pragma once

#include "effecttimeeditwidget.h"
#include "zvcolor.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class KalveraEffect;
class QBoxLayout;
class QLabel;
class QSlider;
class QSpinBox;

namespace ZVColorPickerLib {
class ZVColorPicker;
class ZVColorPickerButtonsWidget;
} // namespace ZVColorPickerLib

// Base of the keypad's effect editors, one per effect kind. An editor shows
// one keypad effect at a time and writes every change the user makes straight
// into it; the effect's parameter signal then carries the change to the
// keypad. Editors never create, delete or own effects: the scene owns the
// effect and replaces it, and the keypad effects page loads the new one.
class KalveraEffectWidget : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(KalveraEffectWidget)

public:
    static inline const QString kFavoritesList = QStringLiteral("Project Swatches");
    static constexpr int kMinimumDuration = 1;
    static constexpr int kMaximumDuration = EffectTimeEditWidget::kMaximumSeconds;
    static constexpr int kMaximumLevel = 255;

    KalveraEffectWidget(int effectType, QWidget *parent = nullptr);
    ~KalveraEffectWidget() override;

    int effectType() const { return m_effectType; }
    // The editor's colour picker and its mode button row; null in editors
    // without colours.
    ZVColorPickerLib::ZVColorPicker *colorPicker() const { return m_colorPicker; }
    ZVColorPickerLib::ZVColorPickerButtonsWidget *colorPickerButtons() const { return m_colorPickerButtons; }

public Q_SLOTS:
    // Loads an effect; false (and nothing kept) for an effect of another kind.
    virtual bool setEffect(KalveraEffect *effect) = 0;
    virtual void clearPreviousSelection();
    // A colour clicked in the colour library, given to the picker with its
    // uid; editors without colours ignore it.
    virtual void applyLibraryColor(const ZVColor &color, const QString &uid);

Q_SIGNALS:
    void intermediateChange();

protected Q_SLOTS:
    void handleAddToFavorites(ZVColor color);

protected:
    // The mode button row (fixed 149 × 40) and the picker below it: no
    // opacity slider, comparison swatches, no channel-control button, the
    // picker's favourites into "Project Swatches".
    void addPicker(QBoxLayout *layout, const QSize &pickerMinimum);
    // The RGB and White mode buttons, shown once an effect is loaded.
    void showModeButtons();
    // Showing the editor prepares the picker's swatches, hiding it refreshes
    // the pickers.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    // A labelled slider with its spin box, following each other.
    struct LevelRow
    {
        QLabel *label = nullptr;
        QSlider *slider = nullptr;
        QSpinBox *spinBox = nullptr;
    };

    // The "Duration:" row (label, field with its range tool tip, spacer).
    EffectTimeEditWidget *addDurationRow(QBoxLayout *layout);
    // A row named `name` ("m_slider" + name …) with the range as tool tip.
    LevelRow addLevelRow(QBoxLayout *layout, const QString &name, const QString &text, int minimum, int maximum);
    static int clampedDuration(int seconds);
    // The typed duration limited to 1 … 86399, shown limited at once when it
    // was outside.
    static int followTypedDuration(EffectTimeEditWidget *field);
    // The finished duration, limited and rewritten in canonical form.
    static int finishTypedDuration(EffectTimeEditWidget *field);
    // Shows seconds in the field without reporting an edit.
    static void showDuration(EffectTimeEditWidget *field, int seconds);

    // Whether two colour texts name the same colour: the picker reports a
    // colour in its own text form ("#ff0000" comes back written otherwise),
    // and writing that form back would send an unchanged effect to the keypad.
    static bool sameColor(const QString &first, const QString &second);
    static bool sameColors(const QStringList &first, const QStringList &second);

private:
    const int m_effectType;
    ZVColorPickerLib::ZVColorPickerButtonsWidget *m_colorPickerButtons = nullptr;
    ZVColorPickerLib::ZVColorPicker *m_colorPicker = nullptr;
};

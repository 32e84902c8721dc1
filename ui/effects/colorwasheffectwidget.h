#pragma once

#include "effecttimeeditwidget.h"
#include "kalveraeffectwidget.h"

#include <QPointer>
#include <QStringList>

class ColorListPicker;
#include "colorwasheffect.h"
class QHBoxLayout;
class QLabel;
class QRadioButton;
class QSlider;
class QSpacerItem;
class QSpinBox;
class QVBoxLayout;

namespace ZVColorPickerLib {
class ZVColorPicker;
class ZVColorPickerButtonsWidget;
} // namespace ZVColorPickerLib

// Editor of the keypad's colour wash and, through its subclasses, of the
// custom and rainbow washes: one form with a colour list and picker, the
// duration, width, saturation, intensity and direction rows, of which each
// kind shows its own (hidden rows are also disabled and never write into the
// effect). Every control writes straight into the effect shown; the effect
// signals only real changes, so loading an effect sends nothing unless a
// value had to be brought into a control's range.
class ColorWashEffectWidget : public KalveraEffectWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ColorWashEffectWidget)

public:
    static constexpr int kMinimumDuration = 1;
    static constexpr int kMaximumDuration = EffectTimeEditWidget::kMaximumSeconds;
    static constexpr int kMinimumWidth = 1;
    static constexpr int kMaximumWidth = 512;
    static constexpr int kMaximumLevel = 255;
    static constexpr int kMinimumColors = 2;
    static constexpr int kMaximumColors = 6;
    static constexpr int kFormMinimumWidth = 450;

    // The rows a kind shows.
    enum Row { ColorRow = 1, WidthRow = 2, SaturationRow = 4, IntensityRow = 8 };

    explicit ColorWashEffectWidget(int effectType = 2, QWidget *parent = nullptr);

    ColorWashEffect *effect() const { return m_effect; }
    bool shows(Row row) const { return (m_rows & row) != 0; }
    ColorListPicker *colorList() const { return m_colorList; }
    EffectTimeEditWidget *durationField() const { return m_timeEditBox; }
    QSlider *widthSlider() const { return m_width.slider; }
    QSpinBox *widthSpinBox() const { return m_width.spinBox; }
    QSlider *saturationSlider() const { return m_saturation.slider; }
    QSpinBox *saturationSpinBox() const { return m_saturation.spinBox; }
    QSlider *intensitySlider() const { return m_intensity.slider; }
    QSpinBox *intensitySpinBox() const { return m_intensity.spinBox; }
    QRadioButton *forwardButton() const { return m_radioButtonForward; }
    QRadioButton *reverseButton() const { return m_radioButtonReverse; }
    ZVColorPickerLib::ZVColorPicker *colorPicker() const { return m_colorPicker; }
    ZVColorPickerLib::ZVColorPickerButtonsWidget *colorPickerButtons() const { return m_colorPickerButtons; }

    bool setEffect(KalveraEffect *effect) override;
    void applyLibraryColor(const ZVColor &color, const QString &uid) override;

public Q_SLOTS:
    void setSpeed(int inSpeed);
    void setDirection(int inDirection);
    void setColorList(QStringList colorList);
    void setSaturation(int inSaturation);
    void setIntensity(int inIntensity);
    void setWidth(int inWidth);
    void setColor(QString inColor);

Q_SIGNALS:
    void speedChanged(int speed);
    void directionChanged(int direction);
    void saturationChanged(int saturation);
    void intensityChanged(int intensity);
    void widthChanged(int width);
    void colorListChanged(QStringList color);
    void colorChanged(QString color);

protected Q_SLOTS:
    void handleTimeEditBoxChanged();
    void handleTimeEditBoxEditingFinished();
    void handleUpClicked();
    void handleDownClicked();
    void handleWidthSliderChanged(int value);
    void handleSaturationSliderChanged(int value);
    void handleIntensitySliderChanged(int value);
    void handleEditColorChanged(QString color);
    void handleColorListChanged();
    void handleMainColorChanged(ZVColor color, QString uid);
    void handleComparisonColorChanged(ZVColor color, QString uid);

protected:
    // Whether the effect is one this editor edits (any wash here).
    virtual bool acceptsEffect(ColorWashEffect *effect) const;
    // Loads what the kind adds to the common wash values.
    virtual void loadKindValues(ColorWashEffect *effect);
    // Shows the rows of `rows` and hides (and disables) the others.
    void setRows(int rows);
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct LevelRow
    {
        QLabel *label = nullptr;
        QSlider *slider = nullptr;
        QSpinBox *spinBox = nullptr;
    };

    void buildForm();
    void addColorListRow();
    void addDurationRow();
    LevelRow addLevelRow(const QString &name, const QString &text, int minimum, int maximum);
    // Writes a level into the effect when its row is shown.
    void writeLevel(Row row, int value);
    void addDirectionRow();
    void addPicker();
    void connectForm();
    void showSpeed(int seconds);
    void writeSpeed(int seconds);
    void selectDirection(int direction);
    static int clampedSpeed(int seconds);

    QPointer<ColorWashEffect> m_effect;
    int m_rows = SaturationRow | IntensityRow;
    QVBoxLayout *m_mainLayout = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    ColorListPicker *m_colorList = nullptr;
    QLabel *m_labelDuration = nullptr;
    EffectTimeEditWidget *m_timeEditBox = nullptr;
    LevelRow m_width;
    LevelRow m_saturation;
    LevelRow m_intensity;
    QWidget *m_directionLabel = nullptr;
    QRadioButton *m_radioButtonForward = nullptr;
    QRadioButton *m_radioButtonReverse = nullptr;
    ZVColorPickerLib::ZVColorPickerButtonsWidget *m_colorPickerButtons = nullptr;
    ZVColorPickerLib::ZVColorPicker *m_colorPicker = nullptr;
    QSpacerItem *m_bottomSpacer = nullptr;
};

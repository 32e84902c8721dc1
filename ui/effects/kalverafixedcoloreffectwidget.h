#pragma once

#include "kalveraeffectwidget.h"

#include <QPointer>

#include "kalverafixedcoloreffect.h"

namespace ZVColorPickerLib {
class ZVColorPicker;
class ZVColorPickerButtonsWidget;
} // namespace ZVColorPickerLib

// Editor of the keypad's fixed colour (and, as VariableColorEffectWidget,
// variable colour) effect: the colour picker with its mode buttons. A colour
// chosen in the main or a comparison swatch, or clicked in the colour library,
// becomes the effect's colour, in the picker's text form; a colour equal to
// the effect's is not written again, so loading an effect changes nothing.
class KalveraFixedColorEffectWidget : public KalveraEffectWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(KalveraFixedColorEffectWidget)

public:
    static constexpr int kMinimumWidth = 360;

    explicit KalveraFixedColorEffectWidget(int effectType = 0, QWidget *parent = nullptr);

    QString color() const { return m_color; }
    KalveraFixedColorEffect *effect() const { return m_effect; }
    ZVColorPickerLib::ZVColorPicker *colorPicker() const { return m_colorPicker; }
    ZVColorPickerLib::ZVColorPickerButtonsWidget *colorPickerButtons() const { return m_colorPickerButtons; }

    bool setEffect(KalveraEffect *effect) override;
    void applyLibraryColor(const ZVColor &color, const QString &uid) override;

public Q_SLOTS:
    void setColor(const QString &inColor);

Q_SIGNALS:
    void colorChanged(QString color);
    void clearPreviousColorSelection();

protected Q_SLOTS:
    void handleMainColorChanged(ZVColor color, QString uid);
    void handleComparisonColorChanged(ZVColor color, QString uid);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildForm();
    void showColor(const QString &color);

    QString m_color;
    QPointer<KalveraFixedColorEffect> m_effect;
    ZVColorPickerLib::ZVColorPickerButtonsWidget *m_colorPickerButtons = nullptr;
    ZVColorPickerLib::ZVColorPicker *m_colorPicker = nullptr;
};

// The variable colour effect's editor: the fixed colour editor for kind 1.
class VariableColorEffectWidget : public KalveraFixedColorEffectWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(VariableColorEffectWidget)

public:
    explicit VariableColorEffectWidget(int effectType = 1, QWidget *parent = nullptr);
};

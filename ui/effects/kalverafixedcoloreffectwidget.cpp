/*
 * Builds the fixed colour editor, a mode button row above a colour picker, and turns every colour
 * the picker reports into the loaded effect's colour. The constructor builds the form, shows the
 * default colour and connects the picker's main and comparison colour signals to one handler. That
 * handler stores the picker's text form, emits colorChanged and writes the effect only when
 * sameColor finds the colours differ. setEffect and setColor set the picker, not the effect.
 * applyLibraryColor also goes through the picker, which reports the colour back to the handler.
 * The variable colour editor reuses all of this under another object name.
 */
#include "kalverafixedcoloreffectwidget.h"

#include "kalverafixedcoloreffect.h"
#include "zvcolorpicker.h"
#include "zvcolorpickerbuttonswidget.h"

#include <QVBoxLayout>

namespace {

constexpr int kSpacing = 10;
constexpr QMargins kMargins {0, 10, 0, 0};
constexpr QSize kPickerButtonsSize {149, 40};

} // namespace

KalveraFixedColorEffectWidget::KalveraFixedColorEffectWidget(int effectType, QWidget *parent)
    : KalveraEffectWidget(effectType, parent)
    , m_color(KalveraFixedColorEffect::defaultColor())
{
    using namespace ZVColorPickerLib;
    buildForm();
    // No effect is loaded yet, so if the picker reports this colour, the handler only updates
    // m_color and emits colorChanged.
    m_colorPicker->setColor(ZVColor(m_color), QString());
    m_colorPicker->setOpacitySliderVisible(false);
    m_colorPicker->setComparisonVisible(true);
    // Must follow buildForm, which creates both widgets; the button row then drives this picker.
    m_colorPickerButtons->setColorPicker(m_colorPicker);
    m_colorPickerButtons->setButtonVisible(ZVColorPickerButtonsWidget::AddButton, true);
    m_colorPickerButtons->setButtonVisible(ZVColorPickerButtonsWidget::NChannelButton, false);
    connect(m_colorPicker, &ZVColorPicker::colorAddedToFavorites, this,
            &KalveraFixedColorEffectWidget::handleAddToFavorites);
    // Signal to signal: the picker's request is relayed unchanged as this editor's
    // clearPreviousColorSelection.
    connect(m_colorPicker, &ZVColorPicker::clearPreviousSelection, this,
            &KalveraFixedColorEffectWidget::clearPreviousColorSelection);
    connect(m_colorPicker, &ZVColorPicker::mainColorChanged, this,
            &KalveraFixedColorEffectWidget::handleMainColorChanged);
    // A colour picked in a comparison swatch is treated exactly like the main colour and becomes
    // the effect's colour.
    connect(m_colorPicker, &ZVColorPicker::comparisonColorChanged, this,
            &KalveraFixedColorEffectWidget::handleComparisonColorChanged);
}

void KalveraFixedColorEffectWidget::buildForm()
{
    using namespace ZVColorPickerLib;
    setObjectName(QStringLiteral("KalveraFixedColorEffectWidget"));
    setMinimumWidth(kMinimumWidth);
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(kSpacing);
    layout->setContentsMargins(kMargins);
    m_colorPickerButtons = new ZVColorPickerButtonsWidget(this);
    m_colorPickerButtons->setObjectName(QStringLiteral("m_colorPickerButtons"));
    m_colorPickerButtons->setFixedSize(kPickerButtonsSize);
    m_colorPicker = new ZVColorPicker(this);
    m_colorPicker->setObjectName(QStringLiteral("m_colorPicker"));
    m_colorPicker->setMinimumSize(kMinimumWidth, 0);
    m_colorPicker->setAcceptDrops(true);
    layout->addWidget(m_colorPickerButtons);
    layout->addWidget(m_colorPicker);
}

// The picker reports the colour it shows; an effect that already holds that
// colour, in whatever text form, is left alone.
void KalveraFixedColorEffectWidget::handleMainColorChanged(ZVColor color, QString uid)
{
    Q_UNUSED(uid)
    m_color = color.toString();
    Q_EMIT colorChanged(m_color);
    // m_effect is a QPointer, so a deleted effect reads as null and only m_color and the signal
    // change; an effect holding "#ff0000" gets no write when the picker reports the same colour in
    // another text form.
    if (m_effect && !sameColor(m_effect->color(), m_color))
        m_effect->setColor(m_color);
}

void KalveraFixedColorEffectWidget::handleComparisonColorChanged(ZVColor color, QString uid)
{
    handleMainColorChanged(color, uid);
}

// Updates m_color and the picker only; nothing is written to the effect here.
void KalveraFixedColorEffectWidget::setColor(const QString &inColor)
{
    m_color = inColor;
    showColor(inColor);
}

void KalveraFixedColorEffectWidget::showColor(const QString &color)
{
    m_colorPicker->setColorAndSelectMainPreview(ZVColor(color), QString());
    m_colorPicker->update();
}

bool KalveraFixedColorEffectWidget::setEffect(KalveraEffect *effect)
{
    using ZVColorPickerLib::ZVColorPickerButtonsWidget;
    auto *fixed = qobject_cast<KalveraFixedColorEffect *>(effect);
    // An effect of another kind leaves the earlier m_effect and the picker untouched.
    if (!fixed)
        return false;
    // Set before showColor, so any colour the picker reports back is compared with this effect and
    // not rewritten.
    m_effect = fixed;
    m_color = fixed->color();
    showColor(m_color);
    // The RGB and white mode buttons are made visible again on each load.
    m_colorPickerButtons->setButtonVisible(ZVColorPickerButtonsWidget::RgbButton, true);
    m_colorPickerButtons->setButtonVisible(ZVColorPickerButtonsWidget::WhiteButton, true);
    update();
    return true;
}

// The picker reports the library colour back, which sets the effect's colour.
void KalveraFixedColorEffectWidget::applyLibraryColor(const ZVColor &color, const QString &uid)
{
    m_colorPicker->setColor(color, uid);
}

void KalveraFixedColorEffectWidget::showEvent(QShowEvent *event)
{
    m_colorPicker->initializeSwatches();
    // Swatches are prepared before the base class handles the show.
    KalveraEffectWidget::showEvent(event);
}

void KalveraFixedColorEffectWidget::hideEvent(QHideEvent *event)
{
    m_colorPicker->refreshPickers();
    KalveraEffectWidget::hideEvent(event);
}

VariableColorEffectWidget::VariableColorEffectWidget(int effectType, QWidget *parent)
    : KalveraFixedColorEffectWidget(effectType, parent)
{
    setObjectName(QStringLiteral("VariableColorEffectWidget"));
}

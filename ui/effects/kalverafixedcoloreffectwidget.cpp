#include "kalverafixedcoloreffectwidget.h"

#include "kalverafixedcoloreffect.h"
#include "zvcolorpicker.h"
#include "zvcolorpickerbuttonswidget.h"

#include <QVBoxLayout>

namespace {

constexpr int kSpacing = 10;
constexpr QMargins kMargins {0, 10, 0, 0};

} // namespace

KalveraFixedColorEffectWidget::KalveraFixedColorEffectWidget(int effectType, QWidget *parent)
    : KalveraEffectWidget(effectType, parent)
    , m_color(KalveraFixedColorEffect::defaultColor())
{
    using namespace ZVColorPickerLib;
    buildForm();
    colorPicker()->setColor(ZVColor(m_color), QString());
    colorPickerButtons()->setButtonVisible(ZVColorPickerButtonsWidget::AddButton, true);
    connect(colorPicker(), &ZVColorPicker::clearPreviousSelection, this,
            &KalveraFixedColorEffectWidget::clearPreviousColorSelection);
    connect(colorPicker(), &ZVColorPicker::mainColorChanged, this,
            &KalveraFixedColorEffectWidget::handleMainColorChanged);
    connect(colorPicker(), &ZVColorPicker::comparisonColorChanged, this,
            &KalveraFixedColorEffectWidget::handleComparisonColorChanged);
}

void KalveraFixedColorEffectWidget::buildForm()
{
    setObjectName(QStringLiteral("KalveraFixedColorEffectWidget"));
    setMinimumWidth(kMinimumWidth);
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(kSpacing);
    layout->setContentsMargins(kMargins);
    addPicker(layout, QSize(kMinimumWidth, 0));
    colorPicker()->setAcceptDrops(true);
}

// The picker reports the colour it shows; an effect that already holds that
// colour, in whatever text form, is left alone. An effect whose text names no
// colour shows as no colour, and that report is not written back: the keypad
// would get a colour made up from an empty text.
void KalveraFixedColorEffectWidget::handleMainColorChanged(ZVColor color, QString uid)
{
    Q_UNUSED(uid)
    m_color = color.toString();
    Q_EMIT colorChanged(m_color);
    if (m_effect && color.isValid() && !sameColor(m_effect->color(), m_color))
        m_effect->setColor(m_color);
}

void KalveraFixedColorEffectWidget::handleComparisonColorChanged(ZVColor color, QString uid)
{
    handleMainColorChanged(color, uid);
}

void KalveraFixedColorEffectWidget::setColor(const QString &inColor)
{
    m_color = inColor;
    showColor(inColor);
}

void KalveraFixedColorEffectWidget::showColor(const QString &color)
{
    colorPicker()->setColorAndSelectMainPreview(ZVColor(color), QString());
    colorPicker()->update();
}

bool KalveraFixedColorEffectWidget::setEffect(KalveraEffect *effect)
{
    auto *fixed = qobject_cast<KalveraFixedColorEffect *>(effect);
    if (!fixed)
        return false;
    m_effect = fixed;
    m_color = fixed->color();
    showColor(m_color);
    showModeButtons();
    update();
    return true;
}

VariableColorEffectWidget::VariableColorEffectWidget(int effectType, QWidget *parent)
    : KalveraFixedColorEffectWidget(effectType, parent)
{
    setObjectName(QStringLiteral("VariableColorEffectWidget"));
}

/*
 * Builds the custom rainbow editor as rows of a palette list with a restore button, a speed row
 * and a width spin box paired with a slider, above a colour picker. The palette text, speed and
 * width are read back through palette(), speed() and width(). A swatch pressed in the list is
 * shown in the picker, and a colour picked there is written back into the list. Changes of a list
 * colour or of the colour count are reported as signalEffectChanged.
 */
#include "customrainbowwidget.h"

#include "colorlistpicker.h"
#include "zvcolorpicker.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
constexpr QSize kFormSize {526, 451};
constexpr QSize kListMinimum {40, 40};
constexpr QSize kListMaximum {240, 40};
constexpr QSize kWidthSpinMinimum {90, 36};
constexpr int kControlHeight = 36;
constexpr int kSliderMinimumWidth = 141;
constexpr int kRowSpacing = 16;
constexpr QSize kBottomSpacer {20, 10};
} // namespace

// The palette row has to be built before addPicker, which seeds the picker with the list's first
// colour. It also has to come before the connects below, which need m_colorList and
// m_pushButtonRestore to exist.
CustomRainbowWidget::CustomRainbowWidget(QWidget *parent)
    : StandardEffectWidget(parent)
{
    setObjectName(QStringLiteral("CustomRainbowWidget"));
    resize(kFormSize);
    setMinimumWidth(kFormSize.width());
    addIntensityRow();
    addPaletteRow();
    addDurationRow(2, "m_labelSpeed", tr("Speed"), "m_customWashTimeEditBox");
    addWidthRow();
    addPicker(ZVColor(m_colorList->colorAt(0)), true, StartColour::First);
    // The expanding spacer takes the spare height, so the rows stay packed at the top of the form.
    m_mainLayout->addSpacerItem(
        new QSpacerItem(kBottomSpacer.width(), kBottomSpacer.height(), QSizePolicy::Minimum, QSizePolicy::Expanding));

    connect(m_colorList, &ColorListPicker::editColor, this, &CustomRainbowWidget::handleEditColorChanged);
    connect(m_colorList, &ColorListPicker::colorChanged, this, &CustomRainbowWidget::handlePaletteChanged);
    connect(m_colorList, &ColorListPicker::colorCountChanged, this, &CustomRainbowWidget::handlePaletteChanged);
    connect(m_pushButtonRestore, &QPushButton::clicked, this, &CustomRainbowWidget::handleRestore);
}

void CustomRainbowWidget::addPaletteRow()
{
    QHBoxLayout *row = addRow(1, "m_labelPalette", tr("Palette"), kRowSpacing);
    m_colorList = new ColorListPicker(this);
    m_colorList->setObjectName(QStringLiteral("m_colorList"));
    m_colorList->setMinimumSize(kListMinimum);
    m_colorList->setMaximumSize(kListMaximum);
    // The list is held between kMinimumColors and kMaximumColors entries, two to eight.
    m_colorList->setMinimumCount(kMinimumColors);
    m_colorList->setMaximumCount(kMaximumColors);
    // The list starts from the default palette, which handleRestore puts back.
    m_colorList->setText(kDefaultPalette);
    m_colorList->update();
    m_pushButtonRestore = newRestoreButton("m_pushButtonRestore", tr("Restore default colors"));
    row->addWidget(m_colorList);
    row->addWidget(m_pushButtonRestore);
    row->addStretch(1);
}

void CustomRainbowWidget::addWidthRow()
{
    QHBoxLayout *row = addRow(3, "m_labelWidth", tr("Width"), kRowSpacing);
    m_spinBoxWidth = new QSpinBox(this);
    m_spinBoxWidth->setObjectName(QStringLiteral("m_spinBoxWidth"));
    m_spinBoxWidth->setMinimumSize(kWidthSpinMinimum);
    m_spinBoxWidth->setMaximumHeight(kControlHeight);
    // The spin box and the slider share the range 0 to 100, so a value passed between them is
    // never clamped.
    m_spinBoxWidth->setRange(0, kMaximumWidth);
    m_spinBoxWidth->setValue(0);
    m_sliderWidth = new QSlider(Qt::Horizontal, this);
    m_sliderWidth->setObjectName(QStringLiteral("m_sliderWidth"));
    m_sliderWidth->setMinimumWidth(kSliderMinimumWidth);
    m_sliderWidth->setRange(0, kMaximumWidth);
    m_sliderWidth->setValue(0);
    const QString tip = tr("%1 - %2").arg(0).arg(kMaximumWidth);
    m_spinBoxWidth->setToolTip(tip);
    m_sliderWidth->setToolTip(tip);
    row->addWidget(m_spinBoxWidth);
    row->addWidget(m_sliderWidth);
    // The spin box sets the slider directly, and the slider's changes go to
    // handleWidthSliderChanged. Qt's setValue emits valueChanged only when the value really
    // changes, so setting a control to the value it already holds does not echo back.
    connect(m_spinBoxWidth, &QSpinBox::valueChanged, m_sliderWidth, &QSlider::setValue);
    connect(m_sliderWidth, &QSlider::valueChanged, this, &CustomRainbowWidget::handleWidthSliderChanged);
}

QString CustomRainbowWidget::palette() const
{
    return m_colorList->text();
}

int CustomRainbowWidget::speed() const
{
    return m_durationField->value();
}

int CustomRainbowWidget::width() const
{
    // Width is read from the spin box, not from the slider.
    return m_spinBoxWidth->value();
}

void CustomRainbowWidget::handleWidthSliderChanged(int value)
{
    followPairedSlider(m_spinBoxWidth, value);
}

// A swatch pressed in the list is shown in the picker.
void CustomRainbowWidget::handleEditColorChanged(QString color)
{
    showInPicker(ZVColor(color));
}

void CustomRainbowWidget::handlePaletteChanged()
{
    // Both colorChanged and colorCountChanged land here, so a recoloured, added or removed swatch
    // reaches listeners as one signalEffectChanged.
    Q_EMIT signalEffectChanged();
}

// A colour picked in the picker goes into the list's current entry, in the
// colour text form.
void CustomRainbowWidget::handleMainColorChanged(ZVColor color, QString uid)
{
    // The picker's uid plays no part, because the list's editColorChanged receives only the colour
    // text.
    Q_UNUSED(uid)
    m_colorList->editColorChanged(color.toString());
}

void CustomRainbowWidget::handleRestore()
{
    // After the default colours are back, the picker is refreshed with the restored colour at the
    // list's current index, so it matches the entry being edited.
    m_colorList->setText(kDefaultPalette);
    showInPicker(ZVColor(m_colorList->colorAt(m_colorList->currentIndex())));
}

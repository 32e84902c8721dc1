/*
 * Builds the editor of one fixed colour: an intensity row, a colour row with a swatch and a
 * Restore button, then the picker from StandardEffectWidget. Colours chosen in the picker arrive
 * through handleMainColorChanged, which stores the colour and paints the swatch. setColor and the
 * Restore button go the other way and show the colour in the picker. Every path ends by emitting
 * signalEffectChanged, so owners re-read color().
 */
#include "fixedcolorwidget.h"

#include "colorswatchwidget.h"
#include "swatchhelpers.h"
#include "zvcolorpicker.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>

namespace {
constexpr QSize kFormSize {526, 451};
constexpr int kSwatchRowSpacing = 24;
} // namespace

FixedColorWidget::FixedColorWidget(QWidget *parent)
    : StandardEffectWidget(parent)
    , m_color(kDefaultColor)
{
    setObjectName(QStringLiteral("FixedColorWidget"));
    resize(kFormSize);
    setMinimumWidth(kFormSize.width());
    addIntensityRow();
    QHBoxLayout *colorRow = addRow(1, "m_labelColor", tr("Color"), kSwatchRowSpacing);
    m_colorSwatch = newSwatch("m_colorSwatch");
    m_pushButtonRestore = newRestoreButton("m_pushButtonRestore", tr("Restore default color"));
    colorRow->addWidget(m_colorSwatch);
    colorRow->addWidget(m_pushButtonRestore);
    colorRow->addStretch(1);
    m_colorSwatch->setColor(swatchColor(m_color));
    // The swatch is the only colour target in this editor, so it starts selected.
    m_colorSwatch->setSelected(true);
    addPicker(m_color, false, StartColour::First);
    connect(m_pushButtonRestore, &QPushButton::clicked, this, &FixedColorWidget::handleRestore);
}

void FixedColorWidget::handleMainColorChanged(ZVColor color, QString uid)
{
    Q_UNUSED(uid)
    m_color = color;
    m_colorSwatch->setColor(swatchColor(color));
    Q_EMIT signalEffectChanged();
}

void FixedColorWidget::handleRestore()
{
    // Restore goes through setColor, so the picker shows the default and owners are told, just as
    // for any colour set from outside.
    setColor(ZVColor(kDefaultColor));
}

void FixedColorWidget::setColor(ZVColor color)
{
    m_color = color;
    showInPicker(m_color);
    Q_EMIT signalEffectChanged();
}

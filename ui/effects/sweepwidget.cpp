/*
 * Builds the sweep editor row by row: intensity, two colour rows that each hold a swatch and a
 * restore button, duration, direction, and then a picker that starts on the foreground. The
 * colours themselves live in m_foreground and m_background. Picker changes arrive through
 * handleMainColorChanged, which writes whichever colour m_foregroundSelected names and repaints
 * its swatch. Selecting a swatch moves the selected look and the flag, then loads that swatch's
 * stored colour into the picker. Restoring a colour resets it to its default and reselects its
 * swatch, and every change to the effect emits signalEffectChanged.
 */
#include "sweepwidget.h"

#include "colorswatchwidget.h"
#include "directiongroup.h"
#include "swatchhelpers.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>

namespace {
constexpr QSize kFormSize {526, 584};
constexpr int kMinimumWidth = 500;
constexpr int kSwatchRowSpacing = 24;
// These defaults set the starting colours and are reused by the restore handlers, so Restore
// always returns a colour to its value at construction.
const QColor kDefaultForeground(Qt::green);
const QColor kDefaultBackground(Qt::black);
} // namespace

SweepWidget::SweepWidget(QWidget *parent)
    : StandardEffectWidget(parent)
    , m_background(kDefaultBackground)
    , m_foreground(kDefaultForeground)
{
    setObjectName(QStringLiteral("SweepWidget"));
    resize(kFormSize);
    setMinimumWidth(kMinimumWidth);
    addIntensityRow();
    addColorRows();
    // Row 3 sits between the colour rows (1 and 2) and the direction row (4).
    addDurationRow(3, "m_labelDuration", tr("Duration, sec"), "m_timeEditDuration");
    addDirectionRow();
    // The picker opens on the foreground, which matches m_foregroundSelected starting true and the
    // foreground swatch shown as selected.
    addPicker(m_foreground, true, StartColour::First);
}

void SweepWidget::addColorRows()
{
    QHBoxLayout *fgRow = addRow(1, "m_labelForegroundColor", tr("Foreground Color"), kSwatchRowSpacing);
    m_foregroundSwatch = newSwatch("m_foregroundSwatch");
    m_pushButtonRestoreForeground = newRestoreButton("m_pushButtonRestoreForeground", tr("Restore default color"));
    fgRow->addWidget(m_foregroundSwatch);
    fgRow->addWidget(m_pushButtonRestoreForeground);
    fgRow->addStretch(1);
    QHBoxLayout *bgRow = addRow(2, "m_labelBackgroundColor", tr("Background Color"), kSwatchRowSpacing);
    m_backgroundSwatch = newSwatch("m_backgroundSwatch");
    m_pushButtonRestoreBackground = newRestoreButton("m_pushButtonRestoreBackground", tr("Restore default color"));
    bgRow->addWidget(m_backgroundSwatch);
    bgRow->addWidget(m_pushButtonRestoreBackground);
    bgRow->addStretch(1);

    m_foregroundSwatch->setColor(kDefaultForeground);
    // The selected look here must agree with m_foregroundSelected, because that flag, not the
    // look, decides which colour the first picker change writes.
    m_foregroundSwatch->setSelected(true);
    m_backgroundSwatch->setColor(kDefaultBackground);
    m_backgroundSwatch->setSelected(false);
    connect(m_foregroundSwatch, &ColorSwatchWidget::signalSelected, this, &SweepWidget::handleForegroundSelected);
    connect(m_backgroundSwatch, &ColorSwatchWidget::signalSelected, this, &SweepWidget::handleBackgroundSelected);
    connect(m_pushButtonRestoreForeground, &QPushButton::clicked, this, &SweepWidget::handleRestoreForeground);
    connect(m_pushButtonRestoreBackground, &QPushButton::clicked, this, &SweepWidget::handleRestoreBackground);
}

void SweepWidget::addDirectionRow()
{
    const DirectionGroup group = addDirectionGroup(this, addRow(4, "m_labelDirection", tr("Direction"), 0));
    m_groupBox = group.box;
    m_radioButtonForward = group.forward;
    m_radioButtonReverse = group.reverse;
    // Checked before the toggled signals are connected, so building the row runs no handler and
    // emits no signalEffectChanged.
    m_radioButtonForward->setChecked(m_forward);
    // Both buttons report a change of direction, so it is reported twice.
    connect(m_radioButtonForward, &QRadioButton::toggled, this, &SweepWidget::handleDirectionChanged);
    connect(m_radioButtonReverse, &QRadioButton::toggled, this, &SweepWidget::handleDirectionChanged);
}

int SweepWidget::duration() const
{
    return m_durationField->value();
}

bool SweepWidget::isReverse() const
{
    // Reads the button rather than m_forward; the two agree once handleDirectionChanged has run.
    return m_radioButtonReverse->isChecked();
}

void SweepWidget::repaintForegroundSwatch(const ZVColor &color)
{
    m_foregroundSwatch->setColor(swatchColor(color));
}

void SweepWidget::repaintBackgroundSwatch(const ZVColor &color)
{
    m_backgroundSwatch->setColor(swatchColor(color));
}

// The swatch being edited keeps the selected look, also after a restore.
void SweepWidget::handleForegroundSelected()
{
    m_backgroundSwatch->setSelected(false);
    m_foregroundSwatch->setSelected(true);
    m_foregroundSelected = true;
    // The picker gets the stored colour, not the swatch's, so a swatch repainted from outside does
    // not change what is edited.
    showInPicker(m_foreground);
}

void SweepWidget::handleBackgroundSelected()
{
    m_foregroundSwatch->setSelected(false);
    m_backgroundSwatch->setSelected(true);
    m_foregroundSelected = false;
    showInPicker(m_background);
}

void SweepWidget::handleMainColorChanged(ZVColor color, QString uid)
{
    // The source is ignored: every picker colour goes to the selected swatch, whatever uid comes
    // with it.
    Q_UNUSED(uid)
    if (m_foregroundSelected) {
        m_foreground = color;
        repaintForegroundSwatch(color);
    } else {
        m_background = color;
        repaintBackgroundSwatch(color);
    }
    Q_EMIT signalEffectChanged();
}

void SweepWidget::handleRestoreForeground()
{
    m_foreground = ZVColor(kDefaultForeground);
    m_foregroundSwatch->setColor(kDefaultForeground);
    // Restoring also makes the foreground the edited colour, so the picker moves to it even if the
    // background was selected.
    handleForegroundSelected();
    Q_EMIT signalEffectChanged();
}

void SweepWidget::handleRestoreBackground()
{
    m_background = ZVColor(kDefaultBackground);
    m_backgroundSwatch->setColor(kDefaultBackground);
    // As with the foreground, the background becomes the edited colour and the picker shows the
    // restored default.
    handleBackgroundSelected();
    Q_EMIT signalEffectChanged();
}

void SweepWidget::handleDirectionChanged()
{
    m_forward = m_radioButtonForward->isChecked();
    Q_EMIT signalEffectChanged();
}

/*
 * Implements the streak editor, which edits background and pulse colours, each shown in a swatch
 * with a restore button, plus a duration, three widths, a direction and a wrap flag. One picker
 * serves both colours. m_backgroundSelected names the swatch being edited, and
 * handleMainColorChanged stores each picked or echoed colour into that one. Every control change
 * emits signalEffectChanged, and the standard effects page then reads the values through the
 * getters. The constructor builds rows 0 to 8 in order and adds the picker last, giving it the
 * pulse colour after its connections are made.
 */
#include "streakwidget.h"

#include "colorswatchwidget.h"
#include "directiongroup.h"
#include "swatchhelpers.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {
constexpr QSize kFormSize {526, 622};
constexpr int kSwatchRowSpacing = 24;
constexpr int kWidthSpinHeight = 36;
// The restore buttons put these colours back.
const QColor kDefaultPulse(Qt::green);
const QColor kDefaultBackground(Qt::black);
} // namespace

StreakWidget::StreakWidget(QWidget *parent)
    : StandardEffectWidget(parent)
    , m_background(kDefaultBackground)
    , m_pulse(kDefaultPulse)
{
    setObjectName(QStringLiteral("StreakWidget"));
    resize(kFormSize);
    addIntensityRow();
    addColorRows();
    // Row 3, between the colour rows 1 and 2 and the width rows 4 to 6.
    addDurationRow(3, "m_labelDuration", tr("Duration, sec"), "m_timeEditDuration");
    addWidthRows();
    addDirectionAndWrapRows();
    // With StartColour::Last, the pulse colour is set after the picker's connections, so its echo
    // goes through handleMainColorChanged.
    addPicker(m_pulse, true, StartColour::Last);
}

void StreakWidget::addColorRows()
{
    QHBoxLayout *bgRow = addRow(1, "m_labelBackgroundColor", tr("Background Color"), kSwatchRowSpacing);
    m_backgroundSwatch = newSwatch("m_backgroundSwatch");
    m_pushButtonRestoreBackground = newRestoreButton("m_pushButtonRestoreBackground", tr("Restore default color"));
    bgRow->addWidget(m_backgroundSwatch);
    bgRow->addWidget(m_pushButtonRestoreBackground);
    bgRow->addStretch(1);
    QHBoxLayout *pulseRow = addRow(2, "m_labelPulseColor", tr("Pulse Color"), kSwatchRowSpacing);
    m_pulseSwatch = newSwatch("m_pulseSwatch");
    m_pushButtonRestorePulse = newRestoreButton("m_pushButtonRestorePulse", tr("Restore default color"));
    pulseRow->addWidget(m_pulseSwatch);
    pulseRow->addWidget(m_pushButtonRestorePulse);
    pulseRow->addStretch(1);

    m_backgroundSwatch->setColor(kDefaultBackground);
    m_backgroundSwatch->setSelected(false);
    m_pulseSwatch->setColor(kDefaultPulse);
    // The pulse swatch starts selected, matching the pulse colour that the picker gets last.
    m_pulseSwatch->setSelected(true);
    connect(m_backgroundSwatch, &ColorSwatchWidget::signalSelected, this, &StreakWidget::handleBackgroundSelected);
    connect(m_pulseSwatch, &ColorSwatchWidget::signalSelected, this, &StreakWidget::handlePulseSelected);
    connect(m_pushButtonRestoreBackground, &QPushButton::clicked, this, &StreakWidget::handleRestoreBackground);
    connect(m_pushButtonRestorePulse, &QPushButton::clicked, this, &StreakWidget::handleRestorePulse);
}

QSpinBox *StreakWidget::addWidthRow(int row, const char *labelName, const QString &text, const char *name, int value)
{
    QHBoxLayout *controls = addRow(row, labelName, text, 0);
    auto *spin = new QSpinBox(this);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setMaximumHeight(kWidthSpinHeight);
    // Each width ranges from 0 to kMaximumWidth. Pulse width starts at kDefaultPulseWidth, and
    // both tails start at 0.
    spin->setRange(0, kMaximumWidth);
    spin->setValue(value);
    spin->setToolTip(tr("%1 - %2").arg(0).arg(kMaximumWidth));
    controls->addWidget(spin);
    controls->addStretch(1);
    return spin;
}

void StreakWidget::addWidthRows()
{
    m_spinBoxPulseWidth = addWidthRow(4, "m_labelPulseWidth", tr("Pulse Width"), "m_spinBoxPulseWidth",
                                      kDefaultPulseWidth);
    m_spinBoxForwardTailWidth = addWidthRow(5, "m_labelForwardTailWidth", tr("Forward Tail Width"),
                                            "m_spinBoxForwardTailWidth", 0);
    m_spinBoxReverseTailWidth = addWidthRow(6, "m_labelReverseTailWidth", tr("Reverse Tail Width"),
                                            "m_spinBoxReverseTailWidth", 0);
    connect(m_spinBoxPulseWidth, &QSpinBox::valueChanged, this, &StreakWidget::handlePulseWidthChanged);
    connect(m_spinBoxForwardTailWidth, &QSpinBox::valueChanged, this, &StreakWidget::handleForwardTailWidthChanged);
    connect(m_spinBoxReverseTailWidth, &QSpinBox::valueChanged, this, &StreakWidget::handleReverseTailWidthChanged);
}

void StreakWidget::addDirectionAndWrapRows()
{
    const DirectionGroup group = addDirectionGroup(this, addRow(7, "m_labelDirection", tr("Direction"), 0));
    m_groupBox = group.box;
    m_radioButtonForward = group.forward;
    m_radioButtonReverse = group.reverse;
    // The forward button starts from m_forward.
    m_radioButtonForward->setChecked(m_forward);
    // A click reports once, also on the button already checked.
    connect(m_radioButtonForward, &QRadioButton::clicked, this, &StreakWidget::handleDirectionChanged);
    connect(m_radioButtonReverse, &QRadioButton::clicked, this, &StreakWidget::handleDirectionChanged);

    QHBoxLayout *wrapRow = addRow(8, "m_labelWrap", tr("Wrap"), 0);
    m_checkBoxWrap = new QCheckBox(this);
    m_checkBoxWrap->setObjectName(QStringLiteral("m_checkBoxWrap"));
    wrapRow->addWidget(m_checkBoxWrap);
    wrapRow->addStretch(1);
    // Any change of check state, in either direction, is reported.
    connect(m_checkBoxWrap, &QCheckBox::stateChanged, this, &StreakWidget::handleWrapChanged);
}

int StreakWidget::duration() const { return m_durationField->value(); }
int StreakWidget::pulseWidth() const { return m_spinBoxPulseWidth->value(); }
int StreakWidget::forwardTailWidth() const { return m_spinBoxForwardTailWidth->value(); }
int StreakWidget::reverseTailWidth() const { return m_spinBoxReverseTailWidth->value(); }
// Read from the button, not from m_forward.
bool StreakWidget::isReverse() const { return m_radioButtonReverse->isChecked(); }
bool StreakWidget::isWrap() const { return m_checkBoxWrap->isChecked(); }

void StreakWidget::repaintBackgroundSwatch(const ZVColor &color)
{
    // Also reached from the page's refreshEditors, which repaints the swatch from the stored
    // colour.
    m_backgroundSwatch->setColor(swatchColor(color));
}

void StreakWidget::repaintPulseSwatch(const ZVColor &color)
{
    m_pulseSwatch->setColor(swatchColor(color));
}

// The swatch being edited keeps the selected look, also after a restore.
void StreakWidget::handleBackgroundSelected()
{
    m_pulseSwatch->setSelected(false);
    m_backgroundSwatch->setSelected(true);
    // The flag must be set before showInPicker. The picker's echo of the background colour reaches
    // handleMainColorChanged, which stores it into whichever colour the flag names, so setting the
    // flag later would write the background colour into the pulse.
    m_backgroundSelected = true;
    showInPicker(m_background);
}

void StreakWidget::handlePulseSelected()
{
    m_backgroundSwatch->setSelected(false);
    m_pulseSwatch->setSelected(true);
    m_backgroundSelected = false;
    showInPicker(m_pulse);
}

void StreakWidget::handleMainColorChanged(ZVColor color, QString uid)
{
    Q_UNUSED(uid)
    if (m_backgroundSelected) {
        // Only the colour of the selected swatch changes, and the other keeps its stored value.
        m_background = color;
        repaintBackgroundSwatch(color);
    } else {
        m_pulse = color;
        repaintPulseSwatch(color);
    }
    Q_EMIT signalEffectChanged();
}

void StreakWidget::handleRestoreBackground()
{
    // The member and the swatch are reset first, and then selecting the swatch shows the default
    // in the picker, whose echo stores it again.
    m_background = ZVColor(kDefaultBackground);
    m_backgroundSwatch->setColor(kDefaultBackground);
    handleBackgroundSelected();
    Q_EMIT signalEffectChanged();
}

void StreakWidget::handleRestorePulse()
{
    m_pulse = ZVColor(kDefaultPulse);
    m_pulseSwatch->setColor(kDefaultPulse);
    handlePulseSelected();
    Q_EMIT signalEffectChanged();
}

// Each width change is only reported, and the page reads the values through the getters.
void StreakWidget::handlePulseWidthChanged() { Q_EMIT signalEffectChanged(); }
void StreakWidget::handleForwardTailWidthChanged() { Q_EMIT signalEffectChanged(); }
void StreakWidget::handleReverseTailWidthChanged() { Q_EMIT signalEffectChanged(); }
void StreakWidget::handleWrapChanged() { Q_EMIT signalEffectChanged(); }

void StreakWidget::handleDirectionChanged()
{
    // m_forward follows the forward button after each click on either button.
    m_forward = m_radioButtonForward->isChecked();
    Q_EMIT signalEffectChanged();
}

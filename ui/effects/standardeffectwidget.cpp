/*
 * Implements the shared base of the standard effect editors. It provides form helpers that
 * subclasses call in row order, the intensity spin box and slider pair, the clamped duration field
 * and the embedded colour picker. A subclass constructor fills the grid through addRow-based
 * helpers and then calls addPicker, which places the picker row under the grid in the main layout.
 * The base slots turn each control change into one signalEffectChanged, while the colour itself
 * goes to the subclass's handleMainColorChanged.
 */
#include "standardeffectwidget.h"

#include "colorswatchwidget.h"
#include "pickerrow.h"
#include "zvcolorlibrary.h"
#include "zvcolorpicker.h"
#include "zvcolorpickerbuttonswidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr QSize kIntensitySpinMinimum {100, 36};
constexpr int kControlHeight = 36;
constexpr int kSliderMinimumWidth = 141;
constexpr int kIntensitySpacing = 16;
constexpr int kSwatchSide = 30;
constexpr QSize kDurationFieldSize {80, 36};

} // namespace

StandardEffectWidget::StandardEffectWidget(QWidget *parent)
    : QWidget(parent)
{
    m_mainLayout = new QVBoxLayout(this);
    m_rows = new QGridLayout;
    m_rows->setObjectName(QStringLiteral("gridLayout"));
    // The grid goes into the main layout first, so anything later appended to m_mainLayout, such
    // as the picker row, sits below every form row.
    m_mainLayout->addLayout(m_rows);
}

// The child controls outlive this part of the object while QWidget deletes
// them, and some report on the way out (a focused field's editingFinished):
// they must not reach slots of an editor that is already half destroyed.
StandardEffectWidget::~StandardEffectWidget()
{
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
}

int StandardEffectWidget::getIntensity() const
{
    // m_spinBoxIntensity stays null until addIntensityRow runs, so this needs that row to have
    // been built.
    return m_spinBoxIntensity->value();
}

void StandardEffectWidget::applyLibraryColor(const ZVColor &color, const QString &uid)
{
    m_colorPicker->setColor(color, uid);
}

// Nothing connects to it; kept as the editors' common slot.
void StandardEffectWidget::clearPreviousSelection() {}

void StandardEffectWidget::handleAddToFavorites(ZVColor color)
{
    // Adds the colour to the favourites list with every other field left empty.
    ZVColorLibrary::instance()->addColorToList(color, QString(), kFavoritesList, QString(), QString());
}

void StandardEffectWidget::handleComparisonColorChanged(ZVColor color, QString uid)
{
    // An edit of the comparison colour is stored exactly like a main colour edit, by the same
    // subclass slot.
    handleMainColorChanged(color, uid);
}

void StandardEffectWidget::handleIntensitySliderChanged(int value)
{
    followPairedSlider(m_spinBoxIntensity, value);
}

// The spin box takes the slider's value without reporting it a second time.
void StandardEffectWidget::followPairedSlider(QSpinBox *spin, int value)
{
    // The values are equal when the slider is only following the spin box through the connection
    // in addIntensityRow, so that path sets nothing and reports once.
    if (spin->value() != value) {
        const QSignalBlocker blocker(spin);
        spin->setValue(value);
    }
    Q_EMIT signalEffectChanged();
}

// A typed duration outside 1 … 86399 is shown clamped at once.
void StandardEffectWidget::handleTimeEditBoxChanged()
{
    const int seconds = m_durationField->value();
    // Example: a typed 90000 becomes 86399 and a typed 0 becomes 1. A typed 45 stays, and is
    // written back only if the field reports its text above the maximum.
    const int clamped = std::clamp(seconds, kMinimumDuration, kMaximumDuration);
    if (clamped != seconds || m_durationField->isAboveMaximum()) {
        // Blocked so that the rewrite itself does not report, leaving the single report below.
        const QSignalBlocker blocker(m_durationField);
        m_durationField->setValue(clamped);
    }
    Q_EMIT signalEffectChanged();
}

void StandardEffectWidget::handleTimeEditBoxEditingFinished()
{
    {
        const QSignalBlocker blocker(m_durationField);
        // Writing the field's value back into it, silently, leaves the field showing that value in
        // its own format once editing ends.
        m_durationField->setValue(m_durationField->value());
    }
    Q_EMIT signalEffectChanged();
}

QHBoxLayout *StandardEffectWidget::addRow(int row, const char *labelName, const QString &text, int spacing)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(labelName));
    // Column 0 holds the label, and column 1 holds the returned layout that the caller fills.
    m_rows->addWidget(label, row, 0);
    auto *controls = new QHBoxLayout;
    controls->setSpacing(spacing);
    m_rows->addLayout(controls, row, 1);
    return controls;
}

void StandardEffectWidget::addIntensityRow()
{
    // Intensity is always row 0.
    QHBoxLayout *controls = addRow(0, "m_labelIntensity", tr("Intensity"), kIntensitySpacing);
    m_spinBoxIntensity = new QSpinBox(this);
    m_spinBoxIntensity->setObjectName(QStringLiteral("m_spinBoxIntensity"));
    m_spinBoxIntensity->setMinimumSize(kIntensitySpinMinimum);
    m_spinBoxIntensity->setMaximumHeight(kControlHeight);
    m_spinBoxIntensity->setRange(0, kMaximumIntensity);
    m_spinBoxIntensity->setSuffix(QStringLiteral("%"));
    // Both controls start at 100 percent, so an editor begins at full intensity.
    m_spinBoxIntensity->setValue(kMaximumIntensity);
    m_sliderIntensity = new QSlider(Qt::Horizontal, this);
    m_sliderIntensity->setObjectName(QStringLiteral("m_sliderIntensity"));
    m_sliderIntensity->setMinimumWidth(kSliderMinimumWidth);
    m_sliderIntensity->setRange(0, kMaximumIntensity);
    m_sliderIntensity->setValue(kMaximumIntensity);
    const QString tip = tr("%1% - %2%").arg(0).arg(kMaximumIntensity);
    m_spinBoxIntensity->setToolTip(tip);
    m_sliderIntensity->setToolTip(tip);
    controls->addWidget(m_spinBoxIntensity);
    controls->addWidget(m_sliderIntensity);
    // Spin box changes drive the slider, and only the slider reports. A typed value moves the
    // slider, whose valueChanged reaches followPairedSlider, finds the spin box already equal and
    // reports once. A dragged slider updates the spin box silently, so the loop stops there.
    connect(m_spinBoxIntensity, &QSpinBox::valueChanged, m_sliderIntensity, &QSlider::setValue);
    connect(m_sliderIntensity, &QSlider::valueChanged, this, &StandardEffectWidget::handleIntensitySliderChanged);
}

EffectTimeEditWidget *StandardEffectWidget::addDurationRow(int row, const char *labelName, const QString &text,
                                                           const char *fieldName)
{
    QHBoxLayout *controls = addRow(row, labelName, text, kIntensitySpacing);
    m_durationField = new EffectTimeEditWidget(this, kMinimumDuration);
    m_durationField->setObjectName(QString::fromLatin1(fieldName));
    m_durationField->setFixedSize(kDurationFieldSize);
    // Starts at kDefaultDuration, which is 10 seconds.
    m_durationField->setValue(kDefaultDuration);
    m_durationField->setToolTip(tr("%1 - %2").arg(EffectTimeEditWidget::formatDuration(kMinimumDuration),
                                                  EffectTimeEditWidget::formatDuration(kMaximumDuration)));
    controls->addWidget(m_durationField);
    controls->addStretch(1);
    // textEdited fires only for the user's typing, so each keystroke clamps and reports, and
    // editingFinished gives the final rewrite.
    connect(m_durationField, &QLineEdit::textEdited, this, &StandardEffectWidget::handleTimeEditBoxChanged);
    connect(m_durationField, &QLineEdit::editingFinished, this,
            &StandardEffectWidget::handleTimeEditBoxEditingFinished);
    return m_durationField;
}

ColorSwatchWidget *StandardEffectWidget::newSwatch(const char *name)
{
    auto *swatch = new ColorSwatchWidget(this);
    swatch->setObjectName(QString::fromLatin1(name));
    // Square swatches, 30 by 30.
    swatch->setFixedSize(kSwatchSide, kSwatchSide);
    return swatch;
}

QPushButton *StandardEffectWidget::newRestoreButton(const char *name, const QString &toolTip)
{
    auto *button = new QPushButton(tr("Restore"), this);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(toolTip);
    return button;
}

// The button row above the picker, then the picker: opaque colours only, no
// opacity slider, comparison swatches shown.
void StandardEffectWidget::addPicker(const ZVColor &start, bool channelButton, StartColour step)
{
    using namespace ZVColorPickerLib;
    const PickerRow row = addPickerRow(this, m_mainLayout);
    m_colorPickerButtons = row.buttons;
    m_colorPicker = row.picker;

    // With First, the colour is set before the connections below exist, so its echo reaches no
    // slot of this editor. With Last, it is set after them, and the echo runs
    // handleMainColorChanged, which stores the colour and reports a change.
    if (step == StartColour::First)
        m_colorPicker->setColor(start, QString());
    m_colorPicker->setOpacitySliderVisible(false);
    m_colorPicker->setOpaqueOnly(true);
    m_colorPicker->setComparisonVisible(true);
    m_colorPickerButtons->setColorPicker(m_colorPicker);
    m_colorPickerButtons->setButtonVisible(ZVColorPickerButtonsWidget::AddButton, true);
    if (channelButton)
        m_colorPickerButtons->setButtonVisible(ZVColorPickerButtonsWidget::NChannelButton, true);

    connect(m_colorPicker, &ZVColorPicker::colorAddedToFavorites, this, &StandardEffectWidget::handleAddToFavorites);
    // Forwarded as the editor's own signal, which the standard effects page routes to the library
    // tree.
    connect(m_colorPicker, &ZVColorPicker::clearPreviousSelection, this,
            &StandardEffectWidget::clearPreviousColorSelection);
    connect(m_colorPicker, &ZVColorPicker::mainColorChanged, this, &StandardEffectWidget::handleMainColorChanged);
    connect(m_colorPicker, &ZVColorPicker::comparisonColorChanged, this,
            &StandardEffectWidget::handleComparisonColorChanged);
    if (step == StartColour::Last)
        m_colorPicker->setColor(start, QString());
}

// Makes `color` the picker's main colour; the echo stores it.
void StandardEffectWidget::showInPicker(const ZVColor &color)
{
    m_colorPicker->setColorAndSelectMainPreview(color, QString());
    // update() schedules a repaint of the picker.
    m_colorPicker->update();
}

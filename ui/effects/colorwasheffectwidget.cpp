/*
 * Builds the colour-wash form, with a colour list, duration, width, saturation, intensity,
 * direction and a picker, and wires it so that every control writes into the current effect and
 * emits a matching signal. Colours move in a loop. Picking a list entry loads it into the picker.
 * The picker's colour returns to the list's current entry through colorChanged. The list then
 * reports its whole text, which goes to a custom wash's colour list. setEffect checks the kind,
 * keeps the effect in a QPointer and loads the common values, then calls loadKindValues.
 * Subclasses choose their rows with setRows and narrow acceptsEffect.
 */
#include "colorwasheffectwidget.h"

#include "colorlistpicker.h"
#include "colorwasheffect.h"
#include "customwasheffect.h"
#include "zvcolorpicker.h"
#include "zvcolorpickerbuttonswidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kSpacing = 10;
constexpr int kControlHeight = 36;
constexpr QSize kListMinimum {200, 40};
constexpr int kListMaximumWidth = 300;
constexpr QSize kLabelSize {80, 36};
constexpr QSize kDurationFieldSize {80, 36};
constexpr int kSliderMinimumWidth = 200;
constexpr int kSpinBoxMinimumWidth = 100;
constexpr int kDirectionButtonMinimumWidth = 100;
constexpr QSize kRowSpacer {40, 20};
constexpr QSize kPickerButtonsSize {149, 40};
constexpr QSize kPickerMinimum {360, 360};
constexpr QSize kBottomSpacer {1, 10};
// The direction values that are emitted and written into the effect; the forward button stands for
// 0 and the reverse button for 1.
constexpr int kForward = 0;
constexpr int kReverse = 1;
// Must match the separator the list uses in its text property.
const QString kListSeparator = QStringLiteral("|");

// For example, rangeTip("0", "255") gives "0 - 255".
QString rangeTip(const QString &low, const QString &high)
{
    return QObject::tr("%1 - %2").arg(low, high);
}

} // namespace

ColorWashEffectWidget::ColorWashEffectWidget(int effectType, QWidget *parent)
    : KalveraEffectWidget(effectType, parent)
{
    // The widgets must exist before they are connected. setRows then applies the default of
    // saturation and intensity only, which hides the colour and width rows until a subclass picks
    // others.
    buildForm();
    connectForm();
    setRows(SaturationRow | IntensityRow);
}

void ColorWashEffectWidget::buildForm()
{
    setObjectName(QStringLiteral("ColorWashEffectWidget"));
    setMinimumWidth(kFormMinimumWidth);
    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_mainLayout->setSpacing(kSpacing);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setObjectName(QStringLiteral("verticalLayoutRows"));
    m_rowsLayout->setSpacing(kSpacing);
    m_mainLayout->addLayout(m_rowsLayout);
    addColorListRow();
    addDurationRow();
    m_width = addLevelRow(QStringLiteral("Width"), tr("Width:"), kMinimumWidth, kMaximumWidth);
    m_saturation = addLevelRow(QStringLiteral("Saturation"), tr("Saturation:"), 0, kMaximumLevel);
    m_intensity = addLevelRow(QStringLiteral("Intensity"), tr("Intensity:"), 0, kMaximumLevel);
    // The slider's tip is the spin box's only for the levels 0 … 255.
    m_width.slider->setToolTip(QString());
    addDirectionRow();
    addPicker();
    // This spacer pushes the rows to the top when the picker is hidden. setRows collapses it when
    // the picker is shown.
    m_bottomSpacer = new QSpacerItem(kBottomSpacer.width(), kBottomSpacer.height(), QSizePolicy::Minimum,
                                     QSizePolicy::Expanding);
    m_mainLayout->addSpacerItem(m_bottomSpacer);
}

void ColorWashEffectWidget::addColorListRow()
{
    m_colorList = new ColorListPicker(this);
    m_colorList->setObjectName(QStringLiteral("m_colorList"));
    m_colorList->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_colorList->setMinimumSize(kListMinimum);
    m_colorList->setMaximumWidth(kListMaximumWidth);
    // The list keeps between 2 and 6 colours, and entry 0 starts as the one being edited.
    m_colorList->setMinimumCount(kMinimumColors);
    m_colorList->setMaximumCount(kMaximumColors);
    m_colorList->setCurrentIndex(0);
    m_rowsLayout->addWidget(m_colorList);
}

void ColorWashEffectWidget::addDurationRow()
{
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayoutDuration"));
    m_labelDuration = new QLabel(tr("Duration:"), this);
    m_labelDuration->setObjectName(QStringLiteral("m_labelDuration"));
    m_labelDuration->setFixedSize(kLabelSize);
    m_timeEditBox = new EffectTimeEditWidget(this, kMinimumDuration);
    m_timeEditBox->setObjectName(QStringLiteral("m_timeEditBox"));
    m_timeEditBox->setFixedSize(kDurationFieldSize);
    // The tip spans the formatted minimum of 1 second and the field's own maximum.
    m_timeEditBox->setToolTip(rangeTip(EffectTimeEditWidget::formatDuration(kMinimumDuration),
                                       EffectTimeEditWidget::formatDuration(kMaximumDuration)));
    row->addWidget(m_labelDuration);
    row->addWidget(m_timeEditBox);
    row->addSpacerItem(new QSpacerItem(kRowSpacer.width(), kRowSpacer.height(), QSizePolicy::Expanding));
    m_rowsLayout->addLayout(row);
}

// Returns the three widget pointers by value. All three are parented to this widget. The slider
// and spin box share one range, so mirroring values between them never clamps one against the
// other.
ColorWashEffectWidget::LevelRow ColorWashEffectWidget::addLevelRow(const QString &name, const QString &text,
                                                                   int minimum, int maximum)
{
    LevelRow level;
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout") + name);
    level.label = new QLabel(text, this);
    level.label->setObjectName(QStringLiteral("m_label") + name);
    level.label->setFixedHeight(kControlHeight);
    level.slider = new QSlider(Qt::Horizontal, this);
    level.slider->setObjectName(QStringLiteral("m_slider") + name);
    level.slider->setMinimumWidth(kSliderMinimumWidth);
    level.slider->setFixedHeight(kControlHeight);
    level.slider->setRange(minimum, maximum);
    level.spinBox = new QSpinBox(this);
    level.spinBox->setObjectName(QStringLiteral("m_spinBox") + name);
    level.spinBox->setMinimumWidth(kSpinBoxMinimumWidth);
    level.spinBox->setFixedHeight(kControlHeight);
    level.spinBox->setRange(minimum, maximum);
    level.spinBox->setAlignment(Qt::AlignRight);
    const QString tip = rangeTip(QString::number(minimum), QString::number(maximum));
    level.slider->setToolTip(tip);
    level.spinBox->setToolTip(tip);
    row->addWidget(level.label);
    row->addWidget(level.slider);
    row->addWidget(level.spinBox);
    m_rowsLayout->addLayout(row);
    return level;
}

void ColorWashEffectWidget::addDirectionRow()
{
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayoutDirection"));
    auto *label = new QLabel(tr("Direction:"), this);
    label->setObjectName(QStringLiteral("m_labelDirection"));
    label->setFixedHeight(kControlHeight);
    m_directionLabel = label;
    m_radioButtonForward = new QRadioButton(tr("Forward"), this);
    m_radioButtonForward->setObjectName(QStringLiteral("m_radioButtonForward"));
    m_radioButtonForward->setToolTip(tr("Left to Right"));
    m_radioButtonReverse = new QRadioButton(tr("Reverse"), this);
    m_radioButtonReverse->setObjectName(QStringLiteral("m_radioButtonReverse"));
    m_radioButtonReverse->setToolTip(tr("Right to Left"));
    // Both buttons share this parent, so Qt's auto-exclusive radio buttons let only one stay
    // checked.
    for (QRadioButton *button : {m_radioButtonForward, m_radioButtonReverse}) {
        button->setMinimumWidth(kDirectionButtonMinimumWidth);
        button->setFixedHeight(kControlHeight);
    }
    // Starts on forward, matching direction 0, until an effect is loaded.
    m_radioButtonForward->setChecked(true);
    row->addWidget(label);
    row->addWidget(m_radioButtonForward);
    row->addWidget(m_radioButtonReverse);
    row->addSpacerItem(new QSpacerItem(kRowSpacer.width(), kRowSpacer.height(), QSizePolicy::Expanding));
    m_rowsLayout->addLayout(row);
}

void ColorWashEffectWidget::addPicker()
{
    using namespace ZVColorPickerLib;
    m_colorPickerButtons = new ZVColorPickerButtonsWidget(this);
    m_colorPickerButtons->setObjectName(QStringLiteral("m_colorPickerButtons"));
    m_colorPickerButtons->setFixedSize(kPickerButtonsSize);
    m_colorPicker = new ZVColorPicker(this);
    m_colorPicker->setObjectName(QStringLiteral("m_colorPicker"));
    m_colorPicker->setMinimumSize(kPickerMinimum);
    m_colorPicker->setOpacitySliderVisible(false);
    m_colorPicker->setComparisonVisible(true);
    // The buttons act on this picker. Its N-channel button stays hidden, while setEffect turns the
    // RGB and white buttons on.
    m_colorPickerButtons->setColorPicker(m_colorPicker);
    m_colorPickerButtons->setButtonVisible(ZVColorPickerButtonsWidget::NChannelButton, false);
    m_mainLayout->addWidget(m_colorPickerButtons);
    m_mainLayout->addWidget(m_colorPicker);
}

void ColorWashEffectWidget::connectForm()
{
    using ZVColorPickerLib::ZVColorPicker;
    connect(m_colorList, &ColorListPicker::editColor, this, &ColorWashEffectWidget::handleEditColorChanged);
    connect(m_colorList, &ColorListPicker::colorCountChanged, this, &ColorWashEffectWidget::handleColorListChanged);
    connect(m_colorList, &ColorListPicker::colorChanged, this, &ColorWashEffectWidget::handleColorListChanged);
    // This closes the loop: a colour from the picker goes into the list's current entry, and the
    // list's change signal then calls handleColorListChanged.
    connect(this, &ColorWashEffectWidget::colorChanged, m_colorList, &ColorListPicker::editColorChanged);
    connect(m_colorPicker, &ZVColorPicker::mainColorChanged, this, &ColorWashEffectWidget::handleMainColorChanged);
    // A comparison colour is handled exactly like a main colour.
    connect(m_colorPicker, &ZVColorPicker::comparisonColorChanged, this,
            &ColorWashEffectWidget::handleComparisonColorChanged);
    connect(m_colorPicker, &ZVColorPicker::colorAddedToFavorites, this, &ColorWashEffectWidget::handleAddToFavorites);
    // textEdited fires only on typing, never on setValue, so showSpeed cannot re-enter this
    // handler. editingFinished tidies the text when the field loses focus.
    connect(m_timeEditBox, &QLineEdit::textEdited, this, &ColorWashEffectWidget::handleTimeEditBoxChanged);
    connect(m_timeEditBox, &QLineEdit::editingFinished, this, &ColorWashEffectWidget::handleTimeEditBoxEditingFinished);
    connect(m_radioButtonForward, &QRadioButton::clicked, this, &ColorWashEffectWidget::handleUpClicked);
    connect(m_radioButtonReverse, &QRadioButton::clicked, this, &ColorWashEffectWidget::handleDownClicked);
    // Slider and spin box mirror each other. The loop ends because setValue emits only when the
    // value actually changes.
    for (const LevelRow &level : {m_width, m_saturation, m_intensity}) {
        connect(level.slider, &QSlider::valueChanged, level.spinBox, &QSpinBox::setValue);
        connect(level.spinBox, &QSpinBox::valueChanged, level.slider, &QSlider::setValue);
    }
    // Only the slider drives the effect, so a spin box edit reaches it once, through the mirrored
    // slider value.
    connect(m_width.slider, &QSlider::valueChanged, this, &ColorWashEffectWidget::handleWidthSliderChanged);
    connect(m_saturation.slider, &QSlider::valueChanged, this, &ColorWashEffectWidget::handleSaturationSliderChanged);
    connect(m_intensity.slider, &QSlider::valueChanged, this, &ColorWashEffectWidget::handleIntensitySliderChanged);
}

// Rows a kind does not show are hidden and disabled, and write nothing.
void ColorWashEffectWidget::setRows(int rows)
{
    m_rows = rows;
    const bool colours = shows(ColorRow);
    for (QWidget *widget : std::initializer_list<QWidget *> {m_colorList, m_colorPickerButtons, m_colorPicker}) {
        widget->setVisible(colours);
        widget->setEnabled(colours);
    }
    // Pairs hold references to the member rows, so the loop works on the real widgets.
    const std::pair<const LevelRow &, Row> levels[] = {
        {m_width, WidthRow}, {m_saturation, SaturationRow}, {m_intensity, IntensityRow}};
    for (const auto &[level, row] : levels) {
        for (QWidget *widget : std::initializer_list<QWidget *> {level.label, level.slider, level.spinBox}) {
            widget->setVisible(shows(row));
            widget->setEnabled(shows(row));
        }
    }
    // When the picker is shown it fills the bottom, so the spacer shrinks to nothing. Otherwise it
    // expands to keep the rows at the top.
    if (colours)
        m_bottomSpacer->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    else
        m_bottomSpacer->changeSize(kBottomSpacer.width(), kBottomSpacer.height(), QSizePolicy::Minimum,
                                   QSizePolicy::Expanding);
    // After changeSize the layout must be invalidated, or the spacer's new size is not used.
    m_mainLayout->invalidate();
}

int ColorWashEffectWidget::clampedSpeed(int seconds)
{
    // For example, 0 becomes 1, and any value above kMaximumDuration becomes kMaximumDuration.
    return std::clamp(seconds, kMinimumDuration, kMaximumDuration);
}

void ColorWashEffectWidget::showSpeed(int seconds)
{
    // Blocks the field's signals so that displaying a value is never treated as an edit.
    const QSignalBlocker blocker(m_timeEditBox);
    m_timeEditBox->setValue(seconds);
}

void ColorWashEffectWidget::writeSpeed(int seconds)
{
    // The QPointer is null when no effect is set or the effect has been destroyed. The signal is
    // still emitted.
    if (m_effect)
        m_effect->setSpeed(seconds);
    Q_EMIT speedChanged(seconds);
}

// Every edit is followed; a text beyond 1 … 86399 is shown clamped at once.
void ColorWashEffectWidget::handleTimeEditBoxChanged()
{
    // For example, typing 0 shows and writes 1 at once, while an in-range value is written without
    // rewriting the text.
    const int seconds = m_timeEditBox->value();
    const int clamped = clampedSpeed(seconds);
    if (clamped != seconds || m_timeEditBox->isAboveMaximum())
        showSpeed(clamped);
    writeSpeed(clamped);
}

void ColorWashEffectWidget::handleTimeEditBoxEditingFinished()
{
    // The text is always rewritten here, so the field ends up showing the clamped value in its own
    // format.
    const int seconds = clampedSpeed(m_timeEditBox->value());
    showSpeed(seconds);
    writeSpeed(seconds);
}

void ColorWashEffectWidget::handleUpClicked()
{
    // clicked comes only from the user, so setting the buttons from code never writes a direction.
    Q_EMIT directionChanged(kForward);
    if (m_effect)
        m_effect->setDirection(kForward);
}

void ColorWashEffectWidget::handleDownClicked()
{
    Q_EMIT directionChanged(kReverse);
    if (m_effect)
        m_effect->setDirection(kReverse);
}

void ColorWashEffectWidget::writeLevel(Row row, int value)
{
    // Drops the write when there is no effect or when the row is hidden.
    if (!m_effect || !shows(row))
        return;
    if (row == WidthRow)
        m_effect->setWidth(value);
    else if (row == SaturationRow)
        m_effect->setSaturation(value);
    else
        m_effect->setIntensity(value);
}

void ColorWashEffectWidget::handleWidthSliderChanged(int value)
{
    // A hidden row's slider can still be moved by setWidth and the other setters. This guard keeps
    // such values out of the signals and out of the effect.
    if (!shows(WidthRow))
        return;
    Q_EMIT widthChanged(value);
    writeLevel(WidthRow, value);
}

void ColorWashEffectWidget::handleSaturationSliderChanged(int value)
{
    if (!shows(SaturationRow))
        return;
    Q_EMIT saturationChanged(value);
    writeLevel(SaturationRow, value);
}

void ColorWashEffectWidget::handleIntensitySliderChanged(int value)
{
    if (!shows(IntensityRow))
        return;
    Q_EMIT intensityChanged(value);
    writeLevel(IntensityRow, value);
}

// The list's text read back in full; a list naming the effect's colours,
// whatever their text form, is not written again.
void ColorWashEffectWidget::handleColorListChanged()
{
    // With KeepEmptyParts an empty field keeps its place. For example, "a||b" gives three entries,
    // and an empty text gives one empty entry.
    const QStringList colors = m_colorList->text().split(kListSeparator, Qt::KeepEmptyParts);
    Q_EMIT colorListChanged(colors);
    // qobject_cast gives null for any wash that is not a CustomWashEffect, so only the signal goes
    // out for those.
    auto *custom = qobject_cast<CustomWashEffect *>(m_effect.data());
    if (custom && !sameColors(custom->colorList(), colors))
        custom->setColorList(colors);
}

void ColorWashEffectWidget::handleEditColorChanged(QString color)
{
    clearPreviousSelection();
    // The entry picked in the list becomes the picker's main colour. An empty uid ties it to no
    // library colour.
    m_colorPicker->setColorAndSelectMainPreview(ZVColor(color), QString());
    m_colorPicker->update();
}

// The colour goes into the list's current entry, which reports the new list.
void ColorWashEffectWidget::handleMainColorChanged(ZVColor color, QString uid)
{
    Q_UNUSED(uid)
    Q_EMIT colorChanged(color.toString());
}

void ColorWashEffectWidget::handleComparisonColorChanged(ZVColor color, QString uid)
{
    handleMainColorChanged(color, uid);
}

void ColorWashEffectWidget::setSpeed(int inSpeed)
{
    // The clamped value is written back, so an effect whose speed was out of range receives the
    // corrected one.
    const int seconds = clampedSpeed(inSpeed);
    writeSpeed(seconds);
    showSpeed(seconds);
}

// Only the buttons follow; the effect is not written.
void ColorWashEffectWidget::setDirection(int inDirection)
{
    selectDirection(inDirection);
    Q_EMIT directionChanged(inDirection);
}

void ColorWashEffectWidget::selectDirection(int direction)
{
    // Any value other than 0 selects reverse; for example, 2 checks the reverse button.
    if (direction != kForward)
        m_radioButtonReverse->setChecked(true);
    else
        m_radioButtonForward->setChecked(true);
}

void ColorWashEffectWidget::setSaturation(int inSaturation)
{
    // The slider clamps the value to its range. Its valueChanged updates the spin box and, if the
    // row is shown, the signal and the effect; an unchanged value sends nothing.
    m_saturation.slider->setValue(inSaturation);
}

void ColorWashEffectWidget::setIntensity(int inIntensity)
{
    m_intensity.slider->setValue(inIntensity);
}

void ColorWashEffectWidget::setWidth(int inWidth)
{
    m_width.slider->setValue(inWidth);
}

void ColorWashEffectWidget::setColor(QString inColor)
{
    // Only the picker is set here, with an empty uid.
    m_colorPicker->setColorAndSelectMainPreview(ZVColor(inColor), QString());
}

// The list's first entry becomes the one edited, so the picker's report of
// the first colour lands on it and on no other entry.
void ColorWashEffectWidget::setColorList(QStringList colorList)
{
    // The whole list is replaced in one call before the current index is reset, so index 0 refers
    // to the new list.
    m_colorList->setText(colorList.join(kListSeparator));
    m_colorList->setCurrentIndex(0);
    if (!colorList.isEmpty())
        m_colorPicker->setColorAndSelectMainPreview(ZVColor(colorList.first()), QString());
}

bool ColorWashEffectWidget::acceptsEffect(ColorWashEffect *) const
{
    // Accepts every wash here; subclasses restrict this to their own kind.
    return true;
}

// The common wash adds no values of its own.
void ColorWashEffectWidget::loadKindValues(ColorWashEffect *) {}

// The kind is checked before anything is read from the effect or kept.
bool ColorWashEffectWidget::setEffect(KalveraEffect *effect)
{
    using ZVColorPickerLib::ZVColorPickerButtonsWidget;
    // A null effect or one of another type fails here, and the previous m_effect stays in place.
    auto *wash = qobject_cast<ColorWashEffect *>(effect);
    if (!wash || !acceptsEffect(wash))
        return false;
    m_effect = wash;
    // m_effect is set before the loading steps, so any value clamped while loading is written into
    // the new effect.
    setSpeed(wash->speed());
    selectDirection(wash->direction());
    // selectDirection emits nothing, so the direction is reported here. Nothing is written, since
    // it came from the effect.
    Q_EMIT directionChanged(wash->direction());
    // Only shown levels are loaded. Width is not loaded here and is left to loadKindValues.
    if (shows(SaturationRow))
        setSaturation(wash->saturation());
    if (shows(IntensityRow))
        setIntensity(wash->intensity());
    m_colorPickerButtons->setButtonVisible(ZVColorPickerButtonsWidget::RgbButton, true);
    m_colorPickerButtons->setButtonVisible(ZVColorPickerButtonsWidget::WhiteButton, true);
    // Runs last, after the common values, so a subclass sees m_effect and its own rows already
    // set.
    loadKindValues(wash);
    return true;
}

void ColorWashEffectWidget::applyLibraryColor(const ZVColor &color, const QString &uid)
{
    // The library uid is passed through with the colour, unlike the empty uid used for list
    // colours.
    m_colorPicker->setColor(color, uid);
}

void ColorWashEffectWidget::showEvent(QShowEvent *event)
{
    // The picker's swatches are prepared before the base class handles the show.
    m_colorPicker->initializeSwatches();
    KalveraEffectWidget::showEvent(event);
}

void ColorWashEffectWidget::hideEvent(QHideEvent *event)
{
    // The picker's views are refreshed before the base class handles the hide.
    m_colorPicker->refreshPickers();
    KalveraEffectWidget::hideEvent(event);
}

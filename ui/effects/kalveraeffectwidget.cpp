#include "kalveraeffectwidget.h"

#include "pickerrow.h"
#include "zvcolorlibrary.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpacerItem>
#include <QSpinBox>

#include <algorithm>

namespace {

constexpr int kControlHeight = 36;
constexpr QSize kLabelSize {80, 36};
constexpr QSize kDurationFieldSize {80, 36};
constexpr int kSliderMinimumWidth = 200;
constexpr int kSpinBoxMinimumWidth = 100;
constexpr QSize kRowSpacer {40, 20};

} // namespace

KalveraEffectWidget::KalveraEffectWidget(int effectType, QWidget *parent)
    : QWidget(parent)
    , m_effectType(effectType)
{
}

// The child controls outlive this part of the object while QWidget deletes
// them, and some report on the way out (a focused field's editingFinished):
// they must not reach slots of an editor that is already half destroyed.
KalveraEffectWidget::~KalveraEffectWidget()
{
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
}

void KalveraEffectWidget::clearPreviousSelection() {}

void KalveraEffectWidget::applyLibraryColor(const ZVColor &color, const QString &uid)
{
    if (m_colorPicker)
        m_colorPicker->setColor(color, uid);
}

void KalveraEffectWidget::addPicker(QBoxLayout *layout, const QSize &pickerMinimum)
{
    using namespace ZVColorPickerLib;
    const PickerRow row = addPickerRow(this, layout);
    m_colorPickerButtons = row.buttons;
    m_colorPicker = row.picker;
    m_colorPicker->setMinimumSize(pickerMinimum);
    m_colorPicker->setOpacitySliderVisible(false);
    m_colorPicker->setComparisonVisible(true);
    m_colorPickerButtons->setColorPicker(m_colorPicker);
    m_colorPickerButtons->setButtonVisible(ZVColorPickerButtonsWidget::NChannelButton, false);
    connect(m_colorPicker, &ZVColorPicker::colorAddedToFavorites, this, &KalveraEffectWidget::handleAddToFavorites);
}

void KalveraEffectWidget::showModeButtons()
{
    using ZVColorPickerLib::ZVColorPickerButtonsWidget;
    if (!m_colorPickerButtons)
        return;
    m_colorPickerButtons->setButtonVisible(ZVColorPickerButtonsWidget::RgbButton, true);
    m_colorPickerButtons->setButtonVisible(ZVColorPickerButtonsWidget::WhiteButton, true);
}

void KalveraEffectWidget::showEvent(QShowEvent *event)
{
    if (m_colorPicker)
        m_colorPicker->initializeSwatches();
    QWidget::showEvent(event);
}

void KalveraEffectWidget::hideEvent(QHideEvent *event)
{
    if (m_colorPicker)
        m_colorPicker->refreshPickers();
    QWidget::hideEvent(event);
}

void KalveraEffectWidget::handleAddToFavorites(ZVColor color)
{
    ZVColorLibrary::instance()->addColorToList(color, QString(), kFavoritesList, QString(), QString());
}

bool KalveraEffectWidget::sameColor(const QString &first, const QString &second)
{
    if (first == second)
        return true;
    const ZVColor a(first);
    const ZVColor b(second);
    return a.isValid() && b.isValid() && (a == b || a.toString() == b.toString());
}

bool KalveraEffectWidget::sameColors(const QStringList &first, const QStringList &second)
{
    if (first.size() != second.size())
        return false;
    for (qsizetype i = 0; i < first.size(); ++i) {
        if (!sameColor(first.at(i), second.at(i)))
            return false;
    }
    return true;
}

EffectTimeEditWidget *KalveraEffectWidget::addDurationRow(QBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayoutDuration"));
    auto *label = new QLabel(tr("Duration:"), this);
    label->setObjectName(QStringLiteral("m_labelDuration"));
    label->setFixedSize(kLabelSize);
    auto *field = new EffectTimeEditWidget(this, kMinimumDuration);
    field->setObjectName(QStringLiteral("m_timeEditBox"));
    field->setFixedSize(kDurationFieldSize);
    field->setToolTip(tr("%1 - %2").arg(EffectTimeEditWidget::formatDuration(kMinimumDuration),
                                        EffectTimeEditWidget::formatDuration(kMaximumDuration)));
    row->addWidget(label);
    row->addWidget(field);
    row->addSpacerItem(new QSpacerItem(kRowSpacer.width(), kRowSpacer.height(), QSizePolicy::Expanding));
    layout->addLayout(row);
    return field;
}

KalveraEffectWidget::LevelRow KalveraEffectWidget::addLevelRow(QBoxLayout *layout, const QString &name,
                                                               const QString &text, int minimum, int maximum)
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
    const QString tip = tr("%1 - %2").arg(minimum).arg(maximum);
    level.slider->setToolTip(tip);
    level.spinBox->setToolTip(tip);
    row->addWidget(level.label);
    row->addWidget(level.slider);
    row->addWidget(level.spinBox);
    layout->addLayout(row);
    connect(level.slider, &QSlider::valueChanged, level.spinBox, &QSpinBox::setValue);
    connect(level.spinBox, &QSpinBox::valueChanged, level.slider, &QSlider::setValue);
    return level;
}

int KalveraEffectWidget::clampedDuration(int seconds)
{
    return std::clamp(seconds, kMinimumDuration, kMaximumDuration);
}

int KalveraEffectWidget::followTypedDuration(EffectTimeEditWidget *field)
{
    const int seconds = field->value();
    const int clamped = clampedDuration(seconds);
    if (clamped != seconds || field->isAboveMaximum())
        showDuration(field, clamped);
    return clamped;
}

int KalveraEffectWidget::finishTypedDuration(EffectTimeEditWidget *field)
{
    const int seconds = clampedDuration(field->value());
    showDuration(field, seconds);
    return seconds;
}

void KalveraEffectWidget::showDuration(EffectTimeEditWidget *field, int seconds)
{
    const QSignalBlocker blocker(field);
    field->setValue(seconds);
}

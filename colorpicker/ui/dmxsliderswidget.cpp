/*
 * Provides one channel-level control, a vertical slider and a spin box kept in step, and a row of
 * kSliderCount such controls that reports the levels of the sliders on show. In DmxSliderWidget, a
 * slider move goes through setValue, which updates both parts with their signals blocked, and then
 * emits valueChanged. A spin box change moves only the slider, again silently, and then emits.
 * DmxSlidersWidget connects every column's valueChanged to its own onSliderChanged, which emits
 * dmxChanged with values(). setChannelNames decides which columns show, so it also decides how
 * long that list is.
 */
#include "dmxsliderswidget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace ZVColorPickerLib {

namespace {
// Pixel sizes for one column: the inner column stays between 80 and 100 pixels wide, and the
// minimum width of 82 is what DmxSlidersWidget multiplies by the number of shown channels.
constexpr int kSliderWidgetWidth = 94;
constexpr int kSliderWidgetHeight = 269;
constexpr int kSliderWidgetMinimumWidth = 82;
constexpr int kInnerMinimumWidth = 80;
constexpr int kInnerMaximumWidth = 100;
constexpr int kLabelMinimumWidth = 60;
constexpr int kSpinBoxMinimumWidth = 60;
constexpr int kSpinBoxMaximumWidth = 65;
} // namespace

DmxSliderWidget::DmxSliderWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DmxSliderWidget"));
    resize(kSliderWidgetWidth, kSliderWidgetHeight);
    setMinimumWidth(kSliderWidgetMinimumWidth);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *inner = new QWidget(this);
    inner->setMinimumWidth(kInnerMinimumWidth);
    inner->setMaximumWidth(kInnerMaximumWidth);
    auto *column = new QVBoxLayout(inner);
    column->setSpacing(3);
    // "Red" is only the initial text; DmxSlidersWidget relabels each column with its index and
    // later with channel names.
    m_label = new QLabel(QStringLiteral("Red"), inner);
    m_label->setObjectName(QStringLiteral("dmxSliderLabel"));
    m_label->setMinimumWidth(kLabelMinimumWidth);
    m_label->setAlignment(Qt::AlignCenter);
    column->addWidget(m_label, 0, Qt::AlignHCenter);
    m_slider = new QSlider(Qt::Vertical, inner);
    m_slider->setObjectName(QStringLiteral("dmxSlider"));
    // Slider and spin box share the range 0..kMaximumLevel, so a value copied from one to the
    // other always fits.
    m_slider->setRange(0, kMaximumLevel);
    // Click-only focus keeps the slider out of the tab chain, so keyboard focus lands on the spin
    // box, the focus proxy set below.
    m_slider->setFocusPolicy(Qt::ClickFocus);
    column->addWidget(m_slider, 0, Qt::AlignHCenter);
    m_spinBox = new QSpinBox(inner);
    m_spinBox->setObjectName(QStringLiteral("dmxSpinBox"));
    m_spinBox->setRange(0, kMaximumLevel);
    m_spinBox->setMinimumWidth(kSpinBoxMinimumWidth);
    m_spinBox->setMaximumWidth(kSpinBoxMaximumWidth);
    column->addWidget(m_spinBox, 0, Qt::AlignHCenter);
    outer->addWidget(inner);
    setFocusProxy(m_spinBox);
    connect(m_slider, &QSlider::valueChanged, this, &DmxSliderWidget::onSliderChanged);
    connect(m_spinBox, &QSpinBox::valueChanged, this, &DmxSliderWidget::onSpinBoxChanged);
}

void DmxSliderWidget::setLabel(const QString &text)
{
    m_label->setText(text);
}

QString DmxSliderWidget::label() const
{
    return m_label->text();
}

// Both blockers stop the parts' valueChanged signals, so neither slot runs and this widget emits
// nothing; a programmatic level is shown silently. Each part clamps an out-of-range value to
// 0..255 on its own.
void DmxSliderWidget::setValue(int value)
{
    const QSignalBlocker sliderBlocker(m_slider);
    const QSignalBlocker spinBlocker(m_spinBox);
    m_slider->setValue(value);
    m_spinBox->setValue(value);
}

int DmxSliderWidget::value() const
{
    // The spin box is read because every path leaves both parts holding the same value.
    return m_spinBox->value();
}

void DmxSliderWidget::refreshStyle()
{
    m_spinBox->setStyle(QApplication::style());
}

void DmxSliderWidget::onSliderChanged(int value)
{
    // Going through setValue updates the spin box without its signal reaching onSpinBoxChanged,
    // which would otherwise emit valueChanged a second time for the same move.
    setValue(value);
    Q_EMIT valueChanged(value);
}

void DmxSliderWidget::onSpinBoxChanged(int value)
{
    {
        // Only the slider is blocked: its valueChanged would re-enter onSliderChanged and emit
        // twice. The scope ends the block before the emit.
        const QSignalBlocker sliderBlocker(m_slider);
        m_slider->setValue(value);
    }
    Q_EMIT valueChanged(value);
}

// ---------------------------------------------------------------- DmxSlidersWidget

DmxSlidersWidget::DmxSlidersWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DmxSlidersWidget"));
    // The object-name selector limits the grey background to this widget and keeps it off the
    // child columns.
    setStyleSheet(QStringLiteral("QWidget#DmxSlidersWidget {background-color: rgb(225, 225, 225);}"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < kSliderCount; ++i) {
        auto *slider = new DmxSliderWidget(this);
        // Index numbers serve as labels until setChannelNames supplies real names.
        slider->setLabel(QString::number(i));
        layout->addWidget(slider);
        m_sliders.append(slider);
        connect(slider, &DmxSliderWidget::valueChanged, this, &DmxSlidersWidget::onSliderChanged);
    }
    // Focus goes to the first column, which passes it on to its spin box.
    setFocusProxy(m_sliders.constFirst());
}

void DmxSlidersWidget::setChannelNames(const QStringList &names)
{
    // Names beyond kSliderCount are ignored, and columns beyond the names are hidden. For example,
    // 3 names show columns 0..2 and hide 3 and 4, and an empty list hides all five.
    for (int i = 0; i < kSliderCount; ++i) {
        DmxSliderWidget *slider = m_sliders.at(i);
        if (i < names.size()) {
            slider->setLabel(names.at(i));
            slider->show();
            // The style is reapplied to a column's spin box each time that column is shown.
            slider->refreshStyle();
        } else {
            slider->hide();
        }
    }
    // The minimum width covers the shown columns only: 3 names give 82 × 3 = 246 pixels, and no
    // names give 0.
    setMinimumWidth(m_sliders.constFirst()->minimumWidth() * int(std::min<qsizetype>(names.size(), kSliderCount)));
}

void DmxSlidersWidget::setValues(const QList<int> &levels)
{
    // Only as many columns as there are levels are set; extra levels are dropped and missing ones
    // leave their columns unchanged. setValue emits nothing, so no dmxChanged follows.
    for (int i = 0; i < kSliderCount && i < levels.size(); ++i)
        m_sliders.at(i)->setValue(levels.at(i));
}

QList<int> DmxSlidersWidget::values() const
{
    QList<int> levels;
    // isHidden reflects the hide() calls in setChannelNames, even while the panel itself is not on
    // screen, so the list holds the shown columns in order.
    for (DmxSliderWidget *slider : m_sliders)
        if (!slider->isHidden())
            levels.append(slider->value());
    return levels;
}

void DmxSlidersWidget::onSliderChanged()
{
    // Every change reports the whole set of shown levels, not only the one that moved.
    Q_EMIT dmxChanged(values());
}

} // namespace ZVColorPickerLib

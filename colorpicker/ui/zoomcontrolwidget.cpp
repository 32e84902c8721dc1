/*
 * Builds the zoom control's column of plus button, vertical slider and minus button, and keeps
 * m_zoomLevel in step with the slider. The slider is where every level change passes: the buttons
 * call zoomIn or zoomOut, which move the slider, and its valueChanged reaches onZoomSliderChanged,
 * which stores the value and emits zoomLevelChanged. setZoomRange and setZoomLevel block the
 * slider's signals, so they change the level silently and then read it back from the slider after
 * the slider has clamped it.
 */
#include "zoomcontrolwidget.h"

#include "pickerimages.h"

#include <QHBoxLayout>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace ZVColorPickerLib {

namespace {
constexpr int kFormWidth = 94;
constexpr int kFormHeight = 153;

// One row of the form: the control centred between two spacers.
QHBoxLayout *centred(QWidget *control)
{
    // Zero spacing and a stretch on each side keep the control at its own size, centred in the
    // column.
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addStretch();
    row->addWidget(control);
    row->addStretch();
    return row;
}

QToolButton *zoomButton(const char *name, const QString &icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(ZoomControlWidget::kButtonSide, ZoomControlWidget::kButtonSide);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(ZoomControlWidget::kIconSide, ZoomControlWidget::kIconSide));
    return button;
}
} // namespace

ZoomControlWidget::ZoomControlWidget(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Form"));
    resize(kFormWidth, kFormHeight);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 1, 0, 0);
    // Both buttons share kButtonSide squares holding kIconSide icons; only the plus button is
    // auto-raised.
    m_zoomInButton = zoomButton("zoomInButton", PickerImages::kPlusSign, this);
    m_zoomInButton->setAutoRaise(true);
    m_zoomSlider = new QSlider(Qt::Vertical, this);
    m_zoomSlider->setObjectName(QStringLiteral("zoomSlider"));
    m_zoomSlider->setFocusPolicy(Qt::ClickFocus);
    m_zoomSlider->setPageStep(1);
    m_zoomSlider->setTickPosition(QSlider::NoTicks);
    m_zoomSlider->setInvertedAppearance(false);
    m_zoomOutButton = zoomButton("zoomOutButton", PickerImages::kMinusSign, this);
    column->addLayout(centred(m_zoomInButton));
    column->addLayout(centred(m_zoomSlider));
    column->addLayout(centred(m_zoomOutButton));

    // The range and step come from the member defaults, 0 to 4 in steps of 1, until setZoomRange
    // is called.
    m_zoomSlider->setRange(m_minimumLevel, m_maximumLevel);
    m_zoomSlider->setSingleStep(m_singleStep);
    // The buttons are wired to pressed, not clicked, so a zoom happens as soon as a button goes
    // down.
    connect(m_zoomInButton, &QToolButton::pressed, this, &ZoomControlWidget::zoomIn);
    connect(m_zoomOutButton, &QToolButton::pressed, this, &ZoomControlWidget::zoomOut);
    connect(m_zoomSlider, &QSlider::valueChanged, this, &ZoomControlWidget::onZoomSliderChanged);
}

void ZoomControlWidget::setZoomRange(int minimum, int maximum)
{
    m_minimumLevel = minimum;
    m_maximumLevel = maximum;
    const QSignalBlocker block(m_zoomSlider);
    m_zoomSlider->setRange(minimum, maximum);
    m_zoomLevel = m_zoomSlider->value(); // a level outside the range is clamped into it
}

void ZoomControlWidget::setZoomLevel(int level)
{
    const QSignalBlocker block(m_zoomSlider);
    m_zoomSlider->setValue(level);
    m_zoomLevel = m_zoomSlider->value(); // a level outside the range is clamped into it
}

void ZoomControlWidget::zoomIn()
{
    // With range 0 to 4 and step 1, level 3 moves the slider to 4, while at 4 nothing is called;
    // m_zoomLevel itself changes only when the slider's signal reaches onZoomSliderChanged.
    if (m_zoomLevel < m_maximumLevel)
        m_zoomSlider->setValue(m_zoomLevel + m_singleStep);
}

void ZoomControlWidget::zoomOut()
{
    // Mirror of zoomIn: at the minimum the slider is left alone.
    if (m_minimumLevel < m_zoomLevel)
        m_zoomSlider->setValue(m_zoomLevel - m_singleStep);
}

void ZoomControlWidget::onZoomSliderChanged(int value)
{
    // The level is stored before the emit, so a receiver that calls zoomLevel() already sees the
    // new value.
    m_zoomLevel = value;
    Q_EMIT zoomLevelChanged(value);
}

} // namespace ZVColorPickerLib

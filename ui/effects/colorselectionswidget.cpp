/*
 * Builds a fixed-height row of two groups, each a caption with a swatch, for foreground and
 * background, and tracks which one is active. The constructor builds the form and then applies the
 * borders, so the foreground starts active. A press is resolved to a caption or swatch, stored in
 * m_foregroundActive, shown by restyling both frames, and reported through selectionChanged.
 * Colours reach the frames only through the setters. Each border change reads the fills first and
 * writes them back afterwards.
 */
#include "colorselectionswidget.h"

#include "swatchframe.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace {

constexpr QSize kInitialSize {634, 42};
constexpr int kHeight = 42;
constexpr int kMaximumWidth = 1000;
constexpr int kLabelHeight = 40;
constexpr int kSwatchSide = 30;
constexpr int kCaptionSpacing = 10;
constexpr QSize kMiddleSpacer {40, 20};
constexpr QSize kEndSpacer {174, 20};
} // namespace

ColorSelectionsWidget::ColorSelectionsWidget(QWidget *parent)
    : QWidget(parent)
{
    buildForm();
    // Needs the frames that buildForm creates. With m_foregroundActive starting true, the
    // foreground frame gets the 2px border and the background frame gets the 1px one.
    showActive();
}

void ColorSelectionsWidget::buildForm()
{
    setObjectName(QStringLiteral("ColorSelectionsWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(kInitialSize);
    // The minimum and maximum heights are both 42, so the height is fixed while the width may
    // range up to 1000.
    setMinimumSize(0, kHeight);
    setMaximumSize(kMaximumWidth, kHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    addGroup(tr("Foreground Color"), QStringLiteral("m_fgLabel"), QStringLiteral("m_fgColor"), &m_fgLabel, &m_fgColor);
    // Expanding spacers, one between the groups and one after them, take up the extra width so the
    // groups keep their natural sizes.
    layout->addSpacerItem(new QSpacerItem(kMiddleSpacer.width(), kMiddleSpacer.height(), QSizePolicy::Expanding));
    addGroup(tr("Background Color"), QStringLiteral("m_bgLabel"), QStringLiteral("m_bgColor"), &m_bgLabel, &m_bgColor);
    layout->addSpacerItem(new QSpacerItem(kEndSpacer.width(), kEndSpacer.height(), QSizePolicy::Expanding));
}

// One caption and its swatch, 10 pixels apart, added to the form's row.
void ColorSelectionsWidget::addGroup(const QString &caption, const QString &labelName, const QString &frameName,
                                     QLabel **label, QFrame **frame)
{
    // The group layout starts without a parent. It is handed to this widget's row in the last
    // step, which then owns it.
    auto *group = new QHBoxLayout;
    group->setSpacing(kCaptionSpacing);
    *label = new QLabel(caption, this);
    (*label)->setObjectName(labelName);
    (*label)->setMinimumHeight(kLabelHeight);
    (*label)->setMaximumHeight(kLabelHeight);
    *frame = new QFrame(this);
    (*frame)->setObjectName(frameName);
    (*frame)->setFixedSize(kSwatchSide, kSwatchSide);
    (*frame)->setFrameShape(QFrame::StyledPanel);
    (*frame)->setFrameShadow(QFrame::Raised);
    group->addWidget(*label);
    group->addWidget(*frame);
    // Assumes layout() is the QHBoxLayout set up in buildForm, so addGroup is only valid after
    // that layout exists.
    static_cast<QHBoxLayout *>(layout())->addLayout(group);
}

void ColorSelectionsWidget::setForegroundColor(const QColor &color)
{
    fillFrameWithColor(m_fgColor, color);
}

void ColorSelectionsWidget::setBackgroundColor(const QColor &color)
{
    fillFrameWithColor(m_bgColor, color);
}

// Borders after the active swatch, each swatch keeping its colour.
void ColorSelectionsWidget::showActive()
{
    // Each fill is captured before its style sheet changes and written back afterwards, so
    // switching the border leaves both colours as they were.
    const QColor foreground = frameColor(m_fgColor);
    const QColor background = frameColor(m_bgColor);
    m_fgColor->setStyleSheet(m_foregroundActive ? kActiveStyle : kInactiveStyle);
    m_bgColor->setStyleSheet(m_foregroundActive ? kInactiveStyle : kActiveStyle);
    fillFrameWithColor(m_fgColor, foreground);
    fillFrameWithColor(m_bgColor, background);
}

// A caption belongs to its own swatch: "Foreground Color" activates the
// foreground, as its swatch does. Empty space between the groups does nothing.
void ColorSelectionsWidget::mousePressEvent(QMouseEvent *event)
{
    // Any point off the four children, such as a spacer gap, returns without accepting the press
    // and without emitting.
    QWidget *hit = childAt(event->position().toPoint());
    if (hit != m_fgColor && hit != m_fgLabel && hit != m_bgColor && hit != m_bgLabel)
        return;
    // For example, a press on m_bgLabel makes this false. The signal is sent even when the active
    // side did not change.
    m_foregroundActive = hit == m_fgColor || hit == m_fgLabel;
    showActive();
    event->accept();
    Q_EMIT selectionChanged(m_foregroundActive);
}

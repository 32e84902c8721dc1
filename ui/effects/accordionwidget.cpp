/*
 * Builds a collapsible section from a check box header of fixed height above a group box, stacked
 * in a vertical layout with no spacing or margins. The group box starts hidden, and the header's
 * toggled signal alone drives its visibility, so checking the header expands the section and
 * unchecking collapses it. Callers put their widgets into the group box's own layout.
 */
#include "accordionwidget.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPainter>
#include <QStyleOption>
#include <QVBoxLayout>

namespace {
constexpr QSize kInitialSize {400, 381};
constexpr int kHeaderHeight = 48;
} // namespace

AccordionWidget::AccordionWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AccordionWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(kInitialSize);
    // With a fixed vertical policy the height follows the layout's size hint, so the section grows
    // and shrinks as its contents are shown or hidden.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMinimumHeight(1);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    m_header = new QCheckBox(tr("Title"), this);
    m_header->setObjectName(QStringLiteral("headerAccordion"));
    m_header->setFixedHeight(kHeaderHeight);
    m_header->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    layout->addWidget(m_header);

    m_contents = new QGroupBox(QString(), this);
    m_contents->setObjectName(QStringLiteral("contentsAccordion"));
    m_contentsLayout = new QVBoxLayout(m_contents);
    // Keeps the style's side margins but drops the top and bottom ones, so the contents sit
    // directly under the header.
    QMargins margins = m_contentsLayout->contentsMargins();
    margins.setTop(0);
    margins.setBottom(0);
    m_contentsLayout->setContentsMargins(margins);
    m_contents->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Starts collapsed, matching the header's initial unchecked state.
    m_contents->hide();
    layout->addWidget(m_contents);

    connect(m_header, &QCheckBox::toggled, this, &AccordionWidget::on_headerAccordion_toggled);
}

void AccordionWidget::setTitle(const QString &title)
{
    m_header->setText(title);
}

void AccordionWidget::on_headerAccordion_toggled(bool checked)
{
    // Blocks only the accordion's own signals, not the header's, while the contents change
    // visibility.
    const QSignalBlocker blocker(this);
    m_contents->setVisible(checked);
}

// Draws the widget primitive, so that a style sheet background applies.
void AccordionWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

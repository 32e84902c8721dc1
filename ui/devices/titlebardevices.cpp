/*
 * Builds the fixed-height devices title bar. The bar holds checkable search and filter buttons on
 * the left, a spacer, and a close button on the right. All three are hidden once built. The filter
 * button's toggles are logged and passed on as signalFilterToggled. paintEvent draws the style's
 * widget background so a style sheet can colour the bar.
 */
#include "titlebardevices.h"

#include "uideviceslog.h"

#include <QBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>

namespace {

constexpr QSize kInitialSize(300, 36);
constexpr QSize kMinimumSize(100, 36);
constexpr int kHeight = 36;
constexpr int kMargin = 1;
constexpr int kSpacing = 2;
constexpr QSize kButtonSize(24, 24);
constexpr QSize kFilterButtonSize(24, 25);
constexpr QSize kSpacer(186, 15);

// The object name set here is what style sheets and findChild use to reach each button.
QToolButton *newButton(QWidget *parent, const QString &name, QSize size)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFixedSize(size);
    return button;
}

} // namespace

// The filter button is one pixel taller than the other two buttons.
TitleBarDevices::TitleBarDevices(QWidget *parent)
    : QWidget(parent)
    , m_toolButtonSearch(newButton(this, QStringLiteral("toolButtonSearch"), kButtonSize))
    , m_toolButtonFilter(newButton(this, QStringLiteral("toolButtonFilter"), kFilterButtonSize))
    , m_toolButtonClose(newButton(this, QStringLiteral("toolButtonClose"), kButtonSize))
{
    resize(kInitialSize);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMinimumSize(kMinimumSize);
    setMaximumHeight(kHeight);
    setWindowTitle(QStringLiteral("Form"));

    // An outer vertical layout with 1-pixel margins holds the single row of buttons.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    auto *row = new QHBoxLayout();
    row->setSpacing(kSpacing);
    outer->addLayout(row);
    m_toolButtonSearch->setCheckable(true);
    m_toolButtonSearch->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolButtonFilter->setCheckable(true);
    row->addWidget(m_toolButtonSearch);
    row->addWidget(m_toolButtonFilter);
    // The expanding spacer pushes the close button to the right edge.
    row->addSpacerItem(new QSpacerItem(kSpacer.width(), kSpacer.height(), QSizePolicy::Expanding));
    row->addWidget(m_toolButtonClose);

    // Only the filter button is wired; the search and close buttons have no handler here.
    connect(m_toolButtonFilter, &QToolButton::toggled, this, &TitleBarDevices::handleToggleFilter);
    m_toolButtonClose->hide();
    m_toolButtonFilter->hide();
    m_toolButtonSearch->hide();
}

void TitleBarDevices::handleToggleFilter(bool checked)
{
    // Logs each toggle before forwarding it, so the log shows the order of changes.
    qCDebug(lcUiDevices).nospace() << "Checked: " << checked;
    Q_EMIT signalFilterToggled(checked);
}

// Draws PE_Widget so that the style sheet's background appears behind the buttons.
void TitleBarDevices::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

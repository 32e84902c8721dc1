/*
 * Builds the banner's widgets in code: an outer layout with no margins holds a styled frame, and
 * inside it an icon label and a wrapping message label sit in one row. The Form struct keeps the
 * label pointers, so setText and text work on the message label afterwards.
 */
#include "notificationbanner.h"

#include "solvaneresources.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace {
constexpr int kRowSpacing = 8;
constexpr int kRowLeftMargin = 11;
constexpr int kIconMargin = 18;
constexpr int kIconMinimumHeight = 60;
constexpr int kMessageMargin = 10;
constexpr QSize kMessageMinimumSize{30, 60};
} // namespace

NotificationBanner::NotificationBanner(QWidget *parent)
    : QWidget(parent)
    , m_form(std::make_unique<Form>())
{
    registerSolvaneResources();
    setupForm();
}

NotificationBanner::~NotificationBanner() = default;

void NotificationBanner::setupForm()
{
    setObjectName(QStringLiteral("NotificationBanner"));
    // Lets a style sheet paint this widget's own background, matched by its object name.
    setAttribute(Qt::WA_StyledBackground);
    resize(kInitialSize);

    m_form->outerLayout = new QHBoxLayout(this);
    m_form->outerLayout->setContentsMargins(0, 0, 0, 0);
    m_form->frame = new QFrame(this);
    m_form->frame->setObjectName(QStringLiteral("frameNotification"));
    m_form->frame->setFrameShape(QFrame::StyledPanel);
    m_form->frame->setFrameShadow(QFrame::Raised);
    m_form->outerLayout->addWidget(m_form->frame);

    m_form->rowLayout = new QHBoxLayout(m_form->frame);
    m_form->rowLayout->setSpacing(kRowSpacing);
    // Only the left edge gets a margin, 11 px; the icon's own 18 px margin spaces it further.
    m_form->rowLayout->setContentsMargins(kRowLeftMargin, 0, 0, 0);

    QLabel *icon = new QLabel(m_form->frame);
    icon->setObjectName(QStringLiteral("labelIcon"));
    // The pixmap keeps its natural size and is centred instead of being stretched to the label.
    icon->setPixmap(QPixmap(kIconPath));
    icon->setScaledContents(false);
    icon->setAlignment(Qt::AlignCenter);
    icon->setMargin(kIconMargin);
    icon->setMinimumHeight(kIconMinimumHeight);
    m_form->labelIcon = icon;
    m_form->rowLayout->addWidget(icon);

    // Messages carry values the user typed: never read them as markup.
    QLabel *message = new QLabel(kDefaultText, m_form->frame);
    message->setObjectName(QStringLiteral("labelMessage"));
    message->setTextFormat(Qt::PlainText);
    message->setMargin(kMessageMargin);
    message->setIndent(0);
    message->setMinimumSize(kMessageMinimumSize);
    // A long message takes the row's width and wraps within it instead of
    // being cut; a short one still sits at the left.
    message->setWordWrap(true);
    m_form->labelMessage = message;
    // Stretch factor 1 gives the message all spare width in the row.
    m_form->rowLayout->addWidget(message, 1);

    m_form->rowLayout->addStretch(0);
}

void NotificationBanner::setText(const QString &text, const QString &detail)
{
    // The detail is ignored; only the first line is shown.
    Q_UNUSED(detail)
    m_form->labelMessage->setText(text);
}

QString NotificationBanner::text() const
{
    return m_form->labelMessage->text();
}

void NotificationBanner::onStatusClicked()
{
    // clicked is emitted only through this slot, never by the banner itself.
    Q_EMIT clicked();
}

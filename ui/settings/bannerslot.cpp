/*
 * Holds a fixed-height strip in the page layout and lays the banner over it at the strip's
 * position and width, re-placing it whenever either moves, resizes or the banner asks for new
 * geometry.
 */
#include "bannerslot.h"

#include <QEvent>

#include <algorithm>

BannerSlot::BannerSlot(QWidget *banner, int height, QWidget *parent) : QWidget(parent), m_banner(banner)
{
    setObjectName(QStringLiteral("bannerSlot"));
    setFixedHeight(height);
    m_banner->installEventFilter(this);
}

BannerSlot::~BannerSlot() = default;

// A new message may need another height; a banner shown is placed first.
bool BannerSlot::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_banner && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show))
        placeBanner();
    return QWidget::eventFilter(watched, event);
}

void BannerSlot::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBanner();
}

void BannerSlot::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    placeBanner();
}

void BannerSlot::placeBanner()
{
    if (!m_banner)
        return;
    // A wrapping banner reports its height for the strip's width.
    const int needed = m_banner->hasHeightForWidth() ? m_banner->heightForWidth(width())
                                                     : m_banner->sizeHint().height();
    // The banner is never shorter than the strip: with a 30-pixel strip and 52 pixels needed, it
    // is 52 tall and covers the rows below.
    m_banner->setGeometry(x(), y(), width(), std::max(height(), needed));
    m_banner->raise();
}

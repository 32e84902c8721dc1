/*
 * Shows the built-in splash image with the version line and rights notice drawn in white over it,
 * centred near the bottom edge; the base class paints the image, then calls drawContents for the
 * text.
 */
#include "splashscreen.h"

#include "solvaneresources.h"
#include "solvaneversion.h"

#include <QDate>
#include <QFontMetrics>
#include <QPainter>

namespace {
// Distances of the two lines from the bottom edge.
constexpr int kNoticeBottomOffset = 35;
constexpr int kVersionBottomOffset = 37;
} // namespace

SplashScreen::SplashScreen()
    : QSplashScreen(QPixmap(AppResources::kSplashImage))
{
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    // Closing the main window while the splash still shows ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
}

void SplashScreen::killSplash()
{
    finish(this);
}

void SplashScreen::drawContents(QPainter *painter)
{
    painter->save();
    const QString version = SolvaneVersion::versionLine();
    const QString notice = SolvaneVersion::noticeLine(QDate::currentDate().year());
    QFont font(AppResources::kVerdanaFamily, AppResources::kNoticePointSize, QFont::Normal, false);
    painter->setFont(font);
    painter->setPen(Qt::white);
    const int w = width();
    const int h = height();
    const int f = QFontMetrics(font).height();
    QRect rect(0, h - kNoticeBottomOffset, w, h - kNoticeBottomOffset + f);
    painter->drawText(rect, Qt::AlignHCenter, notice);
    // Moves the same rectangle up so the version sits just above the notice: with h 400 and f 16
    // the notice starts at 365 and the version at 347.
    rect.moveTop(h - f - kVersionBottomOffset);
    painter->drawText(rect, Qt::AlignHCenter, version);
    painter->restore();
}

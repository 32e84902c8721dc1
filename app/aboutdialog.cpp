/*
 * Builds the about box from the splash image and keeps one instance in a file-level pointer.
 * showAboutDialog creates it on its first call and on later calls only shows and activates it
 * again. The destructor clears the pointer, so a later request builds a new box. The constructor
 * puts the version and notice labels at the bottom, fixes the dialog at the image's size, and
 * installs the dialog as event filter on itself and on each label so that a mouse press anywhere
 * accepts it.
 */
#include "aboutdialog.h"

#include "solvaneresources.h"
#include "solvaneversion.h"

#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// Null until the first showAboutDialog call, and null again once that box is destroyed. existing()
// returns this pointer.
AboutDialog *g_aboutDialog = nullptr;

constexpr int kMarginLeft = 33;
constexpr int kMarginTop = 4;
constexpr int kMarginRight = 8;
constexpr int kMarginBottom = 20;

QLabel *whiteLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QPalette palette = label->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::WindowText, Qt::white);
    }
    label->setPalette(palette);
    label->setFont(QFont(AppResources::kVerdanaFamily, AppResources::kNoticePointSize));
    label->setStyleSheet(QStringLiteral("QLabel { color : white; }"));
    label->setAlignment(Qt::AlignHCenter);
    // Presses on a label reach the dialog's filter too.
    label->installEventFilter(parent);
    return label;
}

} // namespace

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setStyleSheet(QStringLiteral("QDialog { background-image: url(%1); }").arg(AppResources::kSplashImage));
    auto *lines = new QVBoxLayout;
    // The stretch above the labels pushes both of them down to the bottom margin.
    lines->addStretch();
    QLabel *version = whiteLabel(SolvaneVersion::versionLine(), this);
    version->setObjectName(QStringLiteral("labelVersion"));
    QLabel *notice = whiteLabel(SolvaneVersion::noticeLine(QDate::currentDate().year()), this);
    notice->setObjectName(QStringLiteral("labelNotice"));
    lines->addWidget(version);
    lines->addWidget(notice);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(kMarginLeft, kMarginTop, kMarginRight, kMarginBottom);
    layout->setSpacing(0);
    layout->addLayout(lines);
    // Equal minimum and maximum sizes fix the dialog at the pixel size of the background image.
    const QSize size = QPixmap(AppResources::kSplashImage).size();
    setMinimumSize(size);
    setMaximumSize(size);
    setModal(true);
    installEventFilter(this);
}

AboutDialog::~AboutDialog()
{
    if (g_aboutDialog == this)
        g_aboutDialog = nullptr;
}

void AboutDialog::showAboutDialog(QWidget *parent)
{
    if (!g_aboutDialog)
        g_aboutDialog = new AboutDialog(parent);
    g_aboutDialog->show();
    g_aboutDialog->activateWindow();
}

AboutDialog *AboutDialog::existing()
{
    return g_aboutDialog;
}

bool AboutDialog::eventFilter(QObject *watched, QEvent *event)
{
    // accept() hides the box and does not delete it, so the next showAboutDialog call shows the
    // same instance again. The press is still passed on to the base filter.
    if (event->type() == QEvent::MouseButtonPress)
        accept();
    return QDialog::eventFilter(watched, event);
}

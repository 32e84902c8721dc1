#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>

// The icons of the activity monitor and the firmware-update dialog,
// ":/Resources/<name>.svg" of the program's resource target
// (solvane_resources). The widgets here register them on construction;
// calling it again is harmless.
int registerTaskIconResources();

// The icon at a resource path, drawn once and then served from the pixmap
// cache (state changes and every repaint ask for icons). Registers the
// resources first. A null pixmap when the path names no image.
QPixmap loadTaskIcon(const QString &path);

namespace TaskIcons {
inline const QString kSpinner = QStringLiteral(":/Resources/spinner.svg");
inline const QString kSpinnerPause = QStringLiteral(":/Resources/spinner-pause.svg");
inline const QString kPause = QStringLiteral(":/Resources/pause.svg");
inline const QString kResume = QStringLiteral(":/Resources/resume.svg");
inline const QString kTaskComplete = QStringLiteral(":/Resources/task-complete.svg");
inline const QString kTaskError = QStringLiteral(":/Resources/task-error.svg");
inline const QString kCancel = QStringLiteral(":/Resources/cancel.svg");
inline const QString kExpand = QStringLiteral(":/Resources/expand.svg");
inline const QString kCollapse = QStringLiteral(":/Resources/collapse.svg");
inline const QString kOk = QStringLiteral(":/Resources/ok.svg");
inline const QString kCancel3 = QStringLiteral(":/Resources/cancel3.svg");

// Every icon above, for the check that each one really loads.
inline QStringList all()
{
    return {kSpinner, kSpinnerPause, kPause, kResume, kTaskComplete, kTaskError,
            kCancel, kExpand, kCollapse, kOk, kCancel3};
}
} // namespace TaskIcons

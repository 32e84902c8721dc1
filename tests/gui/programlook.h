#pragma once

// Gives a window test the program's look without the main window: the
// resource target's fonts and style sheet, as the program applies them at
// start, so screenshots show what a user sees. Needs the target
// solvane_resources. Returns whether the style sheet was applied.
#include "solvaneresources.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>

inline bool applyProgramLook()
{
    registerSolvaneResources();
    const QDir fonts(AppResources::kFontFolder);
    for (const QString &name : fonts.entryList(QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(name));
    QFile sheet(AppResources::kStyleSheet);
    if (!sheet.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    qApp->setStyleSheet(QString::fromLatin1(sheet.readAll()));
    return true;
}

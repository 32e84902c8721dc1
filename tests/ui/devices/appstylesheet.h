#pragma once

// Gives the application the program's style sheet, as the program does at
// start, so a test sees the look the rules give its widgets.
#include "solvaneresources.h"

#include <QApplication>
#include <QFile>

inline bool applyAppStyleSheet()
{
    registerSolvaneResources();
    QFile sheet(AppResources::kStyleSheet);
    if (!sheet.open(QIODevice::ReadOnly))
        return false;
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    return true;
}

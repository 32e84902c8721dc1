#pragma once

// Saves a widget's picture for a reviewer: <SOLVANE_SHOT_DIR>/<step>.png.
// SOLVANE_SHOT_DIR is set per test by CMake (<build>/screenshots/<test>).
// Returns the file written, or an empty string when it could not be saved.
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QPixmap>
#include <QString>
#include <QWidget>

#ifndef SOLVANE_SHOT_DIR
#error "SOLVANE_SHOT_DIR must name the test's screenshot folder"
#endif

inline QString saveShot(QWidget *widget, const QString &step)
{
    const QString folder = QStringLiteral(SOLVANE_SHOT_DIR);
    if (!QDir().mkpath(folder))
        return {};
    const QString path = folder + QLatin1Char('/') + step + QStringLiteral(".png");
    // Lay out what changed since the last turn of the event loop first, so
    // the picture shows what the user sees (a new text in its full width).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return widget->grab().save(path, "PNG") ? path : QString();
}

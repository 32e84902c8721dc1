#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// The message boxes of the task widgets go through this one seam. By default
// it shows the real box; a test installs a handler that records the title,
// text and buttons and answers without a modal loop.
namespace TaskUiPrompt {

using CriticalHandler = std::function<QMessageBox::StandardButton(
    QWidget *parent, const QString &title, const QString &text, QMessageBox::StandardButtons buttons)>;

// Installs handler in place of the real box and returns the one it
// replaces; an empty handler brings the real box back.
CriticalHandler setCriticalHandler(CriticalHandler handler);

// A critical message box (QMessageBox::critical) or the installed handler.
QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Ok);

} // namespace TaskUiPrompt

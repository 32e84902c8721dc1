/*
 * Routes critical message boxes through one stored handler: setCriticalHandler swaps it and
 * returns the old one, and critical calls it when one is set, else shows the real box.
 */
#include "taskuiprompt.h"

namespace TaskUiPrompt {

namespace {
CriticalHandler &installedHandler()
{
    static CriticalHandler handler;
    return handler;
}
} // namespace

CriticalHandler setCriticalHandler(CriticalHandler handler)
{
    return std::exchange(installedHandler(), std::move(handler));
}

QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons)
{
    if (const CriticalHandler &handler = installedHandler())
        return handler(parent, title, text, buttons);
    return QMessageBox::critical(parent, title, text, buttons);
}

} // namespace TaskUiPrompt

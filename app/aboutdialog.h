#pragma once

#include <QDialog>

// The about box: the splash image with the version line and the rights
// notice at its bottom. One box per process, created on first request and
// shown again on later ones; any mouse press (also on its labels) closes it.
class AboutDialog : public QDialog
{
public:
    ~AboutDialog() override;

    // Creates the box with `parent` on first use, then shows and activates it.
    static void showAboutDialog(QWidget *parent);
    // The box, or null before the first request (tests).
    static AboutDialog *existing();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit AboutDialog(QWidget *parent);
};

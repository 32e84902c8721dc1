#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

class QWidget;

// A push button of a message box that is not one of the standard buttons.
struct PromptButton
{
    QString text;
    QMessageBox::ButtonRole role = QMessageBox::ActionRole;
    int fixedWidth = 0; // 0: the button's own width
};

// What a message box shows: icon, title, text, the detailed text behind its
// "Show Details..." button (none when empty) and buttons. Custom buttons come
// before the standard ones.
struct PromptMessage
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QString detailedText;
    QString informativeText; // shown under the text; empty: none
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QList<PromptButton> customButtons;
    int defaultCustomIndex = -1; // a custom button as the default one; -1: none
    // Standard buttons that are in the box but not shown: what closing the
    // box or Escape answers when nothing else is the escape button.
    QMessageBox::StandardButtons hiddenButtons;
};

// The user's answer: the standard button clicked, or the index of the custom
// button clicked (button is then NoButton). Closing the box without a click
// gives the escape button's answer, as QMessageBox does.
struct PromptAnswer
{
    QMessageBox::StandardButton button = QMessageBox::NoButton;
    int customIndex = -1;
};

// Every message box and file dialog of the desktop program goes through the
// current prompter. The default one shows the real dialogs; a test installs
// a scripted one that answers in order and records what was asked.
class Prompter
{
public:
    virtual ~Prompter() = default;

    virtual PromptAnswer message(QWidget *parent, const PromptMessage &message) = 0;
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &directory,
                                 const QString &filter) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &proposed,
                                 const QString &filter) = 0;
    virtual QString existingDirectory(QWidget *parent, const QString &caption, const QString &directory) = 0;

    // The installed prompter, or the one that shows the real dialogs.
    static Prompter *current();
    // Installs a prompter (not owned); nullptr goes back to the real dialogs.
    static void install(Prompter *prompter);
};

// Shorthands for the common boxes.
namespace Prompt {
QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton);
void warning(QWidget *parent, const QString &title, const QString &text);
// A warning whose informative text says why, and what to do.
void warning(QWidget *parent, const QString &title, const QString &text, const QString &informativeText);

inline const QString kReplaceTitle = QStringLiteral("Replace File");
inline const QString kReplaceText = QStringLiteral("%1 already exists.\nDo you want to replace it?");
// The name chosen in a save dialog, with `suffix` appended when it lacks it
// (compared case-sensitively). The dialog asked before replacing the name
// it returned, not the appended one: when the appended name is an existing
// file, the user is asked here whether to replace it. Empty when the chosen
// name was empty or the user keeps the existing file.
QString savedFileName(QWidget *parent, const QString &chosen, const QString &suffix);
void critical(QWidget *parent, const QString &title, const QString &text);
void information(QWidget *parent, const QString &title, const QString &text);
} // namespace Prompt

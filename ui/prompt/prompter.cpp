/*
 * Routes every message box and file dialog through one replaceable prompter. Prompter::current
 * returns whatever install last set, or else a file-local DialogPrompter that builds a real
 * QMessageBox or calls QFileDialog's static functions. The Prompt shorthands fill a PromptMessage
 * through the local show helper and pass it to the current prompter, so an installed test prompter
 * sees every box they ask for. savedFileName appends a missing suffix and, when the new name is an
 * existing file, asks its own replace question through the same path.
 */
#include "prompter.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>

namespace {

class DialogPrompter final : public Prompter
{
public:
    PromptAnswer message(QWidget *parent, const PromptMessage &message) override
    {
        // The box starts with no buttons so that the custom ones are added before the standard
        // ones are set.
        QMessageBox box(message.icon, message.title, message.text, QMessageBox::NoButton, parent);
        if (!message.detailedText.isEmpty())
            box.setDetailedText(message.detailedText);
        QList<QPushButton *> custom;
        for (const PromptButton &button : message.customButtons) {
            QPushButton *pushButton = box.addButton(button.text, button.role);
            if (button.fixedWidth > 0)
                pushButton->setFixedWidth(button.fixedWidth);
            custom.append(pushButton);
        }
        // Hidden buttons are added like the shown ones so that they exist in the box and can still
        // answer a close or Escape; the loop below then hides them.
        box.setStandardButtons(message.buttons | message.hiddenButtons);
        for (QAbstractButton *button : box.buttons()) {
            if (message.hiddenButtons.testFlag(box.standardButton(button)))
                button->hide();
        }
        if (message.defaultCustomIndex >= 0 && message.defaultCustomIndex < custom.size())
            box.setDefaultButton(custom.at(message.defaultCustomIndex));
        if (!message.informativeText.isEmpty())
            box.setInformativeText(message.informativeText);
        // Set after the custom default, so a standard default given in the same message wins over
        // it.
        if (message.defaultButton != QMessageBox::NoButton)
            box.setDefaultButton(message.defaultButton);
        box.exec();
        PromptAnswer answer;
        QAbstractButton *clicked = box.clickedButton();
        // A standard button, or none when the box was closed without a click, is not in the custom
        // list, so indexOf gives -1 and the answer falls to standardButton, which maps null to
        // NoButton.
        const int index = custom.indexOf(qobject_cast<QPushButton *>(clicked));
        if (index >= 0)
            answer.customIndex = index;
        else
            answer.button = box.standardButton(clicked);
        return answer;
    }

    QString openFileName(QWidget *parent, const QString &caption, const QString &directory,
                         const QString &filter) override
    {
        // An empty string comes back when the user cancels, as it also does from the save and
        // directory dialogs.
        return QFileDialog::getOpenFileName(parent, caption, directory, filter);
    }

    QString saveFileName(QWidget *parent, const QString &caption, const QString &proposed,
                         const QString &filter) override
    {
        return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
    }

    QString existingDirectory(QWidget *parent, const QString &caption, const QString &directory) override
    {
        return QFileDialog::getExistingDirectory(parent, caption, directory, QFileDialog::ShowDirsOnly);
    }
};

DialogPrompter g_dialogPrompter;
// Null means no prompter is installed; install stores the pointer as given, so an installed
// prompter must outlive its installation.
Prompter *g_installed = nullptr;

// The message carries no custom buttons and no detailed text, so the answer these shorthands read
// is always a standard button.
PromptAnswer show(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                  QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                  const QString &informativeText = QString())
{
    PromptMessage message;
    message.icon = icon;
    message.title = title;
    message.text = text;
    message.informativeText = informativeText;
    message.buttons = buttons;
    message.defaultButton = defaultButton;
    return Prompter::current()->message(parent, message);
}

} // namespace

Prompter *Prompter::current()
{
    return g_installed ? g_installed : &g_dialogPrompter;
}

void Prompter::install(Prompter *prompter)
{
    g_installed = prompter;
}

QMessageBox::StandardButton Prompt::question(QWidget *parent, const QString &title, const QString &text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    return show(parent, QMessageBox::Question, title, text, buttons, defaultButton).button;
}

void Prompt::warning(QWidget *parent, const QString &title, const QString &text)
{
    show(parent, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

void Prompt::warning(QWidget *parent, const QString &title, const QString &text, const QString &informativeText)
{
    show(parent, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::NoButton, informativeText);
}

void Prompt::critical(QWidget *parent, const QString &title, const QString &text)
{
    show(parent, QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

void Prompt::information(QWidget *parent, const QString &title, const QString &text)
{
    show(parent, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

QString Prompt::savedFileName(QWidget *parent, const QString &chosen, const QString &suffix)
{
    // An empty name means the dialog was cancelled. The suffix check is case-sensitive: "plan.MAP"
    // with ".map" becomes "plan.MAP.map".
    if (chosen.isEmpty() || chosen.endsWith(suffix, Qt::CaseSensitive))
        return chosen;
    const QString fileName = chosen + suffix;
    // A new name that does not exist yet needs no question, because nothing would be overwritten.
    if (!QFileInfo::exists(fileName))
        return fileName;
    // No is the default, so Enter keeps the existing file and the empty result tells the caller to
    // save nothing.
    const QMessageBox::StandardButton answer =
        question(parent, kReplaceTitle, kReplaceText.arg(QDir::toNativeSeparators(QFileInfo(fileName).fileName())),
                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes ? fileName : QString();
}

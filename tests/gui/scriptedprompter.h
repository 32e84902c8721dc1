#pragma once

// A prompter for widget tests: answers message boxes and file dialogs in
// the order the test scripted, records what each asked (title, text,
// buttons, captions) and notes every prompt it was not given an answer for
// (that prompt gets Cancel / an empty name). Installed while it lives.
// A message answer may carry what happens while the box is open (a device
// deleted, a scan's result): it runs once the box has been asked, before the
// answer is given.
#include "prompter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class ScriptedPrompter : public Prompter
{
public:
    struct Asked
    {
        QString kind; // "message", "open", "save", "folder"
        QString title; // or the caption
        QString text; // or the start folder / proposed name
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QStringList customButtons;
        QString filter;
        QString detailedText;
        QString informativeText;
    };

    ScriptedPrompter() { Prompter::install(this); }
    ~ScriptedPrompter() override { Prompter::install(nullptr); }

    void answerMessage(QMessageBox::StandardButton button, std::function<void()> meanwhile = {})
    {
        m_answers.append({QStringLiteral("message"), button, -1, {}, std::move(meanwhile)});
    }
    void answerCustom(int index, std::function<void()> meanwhile = {})
    {
        m_answers.append({QStringLiteral("message"), QMessageBox::NoButton, index, {}, std::move(meanwhile)});
    }
    void answerFile(const QString &kind, const QString &name) { m_answers.append({kind, QMessageBox::NoButton, -1, name, {}}); }

    const QList<Asked> &asked() const { return m_asked; }
    const QStringList &unexpected() const { return m_unexpected; }
    int pending() const { return int(m_answers.size()); }

    PromptAnswer message(QWidget *, const PromptMessage &message) override
    {
        Asked asked{QStringLiteral("message"), message.title, message.text, message.buttons, message.defaultButton,
                    {}, {}, message.detailedText, message.informativeText};
        for (const PromptButton &button : message.customButtons)
            asked.customButtons.append(button.text);
        m_asked.append(asked);
        PromptAnswer answer;
        const Answer next = take(QStringLiteral("message"), message.title);
        if (next.meanwhile)
            next.meanwhile();
        answer.button = next.kind.isEmpty() ? QMessageBox::Cancel : next.button;
        answer.customIndex = next.customIndex;
        return answer;
    }

    QString openFileName(QWidget *, const QString &caption, const QString &directory, const QString &filter) override
    {
        return file(QStringLiteral("open"), caption, directory, filter);
    }
    QString saveFileName(QWidget *, const QString &caption, const QString &proposed, const QString &filter) override
    {
        return file(QStringLiteral("save"), caption, proposed, filter);
    }
    QString existingDirectory(QWidget *, const QString &caption, const QString &directory) override
    {
        return file(QStringLiteral("folder"), caption, directory, {});
    }

private:
    struct Answer
    {
        QString kind;
        QMessageBox::StandardButton button = QMessageBox::NoButton;
        int customIndex = -1;
        QString name;
        std::function<void()> meanwhile;
    };

    Answer take(const QString &kind, const QString &title)
    {
        if (m_answers.isEmpty() || m_answers.first().kind != kind) {
            m_unexpected.append(kind + QStringLiteral(": ") + title);
            return {};
        }
        return m_answers.takeFirst();
    }

    QString file(const QString &kind, const QString &caption, const QString &start, const QString &filter)
    {
        m_asked.append({kind, caption, start, {}, QMessageBox::NoButton, {}, filter, {}, {}});
        return take(kind, caption).name;
    }

    QList<Answer> m_answers;
    QList<Asked> m_asked;
    QStringList m_unexpected;
};

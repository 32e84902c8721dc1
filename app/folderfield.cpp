/*
 * Builds the folder row: a disabled line edit that takes the spare width, beside a Select button,
 * both at the height the caller passes. setFolder writes the text and the tool tip together.
 * selectDirectory asks the Prompter for an existing folder, starting at the one shown, and keeps
 * the shown folder when the answer is empty.
 */
#include "folderfield.h"

#include "prompter.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Wide enough for a usual folder path to show whole.
constexpr int kMinimumFolderWidth = 320;
} // namespace

FolderField::FolderField(const QString &caption, int controlHeight, QWidget *parent)
    : QWidget(parent)
    , m_caption(caption)
    , m_edit(new QLineEdit(this))
    , m_button(new QPushButton(tr("Select..."), this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_edit->setObjectName(QStringLiteral("lineEditFolder"));
    m_edit->setEnabled(false);
    m_edit->setFixedHeight(controlHeight);
    m_edit->setMinimumWidth(kMinimumFolderWidth);
    m_button->setObjectName(QStringLiteral("pushButtonSelect"));
    m_button->setFixedHeight(controlHeight);
    // With auto-default off, this button never becomes the dialog's default button when it has
    // focus.
    m_button->setAutoDefault(false);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
}

void FolderField::setFolder(const QString &folder)
{
    m_edit->setText(folder);
    m_edit->setToolTip(folder);
}

QString FolderField::folder() const
{
    return m_edit->text();
}

void FolderField::selectDirectory()
{
    const QString chosen = Prompter::current()->existingDirectory(window(), m_caption, m_edit->text());
    if (!chosen.isEmpty())
        setFolder(chosen);
}

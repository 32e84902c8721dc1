/*
 * Lays out the Default Folder page (an information line, a caption and a FolderField) above the
 * shared Save / Cancel box. Getting and setting the folder, and the Select button, all go straight
 * to that field. The opener presets the folder and reads it back after Save.
 */
#include "defaultfolderdialog.h"

#include "folderfield.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DefaultFolderDialog::DefaultFolderDialog(QWidget *parent)
    : PreferenceDialog(tr("Default Folder"), parent)
    , m_folder(new FolderField(tr("Select the default folder"), kControlHeight, this))
{
    auto *info = new QLabel(tr("Set the default folder to use for files."), this);
    info->setObjectName(QStringLiteral("labelInformation"));
    auto *label = new QLabel(tr("Default folder"), this);
    label->setObjectName(QStringLiteral("labelDefaultFolder"));
    pageLayout()->addWidget(info);
    pageLayout()->addWidget(label);
    pageLayout()->addWidget(m_folder);
    finishLayout();
    connect(m_folder->selectButton(), &QPushButton::clicked, this, &DefaultFolderDialog::handleSelectDirectory);
    // Initial focus goes to the buttons, not to the disabled folder field.
    buttonBox()->setFocus();
}

void DefaultFolderDialog::setDefaultFolder(const QString &folder)
{
    m_folder->setFolder(folder);
}

QString DefaultFolderDialog::getDefaultFolder() const
{
    return m_folder->folder();
}

void DefaultFolderDialog::handleSelectDirectory()
{
    m_folder->selectDirectory();
}

#pragma once

#include "preferencedialog.h"

class FolderField;

// "Default Folder": the start folder of every file dialog.
class DefaultFolderDialog : public PreferenceDialog
{
    Q_OBJECT

public:
    explicit DefaultFolderDialog(QWidget *parent);

    void setDefaultFolder(const QString &folder);
    QString getDefaultFolder() const;

public Q_SLOTS:
    void handleSelectDirectory();

private:
    FolderField *m_folder;
};

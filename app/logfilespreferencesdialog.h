#pragma once

#include "preferencedialog.h"

class FolderField;
class QCheckBox;
class QSpinBox;

// "Log Files": where the log folder is made, how many logs are kept and
// whether all are kept (which disables the count).
class LogFilesPreferencesDialog : public PreferenceDialog
{
    Q_OBJECT

public:
    static constexpr int kMinimumLogFiles = 1;
    static constexpr int kMaximumLogFiles = 100;

    explicit LogFilesPreferencesDialog(QWidget *parent);

    void setLogDirectory(const QString &folder);
    QString getLogDirectory() const;
    // Clamped to 1..100 by the spin box.
    void setMaxLogFiles(int count);
    int getMaxLogFiles() const;
    void setKeepAllLogFiles(bool keepAll);
    bool getKeepAllLogFiles() const;

public Q_SLOTS:
    void handleSelectDirectory();
    void handleKeepAllLogFilesChanged();

private:
    FolderField *m_folder;
    QSpinBox *m_maxFiles;
    QCheckBox *m_keepAll;
};

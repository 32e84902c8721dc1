/*
 * Lays out the Log Files page (folder row, count spin box and keep-all check box) above the shared
 * button box. Each setter and getter goes straight to its control. Toggling keep-all enables or
 * disables the spin box through handleKeepAllLogFilesChanged. The opener stores the three values
 * after Save.
 */
#include "logfilespreferencesdialog.h"

#include "folderfield.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
constexpr int kSpinBoxMinimumWidth = 100;
}

LogFilesPreferencesDialog::LogFilesPreferencesDialog(QWidget *parent)
    : PreferenceDialog(tr("Log Files"), parent)
    , m_folder(new FolderField(tr("Select Log directory location"), kControlHeight, this))
    , m_maxFiles(new QSpinBox(this))
    , m_keepAll(new QCheckBox(tr("Keep all log files"), this))
{
    auto *folderLabel = new QLabel(tr("Log Files Directory"), this);
    const QString maxText = tr("Maximum log files to keep");
    auto *maxLabel = new QLabel(maxText, this);
    m_maxFiles->setObjectName(QStringLiteral("spinBoxMaxLogFiles"));
    m_maxFiles->setRange(kMinimumLogFiles, kMaximumLogFiles);
    // The tool tip is the caption followed by the range, giving "Maximum log files to keep 1 -
    // 100".
    m_maxFiles->setToolTip(QStringLiteral("%1 %2 - %3").arg(maxText).arg(kMinimumLogFiles).arg(kMaximumLogFiles));
    m_maxFiles->setMinimumWidth(kSpinBoxMinimumWidth);
    m_maxFiles->setFixedHeight(kControlHeight);
    m_keepAll->setObjectName(QStringLiteral("checkBoxKeepAll"));
    m_keepAll->setFixedHeight(kControlHeight);

    pageLayout()->addWidget(folderLabel);
    pageLayout()->addWidget(m_folder);
    pageLayout()->addWidget(maxLabel);
    // Left-aligned at its minimum width instead of stretching across the page.
    pageLayout()->addWidget(m_maxFiles, 0, Qt::AlignLeft);
    pageLayout()->addWidget(m_keepAll);
    finishLayout();

    connect(m_folder->selectButton(), &QPushButton::clicked, this,
            &LogFilesPreferencesDialog::handleSelectDirectory);
    // stateChanged fires only on a real change. Presetting keep-all to true disables the spin box
    // through this slot; presetting false leaves the spin box at its enabled default.
    connect(m_keepAll, &QCheckBox::stateChanged, this, &LogFilesPreferencesDialog::handleKeepAllLogFilesChanged);
    buttonBox()->setFocus();
}

void LogFilesPreferencesDialog::setLogDirectory(const QString &folder)
{
    m_folder->setFolder(folder);
}

QString LogFilesPreferencesDialog::getLogDirectory() const
{
    return m_folder->folder();
}

void LogFilesPreferencesDialog::setMaxLogFiles(int count)
{
    m_maxFiles->setValue(count);
}

int LogFilesPreferencesDialog::getMaxLogFiles() const
{
    return m_maxFiles->value();
}

void LogFilesPreferencesDialog::setKeepAllLogFiles(bool keepAll)
{
    m_keepAll->setChecked(keepAll);
}

bool LogFilesPreferencesDialog::getKeepAllLogFiles() const
{
    return m_keepAll->isChecked();
}

void LogFilesPreferencesDialog::handleSelectDirectory()
{
    m_folder->selectDirectory();
}

void LogFilesPreferencesDialog::handleKeepAllLogFilesChanged()
{
    // Only the check box drives this. The count keeps its value while disabled, and getMaxLogFiles
    // still returns it.
    m_maxFiles->setEnabled(!m_keepAll->isChecked());
}

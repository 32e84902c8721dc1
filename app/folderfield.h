#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

// A folder shown in a disabled line edit (its tool tip repeats the text)
// beside a "Select..." button that asks for an existing folder through the
// prompt seam. Used by the Default Folder and Log Files dialogs.
class FolderField : public QWidget
{
    Q_OBJECT

public:
    FolderField(const QString &caption, int controlHeight, QWidget *parent);

    void setFolder(const QString &folder);
    QString folder() const;
    QPushButton *selectButton() const { return m_button; }

public Q_SLOTS:
    // Asks for a folder starting at the shown one; a cancelled chooser
    // changes nothing.
    void selectDirectory();

private:
    QString m_caption;
    QLineEdit *m_edit;
    QPushButton *m_button;
};

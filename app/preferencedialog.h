#pragma once

#include <QDialog>

class QDialogButtonBox;
class QVBoxLayout;

// What the four preference dialogs share: a dialog window whose title bar has
// only a close button, 24-pixel margins and a Save / Cancel button box (Save
// accepts, Cancel and the close button reject). The dialogs never touch the
// settings store: their openers preset them and store what they return.
class PreferenceDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMargin = 24;
    static constexpr int kControlHeight = 36;

protected:
    PreferenceDialog(const QString &title, QWidget *parent);

    QVBoxLayout *pageLayout() const { return m_layout; }
    QDialogButtonBox *buttonBox() const { return m_buttonBox; }
    // Adds the button box below everything else.
    void finishLayout();

private:
    QVBoxLayout *m_layout;
    QDialogButtonBox *m_buttonBox;
};

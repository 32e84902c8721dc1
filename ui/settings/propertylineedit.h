#pragma once

#include "propertywidget.h"

class QLineEdit;

// A free or validated text property (at most 256 characters). Only the
// user's typing is reported, never text set by the program. No keystroke is
// stopped (a pattern would cut "198.18.0.300" into the valid "198.18.0.30"):
// every text is reported as typed, and the settings page checks it. The
// "--" of a row that holds no value, typed back over an edit, is no change
// (reported withdrawn).
class PropertyLineEdit : public PropertyWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(PropertyLineEdit)

public:
    static constexpr int kMaxLength = 256;
    static constexpr int kInitialWidth = 844;
    static constexpr int kMinimumWidth = 150;

    explicit PropertyLineEdit(QWidget *parent = nullptr);
    ~PropertyLineEdit() override;

    void setValue(const QString &value) override;
    bool isModified() const override { return undoVisible(); }
    void setEditorToolTip(const QString &text) override;
    void setReadOnly(bool readOnly) override;
    void showWrittenText(const QString &text) override;

    QString storedText() const { return m_storedText; }

public Q_SLOTS:
    void onReset() override;
    void onApply() override;
    void onTextChanged();

protected:
    void onUndo() override;

private:
    QLineEdit *m_lineEdit;
    QString m_storedText;
};

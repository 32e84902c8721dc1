#pragma once

#include "propertywidget.h"

#include <QRegularExpression>

class QLineEdit;
class QRegularExpressionValidator;

// A free or validated text property (at most 256 characters). Only the
// user's typing is reported, never text set by the program. The pattern
// does not stop keystrokes (that would cut "198.18.0.300" into the valid
// "198.18.0.30"): every text is reported as typed, and a text the pattern
// can never match is also reported as refused. The "--" of a row that holds
// no value, typed back over an edit, is no change (reported withdrawn).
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
    void setValidatorExpression(const QRegularExpression &expression);

    QString storedText() const { return m_storedText; }
    // Whether the pattern can never match the text, however it goes on.
    bool isRefused(const QString &text) const;

public Q_SLOTS:
    void onReset() override;
    void onApply() override;
    void onTextChanged();

protected:
    void onUndo() override;

private:
    QLineEdit *m_lineEdit;
    QRegularExpressionValidator *m_validator = nullptr;
    QString m_storedText;
};

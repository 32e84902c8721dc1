#pragma once

#include "propertywidget.h"

class TypedSpinBox;

// An integer property, shown as a number or, in percent mode, as a share of
// the maximum ("50 %" for 128 of 255). A missing or differing value is the
// spin box's special entry one below the minimum, shown as "--"; it goes away
// once a real value has been applied. A number typed outside the range (above
// the maximum, below the minimum, negative) is kept as typed, also when the
// user leaves the field, and reported as typed for the settings page to
// check, never cut to its first digits nor put back silently: what the
// field shows is what the row told.
// The "--" entry typed or stepped back to over an edit, while the row holds
// no value, is no change: the row is clean again and reports the edit
// withdrawn (valueReset), as its undo button does.
class PropertySpinBox : public PropertyWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(PropertySpinBox)

public:
    static inline const QString kPercentSuffix = QStringLiteral(" %");

    explicit PropertySpinBox(QWidget *parent = nullptr);
    ~PropertySpinBox() override;

    void setRange(int minimum, int maximum, bool percent) override;
    void setValue(const QString &value) override;
    void setValue(int value) override;
    bool isModified() const override { return undoVisible(); }
    void setEditorToolTip(const QString &text) override;
    void setReadOnly(bool readOnly) override;
    void setSpecialValue(const QString &text);
    void clearSpecialValue();

    // The value in device units that onApply stored last.
    int storedValue() const { return m_storedValue; }
    // The limits in device units.
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }

public Q_SLOTS:
    void onReset() override;
    void onApply() override;
    void onValueChanged();

protected:
    void onUndo() override;

private Q_SLOTS:
    void onTextTyped();

private:
    int toPercent(int deviceValue) const;
    int toDevice(int percent) const;
    int shownMinimum() const;
    int shownMaximum() const;
    int shownFor(int deviceValue) const;
    int storedFromShown() const;
    bool showsSpecial() const;
    // The stored value is the "--" entry: the value is missing or differs.
    bool holdsNoValue() const;
    // Marks the row modified and reports the text.
    void tell(const QString &text);

    TypedSpinBox *m_spinBox;
    // What the row last reported, or the value the program or an apply or
    // reset put in: a text typed that equals it is no news.
    QString m_toldText;
    int m_storedValue = 0;
    int m_minimum = 0;
    int m_maximum = 0;
    bool m_percent = false;
};

#pragma once

#include "propertywidget.h"

class QSpinBox;

// An integer property, shown as a number or, in percent mode, as a share of
// the maximum ("50 %" for 128 of 255). A missing or differing value is the
// spin box's special entry one below the minimum, shown as "--"; it goes away
// once a real value has been applied. A number typed above the maximum is
// kept as typed and reported as refused, never cut to its first digits.
class PropertySpinBox : public PropertyWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(PropertySpinBox)

public:
    static inline const QString kNoValueText = QStringLiteral("--");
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

private:
    int toPercent(int deviceValue) const;
    int toDevice(int percent) const;
    int shownMinimum() const;
    int shownMaximum() const;
    int shownFor(int deviceValue) const;
    int storedFromShown() const;
    bool showsSpecial() const;

    QSpinBox *m_spinBox;
    int m_storedValue = 0;
    int m_minimum = 0;
    int m_maximum = 0;
    bool m_percent = false;
};

#pragma once

#include <QSpinBox>

class QLineEdit;

// A spin box whose field keeps what the user types: a plain spin box drops
// the keystroke that would pass its maximum (600 typed into 1 to 512 leaves
// 60) and a leading minus sign (-20 leaves the valid 20). The field's own
// range is set wide by its owner, who refuses what lies outside the real
// range; the arrows and Page keys still stop at `stepMaximum`.
//
// A text the field does not take as its value (a minus sign with or without
// digits, a number below the minimum, the number of the no-value entry, an
// empty field) stays as typed until the user or the program changes it: a
// plain spin box puts its last value back when the user leaves the field,
// presses Enter, or the window is shown or deactivated, without telling
// anyone, so what the field shows and what its owner holds would differ.
// Such a text changes no value: owners follow it through the line edit's
// textEdited. The no-value entry's own text ("--"), typed, is the entry
// again, as the field's line edit takes it.
class TypedSpinBox : public QSpinBox
{
public:
    explicit TypedSpinBox(QWidget *parent = nullptr, int stepMaximum = 0);

    void setStepMaximum(int maximum) { m_stepMaximum = maximum; }
    int stepMaximum() const { return m_stepMaximum; }
    QLineEdit *editor() const { return lineEdit(); }

    // The typed text without prefix, suffix and surrounding blanks.
    QString cleanTextOf(const QString &input) const;
    // Whether the field shows a number it takes as its value (or the
    // no-value entry's own text); false for a text kept as typed.
    bool takesItsText() const { return hasAcceptableInput(); }
    // Whether the text shown makes a value other than the field's, that is
    // whether valueChanged is about to tell it (textEdited comes first).
    bool textChangesValue() const;
    // The text the field shows for its value once the user leaves it: a
    // number it takes in another form ("+7", "007") is written as its value
    // ("7") then, without a signal; the no-value entry as its own text.
    QString valueText() const;

    QValidator::State validate(QString &input, int &position) const override;
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;
    bool event(QEvent *event) override;

private:
    // The events on which a plain spin box puts its last value back.
    static bool putsLastValueBack(const QEvent *event);
    bool keepTypedTextThrough(QEvent *event);

    int m_stepMaximum;
};

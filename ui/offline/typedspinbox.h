#pragma once

#include <QSpinBox>

class QLineEdit;

// A spin box whose field keeps what the user types: a plain spin box drops
// the keystroke that would pass its maximum (600 typed into 1 to 512 leaves
// 60) and a leading minus sign (-20 leaves the valid 20). The field's own
// range is set wide by its owner, who refuses what lies outside the real
// range; the arrows and Page keys still stop at `stepMaximum`. A minus sign
// before digits leaves the text unfinished (no value).
class TypedSpinBox : public QSpinBox
{
public:
    explicit TypedSpinBox(QWidget *parent = nullptr, int stepMaximum = 0);

    void setStepMaximum(int maximum) { m_stepMaximum = maximum; }
    int stepMaximum() const { return m_stepMaximum; }
    QLineEdit *editor() const { return lineEdit(); }

    // The typed text without prefix, suffix and surrounding blanks.
    QString cleanTextOf(const QString &input) const;
    static bool isNegativeText(const QString &text);

    QValidator::State validate(QString &input, int &position) const override;
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;

private:
    int m_stepMaximum;
};

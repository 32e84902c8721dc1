#include "typedspinbox.h"

#include <QLineEdit>
#include <QRegularExpression>

#include <algorithm>

TypedSpinBox::TypedSpinBox(QWidget *parent, int stepMaximum) : QSpinBox(parent), m_stepMaximum(stepMaximum) {}

QString TypedSpinBox::cleanTextOf(const QString &input) const
{
    QString text = input;
    if (!suffix().isEmpty() && text.endsWith(suffix()))
        text.chop(suffix().size());
    if (!prefix().isEmpty() && text.startsWith(prefix()))
        text.remove(0, prefix().size());
    return text.trimmed();
}

bool TypedSpinBox::isNegativeText(const QString &text)
{
    static const QRegularExpression negative(QStringLiteral("^-\\d*$"));
    return negative.match(text).hasMatch();
}

QValidator::State TypedSpinBox::validate(QString &input, int &position) const
{
    const QValidator::State state = QSpinBox::validate(input, position);
    if (state != QValidator::Invalid)
        return state;
    return isNegativeText(cleanTextOf(input)) ? QValidator::Intermediate : QValidator::Invalid;
}

void TypedSpinBox::stepBy(int steps)
{
    setValue(int(std::clamp<qint64>(qint64(value()) + steps, minimum(), m_stepMaximum)));
    selectAll();
}

QAbstractSpinBox::StepEnabled TypedSpinBox::stepEnabled() const
{
    StepEnabled enabled = QSpinBox::stepEnabled();
    if (value() >= m_stepMaximum)
        enabled &= ~StepUpEnabled;
    return enabled;
}

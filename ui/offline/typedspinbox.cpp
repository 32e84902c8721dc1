#include "typedspinbox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// A minus sign, with or without digits after it.
bool isNegativeText(const QString &text)
{
    static const QRegularExpression negative(QStringLiteral("^-\\d*$"));
    return negative.match(text).hasMatch();
}

} // namespace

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

bool TypedSpinBox::textChangesValue() const
{
    return takesItsText() && valueFromText(text()) != value();
}

QString TypedSpinBox::valueText() const
{
    if (!specialValueText().isEmpty() && value() == minimum())
        return specialValueText();
    return prefix() + textFromValue(value()) + suffix();
}

QValidator::State TypedSpinBox::validate(QString &input, int &position) const
{
    // The no-value entry's own text, as the field's line edit takes it:
    // typed back, it is the entry again (a plain spin box's check refuses
    // it, so the field would keep it without a value and put the last
    // number back when the user leaves it).
    if (!specialValueText().isEmpty() && input == specialValueText())
        return QValidator::Acceptable;
    const QString text = cleanTextOf(input);
    // The no-value entry is chosen by its own text or the arrows: its number
    // typed is a number below the row's range, kept as typed like any other,
    // never turned into "--" when the user leaves the field.
    if (!specialValueText().isEmpty() && text != specialValueText()) {
        bool isNumber = false;
        if (text.toInt(&isNumber) == minimum() && isNumber)
            return QValidator::Intermediate;
    }
    const QValidator::State state = QSpinBox::validate(input, position);
    if (state != QValidator::Invalid)
        return state;
    return isNegativeText(text) ? QValidator::Intermediate : QValidator::Invalid;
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

bool TypedSpinBox::putsLastValueBack(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusOut:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ActivationChange:
    case QEvent::LocaleChange:
        return true;
    case QEvent::KeyPress: {
        const int key = static_cast<const QKeyEvent *>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }
    default:
        return false;
    }
}

bool TypedSpinBox::event(QEvent *event)
{
    if (!putsLastValueBack(event) || takesItsText())
        return QSpinBox::event(event);
    return keepTypedTextThrough(event);
}

// The spin box's own handling runs (focus, cursor, selection, the event's
// acceptance), then the typed text is shown again. What it would announce
// meanwhile is its unchanged value (Enter announces it even so), which would
// tell owners a number the field no longer shows: its signals wait, and
// editingFinished follows once the text is back.
bool TypedSpinBox::keepTypedTextThrough(QEvent *event)
{
    const QString typed = lineEdit()->text();
    const int cursor = lineEdit()->cursorPosition();
    bool handled = false;
    {
        const QSignalBlocker quiet(this);
        handled = QSpinBox::event(event);
    }
    if (lineEdit()->text() != typed) {
        const QSignalBlocker quietEditor(lineEdit());
        lineEdit()->setText(typed);
        lineEdit()->setCursorPosition(cursor);
    }
    const bool enter = event->type() == QEvent::KeyPress;
    if (enter)
        selectAll();
    if (enter || event->type() == QEvent::FocusOut)
        Q_EMIT editingFinished();
    return handled;
}

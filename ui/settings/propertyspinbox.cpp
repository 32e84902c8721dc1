#include "propertyspinbox.h"

#include "typedspinbox.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <limits>

namespace {

// The field's own upper end: what a user can type, far above every range a
// property gives.
constexpr int kTypedMaximum = std::numeric_limits<int>::max();

} // namespace

PropertySpinBox::PropertySpinBox(QWidget *parent) : PropertyWidget(parent), m_spinBox(new TypedSpinBox(this))
{
    m_spinBox->setObjectName(QStringLiteral("spinBoxProperty"));
    m_spinBox->setMinimumSize(kEditorWidth, kEditorHeight);
    m_spinBox->setFrame(false);
    m_spinBox->setCursor(Qt::ArrowCursor);
    m_spinBox->setKeyboardTracking(true);
    m_spinBox->setRange(0, 0);
    setFixedHeight(kRowHeight);
    buildRow(m_spinBox, m_spinBox, true);
    filterWheel(m_spinBox);
    connect(m_spinBox, &QSpinBox::valueChanged, this, &PropertySpinBox::onValueChanged);
    // What the user types and the spin box does not tell (a text it keeps
    // without taking it as its value, or a number typed back to the value it
    // holds) is reported here, so the page always holds what the field shows.
    connect(m_spinBox->editor(), &QLineEdit::textEdited, this, &PropertySpinBox::onTextTyped);
}

PropertySpinBox::~PropertySpinBox() = default;

// Multiplies before it divides and truncates toward zero; a maximum of 0 has
// no share to show, so every value is 0 %.
int PropertySpinBox::toPercent(int deviceValue) const
{
    if (m_maximum == 0)
        return 0;
    return int(qint64(deviceValue) * 100 / m_maximum);
}

int PropertySpinBox::toDevice(int percent) const
{
    return int(qint64(percent) * m_maximum / 100);
}

int PropertySpinBox::shownMinimum() const
{
    return m_percent ? 0 : m_minimum;
}

int PropertySpinBox::shownMaximum() const
{
    return m_percent ? 100 : m_maximum;
}

// Clamped to the row's range, as a plain spin box would: the program's
// values are never refused.
int PropertySpinBox::shownFor(int deviceValue) const
{
    const int shown = m_percent ? toPercent(deviceValue) : deviceValue;
    return std::clamp(shown, m_spinBox->minimum(), std::max(m_spinBox->minimum(), shownMaximum()));
}

bool PropertySpinBox::showsSpecial() const
{
    return !m_spinBox->specialValueText().isEmpty() && m_spinBox->value() == m_spinBox->minimum();
}

bool PropertySpinBox::holdsNoValue() const
{
    return m_storedValue < m_minimum && !m_spinBox->specialValueText().isEmpty();
}

// The "--" entry stands for one below the stored minimum, in either mode.
int PropertySpinBox::storedFromShown() const
{
    if (showsSpecial())
        return m_minimum - 1;
    return m_percent ? toDevice(m_spinBox->value()) : m_spinBox->value();
}

void PropertySpinBox::setRange(int minimum, int maximum, bool percent)
{
    m_minimum = minimum;
    m_maximum = maximum;
    m_percent = percent;
    const QSignalBlocker blocker(m_spinBox);
    const int lowest = percent ? 0 : minimum;
    m_spinBox->setRange(m_spinBox->specialValueText().isEmpty() ? lowest : lowest - 1, kTypedMaximum);
    m_spinBox->setStepMaximum(shownMaximum());
    m_spinBox->setSuffix(percent ? kPercentSuffix : QString());
}

void PropertySpinBox::setValue(int value)
{
    {
        const QSignalBlocker blocker(m_spinBox);
        m_spinBox->setValue(shownFor(value));
    }
    m_storedValue = storedFromShown();
    m_toldText = m_spinBox->valueText();
    setModified(false);
}

void PropertySpinBox::setValue(const QString &value)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    if (ok) {
        setValue(number);
        return;
    }
    setSpecialValue(kNoValueText);
    {
        const QSignalBlocker blocker(m_spinBox);
        m_spinBox->setValue(m_spinBox->minimum());
    }
    m_storedValue = storedFromShown();
    m_toldText = m_spinBox->valueText();
    setModified(false);
}

void PropertySpinBox::setSpecialValue(const QString &text)
{
    if (!m_spinBox->specialValueText().isEmpty())
        return;
    const QSignalBlocker blocker(m_spinBox);
    m_spinBox->setMinimum(shownMinimum() - 1);
    m_spinBox->setSpecialValueText(text);
}

void PropertySpinBox::clearSpecialValue()
{
    if (m_spinBox->specialValueText().isEmpty())
        return;
    const QSignalBlocker blocker(m_spinBox);
    m_spinBox->setMinimum(shownMinimum());
    m_spinBox->setSpecialValueText(QString());
}

void PropertySpinBox::setEditorToolTip(const QString &text)
{
    m_spinBox->setToolTip(text);
}

void PropertySpinBox::setReadOnly(bool readOnly)
{
    m_spinBox->setEnabled(!readOnly);
}

// The value as the field writes it once the user leaves it ("7" for a typed
// "+7" or "007"): the page holds what the field goes on showing.
void PropertySpinBox::onValueChanged()
{
    tell(m_spinBox->valueText());
}

void PropertySpinBox::onTextTyped()
{
    // onValueChanged follows and tells it.
    if (m_spinBox->textChangesValue())
        return;
    if (m_spinBox->takesItsText()) {
        const QString text = m_spinBox->valueText();
        if (text != m_toldText)
            tell(text);
        return;
    }
    // Kept as typed.
    const QString typed = m_spinBox->cleanTextOf(m_spinBox->text());
    if (typed != m_toldText)
        tell(typed);
}

void PropertySpinBox::tell(const QString &text)
{
    m_toldText = text;
    if (takeBackNoValue(text, holdsNoValue()))
        return;
    setModified(true);
    Q_EMIT valueModified(m_propertyName, text);
}

void PropertySpinBox::onApply()
{
    m_storedValue = storedFromShown();
    setModified(false);
    if (m_storedValue >= m_minimum)
        clearSpecialValue();
    m_toldText = m_spinBox->valueText();
}

void PropertySpinBox::onReset()
{
    {
        const QSignalBlocker blocker(m_spinBox);
        if (holdsNoValue())
            m_spinBox->setValue(m_spinBox->minimum());
        else
            m_spinBox->setValue(shownFor(m_storedValue));
    }
    m_toldText = m_spinBox->valueText();
    setModified(false);
}

void PropertySpinBox::onUndo()
{
    onReset();
    Q_EMIT valueReset(m_propertyName);
}

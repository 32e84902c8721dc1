#include "propertylineedit.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

PropertyLineEdit::PropertyLineEdit(QWidget *parent) : PropertyWidget(parent), m_lineEdit(new QLineEdit(this))
{
    m_lineEdit->setObjectName(QStringLiteral("lineEditProperty"));
    m_lineEdit->setMinimumSize(kEditorWidth, kEditorHeight);
    m_lineEdit->setMaxLength(kMaxLength);
    resize(kInitialWidth, kRowHeight);
    setMinimumSize(kMinimumWidth, kRowHeight);
    buildRow(m_lineEdit, m_lineEdit, true);
    connect(m_lineEdit, &QLineEdit::textEdited, this, &PropertyLineEdit::onTextChanged);
}

PropertyLineEdit::~PropertyLineEdit() = default;

void PropertyLineEdit::setValidatorExpression(const QRegularExpression &expression)
{
    delete m_validator;
    m_validator = new QRegularExpressionValidator(expression, this);
}

bool PropertyLineEdit::isRefused(const QString &text) const
{
    if (!m_validator)
        return false;
    QString copy = text;
    int position = int(copy.size());
    return m_validator->validate(copy, position) == QValidator::Invalid;
}

void PropertyLineEdit::setValue(const QString &value)
{
    {
        const QSignalBlocker blocker(m_lineEdit);
        m_lineEdit->setText(value);
    }
    m_storedText = value;
    hideUndo();
}

void PropertyLineEdit::setEditorToolTip(const QString &text)
{
    m_lineEdit->setToolTip(text);
}

void PropertyLineEdit::setReadOnly(bool readOnly)
{
    m_lineEdit->setEnabled(!readOnly);
}

void PropertyLineEdit::onTextChanged()
{
    const QString text = m_lineEdit->text();
    if (takeBackNoValue(text, m_storedText == kNoValueText))
        return;
    setModified(true);
    Q_EMIT valueModified(m_propertyName, text);
    if (isRefused(text))
        Q_EMIT valueRefused(m_propertyName, text);
}

void PropertyLineEdit::onApply()
{
    m_storedText = m_lineEdit->text();
    setModified(false);
}

void PropertyLineEdit::onReset()
{
    m_lineEdit->setText(m_storedText);
    setModified(false);
}

void PropertyLineEdit::onUndo()
{
    onReset();
    Q_EMIT valueReset(m_propertyName);
}

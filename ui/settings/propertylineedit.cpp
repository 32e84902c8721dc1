/*
 * Holds a text property. setValue shows and stores the text with signals blocked, and textEdited
 * reports only typing. Apply stores the current text, and reset or undo show the stored text
 * again. showWrittenText replaces the shown text without touching the stored one.
 */
#include "propertylineedit.h"

#include <QLineEdit>
#include <QSignalBlocker>

PropertyLineEdit::PropertyLineEdit(QWidget *parent) : PropertyWidget(parent), m_lineEdit(new QLineEdit(this))
{
    m_lineEdit->setObjectName(QStringLiteral("lineEditProperty"));
    m_lineEdit->setMinimumSize(kEditorWidth, kEditorHeight);
    m_lineEdit->setMaxLength(kMaxLength);
    resize(kInitialWidth, kRowHeight);
    setMinimumSize(kMinimumWidth, kRowHeight);
    buildRow(m_lineEdit, m_lineEdit, true);
    // textEdited, unlike textChanged, is not emitted by setText, so the unblocked setText in
    // onReset reports nothing.
    connect(m_lineEdit, &QLineEdit::textEdited, this, &PropertyLineEdit::onTextChanged);
}

PropertyLineEdit::~PropertyLineEdit() = default;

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
    // The second argument tells whether the row was loaded as "--"; a true result returns before
    // anything is marked modified or reported.
    if (takeBackNoValue(text, m_storedText == kNoValueText))
        return;
    setModified(true);
    Q_EMIT valueModified(m_propertyName, text);
}

void PropertyLineEdit::showWrittenText(const QString &text)
{
    const QSignalBlocker blocker(m_lineEdit);
    m_lineEdit->setText(text);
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

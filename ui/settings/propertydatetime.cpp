/*
 * Edits a date and time held as a QDateTime. setValue parses text into the stored value. User
 * edits mark the row modified and report the value back as text. Apply stores the editor's value,
 * and reset or undo show the stored one again.
 */
#include "propertydatetime.h"

#include <QDateTimeEdit>
#include <QSignalBlocker>

PropertyDateTime::PropertyDateTime(QWidget *parent) : PropertyWidget(parent), m_editor(new QDateTimeEdit(this))
{
    m_editor->setObjectName(QStringLiteral("dateTimeProperty"));
    m_editor->setMinimumSize(kEditorWidth, kEditorHeight);
    setFixedHeight(kRowHeight);
    buildRow(m_editor, m_editor, true);
    connect(m_editor, &QDateTimeEdit::dateTimeChanged, this, &PropertyDateTime::onValueChanged);
}

PropertyDateTime::~PropertyDateTime() = default;

// An unreadable text gives an invalid value, which the editor ignores.
void PropertyDateTime::setValue(const QString &value)
{
    // Qt::TextDate is the same form onValueChanged writes, so a value this row reported parses
    // back.
    m_stored = QDateTime::fromString(value, Qt::TextDate);
    const QSignalBlocker blocker(m_editor);
    if (m_stored.isValid())
        m_editor->setDateTime(m_stored);
}

void PropertyDateTime::setReadOnly(bool readOnly)
{
    m_editor->setEnabled(!readOnly);
}

void PropertyDateTime::onValueChanged()
{
    setModified(true);
    Q_EMIT valueModified(m_propertyName, m_editor->dateTime().toString(Qt::TextDate));
}

void PropertyDateTime::onApply()
{
    m_stored = m_editor->dateTime();
    setModified(false);
}

void PropertyDateTime::onReset()
{
    {
        const QSignalBlocker blocker(m_editor);
        // After an unreadable setValue the stored value is invalid, so reset leaves the editor's
        // last value in place.
        if (m_stored.isValid())
            m_editor->setDateTime(m_stored);
    }
    setModified(false);
}

void PropertyDateTime::onUndo()
{
    onReset();
    Q_EMIT valueReset(m_propertyName);
}

/*
 * Shows a read-only value as a selectable label beside the name label, built with no modified
 * target and no undo button, so nothing it shows is ever reported or marked modified.
 */
#include "propertytext.h"

#include <QLabel>

PropertyText::PropertyText(QWidget *parent) : PropertyWidget(parent), m_valueLabel(new QLabel(QStringLiteral("0"), this))
{
    m_valueLabel->setObjectName(QStringLiteral("labelValue"));
    m_valueLabel->setMinimumSize(kValueWidth, kLabelHeight);
    m_valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setMinimumSize(kMinimumWidth, kRowHeight);
    buildRow(m_valueLabel, nullptr, false);
}

PropertyText::~PropertyText() = default;

void PropertyText::setPropertyName(const QString &name)
{
    m_label->setText(name);
}

void PropertyText::setValue(const QString &value)
{
    m_valueLabel->setText(value);
}

void PropertyText::setEditorToolTip(const QString &text)
{
    m_valueLabel->setToolTip(text);
}

void PropertyText::setPlaceholder(bool placeholder)
{
    // The style sheet reads a dynamic property only when it polishes the widget, so the label is
    // repolished for the grey to appear or go.
    m_valueLabel->setProperty(kPlaceholderProperty.toLatin1().constData(), placeholder);
    repolish(m_valueLabel);
}

QString PropertyText::value() const
{
    return m_valueLabel->text();
}

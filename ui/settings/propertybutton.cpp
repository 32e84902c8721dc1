/*
 * Builds a settings row with one fixed-size push button and turns its clicks into
 * signalButtonClicked, carrying the id given by setButtonId, which is -1 until set.
 */
#include "propertybutton.h"

#include <QPushButton>

PropertyButton::PropertyButton(QWidget *parent)
    : PropertyWidget(parent), m_button(new QPushButton(QStringLiteral("PushButton"), this))
{
    m_button->setFixedSize(kButtonWidth, kEditorHeight);
    setMinimumHeight(kRowHeight);
    setMaximumHeight(kMaximumHeight);
    buildRow(m_button, nullptr, false);
    connect(m_button, &QPushButton::clicked, this, &PropertyButton::handleButtonClicked);
}

PropertyButton::~PropertyButton() = default;

void PropertyButton::setPropertyName(const QString &name)
{
    PropertyWidget::setPropertyName(name);
    // The property name doubles as the button's tooltip until setEditorToolTip replaces it.
    m_button->setToolTip(name);
}

void PropertyButton::setEditorToolTip(const QString &text)
{
    m_button->setToolTip(text);
}

void PropertyButton::setButtonText(const QString &text)
{
    m_button->setText(text);
}

void PropertyButton::handleButtonClicked(bool)
{
    Q_EMIT signalButtonClicked(m_buttonId);
}

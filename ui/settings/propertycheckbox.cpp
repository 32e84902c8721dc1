#include "propertycheckbox.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSignalBlocker>

PropertyCheckBox::PropertyCheckBox(QWidget *parent) : PropertyWidget(parent), m_checkBox(new QCheckBox(this))
{
    m_checkBox->setObjectName(QStringLiteral("checkBoxProperty"));
    m_checkBox->setMinimumSize(20, kLabelHeight);
    m_checkBox->setIconSize(QSize(kIconSize, kIconSize));
    m_checkBox->setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(kRowHeight);
    setMaximumWidth(kMaximumWidth);
    QHBoxLayout *layout = buildRow(m_checkBox, m_checkBox, true);
    // The undo button sits past the check box, where other rows end their
    // editors.
    layout->insertSpacing(layout->indexOf(m_checkBox) + 1, kUndoOffset - kUndoGap);
    // Qt 6.4 has no checkStateChanged: stateChanged carries the same state.
    connect(m_checkBox, &QCheckBox::stateChanged, this,
            [this](int state) { onCheckStateChanged(Qt::CheckState(state)); });
}

PropertyCheckBox::~PropertyCheckBox() = default;

void PropertyCheckBox::setValue(const QString &value)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    if (ok) {
        const QSignalBlocker blocker(m_checkBox);
        m_checkBox->setChecked(number > 0);
        m_storedState = number > 0;
    }
    setModified(false);
}

void PropertyCheckBox::setEditorToolTip(const QString &text)
{
    m_checkBox->setToolTip(text);
}

void PropertyCheckBox::onCheckStateChanged(Qt::CheckState)
{
    setModified(true);
    Q_EMIT valueModified(m_propertyName, m_checkBox->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void PropertyCheckBox::onApply()
{
    m_storedState = m_checkBox->isChecked();
    setModified(false);
}

void PropertyCheckBox::onReset()
{
    {
        const QSignalBlocker blocker(m_checkBox);
        m_checkBox->setChecked(m_storedState);
    }
    setModified(false);
}

void PropertyCheckBox::onUndo()
{
    onReset();
    Q_EMIT valueReset(m_propertyName);
}

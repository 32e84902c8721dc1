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

// Shows a state without reporting it; only the unknown state needs the
// box's third state.
void PropertyCheckBox::showState(Qt::CheckState state)
{
    const QSignalBlocker blocker(m_checkBox);
    m_checkBox->setTristate(state == Qt::PartiallyChecked);
    m_checkBox->setCheckState(state);
}

void PropertyCheckBox::setValue(const QString &value)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    m_storedState = !ok ? Qt::PartiallyChecked : number > 0 ? Qt::Checked : Qt::Unchecked;
    showState(m_storedState);
    setModified(false);
}

void PropertyCheckBox::setEditorToolTip(const QString &text)
{
    m_checkBox->setToolTip(text);
}

void PropertyCheckBox::onCheckStateChanged(Qt::CheckState state)
{
    // A click on the partly checked box chose a value: the box goes back
    // to two states.
    if (state != Qt::PartiallyChecked && m_checkBox->isTristate()) {
        const QSignalBlocker blocker(m_checkBox);
        m_checkBox->setTristate(false);
    }
    setModified(true);
    Q_EMIT valueModified(m_propertyName, m_checkBox->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void PropertyCheckBox::onApply()
{
    m_storedState = m_checkBox->checkState();
    setModified(false);
}

void PropertyCheckBox::onReset()
{
    showState(m_storedState);
    setModified(false);
}

void PropertyCheckBox::onUndo()
{
    onReset();
    Q_EMIT valueReset(m_propertyName);
}

/*
 * Keeps a list editor in step with a stored index. setValue and setItems record the index the
 * program shows. A user selection marks the row modified and reports the current text. Apply takes
 * the current index as stored, and reset or undo return to it. Each change made by the program
 * runs under a QSignalBlocker, so only user choices reach onSelectionChanged.
 */
#include "propertycombobox.h"

#include <QComboBox>
#include <QListView>
#include <QSignalBlocker>
#include <QStandardItemModel>

PropertyComboBox::PropertyComboBox(QWidget *parent) : PropertyWidget(parent), m_comboBox(new QComboBox(this))
{
    m_comboBox->setObjectName(QStringLiteral("comboBoxProperty"));
    m_comboBox->setMinimumSize(kEditorWidth, kEditorHeight);
    m_comboBox->setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(kRowHeight);
    usePlainPopup(m_comboBox);
    buildRow(m_comboBox, m_comboBox, true);
    filterWheel(m_comboBox);
    connect(m_comboBox, &QComboBox::currentIndexChanged, this, &PropertyComboBox::onSelectionChanged);
}

PropertyComboBox::~PropertyComboBox() = default;

void PropertyComboBox::usePlainPopup(QComboBox *comboBox)
{
    // The flags go on the view's window, the popup container, making it a frameless popup with no
    // drop shadow.
    comboBox->setView(new QListView(comboBox));
    comboBox->view()->window()->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint
                                               | Qt::NoDropShadowWindowHint);
}

void PropertyComboBox::setItems(const QStringList &items)
{
    {
        // Blocked so that refilling the list, which moves the current index, does not count as a
        // user selection.
        const QSignalBlocker blocker(m_comboBox);
        m_comboBox->clear();
        m_comboBox->addItems(items);
    }
    hideUndo();
    // After addItems the current index is 0 for a non-empty list or -1 for an empty one, and that
    // becomes the index reset returns to.
    m_storedIndex = m_comboBox->currentIndex();
}

// Neither selectable nor enabled, so neither the popup nor the arrow keys
// can choose it; the program can still make it current.
void PropertyComboBox::addPlaceholderItem(const QString &text)
{
    // An exact, case-sensitive match skips the insert, so calling this twice adds the placeholder
    // once.
    if (m_comboBox->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
        return;
    const QSignalBlocker blocker(m_comboBox);
    m_comboBox->insertItem(0, text);
    // The flags are cleared only when the model is a QStandardItemModel; with any other model the
    // placeholder stays choosable.
    if (auto *model = qobject_cast<QStandardItemModel *>(m_comboBox->model())) {
        QStandardItem *item = model->item(0);
        item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    }
}

void PropertyComboBox::setValue(const QString &value)
{
    // MatchFixedString compares without regard to case unless MatchCaseSensitive is added, so "on"
    // finds an item "On".
    int index = m_comboBox->findText(value, Qt::MatchFixedString);
    // A value the list lacks shows the placeholder entry where there is
    // one, rather than the entry of the device shown before.
    if (index < 0)
        index = m_comboBox->findText(kNoValueText, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    // With neither the value nor a placeholder in the list, the box keeps its current entry and
    // its stored index.
    if (index < 0)
        return;
    {
        const QSignalBlocker blocker(m_comboBox);
        m_comboBox->setCurrentIndex(index);
    }
    m_storedIndex = index;
    hideUndo();
}

void PropertyComboBox::setEditorToolTip(const QString &text)
{
    m_comboBox->setToolTip(text);
}

void PropertyComboBox::setReadOnly(bool readOnly)
{
    m_comboBox->setEnabled(!readOnly);
}

void PropertyComboBox::onSelectionChanged()
{
    setModified(true);
    // Reports the visible text rather than the index, which is the same form setValue looks up.
    Q_EMIT valueModified(m_propertyName, m_comboBox->currentText());
}

void PropertyComboBox::onApply()
{
    m_storedIndex = m_comboBox->currentIndex();
    setModified(false);
}

void PropertyComboBox::onReset()
{
    {
        const QSignalBlocker blocker(m_comboBox);
        // Blocked so that returning to the stored entry emits no valueModified.
        m_comboBox->setCurrentIndex(m_storedIndex);
    }
    setModified(false);
}

void PropertyComboBox::onUndo()
{
    // Undo is a reset followed by a valueReset that names this property.
    onReset();
    Q_EMIT valueReset(m_propertyName);
}

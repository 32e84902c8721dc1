/*
 * Fills a combo box with the catalogue's profile names in name order, each item carrying its
 * profile index as item data. setValue finds the item whose data equals the given index, and a
 * user choice reports that index as text. As in the other rows, apply takes the current position
 * as stored, and reset and undo return to it. Program changes are made with signals blocked.
 */
#include "propertyfixturetype.h"

#include "colorprofilecatalog.h"
#include "propertycombobox.h"

#include <QComboBox>
#include <QLabel>
#include <QMap>
#include <QSignalBlocker>

PropertyFixtureType::PropertyFixtureType(QWidget *parent) : PropertyWidget(parent), m_comboBox(new QComboBox(this))
{
    m_comboBox->setObjectName(QStringLiteral("comboBoxProperty"));
    m_comboBox->setMinimumSize(kEditorWidth, kEditorHeight);
    m_comboBox->setFocusPolicy(Qt::StrongFocus);
    resize(kRowWidth, kRowHeight);
    setMinimumHeight(kRowHeight);
    buildRow(m_comboBox, m_comboBox, true);
    filterWheel(m_comboBox);
    m_label->setText(kLabel);

    // A later index with the same name replaces the earlier one; QMap keeps
    // the names in case-sensitive order.
    QMap<QString, int> byName;
    // Indices listed in kHiddenProfiles are dropped here. A device set to one of them therefore
    // finds no item in setValue and keeps the entry already shown.
    for (int index : ColorProfileCatalog::profileIndices(false)) {
        if (!kHiddenProfiles.contains(index))
            byName.insert(ColorProfileCatalog::profileName(index), index);
    }
    for (auto entry = byName.cbegin(); entry != byName.cend(); ++entry)
        m_comboBox->addItem(entry.key(), entry.value());

    connect(m_comboBox, &QComboBox::currentIndexChanged, this, &PropertyFixtureType::onSelectionChanged);
    PropertyComboBox::usePlainPopup(m_comboBox);
}

PropertyFixtureType::~PropertyFixtureType() = default;

void PropertyFixtureType::setPropertyName(const QString &name)
{
    m_propertyName = name;
}

QList<int> PropertyFixtureType::listedIndices() const
{
    QList<int> indices;
    for (int i = 0; i < m_comboBox->count(); ++i)
        indices.append(m_comboBox->itemData(i).toInt());
    return indices;
}

void PropertyFixtureType::setValue(const QString &value)
{
    bool ok = false;
    // A value that is not an integer, such as "--", gives ok false and leaves the row unchanged.
    const int profile = value.toInt(&ok);
    const int position = ok ? m_comboBox->findData(profile) : -1;
    if (position < 0)
        return;
    {
        const QSignalBlocker blocker(m_comboBox);
        m_comboBox->setCurrentIndex(position);
    }
    m_storedIndex = position;
    hideUndo();
}

void PropertyFixtureType::setEditorToolTip(const QString &text)
{
    m_comboBox->setToolTip(text);
}

void PropertyFixtureType::onSelectionChanged()
{
    setModified(true);
    // Reports the item's data, the catalogue index, not its position; because names are sorted,
    // position and index can differ.
    Q_EMIT valueModified(m_propertyName, QString::number(m_comboBox->currentData().toInt()));
}

void PropertyFixtureType::onApply()
{
    m_storedIndex = m_comboBox->currentIndex();
    setModified(false);
}

void PropertyFixtureType::onReset()
{
    {
        const QSignalBlocker blocker(m_comboBox);
        m_comboBox->setCurrentIndex(m_storedIndex);
    }
    setModified(false);
}

void PropertyFixtureType::onUndo()
{
    onReset();
    Q_EMIT valueReset(m_propertyName);
}

/*
 * Builds the sorting-defaults page on top of PreferenceDialog: two combo boxes whose entries carry
 * a device-tree role as item data, and a pair of radio buttons for the direction. Callers fill it
 * with the set methods and read the choice back with the get methods and isAscending. The setters
 * only move the widgets, and the getters return whatever the user left selected.
 */
#include "sortingdefaultsdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int kLabelWidth = 145;
constexpr int kComboMinimumWidth = 125;
constexpr int kRadioHeight = 32;

// Pairs an entry's untranslated text with the role stored as its item data. roleCombo translates
// the text, so setters and getters match on the role, never on the text.
struct RoleEntry
{
    const char *text;
    int role;
};

// Device-tree roles (user role + n) offered for each kind of row.
constexpr RoleEntry kEthernetRoles[] = {{"IP Address", 265}, {"Name", 0}, {"Serial", 266}, {"Type", 257}};
constexpr RoleEntry kFixtureRoles[] = {{"DMX", 267}, {"Serial", 266}, {"Name/Type", 0}, {"Location", 268}};

QLabel *rowLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFixedWidth(kLabelWidth);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// The array size is deduced from the reference, so each role table brings its own entry count.
template <size_t N>
QComboBox *roleCombo(const RoleEntry (&entries)[N], const QString &name, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setMinimumWidth(kComboMinimumWidth);
    combo->setFixedHeight(PreferenceDialog::kControlHeight);
    for (const RoleEntry &entry : entries)
        combo->addItem(SortingDefaultsDialog::tr(entry.text), entry.role);
    return combo;
}

void selectRole(QComboBox *combo, int role)
{
    // addItem stored each role under Qt::UserRole, so this searches the roles themselves and needs
    // an exact match.
    const int index = combo->findData(role, Qt::UserRole, Qt::MatchExactly);
    if (index < 0)
        return;
    // Blocking the combo keeps currentIndexChanged from firing, so filling the dialog from stored
    // settings does not look like a choice the user made.
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(index);
}

} // namespace

SortingDefaultsDialog::SortingDefaultsDialog(QWidget *parent)
    : PreferenceDialog(tr("Sorting Defaults"), parent)
    , m_ethernet(roleCombo(kEthernetRoles, QStringLiteral("comboBoxEthernet"), this))
    , m_fixtures(roleCombo(kFixtureRoles, QStringLiteral("comboBoxFixtures"), this))
    , m_ascending(new QRadioButton(tr("Ascending")))
    , m_descending(new QRadioButton(tr("Descending")))
{
    pageLayout()->addWidget(new QLabel(tr("Default sorting options at start up."), this));
    auto *grid = new QGridLayout;
    grid->addWidget(rowLabel(tr("Ethernet"), this), 0, 0);
    grid->addWidget(m_ethernet, 0, 1);
    grid->addWidget(rowLabel(tr("Fixtures"), this), 1, 0);
    grid->addWidget(m_fixtures, 1, 1);
    grid->addWidget(rowLabel(tr("Default sort order"), this), 2, 0);
    auto *group = new QGroupBox(this);
    auto *groupLayout = new QVBoxLayout(group);
    m_ascending->setObjectName(QStringLiteral("radioButtonAscending"));
    m_descending->setObjectName(QStringLiteral("radioButtonDescending"));
    m_ascending->setFixedHeight(kRadioHeight);
    m_descending->setFixedHeight(kRadioHeight);
    // Adding the buttons to the group box's layout makes the box their parent. Sharing that parent
    // makes them auto-exclusive, so checking one unchecks the other.
    groupLayout->addWidget(m_ascending);
    groupLayout->addWidget(m_descending);
    grid->addWidget(group, 2, 1);
    pageLayout()->addLayout(grid);
    finishLayout();
    buttonBox()->setFocus();
}

void SortingDefaultsDialog::setEthernetRole(int role)
{
    selectRole(m_ethernet, role);
}

void SortingDefaultsDialog::setFixtureRole(int role)
{
    selectRole(m_fixtures, role);
}

int SortingDefaultsDialog::getEthernetRole() const
{
    return m_ethernet->currentData().toInt();
}

int SortingDefaultsDialog::getFixtureRole() const
{
    return m_fixtures->currentData().toInt();
}

void SortingDefaultsDialog::setAscending(bool ascending)
{
    (ascending ? m_ascending : m_descending)->setChecked(true);
}

bool SortingDefaultsDialog::isAscending() const
{
    // Neither button is checked until setAscending is called, so a dialog never given a direction
    // reports descending here.
    return m_ascending->isChecked();
}

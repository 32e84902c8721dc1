/*
 * Builds one filter row (a remove box, the role's label and a combo of values) and reports changes
 * as signals that carry the row's role. setValues replaces the combo's items from strings. For the
 * type and state roles each string is parsed as an integer and shown under its kind or state name,
 * with the number as the item's data; for the firmware role the text is both label and data.
 * Filling and clearSelection run with the combo's signals blocked, so neither emits
 * signalFilterChanged. Each toggle of the remove box emits signalFilterRemoved.
 */
#include "filterwidget.h"

#include "deviceitem.h"
#include "solvaneresources.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QSignalBlocker>

namespace {

constexpr QSize kInitialSize(363, 48);
constexpr QMargins kMargins(22, 6, 13, 6);
constexpr QSize kRemoveBoxSize(15, 15);
constexpr QSize kGap(10, 20);
constexpr QSize kComboMinimum(186, 36);

// The texts of the kinds and states a row can filter on.
QString kindName(int kind)
{
    // Any other kind gives an empty name, which addValue takes as a value to skip.
    switch (kind) {
    case DeviceItemType::Network:
        return QStringLiteral("Networks");
    case DeviceItemType::DataSupply:
        return QStringLiteral("Ethernet Devices");
    case DeviceItemType::Port:
        return QStringLiteral("Ports");
    case DeviceItemType::Fixture:
        return QStringLiteral("Fixtures");
    default:
        return {};
    }
}

QString stateName(int state)
{
    // Only these two states get a name, so values of any other state are never offered in the
    // combo.
    switch (state) {
    case DeviceState::NotRead:
        return QStringLiteral("Configurable");
    case DeviceState::NotConfigurable:
        return QStringLiteral("Not configurable");
    default:
        return {};
    }
}

} // namespace

FilterWidget::FilterWidget(QWidget *parent, int role)
    : QWidget(parent)
    , m_checkBoxRemove(new QCheckBox(this))
    , m_labelFilterType(new QLabel(this))
    , m_comboBoxFilterValues(new QComboBox(this))
    , m_role(role)
{
    registerSolvaneResources();
    buildForm();
    // roleName is empty for a role it does not know, which leaves the label blank.
    m_labelFilterType->setText(roleName(role));
    connect(m_checkBoxRemove, &QCheckBox::toggled, this, &FilterWidget::onRemove);
    connect(m_comboBoxFilterValues, &QComboBox::currentIndexChanged, this, &FilterWidget::onSelection);
    // The combo's default view is replaced by a QListView. The flags go on the window that holds
    // the view, which exists only after setView has placed it there.
    auto *list = new QListView(m_comboBoxFilterValues);
    m_comboBoxFilterValues->setView(list);
    list->window()->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
}

void FilterWidget::buildForm()
{
    resize(kInitialSize);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setWindowTitle(QStringLiteral("Form"));

    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(kMargins);

    m_checkBoxRemove->setObjectName(QStringLiteral("checkBoxRemove"));
    m_checkBoxRemove->setFixedSize(kRemoveBoxSize);
    layout->addWidget(m_checkBoxRemove);
    layout->addSpacerItem(new QSpacerItem(kGap.width(), kGap.height(), QSizePolicy::Fixed));

    m_labelFilterType->setObjectName(QStringLiteral("labelFilterType"));
    m_labelFilterType->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    layout->addWidget(m_labelFilterType);
    layout->addSpacerItem(new QSpacerItem(kGap.width(), kGap.height(), QSizePolicy::Fixed));

    m_comboBoxFilterValues->setObjectName(QStringLiteral("comboBoxFilterValues"));
    m_comboBoxFilterValues->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_comboBoxFilterValues->setMinimumSize(kComboMinimum);
    // The maximum height equals the 36 px minimum, so the combo keeps that height whatever the
    // layout offers.
    m_comboBoxFilterValues->setMaximumHeight(kComboMinimum.height());
    // The width grows to fit the longest value and never drops below the 186 px minimum.
    m_comboBoxFilterValues->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    layout->addWidget(m_comboBoxFilterValues);
}

QString FilterWidget::roleName(int role)
{
    switch (role) {
    case ItemTypeRole:
        return QStringLiteral("Device type");
    case DeviceStateRole:
        return QStringLiteral("Device state");
    case FirmwareVersionRole:
        return QStringLiteral("Firmware version");
    default:
        return {};
    }
}

// ------------------------------------------------------------------ values

void FilterWidget::addValue(const QString &text)
{
    bool ok = false;
    switch (m_role) {
    case ItemTypeRole:
    case DeviceStateRole: {
        // toInt fails on text that is not a number. For example, "3" gives 3 and is added only if
        // its name is not empty, while "abc", or a number without a name, is dropped silently.
        const int value = text.toInt(&ok);
        const QString name = m_role == ItemTypeRole ? kindName(value) : stateName(value);
        if (ok && !name.isEmpty())
            m_comboBoxFilterValues->addItem(name, value);
        break;
    }
    case FirmwareVersionRole:
        // The firmware text is both the label and the data, so the filter value is the string
        // itself.
        m_comboBoxFilterValues->addItem(text, text);
        break;
    default:
        break;
    }
}

void FilterWidget::setValues(const QStringList &values)
{
    m_values = values;
    // Clearing and adding items move the current index, which would emit signalFilterChanged; the
    // blocker keeps the refill silent.
    const QSignalBlocker blocker(m_comboBoxFilterValues);
    m_comboBoxFilterValues->clear();
    m_comboBoxFilterValues->setPlaceholderText(kPlaceholder);
    for (const QString &text : values)
        addValue(text);
    // Adding to an empty combo selects the first item. Resetting to -1 leaves no value chosen and
    // shows the placeholder instead.
    m_comboBoxFilterValues->setCurrentIndex(-1);
}

int FilterWidget::currentIndex() const
{
    // -1 while no value is chosen.
    return m_comboBoxFilterValues->currentIndex();
}

void FilterWidget::clearSelection()
{
    const QSignalBlocker blocker(m_comboBoxFilterValues);
    m_comboBoxFilterValues->setCurrentIndex(-1);
}

// ------------------------------------------------------------------ user

void FilterWidget::onRemove()
{
    Q_EMIT signalFilterRemoved(m_role);
}

void FilterWidget::onSelection(int)
{
    // The index argument is ignored. The current item's data is sent: an int for type and state, a
    // string for firmware.
    Q_EMIT signalFilterChanged(m_role, m_comboBoxFilterValues->currentData());
}

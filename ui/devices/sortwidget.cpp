/*
 * Builds the sort row above the device tree and turns its controls into sort signals. buildForm
 * lays out the order check box, the "Sort by" menu button with an Ethernet and a Fixtures submenu,
 * and the result label. Each submenu action goes through chooseEthernet or chooseFixture, which
 * emit signalSortRoleChanged with the kind and role and then refresh the texts. The check box
 * drives signalSortOrderChanged and its tooltip. setSortRoles and setSortAscending let the owner
 * restore a saved state through the same signals. m_ethernetSortText and m_fixtureSortText hold
 * the shown choice that updateSortTexts writes into the button and submenu titles.
 */
#include "sortwidget.h"

#include "deviceitem.h"
#include "solvaneresources.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>

namespace {

// The row keeps a fixed height of 24; the initial width is only the starting size.
constexpr QSize kInitialSize(396, 24);
constexpr int kHeight = 24;
constexpr QMargins kMargins(5, 0, 6, 0);
constexpr QSize kCheckBoxSize(16, 16);
constexpr QSize kGap(11, 20);
constexpr QSize kMenuButtonMinimum(250, 24);
constexpr QSize kMenuButtonBase(100, 0);
constexpr QSize kSpacer(40, 20);

const QString kAscendingTip = QStringLiteral("Sort Ascending");
const QString kDescendingTip = QStringLiteral("Sort Descending");
const QString kIpAddressText = QStringLiteral("IP Address");
const QString kNameText = QStringLiteral("Name");
const QString kSerialText = QStringLiteral("Serial");
const QString kTypeText = QStringLiteral("Type");
const QString kDmxText = QStringLiteral("DMX");
const QString kNameTypeText = QStringLiteral("Name/Type");
const QString kLocationText = QStringLiteral("Location");

// The sort text of each role a kind offers.
QString ethernetText(int role)
{
    // Any role the Ethernet menu does not offer gives an empty string. setSortRoles relies on that
    // to keep the previous text.
    switch (role) {
    case SortWidget::kNameRole:
        return kNameText;
    case ItemTypeRole:
        return kTypeText;
    case IpAddressRole:
        return kIpAddressText;
    case SerialNumberRole:
        return kSerialText;
    default:
        return {};
    }
}

// The fixture counterpart: kNameRole reads "Name/Type" here, while the Ethernet side reads "Name".
QString fixtureText(int role)
{
    switch (role) {
    case SortWidget::kNameRole:
        return kNameTypeText;
    case SerialNumberRole:
        return kSerialText;
    case DmxAddressRole:
        return kDmxText;
    case LocationIndexRole:
        return kLocationText;
    default:
        return {};
    }
}

// Every sort menu is made here so that none of them draws a drop shadow; the parent owns the menu.
QMenu *newMenu(QWidget *parent, const QString &title = QString())
{
    auto *menu = new QMenu(title, parent);
    menu->setWindowFlag(Qt::NoDropShadowWindowHint);
    return menu;
}

} // namespace

// The texts start as "IP Address" and "DMX", but no role signal goes out until a choice or
// setSortRoles.
SortWidget::SortWidget(QWidget *parent)
    : QWidget(parent)
    , m_checkBoxSortOrder(new QCheckBox(this))
    , m_pushButtonSortMenu(new QPushButton(this))
    , m_labelResults(new QLabel(this))
    , m_sortMenu(newMenu(this))
    , m_ethernetSortText(kIpAddressText)
    , m_fixtureSortText(kDmxText)
{
    registerSolvaneResources();
    buildForm();
    // Connected after buildForm has checked the box, so that the initial check sends no
    // signalSortOrderChanged.
    connect(m_checkBoxSortOrder, &QCheckBox::toggled, this, &SortWidget::onSortOrderChanged);
    updateSortTexts();
    // Set by hand, because the initial toggle happened before the slot was connected.
    updateOrderToolTip(m_checkBoxSortOrder->isChecked());
}

void SortWidget::buildForm()
{
    resize(kInitialSize);
    setMinimumHeight(kHeight);
    setMaximumHeight(kHeight);
    setWindowTitle(QStringLiteral("Form"));

    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    // SetNoConstraint lets the widget's own fixed height rule instead of the layout's size hints.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(kMargins);

    m_checkBoxSortOrder->setObjectName(QStringLiteral("checkBoxSortOrder"));
    m_checkBoxSortOrder->setFixedSize(kCheckBoxSize);
    // Checked means ascending, which is the starting order.
    m_checkBoxSortOrder->setChecked(true);
    layout->addWidget(m_checkBoxSortOrder);
    layout->addSpacerItem(new QSpacerItem(kGap.width(), kGap.height(), QSizePolicy::Fixed));

    m_pushButtonSortMenu->setObjectName(QStringLiteral("pushButtonSortMenu"));
    m_pushButtonSortMenu->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_pushButtonSortMenu->setMinimumSize(kMenuButtonMinimum);
    m_pushButtonSortMenu->setMaximumHeight(kHeight);
    m_pushButtonSortMenu->setBaseSize(kMenuButtonBase);
    layout->addWidget(m_pushButtonSortMenu);
    layout->addSpacerItem(new QSpacerItem(kSpacer.width(), kSpacer.height(), QSizePolicy::Expanding));

    m_labelResults->setObjectName(QStringLiteral("labelResults"));
    layout->addWidget(m_labelResults);

    // The submenus start without titles; updateSortTexts names them and must run only after this
    // point, since it dereferences them.
    m_ethernetMenu = newMenu(m_sortMenu);
    m_fixturesMenu = newMenu(m_sortMenu);
    m_sortMenu->addMenu(m_ethernetMenu);
    m_sortMenu->addMenu(m_fixturesMenu);
    connect(m_ethernetMenu->addAction(kIpAddressText), &QAction::triggered, this,
            &SortWidget::onSortEthernetIPAddress);
    connect(m_ethernetMenu->addAction(kNameText), &QAction::triggered, this, &SortWidget::onSortEthernetName);
    connect(m_ethernetMenu->addAction(kSerialText), &QAction::triggered, this, &SortWidget::onSortEthernetSerial);
    connect(m_ethernetMenu->addAction(kTypeText), &QAction::triggered, this, &SortWidget::onSortEthernetType);
    connect(m_fixturesMenu->addAction(kDmxText), &QAction::triggered, this, &SortWidget::onSortFixturesDMX);
    connect(m_fixturesMenu->addAction(kSerialText), &QAction::triggered, this, &SortWidget::onSortFixturesSerial);
    connect(m_fixturesMenu->addAction(kNameTypeText), &QAction::triggered, this,
            &SortWidget::onSortFixturesNameType);
    connect(m_fixturesMenu->addAction(kLocationText), &QAction::triggered, this,
            &SortWidget::onSortFixturesLocation);
    // The button has no click handler; pressing it opens the sort menu.
    m_pushButtonSortMenu->setMenu(m_sortMenu);
}

void SortWidget::updateSortTexts()
{
    // For example, the defaults give "Sort by IP Address, DMX", "Ethernet (IP Address)" and
    // "Fixtures (DMX)".
    m_pushButtonSortMenu->setText(QStringLiteral("Sort by ") + m_ethernetSortText + QStringLiteral(", ")
                                  + m_fixtureSortText);
    m_ethernetMenu->setTitle(QStringLiteral("Ethernet (") + m_ethernetSortText + QLatin1Char(')'));
    m_fixturesMenu->setTitle(QStringLiteral("Fixtures (") + m_fixtureSortText + QLatin1Char(')'));
}

// ------------------------------------------------------------------ roles

void SortWidget::chooseEthernet(int role)
{
    // The signal goes out before the text changes, so a receiver still sees the old label. Kind 2
    // marks Ethernet roles.
    Q_EMIT signalSortRoleChanged(kEthernetKind, role);
    m_ethernetSortText = ethernetText(role);
    updateSortTexts();
}

void SortWidget::chooseFixture(int role)
{
    // Kind 4 marks fixture roles; the name entry passes kNameRole, the same value the Ethernet
    // name entry uses.
    Q_EMIT signalSortRoleChanged(kFixtureKind, role);
    m_fixtureSortText = fixtureText(role);
    updateSortTexts();
}

void SortWidget::onSortEthernetIPAddress() { chooseEthernet(IpAddressRole); }
void SortWidget::onSortEthernetName() { chooseEthernet(kNameRole); }
void SortWidget::onSortEthernetSerial() { chooseEthernet(SerialNumberRole); }
void SortWidget::onSortEthernetType() { chooseEthernet(ItemTypeRole); }
void SortWidget::onSortFixturesDMX() { chooseFixture(DmxAddressRole); }
void SortWidget::onSortFixturesSerial() { chooseFixture(SerialNumberRole); }
void SortWidget::onSortFixturesNameType() { chooseFixture(kNameRole); }
void SortWidget::onSortFixturesLocation() { chooseFixture(LocationIndexRole); }

// Both roles are always emitted, even unchanged ones. A role the kind does not offer is still
// emitted but keeps the previous label, for example DmxAddressRole for Ethernet.
void SortWidget::setSortRoles(int ethernetRole, int fixtureRole)
{
    if (const QString text = ethernetText(ethernetRole); !text.isEmpty())
        m_ethernetSortText = text;
    Q_EMIT signalSortRoleChanged(kEthernetKind, ethernetRole);
    if (const QString text = fixtureText(fixtureRole); !text.isEmpty())
        m_fixtureSortText = text;
    Q_EMIT signalSortRoleChanged(kFixtureKind, fixtureRole);
    updateSortTexts();
}

// ------------------------------------------------------------------ order and count

void SortWidget::updateOrderToolTip(bool ascending)
{
    m_checkBoxSortOrder->setToolTip(ascending ? kAscendingTip : kDescendingTip);
}

void SortWidget::onSortOrderChanged(bool ascending)
{
    updateOrderToolTip(ascending);
    Q_EMIT signalSortOrderChanged(ascending);
}

void SortWidget::setSortAscending(bool ascending)
{
    // QCheckBox emits toggled only when the state changes, so passing the current order emits
    // nothing and leaves the tooltip as it is.
    m_checkBoxSortOrder->setChecked(ascending);
}

// kNoCount clears the label. Otherwise 0 gives "No results", 1 gives "1 result" and 12 gives "12
// results".
QString SortWidget::resultText(int count)
{
    if (count == kNoCount)
        return {};
    if (count == 0)
        return QStringLiteral("No results");
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? QStringLiteral("result") : QStringLiteral("results"));
}

void SortWidget::setResultCount(int count)
{
    m_labelResults->setText(resultText(count));
}

// A plain QWidget subclass draws no style-sheet background by itself; drawing PE_Widget makes the
// style sheet apply to this row.
void SortWidget::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

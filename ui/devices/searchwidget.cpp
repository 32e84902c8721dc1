/*
 * Builds the search frame: a line edit with a clear button, an expanding spacer and an "Add
 * filter" button whose menu holds one action per filterable role. Edits emit
 * signalSearchTextChanged, sending an empty string while the text is shorter than
 * kMinSearchLength. Choosing a menu action hides that action, disables the button once no action
 * is visible and emits signalFilterAdded. showFilterOption undoes the hiding. Focus changes of the
 * line edit, seen through the event filter, are mirrored in the kFocusProperty property, and the
 * frame is repolished each time.
 */
#include "searchwidget.h"

#include "deviceitem.h"
#include "solvaneresources.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>

namespace {

constexpr QSize kInitialSize(396, 41);
constexpr QMargins kMargins(5, 6, 6, 6);
constexpr QSize kLineEditMinimum(200, 19);
constexpr QSize kSpacer(34, 21);
constexpr QSize kAddFilterMinimum(87, 22);
const QString kClearIcon = QStringLiteral(":/Resources/searchClear.svg");
// The line edit's own clear button action (Qt names it so).
const QString kClearActionName = QStringLiteral("_q_qlineeditclearaction");

} // namespace

SearchWidget::SearchWidget(QWidget *parent)
    : QFrame(parent)
    , m_lineEditSearch(new QLineEdit(this))
    , m_pushButtonAddFilter(new QPushButton(this))
    , m_filterMenu(new QMenu(this))
{
    registerSolvaneResources();
    // buildForm must run before the connects, because the three action pointers are assigned only
    // there.
    buildForm();
    connect(m_lineEditSearch, &QLineEdit::textChanged, this, &SearchWidget::onSearchTextChanged);
    connect(m_deviceTypeAction, &QAction::triggered, this, &SearchWidget::onFilterDeviceType);
    connect(m_deviceStateAction, &QAction::triggered, this, &SearchWidget::onFilterDeviceState);
    connect(m_firmwareVersionAction, &QAction::triggered, this, &SearchWidget::onFilterFirmwareVersion);
    m_lineEditSearch->installEventFilter(this);
    m_pushButtonAddFilter->installEventFilter(this);
}

void SearchWidget::buildForm()
{
    resize(kInitialSize);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(QStringLiteral("Frame"));
    // Starting at false lets style sheet rules on the property match from the first polish.
    setProperty(kFocusProperty, false);

    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(kMargins);

    m_lineEditSearch->setObjectName(QStringLiteral("lineEditSearch"));
    m_lineEditSearch->setMinimumSize(kLineEditMinimum);
    m_lineEditSearch->setPlaceholderText(QStringLiteral("Search"));
    m_lineEditSearch->setClearButtonEnabled(true);
    // If no action of that name is found, the default clear icon stays.
    if (auto *clear = m_lineEditSearch->findChild<QAction *>(kClearActionName))
        clear->setIcon(QIcon(kClearIcon));
    layout->addWidget(m_lineEditSearch);
    layout->addSpacerItem(new QSpacerItem(kSpacer.width(), kSpacer.height(), QSizePolicy::Expanding));

    m_pushButtonAddFilter->setObjectName(QStringLiteral("pushButtonAddFilter"));
    m_pushButtonAddFilter->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_pushButtonAddFilter->setMinimumSize(kAddFilterMinimum);
    m_pushButtonAddFilter->setText(QStringLiteral("Add filter"));
    layout->addWidget(m_pushButtonAddFilter);

    m_filterMenu->setWindowFlag(Qt::NoDropShadowWindowHint);
    m_deviceTypeAction = m_filterMenu->addAction(QStringLiteral("Device type"));
    m_deviceStateAction = m_filterMenu->addAction(QStringLiteral("Device state"));
    m_firmwareVersionAction = m_filterMenu->addAction(QStringLiteral("Firmware version"));
    m_pushButtonAddFilter->setMenu(m_filterMenu);
}

// ------------------------------------------------------------------ search

void SearchWidget::onSearchTextChanged()
{
    const QString text = m_lineEditSearch->text();
    // "a" sends an empty string and "ab" sends "ab", so deleting down to one character clears the
    // search.
    Q_EMIT signalSearchTextChanged(text.size() < kMinSearchLength ? QString() : text);
}

void SearchWidget::onSearchClear()
{
    clearSearch();
}

void SearchWidget::clearSearch()
{
    // If the field held text, clear emits textChanged, so an empty search is sent through
    // onSearchTextChanged.
    m_lineEditSearch->clear();
}

bool SearchWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_lineEditSearch) {
        if (event->type() == QEvent::FocusIn)
            onFocus(true);
        else if (event->type() == QEvent::FocusOut)
            onFocus(false);
    }
    // Events are never consumed here; they go on to the base handling.
    return QFrame::eventFilter(watched, event);
}

void SearchWidget::onFocus(bool hasFocus)
{
    setProperty(kFocusProperty, hasFocus);
    // A style sheet reads dynamic properties only when polishing, so without unpolish and polish
    // the border would not follow the focus.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void SearchWidget::paintEvent(QPaintEvent *)
{
    // Draws the styled frame primitive from the frame's own state, so style sheet rules for it,
    // including the hasFocus border, are painted.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Frame, &option, &painter, this);
}

// ------------------------------------------------------------------ filter menu

QAction *SearchWidget::actionForRole(int role) const
{
    // Null for any other role; showFilterOption then only re-enables the button.
    switch (role) {
    case ItemTypeRole:
        return m_deviceTypeAction;
    case DeviceStateRole:
        return m_deviceStateAction;
    case FirmwareVersionRole:
        return m_firmwareVersionAction;
    default:
        return nullptr;
    }
}

void SearchWidget::hideFilterOption(QAction *action, int role)
{
    action->setVisible(false);
    const QList<QAction *> actions = m_filterMenu->actions();
    // The button stays enabled while at least one role can still be added.
    const bool anyLeft = std::any_of(actions.cbegin(), actions.cend(), [](QAction *a) { return a->isVisible(); });
    if (!anyLeft)
        m_pushButtonAddFilter->setEnabled(false);
    // Emitted after hiding, so a role's action cannot be chosen again while its row exists.
    Q_EMIT signalFilterAdded(role);
}

void SearchWidget::onFilterDeviceType()
{
    hideFilterOption(m_deviceTypeAction, ItemTypeRole);
}

void SearchWidget::onFilterDeviceState()
{
    hideFilterOption(m_deviceStateAction, DeviceStateRole);
}

void SearchWidget::onFilterFirmwareVersion()
{
    hideFilterOption(m_firmwareVersionAction, FirmwareVersionRole);
}

void SearchWidget::showFilterOption(int role)
{
    if (QAction *action = actionForRole(role))
        action->setVisible(true);
    // The button is enabled even for an unknown role.
    m_pushButtonAddFilter->setEnabled(true);
}

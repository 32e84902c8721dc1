#include "propertynetworkmode.h"

#include "systemconfiguration.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

PropertyNetworkMode::PropertyNetworkMode(QWidget *parent)
    : PropertyWidget(parent)
    , m_broadcast(new QRadioButton(kBroadcast, this))
    , m_unicast(new QRadioButton(kUnicast, this))
    , m_address(new QLineEdit(this))
{
    setFixedHeight(kRowHeightTwoLines);
    m_broadcast->setMinimumWidth(kEditorWidth);
    m_unicast->setMinimumWidth(kAddressWidth);
    m_address->setObjectName(QStringLiteral("lineEditProperty"));
    m_address->setFixedSize(kAddressWidth, kEditorHeight);
    // No pattern stops keystrokes, so a mistyped address is never cut into
    // another valid one: every text is reported as typed.

    // Line 1: label, broadcast button, undo; line 2: unicast and address.
    auto *lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 0, 0, 0);
    auto *first = new QHBoxLayout;
    first->addWidget(makeLabel(this));
    first->addSpacing(kLabelGap);
    first->addWidget(m_broadcast);
    first->addSpacing(kUndoGap);
    first->addWidget(makeUndoButton(this));
    first->addStretch(1);
    lines->addLayout(first);
    auto *second = new QHBoxLayout;
    second->addSpacing(kSecondLineIndent);
    second->addWidget(m_unicast);
    second->addWidget(m_address);
    second->addStretch(1);
    lines->addLayout(second);
    setModifiedTarget(m_address);

    m_broadcast->setChecked(true);
    connect(m_broadcast, &QRadioButton::toggled, this, &PropertyNetworkMode::handleBroadcastToggled);
    connect(m_address, &QLineEdit::textEdited, this, &PropertyNetworkMode::onTextChanged);
}

PropertyNetworkMode::~PropertyNetworkMode() = default;

void PropertyNetworkMode::showMode(bool broadcast, const QString &address)
{
    {
        const QSignalBlocker blocker(m_broadcast);
        const QSignalBlocker unicastBlocker(m_unicast);
        (broadcast ? m_broadcast : m_unicast)->setChecked(true);
    }
    m_address->setEnabled(!broadcast);
    const QSignalBlocker blocker(m_address);
    m_address->setText(address);
}

// The address comes from the address source (by default the keypad
// settings), not from the text.
void PropertyNetworkMode::setValue(const QString &value)
{
    const bool broadcast = value == kBroadcast;
    const std::optional<QString> source =
        m_addressSource ? m_addressSource() : std::optional(SystemConfiguration::instance()->dmxUnicastIpAddress());
    m_hasAddress = source.has_value();
    m_address->setVisible(m_hasAddress);
    const QString address = source.value_or(QString());
    showMode(broadcast, address);
    m_storedAddress = address;
    m_storedBroadcast = broadcast;
    hideUndo();
}

void PropertyNetworkMode::handleBroadcastToggled()
{
    const bool unicast = m_unicast->isChecked();
    m_address->setEnabled(unicast);
    m_undoButton->show();
    Q_EMIT valueModified(m_propertyName, unicast ? kUnicast : kBroadcast);
    if (!m_hasAddress)
        return;
    if (unicast) {
        Q_EMIT valueModified(kAddressProperty, m_address->text());
        return;
    }
    // Broadcast takes no address: one the check refuses (typed part-way, or
    // the empty address of a keypad that never reported one) is withdrawn,
    // and the disabled field shows the stored one again, so that it does not
    // hold the mode back. A whole address stays pending.
    if (m_addressCheck && !m_addressCheck(m_address->text())) {
        {
            const QSignalBlocker blocker(m_address);
            m_address->setText(m_storedAddress);
        }
        Q_EMIT valueReset(kAddressProperty);
    }
}

void PropertyNetworkMode::onTextChanged()
{
    setModified(true);
    Q_EMIT valueModified(kAddressProperty, m_address->text());
}

void PropertyNetworkMode::showWrittenText(const QString &text)
{
    const QSignalBlocker blocker(m_address);
    m_address->setText(text);
}

void PropertyNetworkMode::onApply()
{
    if (!isModified())
        return;
    m_storedBroadcast = m_broadcast->isChecked();
    m_storedAddress = m_address->text();
    setModified(false);
}

void PropertyNetworkMode::onReset()
{
    showMode(m_storedBroadcast, m_storedAddress);
    setModified(false);
}

void PropertyNetworkMode::onUndo()
{
    onReset();
    Q_EMIT valueReset(m_propertyName);
    Q_EMIT valueReset(kAddressProperty);
}

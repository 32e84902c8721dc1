/*
 * Builds the "Move to DMX Address" form in code: a labelled spin box limited to addresses
 * kFirstAddress to kLastAddress and starting at the first, above an OK/Cancel box wired to accept
 * and reject. The caller reads the chosen address back through dmxChannel once the dialog closes.
 * The spin box takes the focus, so the user can type an address at once.
 */
#include "movefixturedialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr QSize kDialogSize{399, 190};
constexpr int kLabelIndent = 10;

} // namespace

MoveFixtureDialog::MoveFixtureDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MoveFixtureDialog"));
    resize(kDialogSize);
    setWindowTitle(tr("Move to DMX Address"));
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    auto *horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    auto *label = new QLabel(tr("DMX Address : "), this);
    label->setObjectName(QStringLiteral("label"));
    label->setIndent(kLabelIndent);
    m_dmxAddressSpinBox = new QSpinBox(this);
    m_dmxAddressSpinBox->setObjectName(QStringLiteral("m_dmxAddressSpinBox"));
    // Range first, then value: a value outside the range would be clamped into it.
    m_dmxAddressSpinBox->setRange(kFirstAddress, kLastAddress);
    m_dmxAddressSpinBox->setValue(kFirstAddress);
    horizontalLayout->addWidget(label);
    horizontalLayout->addWidget(m_dmxAddressSpinBox);
    verticalLayout->addLayout(horizontalLayout);
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("m_buttonBox"));
    verticalLayout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_dmxAddressSpinBox->setFocus(Qt::OtherFocusReason);
}

int MoveFixtureDialog::dmxChannel() const
{
    // Turns the 1-based address into a 0-based channel: address 1 gives 0, address 512 gives 511.
    // Without a spin box the result is 0.
    return m_dmxAddressSpinBox ? m_dmxAddressSpinBox->value() - 1 : 0;
}

/*
 * Shows a firmware version in a selectable label beside a button, and forwards each click of the
 * button as signalButtonClicked. The text is set and read back through setVersion and version; the
 * row has no apply, reset or undo. It borrows PropertyWidget's label sizes and gap so it lines up
 * with the editable rows without deriving from that class.
 */
#include "propertyfirmware.h"

#include "propertywidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr int kRowWidth = 648;
constexpr int kMinimumWidth = 150;
constexpr int kVersionWidth = 100;
constexpr int kButtonWidth = 150;
constexpr int kButtonHeight = 10;
} // namespace

PropertyFirmware::PropertyFirmware(QWidget *parent)
    : QWidget(parent), m_version(new QLabel(QStringLiteral("0"), this)), m_button(new QPushButton(kButtonText, this))
{
    resize(kRowWidth, PropertyWidget::kRowHeight);
    setMinimumSize(kMinimumWidth, PropertyWidget::kRowHeight);
    setFocusPolicy(Qt::NoFocus);
    auto *label = new QLabel(kLabel, this);
    label->setObjectName(QStringLiteral("labelProperty"));
    label->setMinimumSize(PropertyWidget::kLabelWidth, PropertyWidget::kLabelHeight);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_version->setObjectName(QStringLiteral("labelVersionNumber"));
    m_version->setMinimumSize(kVersionWidth, PropertyWidget::kLabelHeight);
    // Selectable by mouse and keyboard so that the version can be selected and copied.
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_button->setMinimumSize(kButtonWidth, kButtonHeight);
    m_button->setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addSpacing(PropertyWidget::kLabelGap);
    layout->addWidget(m_version);
    layout->addWidget(m_button);
    // The stretch keeps the label, version and button packed on the left when the row is wider
    // than their minimum sizes.
    layout->addStretch(1);
    connect(m_button, &QPushButton::clicked, this, &PropertyFirmware::onButtonClicked);
}

PropertyFirmware::~PropertyFirmware() = default;

void PropertyFirmware::setVersion(const QString &text)
{
    m_version->setText(text);
}

QString PropertyFirmware::version() const
{
    return m_version->text();
}

void PropertyFirmware::onButtonClicked(bool)
{
    Q_EMIT signalButtonClicked();
}

/*
 * Builds the header strip in code. An outer layout holds a frame, and the frame's row layout
 * places the icon, name and identifier labels, a stretch, then the two buttons. Form keeps raw
 * pointers to widgets that their Qt parents own; the unique_ptr frees only the struct. Each button
 * click is relayed as a signal carrying true. setDevice and setTitle switch between the device
 * look and the summary look by showing or hiding the icon and identifier labels.
 */
#include "deviceinformation.h"

#include "solvaneresources.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr int kSideMargin = 24;
constexpr int kIconGap = 6;
} // namespace

DeviceInformation::DeviceInformation(QWidget *parent)
    : QWidget(parent)
    , m_form(std::make_unique<Form>())
{
    registerSolvaneResources();
    // The form must be built before the connects below, which read pushButtonDiscover and
    // pushButtonAddFixtures; those pointers are unset until setupForm assigns them.
    setupForm();
    connect(m_form->pushButtonDiscover, &QPushButton::clicked, this, &DeviceInformation::discoverPushButtonClicked);
    connect(m_form->pushButtonAddFixtures, &QPushButton::clicked, this, &DeviceInformation::addFixturesClicked);
}

// The labels, frame and buttons are deleted through their Qt parents; destroying m_form frees only
// the struct of pointers.
DeviceInformation::~DeviceInformation() = default;

void DeviceInformation::setupForm()
{
    setObjectName(QStringLiteral("DeviceInformation"));
    // Without this attribute a plain QWidget subclass does not paint style-sheet background rules.
    setAttribute(Qt::WA_StyledBackground);
    setMinimumHeight(kMinimumHeight);

    m_form->outerLayout = new QHBoxLayout(this);
    // Zero margins let the frame fill the widget edge to edge.
    m_form->outerLayout->setContentsMargins(0, 0, 0, 0);
    m_form->frame = new QFrame(this);
    m_form->frame->setObjectName(QStringLiteral("frameDeviceInformation"));
    m_form->frame->setFrameShape(QFrame::NoFrame);
    // The frame repeats the minimum height so the strip keeps its 60 pixels whatever the frame's
    // own size hint.
    m_form->frame->setMinimumHeight(kMinimumHeight);
    m_form->outerLayout->addWidget(m_form->frame);

    m_form->rowLayout = new QHBoxLayout(m_form->frame);
    // Only the sides are padded, 24 pixels each; the row keeps the full height.
    m_form->rowLayout->setContentsMargins(kSideMargin, 0, kSideMargin, 0);

    m_form->labelDeviceIcon = new QLabel(m_form->frame);
    m_form->labelDeviceIcon->setObjectName(QStringLiteral("labelDeviceIcon"));
    m_form->rowLayout->addWidget(m_form->labelDeviceIcon);
    m_form->rowLayout->addSpacing(kIconGap);
    // Names and identifiers come from devices and users: plain text only.
    m_form->labelDeviceName = new QLabel(m_form->frame);
    m_form->labelDeviceName->setObjectName(QStringLiteral("labelDeviceName"));
    m_form->labelDeviceName->setTextFormat(Qt::PlainText);
    m_form->rowLayout->addWidget(m_form->labelDeviceName);
    m_form->labelDeviceId = new QLabel(m_form->frame);
    m_form->labelDeviceId->setObjectName(QStringLiteral("labelDeviceId"));
    m_form->labelDeviceId->setTextFormat(Qt::PlainText);
    m_form->rowLayout->addWidget(m_form->labelDeviceId);
    // The stretch takes the spare width, so the buttons added after it sit at the right end in the
    // order Discover, then Add fixtures.
    m_form->rowLayout->addStretch(1);

    m_form->pushButtonDiscover = addButton(QStringLiteral("pushButtonDiscover"), kDiscoverText);
    m_form->pushButtonAddFixtures = addButton(QStringLiteral("pushButtonAddFixtures"), kAddFixturesText);
}

// Appends to the end of rowLayout with frame as parent, so it may run only after setupForm has
// created both.
QPushButton *DeviceInformation::addButton(const QString &objectName, const QString &text)
{
    QPushButton *button = new QPushButton(text, m_form->frame);
    button->setObjectName(objectName);
    button->setMinimumSize(kButtonMinimumSize);
    // StrongFocus takes focus by Tab and by click; autoDefault lets Enter click the button while
    // it has focus.
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoDefault(true);
    m_form->rowLayout->addWidget(button);
    return button;
}

void DeviceInformation::setDevice(const QPixmap &pixmap, const QString &name, const QString &identifier)
{
    // All three labels are shown again because setTitle may have hidden the icon and identifier.
    m_form->labelDeviceIcon->setPixmap(pixmap);
    m_form->labelDeviceIcon->show();
    m_form->labelDeviceName->setText(name);
    m_form->labelDeviceName->show();
    m_form->labelDeviceId->setText(identifier);
    m_form->labelDeviceId->show();
}

void DeviceInformation::setTitle(const QString &text)
{
    // The old pixmap and identifier stay in the hidden labels until setDevice overwrites them; the
    // name label is never hidden here, so it stays visible.
    m_form->labelDeviceName->setText(text);
    m_form->labelDeviceIcon->hide();
    m_form->labelDeviceId->hide();
}

QString DeviceInformation::getDeviceName() const
{
    return m_form->labelDeviceName->text();
}

void DeviceInformation::setDiscoverButtonVisible(bool visible)
{
    m_form->pushButtonDiscover->setVisible(visible);
}

void DeviceInformation::setAddFixturesButtonVisible(bool visible)
{
    m_form->pushButtonAddFixtures->setVisible(visible);
}

// Each relay slot emits true, whatever the button's checked state.
void DeviceInformation::discoverPushButtonClicked()
{
    Q_EMIT signalDiscoverFixturesAction(true);
}

void DeviceInformation::addFixturesClicked()
{
    Q_EMIT signalAddFixturesClicked(true);
}

// No button of this strip is connected to this slot; it emits only when something else invokes it.
void DeviceInformation::removeDeviceAction()
{
    Q_EMIT signalRemoveDeviceAction(true);
}

#include "adddevicesform.h"

#include "typedspinbox.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kLabelWidth = 150;
constexpr int kEditorWidth = 260;
constexpr int kRowSpacing = 8;
constexpr int kMinPorts = 1;
constexpr int kMaxPorts = 16;
constexpr int kMinDmx = 1;
constexpr int kMaxDmx = 512;
// What the number fields take when typed: more digits than any of their
// values, so a typed 600 stays 600 (and the window refuses it) instead of
// the field dropping the last keystroke and leaving 60. The arrows stop at
// each field's own maximum.
constexpr int kTypedMaximum = 99999;
constexpr int kMinChannels = 3;
constexpr int kMaxChannels = 5;
constexpr int kMinDevices = 1;
constexpr int kMaxDevices = 200;
// The type list opens in full: every name at once, without scrolling.
constexpr int kAllItemsVisible = 1000;

const QString kOctet = QStringLiteral("(?:[0-1]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])");

QRegularExpression ipExpression()
{
    const QString dot = QStringLiteral("\\.");
    return QRegularExpression(QStringLiteral("^") + kOctet + dot + kOctet + dot + kOctet + dot + kOctet
                              + QStringLiteral("$"));
}

// One row: a label right-aligned beside its editors.
QWidget *addRow(QWidget *window, QVBoxLayout *layout, const QString &objectName, const QString &label)
{
    auto *row = new QWidget(window);
    row->setObjectName(objectName);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto *text = new QLabel(label, row);
    text->setObjectName(objectName + QStringLiteral("Label"));
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    text->setFixedWidth(kLabelWidth);
    rowLayout->addWidget(text);
    layout->addWidget(row);
    return row;
}

template<typename Editor>
Editor *addEditor(QWidget *row, const QString &objectName)
{
    auto *editor = new Editor(row);
    editor->setObjectName(objectName);
    editor->setFixedWidth(kEditorWidth);
    static_cast<QHBoxLayout *>(row->layout())->addWidget(editor);
    return editor;
}


// A number field that keeps what is typed; the window refuses a text
// outside minimum to maximum and says why.
TypedSpinBox *addSpinBox(QWidget *row, const QString &objectName, int minimum, int maximum)
{
    auto *spinBox = new TypedSpinBox(row, maximum);
    spinBox->setObjectName(objectName);
    spinBox->setFixedWidth(kEditorWidth);
    spinBox->setRange(minimum, kTypedMaximum);
    static_cast<QHBoxLayout *>(row->layout())->addWidget(spinBox);
    return spinBox;
}

void addLine(QWidget *window, QVBoxLayout *layout)
{
    auto *line = new QFrame(window);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
}

void finishRow(QWidget *row)
{
    static_cast<QHBoxLayout *>(row->layout())->addStretch(1);
}

} // namespace

void AddDevicesForm::setup(QWidget *window)
{
    layout = new QVBoxLayout(window);
    layout->setSpacing(kRowSpacing);

    QWidget *typeRow = addRow(window, layout, QStringLiteral("typeWidget"), QStringLiteral("Type"));
    // Both radio buttons sit in the window: one parent, so one choice.
    typeRadioButton = new QRadioButton(window);
    typeRadioButton->setObjectName(QStringLiteral("typeRadioButton"));
    typeRadioButton->setChecked(true);
    static_cast<QHBoxLayout *>(typeRow->layout())->addWidget(typeRadioButton);
    typeComboBox = addEditor<QComboBox>(typeRow, QStringLiteral("typeComboBox"));
    typeComboBox->setView(new QListView(typeComboBox));
    typeComboBox->setMaxVisibleItems(kAllItemsVisible);
    typeComboBox->view()->window()->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint
                                                   | Qt::NoDropShadowWindowHint);
    finishRow(typeRow);

    QWidget *serialRow = addRow(window, layout, QStringLiteral("serialWidget"), QStringLiteral("Serial"));
    serialRadioButton = new QRadioButton(window);
    serialRadioButton->setObjectName(QStringLiteral("serialRadioButton"));
    static_cast<QHBoxLayout *>(serialRow->layout())->addWidget(serialRadioButton);
    inputSerial = addEditor<QLineEdit>(serialRow, QStringLiteral("inputSerial"));
    inputSerial->setEnabled(false);
    finishRow(serialRow);
    // The rows are the buttons' parents; the group makes them one choice.
    auto *choice = new QButtonGroup(window);
    choice->addButton(typeRadioButton);
    choice->addButton(serialRadioButton);
    addLine(window, layout);

    deviceNameWidget = addRow(window, layout, QStringLiteral("deviceNameWidget"), QStringLiteral("Name"));
    inputName = addEditor<QLineEdit>(deviceNameWidget, QStringLiteral("inputName"));
    finishRow(deviceNameWidget);

    ipAddressWidget = addRow(window, layout, QStringLiteral("ipAddressWidget"), QStringLiteral("IP Address"));
    inputIPAddress = addEditor<QLineEdit>(ipAddressWidget, QStringLiteral("inputIPAddress"));
    inputIPAddress->setPlaceholderText(QStringLiteral("0.0.0.0"));
    ipValidator = new QRegularExpressionValidator(ipExpression(), inputIPAddress);
    finishRow(ipAddressWidget);

    portWidget = addRow(window, layout, QStringLiteral("portWidget"), QStringLiteral("Number of Ports"));
    spinBoxPorts = addSpinBox(portWidget, QStringLiteral("spinBoxPorts"), kMinPorts, kMaxPorts);
    finishRow(portWidget);

    portFixtureWidget = addRow(window, layout, QStringLiteral("portFixtureWidget"), QStringLiteral("Port"));
    fixtureSpinBoxPorts = addSpinBox(portFixtureWidget, QStringLiteral("fixtureSpinBoxPorts"), kMinPorts, kMaxPorts);
    finishRow(portFixtureWidget);

    DMXWidget = addRow(window, layout, QStringLiteral("DMXWidget"), QStringLiteral("DMX"));
    inputDmx = addSpinBox(DMXWidget, QStringLiteral("inputDmx"), kMinDmx, kMaxDmx);
    finishRow(DMXWidget);

    channelNumberWidget =
        addRow(window, layout, QStringLiteral("channelNumberWidget"), QStringLiteral("Number of Channels"));
    numberOfChannelsSpinBox =
        addSpinBox(channelNumberWidget, QStringLiteral("numberOfChannelsSpinBox"), kMinChannels, kMaxChannels);
    finishRow(channelNumberWidget);

    addLine(window, layout);
    numberOfDevicesWidget =
        addRow(window, layout, QStringLiteral("numberOfDevicesWidget"), QStringLiteral("Number of Devices"));
    spinBoxNumberOfDevices =
        addSpinBox(numberOfDevicesWidget, QStringLiteral("spinBoxNumberOfDevices"), kMinDevices, kMaxDevices);
    // The note takes the rest of the row and wraps where the page is narrow,
    // so it is read whole without a horizontal scroll bar.
    secondaryText = new QLabel(numberOfDevicesWidget);
    secondaryText->setObjectName(QStringLiteral("secondaryText"));
    secondaryText->setWordWrap(true);
    static_cast<QHBoxLayout *>(numberOfDevicesWidget->layout())->addWidget(secondaryText, 1);
    addRefusedText = new QLabel(window);
    addRefusedText->setObjectName(QStringLiteral("addRefusedText"));
    addRefusedText->setWordWrap(true);
    addRefusedText->hide();
    layout->addWidget(addRefusedText);
    layout->addStretch(1);
}

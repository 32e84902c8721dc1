#pragma once

#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QRegularExpressionValidator;
class QSpinBox;
class TypedSpinBox;
class QVBoxLayout;
class QWidget;

// The controls of the add-devices window, one labelled row each, built in
// the window's vertical stack. The object names are those the style sheet
// and the tests look for.
struct AddDevicesForm
{
    QVBoxLayout *layout = nullptr;
    QRadioButton *typeRadioButton = nullptr;
    QComboBox *typeComboBox = nullptr;
    QRadioButton *serialRadioButton = nullptr;
    QLineEdit *inputSerial = nullptr;
    QWidget *deviceNameWidget = nullptr;
    QLineEdit *inputName = nullptr;
    QWidget *ipAddressWidget = nullptr;
    QLineEdit *inputIPAddress = nullptr;
    // The address pattern, not installed on the field: a keystroke that no
    // address can follow is kept and the window says why it refuses it,
    // instead of the field dropping it ("198.18.0.300" left as ".30").
    QRegularExpressionValidator *ipValidator = nullptr;
    QWidget *portWidget = nullptr;
    // The number fields keep what is typed, also a minus sign or a number
    // past their maximum; the window refuses such a text and says why.
    TypedSpinBox *spinBoxPorts = nullptr;
    QWidget *portFixtureWidget = nullptr;
    TypedSpinBox *fixtureSpinBoxPorts = nullptr;
    QWidget *DMXWidget = nullptr;
    TypedSpinBox *inputDmx = nullptr;
    QWidget *channelNumberWidget = nullptr;
    TypedSpinBox *numberOfChannelsSpinBox = nullptr;
    QWidget *numberOfDevicesWidget = nullptr;
    TypedSpinBox *spinBoxNumberOfDevices = nullptr;
    QLabel *secondaryText = nullptr;
    // Why Add stays disabled for what was entered; hidden while empty.
    QLabel *addRefusedText = nullptr;

    // Builds every row inside `window`, with the ranges and defaults of a
    // fresh window (type chosen by name, serial field disabled).
    void setup(QWidget *window);
};

#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// What an apply of the settings page hands the main window for the device
// writes: destination (a supply's IP address text, or a USB supply's serial
// text) to the serial texts of the devices written there, and property
// display name to new value text.
using DevicesHash_T = QHash<QString, QStringList>;
using PropertiesHash_T = QHash<QString, QString>;

#pragma once

#include <QMap>
#include <QString>

// Port number to port type name, as the read interface reports it.
using IntToStringMap = QMap<quint8, QString>;

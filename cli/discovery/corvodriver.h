#pragma once

#include "tcpsocket.h"

#include <QSharedPointer>
#include <QString>

// One DALI driver (ballast) on a channel of a building-control device. The
// socket is the device's own connection, shared with the device record.
struct CorvoDriver
{
    QString name;           // "DALI Ballast <channel>"
    QString address;        // the device's address
    QString serialNumber;   // empty until the serial-number reply has been handled
    QString port;
    QString boxNumber;
    QSharedPointer<TCPSocket> socket;
    quint8 channel = 0;
    quint8 daliAddress = 0;
};

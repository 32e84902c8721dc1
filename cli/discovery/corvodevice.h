#pragma once

#include "tcpsocket.h"

#include <QHash>
#include <QSharedPointer>
#include <QString>

// One building-control device found by its mDNS answer, with the TCP
// connection its drivers are read through.
struct CorvoDevice
{
    QString name;           // first label of the SRV host name
    QString address;        // sender address of the mDNS answer
    QString serialNumber;
    QString port;           // TCP port, decimal
    QString boxNumber;      // empty when the answer has none
    QSharedPointer<TCPSocket> socket;
    QHash<QString, QString> properties;   // every answer key but "name" and "Serial number"
};

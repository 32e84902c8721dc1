#pragma once

#include "devicedictionary.h"

#include <QString>
#include <QtGlobal>

// What the TFTP firmware engine knows about one target device: where it is,
// what the device dictionary says it is, and the version word of the image
// it is being given (bits 16 to 23 hold the firmware major version).
struct TFTPDeviceRecord
{
    QString ipAddress;
    QString serialNumber;
    quint64 serialNumberValue = 0;
    DeviceDictionary::DeviceType deviceType = DeviceDictionary::UNKNOWN;
    QString deviceName;
    quint32 fileVersion = 0;
};

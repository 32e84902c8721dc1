#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class DeviceDictionary;
class NetworkManager;
class ScanEngineV2;
class USBInterface;
class VyrexFirmwareUpdateInterface;
class VyrexReadInterface;

// The services a device-control task works through. The program uses the
// process-wide objects (processWide()); tests hand in their own, so that a
// task can run without sockets, with a recording write path or a scripted
// firmware engine. A null pointer or empty function means "not available":
// the task then leaves that path out (and reports failure where it writes).
struct DeviceControlServices
{
    using WriteProperties =
        std::function<QString(const QHash<QString, QStringList> &devices, const QHash<QString, QString> &properties)>;
    using WriteValue = std::function<quint32(const QString &address, const QString &value)>;
    using WriteIpAddress =
        std::function<quint32(const QString &target, const QString &newAddress, const QString &macAddress)>;
    using CreateScanEngine = std::function<ScanEngineV2 *(bool limitedBroadcast)>;
    using CreateFirmwareEngine = std::function<VyrexFirmwareUpdateInterface *(int method)>;
    using FirmwareUpdateMethod = std::function<int(quint64 serial, const QString &productCode)>;

    VyrexReadInterface *readInterface = nullptr;
    USBInterface *usbInterface = nullptr;
    NetworkManager *networkManager = nullptr;
    DeviceDictionary *dictionary = nullptr;

    WriteProperties writeProperties;
    WriteValue setIdString;
    WriteIpAddress setIpAddress;
    WriteValue setUniverse;
    CreateScanEngine createScanEngine;
    CreateFirmwareEngine createFirmwareEngine;
    // The dictionary's update method of a device (0: none).
    FirmwareUpdateMethod firmwareUpdateMethod;

    // The process-wide read, write and USB interfaces, network manager and
    // device dictionary, and the four firmware engines by update method.
    static DeviceControlServices processWide();

    // The engine of a firmware-update method: 1 secure DMX, 2 Tremik, 3 TFTP,
    // 4 Wvk; null for 0 or any other method.
    static VyrexFirmwareUpdateInterface *createEngineForMethod(int method);
};

/*
 * Builds the set of services a device-control task uses. processWide() fills each pointer from a
 * process-wide instance and each function with a lambda that forwards to the process-wide write
 * interface, the scan-engine constructor, the dictionary's update-method lookup, or
 * createEngineForMethod. That function turns an update method into a new firmware engine.
 */
#include "devicecontrolservices.h"

#include "devicedictionary.h"
#include "networkmanager.h"
#include "scanenginev2.h"
#include "tftpfirmwareupdateinterface.h"
#include "tremikfirmwareupdateinterface.h"
#include "usbinterface.h"
#include "vyrexreadinterface.h"
#include "vyrexwriteinterface.h"
#include "wvkfirmwareupdateinterface.h"
#include "zvdmxsecurefirmwareupdateinterface.h"

DeviceControlServices DeviceControlServices::processWide()
{
    DeviceControlServices services;
    services.readInterface = VyrexReadInterface::instance();
    services.usbInterface = USBInterface::instance();
    services.networkManager = NetworkManager::instance();
    services.dictionary = DeviceDictionary::instance();
    // The lambdas look up the write interface's instance on every call rather than capturing a
    // pointer, so the copied services hold no reference to it.
    services.writeProperties = [](const QHash<QString, QStringList> &devices, const QHash<QString, QString> &properties) {
        return VyrexWriteInterface::instance()->writeProperties(devices, properties);
    };
    services.setIdString = [](const QString &address, const QString &name) {
        return VyrexWriteInterface::instance()->setIdString(address, name);
    };
    services.setIpAddress = [](const QString &target, const QString &newAddress, const QString &macAddress) {
        return VyrexWriteInterface::instance()->setIpAddress(target, newAddress, macAddress);
    };
    services.setUniverse = [](const QString &address, const QString &universe) {
        return VyrexWriteInterface::instance()->setUniverse(address, universe);
    };
    // Each call makes a new engine. The task that asks stores it and deletes it in its destructor.
    services.createScanEngine = [](bool limitedBroadcast) { return new ScanEngineV2(limitedBroadcast); };
    services.createFirmwareEngine = &DeviceControlServices::createEngineForMethod;
    services.firmwareUpdateMethod = [](quint64 serial, const QString &productCode) {
        // The dictionary's enum is cast to int so that the function type carries no dictionary
        // type; createEngineForMethod switches on the same enumerators.
        return static_cast<int>(DeviceDictionary::instance()->getFirmwareUpdateMethod(serial, productCode));
    };
    return services;
}

VyrexFirmwareUpdateInterface *DeviceControlServices::createEngineForMethod(int method)
{
    switch (method) {
    case DeviceDictionary::SECURE_DMX_UPDATE:
        return new ZVDMXSecureFirmwareUpdateInterface();
    case DeviceDictionary::TREMIK_UPDATE:
        return new TremikFirmwareUpdateInterface();
    case DeviceDictionary::TFTP_UPDATE:
        return new TFTPFirmwareUpdateInterface();
    case DeviceDictionary::WVK_UPDATE:
        return new WvkFirmwareUpdateInterface();
    // Method 0 and every unlisted value give null, which updateFirmware reports as unsupported.
    default:
        return nullptr;
    }
}

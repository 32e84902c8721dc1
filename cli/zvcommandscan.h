#pragma once

#include "zvcommandabstract.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QPointer>

#include <memory>

class CorvoInterface;
class ScanEngineV2;

// "scan" (also "read-supplies" and "read-fixtures"): a picture of everything
// reachable through the selected interface, one record per device.
//
// The run goes:
//  1. Scan phase: a scan engine of the command's own discovers the supplies,
//     their lights and reads their properties (whole network), or, with -i
//     and -s, pings that one device and reads it alone. Each light is printed
//     as soon as the engine has finished reading it.
//  2. When the engine reports the scan complete, the supplies and whatever
//     else was collected are printed.
//  3. Corvo phase: the building-control devices and their DALI drivers are
//     found and read; their records are printed when that run finishes, and
//     the command ends.
// Every event restarts the 60 s execute timer; when it runs out the records
// still held are printed. A failed scan also prints what was collected.
// With -s and no -i only devices with that serial number are recorded.
// Serials are compared by value wherever a reply meets a record: "000E0001",
// "E0001" and "e0001" name one device, which is recorded under the serial it
// answers with. A scan that could not read a property of a recorded device,
// or that fell silent before it completed, still prints what it collected
// and ends as failed.
class ZvCommandScan : public ZvCommandAbstract
{
    Q_OBJECT

public:
    static constexpr int kExecuteInterval = 60000;
    // Access code of the properties read from the Corvo devices.
    static constexpr qint32 kCorvoPropertyAccess = 444;

    ZvCommandScan();
    ~ZvCommandScan() override;

    bool checkOptions() override;
    bool execute() override;
    void disconnectSignals() override;
    void end() override;

private Q_SLOTS:
    void handleDiscoverReply(quint32 sequenceNumber, const QString &ipAddress,
                             const QString &serialNumber, const QString &macAddress,
                             const QString &vyrexVersion, const QString &universe,
                             const QString &versionString, const QString &idString);
    void handleDiscoverPortsReply(quint32 sequenceNumber, const QString &ipAddress,
                                  const QMap<quint8, QString> &portTypes);
    void handleDiscoverLightsReply(quint32 sequenceNumber, const QString &ipAddress, quint8 port,
                                   quint32 count, const QString &serialNumber,
                                   const QString &deviceName);
    void handleReadReply(quint32 sequenceNumber, const QString &ipAddress,
                         const QString &serialNumber, const QString &propertyName,
                         const QString &propertyAddress, const QString &propertyValue);
    void handleReadFailed(quint32 sequenceNumber, const QString &ipAddress,
                          const QString &serialNumber, const QString &propertyName,
                          const QString &propertyAddress, const QString &propertyValue);
    void handlePingReply(quint32 sequenceNumber, const QString &ipAddress,
                         const QString &serialNumber);
    void handleReadDeviceEnd(const QString &serialNumber);
    void handlePropertyReadFailed(const QString &serialNumber, const QString &propertyName);
    void handleScanEnd(const QString &scanId);
    void handleScanFailed(const QString &scanId);
    void handleLog(const QString &line);
    void handleDiscoveredDaliDevice(const QString &ip, const QString &port, const QString &name,
                                    const QString &serial,
                                    const QHash<QString, QString> &properties);
    void handleDriverDiscovered(const QString &ip, const QString &name, uchar shortAddress,
                                const QString &serial);
    void handleDriverStatus(const QString &ip, const QString &serial,
                            const QHash<QString, QString> &properties);
    void handleCorvoFinished();

private:
    bool isOneDeviceMode() const;
    // True when no --serialNumber was given or the serial names that device.
    bool passesSerialFilter(const QString &serialNumber) const;
    // The record of that device, its serial compared by value; end() when
    // there is none.
    QMap<QString, ZvDeviceRecord>::iterator findResult(const QString &serialNumber);
    void connectReadInterface();
    void connectEngine();
    void connectCorvo();
    void publishUnnumberedLights(const QString &ipAddress, quint8 port, quint32 count,
                                 const QString &deviceName);
    // Prints a record, giving it its type from its serial when it has none.
    void publishWithType(ZvDeviceRecord record);
    // Prints every record still held, in serial order, and forgets them.
    void publishAllResults();
    static ZvDeviceProperty corvoProperty(const QString &name, const QString &value);
    static void appendCorvoProperties(ZvDeviceRecord &record,
                                      const QHash<QString, QString> &properties);

    QMap<QString, ZvDeviceRecord> m_scanResults; // by serial text
    QHash<QString, QString> m_supplySerials;     // by address
    std::unique_ptr<ScanEngineV2> m_scanEngine;
    QPointer<CorvoInterface> m_corvoInterface;   // child of the command
    QList<QMetaObject::Connection> m_connections;
};

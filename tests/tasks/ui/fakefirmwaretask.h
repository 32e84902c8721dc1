/*
 * Gives the task bus an object with a firmware task's slot and signal signatures but no behaviour
 * of its own. Every slot returns at once, and nothing inside the class emits a signal. Only the
 * test emits them, so it alone decides when the bus sees a start, progress or the end of the task.
 * The object keeps the id it was built with, so the bus factory can hand the id back with the
 * object.
 */
#pragma once

// A stand-in for a firmware device-control task, made by the task bus's
// factory seam: it has the task's signals and slots (the bus connects them
// by name) and does nothing by itself. The test ends it as a real firmware
// task ends, with signalUpdateEnd.
#include "datasupply.h"
#include "devicecontroltask.h"
#include "light.h"
#include "vyrexfirmwareupdateinterface.h"

#include <QMap>
#include <QObject>
#include <QStringList>

class FakeFirmwareTask : public QObject
{
    Q_OBJECT

public:
    // The id is fixed at construction; nothing in the class changes it afterwards.
    explicit FakeFirmwareTask(int taskId) : m_taskId(taskId) {}
    int taskId() const { return m_taskId; }

public Q_SLOTS:
    // Each slot is empty. Calling any of them, in any order or any number of times, leaves the
    // object unchanged and emits nothing.
    void start() {}
    void pause(const QStringList &) {}
    void resume(const QStringList &) {}
    void pauseTask(int) {}
    void resumeTask(int) {}
    void cancelTask(int) {}
    void handleCancelFirmwareUpdate() {}

Q_SIGNALS:
    // Connections made by name resolve only if the parameter types written here match those on the
    // other side exactly, including the enum and pointer types, so they must be kept in step with
    // the real task.
    void signalStart(int taskID, DeviceControlTask::DeviceControlType taskType, DeviceControlTask::DeviceType deviceType);
    void signalLog(int taskID, const QString &log);
    void signalMetrics(int taskID, int totalDevices, int remainingDevices, int totalProperties, int remainingProperties);
    void signalTaskStatus(int id, const QString &status);
    void signalEnd(int taskID);
    void signalReadDevicesStart(int taskID);
    void signalReadDeviceEnd(const QString &serialNumber);
    void signalWriteDeviceEnd(const QString &serialNumber);
    void signalPauseConfirmation(int taskID);
    void signalDiscoveredNVU(DataSupply *dataSupply);
    void signalDiscoveredNVUPorts(const QString &ipAddress, const QMap<quint8, quint8> &portCount);
    void signalDiscoveredFixtures(const QString &ipAddress, const QList<Light *> &fixtures);
    void signalDiscoveredUSBFixtures(quint64 uid, quint8 port, const QList<Light *> &fixtures);
    void signalReadReply(const QString &ipAddress, const QString &serialNumber, const QString &propertyName,
                         const QString &propertyValue);
    void signalUSBReadReply(quint64 serialNumber, const QString &propertyName, const QString &propertyValue);
    void signalDataSupplyNameChanged(const QString &ipAddress, const QString &name);
    void signalDataSupplyUniverseChanged(const QString &ipAddress, const QString &universe);
    void signalDataSupplyIPChanged(const QString &ipAddress, const QString &newAddress);
    void signalFirmwareUpdateStatus(const QString &status);
    void signalFirmwareUpdateComplete();
    void signalUpdateFirmwareState(VyrexFirmwareUpdateInterface::FirmwareUpdateState state,
                                   const QStringList &serialNumbers);
    void signalUpdateEnd(int id, bool status);

private:
    int m_taskId;
};

// The jobs that change devices: property writes, the three supply identity
// writes and the firmware update.
#include "devicecontroltask.h"

#include "taskslog.h"
#include "usbinterface.h"
#include "usersettings.h"
#include "vyrexidentifier.h"
#include "vyrexwriteinterface.h"

#include <QtDebug>

namespace {

// The IP-address write's value: new address, then the MAC address.
const QChar kIpValueSeparator = QLatin1Char('$');

} // namespace

// Chooses the write path by device type: the two USB types write synchronously through the USB
// interface, and the network types go through the services' write function. The task ends once,
// with a log line, signalEnd and a status. A missing interface or function leaves success false,
// so the job ends as an error.
void DeviceControlTask::writeProperties()
{
    bool success = false;
    bool networkWrite = false;
    USBInterface *usb = m_services.usbInterface;
    switch (m_deviceType) {
    case CONTROLLER:
        // Uses the serial parsed from the key at the hash's start, which is the only key when the
        // hash holds one entry; the serial lists are not used here.
        if (usb && !m_addresses.isEmpty())
            success = usb->writeDeviceProperties(serialNumberFromString(m_addresses.constBegin().key()), m_properties);
        break;
    case USB_FIXTURE: {
        // One pair per fixture serial, each paired with its controller key's serial: a key with
        // two listed serials gives two pairs that share a device.
        USBInterface::FixturePairs pairs;
        for (auto it = m_addresses.constBegin(); it != m_addresses.constEnd(); ++it) {
            const quint64 device = serialNumberFromString(it.key());
            for (const QString &serial : it.value())
                pairs.append({device, serialNumberFromString(serial)});
        }
        if (usb)
            success = usb->writeFixtureProperties(pairs, m_properties);
        break;
    }
    case ALL:
    case NVU:
    case FIXTURE:
        networkWrite = true;
        if (m_services.writeProperties)
            // The whole result is the status: a failure's text quotes the
            // value it tried, which may itself hold the word.
            success = m_services.writeProperties(m_addresses, m_properties) == VyrexWriteInterface::kStatusCompleted;
        break;
    }

    logLine(success ? kEndedLine : kErrorEndedLine);
    // Only successful network writes report per-device ends, one for every serial under every
    // address.
    if (success && networkWrite) {
        for (auto it = m_addresses.constBegin(); it != m_addresses.constEnd(); ++it) {
            for (const QString &serial : it.value())
                Q_EMIT signalWriteDeviceEnd(serial);
        }
    }
    Q_EMIT signalEnd(m_taskId);
    Q_EMIT signalTaskStatus(m_taskId, success ? kStatusEnded : kStatusEndedError);
}

// Called once per entry of a supply write. The log line tells a failed send apart from a
// successful one; the status emitted is the same for both.
void DeviceControlTask::endWriteEntry(bool sent)
{
    logLine(sent ? kEndedLine : kErrorEndedLine);
    Q_EMIT signalEnd(m_taskId);
    Q_EMIT signalTaskStatus(m_taskId, kStatusEnded);
}

void DeviceControlTask::writeDataSupplyNames()
{
    for (auto it = m_properties.constBegin(); it != m_properties.constEnd(); ++it) {
        // An entry counts as sent only when the function exists and returns nonzero; an empty
        // function counts as a failed send.
        const bool sent = m_services.setIdString && m_services.setIdString(it.key(), it.value()) != 0;
        if (sent)
            Q_EMIT signalDataSupplyNameChanged(it.key(), it.value());
        endWriteEntry(sent);
    }
}

void DeviceControlTask::writeDataSupplyIpAddresses()
{
    // The broadcast mode is read once per job, so a settings change made during the job does not
    // affect its later entries.
    const bool limitedBroadcast = UserSettings().getLimitedBroadcastMode();
    for (auto it = m_properties.constBegin(); it != m_properties.constEnd(); ++it) {
        // The value is "new$mac". For example, "a$b" gives the new address "a" and the MAC "b".
        // With no '$' in the value, value(1) gives an empty MAC.
        const QStringList parts = it.value().split(kIpValueSeparator);
        const QString newAddress = parts.value(0);
        const QString macAddress = parts.value(1);
        // In limited broadcast mode the write goes to the broadcast address, not to the supply's
        // current address; the signal still names the entry's key as the supply.
        const QString target = limitedBroadcast ? kLimitedBroadcastAddress : it.key();
        const bool sent = m_services.setIpAddress && m_services.setIpAddress(target, newAddress, macAddress) != 0;
        if (sent)
            Q_EMIT signalDataSupplyIPChanged(it.key(), newAddress);
        endWriteEntry(sent);
    }
}

void DeviceControlTask::writeDataSupplyUniverses()
{
    for (auto it = m_properties.constBegin(); it != m_properties.constEnd(); ++it) {
        const bool sent = m_services.setUniverse && m_services.setUniverse(it.key(), it.value()) != 0;
        if (sent)
            Q_EMIT signalDataSupplyUniverseChanged(it.key(), it.value());
        endWriteEntry(sent);
    }
}

void DeviceControlTask::updateFirmware(const QString &address, const QStringList &serials,
                                       const QString &productCode, const QString &fileName)
{
    // value(0) gives an empty string for an empty list. The method is 0 when no lookup function is
    // set, and createEngineForMethod has no engine for 0.
    const quint64 firstSerial = serialNumberFromString(serials.value(0));
    const int method = m_services.firmwareUpdateMethod ? m_services.firmwareUpdateMethod(firstSerial, productCode) : 0;
    m_firmwareEngine = m_services.createFirmwareEngine ? m_services.createFirmwareEngine(method) : nullptr;
    if (!m_firmwareEngine) {
        // No engine serves the device: report the failure at once so that
        // the firmware slot the task holds is given back.
        qCWarning(lcTasks).noquote() << kStatusUnsupported;
        failFirmwareUpdate(kStatusUnsupported);
        return;
    }
    connect(m_firmwareEngine, &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus, this,
            &DeviceControlTask::signalFirmwareUpdateStatus);
    connect(m_firmwareEngine, &VyrexFirmwareUpdateInterface::signalFirmwareUpdateComplete, this,
            &DeviceControlTask::handleFirmwareUpdateCompleted);
    connect(m_firmwareEngine, &VyrexFirmwareUpdateInterface::signalUpdateFirmwareState, this,
            &DeviceControlTask::signalUpdateFirmwareState);

    // No serials, or a single empty serial, means the device at the address itself is updated;
    // otherwise the listed serials under that address are updated.
    const bool wholeAddress = serials.isEmpty() || (serials.size() == 1 && serials.first().isEmpty());
    if (wholeAddress)
        m_firmwareEngine->startFirmwareUpdate(address, true, fileName);
    else
        m_firmwareEngine->startFirmwareUpdate(address, serials, productCode, fileName);
}

void DeviceControlTask::failFirmwareUpdate(const QString &reason)
{
    Q_EMIT signalFirmwareUpdateStatus(reason);
    handleFirmwareUpdateCompleted(false);
}

// The task status is kStatusEnded for both outcomes; success travels only in signalUpdateEnd and
// the log line.
void DeviceControlTask::handleFirmwareUpdateCompleted(bool success)
{
    logLine(success ? kEndedLine : kErrorEndedLine);
    Q_EMIT signalFirmwareUpdateComplete();
    Q_EMIT signalUpdateEnd(m_taskId, success);
    Q_EMIT signalTaskStatus(m_taskId, kStatusEnded);
}

// Without an engine (for example after an unsupported method) there is nothing to abort, and the
// task has already ended.
void DeviceControlTask::handleCancelFirmwareUpdate()
{
    if (m_firmwareEngine)
        m_firmwareEngine->abortFirmwareUpdate();
}

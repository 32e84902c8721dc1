#include "zvcommandfirmwareupdate.h"

#include "clilog.h"
#include "tftpfirmwareupdateinterface.h"
#include "tremikfirmwareupdateinterface.h"
#include "vyrexfirmwareupdateinterface.h"
#include "vyrexidentifier.h"
#include "wvkfirmwareupdateinterface.h"
#include "zvdmxsecurefirmwareupdateinterface.h"

#include <QDebug>

namespace {

const QString kUsage =
    QStringLiteral("accepts following options: --ipAddress, --fileName and --serialNumber[Optional].");
const QString kUnsupportedType = QStringLiteral("Unsupported type.");

} // namespace

ZvCommandFirmwareUpdate::ZvCommandFirmwareUpdate() = default;

// The engine is destroyed with the command, on the command's thread. What it
// says as it goes (a run it ends as aborted) reaches nothing of the command
// any more.
ZvCommandFirmwareUpdate::~ZvCommandFirmwareUpdate()
{
    disconnectSignals();
    m_engine.reset();
}

void ZvCommandFirmwareUpdate::setIntervals(int startIntervalMs, int statusIntervalMs)
{
    m_startInterval = startIntervalMs;
    m_statusInterval = statusIntervalMs;
}

bool ZvCommandFirmwareUpdate::checkOptions()
{
    if (options().ipAddress.isEmpty() || options().fileName.isEmpty()) {
        warnCommand(kUsage);
        return false;
    }
    // An empty -s is an empty list, not one empty serial.
    m_serialNumbers.clear();
    if (!options().serialNumber.isEmpty())
        fillSerialNumbers();

    // The first serial alone decides; no serial reads as an unknown device.
    const DeviceDictionary::DeviceType type =
        m_serialNumbers.isEmpty()
            ? DeviceDictionary::UNKNOWN
            : m_deviceDictionary->getDeviceType(serialNumberFromString(m_serialNumbers.constFirst()));
    m_engine = m_engineFactory ? m_engineFactory(type) : createEngine(type);
    return m_engine != nullptr;
}

// The engine for a device type, in the order the types are tested.
std::unique_ptr<VyrexFirmwareUpdateInterface>
ZvCommandFirmwareUpdate::createEngine(DeviceDictionary::DeviceType type) const
{
    switch (type) {
    case DeviceDictionary::RDM_FIXTURE:
        qCDebug(lcCli) << "Detected RDM type, creating a TremikFirmwareUpdateInterface object.";
        return std::make_unique<TremikFirmwareUpdateInterface>();
    case DeviceDictionary::FIXTURE:
        qCDebug(lcCli) << "Detected Fixture type, using ZVDMXSecureFirmwareUpdateInterface";
        return std::make_unique<ZVDMXSecureFirmwareUpdateInterface>();
    case DeviceDictionary::WVK_DEVICE:
    case DeviceDictionary::RDM_NVU:
        qCDebug(lcCli) << "Detected a Wvk type, creating a WvkFirmwareUpdateInterface object.";
        return std::make_unique<WvkFirmwareUpdateInterface>();
    case DeviceDictionary::ETHERNET:
    case DeviceDictionary::ETHERNET_FIXTURE:
    case DeviceDictionary::KEYPAD:
    case DeviceDictionary::NVU:
        qCDebug(lcCli) << "Detected a TFTP type, creating a TFTPFirmwareUpdate object.";
        return std::make_unique<TFTPFirmwareUpdateInterface>();
    default:
        warnCommand(kUnsupportedType);
        return nullptr;
    }
}

bool ZvCommandFirmwareUpdate::execute()
{
    qCDebug(lcCli) << "Running Firmware Update";
    m_statusConnection = connect(m_engine.get(), &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus, this,
                                 &ZvCommandFirmwareUpdate::handleFirmwareUpdateStatus);
    m_completeConnection = connect(m_engine.get(), &VyrexFirmwareUpdateInterface::signalFirmwareUpdateComplete,
                                   this, &ZvCommandFirmwareUpdate::handleFirmwareUpdateEnd);
    m_quietConnection = connect(m_engine.get(), &VyrexFirmwareUpdateInterface::signalQuietFor, this,
                                &ZvCommandFirmwareUpdate::handleFirmwareUpdateQuiet);
    qCDebug(lcCli) << "Sending a scan command";
    // Armed before the start: an engine may report (or even complete) from
    // inside its start operation.
    startExecuteTimer(m_startInterval);
    m_engine->startFirmwareUpdate(options().ipAddress, m_serialNumbers, QString(), options().fileName);
    return true;
}

void ZvCommandFirmwareUpdate::handleFirmwareUpdateStatus(const QString &message)
{
    if (m_ended)
        return;
    qCInfo(lcCli) << message;
    startExecuteTimer(m_statusInterval);
}

// The engine announced a pause without status lines (the 35 s restart of a
// fixture, for one): the silence limit counts from the end of the pause.
void ZvCommandFirmwareUpdate::handleFirmwareUpdateQuiet(int milliseconds)
{
    if (m_ended)
        return;
    startExecuteTimer(qMax(0, milliseconds) + m_statusInterval);
}

void ZvCommandFirmwareUpdate::handleFirmwareUpdateEnd(bool success)
{
    if (m_ended)
        return;
    m_ended = true;
    qCInfo(lcCli) << "Firmware Update End";
    stopExecuteTimer();
    if (!success) {
        warnCommand(QStringLiteral("Firmware update did not succeed."));
        markFailed();
    }
    Q_EMIT finished();
}

// The engine went silent: the update is not known to have succeeded. The
// engine is left alone (an interrupted transfer cannot be taken back); the
// process ends after this.
void ZvCommandFirmwareUpdate::end()
{
    if (m_ended)
        return;
    m_ended = true;
    warnCommand(QStringLiteral("No report from the firmware update for %1 ms.").arg(executeInterval()));
    markFailed();
}

// Nothing the engine says after the end is relayed.
void ZvCommandFirmwareUpdate::disconnectSignals()
{
    disconnect(m_statusConnection);
    disconnect(m_completeConnection);
    disconnect(m_quietConnection);
}

/*
 * Drives a firmware update of the targets behind one network node, using RDM boot-load requests. A
 * run starts from an explicit serial list, or from a blink-scan discovery of the lights behind the
 * node. A QStateMachine then walks through sanitation, boot-load entry, serial-list packets, image
 * info, image-file blocks, update begin and status polling. Each state's entered signal starts its
 * step, and the ack handler of that step emits the engine signal that moves the machine on.
 * Requests go out through one RequestStep, and its time-out is routed back by the pid in flight.
 * Failure or abort emits terminateFirmwareUpdate, which moves any working state to the final
 * state. On entry, the final state asks each accepted target for its SFT version and ends the run
 * with one completion.
 */
#include "wvkfirmwareupdateinterface.h"

#include "bigendianreader.h"
#include "devicedictionary.h"
#include "lightdiscoveryscan.h"
#include "intelhex.h"
#include "networkmanager.h"
#include "rdmconstants.h"
#include "rdmmsg.h"
#include "requeststep.h"
#include "sequencenumbergenerator.h"
#include "statenames.h"
#include "uufile.h"
#include "vyrexidentifier.h"
#include "vyrexmessageprocessor.h"
#include "vyrexreadinterface.h"
#include "vyrexrequestbuilders.h"

#include <QDebug>
#include <QFileInfo>
#include <QFinalState>
#include <QState>
#include <QStateMachine>
#include <QThread>

#include <utility>

namespace {

using Engine = WvkFirmwareUpdateInterface;

// The device type text written in the sanitation lines.
const QString kWvkTypeText = QStringLiteral("WVK_DEVICE");

// The states the status lines name. Some steps have always been named two
// ways ("Input Sanitation" and "Input Sanitization"; "Device Firmware Update
// Begin" and, when its request cannot leave, "Firmware Update Begin"): each
// spelling is its own entry, as callers and logs read the lines as they are.
enum class State {
    DiscoverDevices,
    DiscoverTargets,
    InputSanitation,
    InputSanitization,
    BootloadEntry,
    BootloadSNList,
    BootloadImageInfo,
    BootloadImageFile,
    UpdateBegin,
    FirmwareUpdateBegin,
    BootloadProcess,
    UpdateStatus,
    GetDeviceMode,
    DeviceModeQuery,
    UpdateSummary,
    CurrentFirmware,
};

// Each State paired with the text its status lines carry; kStates[state] gives that text.
constexpr StateNames<State, 16> kStates{{{
    {State::DiscoverDevices, "Discover Devices"},
    {State::DiscoverTargets, "Discover Targets Devices"},
    {State::InputSanitation, "Input Sanitation"},
    {State::InputSanitization, "Input Sanitization"},
    {State::BootloadEntry, "Bootload Entry"},
    {State::BootloadSNList, "Bootload SNList"},
    {State::BootloadImageInfo, "Bootload Image Info"},
    {State::BootloadImageFile, "Bootload Image File"},
    {State::UpdateBegin, "Device Firmware Update Begin"},
    {State::FirmwareUpdateBegin, "Firmware Update Begin"},
    {State::BootloadProcess, "Bootload Process"},
    {State::UpdateStatus, "Firmware Update Status"},
    {State::GetDeviceMode, "Get Device Mode"},
    {State::DeviceModeQuery, "Device Mode Query"},
    {State::UpdateSummary, "Firmware Update Summary"},
    {State::CurrentFirmware, "Current Firmware"},
}}};
// Checked while compiling, so a State added without a row is caught as far as the table's
// coversEveryState check counts rows.
static_assert(kStates.coversEveryState());

// The statuses of the lines.
const QString kInProgress = QStringLiteral("In Progress");
const QString kPartComplete = QStringLiteral("Part Complete");
const QString kComplete = QStringLiteral("Complete");
// The two forms are distinct statuses: the end of a step says Complete, while the status and
// device-mode ends under the summary state say Completed.
const QString kCompleted = QStringLiteral("Completed");
const QString kFailed = QStringLiteral("Failed");
const QString kTimeout = QStringLiteral("Timeout");
const QString kWaitLimited = QStringLiteral("Wait Limited");

// Widest serial an RDM UID holds: 48 bits.
constexpr quint64 kUidMask = 0xFFFFFFFFFFFFull;
// Bytes of the boot-load status reply left unread between "current" and
// "status".
constexpr int kStatusReservedBytes = 8;
// A device-mode answer carries the mode in one byte.
constexpr int kDeviceModeBytes = 1;

// One row of the refusal lookup. The pid and the code together form the key, because one code
// means different things under different pids: code 4 appears under every boot-load pid.
struct ErrorText
{
    quint16 pid;
    quint16 code;
    const char *text;
};

// What a node means by the error code it answers to a boot-load set.
constexpr ErrorText kErrorTexts[] = {
    {Rdm::Pid::kBootloaderEntry, 0, "The magic value is not as required"},
    {Rdm::Pid::kBootloaderEntry, 4, "Already in bootloader mode initiated by this or any other host"},
    {Rdm::Pid::kBootloaderSerialNumberList, 4,
     "The message is not targeting to this NVU, or the previous command in not BOOTLOAD_ENTRY"},
    {Rdm::Pid::kBootloaderSerialNumberList, 6,
     "The size of SN list on NVU is less than 1 or greater than 255, or serial_number_count is less than 1 "
     "or greater than 38"},
    {Rdm::Pid::kBootloaderSerialNumberList, 9,
     "One of the serial numbers is unknown to the NVU, or not all serial numbers have the same SFT number"},
    {Rdm::Pid::kBootloaderImageInfo, 1, "The command payload size is not the defined payload size (32 bytes)"},
    {Rdm::Pid::kBootloaderImageInfo, 4,
     "The message in not targeting to this NVU, or failed when processing the previous command: "
     "BOOTLOAD_ENTRY"},
    {Rdm::Pid::kBootloaderImageInfo, 6, "SFT mismatch, bad version, image is too big etc"},
    {Rdm::Pid::kBootloaderImageFile, 1, "CRC Failure"},
    {Rdm::Pid::kBootloaderImageFile, 2, "Failed to write the data block into NVU flash/EEPROM/SRAM"},
    {Rdm::Pid::kBootloaderImageFile, 4,
     "The message is not targeting to this NVU, or failed when processing the previous command "
     "BOOTLOAD_IMAGE_INFO"},
    {Rdm::Pid::kBootloaderImageFile, 6,
     "This packet sequence is not expected, or more data was sent than expected, or SFT mismatch"},
    {Rdm::Pid::kFirmwareUpdateBegin, 2, "Failed to set NVM bit or start sub-device bootloading"},
    {Rdm::Pid::kFirmwareUpdateBegin, 4, "This message in not targeting to this NVU"},
};

// Names the step of a boot-load set pid for its refusal and time-out lines; any other pid gives an
// empty state name.
QString stepName(quint16 pid)
{
    switch (pid) {
    case Rdm::Pid::kBootloaderEntry:
        return kStates[State::BootloadEntry];
    case Rdm::Pid::kBootloaderSerialNumberList:
        return kStates[State::BootloadSNList];
    case Rdm::Pid::kBootloaderImageInfo:
        return kStates[State::BootloadImageInfo];
    case Rdm::Pid::kBootloaderImageFile:
        return kStates[State::BootloadImageFile];
    case Rdm::Pid::kFirmwareUpdateBegin:
        return kStates[State::UpdateBegin];
    default:
        return QString();
    }
}

// How long the node has to answer a request for `pid`.
int replyTimeoutMs(quint16 pid)
{
    // The status poll and the device-mode get each have their own limit; every other pid, which
    // means the boot-load sets, shares the set-reply limit.
    if (pid == Rdm::Pid::kBootloaderStatus)
        return Engine::kStatusReplyTimeoutMs;
    if (pid == Engine::kDeviceModePid)
        return Engine::kDeviceModeTimeoutMs;
    return Engine::kSetReplyTimeoutMs;
}

} // namespace

// Runs over the process-wide read interface, network manager and dictionary.
WvkFirmwareUpdateInterface::WvkFirmwareUpdateInterface()
    : WvkFirmwareUpdateInterface(VyrexReadInterface::instance(), NetworkManager::instance(),
                                 DeviceDictionary::instance())
{
}

WvkFirmwareUpdateInterface::WvkFirmwareUpdateInterface(VyrexReadInterface *readInterface,
                                                       DeviceTransport *transport,
                                                       DeviceDictionary *deviceDictionary)
    : VyrexFirmwareUpdateInterface(readInterface, transport, deviceDictionary),
      messageProcessor(std::make_unique<VyrexMessageProcessor>()),
      currentStatus(QStringLiteral("Not Started"))
{
    // Without a transport no datagram reaches the processor, so no reply ever arrives and each
    // request ends by its time-out.
    if (transport) {
        // The processor is owned through messageProcessor, so the pointer the lambda holds lives
        // as long as the engine.
        VyrexMessageProcessor *processor = messageProcessor.get();
        transport->onDatagram(DeviceTransport::VYREX, processor,
                              [processor](const QByteArray &datagram, const QString &senderIp, quint16 senderPort) {
                                  processor->messageReceived(datagram, senderIp, senderPort);
                              });
    }
    // Every decoded RDM set reply comes here; handleBootloadResponse itself filters by sequence,
    // sender, UID and active state.
    connect(messageProcessor.get(), &VyrexMessageProcessor::signalKRdmSetReply, this,
            &WvkFirmwareUpdateInterface::handleBootloadResponse);
    // One request object serves every step of the dialogue; as a child of the engine, it is
    // deleted with the engine.
    request = new RequestStep(this);
    connect(request, &RequestStep::timedOut, this, &Engine::handleRequestTimeout);
    stateTimer.setSingleShot(true);
    // stateTimer only bounds the wait for the node's discovery reply during sanitation.
    connect(&stateTimer, &ClockTimer::timeout, this, &Engine::inputSanitationTimeout);
    summaryTimer.setSingleShot(true);
    // summaryTimer bounds the wait for summary answers once the last summary request has gone.
    connect(&summaryTimer, &ClockTimer::timeout, this, &Engine::finishSummary);
    lightDiscovery = new LightDiscoveryScan(this);
    connect(lightDiscovery, &LightDiscoveryScan::lightDiscovered, this,
            [this](const QString &serial) { handleDiscoverLightsReply(serial); });
    connect(lightDiscovery, &LightDiscoveryScan::finished, this, &Engine::handleDiscoverLightsComplete);
    connect(lightDiscovery, &LightDiscoveryScan::timedOut, this, &Engine::handleDiscoverLightsTimeout);
    buildStateMachine();
    registerMetaTypes();
}

WvkFirmwareUpdateInterface::~WvkFirmwareUpdateInterface()
{
    // Drops the link to the read interface, which the engine does not own, when the run ended
    // before the summary cleared it.
    if (discoverConnection)
        disconnect(discoverConnection);
}

// States are children of the machine, and the machine is a child of the engine, so all of them are
// deleted with the engine.
void WvkFirmwareUpdateInterface::buildStateMachine()
{
    stateMachine = new QStateMachine(this);
    sanitationState = new QState(stateMachine);
    entryState = new QState(stateMachine);
    serialListState = new QState(stateMachine);
    imageInfoState = new QState(stateMachine);
    imageFileState = new QState(stateMachine);
    updateBeginState = new QState(stateMachine);
    updateStatusState = new QState(stateMachine);
    finalState = new QFinalState(stateMachine);

    connect(sanitationState, &QState::entered, this, &Engine::startInputSanitation);
    connect(entryState, &QState::entered, this, &Engine::startBootloadEntry);
    connect(serialListState, &QState::entered, this, &Engine::startBootloadTargetSNList);
    connect(imageInfoState, &QState::entered, this, &Engine::startBootloadImageInfo);
    connect(imageFileState, &QState::entered, this, &Engine::startBootloadImageFile);
    connect(updateBeginState, &QState::entered, this, &Engine::startDeviceFirmwareUpdate);
    connect(updateStatusState, &QState::entered, this, &Engine::startDeviceFirmwareUpdateStatus);
    connect(finalState, &QFinalState::entered, this, &Engine::startFirmwareUpdateSummary);

    // Transitions fire on the engine's own signals, in a single chain from sanitation to the
    // status poll.
    sanitationState->addTransition(this, &Engine::signalInputSanitationComplete, entryState);
    entryState->addTransition(this, &Engine::signalBootloadEntryComplete, serialListState);
    serialListState->addTransition(this, &Engine::signalBootloadSNListComplete, imageInfoState);
    imageInfoState->addTransition(this, &Engine::signalBootloadImageInfoComplete, imageFileState);
    imageFileState->addTransition(this, &Engine::signalBootloadImageFileComplete, updateBeginState);
    // updateBeginState and updateStatusState react to the same signal. Only the active state's
    // transition fires, so one emission moves one step: the first goes from begin to status, the
    // second from status to final.
    updateBeginState->addTransition(this, &Engine::signalDeviceFirmwareUpdateComplete, updateStatusState);
    updateStatusState->addTransition(this, &Engine::signalDeviceFirmwareUpdateComplete, finalState);
    // Any failure or abort in a working state leads to the final state, so the summary runs after
    // a failed run too.
    for (QState *state : {sanitationState, entryState, serialListState, imageInfoState, imageFileState,
                          updateBeginState, updateStatusState})
        state->addTransition(this, &Engine::terminateFirmwareUpdate, finalState);

    // The two repeating steps run again without a transition.
    connect(this, &Engine::signalBootloadSNListPartComplete, this, &Engine::startBootloadTargetSNList);
    // The serial-list and image-file steps restart by a direct connection while their state stays
    // active; their starters check isActive because of this.
    connect(this, &Engine::signalBootloadImageFilePartComplete, this, &Engine::startBootloadImageFile);
    // The machine is only started by beginRun; until then no state is active and isActive returns
    // false.
    stateMachine->setInitialState(sanitationState);
}

// ---- Helpers ----------------------------------------------------------------

bool WvkFirmwareUpdateInterface::isActive(const QAbstractState *state) const
{
    // configuration() holds the active states; it is empty unless the machine is running. The
    // const_cast is needed only because contains() takes a non-const pointer.
    return stateMachine->isRunning() && stateMachine->configuration().contains(const_cast<QAbstractState *>(state));
}

bool WvkFirmwareUpdateInterface::isNodeAddress(const QString &address) const
{
    // An empty sender never counts as the node, even when ipAddress is empty as well.
    return !address.isEmpty() && RequestStep::sameAddress(address, ipAddress);
}

// The line goes out as its own copy: a receiver may abort, and the summary
// that then runs at once clears currentStatus.
void WvkFirmwareUpdateInterface::emitLine(const QString &line)
{
    // currentStatus keeps the last line emitted.
    const QString text = line;
    currentStatus = text;
    VyrexFirmwareUpdateInterface::emitLine(text);
}

// The flag is set before terminate is emitted, so every step starter reached later returns at once
// and the summary knows the run failed.
void WvkFirmwareUpdateInterface::failRun(const QString &status, const QString &state, const QString &details)
{
    emitStatus(status, state, details);
    runFailed = true;
    stopWaits();
    Q_EMIT terminateFirmwareUpdate();
}

// Ends the request in flight so its time-out cannot fire, and stops the discovery wait. Pauses and
// summaryTimer are left as they are.
void WvkFirmwareUpdateInterface::stopWaits()
{
    request->finish();
    stateTimer.stop();
}

QString WvkFirmwareUpdateInterface::ipSerial() const
{
    // The node's part of many lines, e.g. "IP:<address> Serial:<serial>".
    return QStringLiteral("IP:%1 Serial:%2").arg(ipAddress, deviceSerialNumber);
}

QString WvkFirmwareUpdateInterface::unableToSend(const QString &command) const
{
    return QStringLiteral("Unable to send %1 command to ").arg(command) + ipSerial();
}

// A serial text as an RDM UID of twelve hexadecimal digits: the node and
// its targets report serials without leading zeros.
QString WvkFirmwareUpdateInterface::destinationUid(const QString &serialNumber) const
{
    // A serial that reads as 0, or one wider than 48 bits, is passed on as its text. Any other is
    // split into its high 16 and low 32 bits: serial 0x12345678 gives 0 and 0x12345678.
    const quint64 serial = serialNumberFromString(serialNumber);
    if (serial == 0 || (serial & ~kUidMask) != 0)
        return serialNumber;
    return RDMMsg::uidToString(quint16(serial >> 32), quint32(serial & 0xFFFFFFFFu));
}

// ---- Static helpers ----------------------------------------------------------

QString WvkFirmwareUpdateInterface::errorMessage(quint16 pid, quint16 code)
{
    // Linear search; the first row that matches pid and code wins. Without a match the text is
    // empty, and the refusal line ends at "Message:".
    for (const ErrorText &entry : kErrorTexts) {
        if (entry.pid == pid && entry.code == code)
            return QString::fromLatin1(entry.text);
    }
    return QString();
}

// Each flash block is cut into pieces of at most kMaxBlockLength, and only the last piece may be
// short, so no piece crosses a flash boundary. With a block length of 100 for the sake of the
// numbers: flash block 250 gives 3 pieces each, and image 600 gives 2 full flash blocks (6) plus a
// rest of 100 (1), so 7. Flash size 0 gives -1.
qint64 WvkFirmwareUpdateInterface::blockCount(qint64 imageLength, quint16 flashBlockSize)
{
    if (flashBlockSize == 0)
        return -1;
    const qint64 perFlashBlock = (flashBlockSize + kMaxBlockLength - 1) / kMaxBlockLength;
    const qint64 fullFlashBlocks = imageLength / flashBlockSize;
    const qint64 rest = imageLength % flashBlockSize;
    return fullFlashBlocks * perFlashBlock + (rest + kMaxBlockLength - 1) / kMaxBlockLength;
}

QString WvkFirmwareUpdateInterface::firmwareLabel(quint16 sftNumber, quint8 variant, quint8 version)
{
    // Zero-padded to widths 6, 2 and 2: 42, 1, 7 gives "SFT-000042-01 V07".
    return QStringLiteral("SFT-%1-%2 V%3")
        .arg(sftNumber, 6, 10, QLatin1Char('0'))
        .arg(variant, 2, 10, QLatin1Char('0'))
        .arg(version, 2, 10, QLatin1Char('0'));
}

// ---- Start and abort -------------------------------------------------------

void WvkFirmwareUpdateInterface::startFirmwareUpdate(const QString &address, bool discoverTargets,
                                                     const QString &fileName)
{
    // An engine serves one run; a second start on the same object is ignored.
    if (started)
        return;
    // Marked at once, so a failure below still leaves the engine refusing any later start.
    started = true;
    ipAddress = address;
    firmwareFileName = fileName;
    const QString noDevices = QStringLiteral("No devices specified for firmware update at IP:%1").arg(ipAddress);
    // This form names no targets, so they can only come from discovery; without it, or without a
    // read interface to scan with, the run fails before the machine starts.
    if (!discoverTargets || !readInterface) {
        emitStatus(kFailed, kStates[State::DiscoverDevices], noDevices);
        failBeforeStart();
        return;
    }
    // The targets come from the scan's lightDiscovered replies; its finished or timedOut signal
    // continues the run.
    emitStatus(kInProgress, kStates[State::DiscoverTargets],
               QStringLiteral("Discover devices for firmware update at IP:%1").arg(ipAddress));
    // Only lights behind the node, answering this engine's own blink scan.
    if (!lightDiscovery->start(readInterface, clock(), address, kBlinkScanProtocolVersion, kBlinkScanTimeoutMs,
                               [this](const QString &sender) { return isNodeAddress(sender); })) {
        emitStatus(kFailed, kStates[State::DiscoverDevices], noDevices);
        failBeforeStart();
    }
}

void WvkFirmwareUpdateInterface::startFirmwareUpdate(const QString &address, const QStringList &serialNumbers,
                                                     const QString &productCode, const QString &fileName)
{
    // The product code plays no part in this engine.
    Q_UNUSED(productCode)
    if (started)
        return;
    started = true;
    beginRun(address, serialNumbers, fileName);
}

void WvkFirmwareUpdateInterface::startFirmwareUpdate(const QList<QPair<QString, QString>> &devices,
                                                     const QString &fileName)
{
    Q_UNUSED(devices)
    Q_UNUSED(fileName)
}

// Resets every per-run value, because the discovery path reaches here after the scan has already
// filled targetSerialNumbers.
void WvkFirmwareUpdateInterface::beginRun(const QString &address, const QStringList &serialNumbers,
                                          const QString &fileName)
{
    // STARTED goes out with the whole list before anything is sent.
    Q_EMIT signalUpdateFirmwareState(FIRMWARE_UPDATE_STARTED, serialNumbers);
    ipAddress = address;
    targetSerialNumbers = serialNumbers;
    firmwareFileName = fileName;
    deviceSerialNumber.clear();
    acknowledgedSerialNumbers.clear();
    currentStatus.clear();
    flashBlockSize = 0;
    flashBlockRemaining = 0;
    bytesTransferred = 0;
    holdTime = 0;
    snListPacketIndex = 0;
    filePacketIndex = 0;
    deviceModeQueries = 0;
    statusReplyTimeouts = 0;
    requestPid = 0;
    // Fixed at the start. The serial-list step later empties targetSerialNumbers, but this count
    // stays, so 3 targets need 3 verified answers for success.
    targetCount = int(serialNumbers.size());
    runFailed = false;
    sanitationFailed = false;
    // Request time-outs follow the engine's clock, which must be set before the start.
    request->setClock(clock());
    request->resetTries();
    // Entering sanitationState runs startInputSanitation.
    stateMachine->start();
}

void WvkFirmwareUpdateInterface::abortFirmwareUpdate()
{
    // Callers may abort from their own thread; the run lives in the engine's.
    if (QThread::currentThread() != thread()) {
        // Queued to the engine's own thread, where this runs again and takes the branches below.
        QMetaObject::invokeMethod(this, &Engine::abortFirmwareUpdate, Qt::QueuedConnection);
        return;
    }
    // During the scan the machine has not started, so there is no summary, only the failed
    // completion.
    if (lightDiscovery->isRunning()) {
        lightDiscovery->cancel();
        failBeforeStart();
        return;
    }
    // Nothing to end when the machine is not running, already in the final state, or already
    // failed; a second abort is ignored.
    if (!stateMachine->isRunning() || isActive(finalState) || runFailed)
        return;
    runFailed = true;
    stopWaits();
    // The abort moves the machine to the final state, so the accepted targets are still asked for
    // their firmware.
    Q_EMIT terminateFirmwareUpdate();
}

// A run that ends before its state machine starts: there is no summary, only
// the failed completion.
void WvkFirmwareUpdateInterface::failBeforeStart()
{
    // The machine is not running, so no transition takes this signal; it only reaches outside
    // receivers.
    Q_EMIT terminateFirmwareUpdate();
    // Queued, so the completion arrives after the failure line, outside the handler that failed.
    // completeRun emits only once.
    QMetaObject::invokeMethod(this, [this] { completeRun(false); }, Qt::QueuedConnection);
}

// ---- Target discovery by blink scan -------------------------------------------

void WvkFirmwareUpdateInterface::handleDiscoverLightsReply(const QString &serialNumber)
{
    // Nodes without a serial (counted groups) cannot be named to the node.
    const bool named = serialNumberFromString(serialNumber) != 0;
    // Repeats are dropped without regard to case, and only a new serial gets its line.
    if (named && !targetSerialNumbers.contains(serialNumber, Qt::CaseInsensitive)) {
        targetSerialNumbers.append(serialNumber);
        emitStatus(kInProgress, kStates[State::DiscoverDevices],
                   QStringLiteral("Lights discovered at IP:%1 %2").arg(ipAddress, serialNumber));
    }
}

void WvkFirmwareUpdateInterface::handleDiscoverLightsComplete()
{
    emitStatus(kComplete, kStates[State::DiscoverDevices], QStringLiteral("Lights discovery complete"));
    // Runs with whatever the scan found. With none, targetCount is 0, the serial-list step
    // completes at once, and the run cannot be a full success.
    beginRun(ipAddress, targetSerialNumbers, firmwareFileName);
}

void WvkFirmwareUpdateInterface::handleDiscoverLightsTimeout()
{
    emitStatus(kTimeout, kStates[State::DiscoverDevices],
               QStringLiteral("Lights discovery timed out at IP:%1").arg(ipAddress));
    failBeforeStart();
}

// ---- Input sanitation ----------------------------------------------------------

void WvkFirmwareUpdateInterface::startInputSanitation()
{
    bool failed = false;
    if (readInterface) {
        // Kept in discoverConnection so the link can be dropped at boot-load entry or in the
        // summary.
        discoverConnection = connect(readInterface, &VyrexReadInterface::signalDiscoverReply, this,
                                     &Engine::handleDiscoverReply);
        discoverSequence = readInterface->discover(ipAddress, true);
    }
    // A sequence of 0 means the discover request did not leave.
    if (discoverSequence == 0) {
        emitStatus(kFailed, kStates[State::InputSanitation],
                   QStringLiteral("Unable to send discover command to IP:%1").arg(ipAddress));
        failed = true;
    }
    // A refused target ends the run at once, before the file is read.
    const QString refusedTarget = sanitizeTargets();
    if (!refusedTarget.isEmpty()) {
        sanitationFailed = true;
        failRun(kFailed, kStates[State::InputSanitation], refusedTarget);
        return;
    }
    emitStatus(kInProgress, kStates[State::InputSanitation],
               QStringLiteral("Serial number list contains supported devices. Type: %1").arg(kWvkTypeText));
    // A failed discover send does not stop the target and file checks. The run then ends through
    // the file failure line below.
    if (openImageFile() && !failed) {
        emitStatus(kInProgress, kStates[State::InputSanitization],
                   QStringLiteral("File integrity check passed, File: %1").arg(firmwareFileName));
        // The node's discovery reply, or the time-out, moves the step on.
        stateTimer.start(kDiscoveryReplyTimeoutMs);
        return;
    }
    sanitationFailed = true;
    failRun(kFailed, kStates[State::InputSanitization],
            QStringLiteral("File integrity check failed, File: %1").arg(firmwareFileName));
}

// Every target must be a device the node can update: an NVU only when it is
// the model with the node's boot loader. Returns the details of the failure
// line of the first target refused, or nothing.
QString WvkFirmwareUpdateInterface::sanitizeTargets() const
{
    // Without a dictionary, every target passes.
    if (!deviceDictionary)
        return QString();
    for (const QString &serialText : std::as_const(targetSerialNumbers)) {
        const quint64 serial = serialNumberFromString(serialText);
        const DeviceDictionary::DeviceType type = deviceDictionary->getDeviceType(serial);
        const QString name = deviceDictionary->getDeviceName(serial);
        // Only an NVU of another model is refused; targets of any other type pass.
        if (type == DeviceDictionary::NVU
            && name.compare(DeviceDictionary::kWvkNvuModelName, Qt::CaseInsensitive) != 0) {
            return QStringLiteral("Serial number list contains different type of device (%1-%2)")
                .arg(serialText, DeviceDictionary::deviceTypeToString(type));
        }
    }
    return QString();
}

// Reads the image by its suffix; false (after its line) when the format is
// not supported, the file is not a valid image, or a HEX file is not one
// contiguous run (its data is sent in file order).
bool WvkFirmwareUpdateInterface::openImageFile()
{
    const QString suffix = QFileInfo(firmwareFileName).suffix();
    if (suffix.compare(QLatin1String("hex"), Qt::CaseInsensitive) == 0) {
        qDebug().noquote() << "File type .hex using IntelHex object";
        // Contiguity is read before the object moves into firmwareFile.
        auto hex = std::make_unique<IntelHex>(firmwareFileName, kHexWordSize, kHexWordCount, kHexChunkSize);
        const bool contiguous = hex->isContiguous();
        firmwareFile = std::move(hex);
        // A valid but non-contiguous file gets its own line. An invalid file falls through to the
        // final check, which returns false without a line, and the caller then writes its
        // file-check failure.
        if (firmwareFile->isValid() && !contiguous) {
            emitStatus(kFailed, kStates[State::InputSanitation],
                       QStringLiteral("Hex file records are not one contiguous ascending run, File: %1")
                           .arg(firmwareFileName));
            return false;
        }
    } else if (suffix.compare(QLatin1String("uu"), Qt::CaseInsensitive) == 0) {
        qDebug().noquote() << "File type .uu using UUFile object";
        firmwareFile = std::make_unique<UUFile>(firmwareFileName);
    } else {
        emitStatus(kFailed, kStates[State::InputSanitation],
                   QStringLiteral("File format is unsupported File: %1").arg(firmwareFileName));
        return false;
    }
    return firmwareFile->isValid();
}

bool WvkFirmwareUpdateInterface::isAcceptedNode(quint64 serial) const
{
    if (!deviceDictionary)
        return false;
    const DeviceDictionary::DeviceType type = deviceDictionary->getDeviceType(serial);
    const QString name = deviceDictionary->getDeviceName(serial);
    // These two types pass whatever their model name; an NVU or an Ethernet fixture passes only
    // under its model name.
    if (type == DeviceDictionary::WVK_DEVICE || type == DeviceDictionary::RDM_NVU)
        return true;
    if (type == DeviceDictionary::NVU)
        return name.compare(DeviceDictionary::kWvkNvuModelName, Qt::CaseInsensitive) == 0;
    if (type == DeviceDictionary::ETHERNET_FIXTURE)
        return name.compare(DeviceDictionary::kWvkEthernetFixtureModelName, Qt::CaseInsensitive) == 0;
    return false;
}

void WvkFirmwareUpdateInterface::handleDiscoverReply(quint32 sequenceNumber, const QString &address,
                                                     const QString &serialNumber, const QString &macAddress,
                                                     const QString &protocolVersion, const QString &universe,
                                                     const QString &versionText, const QString &idText)
{
    Q_UNUSED(macAddress)
    Q_UNUSED(protocolVersion)
    Q_UNUSED(universe)
    Q_UNUSED(versionText)
    Q_UNUSED(idText)
    // Only the node's answer to this engine's own discovery, once.
    if (!isActive(sanitationState) || sanitationFailed || sequenceNumber != discoverSequence
        || !isNodeAddress(address) || !deviceSerialNumber.isEmpty())
        return;
    // The timer stops before the check, so a refused node cannot also time out.
    stateTimer.stop();
    const quint64 serial = serialNumberFromString(serialNumber);
    if (!isAcceptedNode(serial)) {
        sanitationFailed = true;
        // Without a dictionary the line shows type 0.
        const int type = deviceDictionary ? int(deviceDictionary->getDeviceType(serial)) : 0;
        failRun(kFailed, kStates[State::InputSanitation],
                QStringLiteral("Incompatible device discovered at IP:%1 (%2-%3)")
                    .arg(ipAddress, serialNumber, DeviceDictionary::deviceTypeToString(type)));
        return;
    }
    deviceSerialNumber = serialNumber;
    emitStatus(kComplete, kStates[State::InputSanitation],
               QStringLiteral("Valid device discovered at IP:%1 Serial:%2 Type:%3")
                   .arg(ipAddress, serialNumber, kWvkTypeText));
    // Moves the machine to entryState.
    Q_EMIT signalInputSanitationComplete();
}

void WvkFirmwareUpdateInterface::inputSanitationTimeout()
{
    // A late time-out after the node answered, or outside sanitation, ends nothing.
    stateTimer.stop();
    if (!isActive(sanitationState) || !deviceSerialNumber.isEmpty())
        return;
    sanitationFailed = true;
    failRun(kFailed, kStates[State::InputSanitation], QStringLiteral("Cannot discover device at IP:%1").arg(ipAddress));
}

// ---- Boot-load requests ------------------------------------------------------------

// Sends one datagram of the dialogue to the node.
bool WvkFirmwareUpdateInterface::sendRequest(const QByteArray &datagram)
{
    // False without a transport or with an empty datagram; otherwise the transport's own result.
    return transport && !datagram.isEmpty() && transport->sendDatagram(DeviceTransport::VYREX, ipAddress, datagram);
}

bool WvkFirmwareUpdateInterface::sendToNode(quint16 pid, const QString &state, const QString &command,
                                            const std::function<QByteArray(quint32)> &datagram)
{
    // Stored before sending so that handleRequestTimeout routes a later time-out by this pid.
    requestPid = pid;
    // The request picks the sequence number and hands it to the builder; replies are then matched
    // against that number and the node's UID.
    const bool sent = request->send(ipAddress, destinationUid(deviceSerialNumber), replyTimeoutMs(pid),
                                    [this, &datagram](quint32 sequence) { return sendRequest(datagram(sequence)); });
    // A send that fails ends the run with the step's "Unable to send" line.
    if (!sent)
        failRun(kFailed, state, unableToSend(command));
    return sent;
}

void WvkFirmwareUpdateInterface::startBootloadEntry()
{
    if (runFailed)
        return;
    // Sanitation is over, so discovery replies are no longer needed.
    if (discoverConnection)
        disconnect(discoverConnection);
    discoverConnection = {};
    const QString node = destinationUid(deviceSerialNumber);
    sendToNode(Rdm::Pid::kBootloaderEntry, kStates[State::BootloadEntry], QStringLiteral("bootload entry"),
               [&node](quint32 sequence) { return buildWvkBootloadEntryDatagram(sequence, node); });
}

void WvkFirmwareUpdateInterface::startBootloadTargetSNList()
{
    // Also reached from signalBootloadSNListPartComplete; the state check stops a stray restart.
    if (runFailed || !isActive(serialListState))
        return;
    // Every target has been acknowledged. The line gives the index of the last packet sent: after
    // packets 0 and 1, snListPacketIndex is 2 and the line shows 1. With no targets at all, it
    // shows -1.
    if (targetSerialNumbers.isEmpty()) {
        emitStatus(kComplete, kStates[State::BootloadSNList],
                   QStringLiteral("IP:%1 Packet Index:%2 SN Count:%3")
                       .arg(ipAddress)
                       .arg(int(snListPacketIndex) - 1)
                       .arg(acknowledgedSerialNumbers.size()));
        Q_EMIT signalBootloadSNListComplete();
        return;
    }
    // Remembered for onSerialListAck, which can move at most this many serials.
    serialsInLastPacket = int(qMin<qsizetype>(kSerialsPerPacket, targetSerialNumbers.size()));
    QStringList serials;
    // The serials stay in targetSerialNumbers until the node acknowledges them.
    for (const QString &serial : targetSerialNumbers.first(serialsInLastPacket))
        serials << destinationUid(serial);
    const QString node = destinationUid(deviceSerialNumber);
    sendToNode(Rdm::Pid::kBootloaderSerialNumberList, kStates[State::BootloadSNList], QStringLiteral("bootload SNList"),
               [&](quint32 sequence) {
                   return buildWvkBootloadSNListDatagram(sequence, node, snListPacketIndex,
                                                         quint8(serialsInLastPacket), serials);
               });
}

void WvkFirmwareUpdateInterface::startBootloadImageInfo()
{
    if (runFailed)
        return;
    // Size, CRC, version and SFT number all come from the file that sanitation opened.
    const QByteArray &image = firmwareFile->getImageData();
    const QString node = destinationUid(deviceSerialNumber);
    sendToNode(Rdm::Pid::kBootloaderImageInfo, kStates[State::BootloadImageInfo],
               QStringLiteral("bootload Image Info"), [&](quint32 sequence) {
                   return buildWvkBootloadImageInfoDatagram(sequence, node, quint64(image.size()),
                                                            firmwareFile->getCrc(), firmwareFile->getVersion(),
                                                            firmwareFile->getSftNumber());
               });
}

void WvkFirmwareUpdateInterface::startBootloadImageFile()
{
    // Also reached from signalBootloadImageFilePartComplete, hence the state check.
    if (runFailed || !isActive(imageFileState))
        return;
    const QByteArray &image = firmwareFile->getImageData();
    // The whole image has gone, so the machine moves to update begin.
    if (bytesTransferred >= quint64(image.size())) {
        Q_EMIT signalBootloadImageFileComplete();
        return;
    }
    // The rest of the current flash block, capped at kMaxBlockLength, so no block crosses a flash
    // boundary; flashBlockRemaining starts at the size the image-info ack gave.
    const int length = qMin<int>(flashBlockRemaining, kMaxBlockLength);
    // mid() shortens the block at the end of the image.
    const QByteArray block = image.mid(qsizetype(bytesTransferred), length);
    const QString node = destinationUid(deviceSerialNumber);
    if (sendToNode(Rdm::Pid::kBootloaderImageFile, kStates[State::BootloadImageFile],
                   QStringLiteral("bootload image file"), [&](quint32 sequence) {
                       return buildWvkBootloadFileTransferDatagram(sequence, node, filePacketIndex,
                                                                   quint8(block.size()), block);
                   }))
        bytesTransferred += quint64(block.size());
}

void WvkFirmwareUpdateInterface::startDeviceFirmwareUpdate()
{
    if (runFailed)
        return;
    const QString node = destinationUid(deviceSerialNumber);
    // A send failure is named "Firmware Update Begin", while a refusal or time-out of this step is
    // named "Device Firmware Update Begin" by stepName.
    sendToNode(Rdm::Pid::kFirmwareUpdateBegin, kStates[State::FirmwareUpdateBegin],
               QStringLiteral("firmware update begin"),
               [&node](quint32 sequence) { return buildWvkFirmwareUpdateBeginDatagram(sequence, node); });
}

// ---- Boot-load set replies ---------------------------------------------------------

QAbstractState *WvkFirmwareUpdateInterface::stateOfPid(quint16 pid) const
{
    // Maps each boot-load set pid to its state; any other pid, including the get pids, gives null.
    switch (pid) {
    case Rdm::Pid::kBootloaderEntry:
        return entryState;
    case Rdm::Pid::kBootloaderSerialNumberList:
        return serialListState;
    case Rdm::Pid::kBootloaderImageInfo:
        return imageInfoState;
    case Rdm::Pid::kBootloaderImageFile:
        return imageFileState;
    case Rdm::Pid::kFirmwareUpdateBegin:
        return updateBeginState;
    default:
        return nullptr;
    }
}

void WvkFirmwareUpdateInterface::handleBootloadResponse(const QSharedPointer<const VyrexRdmSetReply> &reply,
                                                        const QString &address, quint16 port)
{
    Q_UNUSED(port)
    // Nothing is expected while the engine pauses after a step. The answer
    // is the node's reply with the request's number; a broken or truncated
    // packet in it ends the run at once (its UID cannot be read), a sound
    // one must come from the node's UID.
    if (!reply || runFailed || isPausing() || !request->matchesSender(reply->getSequenceNumber(), address)
        || !stateMachine->isRunning() || isActive(finalState))
        return;
    // A reply that passes the match but cannot be read ends the run, since its UID cannot be
    // checked.
    if (!reply->hasPacket() || !reply->isChecksumValid()) {
        failRun(kFailed, kStates[State::BootloadProcess],
                QStringLiteral("Invalid Set Response from IP:%1").arg(ipAddress));
        return;
    }
    // A reply from another UID is ignored, and the request's time-out keeps running.
    if (!request->isForDevice(reply->getSourceUid()))
        return;
    const quint16 pid = reply->getParameterId();
    QAbstractState *step = stateOfPid(pid);
    // A reply for a step that is not the active one is dropped.
    if (!step || !isActive(step))
        return;
    const QByteArray data = reply->getParameterData();
    // A block acknowledged under another index answers nothing: the block's
    // time-out goes on.
    if (pid == Rdm::Pid::kBootloaderImageFile && reply->isAck() && BigEndianReader(data).u16() != filePacketIndex)
        return;
    // Finished before dispatch, so the time-out cannot fire while the reply is handled.
    request->finish();
    // Any reply that is not an ack is handled as a refusal carrying its error code.
    if (!reply->isAck()) {
        onBootloadRefused(pid, data);
        return;
    }
    switch (pid) {
    case Rdm::Pid::kBootloaderEntry:
        onEntryAck();
        break;
    case Rdm::Pid::kBootloaderSerialNumberList:
        onSerialListAck(data);
        break;
    case Rdm::Pid::kBootloaderImageInfo:
        onImageInfoAck(data);
        break;
    case Rdm::Pid::kBootloaderImageFile:
        onImageFileAck(data);
        break;
    // Only kFirmwareUpdateBegin reaches here, since stateOfPid rejected the other pids.
    default:
        onUpdateBeginAck(data);
        break;
    }
}

void WvkFirmwareUpdateInterface::onEntryAck()
{
    emitStatus(kComplete, kStates[State::BootloadEntry], ipSerial());
    Q_EMIT signalBootloadEntryComplete();
}

void WvkFirmwareUpdateInterface::onSerialListAck(const QByteArray &data)
{
    BigEndianReader reader(data);
    const quint8 nodeCount = reader.u8();
    emitStatus(kPartComplete, kStates[State::BootloadSNList],
               QStringLiteral("IP:%1 Packet Index:%2 SN Count:%3")
                   .arg(ipAddress)
                   .arg(snListPacketIndex)
                   .arg(nodeCount));
    // The node counts every serial it holds, modulo 256; only serials of the
    // packet just sent can be new.
    const int accepted = (int(nodeCount) - kSerialsPerPacket * int(snListPacketIndex)) & 0xFF;
    const int moved = qMin(accepted, serialsInLastPacket);
    // None accepted ends the run instead of sending the same packet forever.
    if (moved == 0) {
        failRun(kFailed, kStates[State::BootloadSNList],
                QStringLiteral("IP:%1 Packet Index:%2 SN Count:%3 accepts none of the serials sent")
                    .arg(ipAddress)
                    .arg(snListPacketIndex)
                    .arg(nodeCount));
        return;
    }
    // Accepted serials move, in the order sent, from the targets to the acknowledged list; the
    // summary asks only these.
    for (int i = 0; i < moved; ++i)
        acknowledgedSerialNumbers.append(targetSerialNumbers.takeFirst());
    ++snListPacketIndex;
    // Restarts the step with the next packet, with no state transition.
    Q_EMIT signalBootloadSNListPartComplete();
}

void WvkFirmwareUpdateInterface::onImageInfoAck(const QByteArray &data)
{
    BigEndianReader reader(data);
    // The node sets the flash block size, and the first block window starts at its full size.
    flashBlockSize = reader.u16();
    flashBlockRemaining = flashBlockSize;
    const qint64 imageLength = firmwareFile->getImageData().size();
    const qint64 blocks = blockCount(imageLength, flashBlockSize);
    // A flash size of 0 cannot hold a block.
    if (blocks < 0) {
        failRun(kFailed, kStates[State::BootloadImageInfo],
                QStringLiteral("%1 Flash Block Size:0 cannot hold an image block").arg(ipSerial()));
        return;
    }
    if (blocks > kMaxBlockCount) {
        failRun(kFailed, kStates[State::BootloadImageInfo],
                QStringLiteral("%1 Flash Block Size:%2 needs %3 image blocks, more than %4")
                    .arg(ipSerial())
                    .arg(flashBlockSize)
                    .arg(blocks)
                    .arg(kMaxBlockCount));
        return;
    }
    emitStatus(kComplete, kStates[State::BootloadImageInfo],
               QStringLiteral("%1 Flash Block Size:%2").arg(ipSerial()).arg(flashBlockSize));
    Q_EMIT signalBootloadImageInfoComplete();
}

void WvkFirmwareUpdateInterface::onImageFileAck(const QByteArray &data)
{
    // The block index was checked with the reply; the hold time follows it.
    BigEndianReader reader(data);
    // The index was already compared in handleBootloadResponse; it is skipped here.
    reader.u16();
    const qint32 requestedHold = qint32(reader.u32());
    // A node's hold time is bounded: a corrupt value must not stall the
    // engine's thread for days.
    const qint32 hold = qBound(0, requestedHold, kMaxHoldTimeMs);
    // Replies are dropped while the pause runs; the next block follows afterwards.
    pauseThen(hold, [this, hold] { afterImageFileHold(hold); });
}

void WvkFirmwareUpdateInterface::afterImageFileHold(qint32 hold)
{
    ++filePacketIndex;
    holdTime = quint32(hold);
    // Steps through the flash block. With size 250 and kMaxBlockLength 100, remaining goes 250,
    // 150, 50, then back to 250 for the next flash block, matching the blocks counted in
    // blockCount.
    flashBlockRemaining = flashBlockRemaining > kMaxBlockLength ? quint16(flashBlockRemaining - kMaxBlockLength)
                                                                : flashBlockSize;
    emitStatus(kPartComplete, kStates[State::BootloadImageFile],
               QStringLiteral("IP:%1 Packet Index:%2 Hold Time:%3 Bytes Transferred: %4")
                   .arg(ipAddress)
                   .arg(filePacketIndex - 1)
                   .arg(holdTime)
                   .arg(bytesTransferred));
    Q_EMIT signalBootloadImageFilePartComplete();
}

void WvkFirmwareUpdateInterface::onUpdateBeginAck(const QByteArray &data)
{
    BigEndianReader reader(data);
    const quint16 wait = reader.u16();
    // The node gives its wait in units of kBeginWaitUnitMs, and kBeginNoWait means none: a wait of
    // 3 gives 3·kBeginWaitUnitMs.
    int waitMs = wait == kBeginNoWait ? 0 : int(wait) * kBeginWaitUnitMs;
    // The node names its own wait: it is bounded, and said when cut.
    if (waitMs > kMaxBeginWaitMs) {
        emitStatus(kWaitLimited, kStates[State::UpdateBegin],
                   QStringLiteral("IP:%1 Requested Wait:%2 ms Wait:%3 ms")
                       .arg(ipAddress)
                       .arg(waitMs)
                       .arg(kMaxBeginWaitMs));
        waitMs = kMaxBeginWaitMs;
    }
    pauseThen(waitMs, [this] {
        emitStatus(kComplete, kStates[State::UpdateBegin], QStringLiteral("IP:%1").arg(ipAddress));
        // UniqueConnection keeps the link single if this runs again; get replies reach the poll
        // handler only from here on.
        connect(messageProcessor.get(), &VyrexMessageProcessor::signalKRdmGetReply, this,
                &Engine::handleDeviceFirmwareUpdateStatusReply, Qt::UniqueConnection);
        // The same signal that ended begin moves the machine into updateStatusState.
        Q_EMIT signalDeviceFirmwareUpdateComplete();
    });
}

void WvkFirmwareUpdateInterface::onBootloadRefused(quint16 pid, const QByteArray &data)
{
    BigEndianReader reader(data);
    // The first two bytes of a refusal carry the node's error code, which is looked up in
    // kErrorTexts.
    const quint16 code = reader.u16();
    failRun(kFailed, stepName(pid),
            QStringLiteral("IP:%1 Error:%2 Message:%3").arg(ipAddress).arg(code).arg(errorMessage(pid, code)));
}

// The node left the request in flight unanswered for its whole time-out.
void WvkFirmwareUpdateInterface::handleRequestTimeout()
{
    // Routed by the pid of the request in flight, stored by sendToNode.
    if (requestPid == Rdm::Pid::kBootloaderStatus)
        handleStatusReplyTimeout();
    else if (requestPid == kDeviceModePid)
        deviceModeResponseTimeout();
    else
        handleSetReplyTimeout();
}

void WvkFirmwareUpdateInterface::handleSetReplyTimeout()
{
    // For the get pids stateOfPid gives null and isActive is false, so nothing happens.
    if (isActive(stateOfPid(requestPid)))
        failRun(kTimeout, stepName(requestPid), QStringLiteral("No response from ") + ipSerial());
}

// ---- Completion polling -------------------------------------------------------------

void WvkFirmwareUpdateInterface::startDeviceFirmwareUpdateStatus()
{
    if (runFailed || !isActive(updateStatusState))
        return;
    // Every poll waits kStatusPollDelayMs first, whether it is the first poll, a repeat, or a
    // retry after a time-out.
    pauseThen(kStatusPollDelayMs, [this] { sendStatusPoll(); });
}

void WvkFirmwareUpdateInterface::sendStatusPoll()
{
    // The pause may end after the machine has moved on or the run has failed.
    if (runFailed || !isActive(updateStatusState))
        return;
    const QString node = destinationUid(deviceSerialNumber);
    sendToNode(Rdm::Pid::kBootloaderStatus, kStates[State::UpdateStatus], QStringLiteral("firmware update status"),
               [&node](quint32 sequence) {
                   return buildRdmGetDatagram(sequence, node, Rdm::Pid::kBootloaderStatus, QByteArray());
               });
}

void WvkFirmwareUpdateInterface::handleStatusReplyTimeout()
{
    // The counter is reset only in beginRun, so the limit covers every silent poll of the step,
    // not consecutive ones.
    if (statusReplyTimeouts < kMaxStatusReplyTimeouts) {
        ++statusReplyTimeouts;
        emitStatus(kInProgress, kStates[State::UpdateStatus],
                   QStringLiteral("No status reply from IP:%1, polling again").arg(ipAddress));
        startDeviceFirmwareUpdateStatus();
        return;
    }
    failRun(kTimeout, kStates[State::UpdateStatus], QStringLiteral("IP:%1").arg(ipAddress));
}

void WvkFirmwareUpdateInterface::startDeviceModeStatus()
{
    if (runFailed || !isActive(updateStatusState))
        return;
    const QString node = destinationUid(deviceSerialNumber);
    sendToNode(kDeviceModePid, kStates[State::GetDeviceMode], QStringLiteral("get device mode"),
               [&node](quint32 sequence) { return buildRdmGetDatagram(sequence, node, kDeviceModePid, QByteArray()); });
}

void WvkFirmwareUpdateInterface::deviceModeResponseTimeout()
{
    // Finished first, so this time-out cannot fire twice for one query.
    request->finish();
    // As with status polls, the limit counts every silent query of the run.
    if (isActive(updateStatusState) && deviceModeQueries < kMaxDeviceModeQueries) {
        ++deviceModeQueries;
        emitStatus(kInProgress, kStates[State::DeviceModeQuery], QStringLiteral("IP:%1").arg(ipAddress));
        startDeviceModeStatus();
        return;
    }
    failRun(kTimeout, kStates[State::DeviceModeQuery], QStringLiteral("IP:%1").arg(ipAddress));
}

void WvkFirmwareUpdateInterface::handleDeviceFirmwareUpdateStatusReply(
    const QSharedPointer<const VyrexRdmGetReply> &reply, const QString &address, quint16 port)
{
    Q_UNUSED(port)
    // Status and device-mode replies count by their sender alone, whatever
    // sequence number they carry (a node may answer a poll under the number
    // of the one before). Only the kind of answer the request in flight asks
    // for is taken, so one poll never starts two.
    if (!reply || runFailed || isPausing() || !isNodeAddress(address)
        || !isActive(updateStatusState) || !request->isWaiting() || reply->getParameterId() != requestPid
        || !reply->isChecksumValid())
        return;
    if (reply->getParameterId() == Rdm::Pid::kBootloaderStatus)
        onBootloadStatus(reply);
    else if (reply->getParameterId() == kDeviceModePid)
        onDeviceMode(reply);
}

void WvkFirmwareUpdateInterface::onBootloadStatus(const QSharedPointer<const VyrexRdmGetReply> &reply)
{
    // A refusal with a reason is taken as the end of boot-loading; the engine moves on to asking
    // the device mode.
    if (reply->isNackReason()) {
        request->finish();
        emitStatus(kCompleted, kStates[State::UpdateSummary], QStringLiteral("IP:%1").arg(ipAddress));
        startDeviceModeStatus();
        return;
    }
    // Any other non-ack answer is ignored, and the poll's time-out keeps running.
    if (!reply->isAck())
        return;
    request->finish();
    const QByteArray data = reply->getParameterData();
    BigEndianReader reader(data);
    // Reply layout: total, current, kStatusReservedBytes skipped, then the status byte.
    const quint8 total = reader.u8();
    const quint8 current = reader.u8();
    reader.bytes(kStatusReservedBytes);
    const quint8 status = reader.u8();
    emitLine(QStringLiteral("Firmware Update Summary IP:%1 Firmware Update Device :%2 / %3  Status : %4")
                 .arg(ipAddress)
                 .arg(current)
                 .arg(total)
                 .arg(status));
    // Done only when the status is kStatusFinished and current has reached total; at 2 of 3 the
    // engine polls again.
    if (status == kStatusFinished && current == total) {
        pauseThen(kStatusFinishedDelayMs, [this] { startDeviceModeStatus(); });
        return;
    }
    pollStatusAgain(kStatusRepeatDelayMs);
}

void WvkFirmwareUpdateInterface::pollStatusAgain(int delayMs)
{
    pauseThen(delayMs, [this] { startDeviceFirmwareUpdateStatus(); });
}

void WvkFirmwareUpdateInterface::onDeviceMode(const QSharedPointer<const VyrexRdmGetReply> &reply)
{
    // An answer that asks for patience leaves the query's timer running; so
    // does an acknowledgement cut short before its mode, which names none.
    if (!reply->isAck() && !reply->isNackReason())
        return;
    // A short ack leaves the query's time-out running.
    if (reply->isAck() && reply->getParameterData().size() < kDeviceModeBytes)
        return;
    request->finish();
    // A refusal with a reason is taken as the end; the machine moves to the final state.
    if (reply->isNackReason()) {
        emitStatus(kCompleted, kStates[State::UpdateSummary], QStringLiteral("IP:%1").arg(ipAddress));
        Q_EMIT signalDeviceFirmwareUpdateComplete();
        return;
    }
    const QByteArray data = reply->getParameterData();
    BigEndianReader reader(data);
    const quint8 mode = reader.u8();
    emitLine(QStringLiteral("Device - IP:%1, is in Mode %2.").arg(ipAddress).arg(mode));
    // Normal or updated mode ends polling and moves the machine to the final state; any other mode
    // is queried again after a pause.
    if (mode == kModeNormal || mode == kModeUpdated) {
        Q_EMIT signalDeviceFirmwareUpdateComplete();
        return;
    }
    pauseThen(kDeviceModeRepeatDelayMs, [this] { startDeviceModeStatus(); });
}

// ---- Summary ------------------------------------------------------------------------

void WvkFirmwareUpdateInterface::startFirmwareUpdateSummary()
{
    // Runs on entry of the final state, whether the run succeeded, failed or was aborted, so every
    // pending pause and wait of the dialogue is dropped first.
    cancelPause();
    stopWaits();
    if (discoverConnection)
        disconnect(discoverConnection);
    discoverConnection = {};
    // Cuts every processor link, so late set, status or mode replies no longer reach their
    // handlers; only the summary handler is connected.
    disconnect(messageProcessor.get(), nullptr, this, nullptr);
    connect(messageProcessor.get(), &VyrexMessageProcessor::signalKRdmGetReply, this,
            &Engine::handleFirmwareUpdateSummaryReply);
    pendingSummaryReplies.clear();
    verifiedCount = 0;
    // Only acknowledged serials are asked. Targets the node never accepted are not verified, but
    // targetCount still counts them, so the run is not a full success.
    summarySerials = acknowledgedSerialNumbers;
    // While requests are still going out, answers cannot end the summary.
    sendingSummary = true;
    sendNextSummaryRequest();
}

// Every accepted target is asked, one request a short pause after the
// other, from the event loop: the step that ended the run (an abort from a
// status line, a time-out) is over before the first answer is taken. The
// answers that come in between are taken, but only the wait after the last
// request lets them end the summary.
void WvkFirmwareUpdateInterface::sendNextSummaryRequest()
{
    if (summarySerials.isEmpty()) {
        sendingSummary = false;
        // After the last request the run's values are cleared. firmwareFile, targetCount,
        // verifiedCount and runFailed stay, because the answers and finishSummary still use them.
        resetRunValues();
        if (pendingSummaryReplies.isEmpty()) {
            finishSummary();
            return;
        }
        // Answers still pending get kSummaryReplyTimeoutMs before finishSummary reports them.
        summaryTimer.start(kSummaryReplyTimeoutMs);
        return;
    }
    const QString serial = summarySerials.takeFirst();
    // Each summary request gets its own number, and the answer is matched through
    // pendingSummaryReplies.
    const quint32 sequence = SequenceNumberGenerator::instance().next();
    // A request that cannot leave is never pending, so its target simply goes unverified.
    if (sendRequest(buildRdmGetDatagram(sequence, destinationUid(serial), kSftVersionPid, QByteArray())))
        pendingSummaryReplies.insert(sequence, serial);
    else
        emitStatus(kFailed, kStates[State::UpdateSummary], unableToSend(QStringLiteral("get SFT")));
    // Replies are dropped during this pause only by the dialogue's handlers, not by the summary
    // handler, so answers arriving between requests are still taken.
    pauseThen(kSummaryRequestPauseMs, [this] { sendNextSummaryRequest(); });
}

void WvkFirmwareUpdateInterface::resetRunValues()
{
    deviceSerialNumber.clear();
    targetSerialNumbers.clear();
    acknowledgedSerialNumbers.clear();
    firmwareFileName.clear();
    currentStatus.clear();
    flashBlockSize = 0;
    flashBlockRemaining = 0;
    bytesTransferred = 0;
    holdTime = 0;
    snListPacketIndex = 0;
    filePacketIndex = 0;
}

void WvkFirmwareUpdateInterface::handleFirmwareUpdateSummaryReply(const QSharedPointer<const VyrexRdmGetReply> &reply,
                                                                  const QString &address, quint16 port)
{
    Q_UNUSED(port)
    if (!reply || !isNodeAddress(address) || reply->getParameterId() != kSftVersionPid || !reply->isChecksumValid())
        return;
    const auto pending = pendingSummaryReplies.constFind(reply->getSequenceNumber());
    // The sequence must be pending, and the source UID must be the device that serial was asked
    // of.
    if (pending == pendingSummaryReplies.constEnd() || !RequestStep::sameDevice(reply->getSourceUid(), pending.value()))
        return;
    const QString source = reply->getSourceUid();
    if (reply->isAck()) {
        const QByteArray data = reply->getParameterData();
        BigEndianReader reader(data);
        // Answer layout: SFT number (16 bits), variant, version.
        const quint16 sft = reader.u16();
        const quint8 variant = reader.u8();
        const quint8 version = reader.u8();
        QString line = QStringLiteral("Current Firmware on IP:%1 Serial:%2 is %3")
                           .arg(ipAddress, source, firmwareLabel(sft, variant, version));
        // Passes when SFT and version match the file; the variant is shown but not compared.
        if (firmwareFile && sft == firmwareFile->getSftNumber() && version == firmwareFile->getVersion()) {
            ++verifiedCount;
            // FINISHED goes out per target as it passes.
            Q_EMIT signalUpdateFirmwareState(FIRMWARE_UPDATE_FINISHED, {source});
            line += QStringLiteral(". Firmware Update Status: Passed");
        } else {
            line += QStringLiteral(". Firmware Update Status: Failed");
        }
        emitLine(line);
    } else if (reply->isNackReason()) {
        emitStatus(kFailed, kStates[State::CurrentFirmware], QStringLiteral("IP:%1 Serial:%2").arg(ipAddress, source));
    } else {
        // Other answers leave the request pending, so the summary timer or the end of sending
        // decides.
        return;
    }
    pendingSummaryReplies.remove(reply->getSequenceNumber());
    // Once requests have stopped, the last awaited answer ends the summary without waiting for the
    // timer.
    if (pendingSummaryReplies.isEmpty() && !sendingSummary)
        finishSummary();
}

// Ends the run: the targets that never answered are reported, then the one
// completion, true only when every target was verified and nothing failed.
// The completion leaves from the event loop, not from inside a timer's or
// the processor's signal: a receiver may delete the engine from it.
void WvkFirmwareUpdateInterface::finishSummary()
{
    summaryTimer.stop();
    // Every target still pending gets its own time-out line before the completion.
    for (const QString &serial : std::as_const(pendingSummaryReplies))
        emitStatus(kTimeout, kStates[State::UpdateSummary],
                   QStringLiteral("No firmware reply from IP:%1 Serial:%2").arg(ipAddress, serial));
    pendingSummaryReplies.clear();
    // No answer can arrive after this point.
    disconnect(messageProcessor.get(), nullptr, this, nullptr);
    // Failure or abort, or any target unverified, makes the completion false.
    const bool success = !runFailed && isFullSuccess(targetCount, verifiedCount);
    // Queued, so the completion leaves from the event loop, where a receiver may delete the
    // engine.
    QMetaObject::invokeMethod(this, [this, success] { completeRun(success); }, Qt::QueuedConnection);
}

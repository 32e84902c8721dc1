#include "wvkfirmwareupdateinterface.h"

#include "bigendianreader.h"
#include "devicedictionary.h"
#include "lightdiscoveryscan.h"
#include "intelhex.h"
#include "networkmanager.h"
#include "rdmconstants.h"
#include "rdmmsg.h"
#include "sequencenumbergenerator.h"
#include "uufile.h"
#include "vyrexidentifier.h"
#include "vyrexmessageprocessor.h"
#include "vyrexreadinterface.h"
#include "vyrexrequestbuilders.h"

#include <QDebug>
#include <QFileInfo>
#include <QFinalState>
#include <QHostAddress>
#include <QState>
#include <QStateMachine>
#include <QThread>

namespace {

using Engine = WvkFirmwareUpdateInterface;

const QString kWvkTypeText = QStringLiteral("WVK_DEVICE");

// Step names of the status lines.
const QString kEntryState = QStringLiteral("Bootload Entry");
const QString kSerialListState = QStringLiteral("Bootload SNList");
const QString kImageInfoState = QStringLiteral("Bootload Image Info");
const QString kImageFileState = QStringLiteral("Bootload Image File");
const QString kUpdateBeginState = QStringLiteral("Device Firmware Update Begin");

// Widest serial an RDM UID holds: 48 bits.
constexpr quint64 kUidMask = 0xFFFFFFFFFFFFull;
// Bytes of the boot-load status reply left unread between "current" and
// "status".
constexpr int kStatusReservedBytes = 8;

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

QString stepName(quint16 pid)
{
    switch (pid) {
    case Rdm::Pid::kBootloaderEntry:
        return kEntryState;
    case Rdm::Pid::kBootloaderSerialNumberList:
        return kSerialListState;
    case Rdm::Pid::kBootloaderImageInfo:
        return kImageInfoState;
    case Rdm::Pid::kBootloaderImageFile:
        return kImageFileState;
    case Rdm::Pid::kFirmwareUpdateBegin:
        return kUpdateBeginState;
    default:
        return QString();
    }
}

} // namespace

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
    if (transport) {
        VyrexMessageProcessor *processor = messageProcessor.get();
        transport->onDatagram(DeviceTransport::VYREX, processor,
                              [processor](const QByteArray &datagram, const QString &senderIp, quint16 senderPort) {
                                  processor->messageReceived(datagram, senderIp, senderPort);
                              });
    }
    connect(messageProcessor.get(), &VyrexMessageProcessor::signalKRdmSetReply, this,
            &WvkFirmwareUpdateInterface::handleBootloadResponse);
    replyTimer.setSingleShot(true);
    connect(&replyTimer, &QTimer::timeout, this, &WvkFirmwareUpdateInterface::handleReplyTimeout);
    summaryTimer.setSingleShot(true);
    connect(&summaryTimer, &QTimer::timeout, this, &WvkFirmwareUpdateInterface::finishSummary);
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
    if (discoverConnection)
        disconnect(discoverConnection);
}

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

    sanitationState->addTransition(this, &Engine::signalInputSanitationComplete, entryState);
    entryState->addTransition(this, &Engine::signalBootloadEntryComplete, serialListState);
    serialListState->addTransition(this, &Engine::signalBootloadSNListComplete, imageInfoState);
    imageInfoState->addTransition(this, &Engine::signalBootloadImageInfoComplete, imageFileState);
    imageFileState->addTransition(this, &Engine::signalBootloadImageFileComplete, updateBeginState);
    updateBeginState->addTransition(this, &Engine::signalDeviceFirmwareUpdateComplete, updateStatusState);
    updateStatusState->addTransition(this, &Engine::signalDeviceFirmwareUpdateComplete, finalState);
    for (QState *state : {sanitationState, entryState, serialListState, imageInfoState, imageFileState,
                          updateBeginState, updateStatusState})
        state->addTransition(this, &Engine::terminateFirmwareUpdate, finalState);

    // The two repeating steps run again without a transition.
    connect(this, &Engine::signalBootloadSNListPartComplete, this, &Engine::startBootloadTargetSNList);
    connect(this, &Engine::signalBootloadImageFilePartComplete, this, &Engine::startBootloadImageFile);
    stateMachine->setInitialState(sanitationState);
}

// ---- Helpers ----------------------------------------------------------------

// The short spacing of the summary requests: blocking, so that no answer is
// taken before every request has left (the longer pauses end their step and
// leave the thread free).
void WvkFirmwareUpdateInterface::spaceSummaryRequest() const
{
    const int duration = scaled(kSummaryRequestPauseMs);
    if (duration > 0)
        QThread::msleep(ulong(duration));
}

bool WvkFirmwareUpdateInterface::isActive(const QAbstractState *state) const
{
    return stateMachine->isRunning() && stateMachine->configuration().contains(const_cast<QAbstractState *>(state));
}

bool WvkFirmwareUpdateInterface::isNodeAddress(const QString &address) const
{
    const QHostAddress sender(address);
    return !sender.isNull() && sender.isEqual(QHostAddress(ipAddress), QHostAddress::ConvertV4MappedToIPv4);
}

// The line goes out as its own copy: a receiver may abort, and the summary
// that then runs at once clears currentStatus.
void WvkFirmwareUpdateInterface::emitLine(const QString &line)
{
    const QString text = line;
    currentStatus = text;
    Q_EMIT signalFirmwareUpdateStatus(text);
}

void WvkFirmwareUpdateInterface::failRun(const QString &line)
{
    emitLine(line);
    runFailed = true;
    replyTimer.stop();
    stopStateTimer();
    Q_EMIT terminateFirmwareUpdate();
}

QString WvkFirmwareUpdateInterface::ipSerial() const
{
    return QStringLiteral("IP:%1 Serial:%2").arg(ipAddress, deviceSerialNumber);
}

void WvkFirmwareUpdateInterface::stopStateTimer()
{
    stateTimer.stop();
    disconnect(&stateTimer, &QTimer::timeout, this, nullptr);
}

// A serial text as an RDM UID of twelve hexadecimal digits: the node and
// its targets report serials without leading zeros.
QString WvkFirmwareUpdateInterface::destinationUid(const QString &serialNumber) const
{
    const quint64 serial = serialNumberFromString(serialNumber);
    if (serial == 0 || (serial & ~kUidMask) != 0)
        return serialNumber;
    return RDMMsg::uidToString(quint16(serial >> 32), quint32(serial & 0xFFFFFFFFu));
}

// ---- Static helpers ----------------------------------------------------------

QString WvkFirmwareUpdateInterface::errorMessage(quint16 pid, quint16 code)
{
    for (const ErrorText &entry : kErrorTexts) {
        if (entry.pid == pid && entry.code == code)
            return QString::fromLatin1(entry.text);
    }
    return QString();
}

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
    started = true;
    ipAddress = address;
    firmwareFileName = fileName;
    const QString noDevices =
        QStringLiteral("Status: Failed, State: Discover Devices, Details - No devices specified for firmware "
                       "update at IP:%1")
            .arg(ipAddress);
    if (!discoverTargets || !readInterface) {
        emitLine(noDevices);
        failBeforeStart();
        return;
    }
    emitLine(QStringLiteral("Status: In Progress, State: Discover Targets Devices, Details - Discover devices for "
                            "firmware update at IP:%1")
                 .arg(ipAddress));
    // Only lights behind the node, answering this engine's own blink scan.
    if (!lightDiscovery->start(readInterface, clock(), address, kBlinkScanProtocolVersion, kBlinkScanTimeoutMs,
                               [this](const QString &sender) { return isNodeAddress(sender); })) {
        emitLine(noDevices);
        failBeforeStart();
    }
}

void WvkFirmwareUpdateInterface::startFirmwareUpdate(const QString &address, const QStringList &serialNumbers,
                                                     const QString &productCode, const QString &fileName)
{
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

void WvkFirmwareUpdateInterface::beginRun(const QString &address, const QStringList &serialNumbers,
                                          const QString &fileName)
{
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
    expectedSequenceNumber = 0;
    snListPacketIndex = 0;
    filePacketIndex = 0;
    deviceModeQueries = 0;
    targetCount = int(serialNumbers.size());
    runFailed = false;
    sanitationFailed = false;
    stateMachine->start();
}

void WvkFirmwareUpdateInterface::abortFirmwareUpdate()
{
    // Callers may abort from their own thread; the run lives in the engine's.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, &Engine::abortFirmwareUpdate, Qt::QueuedConnection);
        return;
    }
    if (lightDiscovery->isRunning()) {
        lightDiscovery->cancel();
        failBeforeStart();
        return;
    }
    if (!stateMachine->isRunning() || isActive(finalState) || runFailed)
        return;
    runFailed = true;
    replyTimer.stop();
    stopStateTimer();
    Q_EMIT terminateFirmwareUpdate();
}

// A run that ends before its state machine starts: there is no summary, only
// the failed completion.
void WvkFirmwareUpdateInterface::failBeforeStart()
{
    Q_EMIT terminateFirmwareUpdate();
    QMetaObject::invokeMethod(this, [this] { completeRun(false); }, Qt::QueuedConnection);
}

// ---- Target discovery by blink scan -------------------------------------------

void WvkFirmwareUpdateInterface::handleDiscoverLightsReply(const QString &serialNumber)
{
    // Nodes without a serial (counted groups) cannot be named to the node.
    const bool named = serialNumberFromString(serialNumber) != 0;
    if (named && !targetSerialNumbers.contains(serialNumber, Qt::CaseInsensitive)) {
        targetSerialNumbers.append(serialNumber);
        emitLine(QStringLiteral("Status: In Progress, State: Discover Devices, Details - Lights discovered at "
                                "IP:%1 %2")
                     .arg(ipAddress, serialNumber));
    }
}

void WvkFirmwareUpdateInterface::handleDiscoverLightsComplete()
{
    emitLine(QStringLiteral("Status: Complete, State: Discover Devices, Details - Lights discovery complete"));
    beginRun(ipAddress, targetSerialNumbers, firmwareFileName);
}

void WvkFirmwareUpdateInterface::handleDiscoverLightsTimeout()
{
    emitLine(QStringLiteral("Status: Timeout, State: Discover Devices, Details - Lights discovery timed out at "
                            "IP:%1")
                 .arg(ipAddress));
    failBeforeStart();
}

// ---- Input sanitation ----------------------------------------------------------

void WvkFirmwareUpdateInterface::startInputSanitation()
{
    bool failed = false;
    if (readInterface) {
        discoverConnection = connect(readInterface, &VyrexReadInterface::signalDiscoverReply, this,
                                     &Engine::handleDiscoverReply);
        discoverSequence = readInterface->discover(ipAddress, true);
    }
    if (discoverSequence == 0) {
        emitLine(QStringLiteral("Status: Failed, State: Input Sanitation, Details - Unable to send discover "
                                "command to IP:%1")
                     .arg(ipAddress));
        failed = true;
    }
    const QString refusedTarget = sanitizeTargets();
    if (!refusedTarget.isEmpty()) {
        sanitationFailed = true;
        failRun(refusedTarget);
        return;
    }
    emitLine(QStringLiteral("Status: In Progress, State: Input Sanitation, Details - Serial number list contains "
                            "supported devices. Type: %1")
                 .arg(kWvkTypeText));
    if (openImageFile() && !failed) {
        emitLine(QStringLiteral("Status: In Progress, State: Input Sanitization, Details - File integrity check "
                                "passed, File: %1")
                     .arg(firmwareFileName));
        // The node's discovery reply, or the time-out, moves the step on.
        connect(&stateTimer, &QTimer::timeout, this, &Engine::inputSanitationTimeout);
        stateTimer.setSingleShot(true);
        stateTimer.start(scaled(kDiscoveryReplyTimeoutMs));
        return;
    }
    sanitationFailed = true;
    failRun(QStringLiteral("Status: Failed, State: Input Sanitization, Details - File integrity check failed, "
                           "File: %1")
                .arg(firmwareFileName));
}

// Every target must be a device the node can update: an NVU only when it is
// the model with the node's boot loader. Returns the failure line of the
// first target refused, or nothing.
QString WvkFirmwareUpdateInterface::sanitizeTargets() const
{
    if (!deviceDictionary)
        return QString();
    for (const QString &serialText : std::as_const(targetSerialNumbers)) {
        const quint64 serial = serialNumberFromString(serialText);
        const DeviceDictionary::DeviceType type = deviceDictionary->getDeviceType(serial);
        const QString name = deviceDictionary->getDeviceName(serial);
        if (type == DeviceDictionary::NVU
            && name.compare(DeviceDictionary::kWvkNvuModelName, Qt::CaseInsensitive) != 0) {
            return QStringLiteral("Status: Failed, State: Input Sanitation, Details - Serial number list "
                                  "contains different type of device (%1-%2)")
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
        auto hex = std::make_unique<IntelHex>(firmwareFileName, kHexWordSize, kHexWordCount, kHexChunkSize);
        const bool contiguous = hex->isContiguous();
        firmwareFile = std::move(hex);
        if (firmwareFile->isValid() && !contiguous) {
            emitLine(QStringLiteral("Status: Failed, State: Input Sanitation, Details - Hex file records are not "
                                    "one contiguous ascending run, File: %1")
                         .arg(firmwareFileName));
            return false;
        }
    } else if (suffix.compare(QLatin1String("uu"), Qt::CaseInsensitive) == 0) {
        qDebug().noquote() << "File type .uu using UUFile object";
        firmwareFile = std::make_unique<UUFile>(firmwareFileName);
    } else {
        emitLine(QStringLiteral("Status: Failed, State: Input Sanitation, Details - File format is unsupported "
                                "File: %1")
                     .arg(firmwareFileName));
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
    stopStateTimer();
    const quint64 serial = serialNumberFromString(serialNumber);
    if (!isAcceptedNode(serial)) {
        sanitationFailed = true;
        const int type = deviceDictionary ? int(deviceDictionary->getDeviceType(serial)) : 0;
        failRun(QStringLiteral("Status: Failed, State: Input Sanitation, Details - Incompatible device discovered "
                               "at IP:%1 (%2-%3)")
                    .arg(ipAddress, serialNumber, DeviceDictionary::deviceTypeToString(type)));
        return;
    }
    deviceSerialNumber = serialNumber;
    emitLine(QStringLiteral("Status: Complete, State: Input Sanitation, Details - Valid device discovered at "
                            "IP:%1 Serial:%2 Type:%3")
                 .arg(ipAddress, serialNumber, kWvkTypeText));
    Q_EMIT signalInputSanitationComplete();
}

void WvkFirmwareUpdateInterface::inputSanitationTimeout()
{
    stopStateTimer();
    if (!isActive(sanitationState) || !deviceSerialNumber.isEmpty())
        return;
    sanitationFailed = true;
    failRun(QStringLiteral("Status: Failed, State: Input Sanitation, Details - Cannot discover device at IP:%1")
                .arg(ipAddress));
}

// ---- Boot-load requests ------------------------------------------------------------

// Sends one request of the dialogue to the node under a new sequence number.
bool WvkFirmwareUpdateInterface::sendRequest(const QByteArray &datagram)
{
    return transport && !datagram.isEmpty() && transport->sendDatagram(DeviceTransport::VYREX, ipAddress, datagram);
}

// Sends a boot-load set and waits for its reply; a failed send fails the run
// with the step's line.
bool WvkFirmwareUpdateInterface::sendSet(const QByteArray &datagram, const QString &failureLine)
{
    if (!sendRequest(datagram)) {
        failRun(failureLine);
        return false;
    }
    replyTimer.start(scaled(kSetReplyTimeoutMs));
    return true;
}

void WvkFirmwareUpdateInterface::startBootloadEntry()
{
    if (runFailed)
        return;
    if (discoverConnection)
        disconnect(discoverConnection);
    discoverConnection = {};
    expectedSequenceNumber = SequenceNumberGenerator::instance().next();
    sendSet(buildWvkBootloadEntryDatagram(expectedSequenceNumber, destinationUid(deviceSerialNumber)),
            QStringLiteral("Status: Failed, State: Bootload Entry, Details - Unable to send bootload entry command "
                           "to ")
                + ipSerial());
}

void WvkFirmwareUpdateInterface::startBootloadTargetSNList()
{
    if (runFailed || !isActive(serialListState))
        return;
    if (targetSerialNumbers.isEmpty()) {
        emitLine(QStringLiteral("Status: Complete, State: Bootload SNList, Details - IP:%1 Packet Index:%2 SN "
                                "Count:%3")
                     .arg(ipAddress)
                     .arg(int(snListPacketIndex) - 1)
                     .arg(acknowledgedSerialNumbers.size()));
        Q_EMIT signalBootloadSNListComplete();
        return;
    }
    serialsInLastPacket = int(qMin<qsizetype>(kSerialsPerPacket, targetSerialNumbers.size()));
    QStringList serials;
    for (const QString &serial : targetSerialNumbers.first(serialsInLastPacket))
        serials << destinationUid(serial);
    expectedSequenceNumber = SequenceNumberGenerator::instance().next();
    sendSet(buildWvkBootloadSNListDatagram(expectedSequenceNumber, destinationUid(deviceSerialNumber),
                                           snListPacketIndex, quint8(serialsInLastPacket), serials),
            QStringLiteral("Status: Failed, State: Bootload SNList, Details - Unable to send bootload SNList "
                           "command to ")
                + ipSerial());
}

void WvkFirmwareUpdateInterface::startBootloadImageInfo()
{
    if (runFailed)
        return;
    const QByteArray &image = firmwareFile->getImageData();
    expectedSequenceNumber = SequenceNumberGenerator::instance().next();
    sendSet(buildWvkBootloadImageInfoDatagram(expectedSequenceNumber, destinationUid(deviceSerialNumber),
                                              quint64(image.size()), firmwareFile->getCrc(),
                                              firmwareFile->getVersion(), firmwareFile->getSftNumber()),
            QStringLiteral("Status: Failed, State: Bootload Image Info, Details - Unable to send bootload Image "
                           "Info command to ")
                + ipSerial());
}

void WvkFirmwareUpdateInterface::startBootloadImageFile()
{
    if (runFailed || !isActive(imageFileState))
        return;
    const QByteArray &image = firmwareFile->getImageData();
    if (bytesTransferred >= quint64(image.size())) {
        Q_EMIT signalBootloadImageFileComplete();
        return;
    }
    const int length = qMin<int>(flashBlockRemaining, kMaxBlockLength);
    const QByteArray block = image.mid(qsizetype(bytesTransferred), length);
    expectedSequenceNumber = SequenceNumberGenerator::instance().next();
    const QByteArray datagram = buildWvkBootloadFileTransferDatagram(
        expectedSequenceNumber, destinationUid(deviceSerialNumber), filePacketIndex, quint8(block.size()), block);
    if (sendSet(datagram, QStringLiteral("Status: Failed, State: Bootload Image File, Details - Unable to send "
                                         "bootload image file command to ")
                              + ipSerial()))
        bytesTransferred += quint64(block.size());
}

void WvkFirmwareUpdateInterface::startDeviceFirmwareUpdate()
{
    if (runFailed)
        return;
    expectedSequenceNumber = SequenceNumberGenerator::instance().next();
    sendSet(buildWvkFirmwareUpdateBeginDatagram(expectedSequenceNumber, destinationUid(deviceSerialNumber)),
            QStringLiteral("Status: Failed, State: Firmware Update Begin, Details - Unable to send firmware update "
                           "begin command to ")
                + ipSerial());
}

// ---- Boot-load set replies ---------------------------------------------------------

QAbstractState *WvkFirmwareUpdateInterface::stateOfPid(quint16 pid) const
{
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
    // Nothing is expected while the engine pauses after a step.
    if (!reply || runFailed || isPausing() || !isNodeAddress(address)
        || reply->getSequenceNumber() != expectedSequenceNumber || !stateMachine->isRunning()
        || isActive(finalState))
        return;
    if (!reply->hasPacket() || !reply->isChecksumValid()) {
        failRun(QStringLiteral("Status: Failed, State: Bootload Process, Details - Invalid Set Response from IP:%1")
                    .arg(ipAddress));
        return;
    }
    const quint16 pid = reply->getParameterId();
    QAbstractState *step = stateOfPid(pid);
    if (!step || !isActive(step))
        return;
    replyTimer.stop();
    const QByteArray data = reply->getParameterData();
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
    default:
        onUpdateBeginAck(data);
        break;
    }
}

void WvkFirmwareUpdateInterface::onEntryAck()
{
    emitLine(QStringLiteral("Status: Complete, State: Bootload Entry, Details - ") + ipSerial());
    Q_EMIT signalBootloadEntryComplete();
}

void WvkFirmwareUpdateInterface::onSerialListAck(const QByteArray &data)
{
    BigEndianReader reader(data);
    const quint8 nodeCount = reader.u8();
    emitLine(QStringLiteral("Status: Part Complete, State: Bootload SNList, Details - IP:%1 Packet Index:%2 SN "
                            "Count:%3")
                 .arg(ipAddress)
                 .arg(snListPacketIndex)
                 .arg(nodeCount));
    // The node counts every serial it holds, modulo 256; only serials of the
    // packet just sent can be new.
    const int accepted = (int(nodeCount) - kSerialsPerPacket * int(snListPacketIndex)) & 0xFF;
    const int moved = qMin(accepted, serialsInLastPacket);
    if (moved == 0) {
        failRun(QStringLiteral("Status: Failed, State: Bootload SNList, Details - IP:%1 Packet Index:%2 SN Count:%3 "
                               "accepts none of the serials sent")
                    .arg(ipAddress)
                    .arg(snListPacketIndex)
                    .arg(nodeCount));
        return;
    }
    for (int i = 0; i < moved; ++i)
        acknowledgedSerialNumbers.append(targetSerialNumbers.takeFirst());
    ++snListPacketIndex;
    Q_EMIT signalBootloadSNListPartComplete();
}

void WvkFirmwareUpdateInterface::onImageInfoAck(const QByteArray &data)
{
    BigEndianReader reader(data);
    flashBlockSize = reader.u16();
    flashBlockRemaining = flashBlockSize;
    const qint64 imageLength = firmwareFile->getImageData().size();
    const qint64 blocks = blockCount(imageLength, flashBlockSize);
    if (blocks < 0) {
        failRun(QStringLiteral("Status: Failed, State: Bootload Image Info, Details - %1 Flash Block Size:0 cannot "
                               "hold an image block")
                    .arg(ipSerial()));
        return;
    }
    if (blocks > kMaxBlockCount) {
        failRun(QStringLiteral("Status: Failed, State: Bootload Image Info, Details - %1 Flash Block Size:%2 needs "
                               "%3 image blocks, more than %4")
                    .arg(ipSerial())
                    .arg(flashBlockSize)
                    .arg(blocks)
                    .arg(kMaxBlockCount));
        return;
    }
    emitLine(QStringLiteral("Status: Complete, State: Bootload Image Info, Details - %1 Flash Block Size:%2")
                 .arg(ipSerial())
                 .arg(flashBlockSize));
    Q_EMIT signalBootloadImageInfoComplete();
}

void WvkFirmwareUpdateInterface::onImageFileAck(const QByteArray &data)
{
    BigEndianReader reader(data);
    const quint16 index = reader.u16();
    const qint32 requestedHold = qint32(reader.u32());
    // A node's hold time is bounded: a corrupt value must not stall the
    // engine's thread for days.
    const qint32 hold = qBound(0, requestedHold, kMaxHoldTimeMs);
    pauseThen(hold, [this, index, hold] { afterImageFileHold(index, hold); });
}

void WvkFirmwareUpdateInterface::afterImageFileHold(quint16 index, qint32 hold)
{
    if (index != filePacketIndex) {
        // Dropped; the step's time-out ends the wait for the right one.
        replyTimer.start(scaled(kSetReplyTimeoutMs));
        return;
    }
    ++filePacketIndex;
    holdTime = quint32(hold);
    flashBlockRemaining = flashBlockRemaining > kMaxBlockLength ? quint16(flashBlockRemaining - kMaxBlockLength)
                                                                : flashBlockSize;
    emitLine(QStringLiteral("Status: Part Complete, State: Bootload Image File, Details - IP:%1 Packet Index:%2 "
                            "Hold Time:%3 Bytes Transferred: %4")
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
    int waitMs = wait == kBeginNoWait ? 0 : int(wait) * kBeginWaitUnitMs;
    // The node names its own wait: it is bounded, and said when cut.
    if (waitMs > kMaxBeginWaitMs) {
        emitLine(QStringLiteral("Status: Wait Limited, State: Device Firmware Update Begin, Details - IP:%1 "
                                "Requested Wait:%2 ms Wait:%3 ms")
                     .arg(ipAddress)
                     .arg(waitMs)
                     .arg(kMaxBeginWaitMs));
        waitMs = kMaxBeginWaitMs;
    }
    pauseThen(waitMs, [this] {
        emitLine(QStringLiteral("Status: Complete, State: Device Firmware Update Begin, Details - IP:%1")
                     .arg(ipAddress));
        connect(messageProcessor.get(), &VyrexMessageProcessor::signalKRdmGetReply, this,
                &Engine::handleDeviceFirmwareUpdateStatusReply, Qt::UniqueConnection);
        Q_EMIT signalDeviceFirmwareUpdateComplete();
    });
}

void WvkFirmwareUpdateInterface::onBootloadRefused(quint16 pid, const QByteArray &data)
{
    BigEndianReader reader(data);
    const quint16 code = reader.u16();
    failRun(QStringLiteral("Status: Failed, State: %1, Details - IP:%2 Error:%3 Message:%4")
                .arg(stepName(pid), ipAddress)
                .arg(code)
                .arg(errorMessage(pid, code)));
}

void WvkFirmwareUpdateInterface::handleReplyTimeout()
{
    if (isActive(updateStatusState))
        handleStatusReplyTimeout();
    else
        handleSetReplyTimeout();
}

void WvkFirmwareUpdateInterface::handleSetReplyTimeout()
{
    for (const quint16 pid : {Rdm::Pid::kBootloaderEntry, Rdm::Pid::kBootloaderSerialNumberList,
                              Rdm::Pid::kBootloaderImageInfo, Rdm::Pid::kBootloaderImageFile,
                              Rdm::Pid::kFirmwareUpdateBegin}) {
        if (isActive(stateOfPid(pid))) {
            failRun(QStringLiteral("Status: Timeout, State: %1, Details - No response from ").arg(stepName(pid))
                    + ipSerial());
            return;
        }
    }
}

// ---- Completion polling -------------------------------------------------------------

void WvkFirmwareUpdateInterface::startDeviceFirmwareUpdateStatus()
{
    if (runFailed || !isActive(updateStatusState))
        return;
    pauseThen(kStatusPollDelayMs, [this] { sendStatusPoll(); });
}

void WvkFirmwareUpdateInterface::sendStatusPoll()
{
    if (runFailed || !isActive(updateStatusState))
        return;
    expectedSequenceNumber = SequenceNumberGenerator::instance().next();
    if (!sendRequest(buildRdmGetDatagram(expectedSequenceNumber, destinationUid(deviceSerialNumber),
                                         Rdm::Pid::kBootloaderStatus, QByteArray()))) {
        failRun(QStringLiteral("Status: Failed, State: Firmware Update Status, Details - Unable to send firmware "
                               "update status command to ")
                + ipSerial());
        return;
    }
    replyTimer.start(scaled(kStatusReplyTimeoutMs));
}

void WvkFirmwareUpdateInterface::handleStatusReplyTimeout()
{
    if (statusReplyTimeouts < kMaxStatusReplyTimeouts) {
        ++statusReplyTimeouts;
        emitLine(QStringLiteral("Status: In Progress, State: Firmware Update Status, Details - No status reply "
                                "from IP:%1, polling again")
                     .arg(ipAddress));
        startDeviceFirmwareUpdateStatus();
        return;
    }
    failRun(QStringLiteral("Status: Timeout, State: Firmware Update Status, Details - IP:%1").arg(ipAddress));
}

void WvkFirmwareUpdateInterface::startDeviceModeStatus()
{
    if (runFailed || !isActive(updateStatusState))
        return;
    expectedSequenceNumber = SequenceNumberGenerator::instance().next();
    if (!sendRequest(buildRdmGetDatagram(expectedSequenceNumber, destinationUid(deviceSerialNumber),
                                         kDeviceModePid, QByteArray()))) {
        failRun(QStringLiteral("Status: Failed, State: Get Device Mode, Details - Unable to send get device mode "
                               "command to ")
                + ipSerial());
        return;
    }
    stopStateTimer();
    connect(&stateTimer, &QTimer::timeout, this, &Engine::deviceModeResponseTimeout);
    stateTimer.setSingleShot(false);
    stateTimer.start(scaled(kDeviceModeTimeoutMs));
}

void WvkFirmwareUpdateInterface::deviceModeResponseTimeout()
{
    stopStateTimer();
    if (isActive(updateStatusState) && deviceModeQueries < kMaxDeviceModeQueries) {
        ++deviceModeQueries;
        emitLine(QStringLiteral("Status: In Progress, State: Device Mode Query, Details - IP:%1").arg(ipAddress));
        startDeviceModeStatus();
        return;
    }
    failRun(QStringLiteral("Status: Timeout, State: Device Mode Query, Details - IP:%1").arg(ipAddress));
}

void WvkFirmwareUpdateInterface::handleDeviceFirmwareUpdateStatusReply(
    const QSharedPointer<const VyrexRdmGetReply> &reply, const QString &address, quint16 port)
{
    Q_UNUSED(port)
    if (!reply || runFailed || isPausing() || !isNodeAddress(address)
        || reply->getSequenceNumber() != expectedSequenceNumber || !isActive(updateStatusState)
        || !reply->isChecksumValid())
        return;
    if (reply->getParameterId() == Rdm::Pid::kBootloaderStatus)
        onBootloadStatus(reply);
    else if (reply->getParameterId() == kDeviceModePid)
        onDeviceMode(reply);
}

void WvkFirmwareUpdateInterface::onBootloadStatus(const QSharedPointer<const VyrexRdmGetReply> &reply)
{
    const QString completed =
        QStringLiteral("Status: Completed, State: Firmware Update Summary, Details - IP:%1").arg(ipAddress);
    if (reply->isNackReason()) {
        replyTimer.stop();
        emitLine(completed);
        startDeviceModeStatus();
        return;
    }
    if (!reply->isAck())
        return;
    replyTimer.stop();
    const QByteArray data = reply->getParameterData();
    BigEndianReader reader(data);
    const quint8 total = reader.u8();
    const quint8 current = reader.u8();
    reader.bytes(kStatusReservedBytes);
    const quint8 status = reader.u8();
    emitLine(QStringLiteral("Firmware Update Summary IP:%1 Firmware Update Device :%2 / %3  Status : %4")
                 .arg(ipAddress)
                 .arg(current)
                 .arg(total)
                 .arg(status));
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
    // An answer that asks for patience leaves the query's timer running.
    if (!reply->isAck() && !reply->isNackReason())
        return;
    stopStateTimer();
    if (reply->isNackReason()) {
        emitLine(QStringLiteral("Status: Completed, State: Firmware Update Summary, Details - IP:%1").arg(ipAddress));
        Q_EMIT signalDeviceFirmwareUpdateComplete();
        return;
    }
    const QByteArray data = reply->getParameterData();
    BigEndianReader reader(data);
    const quint8 mode = reader.u8();
    emitLine(QStringLiteral("Device - IP:%1, is in Mode %2.").arg(ipAddress).arg(mode));
    if (mode == kModeNormal || mode == kModeUpdated) {
        Q_EMIT signalDeviceFirmwareUpdateComplete();
        return;
    }
    pauseThen(kDeviceModeRepeatDelayMs, [this] { startDeviceModeStatus(); });
}

// ---- Summary ------------------------------------------------------------------------

void WvkFirmwareUpdateInterface::startFirmwareUpdateSummary()
{
    cancelPause();
    replyTimer.stop();
    stopStateTimer();
    if (discoverConnection)
        disconnect(discoverConnection);
    discoverConnection = {};
    disconnect(messageProcessor.get(), nullptr, this, nullptr);
    connect(messageProcessor.get(), &VyrexMessageProcessor::signalKRdmGetReply, this,
            &Engine::handleFirmwareUpdateSummaryReply);
    sendSummaryRequests();
    resetRunValues();
    if (pendingSummaryReplies.isEmpty()) {
        finishSummary();
        return;
    }
    summaryTimer.start(scaled(kSummaryReplyTimeoutMs));
}

void WvkFirmwareUpdateInterface::sendSummaryRequests()
{
    pendingSummaryReplies.clear();
    verifiedCount = 0;
    for (const QString &serial : std::as_const(acknowledgedSerialNumbers)) {
        const quint32 sequence = SequenceNumberGenerator::instance().next();
        if (sendRequest(buildRdmGetDatagram(sequence, destinationUid(serial), kSftVersionPid, QByteArray())))
            pendingSummaryReplies.insert(sequence, serial);
        else
            emitLine(QStringLiteral("Status: Failed, State: Firmware Update Summary, Details - Unable to send get "
                                    "SFT command to ")
                     + ipSerial());
        spaceSummaryRequest();
    }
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
    expectedSequenceNumber = 0;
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
    if (pending == pendingSummaryReplies.constEnd()
        || serialNumberFromString(reply->getSourceUid()) != serialNumberFromString(pending.value()))
        return;
    const QString source = reply->getSourceUid();
    if (reply->isAck()) {
        const QByteArray data = reply->getParameterData();
        BigEndianReader reader(data);
        const quint16 sft = reader.u16();
        const quint8 variant = reader.u8();
        const quint8 version = reader.u8();
        QString line = QStringLiteral("Current Firmware on IP:%1 Serial:%2 is %3")
                           .arg(ipAddress, source, firmwareLabel(sft, variant, version));
        if (firmwareFile && sft == firmwareFile->getSftNumber() && version == firmwareFile->getVersion()) {
            ++verifiedCount;
            Q_EMIT signalUpdateFirmwareState(FIRMWARE_UPDATE_FINISHED, {source});
            line += QStringLiteral(". Firmware Update Status: Passed");
        } else {
            line += QStringLiteral(". Firmware Update Status: Failed");
        }
        emitLine(line);
    } else if (reply->isNackReason()) {
        emitLine(QStringLiteral("Status: Failed, State: Current Firmware, Details - IP:%1 Serial:%2")
                     .arg(ipAddress, source));
    } else {
        return;
    }
    pendingSummaryReplies.remove(reply->getSequenceNumber());
    if (pendingSummaryReplies.isEmpty())
        finishSummary();
}

// Ends the run: the targets that never answered are reported, then the one
// completion, true only when every target was verified and nothing failed.
// The completion leaves from the event loop, not from inside a timer's or
// the processor's signal: a receiver may delete the engine from it.
void WvkFirmwareUpdateInterface::finishSummary()
{
    summaryTimer.stop();
    for (const QString &serial : std::as_const(pendingSummaryReplies))
        emitLine(QStringLiteral("Status: Timeout, State: Firmware Update Summary, Details - No firmware reply from "
                                "IP:%1 Serial:%2")
                     .arg(ipAddress, serial));
    pendingSummaryReplies.clear();
    disconnect(messageProcessor.get(), nullptr, this, nullptr);
    const bool success = !runFailed && isFullSuccess(targetCount, verifiedCount);
    QMetaObject::invokeMethod(this, [this, success] { completeRun(success); }, Qt::QueuedConnection);
}

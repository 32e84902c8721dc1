#include "tftpfirmwareupdateinterface.h"

#include "devicedictionary.h"
#include "intelhex.h"
#include "networkmanager.h"
#include "requeststep.h"
#include "statenames.h"
#include "tftpdatapacket.h"
#include "tftpheader.h"
#include "tftpwriterequest.h"
#include "vyrexidentifier.h"
#include "vyrexreadinterface.h"

#include <QFile>
#include <QFinalState>
#include <QState>
#include <QStateMachine>
#include <QtEndian>

enum class TFTPFirmwareUpdateInterface::State : int {
    InputSanitization,
    InputSanitizationState,
    WriteRequest,
    StartWriteRequestState,
    SendData,
    SendDataState,
    DiscoverDevice,
    DiscoverDevicesState,
    Discover,
    End,
};

namespace {

using State = TFTPFirmwareUpdateInterface::State;
using Mark = VyrexFirmwareUpdateInterface::DetailsMark;

// The state names as the status lines have always given them: some steps
// name the same state in two ways, and each way is kept.
constexpr StateNames<State, 10> kStates {{{
    {State::InputSanitization, "Input sanitization"},
    {State::InputSanitizationState, "Input sanitization State"},
    {State::WriteRequest, "Write Request"},
    {State::StartWriteRequestState, "Start Write Request State"},
    {State::SendData, "Send Data"},
    {State::SendDataState, "Send Data State"},
    {State::DiscoverDevice, "Discover device"},
    {State::DiscoverDevicesState, "Discover Devices State"},
    {State::Discover, "Discover"},
    {State::End, "End"},
}}};
static_assert(kStates.coversEveryState());

const QString kStart = QStringLiteral("Start");
const QString kSuccess = QStringLiteral("Success");
const QString kFailed = QStringLiteral("Failed");

// The request step's number for the acknowledgement of `block`: TFTP numbers
// its acknowledgements by block (the write request's is block 0), and a
// step's number is never 0, so the block sits under a set bit.
constexpr quint32 ackNumber(quint16 block)
{
    return 0x10000u | block;
}

constexpr quint16 kAckOpcode = quint16(TFTP::Opcode::Ack);
constexpr quint16 kErrorOpcode = quint16(TFTP::Opcode::Error);
// The most of a device's error text that goes into a status line.
constexpr qsizetype kMaxErrorTextLength = 128;

// The error code and text of a TFTP ERROR packet (opcode, code, text ending
// in a zero byte). The text stops at the zero byte, the end of the datagram
// or the length limit; bytes that are not printable ASCII become '?'.
QString errorDetails(const QByteArray &datagram)
{
    const quint16 code = datagram.size() >= 4 ? qFromBigEndian<quint16>(datagram.constData() + 2) : 0;
    QString text;
    for (qsizetype i = 4; i < datagram.size() && datagram.at(i) != '\0' && text.size() < kMaxErrorTextLength; ++i) {
        const char c = datagram.at(i);
        text += (c >= 0x20 && c < 0x7F) ? QChar::fromLatin1(c) : QLatin1Char('?');
    }
    return QStringLiteral("Error Code:%1 Error Message:%2").arg(code).arg(text);
}

QString serialList(const QList<TFTPDeviceRecord> &devices)
{
    QString text;
    for (const TFTPDeviceRecord &device : devices)
        text += device.serialNumber + QStringLiteral("  ");
    return text;
}

bool isTftpDeviceType(DeviceDictionary::DeviceType type)
{
    return type == DeviceDictionary::NVU || type == DeviceDictionary::ETHERNET
        || type == DeviceDictionary::ETHERNET_FIXTURE || type == DeviceDictionary::KEYPAD;
}

// Number of blocks of `size` bytes that carry `length` bytes (no empty
// final block after an exact multiple).
qint64 blockCount(qint64 length)
{
    return (length + TFTPFirmwareUpdateInterface::kBlockSize - 1) / TFTPFirmwareUpdateInterface::kBlockSize;
}

} // namespace

TFTPFirmwareUpdateInterface::TFTPFirmwareUpdateInterface()
    : TFTPFirmwareUpdateInterface(VyrexReadInterface::instance(), NetworkManager::instance(),
                                  DeviceDictionary::instance())
{
}

TFTPFirmwareUpdateInterface::TFTPFirmwareUpdateInterface(VyrexReadInterface *readInterface,
                                                         DeviceTransport *transport,
                                                         DeviceDictionary *deviceDictionary)
    : VyrexFirmwareUpdateInterface(readInterface, transport, deviceDictionary), request(new RequestStep(this))
{
    connect(request, &RequestStep::timedOut, this, &TFTPFirmwareUpdateInterface::handleStateTimeout);
    if (transport) {
        transport->onDatagram(DeviceTransport::TFTP, this,
                              [this](const QByteArray &datagram, const QString &senderIp, quint16 senderPort) {
                                  handleMessageReceived(datagram, senderIp, senderPort);
                              });
    }
    buildStateMachine();
    registerMetaTypes();
}

TFTPFirmwareUpdateInterface::~TFTPFirmwareUpdateInterface()
{
    disconnectDiscovery();
}

void TFTPFirmwareUpdateInterface::buildStateMachine()
{
    stateMachine = new QStateMachine(this);
    sanitizationState = new QState(stateMachine);
    discoverState = new QState(stateMachine);
    writeRequestState = new QState(stateMachine);
    sendDataState = new QState(stateMachine);
    finalState = new QFinalState(stateMachine);

    connect(sanitizationState, &QState::entered, this, &TFTPFirmwareUpdateInterface::startInputSanitization);
    connect(discoverState, &QState::entered, this, &TFTPFirmwareUpdateInterface::discoverDevicesState);
    connect(writeRequestState, &QState::entered, this, &TFTPFirmwareUpdateInterface::startWriteReqState);
    connect(sendDataState, &QState::entered, this, &TFTPFirmwareUpdateInterface::startSendDataState);
    connect(finalState, &QFinalState::entered, this, &TFTPFirmwareUpdateInterface::startFirmwareUpdateSummary);

    using Engine = TFTPFirmwareUpdateInterface;
    sanitizationState->addTransition(this, &Engine::signalStartWriteReqState, writeRequestState);
    sanitizationState->addTransition(this, &Engine::terminateFirmwareUpdate, finalState);
    writeRequestState->addTransition(this, &Engine::signalCheckNextDevice, sanitizationState);
    writeRequestState->addTransition(this, &Engine::signalStartSendDataState, sendDataState);
    sendDataState->addTransition(this, &Engine::signalCheckNextDevice, sanitizationState);
    sendDataState->addTransition(this, &Engine::signalStartDiscoverState, discoverState);
    discoverState->addTransition(this, &Engine::signalCheckNextDevice, sanitizationState);
    stateMachine->setInitialState(sanitizationState);
}

// ---- Start and abort -------------------------------------------------------

void TFTPFirmwareUpdateInterface::startFirmwareUpdate(const QString &address, bool discoverTargets,
                                                      const QString &fileName)
{
    Q_UNUSED(discoverTargets)
    if (started)
        return;
    pendingDevices = {{address, QString()}};
    start(fileName);
}

void TFTPFirmwareUpdateInterface::startFirmwareUpdate(const QString &address, const QStringList &serialNumbers,
                                                      const QString &productCode, const QString &fileName)
{
    Q_UNUSED(productCode)
    if (started)
        return;
    pendingDevices = {{address, serialNumbers.isEmpty() ? QString() : serialNumbers.first()}};
    start(fileName);
}

void TFTPFirmwareUpdateInterface::startFirmwareUpdate(const QList<QPair<QString, QString>> &devices,
                                                      const QString &fileName)
{
    if (started)
        return;
    pendingDevices = devices;
    start(fileName);
}

void TFTPFirmwareUpdateInterface::abortFirmwareUpdate()
{
    // A transfer cannot be taken back half-way; the run goes on to its end.
}

void TFTPFirmwareUpdateInterface::start(const QString &fileName)
{
    // An engine serves one run; a second start on the same object is ignored.
    started = true;
    firmwareFileName = fileName;
    targetCount = int(pendingDevices.size());
    request->setClock(clock());
    request->resetTries();
    stateMachine->start();
}

// ---- Helpers ----------------------------------------------------------------

bool TFTPFirmwareUpdateInterface::isActive(const QAbstractState *state) const
{
    return stateMachine->isRunning() && stateMachine->configuration().contains(const_cast<QAbstractState *>(state));
}

void TFTPFirmwareUpdateInterface::emitLine(const QString &line)
{
    currentStatus = line;
    VyrexFirmwareUpdateInterface::emitLine(line);
}

QString TFTPFirmwareUpdateInterface::ipSerial() const
{
    return QStringLiteral("IP:%1 Serial:%2").arg(currentDevice.ipAddress, currentDevice.serialNumber);
}

bool TFTPFirmwareUpdateInterface::isCurrentDevice(const QString &address) const
{
    return !address.isEmpty() && RequestStep::sameAddress(address, currentDevice.ipAddress);
}

// Records the current device in `list` (failed or not discovered).
void TFTPFirmwareUpdateInterface::failDevice(QList<TFTPDeviceRecord> &list)
{
    request->finish();
    list.append(currentDevice);
}

// Records the current device and moves the machine on to the next one.
void TFTPFirmwareUpdateInterface::nextDevice(QList<TFTPDeviceRecord> &list)
{
    failDevice(list);
    Q_EMIT signalCheckNextDevice();
}

// ---- Input sanitization ----------------------------------------------------

void TFTPFirmwareUpdateInterface::startInputSanitization()
{
    request->finish();
    // Devices failing here are recorded and the next one is taken at once.
    while (!pendingDevices.isEmpty()) {
        if (sanitizeNextDevice()) {
            Q_EMIT signalStartWriteReqState();
            return;
        }
    }
    Q_EMIT terminateFirmwareUpdate();
}

bool TFTPFirmwareUpdateInterface::sanitizeNextDevice()
{
    const QPair<QString, QString> next = pendingDevices.takeFirst();
    currentDevice = TFTPDeviceRecord();
    currentDevice.ipAddress = next.first;
    currentDevice.serialNumber = next.second;
    request->resetTries();

    Q_EMIT signalUpdateFirmwareState(FIRMWARE_UPDATE_STARTED, {currentDevice.serialNumber});
    emitStatus(kStart, kStates[State::InputSanitization],
               QStringLiteral("Starting input sanitization for ") + ipSerial());

    currentDevice.serialNumberValue = serialNumberFromString(currentDevice.serialNumber);
    currentDevice.deviceType = deviceDictionary->getDeviceType(currentDevice.serialNumberValue);
    currentDevice.deviceName = deviceDictionary->getDeviceName(currentDevice.serialNumberValue);
    return sanitizeImage() && sanitizeVersion();
}

// The image within the block limit, read with the device's geometry:
// valid, of a type that takes TFTP, carrying the description's magic value.
// Records may leave gaps or come in any order: the checks read the image laid
// out by address, and the transfer sends the file's text as it stands, so
// the device places every record itself. Fails the device with a status line
// otherwise.
bool TFTPFirmwareUpdateInterface::sanitizeImage()
{
    // Checked first: the file's size alone decides, without reading it.
    const qint64 fileSize = QFile(firmwareFileName).size();
    if (blockCount(fileSize) > kMaxBlocks) {
        return refuseDevice(QStringLiteral("Hex file of %1 bytes needs more than %2 TFTP blocks for ")
                                .arg(fileSize)
                                .arg(kMaxBlocks)
                            + ipSerial());
    }
    const quint64 serial = currentDevice.serialNumberValue;
    const quint32 wordSize = deviceDictionary->getWordSize(serial, QString());
    const quint32 wordCount = deviceDictionary->getWordCount(serial, QString());
    const quint16 pageSize = deviceDictionary->getPageSize(serial, QString());
    firmwareFile = std::make_unique<IntelHex>(firmwareFileName, wordSize, wordCount,
                                              pageSize == 0 ? kDefaultPageSize : pageSize);
    if (!firmwareFile->isValid())
        return refuseDevice(QStringLiteral("Bad hex file for ") + ipSerial());
    if (!isTftpDeviceType(currentDevice.deviceType))
        return refuseDevice(QStringLiteral("Bad type of ") + ipSerial(), Mark::DashUnspaced,
                            State::InputSanitization);
    if (!magicValueHolds(&IntelHex::getWord))
        return refuseDevice(QStringLiteral("MagicValue fail for ") + ipSerial());
    return true;
}

bool TFTPFirmwareUpdateInterface::sanitizeVersion()
{
    const quint64 serial = currentDevice.serialNumberValue;
    currentDevice.fileVersion = firmwareFile->getWord(deviceDictionary->getVersionLocation(serial, QString()));
    if (currentDevice.deviceName == kVersionCheckExemptModel)
        return keptImagePasses(false);
    if (!majorVersionHolds(&IntelHex::getWord))
        return refuseDevice(QStringLiteral("firmware Major Version fail for ") + ipSerial());
    if (!keptImagePasses(true))
        return false;
    emitStatus(kSuccess, kStates[State::InputSanitizationState],
               QStringLiteral("Input sanitization done for ") + ipSerial());
    return true;
}

// The checks above read the image as this reader lays it out. A device may
// keep another image: records past the address buffer's window still reach
// it, and it may end the image at the first end-of-file record. Where the
// magic value, or the major version when it is checked, would fail on what
// the device keeps, the device is refused; bytes that leave both checks
// passing (a version's lower bytes, other data) go through as the file holds
// them.
bool TFTPFirmwareUpdateInterface::keptImagePasses(bool versionChecked)
{
    const auto passes = [this, versionChecked](PlacedWord kept) {
        return magicValueHolds(kept) && (!versionChecked || majorVersionHolds(kept));
    };
    if (!passes(&IntelHex::getWordAsPlaced))
        return refuseDevice(QStringLiteral("Hex file with its records past the address buffer placed fails the "
                                           "magic value or major version check for ")
                            + ipSerial());
    if (!passes(&IntelHex::getWordAtEndOfFile))
        return refuseDevice(QStringLiteral("Hex file as it stands at its end-of-file record fails the magic value "
                                           "or major version check for ")
                            + ipSerial());
    return true;
}

bool TFTPFirmwareUpdateInterface::magicValueHolds(PlacedWord word) const
{
    const quint64 serial = currentDevice.serialNumberValue;
    const quint32 location = deviceDictionary->getMagicLocation(serial, QString());
    return (firmwareFile.get()->*word)(location) == deviceDictionary->getMagicFlag(serial, QString());
}

// Bits 16 to 23 of the version word are the firmware major version.
bool TFTPFirmwareUpdateInterface::majorVersionHolds(PlacedWord word) const
{
    const quint64 serial = currentDevice.serialNumberValue;
    const quint32 version = (firmwareFile.get()->*word)(deviceDictionary->getVersionLocation(serial, QString()));
    return deviceDictionary->getFirmwareMajorVersion(serial, QString()) == ((version >> 16) & 0xFF);
}

bool TFTPFirmwareUpdateInterface::refuseDevice(const QString &details)
{
    return refuseDevice(details, Mark::Dash, State::InputSanitizationState);
}

bool TFTPFirmwareUpdateInterface::refuseDevice(const QString &details, Mark mark, State state)
{
    emitStatus(kFailed, kStates[state], details, mark);
    failDevice(failedDevices);
    return false;
}

// ---- Write request ---------------------------------------------------------

// One try of the write request. A request that could not leave counts as a
// try lost on the way: its time-out runs and the next try follows it.
void TFTPFirmwareUpdateInterface::startWriteReqState()
{
    emitStatus(kSuccess, kStates[State::WriteRequest],
               QStringLiteral("Sending Write Request Packet to ") + ipSerial(), Mark::Colon);
    bool sent = false;
    request->sendNumbered(currentDevice.ipAddress, QString(), stateTimeoutMs, [this, &sent] {
        sent = transport
            && transport->sendDatagram(DeviceTransport::TFTP, currentDevice.ipAddress,
                                       TFTPWriteRequest().toByteArray());
        return ackNumber(0);
    });
    if (!sent)
        emitStatus(kFailed, kStates[State::StartWriteRequestState],
                   QStringLiteral("Send packet to device ") + ipSerial());
}

// The write request is acknowledged with block 0.
void TFTPFirmwareUpdateInterface::handleWriteRequestReply(const QByteArray &datagram, quint16 opcode,
                                                          const QString &address)
{
    const std::optional<quint16> block = TFTPHeader(datagram).receivedBlockNumber();
    if (opcode != kAckOpcode || !block || !request->matches(ackNumber(*block), address))
        return;
    request->finish();
    request->resetTries();
    Q_EMIT signalStartSendDataState();
}

// ---- Send data -------------------------------------------------------------

void TFTPFirmwareUpdateInterface::startSendDataState()
{
    emitStatus(kSuccess, kStates[State::SendData], QStringLiteral("Entering state for ") + ipSerial(), Mark::Colon);
    dataPackets.clear();
    if (!prepareDataPackets())
        return;
    packetCount = int(dataPackets.size());
    acknowledgedPackets = 0;
    sendNextDataPacket();
}

// The HEX text file as it is on disk, cut into numbered 512-byte blocks.
bool TFTPFirmwareUpdateInterface::prepareDataPackets()
{
    const QString device = QStringLiteral("IP:%1  Serial:%2").arg(currentDevice.ipAddress, currentDevice.serialNumber);
    const auto refuse = [this](const QString &details) {
        emitStatus(kFailed, kStates[State::SendData], details);
        nextDevice(failedDevices);
        return false;
    };
    QFile file(firmwareFileName);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("Failed to open Hex file for ") + device);
    // Checked again here: the file may have changed since the sanitization.
    if (blockCount(file.size()) > kMaxBlocks)
        return refuse(QStringLiteral("Hex file needs more than %1 blocks ").arg(kMaxBlocks) + device);
    const QByteArray content = file.readAll();
    if (content.isEmpty())
        return refuse(QStringLiteral("Intel Hex file is empty ") + device);
    // Only the bytes the checks read go to the device: a file rebuilt or
    // replaced since then was never checked.
    if (!firmwareFile || IntelHex::fileDigestOf(content) != firmwareFile->getFileDigest())
        return refuse(QStringLiteral("Hex file changed since it was checked for ") + device);
    for (qsizetype offset = 0, block = 1; offset < content.size(); offset += kBlockSize, ++block)
        dataPackets.append(TFTPDataPacket(quint16(block), content.mid(offset, kBlockSize)).toByteArray());
    return true;
}

// One try of the block in flight (numbered acknowledgedPackets + 1), or, once
// every block is acknowledged, the end of the transfer.
void TFTPFirmwareUpdateInterface::sendNextDataPacket()
{
    if (acknowledgedPackets >= dataPackets.size()) {
        request->finish();
        emitStatus(kSuccess, kStates[State::SendDataState],
                   QStringLiteral("Firmware update completed - 100% for %1 : %2")
                       .arg(currentDevice.ipAddress, currentDevice.serialNumber));
        Q_EMIT signalStartDiscoverState();
        return;
    }
    const QByteArray &packet = dataPackets.at(acknowledgedPackets);
    if (packet.isEmpty()) {
        emitStatus(kFailed, kStates[State::SendData],
                   QStringLiteral("Tried to send an invalid or empty message with index %1 to %2")
                       .arg(acknowledgedPackets)
                       .arg(currentDevice.serialNumber));
        nextDevice(failedDevices);
        return;
    }
    const quint16 block = quint16(acknowledgedPackets + 1);
    const bool sent = request->sendNumbered(currentDevice.ipAddress, QString(), stateTimeoutMs, [this, &packet, block] {
        const bool left = transport
            && transport->sendDatagram(DeviceTransport::TFTP, currentDevice.ipAddress, packet);
        return left ? ackNumber(block) : 0u;
    });
    if (sent) {
        emitStatus(kSuccess, kStates[State::SendData],
                   QStringLiteral("Packet %1 of %2 sent to %3")
                       .arg(block)
                       .arg(packetCount)
                       .arg(currentDevice.serialNumber));
        return;
    }
    emitStatus(kFailed, kStates[State::SendData],
               QStringLiteral("Send packet failed for %1").arg(currentDevice.serialNumber));
    nextDevice(failedDevices);
}

// Only the acknowledgement of the block in flight moves the transfer on. Any
// other one (a duplicate of an earlier acknowledgement, above all) is
// ignored: answering it would send every later block twice. Only the time-out
// sends a block again.
void TFTPFirmwareUpdateInterface::handleDataReply(const QByteArray &datagram, quint16 opcode,
                                                  const QString &address)
{
    const std::optional<quint16> block = TFTPHeader(datagram).receivedBlockNumber();
    if (opcode != kAckOpcode || !block || !request->matches(ackNumber(*block), address))
        return;
    request->finish();
    request->resetTries();
    ++acknowledgedPackets;
    sendNextDataPacket();
}

// The device refused the transfer: it has ended on its side, so this
// device's update has failed.
void TFTPFirmwareUpdateInterface::handleErrorPacket(const QByteArray &datagram, State state)
{
    emitStatus(kFailed, kStates[state], errorDetails(datagram) + QStringLiteral(" from ") + ipSerial());
    nextDevice(failedDevices);
}

// The block in flight had no acknowledgement in time: it is sent again until
// its tries (the first send and kMaxRetries more) are spent.
void TFTPFirmwareUpdateInterface::retryDataPacket()
{
    if (request->tries() <= kMaxRetries) {
        sendNextDataPacket();
        return;
    }
    emitStatus(kFailed, kStates[State::SendData],
               QStringLiteral("Packet %1 of %2 unable to send to %3")
                   .arg(acknowledgedPackets + 1)
                   .arg(packetCount)
                   .arg(currentDevice.serialNumber));
    nextDevice(failedDevices);
}

void TFTPFirmwareUpdateInterface::handleMessageReceived(const QByteArray &datagram, const QString &address,
                                                        quint16 port)
{
    Q_UNUSED(port)
    // The device answers from its own address; anything else is not its.
    if (!isCurrentDevice(address))
        return;
    const quint16 opcode = TFTPHeader(datagram).getOpcode();
    if (isActive(writeRequestState)) {
        if (opcode == kErrorOpcode)
            handleErrorPacket(datagram, State::WriteRequest);
        else
            handleWriteRequestReply(datagram, opcode, address);
    } else if (isActive(sendDataState)) {
        if (opcode == kErrorOpcode)
            handleErrorPacket(datagram, State::SendData);
        else
            handleDataReply(datagram, opcode, address);
    }
}

// ---- Discover --------------------------------------------------------------

void TFTPFirmwareUpdateInterface::discoverDevicesState()
{
    emitStatus(kSuccess, kStates[State::DiscoverDevice],
               QStringLiteral("Discovering device %1").arg(currentDevice.serialNumber));
    // The device restarts into its new image before it answers again.
    pauseThen(qMax(0, restartPauseMs), [this] { sendDiscovery(); });
}

void TFTPFirmwareUpdateInterface::sendDiscovery()
{
    if (readInterface)
        discoveryConnection = connect(readInterface, &VyrexReadInterface::signalDiscoverReply, this,
                                      &TFTPFirmwareUpdateInterface::handleDiscoverReply);
    // One try: the device either answers within the time-out or is not
    // discovered.
    request->resetTries();
    const auto discover = [this] {
        return readInterface ? readInterface->discover(currentDevice.ipAddress, true) : 0u;
    };
    const bool sent = request->sendNumbered(currentDevice.ipAddress, currentDevice.serialNumber, stateTimeoutMs,
                                            discover);
    if (!sent) {
        emitStatus(kFailed, kStates[State::DiscoverDevicesState],
                   QStringLiteral("Unable to send discover command to IP:%1").arg(currentDevice.ipAddress));
        disconnectDiscovery();
        nextDevice(notDiscoveredDevices);
    }
}

void TFTPFirmwareUpdateInterface::disconnectDiscovery()
{
    if (discoveryConnection)
        disconnect(discoveryConnection);
    discoveryConnection = {};
}

void TFTPFirmwareUpdateInterface::handleDiscoverReply(quint32 sequenceNumber, const QString &ipAddress,
                                                      const QString &serialNumber, const QString &macAddress,
                                                      const QString &vyrexVersion, const QString &universe,
                                                      const QString &versionString, const QString &idString)
{
    Q_UNUSED(macAddress)
    Q_UNUSED(vyrexVersion)
    Q_UNUSED(universe)
    Q_UNUSED(idString)
    // Only the answer to this engine's own discovery, from the device itself.
    if (!isActive(discoverState) || !isCurrentDevice(ipAddress)
        || !request->matches(sequenceNumber, ipAddress, serialNumber))
        return;

    request->finish();
    disconnectDiscovery();
    emitStatus(kSuccess, kStates[State::DiscoverDevice], QStringLiteral("Device discovered, ") + ipSerial(),
               Mark::Colon);
    QString lastVersion;
    if (versionMatches(versionString, lastVersion)) {
        updatedDevices.append(currentDevice);
        Q_EMIT signalUpdateFirmwareState(FIRMWARE_UPDATE_FINISHED, {currentDevice.serialNumber});
        Q_EMIT signalCheckNextDevice();
        return;
    }
    emitStatus(kFailed, kStates[State::DiscoverDevice],
               QStringLiteral("Version checked fail for Serial:%1, file version: %2 - device version %3")
                   .arg(currentDevice.serialNumber)
                   .arg(currentDevice.fileVersion)
                   .arg(lastVersion),
               Mark::Colon);
    nextDevice(failedDevices);
}

// True when a line "V<decimal>" (either case) of the version text equals the
// image's version word; lastVersion is the rest of the last "V" line.
bool TFTPFirmwareUpdateInterface::versionMatches(const QString &versionText, QString &lastVersion) const
{
    const QStringList lines = versionText.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1Char('V'), Qt::CaseInsensitive))
            continue;
        // A device that ends its lines with "\r\n" leaves a carriage return.
        lastVersion = line.mid(1).trimmed();
        bool ok = false;
        const uint version = lastVersion.toUInt(&ok, 10);
        if (ok && version == currentDevice.fileVersion)
            return true;
    }
    return false;
}

// ---- Time-outs -------------------------------------------------------------

void TFTPFirmwareUpdateInterface::handleStateTimeout()
{
    if (isActive(writeRequestState)) {
        if (request->tries() <= kMaxRetries) {
            startWriteReqState();
            return;
        }
        emitStatus(kFailed, kStates[State::WriteRequest],
                   QStringLiteral("Reached max number of retries for %1 : %2")
                       .arg(currentDevice.ipAddress, currentDevice.serialNumber));
        nextDevice(failedDevices);
    } else if (isActive(sendDataState)) {
        retryDataPacket();
    } else if (isActive(discoverState)) {
        disconnectDiscovery();
        emitStatus(kFailed, kStates[State::Discover],
                   QStringLiteral("Discover timeout for %1 : %2")
                       .arg(currentDevice.ipAddress, currentDevice.serialNumber));
        nextDevice(notDiscoveredDevices);
    }
}

// ---- Summary ---------------------------------------------------------------

void TFTPFirmwareUpdateInterface::startFirmwareUpdateSummary()
{
    cancelPause();
    request->finish();
    emitLine(QStringLiteral("Status: Success, State: FINISH SUMMARY"));
    if (!notDiscoveredDevices.isEmpty())
        emitLine(QStringLiteral("Status: Failed, Not Discovered devices:") + serialList(notDiscoveredDevices));
    if (!failedDevices.isEmpty())
        emitLine(QStringLiteral("Status: Failed, Devices with errors:") + serialList(failedDevices));
    if (!updatedDevices.isEmpty())
        emitLine(QStringLiteral("Status: Success, Devices with success updates: ") + serialList(updatedDevices));
    emitStatus(QStringLiteral("Finish"), kStates[State::End], QStringLiteral("Update Finish"));

    // The run succeeded when every device given was found running the
    // image; with no device given nothing failed, so that run succeeded too.
    // Emitted once the state machine has left this handler: a receiver may
    // delete the engine, and with it the machine, from the completion.
    const bool success = updatedDevices.size() == targetCount;
    QMetaObject::invokeMethod(
        this, [this, success] { completeRun(success); }, Qt::QueuedConnection);
}

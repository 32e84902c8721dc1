/*
 * Runs a firmware update of the fixtures behind one node as a Qt state machine. The node is
 * checked first, then the lights behind it are discovered, and each light's SFT is read or taken
 * from its profile and compared with the image's. The validated fixtures are then prepared,
 * flashed and verified. Each state does its work on entry and emits a signal of this engine that
 * picks the next transition. Replies come in through connections to the read interface and the
 * light discovery scan, and are filtered by the active state and the request in flight. The run
 * state is set in start and cleared in the end state, and a run ends either there or in
 * endRunAbruptly, both of which lead to completeRun.
 */
#include "zvdmxsecurefirmwareupdateinterface.h"

#include "deviceclock.h"
#include "devicedictionary.h"
#include "lightdiscoveryscan.h"
#include "intelhex.h"
#include "networkmanager.h"
#include "requeststep.h"
#include "uufile.h"
#include "vyrexidentifier.h"
#include "vyrexreadinterface.h"

#include <QFileInfo>
#include <QFinalState>
#include <QState>
#include <QStateMachine>
#include <QThread>

#include <algorithm>

namespace {

// Node type named in the status line when the discovered node is accepted as an NVU or an RDM NVU.
const QString kNodeTypeText = QStringLiteral("NVU");

// Maps the extension to a file type, ignoring case. For example "fw.HEX" gives kFileTypeHex,
// "fw.uu" gives kFileTypeUu, and "fw.bin" or a name with no dot gives kFileTypeNone.
int suffixFileType(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.compare(QStringLiteral("hex"), Qt::CaseInsensitive) == 0)
        return ZVDMXSecureFirmwareUpdateInterface::kFileTypeHex;
    if (suffix.compare(QStringLiteral("uu"), Qt::CaseInsensitive) == 0)
        return ZVDMXSecureFirmwareUpdateInterface::kFileTypeUu;
    return ZVDMXSecureFirmwareUpdateInterface::kFileTypeNone;
}

// One text per serial number, the blink scan's: upper-case hexadecimal
// without leading zeros. The caller may give a serial with leading zeros,
// colons or lower-case digits; every status line names it the one way.
QString canonicalSerial(const QString &text)
{
    const QString normalized = normalizeSerialNumberText(text);
    const quint64 value = serialNumberFromString(normalized);
    // A value of zero keeps the normalized text, so a serial that does not parse does not collapse
    // to "0" and become equal to every other such serial.
    return value == 0 ? normalized : QString::number(value, 16).toUpper();
}

// Lower-case hexadecimal without leading zeros.
QString hexText(quint64 value)
{
    // For example 0x00AB gives "ab": QString::number in base 16 writes lower-case digits and drops
    // leading zeros.
    return QString::number(value, 16);
}

} // namespace

// Uses the program-wide read interface, network manager and device dictionary.
ZVDMXSecureFirmwareUpdateInterface::ZVDMXSecureFirmwareUpdateInterface()
    : ZVDMXSecureFirmwareUpdateInterface(VyrexReadInterface::instance(), NetworkManager::instance(),
                                         DeviceDictionary::instance())
{
}

// The status stays "Not Started" until start clears it, so a caller that asks before any run sees
// that text.
ZVDMXSecureFirmwareUpdateInterface::ZVDMXSecureFirmwareUpdateInterface(VyrexReadInterface *readInterface,
                                                                       DeviceTransport *transport,
                                                                       DeviceDictionary *deviceDictionary)
    : VyrexFirmwareUpdateInterface(readInterface, transport, deviceDictionary),
      statusText(QStringLiteral("Not Started"))
{
    registerMetaTypes();
    using Engine = ZVDMXSecureFirmwareUpdateInterface;
    // Single-shot: each wait gets one time-out. It shares handleStateTimeout with the request's
    // own time-out, and that handler chooses what to do by the active state.
    stateTimer.setSingleShot(true);
    connect(&stateTimer, &ClockTimer::timeout, this, &Engine::handleStateTimeout);
    request = new RequestStep(this);
    connect(request, &RequestStep::timedOut, this, &Engine::handleStateTimeout);
    // The scan's replies add lights to discoveredLights, its finish chooses the targets, and its
    // time-out ends the run.
    lightDiscovery = new LightDiscoveryScan(this);
    connect(lightDiscovery, &LightDiscoveryScan::lightDiscovered, this, &Engine::handleDiscoverLightsReply);
    connect(lightDiscovery, &LightDiscoveryScan::finished, this, &Engine::handleDiscoverLightsComplete);
    connect(lightDiscovery, &LightDiscoveryScan::timedOut, this, &Engine::handleDiscoverLightsTimeout);
    // Built last, after the connections above exist, so that entering any state can already use
    // the request and the scan.
    buildStateMachine();
}

// Deleted mid-run (its owner went first, as when the program quits while the
// thread still runs): the run ends here, told as aborted.
ZVDMXSecureFirmwareUpdateInterface::~ZVDMXSecureFirmwareUpdateInterface()
{
    // Does nothing when no run was started or the run has already completed.
    endRunAbruptly();
    // Drops the reply connections so that no reply reaches an engine that is being destroyed.
    disconnect(discoverConnection);
    disconnectReadReply();
}

// ---- State machine ---------------------------------------------------------

void ZVDMXSecureFirmwareUpdateInterface::buildStateMachine()
{
    using Engine = ZVDMXSecureFirmwareUpdateInterface;
    // Parented to the engine, so it goes with it.
    stateMachine = new QStateMachine(this);
    // Each state runs its member on entry. All the work of a step starts there, and the step
    // leaves only through a signal that has a transition below.
    const auto state = [this](void (Engine::*entry)()) {
        auto *s = new QState(stateMachine);
        connect(s, &QState::entered, this, entry);
        return s;
    };
    states.inputCheck = state(&Engine::startInputSanitization);
    states.lightDiscovery = state(&Engine::startLightDiscovery);
    states.sftQuery = state(&Engine::startSFTDeviceQuery);
    states.sftFromProfile = state(&Engine::startSFTDeviceRead);
    states.sftValidation = state(&Engine::startValidateSFTDevice);
    states.nextDevice = state(&Engine::startCheckForNextDevice);
    states.update = state(&Engine::startUpdate);
    states.advancedModeEntry = state(&Engine::startAdvancedModeEntry);
    states.advancedWrite = state(&Engine::startAdvancedWriteMode);
    states.advancedSave = state(&Engine::startAdvancedSaveMode);
    states.bootloaderInit = state(&Engine::startBootloadMode);
    states.nextUpdate = state(&Engine::startCheckForNextDeviceToUpdate);
    states.bootloaderWrite = state(&Engine::startBootloadWriteMode);
    states.bootloaderDone = state(&Engine::startBootloaderDoneMode);
    states.verification = state(&Engine::startPostUpdateVerification);
    // Entering the final state runs startFirmwareUpdateEnd, whichever state it was reached from.
    states.end = new QFinalState(stateMachine);
    connect(states.end, &QFinalState::entered, this, &Engine::startFirmwareUpdateEnd);
    addTransitions();
}

// A signal moves the machine only from a state that has a transition for it. For example,
// terminateFirmwareUpdate is ignored in sftValidation, sftFromProfile and the preparation states,
// which have no transition to end for it.
void ZVDMXSecureFirmwareUpdateInterface::addTransitions()
{
    using Engine = ZVDMXSecureFirmwareUpdateInterface;
    const States &s = states;
    s.inputCheck->addTransition(this, &Engine::signalInputSanitationComplete, s.lightDiscovery);
    s.inputCheck->addTransition(this, &Engine::terminateFirmwareUpdate, s.end);
    s.lightDiscovery->addTransition(this, &Engine::signalLightDiscoveryComplete, s.sftQuery);
    s.lightDiscovery->addTransition(this, &Engine::terminateFirmwareUpdate, s.end);
    s.sftQuery->addTransition(this, &Engine::signalQuerySFTComplete, s.sftValidation);
    // The self-transition re-enters sftQuery, so startSFTDeviceQuery runs again and sends the
    // variant read once the number has been read.
    s.sftQuery->addTransition(this, &Engine::signalRestartSFTQuery, s.sftQuery);
    s.sftQuery->addTransition(this, &Engine::signalCheckForNextDevice, s.nextDevice);
    // When the device query fails, the SFT is taken from the device's profile instead.
    s.sftQuery->addTransition(this, &Engine::signalQuerySFTDeviceStateFailed, s.sftFromProfile);
    s.sftQuery->addTransition(this, &Engine::terminateFirmwareUpdate, s.end);
    s.sftFromProfile->addTransition(this, &Engine::signalCheckForNextDevice, s.nextDevice);
    s.sftValidation->addTransition(this, &Engine::signalQuerySFTDeviceStateFailed, s.sftFromProfile);
    s.sftValidation->addTransition(this, &Engine::signalCheckForNextDevice, s.nextDevice);
    // From nextDevice the machine goes back to sftQuery for the next light, or on to update once
    // every light has been checked.
    s.nextDevice->addTransition(this, &Engine::signalRestartSFTQuery, s.sftQuery);
    s.nextDevice->addTransition(this, &Engine::signalValidateSFTDeviceComplete, s.update);
    s.nextDevice->addTransition(this, &Engine::terminateFirmwareUpdate, s.end);
    s.update->addTransition(this, &Engine::signalUpdatePreparationDone, s.advancedModeEntry);
    s.update->addTransition(this, &Engine::terminateFirmwareUpdate, s.end);
    s.advancedModeEntry->addTransition(this, &Engine::signalAdvModeEntryComplete, s.advancedWrite);
    // Each preparation step can skip to nextUpdate instead of going on.
    s.advancedModeEntry->addTransition(this, &Engine::signalCheckForNextDeviceToUpdate, s.nextUpdate);
    s.advancedWrite->addTransition(this, &Engine::signalAdvModeWriteComplete, s.advancedSave);
    s.advancedWrite->addTransition(this, &Engine::signalCheckForNextDeviceToUpdate, s.nextUpdate);
    s.advancedSave->addTransition(this, &Engine::signalSaveAndResetModeComplete, s.bootloaderInit);
    s.advancedSave->addTransition(this, &Engine::signalCheckForNextDeviceToUpdate, s.nextUpdate);
    s.bootloaderInit->addTransition(this, &Engine::signalCheckForNextDeviceToUpdate, s.nextUpdate);
    s.nextUpdate->addTransition(this, &Engine::signalReadyForUpdate, s.bootloaderWrite);
    s.nextUpdate->addTransition(this, &Engine::signalUpdateNextDevice, s.update);
    s.bootloaderWrite->addTransition(this, &Engine::signalBootloaderWriteComplete, s.bootloaderDone);
    s.bootloaderWrite->addTransition(this, &Engine::signalUpdateNextDevice, s.update);
    s.bootloaderWrite->addTransition(this, &Engine::terminateFirmwareUpdate, s.end);
    s.bootloaderDone->addTransition(this, &Engine::signalEnterPostUpdateVerification, s.verification);
    // Verification goes back to bootloaderDone once for each further serial that is to be
    // verified.
    s.verification->addTransition(this, &Engine::startNextSerialVerification, s.bootloaderDone);
    s.verification->addTransition(this, &Engine::signalUpdateNextDevice, s.update);
    s.verification->addTransition(this, &Engine::terminateFirmwareUpdate, s.end);
}

// ---- Start and abort -------------------------------------------------------

void ZVDMXSecureFirmwareUpdateInterface::startFirmwareUpdate(const QString &address, bool discoverTargets,
                                                             const QString &fileName)
{
    // The flag is not used: the run has no target list and no product code, so
    // narrowDiscoveredLights keeps every discovered fixture.
    Q_UNUSED(discoverTargets)
    start(address, {}, QString(), fileName);
}

void ZVDMXSecureFirmwareUpdateInterface::startFirmwareUpdate(const QString &address,
                                                             const QStringList &serialNumbers,
                                                             const QString &productCode,
                                                             const QString &fileName)
{
    // Runs only with a target list; each serial is reduced to its canonical text in start.
    start(address, serialNumbers, productCode, fileName);
}

// Fixtures are reached through their node, not by addresses of their own: a
// list of device addresses is not an update this engine can run, so this
// start does nothing and the engine stays ready for one of the others.
void ZVDMXSecureFirmwareUpdateInterface::startFirmwareUpdate(const QList<QPair<QString, QString>> &devices,
                                                             const QString &fileName)
{
    // Both arguments are ignored.
    Q_UNUSED(devices)
    Q_UNUSED(fileName)
}

void ZVDMXSecureFirmwareUpdateInterface::start(const QString &address, const QStringList &serialNumbers,
                                               const QString &code, const QString &fileName)
{
    // An engine serves one run; a second start on the same object is ignored.
    if (started)
        return;
    started = true;
    // The request's time-outs run on the engine's clock, at its scale.
    request->setClock(clock());
    // Emitted from the ending thread itself, after its event loop has
    // stopped and before anything of it is deleted.
    if (QThread *own = thread())
        connect(own, &QThread::finished, this, &ZVDMXSecureFirmwareUpdateInterface::endRunAbruptly,
                Qt::DirectConnection);
    // Sent with the serials as the caller gave them, before any check, so a run that fails its
    // input check is also first reported as started.
    Q_EMIT signalUpdateFirmwareState(FIRMWARE_UPDATE_STARTED, serialNumbers);
    nodeAddress = address;
    imageFileName = fileName;
    productCode = code;
    targetSerials.clear();
    callerSerialTexts.clear();
    // Duplicates stay in targetSerials, while callerSerialTexts keeps the caller's first spelling.
    // For example "00ab" then "AB" give targetSerials ["AB", "AB"] and map "AB" to "00ab".
    for (const QString &serial : serialNumbers) {
        targetSerials << canonicalSerial(serial);
        if (!callerSerialTexts.contains(targetSerials.constLast()))
            callerSerialTexts.insert(targetSerials.constLast(), serial);
    }
    // Cleared so that openImage and checkImageLayout can leave a reason here. If it is still empty
    // after a failure, the reader was invalid and the generic integrity line is used.
    statusText.clear();

    // openImage must run first, since checkImageLayout reads the reader it makes; && skips the
    // layout check when there is no usable reader.
    if (openImage() && checkImageLayout()) {
        imageVersionText = QString::number(imageReader->getVersion());
        currentSerial.clear();
        discoveredLights.clear();
        preparingSerials.clear();
        validatedSerials.clear();
        bootloaderSerials.clear();
        stateMachine->setInitialState(states.inputCheck);
    } else {
        if (statusText.isEmpty())
            statusText = statusLine(QStringLiteral("Failed"), kStates[State::InputSanitization],
                                    QStringLiteral("File integrity check failed, File: %1").arg(imageFileName));
        emitLine(statusText);
        // After a failed input check the machine still starts, but directly in the final state, so
        // the end handler runs and the completion is still reported.
        stateMachine->setInitialState(states.end);
    }
    stateMachine->start();
}

// Reads the image with the geometry of the first target's description.
// False, with statusText formed when the reason has a line of its own, when
// there is no usable reader.
bool ZVDMXSecureFirmwareUpdateInterface::openImage()
{
    // With no target list these stay at none and zero, so only the suffix decides the format and a
    // HEX reader gets zero geometry.
    int fileType = kFileTypeNone;
    quint32 wordSize = 0, wordCount = 0, sftLocation = 0, versionLocation = 0;
    quint16 pages = 0;
    if (!targetSerials.isEmpty()) {
        const quint64 first = serialNumberFromString(targetSerials.first());
        // The file type is looked up with the product code, while the geometry is looked up with
        // an empty product code.
        fileType = deviceDictionary->getFirmwareFileType(first, productCode);
        wordSize = deviceDictionary->getWordSize(first, QString());
        wordCount = deviceDictionary->getWordCount(first, QString());
        pages = deviceDictionary->getPageSize(first, QString());
        sftLocation = deviceDictionary->getSftLocation(first, QString());
        versionLocation = deviceDictionary->getVersionLocation(first, QString());
    }
    const int suffixType = suffixFileType(imageFileName);
    // The dictionary's format wins when it names one. For example, a device expecting UU given
    // "fw.hex" fails here.
    if (fileType != kFileTypeNone && fileType != suffixType) {
        statusText = statusLine(QStringLiteral("Failed"), kStates[State::InputSanitation],
                                QStringLiteral("File format is not valid for device: %1").arg(imageFileName));
        return false;
    }
    if (suffixType == kFileTypeHex) {
        imageReader = std::make_unique<IntelHex>(imageFileName, wordSize, wordCount, pages, sftLocation,
                                                 versionLocation);
    } else if (suffixType == kFileTypeUu) {
        imageReader = std::make_unique<UUFile>(imageFileName);
    } else {
        statusText = statusLine(QStringLiteral("Failed"), kStates[State::InputSanitation],
                                QStringLiteral("File format is unsupported File: %1").arg(imageFileName));
        return false;
    }
    // An invalid reader returns false without a status line of its own.
    return imageReader->isValid();
}

// The pages go out in file order, numbered in 16 bits: a HEX file must be
// one contiguous run of records, have a page size, and fit the numbering.
bool ZVDMXSecureFirmwareUpdateInterface::checkImageLayout()
{
    const auto failed = [](const QString &details) {
        return statusLine(QStringLiteral("Failed"), kStates[State::InputSanitation], details);
    };
    // The cast gives null for UU readers, so only HEX images are checked for contiguity.
    const auto *hex = dynamic_cast<const IntelHex *>(imageReader.get());
    if (hex && !hex->isContiguous()) {
        statusText = failed(QStringLiteral("Hex file records are not one contiguous ascending run, File: %1")
                                .arg(imageFileName));
        return false;
    }
    // HEX images use the reader's chunk size and UU images use kUuPageSize.
    const int size = pageSize();
    if (size <= 0) {
        statusText = failed(QStringLiteral("No page size for the image, File: %1").arg(imageFileName));
        return false;
    }
    // Rounds up: for example, 1000 bytes with 256-byte pages give (1000 + 255) / 256 = 4 pages.
    const qint64 pages = qint64((imageReader->getImageSize() + quint64(size) - 1) / quint64(size));
    if (pages > kMaxPages) {
        statusText = failed(QStringLiteral("Image needs %1 pages, at most %2 can be written, File: %3")
                                .arg(pages).arg(kMaxPages).arg(imageFileName));
        return false;
    }
    return true;
}

void ZVDMXSecureFirmwareUpdateInterface::abortFirmwareUpdate()
{
    // exchange sets the flag and returns its old value, so only the first abort of a run goes on.
    // Nothing happens before a start or after completion.
    if (!started || hasCompleted() || abortRequested.exchange(true))
        return;
    // From another thread the request is queued into the engine's thread, so the state machine is
    // touched only there.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, &ZVDMXSecureFirmwareUpdateInterface::handleAbortRequest,
                                  Qt::QueuedConnection);
        return;
    }
    handleAbortRequest();
}

// While checking, the run ends at once. A fixture that is being prepared or
// flashed is finished first: stopping half-way would leave it waiting in its
// boot loader with part of an image. The next Update then ends the run.
void ZVDMXSecureFirmwareUpdateInterface::handleAbortRequest()
{
    if (!stateMachine->isRunning() || hasCompleted())
        return;
    // abortRequested stays set, so the run ends after the fixture in hand instead of being cut
    // short now.
    if (isUpdatingFixture()) {
        emitStatus(QStringLiteral("In Progress"), kStates[State::Abort],
                   QStringLiteral("Abort requested: the update of Serial: %1 is finished first, then the run ends")
                       .arg(currentSerial));
        return;
    }
    emitStatus(QStringLiteral("Aborted"), kStates[State::Abort],
               QStringLiteral("Firmware update aborted for IP: %1").arg(nodeAddress));
    // In a state without a terminate transition (SFT validation or the profile read) this moves
    // nothing. The flag set in abortFirmwareUpdate then ends the run at startCheckForNextDevice.
    Q_EMIT terminateFirmwareUpdate();
}

// Nothing of the run can follow once the thread's event loop has stopped or
// the engine goes: no pause ends, no reply or time-out comes. The run ends
// here, told as aborted, so that whoever waits for it hears of it.
void ZVDMXSecureFirmwareUpdateInterface::endRunAbruptly()
{
    if (!started || hasCompleted())
        return;
    // The run had ended; only its completion, due from the event loop, was
    // still to come.
    if (ended) {
        completeRun(endedWithSuccess);
        return;
    }
    // Set so that the result reported is never success.
    abortRequested = true;
    // Read before the machine stops: once stopped, its configuration no longer holds these states
    // and the check would be false.
    const bool interrupted = isUpdatingFixture();
    // Stops every wait before the machine, so no time-out or reply arrives in a stopped engine.
    stopWaiting();
    stateMachine->stop();
    if (interrupted)
        emitStatus(QStringLiteral("Aborted"), kStates[State::Abort],
                   QStringLiteral("The update of Serial: %1 was interrupted; the fixture may wait in its boot "
                                  "loader for a new update").arg(currentSerial));
    emitStatus(QStringLiteral("Aborted"), kStates[State::Abort],
               QStringLiteral("Firmware update aborted for IP: %1").arg(nodeAddress));
    // Completes the run at once, because the event loop that would carry a queued completion is
    // gone.
    completeRun(false);
}

// ---- Helpers ----------------------------------------------------------------

bool ZVDMXSecureFirmwareUpdateInterface::isActive(const QAbstractState *state) const
{
    // False whenever the machine is not running, so after stop every handler that checks its state
    // ignores late replies and time-outs. The const_cast is needed because the configuration holds
    // non-const pointers.
    return stateMachine->isRunning() && stateMachine->configuration().contains(const_cast<QAbstractState *>(state));
}

bool ZVDMXSecureFirmwareUpdateInterface::isUpdatingFixture() const
{
    // The states from preparation through verification; the checking, discovery and end states are
    // not in this list.
    for (const QState *state : {states.advancedModeEntry, states.advancedWrite, states.advancedSave,
                                states.bootloaderInit, states.nextUpdate, states.bootloaderWrite,
                                states.bootloaderDone, states.verification}) {
        if (isActive(state))
            return true;
    }
    return false;
}

// Emits a copy: a receiver may cause another line (an abort) before every
// receiver of this one has run.
void ZVDMXSecureFirmwareUpdateInterface::emitLine(const QString &line)
{
    const QString copy = line;
    // Keeps the last line, which handleStateTimeout repeats when it ends the run from a state it
    // has no own message for.
    statusText = copy;
    VyrexFirmwareUpdateInterface::emitLine(copy);
}

void ZVDMXSecureFirmwareUpdateInterface::setCurrentSerial(const QString &serial)
{
    // Keeps the text and the numeric value in step; startFirmwareUpdateEnd clears both directly.
    currentSerial = serial;
    currentSerialValue = serialNumberFromString(serial);
}

bool ZVDMXSecureFirmwareUpdateInterface::isNode(const QString &address) const
{
    return RequestStep::sameAddress(address, nodeAddress);
}

// Fixture replies carry the 32-bit serial, written without leading zeros.
QString ZVDMXSecureFirmwareUpdateInterface::fixtureUid() const
{
    // For example, serial 0x1200ABCD12 gives the low 32 bits 0x00ABCD12, written as "abcd12".
    return hexText(currentSerial32());
}

quint32 ZVDMXSecureFirmwareUpdateInterface::currentSerial32() const
{
    return quint32(currentSerialValue & 0xFFFFFFFF);
}

int ZVDMXSecureFirmwareUpdateInterface::pageSize() const
{
    // Used for HEX readers only; with a UU reader or no reader at all the UU page size applies.
    if (imageReader && imageReader->getFileType() == QStringLiteral("hex"))
        return imageReader->getChunkSize();
    return kUuPageSize;
}

QString ZVDMXSecureFirmwareUpdateInterface::sftComparison(quint16 deviceValue) const
{
    // For example serial 0xab12, device value 300, file "fw.hex" and image SFT 300 give "ab12
    // (300) vs fw.hex (300)". It reads imageReader, so it is used only after start has opened the
    // image.
    return QStringLiteral("%1 (%2) vs %3 (%4)")
        .arg(hexText(currentSerialValue))
        .arg(deviceValue)
        .arg(imageFileName)
        .arg(imageReader->getSftNumber());
}

void ZVDMXSecureFirmwareUpdateInterface::connectReadReply()
{
    // Guarded so that re-entering sftQuery does not stack a second connection and handle each
    // reply twice.
    if (!readReplyConnection && readInterface)
        readReplyConnection = connect(readInterface, &VyrexReadInterface::signalReadReply, this,
                                      &ZVDMXSecureFirmwareUpdateInterface::handleVyrexReadReply);
}

void ZVDMXSecureFirmwareUpdateInterface::disconnectReadReply()
{
    if (readReplyConnection)
        disconnect(readReplyConnection);
    // Reset so that the next connectReadReply connects again.
    readReplyConnection = {};
}

// ---- Input check -----------------------------------------------------------

void ZVDMXSecureFirmwareUpdateInterface::startInputSanitization()
{
    // Connected before the discover is sent, so the node's answer cannot arrive unheard.
    if (readInterface)
        discoverConnection = connect(readInterface, &VyrexReadInterface::signalDiscoverReply, this,
                                     &ZVDMXSecureFirmwareUpdateInterface::handleDiscoverReply);
    // The lambda returns the discover's sequence number, or 0 without a read interface. A reply
    // that does not come within kNodeDiscoveryTimeoutMs ends in the input branch of
    // handleStateTimeout.
    const bool sent = request->sendNumbered(nodeAddress, QString(), kNodeDiscoveryTimeoutMs, [this] {
        return readInterface ? readInterface->discover(nodeAddress, true) : 0;
    });
    if (!sent) {
        disconnect(discoverConnection);
        emitStatus(QStringLiteral("Failed"), kStates[State::InputSanitation],
                   QStringLiteral("Unable to send discover command to IP: %1").arg(nodeAddress));
        Q_EMIT terminateFirmwareUpdate();
    }
}

void ZVDMXSecureFirmwareUpdateInterface::handleDiscoverReply(quint32 sequenceNumber, const QString &ipAddress,
                                                             const QString &serialNumber, const QString &,
                                                             const QString &, const QString &, const QString &,
                                                             const QString &)
{
    // Only the node's answer to this engine's own discovery.
    if (!isActive(states.inputCheck) || !request->matches(sequenceNumber, ipAddress))
        return;
    // Ends the request, and with it its time-out, before the state changes.
    request->finish();
    disconnect(discoverConnection);
    // The node is judged by the type the dictionary gives its serial; only an NVU or an RDM NVU
    // goes on to light discovery.
    const int type = deviceDictionary->getDeviceType(serialNumberFromString(serialNumber));
    if (DeviceDictionary::isNVU(type) || DeviceDictionary::isRdmNVU(type)) {
        emitStatus(QStringLiteral("Complete"), kStates[State::InputSanitation],
                   QStringLiteral("Valid device discovered at IP: %1 Serial: %2 Type: %3")
                       .arg(nodeAddress, serialNumber, kNodeTypeText));
        Q_EMIT signalInputSanitationComplete();
        return;
    }
    emitStatus(QStringLiteral("Failed"), kStates[State::InputSanitation],
               QStringLiteral("Incompatible device discovered at IP: %1 (%2-%3)")
                   .arg(nodeAddress, serialNumber)
                   .arg(type));
    Q_EMIT terminateFirmwareUpdate();
}

// ---- Light discovery -------------------------------------------------------

void ZVDMXSecureFirmwareUpdateInterface::startLightDiscovery()
{
    emitStatus(QStringLiteral("In Progress"), kStates[State::DiscoverTargets],
               QStringLiteral("Discover devices for firmware update at IP: %1").arg(nodeAddress));
    // Lights of a foreign node or of another scan never become targets.
    const bool sent = lightDiscovery->start(readInterface, clock(), nodeAddress, kBlinkScanProtocol,
                                            kLightDiscoveryTimeoutMs, [this](const QString &sender) {
                                                return isNode(sender) && isActive(states.lightDiscovery);
                                            });
    if (!sent) {
        emitStatus(QStringLiteral("Failed"), kStates[State::DeviceDiscovery],
                   QStringLiteral("No devices specified for firmware update at IP: %1").arg(nodeAddress));
        Q_EMIT terminateFirmwareUpdate();
    }
}

void ZVDMXSecureFirmwareUpdateInterface::handleDiscoverLightsReply(const QString &serialNumber, quint8 port,
                                                                   const QString &deviceName)
{
    // Keyed by canonical serial so that the keys match targetSerials. A second reply for the same
    // light overwrites its port. QMap keeps the keys sorted, so fixtures are handled in ascending
    // key order.
    discoveredLights.insert(canonicalSerial(serialNumber), port);
    emitStatus(QStringLiteral("In Progress"), kStates[State::DeviceDiscovery],
               QStringLiteral("Lights discovered at IP: %1 Serial: %2 Port: %3 DeviceName: %4")
                   .arg(nodeAddress, serialNumber)
                   .arg(port)
                   .arg(deviceName));
}

// The scan went silent for the whole time-out: the run ends.
void ZVDMXSecureFirmwareUpdateInterface::handleDiscoverLightsTimeout()
{
    emitStatus(QStringLiteral("Timeout"), kStates[State::DeviceDiscovery],
               QStringLiteral("Light discovery at IP: %1 did not finish").arg(nodeAddress));
    Q_EMIT terminateFirmwareUpdate();
}

void ZVDMXSecureFirmwareUpdateInterface::handleDiscoverLightsComplete()
{
    if (discoveredLights.isEmpty()) {
        emitStatus(QStringLiteral("Failed"), kStates[State::DeviceDiscovery], QStringLiteral("No devices discovered"));
        Q_EMIT terminateFirmwareUpdate();
        return;
    }
    // On failure checkTargetsDiscovered has already reported the reason and asked the run to end.
    if (!checkTargetsDiscovered())
        return;
    narrowDiscoveredLights();
    // With a target list every target was found above, so this case comes only without one, when
    // no discovered light is a fixture.
    if (discoveredLights.isEmpty()) {
        emitStatus(QStringLiteral("Failed"), kStates[State::DeviceDiscovery],
                   QStringLiteral("Not all target devices were discovered"));
        Q_EMIT terminateFirmwareUpdate();
        return;
    }
    // Fixed here for the run and later compared with verifiedCount to decide success.
    targetCount = int(discoveredLights.size());
    setCurrentSerial(discoveredLights.firstKey());
    emitStatus(QStringLiteral("Complete"), kStates[State::DeviceDiscovery],
               QStringLiteral("Lights discovery complete"));
    // Started before the transition so the first fixture's SFT reads get the whole window.
    startSftWindow();
    Q_EMIT signalLightDiscoveryComplete();
}

// Every target must be a fixture (or a secure node serial) and have been
// found; the first that is not ends the run.
bool ZVDMXSecureFirmwareUpdateInterface::checkTargetsDiscovered()
{
    // An empty target list passes at once; a duplicate target is simply checked twice.
    for (const QString &target : std::as_const(targetSerials)) {
        const quint64 value = serialNumberFromString(target);
        const int type = deviceDictionary->getDeviceType(value);
        if (!DeviceDictionary::isFixture(type) && !DeviceDictionary::isSecureDmxNodeSerialNumber(value)) {
            emitStatus(QStringLiteral("Failed"), kStates[State::LightDiscovery],
                       QStringLiteral("Serial number list contains different type of device (%1-%2)")
                           .arg(target)
                           .arg(type));
            Q_EMIT terminateFirmwareUpdate();
            return false;
        }
        if (!discoveredLights.contains(target)) {
            emitStatus(QStringLiteral("In Progress"), kStates[State::DeviceDiscovery],
                       QStringLiteral("Target device not discovered: %1").arg(target));
            Q_EMIT terminateFirmwareUpdate();
            return false;
        }
    }
    return true;
}

void ZVDMXSecureFirmwareUpdateInterface::narrowDiscoveredLights()
{
    QMap<QString, quint8> kept;
    for (auto it = discoveredLights.cbegin(); it != discoveredLights.cend(); ++it) {
        // Without a target list every fixture is kept; with one, exactly the listed serials are
        // kept, whose types checkTargetsDiscovered has already accepted.
        const bool keep = targetSerials.isEmpty()
                              ? DeviceDictionary::isFixture(
                                    deviceDictionary->getDeviceType(serialNumberFromString(it.key())))
                              : targetSerials.contains(it.key());
        if (keep)
            kept.insert(it.key(), it.value());
    }
    // The lights that are not kept are dropped, so discoveredLights from here on holds the
    // fixtures still to be checked.
    discoveredLights = kept;
}

// ---- SFT checks ------------------------------------------------------------

// The fixture's number and variant must both come within kSftQueryTimeoutMs
// of the end of the light discovery (for the first fixture) or of the
// previous fixture's check; each read waits for what is left of it.
void ZVDMXSecureFirmwareUpdateInterface::startSftWindow()
{
    // Stops any earlier wait and clears the request's retry count before timing the new window.
    stateTimer.stop();
    request->finish();
    request->resetTries();
    sftWindowStartedAt = clock()->now();
}

// The clock's time runs at the clock's scale: what has passed is turned back
// into milliseconds of the schedule.
int ZVDMXSecureFirmwareUpdateInterface::sftWindowLeftMs() const
{
    // For example, a 1000 ms window that the clock scales to 2000 units, with 500 units passed,
    // leaves 1500 units, which gives 1500 * 1000 / 2000 = 750 ms.
    const qint64 window = clock()->scaled(kSftQueryTimeoutMs);
    const qint64 left = sftWindowStartedAt + window - clock()->now();
    // Zero once the window has passed, or when the scaled window is not positive; the result is
    // also capped at the full window.
    if (window <= 0 || left <= 0)
        return 0;
    return int(std::min<qint64>(kSftQueryTimeoutMs, left * kSftQueryTimeoutMs / window));
}

bool ZVDMXSecureFirmwareUpdateInterface::readRaw(quint16 address)
{
    // The time-out is whatever is left of the SFT window. The request remembers fixtureUid so that
    // a reply can be matched to this fixture.
    return request->sendNumbered(nodeAddress, fixtureUid(), sftWindowLeftMs(), [this, address] {
        return readInterface ? readInterface->readRaw(nodeAddress, currentSerial, address, QByteArray()) : 0;
    });
}

void ZVDMXSecureFirmwareUpdateInterface::startSFTDeviceQuery()
{
    // Connected on each entry, since handleSftReadReply disconnects after every answer.
    connectReadReply();
    const auto unableToSend = [this](const QString &what) {
        emitStatus(QStringLiteral("Failed"), kStates[State::Validation],
                   QStringLiteral("Unable to send read %1 command to IP: %2 SN: %3")
                       .arg(what, nodeAddress, currentSerial));
        // Nothing to wait for: the rest of the window passes, then the
        // profile is tried.
        stateTimer.start(sftWindowLeftMs());
    };
    // Reads the number first; the re-entry after its reply reads the variant.
    if (deviceSftNumberText.isEmpty()) {
        if (!readRaw(kSftNumberAddress))
            unableToSend(QStringLiteral("SFT Number"));
    } else if (deviceSftVariantText.isEmpty()) {
        if (!readRaw(kSftVariantAddress))
            unableToSend(QStringLiteral("SFT Variant"));
    }
}

void ZVDMXSecureFirmwareUpdateInterface::handleVyrexReadReply(quint32 sequenceNumber, const QString &ipAddress,
                                                              const QString &serialNumber,
                                                              const QString &propertyName,
                                                              const QString &propertyAddress,
                                                              const QString &propertyValue)
{
    if (isActive(states.sftQuery)) {
        // Only the reply to the read in flight: its sequence number, sender and fixture must
        // match.
        if (!request->matches(sequenceNumber, ipAddress, serialNumber))
            return;
        handleSftReadReply(propertyAddress, propertyValue);
    } else if (isActive(states.verification)) {
        // The version spans two EEPROM bytes, read one after the other; the
        // read interface reports the value under the number of the last
        // byte's request, and a value it knows from the description comes
        // inside the read itself. So the version read is recognised by its
        // property, sender and fixture while this connection stands (from
        // just before the read until its answer or time-out).
        if (propertyName.compare(kFirmwareVersionProperty, Qt::CaseInsensitive) != 0 || !isNode(ipAddress)
            || !RequestStep::sameDevice(serialNumber, fixtureUid()))
            return;
        handleVersionReadReply(propertyValue);
    }
}

void ZVDMXSecureFirmwareUpdateInterface::handleSftReadReply(const QString &propertyAddress,
                                                            const QString &propertyValue)
{
    // Ends the wait and disconnects; the next entry of sftQuery reconnects.
    request->finish();
    disconnectReadReply();
    // Addresses are compared as decimal text. A reply for neither address fills nothing, so the
    // restart sends the same read again.
    if (propertyAddress == QString::number(kSftNumberAddress))
        deviceSftNumberText = propertyValue;
    else if (propertyAddress == QString::number(kSftVariantAddress))
        deviceSftVariantText = propertyValue;
    if (deviceSftNumberText.isEmpty() || deviceSftVariantText.isEmpty()) {
        Q_EMIT signalRestartSFTQuery();
        return;
    }
    emitStatus(QStringLiteral("Success"), kStates[State::SftQuery],
               QStringLiteral("SFT values collected for Serial: %1").arg(currentSerial));
    stateTimer.stop();
    // Both reads are in, so they are combined into the value compared with the image.
    deviceSft = combinedSft(deviceSftNumberText, deviceSftVariantText);
    Q_EMIT signalQuerySFTComplete();
}

quint16 ZVDMXSecureFirmwareUpdateInterface::combinedSft(const QString &numberText, const QString &variantText)
{
    // toUShort gives 0 for text that is not a number. For example number "44" and variant "1" give
    // 44 + 256 * 1 = 300; the cast keeps the result to 16 bits.
    const quint16 number = numberText.trimmed().toUShort();
    const quint16 variant = variantText.trimmed().toUShort();
    return quint16(number + 256 * variant);
}

void ZVDMXSecureFirmwareUpdateInterface::startValidateSFTDevice()
{
    // A match adds the fixture to validatedSerials and moves on, while a mismatch tries the
    // profile.
    const bool match = deviceSft == imageReader->getSftNumber();
    statusText = match ? statusLine(QStringLiteral("In Progress"), kStates[State::Validation],
                                    QStringLiteral("SFT number queried from device match. ") + sftComparison(deviceSft))
                       : statusLine(QStringLiteral("Failed"), kStates[State::Validation],
                                    QStringLiteral("SFT number queried from device does not match. ")
                                        + sftComparison(deviceSft));
    if (match) {
        validatedSerials << currentSerial;
        Q_EMIT signalCheckForNextDevice();
    } else {
        Q_EMIT signalQuerySFTDeviceStateFailed();
    }
    // The line formed above is sent after the signal is emitted.
    emitLine(statusText);
}

void ZVDMXSecureFirmwareUpdateInterface::startSFTDeviceRead()
{
    // A profile value of 0 is taken as no SFT known for the device.
    const quint16 profileSft = deviceDictionary->getSftNumber(currentSerialValue, productCode);
    if (profileSft == 0) {
        emitStatus(QStringLiteral("Failed"), kStates[State::Validation],
                   QStringLiteral("Unable to read SFT number and SFT variant for: %1")
                       .arg(hexText(currentSerialValue)));
    } else if (profileSft == imageReader->getSftNumber()) {
        emitStatus(QStringLiteral("In progress"), kStates[State::Validation],
                   QStringLiteral("SFT number retrieved from profile match. ") + sftComparison(profileSft));
        validatedSerials << currentSerial;
    } else {
        emitStatus(QStringLiteral("Failed"), kStates[State::Validation],
                   QStringLiteral("SFT number retrieved from profile does not match. ")
                       + sftComparison(profileSft));
    }
    // Every outcome goes on to the next light, but only a profile match adds the fixture to
    // validatedSerials.
    Q_EMIT signalCheckForNextDevice();
}

void ZVDMXSecureFirmwareUpdateInterface::startCheckForNextDevice()
{
    disconnectReadReply();
    // Cleared so that the next fixture starts again with the number read.
    deviceSftNumberText.clear();
    deviceSftVariantText.clear();
    // An abort that came during the checks ends the run here, before the next fixture is checked.
    if (abortRequested) {
        stateTimer.stop();
        request->finish();
        Q_EMIT terminateFirmwareUpdate();
        return;
    }
    emitLine(QStringLiteral("Status: Preparation for fixture with serial number %1 finished or terminated")
                 .arg(currentSerial));
    // discoveredLights doubles as the list of fixtures still to check, so once it is empty every
    // light has been through the checks.
    discoveredLights.remove(currentSerial);
    if (discoveredLights.isEmpty()) {
        stateTimer.stop();
        request->finish();
        emitStatus(QStringLiteral("Success"), kStates[State::BootloaderMode],
                   QStringLiteral("going to bootloader write mode for all serials"));
        Q_EMIT signalValidateSFTDeviceComplete();
        return;
    }
    emitLine(QStringLiteral("Status: Finished preparation for serial: %1, going on next ...").arg(currentSerial));
    // The next fixture is the lowest remaining key, and it gets a fresh window.
    setCurrentSerial(discoveredLights.firstKey());
    startSftWindow();
    Q_EMIT signalRestartSFTQuery();
}

// ---- Time-outs and end -----------------------------------------------------

// The read in flight had no answer in time, or the rest of the SFT window
// passed after a read that could not be sent.
void ZVDMXSecureFirmwareUpdateInterface::handleStateTimeout()
{
    // Both time-out sources arrive here, and the active state decides what the time-out means.
    stateTimer.stop();
    request->finish();
    if (isActive(states.inputCheck)) {
        disconnect(discoverConnection);
        emitStatus(QStringLiteral("Timeout"), kStates[State::NodeDiscoveryTimeout],
                   QStringLiteral("Cannot discover device at IP: %1").arg(nodeAddress));
        Q_EMIT terminateFirmwareUpdate();
    } else if (isActive(states.sftQuery)) {
        disconnectReadReply();
        emitStatus(QStringLiteral("Timeout"), kStates[State::SftQueryTimeout],
                   QStringLiteral("Cannot discover device at IP: %1 SN: %2").arg(nodeAddress, currentSerial));
        Q_EMIT signalQuerySFTDeviceStateFailed();
    } else if (isActive(states.verification)) {
        disconnectReadReply();
        emitStatus(QStringLiteral("Timeout"), kStates[State::VerificationTimeout],
                   QStringLiteral("Cannot read SFT version of serial: %1").arg(currentSerial));
        Q_EMIT terminateFirmwareUpdate();
    } else {
        emitLine(statusText);
        Q_EMIT terminateFirmwareUpdate();
    }
}

// Nothing the run waits for (a pause, a time-out, a reply, the light
// discovery) can move it on any more.
void ZVDMXSecureFirmwareUpdateInterface::stopWaiting()
{
    // cancelPause covers a pause begun by a state that is handled elsewhere.
    cancelPause();
    stateTimer.stop();
    request->finish();
    disconnect(discoverConnection);
    disconnectReadReply();
    // Cancels the scan as well, so no late reply or finish adds lights after the run.
    lightDiscovery->cancel();
}

void ZVDMXSecureFirmwareUpdateInterface::startFirmwareUpdateEnd()
{
    // The node address, targetCount and verifiedCount are kept, because the closing line and the
    // success check read them.
    stopWaiting();
    discoveredLights.clear();
    targetSerials.clear();
    validatedSerials.clear();
    preparingSerials.clear();
    bootloaderSerials.clear();
    currentSerial.clear();
    currentSerialValue = 0;
    deviceSftNumberText.clear();
    deviceSftVariantText.clear();
    imageVersionText.clear();
    emitStatus(QStringLiteral("Finished or Terminated"), kStates[State::End],
               QStringLiteral("Update finished for NVU: %1").arg(nodeAddress));
    stateMachine->stop();

    // True only when every target fixture was updated and verified, and no
    // abort cut the run short. Emitted once the machine has left this
    // handler: a receiver may delete the engine from the completion.
    const bool success = !abortRequested && isFullSuccess(targetCount, verifiedCount);
    // Kept so that endRunAbruptly can still complete the run with this same result if the queued
    // call below never runs.
    ended = true;
    endedWithSuccess = success;
    QMetaObject::invokeMethod(
        this, [this, success] { completeRun(success); }, Qt::QueuedConnection);
}

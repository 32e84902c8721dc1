#include "tremikfirmwareupdateinterface.h"

#include "abstractfileparser.h"
#include "binfile.h"
#include "devicedictionary.h"
#include "lightdiscoveryscan.h"
#include "deviceclock.h"
#include "networkmanager.h"
#include "rdmconstants.h"
#include "requeststep.h"
#include "sequencenumbergenerator.h"
#include "statenames.h"
#include "tremikconstants.h"
#include "uufile.h"
#include "vyrexidentifier.h"
#include "vyrexmessageprocessor.h"
#include "vyrexreadinterface.h"
#include "vyrexrequestbuilders.h"

#include <QFileInfo>
#include <QFinalState>
#include <QLoggingCategory>
#include <QState>
#include <QStateMachine>
#include <QtEndian>

#include <algorithm>

namespace {

// Request and reply lines are debug output, off unless asked for
// (QT_LOGGING_RULES="solvane.firmware.tremik.debug=true"): an update sends
// one request per page.
Q_LOGGING_CATEGORY(lcTremik, "solvane.firmware.tremik", QtInfoMsg)

const QString kRdmFixtureName = QStringLiteral("RDM_FIXTURE");
const QString kNvuName = QStringLiteral("NVU");
// The file suffixes openFirmwareFile accepts, compared without letter case: "fw.UU" picks the UU
// reader, "fw.bin" the binary one, and any other suffix ends the run.
const QString kUuSuffix = QStringLiteral("uu");
const QString kBinSuffix = QStringLiteral("bin");

// Big-endian numbers of RDM parameter data; what lies beyond the data reads
// as 0.
quint16 readU16(const QByteArray &data, int offset)
{
    // A negative offset or one whose two bytes run past the end gives 0 instead of reading out of
    // range; e.g. three bytes with offset 2 need a size of 4, so the answer is 0. Callers rely on
    // this for short or empty parameter data, such as a NACK without a reason code.
    if (offset < 0 || data.size() < offset + 2)
        return 0;
    return qFromBigEndian<quint16>(data.constData() + offset);
}

quint32 readU32(const QByteArray &data, int offset)
{
    // The same rule with four bytes: a checksum reply of only two bytes reads as 0 and is compared
    // as such.
    if (offset < 0 || data.size() < offset + 4)
        return 0;
    return qFromBigEndian<quint32>(data.constData() + offset);
}

QString hex8(quint32 value)
{
    // Eight lowercase hex digits, zero-padded: 0x1A gives "0x0000001a", so checksums and software
    // ids line up in the status lines.
    return QStringLiteral("0x%1").arg(value, 8, 16, QLatin1Char('0'));
}

// The byte sum of the image, each byte unsigned, wrapping in 32 bits.
quint32 byteSum(const QByteArray &data)
{
    // Each byte is added as unsigned, so 0xFF counts 255 and not -1; the sum wraps modulo 2^32,
    // e.g. the bytes FF 01 give 0x00000100.
    quint32 sum = 0;
    for (const char byte : data)
        sum += quint8(byte);
    return sum;
}

const QString kFailed = QStringLiteral("Failed");
const QString kComplete = QStringLiteral("Complete");
const QString kInProgress = QStringLiteral("In Progress");
const QString kTimeout = QStringLiteral("Timeout");
const QString kPageWriteComplete = QStringLiteral("Page Write Complete");

} // namespace

// What the status lines call the steps. Some steps have always been named
// differently in different lines (the erase is "Device Erase" when retried,
// "Erase Device" when complete and "Device Setup" when it cannot be sent; the
// version read is "Software Version" when it cannot be sent): each text
// keeps its own entry, because callers and logs read the lines as they are.
enum class TremikFirmwareUpdateInterface::State : int {
    InputSanitization,
    DiscoverTargets,
    DeviceDiscovery,
    DeviceConfigVerify,
    DeviceInfo,
    SoftwareVersion,
    FirmwareVersion,
    FirmwarePageSize,
    DeviceUnlock,
    DeviceSetup,
    DeviceErase,
    EraseDevice,
    PageCount,
    WritePages,
    AckTimer,
    VerifyChecksum,
    DeviceReset,
    VerifyFirmwareVersion,
    Count,
};

namespace {

using TremikState = TremikFirmwareUpdateInterface::State;

// Names of the steps as the status lines print them; emitState and the step traits look a name up
// by State, so each State needs a row here.
constexpr StateNames<TremikState, std::size_t(TremikState::Count)> kStates {{{
    {TremikState::InputSanitization, "Input Sanitization"},
    {TremikState::DiscoverTargets, "Discover Targets Devices"},
    {TremikState::DeviceDiscovery, "Device Discovery"},
    {TremikState::DeviceConfigVerify, "Device Config Verify"},
    {TremikState::DeviceInfo, "Device Info"},
    {TremikState::SoftwareVersion, "Software Version"},
    {TremikState::FirmwareVersion, "Firmware Version"},
    {TremikState::FirmwarePageSize, "Firmware Page Size"},
    {TremikState::DeviceUnlock, "Device Unlock"},
    {TremikState::DeviceSetup, "Device Setup"},
    {TremikState::DeviceErase, "Device Erase"},
    {TremikState::EraseDevice, "Erase Device"},
    {TremikState::PageCount, "Send Number of Firmware Pages"},
    {TremikState::WritePages, "Write Firmware Pages"},
    {TremikState::AckTimer, "ACK TIMER"},
    {TremikState::VerifyChecksum, "Verify Checksum"},
    {TremikState::DeviceReset, "Device Reset"},
    {TremikState::VerifyFirmwareVersion, "Verify Firmware Version"},
}}};
static_assert(kStates.coversEveryState());

} // namespace

// Uses the process-wide services; the other constructor does all the wiring.
TremikFirmwareUpdateInterface::TremikFirmwareUpdateInterface()
    : TremikFirmwareUpdateInterface(VyrexReadInterface::instance(), NetworkManager::instance(),
                                    DeviceDictionary::instance())
{
}

// Wires the engine once: incoming Vyrex datagrams reach the engine's own message processor, which
// turns RDM GET and SET answers into the two reply handlers; the request step's time-out and the
// light scan's reports feed their handlers; and the state machine is built but not started.
TremikFirmwareUpdateInterface::TremikFirmwareUpdateInterface(VyrexReadInterface *readInterface,
                                                             DeviceTransport *transport,
                                                             DeviceDictionary *deviceDictionary)
    : VyrexFirmwareUpdateInterface(readInterface, transport, deviceDictionary),
      messageProcessor(std::make_unique<VyrexMessageProcessor>())
{
    // Without a transport no answer is received, and every fixture request later fails to send in
    // sendFixtureRequest or startDeviceReset, which ends the run.
    if (transport) {
        VyrexMessageProcessor *processor = messageProcessor.get();
        transport->onDatagram(DeviceTransport::VYREX, processor,
                              [processor](const QByteArray &datagram, const QString &senderIp, quint16 senderPort) {
                                  processor->messageReceived(datagram, senderIp, senderPort);
                              });
    }
    connect(messageProcessor.get(), &VyrexMessageProcessor::signalKRdmGetReply, this,
            &TremikFirmwareUpdateInterface::handleFirmwareUpdateGetResponse);
    connect(messageProcessor.get(), &VyrexMessageProcessor::signalKRdmSetReply, this,
            &TremikFirmwareUpdateInterface::handleFirmwareUpdateSetResponse);
    // One RequestStep serves every step: its timedOut lands in handleStateTimeout, which asks
    // activeStep which step the time-out belongs to.
    request = new RequestStep(this);
    connect(request, &RequestStep::timedOut, this, &TremikFirmwareUpdateInterface::handleStateTimeout);
    // The scan reports each light with its port, then its completion or its own time-out; the
    // filter given in startLightDiscovery decides whose reports count.
    lightDiscovery = new LightDiscoveryScan(this);
    connect(lightDiscovery, &LightDiscoveryScan::lightDiscovered, this,
            [this](const QString &serial, quint8 port) { handleDiscoverLightsReply(serial, port); });
    connect(lightDiscovery, &LightDiscoveryScan::finished, this,
            &TremikFirmwareUpdateInterface::handleDiscoverLightsComplete);
    connect(lightDiscovery, &LightDiscoveryScan::timedOut, this,
            &TremikFirmwareUpdateInterface::handleDiscoverLightsTimeout);
    buildStateMachine();
}

TremikFirmwareUpdateInterface::~TremikFirmwareUpdateInterface()
{
    disconnectDiscovery();
}

// ---- State machine ---------------------------------------------------------

void TremikFirmwareUpdateInterface::buildStateMachine()
{
    using Engine = TremikFirmwareUpdateInterface;
    // Entry slot of each step, in Step order: states[step] is connected to entrySlots[step], so an
    // entry out of place would run another step's code when a state is entered.
    static constexpr std::array<void (Engine::*)(), StepCount> entrySlots = {
        &Engine::startInputSanitization,     &Engine::startLightDiscovery,
        &Engine::startDeviceConfigVerify,    &Engine::startDeviceInfo,
        &Engine::startDeviceFirmwareUpdateInit, &Engine::startSoftwareVersion,
        &Engine::startFirmwarePageSize,      &Engine::startDeviceUnlock,
        &Engine::startDeviceErase,           &Engine::startSendNumberOfFirmwarePages,
        &Engine::startWriteFirmwarePages,    &Engine::startAckTimer,
        &Engine::startVerifyChecksum,        &Engine::startDeviceReset,
        &Engine::startVerifySoftwareVersion,
    };
    stateMachine = new QStateMachine(this);
    // One plain QState per step, owned by the machine; entering a state, also through a
    // self-transition, calls its entry slot, which sends the step's request.
    for (int step = 0; step < StepCount; ++step) {
        states[step] = new QState(stateMachine);
        connect(states[step], &QState::entered, this, entrySlots[step]);
    }
    // Both the normal end of the device loop and any terminateFirmwareUpdate lead here, so the
    // summary is the one place a run ends.
    finalState = new QFinalState(stateMachine);
    connect(finalState, &QFinalState::entered, this, &Engine::startFirmwareUpdateSummary);
    addTransitions();
    // A run starts with input sanitization.
    stateMachine->setInitialState(states[InputSanitization]);
}

void TremikFirmwareUpdateInterface::addTransitions()
{
    using E = TremikFirmwareUpdateInterface;
    // Adds a transition on one of this engine's signals; it fires only while the source state is
    // active, so the same signal emitted in another state does nothing there.
    const auto add = [this](Step from, void (E::*signal)(), QAbstractState *to) {
        states[from]->addTransition(this, signal, to);
    };
    // Any state may end the run: fail, countFailure and abortFirmwareUpdate all emit
    // terminateFirmwareUpdate.
    for (QState *state : states)
        state->addTransition(this, &E::terminateFirmwareUpdate, finalState);
    add(InputSanitization, &E::signalInputSanitizationComplete, states[LightDiscovery]);
    add(LightDiscovery, &E::signalLightDiscoveryComplete, states[DeviceConfigVerify]);
    // DeviceConfigVerify and DeviceInfo form a loop: config verify hands each discovered light to
    // DeviceInfo, whose completion comes back here; once no light is left, config verify runs its
    // checks and moves on to the device loop.
    add(DeviceConfigVerify, &E::signalDeviceInfoInitComplete, states[DeviceInfo]);
    add(DeviceConfigVerify, &E::signalDeviceConfigVerifyComplete, states[DeviceUpdateInit]);
    add(DeviceInfo, &E::signalDeviceInfoComplete, states[DeviceConfigVerify]);
    // Retry signals are self-transitions: the state is left and entered again, so its entry slot
    // sends the request anew.
    add(DeviceInfo, &E::signalDeviceInfoRetry, states[DeviceInfo]);
    add(DeviceUpdateInit, &E::signalDeviceFirmwareUpdateInitComplete, states[SoftwareVersion]);
    // DeviceUpdateInit is the head of the per-device loop: it either starts the next target or,
    // with none left, ends the run.
    add(DeviceUpdateInit, &E::signalAllDevicesComplete, finalState);
    add(SoftwareVersion, &E::signalSoftwareVersionComplete, states[FirmwarePageSize]);
    add(SoftwareVersion, &E::signalSoftwareVersionRetry, states[SoftwareVersion]);
    add(FirmwarePageSize, &E::signalFirmwarePageSizeComplete, states[DeviceUnlock]);
    add(FirmwarePageSize, &E::signalFirmwarePageSizeRetry, states[FirmwarePageSize]);
    add(DeviceUnlock, &E::signalDeviceUnlockComplete, states[DeviceErase]);
    add(DeviceUnlock, &E::signalDeviceUnlockRetry, states[DeviceUnlock]);
    add(DeviceErase, &E::signalDeviceEraseComplete, states[PageCount]);
    add(DeviceErase, &E::signalDeviceEraseRetry, states[DeviceErase]);
    add(PageCount, &E::signalSendNumberOfFirmwarePagesComplete, states[WritePages]);
    add(PageCount, &E::signalSendNumberOfFirmwarePagesRetry, states[PageCount]);
    // After each page WritePages re-enters itself to send the next one;
    // signalWriteFirmwarePagesComplete leaves once the page number reaches the count.
    add(WritePages, &E::signalWriteFirmwareSinglePageComplete, states[WritePages]);
    add(WritePages, &E::signalWriteFirmwareSinglePageRetry, states[WritePages]);
    // A fixture answering a page with ACK_TIMER sends the run to AckWait, which polls queued
    // messages; AckWait re-enters itself while the fixture keeps asking for time and returns to
    // WritePages with endOfAckTimer once the page is acknowledged.
    add(WritePages, &E::signalStartAckTimer, states[AckWait]);
    add(WritePages, &E::signalWriteFirmwarePagesComplete, states[VerifyChecksum]);
    add(AckWait, &E::signalStartAckTimer, states[AckWait]);
    add(AckWait, &E::endOfAckTimer, states[WritePages]);
    add(VerifyChecksum, &E::signalVerifyChecksumComplete, states[DeviceReset]);
    add(VerifyChecksum, &E::signalVerifyChecksumRetry, states[VerifyChecksum]);
    // The reset has no retry signal: it expects no answer, only a pause.
    add(DeviceReset, &E::signalDeviceResetComplete, states[VerifySoftwareVersion]);
    // A verified device loops back to DeviceUpdateInit for the next target.
    add(VerifySoftwareVersion, &E::signalVerifySoftwareVersionComplete, states[DeviceUpdateInit]);
    add(VerifySoftwareVersion, &E::signalVerifySoftwareVersionRetry, states[VerifySoftwareVersion]);
}

TremikFirmwareUpdateInterface::Step TremikFirmwareUpdateInterface::activeStep() const
{
    // Before start, or after the summary stopped the machine, no step is active, so late replies
    // and time-outs are dropped by their handlers.
    if (!stateMachine->isRunning())
        return NoStep;
    // The step states are exclusive children of the machine, so at most one of them is active; the
    // first one found is the step.
    const QSet<QAbstractState *> configuration = stateMachine->configuration();
    for (int step = 0; step < StepCount; ++step) {
        if (configuration.contains(states[step]))
            return Step(step);
    }
    return NoStep;
}

// Per step: the label its failure lines carry, the PID a reply must name, whether it is a GET, and
// the signal that retries it. Input sanitization, light discovery, config verify, the device loop
// head and the reset have no entry and get nullptr, so RDM replies are ignored there and
// handleStateTimeout counts no failure against them.
const TremikFirmwareUpdateInterface::StepTraits *TremikFirmwareUpdateInterface::traitsOf(Step step)
{
    using E = TremikFirmwareUpdateInterface;
    // A function-local static, built on first use and shared by every engine.
    static const QHash<int, StepTraits> traits = {
        {DeviceInfo, {kStates[State::DeviceInfo], Rdm::Pid::kDeviceInfo, true, &E::signalDeviceInfoRetry}},
        {SoftwareVersion, {kStates[State::FirmwareVersion], Rdm::Pid::kSoftwareVersionLabel, true,
                           &E::signalSoftwareVersionRetry}},
        {FirmwarePageSize, {kStates[State::FirmwarePageSize], Tremik::kUploadParameterPid, true,
                            &E::signalFirmwarePageSizeRetry}},
        {DeviceUnlock, {kStates[State::DeviceUnlock], Tremik::kUnlockPid, false, &E::signalDeviceUnlockRetry}},
        {DeviceErase, {kStates[State::DeviceErase], Tremik::kUploadParameterPid, false,
                       &E::signalDeviceEraseRetry}},
        {PageCount, {kStates[State::PageCount], Tremik::kUploadParameterPid, false,
                     &E::signalSendNumberOfFirmwarePagesRetry}},
        {WritePages, {kStates[State::WritePages], Tremik::kPageWritePid, false,
                      &E::signalWriteFirmwareSinglePageRetry}},
        // The queued-message poll counts as part of the page write; its
        // answer names the page-write PID.
        {AckWait, {kStates[State::WritePages], Tremik::kPageWritePid, true, &E::signalStartAckTimer}},
        {VerifyChecksum, {kStates[State::VerifyChecksum], Tremik::kUploadParameterPid, true,
                          &E::signalVerifyChecksumRetry}},
        {VerifySoftwareVersion, {kStates[State::VerifyFirmwareVersion], Rdm::Pid::kSoftwareVersionLabel,
                                 true, &E::signalVerifySoftwareVersionRetry}},
    };
    const auto it = traits.constFind(step);
    return it == traits.constEnd() ? nullptr : &it.value();
}

// ---- Start and abort -------------------------------------------------------

void TremikFirmwareUpdateInterface::startFirmwareUpdate(const QString &address, bool discoverTargets,
                                                        const QString &fileName)
{
    // With no serials the run updates every light the scan finds: evaluateLightDiscovery has
    // nothing to match and startDeviceConfigVerify then takes all lights read as targets.
    Q_UNUSED(discoverTargets)
    start(address, {}, fileName);
}

void TremikFirmwareUpdateInterface::startFirmwareUpdate(const QString &address, const QStringList &serialNumbers,
                                                        const QString &productCode, const QString &fileName)
{
    // The serials name the target lights behind the supply at address.
    Q_UNUSED(productCode)
    start(address, serialNumbers, fileName);
}

void TremikFirmwareUpdateInterface::startFirmwareUpdate(const QList<QPair<QString, QString>> &devices,
                                                        const QString &fileName)
{
    Q_UNUSED(devices)
    Q_UNUSED(fileName)
}

// Ends the run through the final state, where the summary runs; before start or after the end the
// machine is not running and the signal changes nothing.
void TremikFirmwareUpdateInterface::abortFirmwareUpdate()
{
    Q_EMIT terminateFirmwareUpdate();
}

void TremikFirmwareUpdateInterface::start(const QString &address, const QStringList &serialNumbers,
                                          const QString &fileName)
{
    // An engine serves one run; a second start is ignored.
    if (started)
        return;
    // started is never cleared, so even a run that has ended stays the only one this engine makes.
    started = true;
    // The start is announced with the serials as given, before they are normalized.
    Q_EMIT signalUpdateFirmwareState(FIRMWARE_UPDATE_STARTED, serialNumbers);
    ipAddress = address;
    firmwareFileName = fileName;
    // Each target serial is kept as normalizeSerialNumberText gives it; evaluateLightDiscovery
    // later replaces it with the text its light reported.
    targetSerialNumbers.clear();
    for (const QString &serial : serialNumbers)
        targetSerialNumbers << normalizeSerialNumberText(serial);
    currentSerialNumber.clear();
    deviceInfo.clear();
    updatedDevices.clear();
    // Per-run state is cleared before the machine starts, since the entry slots read these fields
    // without setting them first.
    firmwarePageSize = kDefaultPageSize;
    numberOfFirmwarePages = 0;
    currentFirmwarePage = 0;
    tries = 0;
    // Any request left from before is dropped and its tries cleared; replies are timed on the
    // clock replyClock picks.
    request->finish();
    request->resetTries();
    request->setClock(replyClock());
    currentStatus.clear();
    stateMachine->start();
}

// ---- Helpers ----------------------------------------------------------------

void TremikFirmwareUpdateInterface::setTimeScale(double scale)
{
    // The base class installs the scaled clock; remembering it here lets replyClock tell when
    // clock() is that scaled clock and fall back to the system clock for reply time-outs.
    VyrexFirmwareUpdateInterface::setTimeScale(scale);
    scaledPauseClock = clock();
}

DeviceClock *TremikFirmwareUpdateInterface::replyClock() const
{
    // A device answers at its own pace: the engine's time scale shortens
    // only its pauses.
    return clock() == scaledPauseClock ? DeviceClock::system() : clock();
}

void TremikFirmwareUpdateInterface::emitLine(const QString &line)
{
    // currentStatus keeps the latest line for readers of the engine's status.
    currentStatus = line;
    qCDebug(lcTremik).noquote() << "[Tremik]" << line;
    // A copy: a receiver may emit the next line while others still read this one.
    VyrexFirmwareUpdateInterface::emitLine(QString(currentStatus));
}

// Every step line goes through here, so the step text always comes from kStates.
void TremikFirmwareUpdateInterface::emitState(const QString &status, State state, const QString &details)
{
    emitStatus(status, kStates[state], details);
}

// Details text, e.g. "IP:<supply> Serial:<light>"; the serial is the supply's own during
// sanitization and the fixture in hand afterwards.
QString TremikFirmwareUpdateInterface::ipSerial() const
{
    return QStringLiteral("IP:%1 Serial:%2").arg(ipAddress, currentSerialNumber);
}

QString TremikFirmwareUpdateInterface::pageDetails() const
{
    return QStringLiteral("%1 Page:%2").arg(ipSerial()).arg(currentFirmwarePage);
}

// Ends a step with a pause for the device to do its work, then emits the
// step's completion. Nothing is expected meanwhile: a late or repeated
// answer to the step just done is ignored instead of completing it twice.
void TremikFirmwareUpdateInterface::pauseThenEmit(int milliseconds, void (TremikFirmwareUpdateInterface::*signal)())
{
    request->finish();
    pauseThen(milliseconds, [this, signal] { Q_EMIT(this->*signal)(); });
}

void TremikFirmwareUpdateInterface::fail(const QString &status, State state, const QString &details)
{
    // The request is finished before the line, so no reply or time-out of it can count while the
    // run is ending.
    request->finish();
    emitState(status, state, details);
    Q_EMIT terminateFirmwareUpdate();
}

// Sends one request for the light currentSerialNumber through the supply: build gets the sequence
// number the request step assigns and returns the datagram. An empty datagram, a missing transport
// or a failed send counts as not sent, which ends the run with sendFailureDetails; true means the
// request is in flight.
bool TremikFirmwareUpdateInterface::sendFixtureRequest(const std::function<QByteArray(quint32)> &build,
                                                       int timeoutMs, State state,
                                                       const QString &sendFailureDetails)
{
    // The sequence number given to the builder is the one acceptsReply later compares with the
    // reply's.
    const bool sent = request->send(ipAddress, currentSerialNumber, timeoutMs, [&](quint32 sequence) {
        const QByteArray datagram = build(sequence);
        qCDebug(lcTremik).noquote() << QStringLiteral("[Tremik] request seq %1 to %2 for %3")
                                           .arg(sequence)
                                           .arg(ipAddress, currentSerialNumber);
        return !datagram.isEmpty() && transport
            && transport->sendDatagram(DeviceTransport::VYREX, ipAddress, datagram);
    });
    if (!sent)
        fail(kFailed, state, sendFailureDetails);
    return sent;
}

bool TremikFirmwareUpdateInterface::isSupplyAddress(const QString &address) const
{
    // An empty address is never the supply's; otherwise the comparison is
    // RequestStep::sameAddress.
    return !address.isEmpty() && RequestStep::sameAddress(address, ipAddress);
}

// Only the answer to the last request, from the supply, for the fixture in
// hand.
bool TremikFirmwareUpdateInterface::acceptsReply(const VyrexRdmReply &reply, const QString &address) const
{
    const bool accepted = request->matches(reply.getSequenceNumber(), address, reply.getSourceUid());
    qCDebug(lcTremik).noquote() << QStringLiteral("[Tremik] reply seq %1 from %2 for %3 PID 0x%4: %5")
                                       .arg(reply.getSequenceNumber())
                                       .arg(address, reply.getSourceUid())
                                       .arg(reply.getParameterId(), 4, 16, QLatin1Char('0'))
                                       .arg(accepted ? QStringLiteral("taken") : QStringLiteral("ignored"));
    return accepted;
}

// ---- Replies ------------------------------------------------------------------

void TremikFirmwareUpdateInterface::handleFirmwareUpdateGetResponse(
    const QSharedPointer<const VyrexRdmGetReply> &reply, const QString &address, quint16 port)
{
    Q_UNUSED(port)
    if (!reply || !acceptsReply(*reply, address))
        return;
    // A corrupt answer still counts as one failed try of the step, not as silence.
    if (!reply->isChecksumValid()) {
        handleInvalidGetResponse();
        return;
    }
    // The reply must fit the step now active: a GET step that expects this PID. A well-formed
    // answer meant for another step is dropped without counting a failure.
    const Step step = activeStep();
    const StepTraits *traits = traitsOf(step);
    if (!traits || !traits->isGet || traits->replyPid != reply->getParameterId())
        return;
    // From here on the reply is taken, and the request is finished so its time-out no longer
    // counts.
    request->finish();
    // In AckWait every answer, ACK, ACK_TIMER or NACK, follows the poll's own rules instead of the
    // retry count.
    if (step == AckWait) {
        handleAckWaitReply(*reply);
    } else if (reply->isAck()) {
        // A good answer clears the failure count, so kMaxTries counts failures in a row.
        tries = 0;
        completeGetStep(step, reply->getParameterData());
    } else if (reply->isNackReason()) {
        // The NACK reason is the first two bytes of the parameter data; without them it reads 0.
        countFailure(step, FailureKind::Nack, readU16(reply->getParameterData(), 0));
    } else {
        // ACK_TIMER or ACK_OVERFLOW where a value was asked for: the answer
        // is of no use, so it counts as a try and the request goes again.
        qCWarning(lcTremik).noquote() << QStringLiteral("[Tremik] unusable GET answer from %1").arg(ipSerial());
        countFailure(step, FailureKind::InvalidGet);
    }
}

void TremikFirmwareUpdateInterface::handleFirmwareUpdateSetResponse(
    const QSharedPointer<const VyrexRdmSetReply> &reply, const QString &address, quint16 port)
{
    Q_UNUSED(port)
    if (!reply || !acceptsReply(*reply, address))
        return;
    // An ACK_TIMER answer goes on whatever its checksum, so it reaches the handling below; any
    // other corrupt answer counts as an invalid SET.
    if (!reply->isChecksumValid() && !reply->isAckTimer()) {
        handleInvalidSetResponse();
        return;
    }
    const Step step = activeStep();
    const StepTraits *traits = traitsOf(step);
    // Only a SET step naming this PID takes the reply; GET steps, AckWait included, never do.
    if (!traits || traits->isGet || traits->replyPid != reply->getParameterId())
        return;
    request->finish();
    if (reply->isAck()) {
        tries = 0;
        completeSetStep(step);
    } else if (step == WritePages && reply->isAckTimer()) {
        eventAckTimer(readU16(reply->getParameterData(), 0));
    } else {
        countFailure(step, FailureKind::Nack, readU16(reply->getParameterData(), 0));
    }
}

void TremikFirmwareUpdateInterface::handleInvalidGetResponse()
{
    const Step step = activeStep();
    const StepTraits *traits = traitsOf(step);
    // Only GET steps count it; with no step or a SET step active the corrupt answer is dropped.
    if (!traits || !traits->isGet)
        return;
    // A corrupt answer to a queued-message poll is as good as none.
    if (step == AckWait) {
        countFailure(step, FailureKind::Timeout);
        return;
    }
    countFailure(step, FailureKind::InvalidGet);
}

void TremikFirmwareUpdateInterface::handleInvalidSetResponse()
{
    const Step step = activeStep();
    const StepTraits *traits = traitsOf(step);
    // The SET counterpart: a corrupt answer while a GET step or no step is active is dropped.
    if (traits && !traits->isGet)
        countFailure(step, FailureKind::InvalidSet);
}

void TremikFirmwareUpdateInterface::handleStateTimeout()
{
    const Step step = activeStep();
    // During sanitization the time-out matters only while the supply has not answered; once
    // handleDiscoverReply has set the serial, nothing is done.
    if (step == InputSanitization) {
        if (currentSerialNumber.isEmpty()) {
            // The reply connection goes first, so a discovery answer after the failure is not
            // handled.
            disconnectDiscovery();
            fail(kTimeout, State::InputSanitization, QStringLiteral("Cannot discover device at IP:%1").arg(ipAddress));
        }
        return;
    }
    // Every step with traits counts the time-out as a failed try; the other steps have no awaited
    // reply on the request step.
    if (traitsOf(step))
        countFailure(step, FailureKind::Timeout);
}

// ---- Retry rules ------------------------------------------------------------

// One failed try of a fixture step: the step goes again until the fifth
// failure, which ends the run, except on page 0, which is skipped.
void TremikFirmwareUpdateInterface::countFailure(Step step, FailureKind kind, quint16 error)
{
    const StepTraits *traits = traitsOf(step);
    if (!traits)
        return;
    // The failed try is over: only the next one's reply may count.
    request->finish();
    // tries is shared by all steps and cleared on each good answer, each new device and each new
    // page.
    ++tries;
    const bool final = tries >= kMaxTries;
    const bool pageStep = step == WritePages || step == AckWait;
    // AckWait counts as a page step too, so a poll that keeps failing on page 0 also moves on to
    // page 1 instead of ending the run.
    if (final && pageStep && currentFirmwarePage == 0) {
        forceNextPage(kind);
        return;
    }
    // The line comes before the terminate or retry, so it always shows the try that led to them.
    emitFailure(step, kind, final, error);
    if (final) {
        Q_EMIT terminateFirmwareUpdate();
        return;
    }
    // The retry signal re-enters the step, whose entry slot sends its request again.
    Q_EMIT(this->*traits->retrySignal)();
}

void TremikFirmwareUpdateInterface::emitFailure(Step step, FailureKind kind, bool final, quint16 error)
{
    QString status;
    switch (kind) {
    case FailureKind::Timeout:
        status = final ? QStringLiteral("Failed - Timeout (Max Tries Reached)") : QStringLiteral("Timeout - Retrying");
        break;
    case FailureKind::Nack:
        status = final ? QStringLiteral("Failed - Nack Received (Max Tries Reached)")
                       : QStringLiteral("Nack Received - Retrying");
        break;
    case FailureKind::InvalidGet:
        status = final ? QStringLiteral("Failed - Invalid Get Response (Max Tries Reached)")
                       : QStringLiteral("Invalid Get Response - Retrying");
        break;
    case FailureKind::InvalidSet:
        status = final ? QStringLiteral("Failed - Invalid Set Response (Max Tries Reached)")
                       : QStringLiteral("Invalid Set Response - Retrying");
        break;
    }
    // E.g. a NACK with reason 5 on page 3 at the second try reads "IP:<supply> Serial:<light>
    // Error:5 Page:3 Tries:2".
    QString details = ipSerial();
    if (kind == FailureKind::Nack)
        details += QStringLiteral(" Error:%1").arg(error);
    if (step == WritePages || step == AckWait)
        details += QStringLiteral(" Page:%1").arg(currentFirmwarePage);
    details += QStringLiteral(" Tries:%1").arg(tries);
    // countFailure calls this only after finding the step's traits, so the label lookup has an
    // entry.
    emitStatus(status, traitsOf(step)->label, details);
}

// The fifth failure on page 0 skips the page; the checksum catches a real
// loss later.
void TremikFirmwareUpdateInterface::forceNextPage(FailureKind kind)
{
    // The line names the last failure kind, e.g. "Timeout (Max Tries Reached) - Forcing Next
    // Page"; eventWriteFirmwarePageComplete then advances the page and clears tries.
    QString what = QStringLiteral("Timeout");
    if (kind == FailureKind::Nack)
        what = QStringLiteral("Nack Received");
    else if (kind == FailureKind::InvalidSet || kind == FailureKind::InvalidGet)
        what = QStringLiteral("Invalid Set Response");
    eventWriteFirmwarePageComplete(what + QStringLiteral(" (Max Tries Reached) - Forcing Next Page"),
                                   pageDetails() + QStringLiteral(" Tries:%1").arg(tries));
}

// ---- Input sanitisation -------------------------------------------------------

void TremikFirmwareUpdateInterface::startInputSanitization()
{
    // One line serves both a missing read interface and a discovery that could not be sent.
    const QString unableToSend = QStringLiteral("Unable to send discover command to IP:%1").arg(ipAddress);
    if (!readInterface) {
        fail(kFailed, State::InputSanitization, unableToSend);
        return;
    }
    // Connected before the discovery leaves, so even an immediate answer is caught; the connection
    // is kept to be dropped on answer, time-out or failed check.
    discoverConnection = connect(readInterface, &VyrexReadInterface::signalDiscoverReply, this,
                                 &TremikFirmwareUpdateInterface::handleDiscoverReply);
    // The discovery names no device: the answer of the supply's address
    // with the discovery's number counts.
    const bool sent = request->sendNumbered(ipAddress, QString(), kSanitizationTimeoutMs, [this] {
        return readInterface->discover(ipAddress, true);
    });
    if (!sent) {
        disconnectDiscovery();
        fail(kFailed, State::InputSanitization, unableToSend);
        return;
    }
    // The serial and file checks run while the discovery is out; if one fails, fail has already
    // ended the run and the connection is dropped so the late answer is not handled. When both
    // pass, the step stays until handleDiscoverReply or the time-out.
    if (!sanitizeTargets() || !openFirmwareFile())
        disconnectDiscovery();
    // Otherwise the step waits for the supply's discovery reply.
}

bool TremikFirmwareUpdateInterface::sanitizeTargets()
{
    // Every target must be an RDM fixture by the dictionary; the first that is not ends the run,
    // naming its serial and type number. An empty list passes.
    for (const QString &serial : std::as_const(targetSerialNumbers)) {
        const DeviceDictionary::DeviceType type = deviceDictionary
            ? deviceDictionary->getDeviceType(serialNumberFromString(serial))
            : DeviceDictionary::UNKNOWN;
        if (!DeviceDictionary::isRdmFixture(type)) {
            fail(kFailed, State::InputSanitization,
                 QStringLiteral("Serial number list contains different type of device (%1-%2)")
                     .arg(serial)
                     .arg(int(type)));
            return false;
        }
    }
    emitState(kInProgress, State::InputSanitization,
              QStringLiteral("Serial number list contains supported devices. Type: %1").arg(kRdmFixtureName));
    return true;
}

bool TremikFirmwareUpdateInterface::openFirmwareFile()
{
    // Only the suffix picks the reader; the content is then judged by that reader's isValid.
    const QString suffix = QFileInfo(firmwareFileName).suffix();
    if (suffix.compare(kUuSuffix, Qt::CaseInsensitive) == 0) {
        firmwareFile = std::make_unique<UUFile>(firmwareFileName);
    } else if (suffix.compare(kBinSuffix, Qt::CaseInsensitive) == 0) {
        firmwareFile = std::make_unique<BinFile>(firmwareFileName);
    } else {
        fail(kFailed, State::InputSanitization,
             QStringLiteral("File format is unsupported File: %1").arg(firmwareFileName));
        return false;
    }
    if (!firmwareFile->isValid()) {
        fail(kFailed, State::InputSanitization,
             QStringLiteral("File integrity check failed, File: %1").arg(firmwareFileName));
        return false;
    }
    emitState(kInProgress, State::InputSanitization,
              QStringLiteral("File integrity check passed, File: %1").arg(firmwareFileName));
    return true;
}

void TremikFirmwareUpdateInterface::disconnectDiscovery()
{
    // With no connection held this does nothing, so every failure and summary path may call it.
    if (discoverConnection)
        disconnect(discoverConnection);
    discoverConnection = {};
}

void TremikFirmwareUpdateInterface::handleDiscoverReply(quint32 sequenceNumber, const QString &address,
                                                        const QString &serialNumber, const QString &macAddress,
                                                        const QString &vyrexVersion, const QString &universe,
                                                        const QString &versionString, const QString &idString)
{
    Q_UNUSED(macAddress)
    Q_UNUSED(vyrexVersion)
    Q_UNUSED(universe)
    Q_UNUSED(versionString)
    Q_UNUSED(idString)
    // Only the answer to this engine's discovery, from the supply itself.
    if (activeStep() != InputSanitization || !request->matches(sequenceNumber, address))
        return;
    // The answer is taken: the request and the reply connection are dropped, so a repeated answer
    // does nothing.
    request->finish();
    disconnectDiscovery();
    // The supply's type comes from its reported serial; anything but an NVU ends the run.
    const DeviceDictionary::DeviceType type = deviceDictionary
        ? deviceDictionary->getDeviceType(serialNumberFromString(serialNumber))
        : DeviceDictionary::UNKNOWN;
    if (!DeviceDictionary::isNVU(type)) {
        fail(kFailed, State::InputSanitization,
             QStringLiteral("Incompatible device discovered at IP:%1 (%2-%3)")
                 .arg(ipAddress, serialNumber)
                 .arg(int(type)));
        return;
    }
    emitState(kComplete, State::InputSanitization,
              QStringLiteral("Valid device discovered at IP:%1 Serial:%2 Type:%3")
                  .arg(ipAddress, serialNumber, kNvuName));
    // currentSerialNumber now holds the supply's serial, which also tells handleStateTimeout that
    // the discovery was answered.
    currentSerialNumber = serialNumber;
    Q_EMIT signalInputSanitizationComplete();
}

// ---- Light discovery ------------------------------------------------------------

void TremikFirmwareUpdateInterface::startLightDiscovery()
{
    // Lights of an earlier scan are dropped; the map fills only from this scan's reports.
    discoveredLights.clear();
    emitState(kInProgress, State::DiscoverTargets,
              QStringLiteral("Discover devices for firmware update at IP:%1").arg(ipAddress));
    // Only lights reported to this engine's own scan, by the supply itself.
    const bool sent = lightDiscovery->start(readInterface, clock(), ipAddress, kBlinkScanVersion,
                                            kLightDiscoveryTimeoutMs, [this](const QString &address) {
                                                return activeStep() == LightDiscovery && isSupplyAddress(address);
                                            });
    // A scan that cannot start ends the run here; otherwise its reports, completion or time-out
    // drive the step.
    if (!sent) {
        fail(kFailed, State::DeviceDiscovery,
             QStringLiteral("No devices specified for firmware update at IP:%1").arg(ipAddress));
    }
}

void TremikFirmwareUpdateInterface::handleDiscoverLightsReply(const QString &serialNumber, quint8 port)
{
    // Keyed by the reported serial text; a light reported twice keeps its last port.
    discoveredLights.insert(serialNumber, port);
    emitState(kInProgress, State::DeviceDiscovery,
              QStringLiteral("Lights discovered at IP:%1 Serial:%2 Port:%3").arg(ipAddress, serialNumber).arg(port));
}

void TremikFirmwareUpdateInterface::handleDiscoverLightsComplete()
{
    evaluateLightDiscovery();
}

QString TremikFirmwareUpdateInterface::discoveredLightFor(const QString &target) const
{
    // An exact text match wins; otherwise the first reported light, in key order, that
    // RequestStep::sameDevice pairs with the target; no match gives an empty string.
    if (discoveredLights.contains(target))
        return target;
    for (auto it = discoveredLights.constBegin(); it != discoveredLights.constEnd(); ++it) {
        if (RequestStep::sameDevice(it.key(), target))
            return it.key();
    }
    return QString();
}

void TremikFirmwareUpdateInterface::evaluateLightDiscovery()
{
    // No light at all ends the run, even when no targets were given.
    if (discoveredLights.isEmpty()) {
        fail(kFailed, State::DeviceDiscovery, QStringLiteral("No devices discovered"));
        return;
    }
    bool missing = false;
    // The loop goes through all targets before failing, so each missing one gets its own line.
    for (QString &target : targetSerialNumbers) {
        const QString light = discoveredLightFor(target);
        if (light.isEmpty()) {
            emitState(kInProgress, State::DeviceDiscovery,
                      QStringLiteral("Target device not discovered: %1").arg(target));
            missing = true;
        } else {
            // From here on the target goes by the text its light reported.
            target = light;
        }
    }
    if (missing) {
        fail(kFailed, State::DeviceDiscovery, QStringLiteral("Not all target devices were discovered"));
        return;
    }
    emitState(kComplete, State::DeviceDiscovery, QStringLiteral("Lights discovery complete"));
    Q_EMIT signalLightDiscoveryComplete();
}

void TremikFirmwareUpdateInterface::handleDiscoverLightsTimeout()
{
    // Said in a line of its own, so that the run does not end unexplained.
    fail(kTimeout, State::DeviceDiscovery,
         QStringLiteral("No complete light discovery reply from IP:%1").arg(ipAddress));
}

// ---- Configuration verification ---------------------------------------------------

void TremikFirmwareUpdateInterface::startDeviceConfigVerify()
{
    // While discovered lights remain, the step only hands the next one, the map's first key, to
    // DeviceInfo; completeDeviceInfo removes it, so each pass takes a new light until the map is
    // empty and the checks below run.
    if (!discoveredLights.isEmpty()) {
        currentSerialNumber = discoveredLights.firstKey().trimmed();
        currentPort = discoveredLights.first();
        tries = 0;
        emitState(kInProgress, State::DeviceConfigVerify,
                  QStringLiteral("Reading Device Info for Device %1").arg(currentSerialNumber));
        Q_EMIT signalDeviceInfoInitComplete();
        return;
    }
    // With no targets given, every light whose info was read becomes a target.
    if (targetSerialNumbers.isEmpty())
        targetSerialNumbers = deviceInfo.keys();
    // The port rule looks at every light read, not only the targets.
    if (!devicePortConfigurationIsValid()) {
        fail(kFailed, State::DeviceConfigVerify,
             QStringLiteral("One or more connected devices prevent firmware update on the above ports."));
        return;
    }
    // Then all targets must share the model of the first one.
    if (!allTargetDeviceModelIDsMatch()) {
        fail(kFailed, State::DeviceConfigVerify, QStringLiteral("Target devices are not all the same model"));
        return;
    }
    emitState(kComplete, State::DeviceConfigVerify, QStringLiteral("Verified all target devices are the same model"));
    emitLine(QStringLiteral("Status: Firmware Updating %1 Device(s)").arg(targetSerialNumbers.size()));
    Q_EMIT signalDeviceConfigVerifyComplete();
}

void TremikFirmwareUpdateInterface::startDeviceInfo()
{
    // Each step builder captures the serial by value; the request step calls it with the sequence
    // number it assigns.
    const QString serial = currentSerialNumber;
    sendFixtureRequest(
        [serial](quint32 sequence) {
            // DEVICE_INFO is a GET without parameter data; its answer is parsed by
            // completeDeviceInfo.
            return buildRdmGetDatagram(sequence, serial, Rdm::Pid::kDeviceInfo, QByteArray());
        },
        kStepTimeoutMs, State::DeviceInfo, QStringLiteral("Unable to send Device Info command to %1").arg(ipSerial()));
}

void TremikFirmwareUpdateInterface::completeDeviceInfo(const QByteArray &data)
{
    // The port comes from the scan, model and software id from the reply: bytes 2-3 and 6-9,
    // big-endian; a reply too short for a field reads that field as 0.
    TremikDeviceInfo info;
    info.port = currentPort;
    info.deviceModelId = readU16(data, Tremik::kDeviceInfoModelIdOffset);
    info.softwareVersionId = readU32(data, Tremik::kDeviceInfoSoftwareVersionOffset);
    emitState(kInProgress, State::DeviceInfo,
              QStringLiteral("%1 Port:%2 DeviceID: %3 SoftwareID: %4")
                  .arg(ipSerial())
                  .arg(currentPort)
                  .arg(info.deviceModelId)
                  .arg(hex8(info.softwareVersionId)));
    // The info is kept by serial for the port and model checks; removing the light from
    // discoveredLights is what lets startDeviceConfigVerify move to the next one.
    deviceInfo.insert(currentSerialNumber, info);
    discoveredLights.remove(currentSerialNumber);
    Q_EMIT signalDeviceInfoComplete();
}

bool TremikFirmwareUpdateInterface::deviceHasSingleDevicePerPortIssue(quint16 deviceModelId)
{
    return deviceModelId == Tremik::kSingleOnPortModelA || deviceModelId == Tremik::kSingleOnPortModelB;
}

bool TremikFirmwareUpdateInterface::devicePortConfigurationIsValid()
{
    // Lights grouped by the port they were found on; a port with one light always passes.
    QMap<quint8, QStringList> lightsByPort;
    for (auto it = deviceInfo.constBegin(); it != deviceInfo.constEnd(); ++it)
        lightsByPort[it.value().port] << it.key();
    bool valid = true;
    for (auto it = lightsByPort.constBegin(); it != lightsByPort.constEnd(); ++it) {
        if (it.value().size() < 2)
            continue;
        // A port with two or more lights fails when any of them is a single-on-port model; e.g.
        // port 1 with models 97 and 12 fails, while port 2 with one model-97 light passes.
        const bool issue = std::any_of(it.value().cbegin(), it.value().cend(), [this](const QString &serial) {
            return deviceHasSingleDevicePerPortIssue(deviceInfo.value(serial).deviceModelId);
        });
        if (issue) {
            // Every failing port is reported before the answer, not just the first.
            reportPortIssue(it.key(), it.value());
            valid = false;
        }
    }
    return valid;
}

void TremikFirmwareUpdateInterface::reportPortIssue(quint8 port, const QStringList &serials)
{
    emitState(kInProgress, State::DeviceConfigVerify,
              QStringLiteral("Too many devices connected on port %1:").arg(port));
    // Lights in serial order.
    for (const QString &serial : serials)
        emitLine(QStringLiteral("Serial Number: %1, Device Model ID: %2")
                     .arg(serial)
                     .arg(deviceInfo.value(serial).deviceModelId));
}

bool TremikFirmwareUpdateInterface::allTargetDeviceModelIDsMatch()
{
    if (targetSerialNumbers.isEmpty())
        return true;
    const QString &first = targetSerialNumbers.first();
    // The first target is the reference; a target without read info compares as model 0. E.g.
    // models 5, 5 and 7 give one mismatch line, for the third target.
    const quint16 reference = deviceInfo.value(first).deviceModelId;
    bool match = true;
    for (const QString &target : std::as_const(targetSerialNumbers)) {
        const quint16 model = deviceInfo.value(target).deviceModelId;
        if (model == reference)
            continue;
        emitState(kInProgress, State::DeviceConfigVerify,
                  QStringLiteral("Target devices are not the same model: %1(ID=%2), %3(ID=%4)")
                      .arg(first)
                      .arg(reference)
                      .arg(target)
                      .arg(model));
        match = false;
    }
    return match;
}

// ---- The device loop ------------------------------------------------------------

void TremikFirmwareUpdateInterface::startDeviceFirmwareUpdateInit()
{
    // Targets are taken from the front and removed only once verified, so an empty list here means
    // the loop ran out; allDevicesDone is what the summary needs for success.
    if (targetSerialNumbers.isEmpty()) {
        allDevicesDone = true;
        Q_EMIT signalAllDevicesComplete();
        return;
    }
    // Page counters and tries restart for each device; the image stays as read, while the page
    // size read next may change how it is split.
    currentSerialNumber = targetSerialNumbers.first().trimmed();
    numberOfFirmwarePages = 0;
    currentFirmwarePage = 0;
    tries = 0;
    emitLine(QStringLiteral("Status: Starting Firmware Update for Device %1").arg(currentSerialNumber));
    Q_EMIT signalDeviceFirmwareUpdateInitComplete();
}

void TremikFirmwareUpdateInterface::startSoftwareVersion()
{
    const QString serial = currentSerialNumber;
    sendFixtureRequest(
        [serial](quint32 sequence) {
            return buildRdmGetDatagram(sequence, serial, Rdm::Pid::kSoftwareVersionLabel, QByteArray());
        },
        kStepTimeoutMs, State::SoftwareVersion,
        QStringLiteral("Unable to send Software Version command to %1").arg(ipSerial()));
}

void TremikFirmwareUpdateInterface::startFirmwarePageSize()
{
    const QString serial = currentSerialNumber;
    sendFixtureRequest(
        [serial](quint32 sequence) {
            // A GET of the page-size upload parameter; completeFirmwarePageSize sets the reader's
            // chunk size from the answer.
            return buildRdmGetManufacturerUploadParamDatagram(sequence, serial, Tremik::kPageSizeParameter, 0);
        },
        kStepTimeoutMs, State::FirmwarePageSize,
        QStringLiteral("Unable to send Get Page Size command to %1").arg(ipSerial()));
}

void TremikFirmwareUpdateInterface::startDeviceUnlock()
{
    const QString serial = currentSerialNumber;
    sendFixtureRequest(
        [serial](quint32 sequence) {
            // A SET whose data is the single unlock code byte.
            return buildRdmSetDatagram(sequence, serial, Tremik::kUnlockPid,
                                       QByteArray(1, char(Tremik::kUnlockCode)));
        },
        kStepTimeoutMs, State::DeviceUnlock,
        QStringLiteral("Unable to send Device Unlock command to %1").arg(ipSerial()));
}

void TremikFirmwareUpdateInterface::startDeviceErase()
{
    const QString serial = currentSerialNumber;
    sendFixtureRequest(
        [serial](quint32 sequence) {
            // A SET of the erase upload parameter with value 0.
            return buildRdmSetManufacturerUploadParamDatagram(sequence, serial, Tremik::kEraseParameter, 0);
        },
        kStepTimeoutMs, State::DeviceSetup,
        QStringLiteral("Unable to send Device Erase command to %1").arg(ipSerial()));
}

void TremikFirmwareUpdateInterface::startSendNumberOfFirmwarePages()
{
    // The count follows the page size set by completeFirmwarePageSize; without a file it is 0 and
    // the run ends. E.g. 70000 pages exceed kMaxPageCount and end the run with that count in the
    // line.
    const int count = firmwareFile ? firmwareFile->getChunkCount() : 0;
    // The count travels in 16 bits: a larger image cannot be described.
    if (count <= 0 || count > Tremik::kMaxPageCount) {
        fail(kFailed, State::PageCount,
             QStringLiteral("%1 Image needs %2 pages of %3 bytes, supported are 1 to %4")
                 .arg(ipSerial())
                 .arg(count)
                 .arg(firmwarePageSize)
                 .arg(Tremik::kMaxPageCount));
        return;
    }
    numberOfFirmwarePages = quint16(count);
    const QString serial = currentSerialNumber;
    const quint16 pages = numberOfFirmwarePages;
    sendFixtureRequest(
        [serial, pages](quint32 sequence) {
            return buildRdmSetManufacturerUploadParamDatagram(sequence, serial, Tremik::kPageCountParameter, pages);
        },
        kStepTimeoutMs, State::PageCount,
        QStringLiteral("Unable to send Number of Pages command to %1").arg(ipSerial()));
}

void TremikFirmwareUpdateInterface::startWriteFirmwarePages()
{
    // The page loop ends when the page number reaches the count sent to the device; written and
    // forced pages both advance it.
    if (currentFirmwarePage >= numberOfFirmwarePages) {
        Q_EMIT signalWriteFirmwarePagesComplete();
        return;
    }
    // The page data is the page number as two big-endian bytes, then its chunk, so page 3 starts
    // 00 03. A retry re-enters here and rebuilds the same page, since the number only moves on
    // completion.
    QByteArray data(2, '\0');
    qToBigEndian<quint16>(currentFirmwarePage, data.data());
    data += firmwareFile->getChunk(currentFirmwarePage);
    const QString serial = currentSerialNumber;
    sendFixtureRequest(
        [serial, data](quint32 sequence) {
            return buildRdmSetDatagram(sequence, serial, Tremik::kPageWritePid, data);
        },
        kStepTimeoutMs, State::WritePages,
        QStringLiteral("Unable to send Write Firmware Page command to %1").arg(pageDetails()));
}

void TremikFirmwareUpdateInterface::startAckTimer()
{
    const QString serial = currentSerialNumber;
    // Polls the fixture's queued messages with status type STATUS_ERROR; the answer tells whether
    // the page write finished. It has its own time-out, and send failures are named as page
    // writes.
    sendFixtureRequest(
        [serial](quint32 sequence) {
            return buildRdmGetDatagram(sequence, serial, Tremik::kQueuedMessagePid,
                                       QByteArray(1, char(Tremik::kQueuedMessageStatusType)));
        },
        kAckPollTimeoutMs, State::WritePages,
        QStringLiteral("Unable to send Write Firmware Page command to %1").arg(pageDetails()));
}

void TremikFirmwareUpdateInterface::startVerifyChecksum()
{
    const QString serial = currentSerialNumber;
    sendFixtureRequest(
        [serial](quint32 sequence) {
            // Asks the fixture for the checksum of what it received; completeVerifyChecksum
            // compares it with byteSum of the image.
            return buildRdmGetManufacturerUploadParamDatagram(sequence, serial, Tremik::kChecksumParameter, 0);
        },
        kStepTimeoutMs, State::VerifyChecksum,
        QStringLiteral("Unable to send Get Checksum command to %1").arg(ipSerial()));
}

void TremikFirmwareUpdateInterface::startDeviceReset()
{
    // The reset is not answered: the device restarts into its new image.
    request->finish();
    // The reset takes its sequence number straight from the generator, not through the request
    // step, since no reply is matched against it.
    const QByteArray datagram = buildRdmSetManufacturerUploadParamDatagram(
        SequenceNumberGenerator::instance().next(), currentSerialNumber, Tremik::kResetParameter, 0);
    if (!transport || !transport->sendDatagram(DeviceTransport::VYREX, ipAddress, datagram)) {
        fail(kFailed, State::DeviceReset, QStringLiteral("Unable to send Device Reset command to %1").arg(ipSerial()));
        return;
    }
    // After the restart pause the version is read again.
    pauseThenEmit(kResetPauseMs, &TremikFirmwareUpdateInterface::signalDeviceResetComplete);
}

void TremikFirmwareUpdateInterface::startVerifySoftwareVersion()
{
    const QString serial = currentSerialNumber;
    sendFixtureRequest(
        [serial](quint32 sequence) {
            return buildRdmGetDatagram(sequence, serial, Rdm::Pid::kSoftwareVersionLabel, QByteArray());
        },
        kStepTimeoutMs, State::VerifyFirmwareVersion,
        QStringLiteral("Unable to send Software Version command to %1").arg(ipSerial()));
}

// ---- Step completions -----------------------------------------------------------

void TremikFirmwareUpdateInterface::completeGetStep(Step step, const QByteArray &data)
{
    // Only GET steps other than AckWait get here; AckWait answers go to handleAckWaitReply before.
    switch (step) {
    case DeviceInfo:
        completeDeviceInfo(data);
        break;
    case SoftwareVersion:
        completeSoftwareVersion(data);
        break;
    case FirmwarePageSize:
        completeFirmwarePageSize(data);
        break;
    case VerifyChecksum:
        completeVerifyChecksum(data);
        break;
    case VerifySoftwareVersion:
        completeVerifySoftwareVersion(data);
        break;
    default:
        break;
    }
}

void TremikFirmwareUpdateInterface::completeSetStep(Step step)
{
    // Each completed SET is followed by a pause for the fixture to act before the next request:
    // kUnlockPauseMs, kErasePauseMs or kShortPauseMs.
    switch (step) {
    case DeviceUnlock:
        emitState(kComplete, State::DeviceUnlock, ipSerial());
        pauseThenEmit(kUnlockPauseMs, &TremikFirmwareUpdateInterface::signalDeviceUnlockComplete);
        break;
    case DeviceErase:
        emitState(kComplete, State::EraseDevice, ipSerial());
        pauseThenEmit(kErasePauseMs, &TremikFirmwareUpdateInterface::signalDeviceEraseComplete);
        break;
    case PageCount:
        emitState(kComplete, State::PageCount, ipSerial());
        pauseThenEmit(kShortPauseMs, &TremikFirmwareUpdateInterface::signalSendNumberOfFirmwarePagesComplete);
        break;
    case WritePages:
        // A page acknowledged at once; a page acknowledged after ACK_TIMER completes through
        // handleAckWaitReply instead.
        eventWriteFirmwarePageComplete(kPageWriteComplete, pageDetails());
        break;
    default:
        break;
    }
}

void TremikFirmwareUpdateInterface::completeSoftwareVersion(const QByteArray &data)
{
    // The label is only reported, not compared; the update goes ahead whatever version the fixture
    // runs.
    emitState(kComplete, State::FirmwareVersion,
              QStringLiteral("%1 Firmware Version: %2").arg(ipSerial(), QString::fromUtf8(data)));
    Q_EMIT signalSoftwareVersionComplete();
}

void TremikFirmwareUpdateInterface::completeFirmwarePageSize(const QByteArray &data)
{
    // The size is the first data byte, so 1 to 255 passes this test; an empty reply, 0 or a size
    // the reader refuses ends the run.
    const quint8 size = data.isEmpty() ? 0 : quint8(data.at(0));
    // A page of no bytes would never carry the image.
    if (size == 0 || !firmwareFile || firmwareFile->setChunkSize(size) < 0) {
        fail(kFailed, State::FirmwarePageSize,
             QStringLiteral("%1 Invalid Firmware Page Size: %2").arg(ipSerial()).arg(size));
        return;
    }
    firmwarePageSize = size;
    emitState(kComplete, State::FirmwarePageSize,
              QStringLiteral("%1 Firmware Page Size: %2").arg(ipSerial()).arg(firmwarePageSize));
    pauseThenEmit(kShortPauseMs, &TremikFirmwareUpdateInterface::signalFirmwarePageSizeComplete);
}

void TremikFirmwareUpdateInterface::completeVerifyChecksum(const QByteArray &data)
{
    // The device's checksum is its first four data bytes, big-endian; both sums are shown as 0x
    // and eight hex digits.
    const quint32 received = readU32(data, 0);
    const quint32 expected = firmwareFile ? byteSum(firmwareFile->getImageData()) : 0;
    const QString details = QStringLiteral("%1 Received Checksum:%2 Expected Checksum:%3")
                                .arg(ipSerial(), hex8(received), hex8(expected));
    // A mismatch ends the run before the reset, with no retry.
    if (received != expected) {
        fail(kFailed, State::VerifyChecksum, details);
        return;
    }
    emitState(kComplete, State::VerifyChecksum, details);
    pauseThenEmit(kShortPauseMs, &TremikFirmwareUpdateInterface::signalVerifyChecksumComplete);
}

void TremikFirmwareUpdateInterface::completeVerifySoftwareVersion(const QByteArray &data)
{
    const QString label = QString::fromUtf8(data);
    // The device counts as updated with whatever label it reports after the reset; the label is
    // recorded, not compared with the image.
    updatedDevices.insert(currentSerialNumber, label);
    // Removing the front target is what advances the device loop.
    if (!targetSerialNumbers.isEmpty())
        targetSerialNumbers.removeFirst();
    emitState(kComplete, State::VerifyFirmwareVersion,
              QStringLiteral("%1 Firmware Version: %2").arg(ipSerial(), label));
    emitLine(QStringLiteral("Status: Firmware Update Complete for Device %1, Remaining Devices: %2")
                 .arg(currentSerialNumber)
                 .arg(targetSerialNumbers.size()));
    Q_EMIT signalVerifySoftwareVersionComplete();
}

// ---- Page writes and the queued-message poll --------------------------------------

void TremikFirmwareUpdateInterface::eventWriteFirmwarePageComplete(const QString &status, const QString &details)
{
    // The step is read before anything is emitted: from AckWait the page ends through
    // endOfAckTimer, straight back to WritePages; from WritePages a short pause comes first.
    const bool fromAckWait = activeStep() == AckWait;
    emitState(status, State::WritePages, details);
    // Tries and ACK_TIMER rounds are cleared with the page change, so each page gets its own
    // limits.
    ++currentFirmwarePage;
    tries = 0;
    ackTimerRounds = 0;
    if (fromAckWait) {
        Q_EMIT endOfAckTimer();
        return;
    }
    pauseThenEmit(kShortPauseMs, &TremikFirmwareUpdateInterface::signalWriteFirmwareSinglePageComplete);
}

// The device asked for time: it is polled once its estimate has passed.
void TremikFirmwareUpdateInterface::eventAckTimer(quint16 estimate)
{
    emitState(QStringLiteral("ACK Timer Received - Retrying"), State::WritePages,
              QStringLiteral("%1 Tries:%2").arg(ipSerial()).arg(tries));
    // Rounds are counted per page; the one that passes kMaxAckTimerRounds ends the run.
    if (++ackTimerRounds > kMaxAckTimerRounds) {
        fail(QStringLiteral("Failed - ACK Timer (Max Tries Reached)"), State::WritePages,
             QStringLiteral("%1 Tries:%2").arg(pageDetails()).arg(ackTimerRounds));
        return;
    }
    // The device names its own wait: it is bounded, and said when cut.
    int waitMs = int(estimate) * kAckTimerUnitMs;
    // The estimate is in units of kAckTimerUnitMs: an estimate of 25 waits 25 × kAckTimerUnitMs,
    // cut to kMaxAckTimerWaitMs when above it.
    if (waitMs > kMaxAckTimerWaitMs) {
        emitState(QStringLiteral("ACK Timer Wait Limited"), State::WritePages,
                  QStringLiteral("%1 Requested Wait:%2 ms Wait:%3 ms")
                      .arg(pageDetails())
                      .arg(waitMs)
                      .arg(kMaxAckTimerWaitMs));
        waitMs = kMaxAckTimerWaitMs;
    }
    // After the wait, signalStartAckTimer moves WritePages to AckWait or re-enters AckWait, and
    // the queued messages are polled.
    pauseThenEmit(waitMs, &TremikFirmwareUpdateInterface::signalStartAckTimer);
}

void TremikFirmwareUpdateInterface::handleAckWaitReply(const VyrexRdmReply &reply)
{
    // A poll answered with ACK completes the page; another ACK_TIMER waits again; anything else
    // ends the run at once, outside the retry count.
    if (reply.isAck()) {
        emitState(QStringLiteral("Ack message"), State::AckTimer, ipSerial());
        eventWriteFirmwarePageComplete(kPageWriteComplete, pageDetails());
    } else if (reply.isAckTimer()) {
        eventAckTimer(readU16(reply.getParameterData(), 0));
    } else {
        fail(QStringLiteral("Failed - Page Write Not Acknowledged"), State::WritePages,
             QStringLiteral("%1 Error:%2 Page:%3")
                 .arg(ipSerial())
                 .arg(readU16(reply.getParameterData(), 0))
                 .arg(currentFirmwarePage));
    }
}

// ---- Summary ------------------------------------------------------------------------

void TremikFirmwareUpdateInterface::startFirmwareUpdateSummary()
{
    // Everything still running is stopped first, the pending pause, the request, the discovery
    // connection and the light scan, so no late event acts on a stopped machine.
    cancelPause();
    request->finish();
    disconnectDiscovery();
    lightDiscovery->cancel();
    // Success needs the device loop to have run out of targets and at least one device updated; a
    // run ended by terminateFirmwareUpdate after two updates has updatedDevices but not
    // allDevicesDone.
    const bool success = allDevicesDone && !updatedDevices.isEmpty();
    // With no device updated, no summary lines are written and FIRMWARE_UPDATE_FINISHED is not
    // emitted; completeRun still reports the result.
    if (!updatedDevices.isEmpty()) {
        // After a failure the devices updated before it are still listed,
        // under a line that does not claim the run succeeded.
        emitLine(success ? QStringLiteral("Status: All Devices Complete")
                         : QStringLiteral("Status: Not All Devices Complete"));
        emitLine(QStringLiteral("\nSummary:"));
        for (auto it = updatedDevices.constBegin(); it != updatedDevices.constEnd(); ++it)
            emitLine(QStringLiteral("Serial: %1, Firmware Version: %2").arg(it.key(), it.value()));
        // The finished state lists only the serials that were updated.
        Q_EMIT signalUpdateFirmwareState(FIRMWARE_UPDATE_FINISHED, updatedDevices.keys());
    }
    stateMachine->stop();
    // Emitted once the state machine has left this handler: a receiver may
    // delete the engine, and with it the machine, from the completion.
    QMetaObject::invokeMethod(
        this, [this, success] { completeRun(success); }, Qt::QueuedConnection);
}

#pragma once

#include "tremikdeviceinfo.h"
#include "vyrexfirmwareupdateinterface.h"
#include "vyrexrdmgetreply.h"
#include "vyrexrdmsetreply.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class AbstractFileParser;
class DeviceClock;
class DeviceDictionary;
class DeviceTransport;
class QAbstractState;
class QFinalState;
class QState;
class QStateMachine;
class RequestStep;
class VyrexMessageProcessor;
class VyrexReadInterface;
class LightDiscoveryScan;

// Updates the firmware of RDM fixtures behind the DMX ports of one NVU
// supply. Every request is an RDM GET or SET sent to the supply's address
// (device protocol, UDP 6038) for the fixture's UID; the supply relays the
// fixture's answer with the request's sequence number.
//
// The run, one QStateMachine state per step:
//  1. input sanitisation: a discovery must find an NVU at the address within
//     2 s; every given target must be an RDM fixture; the image must be a
//     readable ".uu" or ".bin" file;
//  2. light discovery: a version-3 blink scan lists the lights behind the
//     supply (30 s, restarted by every light reply); every target must be
//     among them; with no targets given, every light becomes one;
//  3. configuration verification: DEVICE_INFO of every light; a port that
//     carries several lights may not carry a model 97 or 98; all targets
//     must be one model;
//  4. per target, in list order: read the version label, ask the page size,
//     unlock, erase (then 2 s), send the page count, write the pages one at
//     a time (a device that answers ACK_TIMER is polled with QUEUED_MESSAGE
//     after its estimate), compare the device's byte-sum checksum with the
//     image's, reset (then 35 s) and read the version label again.
// A fixture step (and the supply's discovery) is one RequestStep: a new
// sequence number per try, its time-out armed before the request leaves, and
// only the reply with that number, from the supply, for the fixture in hand
// counts. A fixture step waits 1000 ms for its reply (50 ms for a
// queued-message poll) and is sent at most five times: timeouts, NACKs and
// unusable replies count together, an ACK clears the count. The fifth
// failure ends the run for every device still waiting, except on page 0,
// which is skipped ("forcing next page"); the checksum step then catches a
// real loss. The run ends with a summary of the devices updated and one
// completion, true only when every target was updated.
class TremikFirmwareUpdateInterface : public VyrexFirmwareUpdateInterface
{
    Q_OBJECT
    Q_DISABLE_COPY(TremikFirmwareUpdateInterface)
    // The reply slots' shared-pointer meta-types are declared there.
    Q_MOC_INCLUDE("vyrexmessageprocessor.h")

public:
    // Waits for a reply.
    static constexpr int kStepTimeoutMs = 1000;
    static constexpr int kAckPollTimeoutMs = 50;
    static constexpr int kSanitizationTimeoutMs = 2000;
    static constexpr int kLightDiscoveryTimeoutMs = 30000;
    // The light-discovery timer's own resend interval (it never resends).
    static constexpr int kLightDiscoveryTimerIntervalMs = 250;
    // Pauses after a step, for the device to do its work.
    static constexpr int kShortPauseMs = 50;
    static constexpr int kUnlockPauseMs = 250;
    static constexpr int kErasePauseMs = 2000;
    static constexpr int kResetPauseMs = 35000;
    // Unit of a device's ACK_TIMER estimate.
    static constexpr int kAckTimerUnitMs = 100;
    // The longest wait one ACK_TIMER estimate gets (16 bits of units would
    // allow 6553 s); a longer estimate is cut to this with a status line.
    static constexpr int kMaxAckTimerWaitMs = 60000;
    // Sends of one step before the run fails.
    static constexpr int kMaxTries = 5;
    // ACK_TIMER answers in a row for one page before the page counts as
    // failed: a device that only ever asks for more time ends the run.
    static constexpr int kMaxAckTimerRounds = 50;
    static constexpr quint8 kDefaultPageSize = 64;
    // Blink-scan protocol version of the light discovery.
    static constexpr quint16 kBlinkScanVersion = 3;

    // The states the status lines name (defined with their table of names
    // in the source).
    enum class State : int;

    // An engine over the process-wide read interface, network manager and
    // device dictionary.
    TremikFirmwareUpdateInterface();
    // An engine over the given services (tests use their own); none owned.
    TremikFirmwareUpdateInterface(VyrexReadInterface *readInterface, DeviceTransport *transport,
                                  DeviceDictionary *deviceDictionary);
    ~TremikFirmwareUpdateInterface() override;

    // Multiplies the pauses and the light-discovery wait (1.0: the real
    // schedule); reply waits are not scaled: they run on the process's clock
    // while the engine has a time scale of its own, and on the engine's clock
    // once one is set with setClock. Set before the start. The pauses leave
    // the thread free: the next step follows from the event loop, and an
    // abort during one ends the run at once.
    void setTimeScale(double scale);

    QString getCurrentStatus() const { return currentStatus; }

public Q_SLOTS:
    // Updates every RDM fixture found behind the supply at address;
    // discoverTargets is ignored (this engine always discovers).
    void startFirmwareUpdate(const QString &address, bool discoverTargets, const QString &fileName) override;
    // Updates the listed fixtures (every fixture when the list is empty);
    // productCode is ignored.
    void startFirmwareUpdate(const QString &address, const QStringList &serialNumbers,
                             const QString &productCode, const QString &fileName) override;
    // Not used by this engine: does nothing.
    void startFirmwareUpdate(const QList<QPair<QString, QString>> &devices, const QString &fileName) override;
    void abortFirmwareUpdate() override;

    void handleDiscoverReply(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                             const QString &macAddress, const QString &vyrexVersion, const QString &universe,
                             const QString &versionString, const QString &idString);
    void handleDiscoverLightsReply(const QString &serialNumber, quint8 port);
    void handleDiscoverLightsComplete();
    void handleDiscoverLightsTimeout();
    void handleFirmwareUpdateGetResponse(const QSharedPointer<const VyrexRdmGetReply> &reply,
                                         const QString &address, quint16 port);
    void handleFirmwareUpdateSetResponse(const QSharedPointer<const VyrexRdmSetReply> &reply,
                                         const QString &address, quint16 port);
    void handleInvalidGetResponse();
    void handleInvalidSetResponse();
    void handleStateTimeout();

    bool devicePortConfigurationIsValid();
    bool deviceHasSingleDevicePerPortIssue(quint16 deviceModelId);
    bool allTargetDeviceModelIDsMatch();

    // Entry slots of the states.
    void startInputSanitization();
    void startLightDiscovery();
    void startDeviceConfigVerify();
    void startDeviceInfo();
    void startDeviceFirmwareUpdateInit();
    void startSoftwareVersion();
    void startFirmwarePageSize();
    void startDeviceUnlock();
    void startDeviceErase();
    void startSendNumberOfFirmwarePages();
    void startWriteFirmwarePages();
    void startAckTimer();
    void startVerifyChecksum();
    void startDeviceReset();
    void startVerifySoftwareVersion();
    void startFirmwareUpdateSummary();

Q_SIGNALS:
    void terminateFirmwareUpdate();
    void signalInputSanitizationComplete();
    void signalLightDiscoveryComplete();
    void signalDeviceInfoInitComplete();
    void signalDeviceConfigVerifyComplete();
    void signalDeviceInfoComplete();
    void signalDeviceInfoRetry();
    void signalDeviceFirmwareUpdateInitComplete();
    void signalAllDevicesComplete();
    void signalSoftwareVersionComplete();
    void signalSoftwareVersionRetry();
    void signalFirmwarePageSizeComplete();
    void signalFirmwarePageSizeRetry();
    void signalDeviceUnlockComplete();
    void signalDeviceUnlockRetry();
    void signalDeviceEraseComplete();
    void signalDeviceEraseRetry();
    void signalSendNumberOfFirmwarePagesComplete();
    void signalSendNumberOfFirmwarePagesRetry();
    void signalWriteFirmwareSinglePageComplete();
    void signalWriteFirmwareSinglePageRetry();
    void signalWriteFirmwarePagesComplete();
    void signalVerifyChecksumComplete();
    void signalVerifyChecksumRetry();
    void signalDeviceResetComplete();
    void signalVerifySoftwareVersionComplete();
    void signalVerifySoftwareVersionRetry();
    void endOfAckTimer();
    void signalStartAckTimer();

private:
    // The states, in the order they are built; Final is the QFinalState.
    enum Step {
        InputSanitization,
        LightDiscovery,
        DeviceConfigVerify,
        DeviceInfo,
        DeviceUpdateInit,
        SoftwareVersion,
        FirmwarePageSize,
        DeviceUnlock,
        DeviceErase,
        PageCount,
        WritePages,
        AckWait,
        VerifyChecksum,
        DeviceReset,
        VerifySoftwareVersion,
        StepCount,
        NoStep = StepCount,
    };
    enum class FailureKind { Timeout, Nack, InvalidGet, InvalidSet };
    // What the retry rules need to know of a fixture step.
    struct StepTraits
    {
        QString label;
        quint16 replyPid = 0;
        bool isGet = true;
        void (TremikFirmwareUpdateInterface::*retrySignal)() = nullptr;
    };

    void buildStateMachine();
    void addTransitions();
    void start(const QString &address, const QStringList &serialNumbers, const QString &fileName);
    Step activeStep() const;
    static const StepTraits *traitsOf(Step step);

    // Keeps the line as the current status, then emits it.
    void emitLine(const QString &line) override;
    void emitState(const QString &status, State state, const QString &details);
    QString ipSerial() const;
    QString pageDetails() const;
    // The clock of the reply waits (see setTimeScale).
    DeviceClock *replyClock() const;
    void pauseThenEmit(int milliseconds, void (TremikFirmwareUpdateInterface::*signal)());
    // Emits the line and ends the run.
    void fail(const QString &status, State state, const QString &details);

    // Fixture step pattern: one try of the request step, with the datagram
    // built for its sequence number; on a failed send the step's failure
    // line (its state and details) is emitted and the run ends.
    bool sendFixtureRequest(const std::function<QByteArray(quint32)> &build, int timeoutMs, State state,
                            const QString &sendFailureDetails);
    bool acceptsReply(const VyrexRdmReply &reply, const QString &address) const;
    bool isSupplyAddress(const QString &address) const;
    void countFailure(Step step, FailureKind kind, quint16 error = 0);
    void emitFailure(Step step, FailureKind kind, bool final, quint16 error);
    void forceNextPage(FailureKind kind);

    void completeGetStep(Step step, const QByteArray &data);
    void completeSetStep(Step step);
    void completeDeviceInfo(const QByteArray &data);
    void completeSoftwareVersion(const QByteArray &data);
    void completeFirmwarePageSize(const QByteArray &data);
    void completeVerifyChecksum(const QByteArray &data);
    void completeVerifySoftwareVersion(const QByteArray &data);
    void handleAckWaitReply(const VyrexRdmReply &reply);
    void eventWriteFirmwarePageComplete(const QString &status, const QString &details);
    void eventAckTimer(quint16 estimate);

    bool sanitizeTargets();
    bool openFirmwareFile();
    void disconnectDiscovery();
    void evaluateLightDiscovery();
    QString discoveredLightFor(const QString &target) const;
    void reportPortIssue(quint8 port, const QStringList &serials);

    QString ipAddress;
    QString currentSerialNumber;
    quint8 currentPort = 0;
    QStringList targetSerialNumbers;
    QMap<QString, quint8> discoveredLights;
    QMap<QString, TremikDeviceInfo> deviceInfo;
    QMap<QString, QString> updatedDevices;
    QString firmwareFileName;
    quint8 firmwarePageSize = kDefaultPageSize;
    quint16 numberOfFirmwarePages = 0;
    quint16 currentFirmwarePage = 0;
    LightDiscoveryScan *lightDiscovery = nullptr;
    // The request in flight (the supply's discovery, then each fixture
    // step) and its reply time-out.
    RequestStep *request = nullptr;
    std::unique_ptr<AbstractFileParser> firmwareFile;
    QString currentStatus = QStringLiteral("Not Started");
    quint16 tries = 0;
    std::unique_ptr<VyrexMessageProcessor> messageProcessor;
    QStateMachine *stateMachine = nullptr;

    std::array<QState *, StepCount> states {};
    QFinalState *finalState = nullptr;
    QMetaObject::Connection discoverConnection;
    // The clock the engine's own time scale made (only its pauses run on it).
    DeviceClock *scaledPauseClock = nullptr;
    int ackTimerRounds = 0;
    bool started = false;
    bool allDevicesDone = false;
};

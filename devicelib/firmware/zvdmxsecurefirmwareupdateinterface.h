#pragma once

#include "clocktimer.h"
#include "statenames.h"
#include "vyrexfirmwareupdateinterface.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class AbstractUUandHexParser;
class DeviceDictionary;
class DeviceTransport;
class LightDiscoveryScan;
class QAbstractState;
class QFinalState;
class QState;
class QStateMachine;
class RequestStep;
class VyrexReadInterface;

// Updates the fixtures behind the DMX outputs of an NVU node. The fixtures
// have no address of their own: every command reaches them as a DMX command
// frame sent to the node, and most of them are never answered.
//
// Checking phase:
//  1. the image: its suffix must match the file type of the first target's
//     description, and its reader (Intel HEX or UU) must accept it;
//  2. input check: a discovery of the node (3 s) must find an NVU;
//  3. light discovery: a blink scan (protocol 2) lists the fixtures behind
//     the node (30 s after each reply); the target list narrows them;
//  4. per fixture: its SFT number and variant are read from EEPROM
//     addresses 2 and 3 (30 s); number + 256 x variant must equal the
//     image's SFT number, else the SFT number of the device description
//     must; a fixture failing both is left out.
// Update phase, one fixture after the other: advanced-mode entry (5 frames,
// 50 ms apart), two EEPROM boot-request flags (100 ms each), save and reset
// (200 ms, 2 s), boot-loader init (2.5 s), the image page by page (one blind
// page frame every 250 ms), boot-loader done (35 s for UU, 5 s for HEX),
// then the firmware version is read back (2 s) and compared with the image.
// The pace is kept exactly, without blocking the engine's thread: every
// pause, the frame spacing within a step included, ends the step's slot and
// what follows runs from the event loop, so no event loop ever runs nested
// inside a state. Every wait runs on the engine's clock; the three reads that wait for an answer (the node's
// discovery, the SFT values, the version) are one request step each time,
// taking only the answer from the node for the fixture asked.
//
// The run ends with one completion: true only when every fixture that was a
// target after discovery was updated and verified. An abort ends the run at
// once while it is still checking; once a fixture is being prepared or
// flashed, that fixture is finished first (a half-written image would leave
// it in its boot loader) and the run ends before the next one. When the
// engine's thread ends (the program quits, Ctrl-C) or the engine is deleted
// mid-run, nothing can follow: the run ends there and then, reported as
// aborted (the fixture in hand named as interrupted) with a false
// completion.
class ZVDMXSecureFirmwareUpdateInterface : public VyrexFirmwareUpdateInterface
{
    Q_OBJECT
    Q_DISABLE_COPY(ZVDMXSecureFirmwareUpdateInterface)

public:
    // Boot-request flags the fixture's boot loader looks for after a reset.
    static constexpr quint16 kBootRequestFlagAddressFirst = 0x30;
    static constexpr quint16 kBootRequestFlagAddressSecond = 0x31;
    static constexpr quint8 kBootRequestFlagFirst = 0xB0;
    static constexpr quint8 kBootRequestFlagSecond = 0x07;

    // EEPROM addresses of the fixture's SFT number and variant.
    static constexpr quint16 kSftNumberAddress = 2;
    static constexpr quint16 kSftVariantAddress = 3;

    // Header versions of the command frames.
    static constexpr quint16 kSaveVersion = 2;
    static constexpr quint16 kBootloaderVersion = 1;
    // Blink-scan protocol of the light discovery.
    static constexpr quint16 kBlinkScanProtocol = 2;

    // Waits for replies. The SFT time-out is the fixture's: its number and
    // variant must both have come within it.
    static constexpr int kNodeDiscoveryTimeoutMs = 3000;
    static constexpr int kLightDiscoveryTimeoutMs = 30000;
    static constexpr int kSftQueryTimeoutMs = 30000;
    static constexpr int kVersionReadTimeoutMs = 2000;
    // Interval given to the light-discovery timer before it is set to its
    // real time-out (kept for its owner's bookkeeping only).
    static constexpr int kLightDiscoveryTimerBaseMs = 250;

    // Pace of the update steps.
    static constexpr int kAdvancedModeFrames = 5;
    static constexpr int kAdvancedModeSleepMs = 50;
    static constexpr int kEEWriteSleepMs = 100;
    static constexpr int kSaveSleepMs = 200;
    static constexpr int kResetSleepMs = 2000;
    static constexpr int kBootloaderInitSleepMs = 2500;
    static constexpr int kPageSleepMs = 250;
    static constexpr int kUuRestartSleepMs = 35000;
    static constexpr int kHexRestartSleepMs = 5000;

    // Page size of UU images; HEX images use the reader's chunk size.
    static constexpr int kUuPageSize = 256;
    // Page numbers are 16 bits: an image needing more pages is refused.
    static constexpr qint64 kMaxPages = 0x10000;

    // Image file types of the device description and of the file suffix.
    static constexpr int kFileTypeNone = 0;
    static constexpr int kFileTypeHex = 2;
    static constexpr int kFileTypeUu = 3;

    static inline const QString kFirmwareVersionProperty = QStringLiteral("Firmware Version");

    // An engine over the process-wide read interface, network manager and
    // device dictionary.
    ZVDMXSecureFirmwareUpdateInterface();
    // An engine over the given services (tests use their own); none owned.
    ZVDMXSecureFirmwareUpdateInterface(VyrexReadInterface *readInterface, DeviceTransport *transport,
                                       DeviceDictionary *deviceDictionary);
    ~ZVDMXSecureFirmwareUpdateInterface() override;

    // Multiplies every sleep and time-out (1.0: the real schedule). Tests
    // use a smaller scale; set before the start.
    using VyrexFirmwareUpdateInterface::setTimeScale;

    QString getStatusText() const { return statusText; }

    // The fixture's SFT: number + 256 x variant, each text read as an
    // unsigned 16-bit decimal, kept in 16 bits.
    static quint16 combinedSft(const QString &numberText, const QString &variantText);
    // The version a "Firmware Version" reply reports: the decimal number
    // after its first "V" or "v" ("SFT-00274-00 V260" gives "260"); empty
    // without a "V", "0" when no number follows.
    static QString versionFromReply(const QString &value);

public Q_SLOTS:
    // Updates every fixture found behind the node; discoverTargets is not
    // looked at (this engine always discovers).
    void startFirmwareUpdate(const QString &address, bool discoverTargets, const QString &fileName) override;
    // Updates the listed fixtures behind the node (all fixtures when the
    // list is empty).
    void startFirmwareUpdate(const QString &address, const QStringList &serialNumbers,
                             const QString &productCode, const QString &fileName) override;
    // Does nothing: fixtures have no addresses of their own to list.
    void startFirmwareUpdate(const QList<QPair<QString, QString>> &devices, const QString &fileName) override;
    // Safe from any thread.
    void abortFirmwareUpdate() override;

    void handleDiscoverReply(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                             const QString &macAddress, const QString &vyrexVersion, const QString &universe,
                             const QString &versionString, const QString &idString);
    void handleDiscoverLightsReply(const QString &serialNumber, quint8 port, const QString &deviceName);
    void handleDiscoverLightsComplete();
    void handleDiscoverLightsTimeout();

    void startInputSanitization();
    void startLightDiscovery();
    void startSFTDeviceQuery();
    void startSFTDeviceRead();
    void startValidateSFTDevice();
    void startUpdate();
    void startAdvancedModeEntry();
    void startAdvancedWriteMode();
    void startAdvancedSaveMode();
    void startBootloadMode();
    void startBootloadWriteMode();
    void startBootloaderDoneMode();
    void startPostUpdateVerification();
    void startCheckForNextDevice();
    void startCheckForNextDeviceToUpdate();
    void startFirmwareUpdateEnd();

    void handleVyrexReadReply(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                              const QString &propertyName, const QString &propertyAddress,
                              const QString &propertyValue);
    void handleStateTimeout();

Q_SIGNALS:
    void terminateFirmwareUpdate();
    void signalInputSanitationComplete();
    void signalLightDiscoveryComplete();
    void signalQuerySFTComplete();
    void signalQuerySFTDeviceStateFailed();
    void signalValidateSFTDeviceComplete();
    void signalUpdatePreparationDone();
    void signalAdvModeEntryComplete();
    void signalAdvModeWriteComplete();
    void signalSaveAndResetModeComplete();
    void signalReadyForUpdate();
    void signalBootloaderWriteComplete();
    void signalEnterPostUpdateVerification();
    void signalCheckForNextDevice();
    void signalRestartSFTQuery();
    void signalCheckForNextDeviceToUpdate();
    void signalUpdateNextDevice();
    void startNextSerialVerification();

protected:
    // Sends one command frame to the node through the network manager;
    // false when it could not be sent.
    virtual bool sendToNode(const QByteArray &datagram) const;
    // Keeps the line as the engine's status text, then emits it.
    void emitLine(const QString &line) override;

private:
    // The state names of the status lines, one per distinct text (some
    // steps have always named their state otherwise in one line, e.g. with
    // a trailing space; callers and logs read them as they are).
    enum class State {
        InputSanitation,
        InputSanitization,
        NodeDiscoveryTimeout,
        DiscoverTargets,
        DeviceDiscovery,
        LightDiscovery,
        SftQuery,
        SftQueryTimeout,
        Validation,
        BootloaderMode,
        Update,
        AdvancedModeEntry,
        AdvancedWriteMode,
        AdvancedSaveMode,
        ResetFixture,
        BootloaderInit,
        BootloadWrite,
        BootloaderDone,
        PostUpdateVerification,
        VerificationTimeout,
        Abort,
        End,
    };
    static constexpr StateNames<State, 22> kStates {{{
        {State::InputSanitation, "Input Sanitation"},
        {State::InputSanitization, "Input Sanitization"},
        {State::NodeDiscoveryTimeout, "NVU discovery state "},
        {State::DiscoverTargets, "Discover Targets Devices"},
        {State::DeviceDiscovery, "Device Discovery"},
        {State::LightDiscovery, "Light Discovery"},
        {State::SftQuery, "SFT query"},
        {State::SftQueryTimeout, "Query device SFT "},
        {State::Validation, "Validation"},
        {State::BootloaderMode, "Bootloader Mode"},
        {State::Update, "Update"},
        {State::AdvancedModeEntry, "Advanced Mode Entry"},
        {State::AdvancedWriteMode, "Advanced Write Mode"},
        {State::AdvancedSaveMode, "Advanced Save Mode"},
        {State::ResetFixture, "Reset Fixture"},
        {State::BootloaderInit, "Bootloader Init"},
        {State::BootloadWrite, "Bootload Write"},
        {State::BootloaderDone, "Bootloader Done"},
        {State::PostUpdateVerification, "Post update verification"},
        {State::VerificationTimeout, "Post update verification state"},
        {State::Abort, "Abort"},
        {State::End, "End state"},
    }}};
    static_assert(kStates.coversEveryState());

    // The states, in the order of the run.
    struct States
    {
        QState *inputCheck = nullptr;
        QState *lightDiscovery = nullptr;
        QState *sftQuery = nullptr;
        QState *sftFromProfile = nullptr;
        QState *sftValidation = nullptr;
        QState *nextDevice = nullptr;
        QState *update = nullptr;
        QState *advancedModeEntry = nullptr;
        QState *advancedWrite = nullptr;
        QState *advancedSave = nullptr;
        QState *bootloaderInit = nullptr;
        QState *nextUpdate = nullptr;
        QState *bootloaderWrite = nullptr;
        QState *bootloaderDone = nullptr;
        QState *verification = nullptr;
        QFinalState *end = nullptr;
    };

    void buildStateMachine();
    void addTransitions();
    void start(const QString &address, const QStringList &serialNumbers, const QString &productCode,
               const QString &fileName);
    bool openImage();
    bool checkImageLayout();
    void handleAbortRequest();

    bool isActive(const QAbstractState *state) const;
    bool isUpdatingFixture() const;
    void setCurrentSerial(const QString &serial);
    bool isNode(const QString &address) const;
    quint32 currentSerial32() const;
    // The fixture as its replies name it: the low 32 bits of its serial.
    QString fixtureUid() const;
    int pageSize() const;

    void disconnectReadReply();
    void connectReadReply();
    bool checkTargetsDiscovered();
    void narrowDiscoveredLights();
    // A raw read of the current fixture as one try of the request; false
    // when nothing was sent.
    bool readRaw(quint16 address);
    // The fixture's SFT window starts; what is left of it, in milliseconds
    // of the schedule.
    void startSftWindow();
    int sftWindowLeftMs() const;
    void handleSftReadReply(const QString &propertyAddress, const QString &propertyValue);
    void handleVersionReadReply(const QString &propertyValue);
    void nextVerificationOrFixture();
    void dropPreparingFixture(const QString &line);
    void sendAdvancedModeFrames(const QByteArray &frame, int framesLeft);
    void writePage(qint64 page);
    // The engine's thread is finishing, or the engine is deleted mid-run:
    // the run ends at once as aborted. From the destructor the completion
    // goes out while the engine is being destroyed: a receiver must not
    // delete it again.
    void endRunAbruptly();
    void stopWaiting();
    QString sftComparison(quint16 deviceValue) const;

    QString nodeAddress;
    QString currentSerial;
    quint64 currentSerialValue = 0;
    QStringList targetSerials;
    // The caller's own text of each target serial, by its text in
    // targetSerials (the fixture's report of success names it so).
    QHash<QString, QString> callerSerialTexts;
    QString productCode;
    QString statusText;
    QString imageFileName;
    // Waits out the rest of the fixture's SFT window when a read could not
    // be sent.
    ClockTimer stateTimer {[this] { return clock(); }};
    // The read in flight that waits for its answer: the node's discovery,
    // an SFT value or the version.
    RequestStep *request = nullptr;
    // When the fixture's SFT window started, on the engine's clock.
    qint64 sftWindowStartedAt = 0;
    LightDiscoveryScan *lightDiscovery = nullptr;
    QMap<QString, quint8> discoveredLights;
    QStringList validatedSerials;
    QStringList preparingSerials;
    QStringList bootloaderSerials;
    std::unique_ptr<AbstractUUandHexParser> imageReader;
    QString deviceSftNumberText;
    QString deviceSftVariantText;
    quint16 deviceSft = 0;
    QString imageVersionText;
    QStateMachine *stateMachine = nullptr;
    States states;

    QMetaObject::Connection discoverConnection;
    QMetaObject::Connection readReplyConnection;
    // Fixtures that were targets after the light discovery, and those
    // updated and verified: they decide the completion's value.
    int targetCount = 0;
    int verifiedCount = 0;
    bool started = false;
    // The End state was reached (or the run refused at once); its
    // completion follows from the event loop.
    bool ended = false;
    bool endedWithSuccess = false;
    std::atomic_bool abortRequested {false};
};

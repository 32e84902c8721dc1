#pragma once

#include "clocktimer.h"
#include "vyrexfirmwareupdateinterface.h"

#include <QHash>
#include <QMap>
#include <QMetaObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <functional>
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
class VyrexMessageProcessor;
class VyrexRdmGetReply;
class VyrexRdmSetReply;
class VyrexReadInterface;

// Updates the devices behind a node with an RDM boot loader (a Wvk device or
// an NVU that speaks RDM). The engine talks only to the node, over the device
// protocol, with RDM requests addressed to the node's UID (its serial
// number); the node passes the image on to its targets.
//
// A run goes:
//  0. (first start operation only) a blink scan of the node finds the
//     targets; 30 s without a reply ends it;
//  1. input sanitation: a discovery of the node (which must be of a type the
//     engine updates), the target types and the image file (Intel HEX or UU);
//  2. boot-load entry (SET 0xF008);
//  3. the target serial list (SET 0xF000), at most 38 serials a packet,
//     until the node has accepted them all;
//  4. the image description (SET 0xF003); the node answers its flash block
//     size;
//  5. the image in blocks of at most 228 bytes that never cross a flash
//     block (SET 0xF004), one at a time, each after the node's hold time;
//  6. update begin (SET 0xF006), then the node's wait;
//  7. polls of the boot-load status (GET 0xF007) every few seconds until the
//     node has passed the image to every target, then of its device mode
//     (GET 0x8204, 2 s time-out, 25 repeats) until it is back in service;
//  8. the summary: every accepted target is asked for its SFT number and
//     version (GET 0x80C0); those matching the image are reported updated.
// Every step that waits for the node has a time-out on the engine's clock.
// A set reply answers a request only when it carries the request's sequence
// number and comes from the node's address; a broken packet in it ends the
// run at once, a sound one must name the node's UID (a block's answer also
// names the block). Status and device-mode replies count by the node's
// address alone, whatever their sequence number, for the kind of request in
// flight. A failure, a refusal by the node, a time-out or an abort
// goes straight to the summary. The run ends
// with exactly one completion, after every summary reply or the summary
// time-out: true only when every target runs the new image and nothing failed.
class WvkFirmwareUpdateInterface : public VyrexFirmwareUpdateInterface
{
    Q_OBJECT
    Q_DISABLE_COPY(WvkFirmwareUpdateInterface)
    // The reply slots name the message classes only; the meta-object needs them whole.
    Q_MOC_INCLUDE("vyrexmessageprocessor.h")

public:
    // Protocol limits.
    static constexpr int kSerialsPerPacket = 38;
    static constexpr int kMaxBlockLength = 228;
    // Block indices are 16 bits: an image needing more blocks is refused.
    static constexpr qint64 kMaxBlockCount = 0x10000;
    static constexpr quint16 kBlinkScanProtocolVersion = 3;
    static constexpr quint8 kStatusFinished = 2;
    static constexpr quint8 kModeNormal = 0;
    static constexpr quint8 kModeUpdated = 2;
    static constexpr quint16 kBeginNoWait = 0xFFFF;

    // Parameter ids of the boot-load dialogue beyond the common RDM ones.
    static constexpr quint16 kDeviceModePid = 0x8204;
    static constexpr quint16 kSftVersionPid = 0x80C0;

    // The Intel HEX layout of the node's images: a 1 MiB image space of
    // bytes, read in 512-byte chunks.
    static constexpr unsigned kHexWordSize = 1;
    static constexpr unsigned kHexWordCount = 0x100000;
    static constexpr unsigned kHexChunkSize = 512;

    // Waits of the dialogue, in ms (before scaling).
    static constexpr int kBlinkScanTimeoutMs = 30000;
    static constexpr int kDeviceModeTimeoutMs = 2000;
    static constexpr quint8 kMaxDeviceModeQueries = 25;
    static constexpr int kBeginWaitUnitMs = 100;
    static constexpr int kStatusPollDelayMs = 2000;
    static constexpr int kStatusRepeatDelayMs = 2000;
    static constexpr int kStatusFinishedDelayMs = 1000;
    static constexpr int kDeviceModeRepeatDelayMs = 3000;
    static constexpr int kSummaryRequestPauseMs = 20;
    // Bounds on waits the dialogue itself leaves open: the node's discovery
    // reply, the answer to each boot-load set, each status poll (repeated a
    // few times before the run fails), the summary replies, and the hold
    // time a node may ask for after a block.
    static constexpr int kDiscoveryReplyTimeoutMs = 5000;
    static constexpr int kSetReplyTimeoutMs = 5000;
    static constexpr int kStatusReplyTimeoutMs = 5000;
    static constexpr int kMaxStatusReplyTimeouts = 5;
    static constexpr int kSummaryReplyTimeoutMs = 3000;
    static constexpr qint32 kMaxHoldTimeMs = 60000;
    // The longest update-begin wait a node gets (16 bits of 100 ms would
    // allow 6553 s); a longer one is cut to this with a status line.
    static constexpr int kMaxBeginWaitMs = 60000;

    // An engine over the process-wide read interface, network manager and
    // device dictionary.
    WvkFirmwareUpdateInterface();
    // An engine over the given services (tests use their own); none owned.
    WvkFirmwareUpdateInterface(VyrexReadInterface *readInterface, DeviceTransport *transport,
                               DeviceDictionary *deviceDictionary);
    ~WvkFirmwareUpdateInterface() override;

    // Multiplies every wait, time-out and pause (1.0: the real schedule).
    // Tests use a smaller scale; set before the start. The pauses (hold
    // times, the update-begin wait, the status polls) leave the thread
    // free: the next step follows from the event loop.
    using VyrexFirmwareUpdateInterface::setTimeScale;

    // Text of a node's error code for the boot-load set of `pid`; empty for
    // a code (or PID) the tables do not know.
    static QString errorMessage(quint16 pid, quint16 code);
    // Number of image blocks of an image of `imageLength` bytes for a node
    // with the given flash block size; -1 for a flash block size of 0.
    static qint64 blockCount(qint64 imageLength, quint16 flashBlockSize);
    // "SFT-000005-01 V06": SFT number, variant and version as the summary
    // shows them.
    static QString firmwareLabel(quint16 sftNumber, quint8 variant, quint8 version);

public Q_SLOTS:
    // Finds the targets with a blink scan of the node at `address`, then
    // updates them; with discoverTargets false the run fails at once.
    void startFirmwareUpdate(const QString &address, bool discoverTargets, const QString &fileName) override;
    // Updates the listed targets behind the node at `address`; productCode
    // is ignored.
    void startFirmwareUpdate(const QString &address, const QStringList &serialNumbers,
                             const QString &productCode, const QString &fileName) override;
    // Not supported by this engine: does nothing.
    void startFirmwareUpdate(const QList<QPair<QString, QString>> &devices, const QString &fileName) override;
    // Ends the run as a failure would; the summary still runs.
    void abortFirmwareUpdate() override;

    void handleDiscoverReply(quint32 sequenceNumber, const QString &address, const QString &serialNumber,
                             const QString &macAddress, const QString &protocolVersion, const QString &universe,
                             const QString &versionText, const QString &idText);
    void handleDiscoverLightsReply(const QString &serialNumber);
    void handleDiscoverLightsComplete();
    void handleDiscoverLightsTimeout();
    void handleBootloadResponse(const QSharedPointer<const VyrexRdmSetReply> &reply, const QString &address,
                                quint16 port);
    void handleDeviceFirmwareUpdateStatusReply(const QSharedPointer<const VyrexRdmGetReply> &reply,
                                               const QString &address, quint16 port);
    void handleFirmwareUpdateSummaryReply(const QSharedPointer<const VyrexRdmGetReply> &reply,
                                          const QString &address, quint16 port);
    void startInputSanitation();
    void startBootloadEntry();
    void startBootloadTargetSNList();
    void startBootloadImageInfo();
    void startBootloadImageFile();
    void startDeviceFirmwareUpdate();
    void startDeviceFirmwareUpdateStatus();
    void startDeviceModeStatus();
    void startFirmwareUpdateSummary();
    void inputSanitationTimeout();
    void deviceModeResponseTimeout();

Q_SIGNALS:
    void terminateFirmwareUpdate();
    void signalInputSanitationComplete();
    void signalBootloadEntryComplete();
    void signalBootloadSNListPartComplete();
    void signalBootloadSNListComplete();
    void signalBootloadImageInfoComplete();
    void signalBootloadImageFilePartComplete();
    void signalBootloadImageFileComplete();
    void signalDeviceFirmwareUpdateComplete();

protected:
    // Keeps the line as the current status, then emits it.
    void emitLine(const QString &line) override;

private:
    void buildStateMachine();
    void beginRun(const QString &address, const QStringList &serialNumbers, const QString &fileName);
    bool isActive(const QAbstractState *state) const;
    bool isNodeAddress(const QString &address) const;
    // Emits the status line, marks the run failed and leads the machine to
    // the summary.
    void failRun(const QString &status, const QString &state, const QString &details);
    // Ends every wait of a step: the request in flight and the discovery's.
    void stopWaits();
    QString ipSerial() const;
    // "Unable to send <command> command to IP:<ip> Serial:<serial>".
    QString unableToSend(const QString &command) const;

    // Sanitation parts.
    QString sanitizeTargets() const;
    bool openImageFile();
    bool isAcceptedNode(quint64 serial) const;

    // Blink-scan parts.
    void failBeforeStart();

    // Boot-load requests and replies.
    bool sendRequest(const QByteArray &datagram);
    // One request of parameter `pid` to the node, its datagram built under
    // the try's sequence number, with the time-out of that request; a send
    // that fails ends the run with the line of `state` and `command`.
    bool sendToNode(quint16 pid, const QString &state, const QString &command,
                    const std::function<QByteArray(quint32 sequenceNumber)> &datagram);
    void handleRequestTimeout();
    void handleSetReplyTimeout();
    void handleStatusReplyTimeout();
    void onEntryAck();
    void onSerialListAck(const QByteArray &data);
    void onImageInfoAck(const QByteArray &data);
    void onImageFileAck(const QByteArray &data);
    void afterImageFileHold(qint32 hold);
    void onUpdateBeginAck(const QByteArray &data);
    void onBootloadRefused(quint16 pid, const QByteArray &data);
    QAbstractState *stateOfPid(quint16 pid) const;
    void onBootloadStatus(const QSharedPointer<const VyrexRdmGetReply> &reply);
    void onDeviceMode(const QSharedPointer<const VyrexRdmGetReply> &reply);
    void pollStatusAgain(int delayMs);
    void sendStatusPoll();

    // Summary parts.
    void sendNextSummaryRequest();
    void resetRunValues();
    void finishSummary();
    QString destinationUid(const QString &serialNumber) const;

    // Members named as the dialogue names them.
    QString ipAddress;
    QString deviceSerialNumber;
    QStringList targetSerialNumbers;
    QStringList acknowledgedSerialNumbers;
    QString firmwareFileName;
    quint16 flashBlockSize = 0;
    quint16 flashBlockRemaining = 0;
    quint64 bytesTransferred = 0;
    quint32 holdTime = 0;
    LightDiscoveryScan *lightDiscovery = nullptr;
    // The wait for the node's discovery reply, on the engine's clock.
    ClockTimer stateTimer{[this] { return clock(); }};
    quint8 deviceModeQueries = 0;
    quint8 snListPacketIndex = 0;
    quint16 filePacketIndex = 0;
    std::unique_ptr<AbstractUUandHexParser> firmwareFile;
    std::unique_ptr<VyrexMessageProcessor> messageProcessor;
    QString currentStatus;
    QStateMachine *stateMachine = nullptr;

    // The states, for the "is this step active" checks.
    QState *sanitationState = nullptr;
    QState *entryState = nullptr;
    QState *serialListState = nullptr;
    QState *imageInfoState = nullptr;
    QState *imageFileState = nullptr;
    QState *updateBeginState = nullptr;
    QState *updateStatusState = nullptr;
    QFinalState *finalState = nullptr;

    // Run bookkeeping beyond the dialogue's own members.
    // The one request to the node in flight (a boot-load set, a status or a
    // device-mode get) and the parameter it asks for.
    RequestStep *request = nullptr;
    quint16 requestPid = 0;
    // The wait for the summary replies, on the engine's clock.
    ClockTimer summaryTimer{[this] { return clock(); }};
    QMetaObject::Connection discoverConnection;
    // Summary requests not yet answered, by sequence number (send order).
    QMap<quint32, QString> pendingSummaryReplies;
    quint32 discoverSequence = 0;
    int serialsInLastPacket = 0;
    int statusReplyTimeouts = 0;
    int targetCount = 0;
    int verifiedCount = 0;
    bool started = false;
    bool runFailed = false;
    bool sanitationFailed = false;
    // The accepted targets the summary has still to ask; while they are
    // asked, the replies already in do not end the summary.
    QStringList summarySerials;
    bool sendingSummary = false;
};

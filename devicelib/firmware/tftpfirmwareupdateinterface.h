#pragma once

#include "tftpdevicerecord.h"
#include "vyrexfirmwareupdateinterface.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

class DeviceDictionary;
class IntelHex;
class DeviceTransport;
class QAbstractState;
class QFinalState;
class QState;
class QStateMachine;
class RequestStep;
class VyrexReadInterface;

// Updates Ethernet devices (supplies, plain Ethernet devices, Ethernet
// fixtures, keypads) that take their firmware over TFTP, one device after
// the other. For each device:
//  1. input sanitization: the Intel HEX image is read with the geometry of
//     the device's description and checked (valid, device type, magic word
//     and firmware major version read from the image laid out by address,
//     so records may leave gaps and a later record overwrites an earlier
//     one; once those pass, the image a device keeps, with the records past
//     the buffer's window placed or ended at its first end-of-file record,
//     must pass the magic check and, unless the model is exempt from the
//     version check, the major-version check too; at most 65535 TFTP
//     blocks);
//  2. write request: a TFTP write request ("firmware", "netascii") goes to
//     UDP port 69 of the device until it acknowledges with block 0 (6 tries,
//     2 s apart);
//  3. send data: the HEX text file itself, unchanged (and only when its bytes
//     are those the checks read), goes in 512-byte data blocks numbered from
//     1, lock-step: each block leaves only after the
//     acknowledgement of the one before, and is sent again (6 tries) when
//     none comes in time (any other acknowledgement is ignored); an ERROR
//     packet from the device ends its transfer with a status line naming
//     the error code and text;
//  4. discover: after a 10 s pause for the device to restart (the thread
//     stays free meanwhile), a discovery
//     must find it reporting the image's version ("V<decimal>" line).
// The write request, each block and the discovery are one RequestStep on the
// engine's clock: the time-out is armed before the request leaves and each
// try is counted; only an acknowledgement of the block in flight (block 0
// for the write request) from the device's address, or the discovery reply
// with the discovery's sequence number, from the device, for its serial,
// answers it.
// A device that fails any step is recorded and the engine goes on with the
// next one. The run ends with a summary of the devices not discovered, with
// errors and updated, and one completion that is true only when every given
// device was updated and verified (true as well when no device was given:
// nothing failed). Aborting is not supported: the transfer of a device
// cannot be taken back, so abortFirmwareUpdate does nothing.
class TFTPFirmwareUpdateInterface : public VyrexFirmwareUpdateInterface
{
    Q_OBJECT
    Q_DISABLE_COPY(TFTPFirmwareUpdateInterface)

public:
    // The one wait of every step (write request, each block, discovery).
    static constexpr int kStateTimeoutMs = 2000;
    // Pause between the last block and the discovery: the device restarts.
    static constexpr int kRestartPauseMs = 10000;
    // Repetitions of a write request or a block after its first send.
    static constexpr int kMaxRetries = 5;
    static constexpr int kBlockSize = 512;
    // Block numbers are 16 bits; an image needing more blocks is refused.
    static constexpr int kMaxBlocks = 0xFFFF;
    // Chunk size of the image reader when a description gives no page size.
    static constexpr unsigned kDefaultPageSize = 16;
    // The model whose images carry their own version numbering: it skips the
    // firmware major-version check (the device name must match it exactly,
    // letter case included).
    static inline const QString kVersionCheckExemptModel = QStringLiteral("Kalvera Keypad 6");

    // The states the status lines name (defined with their table of names
    // in the source).
    enum class State : int;

    // An engine over the process-wide read interface, network manager and
    // device dictionary.
    TFTPFirmwareUpdateInterface();
    // An engine over the given services (tests use their own); none owned.
    TFTPFirmwareUpdateInterface(VyrexReadInterface *readInterface, DeviceTransport *transport,
                                DeviceDictionary *deviceDictionary);
    ~TFTPFirmwareUpdateInterface() override;

    // Tests shorten the waits; set before the start.
    void setStateTimeout(int milliseconds) { stateTimeoutMs = milliseconds; }
    void setRestartPause(int milliseconds) { restartPauseMs = milliseconds; }

public Q_SLOTS:
    // Updates the device at address; it has no serial, so it fails the
    // sanitization. discoverTargets is ignored.
    void startFirmwareUpdate(const QString &address, bool discoverTargets, const QString &fileName) override;
    // Updates the first listed device at address; productCode is ignored.
    void startFirmwareUpdate(const QString &address, const QStringList &serialNumbers,
                             const QString &productCode, const QString &fileName) override;
    // Updates every (address, serial) pair in order.
    void startFirmwareUpdate(const QList<QPair<QString, QString>> &devices, const QString &fileName) override;
    void abortFirmwareUpdate() override;

    void handleMessageReceived(const QByteArray &datagram, const QString &address, quint16 port);
    void handleDiscoverReply(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                             const QString &macAddress, const QString &vyrexVersion, const QString &universe,
                             const QString &versionString, const QString &idString);
    void handleStateTimeout();
    void startInputSanitization();
    void discoverDevicesState();
    void startWriteReqState();
    void startSendDataState();
    void startFirmwareUpdateSummary();

Q_SIGNALS:
    void terminateFirmwareUpdate();
    void signalStartDiscoverState();
    void signalCheckNextDevice();
    void signalStartWriteReqState();
    void signalStartSendDataState();

private:
    void buildStateMachine();
    void start(const QString &fileName);
    bool isActive(const QAbstractState *state) const;
    // Keeps the line as the current status, then emits it.
    void emitLine(const QString &line) override;
    QString ipSerial() const;

    // Sanitization of the next pending device: true when it passed (the
    // write request follows), false when it failed and was recorded.
    bool sanitizeNextDevice();
    bool sanitizeImage();
    bool sanitizeVersion();
    // One way of reading an image word: as the reader lays the image out
    // (getWord), or as a device keeps it (getWordAsPlaced,
    // getWordAtEndOfFile).
    using PlacedWord = quint32 (IntelHex::*)(quint32) const;
    bool keptImagePasses(bool versionChecked);
    bool magicValueHolds(PlacedWord word) const;
    bool majorVersionHolds(PlacedWord word) const;
    // A failed input check: the line (in the "Input sanitization State"
    // form unless given), the device recorded as failed; answers false.
    bool refuseDevice(const QString &details);
    bool refuseDevice(const QString &details, DetailsMark mark, State state);
    void failDevice(QList<TFTPDeviceRecord> &list);
    void nextDevice(QList<TFTPDeviceRecord> &list);

    bool prepareDataPackets();
    void sendNextDataPacket();
    void handleWriteRequestReply(const QByteArray &datagram, quint16 opcode, const QString &address);
    void handleDataReply(const QByteArray &datagram, quint16 opcode, const QString &address);
    void handleErrorPacket(const QByteArray &datagram, State state);
    void sendDiscovery();
    void retryDataPacket();
    void disconnectDiscovery();
    bool versionMatches(const QString &versionText, QString &lastVersion) const;
    bool isCurrentDevice(const QString &address) const;

    QStateMachine *stateMachine = nullptr;
    // The request in flight (write request, block or discovery) and its
    // time-out.
    RequestStep *request = nullptr;
    QString currentStatus;
    TFTPDeviceRecord currentDevice;
    QString firmwareFileName;
    QList<QPair<QString, QString>> pendingDevices;
    QList<TFTPDeviceRecord> notDiscoveredDevices;
    QList<TFTPDeviceRecord> failedDevices;
    QList<TFTPDeviceRecord> updatedDevices;
    std::unique_ptr<IntelHex> firmwareFile;
    int packetCount = 0;
    int acknowledgedPackets = 0;
    QList<QByteArray> dataPackets;

    QState *sanitizationState = nullptr;
    QState *discoverState = nullptr;
    QState *writeRequestState = nullptr;
    QState *sendDataState = nullptr;
    QFinalState *finalState = nullptr;
    QMetaObject::Connection discoveryConnection;
    int targetCount = 0;
    bool started = false;
    int stateTimeoutMs = kStateTimeoutMs;
    int restartPauseMs = kRestartPauseMs;
};

#pragma once

#include "clockedobject.h"
#include "porttypemap.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QRecursiveMutex>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class ClockTimer;
class DeviceDictionary;
class DeviceTransport;
class NetworkManager;
class PropertyMapper;
class VyrexBlinkScan2Reply;
class VyrexBlinkScanCAReply;
class VyrexBlinkScanSNReply;
class VyrexDiscoverPortsReply;
class VyrexDiscoveryReply;
class VyrexDiscoveryReplyV3;
class VyrexEEReadReply;
class VyrexGetReply;
class VyrexMessageProcessor;
class VyrexRdmGetReply;
class VyrexTimer;

// The process-wide object through which the system asks devices about
// themselves: discovery of Ethernet devices, their output ports and the
// lights behind them, pings, and property reads. Requests go out through the
// network manager; every device-protocol datagram comes back through the
// object's own message processor, and answers are reported by signals that
// carry the request's sequence number first (0 for values derived from a
// reply), so that callers match them to what they asked.
//
// Discovery: five PortOutSync broadcasts 100 ms apart, then the Discovery,
// all with one sequence number; the discovery family is never retried.
// Light discovery sends a Discovery and starts a blink scan (protocol 1, or
// blink scan 2 for protocols 2 and 3) on every discovery reply for as long as
// its connection stays.
//
// Property reads: the request depends on the device type (EEPROM read of a
// fixture, property Get of an Ethernet device, RDM get). Each outstanding
// request is carried by a VyrexTimer: it is sent again every 250 ms, three
// times, and reported failed when no reply came (about 1 s after the first
// send); raw reads and pings are not resent. A fixture property stored in
// several EEPROM bytes is read byte by byte, highest address first, each
// byte a request of its own. Device Name and IP Address of Ethernet devices
// are answered by a discovery reply (1000 ms), static values at once.
//
// A reply is taken by the request of its sequence number only when it comes
// from the address the request went to (any sender for a broadcast). The
// tables of outstanding requests are guarded by one recursive mutex, since
// requests come from any thread while replies and time-outs are handled in
// the object's own thread. Every timer lives in that thread and runs on the
// object's clock; the pauses between the sync broadcasts block the caller on
// that clock.
class VyrexReadInterface : public QObject, public ClockedObject
{
    Q_OBJECT
    Q_DISABLE_COPY(VyrexReadInterface)
    // The reply slots name the message classes only; the meta-object needs them whole.
    Q_MOC_INCLUDE("vyrexmessageprocessor.h")

public:
    // Time-outs, retries and pauses of the exchanges.
    static constexpr int kReadTimeoutMs = 250;
    static constexpr quint8 kReadRetries = 3;
    static constexpr int kDiscoveryReadTimeoutMs = 1000;
    static constexpr int kSyncBroadcastCount = 5;
    static constexpr int kSyncBroadcastIntervalMs = 100;
    // Body addresses of a plain discovery and of one that precedes a blink scan.
    static inline const QString kDiscoveryBodyAddress = QStringLiteral("10.255.255.255");
    static inline const QString kLightDiscoveryBodyAddress = QStringLiteral("10.1.250.250");
    // The PortOut preamble: 512 zero bytes to all universes on port 1.
    static constexpr quint32 kPreambleUniverse = 0xFFFFFFFF;
    static constexpr quint8 kPreamblePort = 1;
    static constexpr quint8 kPreambleFlags = 0xF0;
    static constexpr quint16 kPreambleStartCode = 0;
    static constexpr int kPreambleLength = 512;
    // EEPROM address and RDM parameter a ping asks for.
    static constexpr quint16 kPingEepromAddress = 6;
    static constexpr quint16 kPingRdmParameterId = 0x0060;
    static constexpr int kMillisecondsPerSecond = 1000;

    // The object of the process, created on first use from the process-wide
    // dictionary, property mapper and network manager. Never destroyed.
    static VyrexReadInterface *instance();

    // An object over the given services (tests use their own dictionary and
    // property map). It lives in the calling thread.
    VyrexReadInterface(DeviceDictionary *dictionary, PropertyMapper *propertyMapper,
                       DeviceTransport *transport, QObject *parent = nullptr);
    ~VyrexReadInterface() override;

    // Discovery family: each returns the request's sequence number, 0 when
    // nothing was sent.
    quint32 discover(const QString &address, bool limitedBroadcast);
    quint32 discoverLights(const QString &address);
    quint32 blinkScan(const QString &address, quint16 protocolVersion, quint32 sequenceNumber = 0);
    quint32 discoverPorts(const QString &address);
    quint32 ping(const QString &address, const QString &serialNumber);
    bool send(const QString &address, const QByteArray &datagram);
    bool sendPortOut(const QString &address, quint32 universe, quint8 port, quint8 flags,
                     quint16 startCode, const QByteArray &data);
    void setPortOutPreamble(bool enabled);
    bool getPortOutPreamble() const;

    // Property reads.
    quint32 readProperty(const QString &address, const QString &serialNumber,
                         const QString &propertyName);
    // The longest readProperty of that property waits on its own schedule
    // before it answers with a reply or a failure: every datagram's time-out
    // and resends, for each step of a fixture's chained read (scaled).
    int readScheduleMs(const QString &serialNumber, const QString &propertyName) const;
    quint32 readRaw(const QString &address, const QString &serialNumber, quint16 rawAddress,
                    const QByteArray &parameterData);

    // Display names of a device's properties, filtered by the list of the
    // property-list id when one was set.
    QStringList getPropertyNames(const QString &serialNumber, const QString &category,
                                 int propertyListId);
    QStringList getVariantPropertyNames(const QString &serialNumber, const QString &productCode,
                                        int propertyListId);
    QStringList getModelIdPropertyNames(const QString &serialNumber, const QString &modelId,
                                        int propertyListId);
    QStringList getAllPropertyNames(const QString &serialNumber, int propertyListId);
    void setAdditionalProperties(int propertyListId, const QStringList &names);

    // setClock, clock and setTimeScale (ClockedObject): the clock of every
    // time-out and pause; set it before any request.

public Q_SLOTS:
    void handleDiscoverReply(const QSharedPointer<const VyrexDiscoveryReply> &msg,
                             const QString &senderIp, quint16 senderPort);
    void handleDiscoverReplyV3(const QSharedPointer<const VyrexDiscoveryReplyV3> &msg,
                               const QString &senderIp, quint16 senderPort);
    void handleDiscoverPortsReply(const QSharedPointer<const VyrexDiscoverPortsReply> &msg,
                                  const QString &senderIp, quint16 senderPort);
    void handleBlinkScanSNReply(const QSharedPointer<const VyrexBlinkScanSNReply> &msg,
                                const QString &senderIp, quint16 senderPort);
    void handleBlinkScanCAReply(const QSharedPointer<const VyrexBlinkScanCAReply> &msg,
                                const QString &senderIp, quint16 senderPort);
    void handleBlinkScan2Reply(const QSharedPointer<const VyrexBlinkScan2Reply> &msg,
                               const QString &senderIp, quint16 senderPort);
    void handleEEReadReply(const QSharedPointer<const VyrexEEReadReply> &msg,
                           const QString &senderIp, quint16 senderPort);
    void handleKRdmGetReply(const QSharedPointer<const VyrexRdmGetReply> &msg,
                            const QString &senderIp, quint16 senderPort);
    void handleKGetReply(const QSharedPointer<const VyrexGetReply> &msg, const QString &senderIp,
                         quint16 senderPort);
    void handleReadTimeout(quint32 seqNum);
    void triggerDiscoverLights(quint32 seqNum, const QString &ipAddress,
                               const QString &serialNumber, const QString &macAddress,
                               const QString &vyrexVersion, const QString &universe,
                               const QString &versionString, const QString &idString);
    void handlePendingReadPropertyTimeout(quint32 seqNum);

Q_SIGNALS:
    void signalDiscoverReply(quint32 sequenceNumber, const QString &ipAddress,
                             const QString &serialNumber, const QString &macAddress,
                             const QString &vyrexVersion, const QString &universe,
                             const QString &versionString, const QString &idString);
    // Port number to port type code.
    void signalDiscoverPortsReply(quint32 sequenceNumber, const QString &ipAddress,
                                  const QMap<quint8, quint8> &portTypes);
    // Port number to port type text.
    void signalDiscoverPortsReply(quint32 sequenceNumber, const QString &ipAddress,
                                  const IntToStringMap &portTypes);
    void signalDiscoverLightsReply(quint32 sequenceNumber, const QString &ipAddress, quint8 port,
                                   quint32 count,
                                   const QString &serialNumber = QStringLiteral("00000000"),
                                   const QString &deviceName = QStringLiteral("unknown"),
                                   quint32 locationIndex = 0);
    void signalDiscoverLightsComplete(quint32 sequenceNumber, const QString &ipAddress);
    void signalRawReadReply(quint32 sequenceNumber, const QString &ipAddress,
                            const QString &serialNumber = QString(),
                            const QString &propertyAddress = QString(),
                            const QString &propertyValue = QString());
    void signalPingReply(quint32 sequenceNumber, const QString &ipAddress,
                         const QString &serialNumber);
    void signalReadReply(quint32 sequenceNumber, const QString &ipAddress,
                         const QString &serialNumber, const QString &propertyName,
                         const QString &propertyAddress = QString(),
                         const QString &propertyValue = QString());
    void signalReadFailed(quint32 sequenceNumber, const QString &ipAddress,
                          const QString &serialNumber, const QString &propertyName,
                          const QString &propertyAddress = QString(),
                          const QString &propertyValue = QString());
    void signalErrorNetwork(const QString &ip);

private:
    // A fixture property stored in several EEPROM bytes, read highest
    // address first.
    struct MultiByteRead
    {
        QList<quint16> addresses;
        quint64 value = 0;
    };
    struct PingRequest
    {
        QString address;
        QString serialNumber;
    };
    // What a discovery reply says, in the text forms of its signal.
    struct DiscoveryAnswer
    {
        quint32 sequenceNumber = 0;
        QString ipAddress;
        QString serialNumber;
        QString macAddress;
        QString vyrexVersion;
        QString universe;
        QString versionString;
        QString idString;
    };
    using Hook = std::function<void(quint32)>;

    // Discovery.
    quint32 discoverTracked(const QString &address, bool limitedBroadcast, const Hook &track,
                            const Hook &untrack);
    void sendSyncBroadcasts(quint32 sequenceNumber);
    void sendPreambleIfSet(const QString &address);
    quint32 sendLightDiscovery(const QString &address, const Hook &track, const Hook &untrack);
    void handleDiscoveryAnswer(const DiscoveryAnswer &answer, const QString &senderIp);
    void answerNodePing(quint32 sequenceNumber, const QString &senderIp, quint8 portNumber);

    // Outstanding requests and their timers.
    int scaled(int milliseconds) const;
    // A request's timer on this object's clock, not started.
    VyrexTimer *newTimer(const QString &address, quint32 sequence, const QByteArray &datagram,
                         const QString &serialText, quint16 propertyAddress, int intervalMs);
    QString readTokenOf(quint64 serial, const QString &propertyName) const;
    bool sendTracked(VyrexTimer *timer, const Hook &track = {}, const Hook &untrack = {});
    void armTimer(VyrexTimer *timer);
    void restartTimer(VyrexTimer *timer);
    void releaseTimer(VyrexTimer *timer);
    void rearmTimeouts();
    void fireDueTimeouts();
    int scheduleMsFor(qint64 realMs) const;
    VyrexTimer *takeTimerFrom(quint32 sequenceNumber, const QString &senderIp);
    bool isExpectedSender(const QString &requestAddress, const QString &senderIp) const;
    bool isBroadcastDestination(const QString &address) const;
    bool takePingAnswer(quint32 sequenceNumber, const QString &serialNumber,
                        const QString &senderIp);
    void dropPing(quint32 sequenceNumber);

    // Property reads.
    QByteArray buildPropertyRequest(int deviceType, quint32 sequence, quint64 serial,
                                    const QString &serialText, const QString &token,
                                    quint16 address);
    QByteArray buildRawRequest(int deviceType, quint32 sequence, quint64 serial,
                               const QString &serialText, quint16 address,
                               const QByteArray &parameterData);
    quint32 readByRequest(const QString &address, quint64 serial, const QString &serialText,
                          const QString &token, QList<quint16> addresses);
    quint32 readByDiscovery(const QString &address, const QString &serialText,
                            const QString &token);
    quint32 readStaticValue(const QString &address, quint64 serial, const QString &serialText,
                            const QString &propertyName, const QString &token);
    void continueMultiByteRead(MultiByteRead read, const VyrexEEReadReply &reply,
                               const QString &senderIp);
    void retryAfterAckTimer(VyrexTimer *timer, quint16 parameterId);
    void completeDiscoveryPropertyRead(const DiscoveryAnswer &answer, const QString &senderIp);
    void reportReadValue(quint32 sequenceNumber, const QString &address,
                         const QString &serialText, quint16 propertyAddress, QString value);
    void reportReadFailure(quint32 sequenceNumber, const QString &address,
                           const QString &serialText, quint16 propertyAddress,
                           const QString &value);
    void reportStartupColors(const QString &address, const QString &serialText,
                             const QString &value);
    QString scaleStartupChannel(const QString &token, const QString &value) const;
    void reportDeviceInfo(const QString &address, const QString &serialText, quint64 serial,
                          const QString &value);
    QString firmwareVersionText(quint64 serial, const QString &value) const;
    QStringList displayNamesOf(const QStringList &tokens) const;
    QStringList applyFilter(QStringList names, int propertyListId) const;

    std::unique_ptr<VyrexMessageProcessor> messageProcessor;
    DeviceDictionary *deviceDictionary;
    PropertyMapper *propertyMapper;
    DeviceTransport *transport;
    // The transport when it is the network manager (limited broadcast and
    // the current subnet); null for another transport.
    NetworkManager *networkManager;
    QHash<quint32, MultiByteRead> multiByteReads;
    QHash<quint32, PingRequest> pingRequests;
    mutable QRecursiveMutex mutex;
    QHash<quint32, VyrexTimer *> pendingReadTimers;
    std::atomic<bool> portOutPreamble{false};
    QHash<quint32, VyrexTimer *> discoveryReadTimers;
    // The deadline (clock time) of every armed timer; the clock timer that
    // times them out, and the deadline it is armed for (-1: none). A
    // request from another thread that needs it armed earlier posts one
    // call to rearm it.
    QHash<VyrexTimer *, qint64> timeoutDeadlines;
    ClockTimer *timeoutTimer = nullptr;
    qint64 armedDeadline = -1;
    bool rearmPosted = false;
    // Above 0 while time-outs are being handled (in this object's thread):
    // a timer released then is deleted later, not while a handler or the
    // list of due timers may still refer to it.
    int firingTimeouts = 0;
    QHash<quint32, QString> discoveryPropertyReads;
    QMap<int, QStringList> propertyFilters;
};

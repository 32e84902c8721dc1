#include "vyrexreadinterface.h"

#include "accesslog.h"
#include "clocktimer.h"
#include "deviceclock.h"
#include "devicedictionary.h"
#include "networkmanager.h"
#include "propertymapper.h"
#include "readtrace.h"
#include "sequencenumbergenerator.h"
#include "vyrexmessageprocessor.h"
#include "vyrexidentifier.h"
#include "vyrexrequestbuilders.h"
#include "vyrextimer.h"

#include <QDebug>
#include <QHostAddress>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>

// The object itself, the discovery family with its reply handlers, and the
// book-keeping of outstanding requests. Property reads are in
// vyrexreadinterfacereads.cpp.

VyrexReadInterface *VyrexReadInterface::instance()
{
    static VyrexReadInterface *const object = new VyrexReadInterface(
        DeviceDictionary::instance(), PropertyMapper::instance(), NetworkManager::instance());
    return object;
}

VyrexReadInterface::VyrexReadInterface(DeviceDictionary *dictionary, PropertyMapper *mapper,
                                       DeviceTransport *transport, QObject *parent)
    : QObject(parent)
    , messageProcessor(std::make_unique<VyrexMessageProcessor>())
    , deviceDictionary(dictionary)
    , propertyMapper(mapper)
    , transport(transport)
    , networkManager(qobject_cast<NetworkManager *>(transport))
{
    timeoutTimer = new ClockTimer([this] { return clock(); }, this);
    timeoutTimer->setSingleShot(true);
    connect(timeoutTimer, &ClockTimer::timeout, this, &VyrexReadInterface::fireDueTimeouts);
    qRegisterMetaType<IntToStringMap>("IntToStringMap");
    qRegisterMetaType<QMap<quint8, quint8>>();

    VyrexMessageProcessor *processor = messageProcessor.get();
    connect(processor, &VyrexMessageProcessor::signalDiscoverReply, this,
            &VyrexReadInterface::handleDiscoverReply);
    connect(processor, &VyrexMessageProcessor::signalDiscoverReplyV3, this,
            &VyrexReadInterface::handleDiscoverReplyV3);
    connect(processor, &VyrexMessageProcessor::signalDiscoverPortsReply, this,
            &VyrexReadInterface::handleDiscoverPortsReply);
    connect(processor, &VyrexMessageProcessor::signalBlinkScanSNReply, this,
            &VyrexReadInterface::handleBlinkScanSNReply);
    connect(processor, &VyrexMessageProcessor::signalBlinkScanCAReply, this,
            &VyrexReadInterface::handleBlinkScanCAReply);
    connect(processor, &VyrexMessageProcessor::signalBlinkScan2Reply, this,
            &VyrexReadInterface::handleBlinkScan2Reply);
    connect(processor, &VyrexMessageProcessor::signalEEReadReply, this,
            &VyrexReadInterface::handleEEReadReply);
    connect(processor, &VyrexMessageProcessor::signalKRdmGetReply, this,
            &VyrexReadInterface::handleKRdmGetReply);
    connect(processor, &VyrexMessageProcessor::signalKGetReply, this,
            &VyrexReadInterface::handleKGetReply);
    if (transport) {
        transport->onDatagram(DeviceTransport::VYREX, processor,
                              [processor](const QByteArray &datagram, const QString &senderIp, quint16 senderPort) {
                                  if (ReadTrace::isOn())
                                      ReadTrace::markDatagram(datagram, ReadTrace::Received);
                                  processor->messageReceived(datagram, senderIp, senderPort);
                              });
    }
}

VyrexReadInterface::~VyrexReadInterface()
{
    QMutexLocker lock(&mutex);
    timeoutDeadlines.clear();
    qDeleteAll(pendingReadTimers);
    qDeleteAll(discoveryReadTimers);
    pendingReadTimers.clear();
    discoveryReadTimers.clear();
}

int VyrexReadInterface::scaled(int milliseconds) const
{
    return clock()->scaled(milliseconds);
}

VyrexTimer *VyrexReadInterface::newTimer(const QString &address, quint32 sequence, const QByteArray &datagram,
                                         const QString &serialText, quint16 propertyAddress, int intervalMs)
{
    return new VyrexTimer(address, sequence, datagram, serialText, propertyAddress, intervalMs, 0, false,
                          [this] { return clock(); });
}

// ---------------------------------------------------------------------------
// Sending

bool VyrexReadInterface::send(const QString &address, const QByteArray &datagram)
{
    const bool sent = transport && transport->sendDatagram(DeviceTransport::VYREX, address, datagram);
    if (!sent)
        Q_EMIT signalErrorNetwork(address);
    return sent;
}

bool VyrexReadInterface::sendPortOut(const QString &address, quint32 universe, quint8 port,
                                     quint8 flags, quint16 startCode, const QByteArray &data)
{
    const quint32 sequence = SequenceNumberGenerator::instance().next();
    const QByteArray datagram = buildPortOutDatagram(sequence, port, flags, universe, startCode, data);
    if (datagram.isEmpty())
        return false;
    return send(address, datagram);
}

void VyrexReadInterface::setPortOutPreamble(bool enabled)
{
    portOutPreamble.store(enabled);
}

bool VyrexReadInterface::getPortOutPreamble() const
{
    return portOutPreamble.load();
}

void VyrexReadInterface::sendPreambleIfSet(const QString &address)
{
    if (portOutPreamble.load()) {
        sendPortOut(address, kPreambleUniverse, kPreamblePort, kPreambleFlags, kPreambleStartCode,
                    QByteArray(kPreambleLength, '\0'));
    }
}

// ---------------------------------------------------------------------------
// Discovery family

quint32 VyrexReadInterface::discover(const QString &address, bool limitedBroadcast)
{
    return discoverTracked(address, limitedBroadcast, {}, {});
}

// The sync broadcasts block the caller for about 500 ms (see
// sendSyncBroadcasts); the request that
// waits for the reply (a ping, a read answered by discovery) is registered
// before the Discovery leaves, so that no reply can overtake it.
quint32 VyrexReadInterface::discoverTracked(const QString &address, bool limitedBroadcast,
                                            const Hook &track, const Hook &untrack)
{
    const quint32 sequence = SequenceNumberGenerator::instance().next();
    if (networkManager)
        networkManager->setLimitedBroadcast(limitedBroadcast);
    sendSyncBroadcasts(sequence);

    QMutexLocker lock(&mutex);
    if (track)
        track(sequence);
    if (!send(address, buildDiscoveryDatagram(sequence, kDiscoveryBodyAddress))) {
        if (untrack)
            untrack(sequence);
        return 0;
    }
    return sequence;
}

// The spacing blocks without running the caller's event loop: discover is
// called from any thread, among them the scan engine's inside a state change
// and the write interface's IP change under way, and whatever an event loop
// ran meanwhile (a second discovery, a state change, a reply handler) would
// interleave with a request whose discovery has not left yet.
void VyrexReadInterface::sendSyncBroadcasts(quint32 sequenceNumber)
{
    const QByteArray sync = buildPortOutSyncDatagram(sequenceNumber);
    for (int i = 0; i < kSyncBroadcastCount; ++i) {
        send(QString(), sync);
        clock()->sleep(kSyncBroadcastIntervalMs);
    }
}

quint32 VyrexReadInterface::discoverLights(const QString &address)
{
    sendPreambleIfSet(address);
    return sendLightDiscovery(address, {}, {});
}

// Connects the discovery replies to the blink scan (once: a second light
// discovery must not start every blink scan twice) and sends a Discovery.
// A connection made here is removed again when the send fails.
quint32 VyrexReadInterface::sendLightDiscovery(const QString &address, const Hook &track,
                                               const Hook &untrack)
{
    const quint32 sequence = SequenceNumberGenerator::instance().next();
    const QByteArray datagram = buildDiscoveryDatagram(sequence, kLightDiscoveryBodyAddress);
    const QMetaObject::Connection connection =
        connect(this, &VyrexReadInterface::signalDiscoverReply, this,
                &VyrexReadInterface::triggerDiscoverLights, Qt::UniqueConnection);

    QMutexLocker lock(&mutex);
    if (track)
        track(sequence);
    if (!send(address, datagram)) {
        if (untrack)
            untrack(sequence);
        if (connection)
            disconnect(connection);
        return 0;
    }
    return sequence;
}

void VyrexReadInterface::triggerDiscoverLights(quint32 seqNum, const QString &ipAddress,
                                               const QString &, const QString &,
                                               const QString &vyrexVersion, const QString &,
                                               const QString &, const QString &)
{
    bool ok = false;
    const uint version = vyrexVersion.toUInt(&ok);
    blinkScan(ipAddress, ok ? quint16(version & 0xFFFF) : 0, seqNum);
}

quint32 VyrexReadInterface::blinkScan(const QString &address, quint16 protocolVersion,
                                      quint32 sequenceNumber)
{
    if (sequenceNumber == 0)
        sequenceNumber = SequenceNumberGenerator::instance().next();
    QByteArray datagram;
    if (protocolVersion == 1) {
        datagram = buildBlinkScanDatagram(sequenceNumber);
    } else if (protocolVersion == 2 || protocolVersion == 3) {
        sendPreambleIfSet(address);
        datagram = buildBlinkScan2Datagram(sequenceNumber, 0);
    } else {
        qCWarning(lcAccess).noquote() << QStringLiteral("Invalid Vyrex version %1").arg(protocolVersion);
        return 0;
    }
    return send(address, datagram) ? sequenceNumber : 0;
}

quint32 VyrexReadInterface::discoverPorts(const QString &address)
{
    const quint32 sequence = SequenceNumberGenerator::instance().next();
    const QByteArray datagram = buildDiscoverPortsDatagram(sequence);
    if (datagram.isEmpty() || !send(address, datagram))
        return 0;
    return sequence;
}

// ---------------------------------------------------------------------------
// Ping

quint32 VyrexReadInterface::ping(const QString &address, const QString &serialNumber)
{
    const quint64 serial = serialNumberFromString(serialNumber);
    if (serial == 0)
        return 0;
    const Hook track = [this, address, serialNumber](quint32 sequence) {
        pingRequests.insert(sequence, {address, serialNumber});
    };
    const Hook untrack = [this](quint32 sequence) { pingRequests.remove(sequence); };

    const int type = deviceDictionary->getDeviceType(serial);
    switch (type) {
    case DeviceDictionary::FIXTURE: {
        sendPreambleIfSet(address);
        const quint32 sequence = SequenceNumberGenerator::instance().next();
        const QByteArray datagram =
            buildEEReadDatagram(sequence, quint32(serial & 0xFFFFFFFF), kPingEepromAddress);
        auto *timer = newTimer(address, sequence, datagram, serialNumber, 0, kReadTimeoutMs);
        return sendTracked(timer, track, untrack) ? sequence : 0;
    }
    case DeviceDictionary::NVU:
    case DeviceDictionary::RDM_NVU:
    case DeviceDictionary::ETHERNET_FIXTURE:
    case DeviceDictionary::ETHERNET:
    case DeviceDictionary::KEYPAD:
        return discoverTracked(address, true, track, untrack);
    case DeviceDictionary::RDM_FIXTURE:
    case DeviceDictionary::WVK_DEVICE: {
        const quint32 sequence = SequenceNumberGenerator::instance().next();
        const QByteArray datagram =
            buildRdmGetDatagram(sequence, serialNumber, kPingRdmParameterId, QByteArray());
        auto *timer = newTimer(address, sequence, datagram, serialNumber, 0, kReadTimeoutMs);
        return sendTracked(timer, track, untrack) ? sequence : 0;
    }
    default:
        break;
    }
    // A node behind a supply port: its "serial" is the supply's address
    // without dots followed by the port number; it answers a blink scan.
    const QString key = QString(address).remove(QLatin1Char('.'));
    if (key.isEmpty() || !serialNumber.contains(key))
        return 0;
    sendPreambleIfSet(address);
    return sendLightDiscovery(address, track, untrack);
}

bool VyrexReadInterface::takePingAnswer(quint32 sequenceNumber, const QString &serialNumber,
                                        const QString &senderIp)
{
    QMutexLocker lock(&mutex);
    const auto it = pingRequests.constFind(sequenceNumber);
    if (it == pingRequests.constEnd())
        return false;
    // Serial texts are compared as numbers: a reply writes "A000001" for
    // the serial a user types as "0A000001".
    const quint64 asked = serialNumberFromString(it->serialNumber);
    if (asked == 0 || asked != serialNumberFromString(serialNumber)
        || !isExpectedSender(it->address, senderIp)) {
        return false;
    }
    pingRequests.erase(it);
    return true;
}

void VyrexReadInterface::dropPing(quint32 sequenceNumber)
{
    QMutexLocker lock(&mutex);
    pingRequests.remove(sequenceNumber);
}

void VyrexReadInterface::answerNodePing(quint32 sequenceNumber, const QString &senderIp,
                                        quint8 portNumber)
{
    PingRequest ping;
    {
        QMutexLocker lock(&mutex);
        const auto it = pingRequests.constFind(sequenceNumber);
        if (it == pingRequests.constEnd() || !isExpectedSender(it->address, senderIp))
            return;
        const QString key = QString(it->address).remove(QLatin1Char('.'))
                            + QString::number(portNumber);
        if (it->serialNumber != key)
            return;
        ping = *it;
        pingRequests.erase(it);
    }
    Q_EMIT signalPingReply(sequenceNumber, ping.address, ping.serialNumber);
}

// ---------------------------------------------------------------------------
// Discovery-family replies

void VyrexReadInterface::handleDiscoverReply(const QSharedPointer<const VyrexDiscoveryReply> &msg,
                                             const QString &senderIp, quint16)
{
    if (!msg)
        return;
    handleDiscoveryAnswer({msg->getSequenceNumber(), msg->getIpAddress(), msg->getSerialNumber(),
                           msg->getMacAddress(), msg->getVyrexVersion(), msg->getUniverse(),
                           msg->getVersionString(), msg->getIdString()},
                          senderIp);
}

void VyrexReadInterface::handleDiscoverReplyV3(
    const QSharedPointer<const VyrexDiscoveryReplyV3> &msg, const QString &senderIp, quint16)
{
    if (!msg)
        return;
    handleDiscoveryAnswer({msg->getSequenceNumber(), msg->getIpAddress(), msg->getSerialNumber(),
                           msg->getMacAddress(), msg->getVyrexVersion(), msg->getUniverse(),
                           msg->getVersionString(), msg->getIdString()},
                          senderIp);
}

void VyrexReadInterface::handleDiscoveryAnswer(const DiscoveryAnswer &answer,
                                               const QString &senderIp)
{
    if (serialNumberFromString(answer.serialNumber) == 0) {
        qCWarning(lcAccess).noquote() << QStringLiteral("Invalid serial number received in discovery reply");
        return;
    }
    Q_EMIT signalDiscoverReply(answer.sequenceNumber, answer.ipAddress, answer.serialNumber,
                               answer.macAddress, answer.vyrexVersion, answer.universe,
                               answer.versionString, answer.idString);
    if (takePingAnswer(answer.sequenceNumber, answer.serialNumber, senderIp))
        Q_EMIT signalPingReply(answer.sequenceNumber, answer.ipAddress, answer.serialNumber);
    completeDiscoveryPropertyRead(answer, senderIp);
}

void VyrexReadInterface::handleDiscoverPortsReply(
    const QSharedPointer<const VyrexDiscoverPortsReply> &msg, const QString &senderIp, quint16)
{
    if (!msg)
        return;
    const quint32 sequence = msg->getSequenceNumber();
    Q_EMIT signalDiscoverPortsReply(sequence, senderIp, msg->getPortTypes());
    Q_EMIT signalDiscoverPortsReply(sequence, senderIp, msg->getPortTypeCodes());
}

void VyrexReadInterface::handleBlinkScanSNReply(
    const QSharedPointer<const VyrexBlinkScanSNReply> &msg, const QString &senderIp, quint16)
{
    if (!msg)
        return;
    const QString serialText = msg->getSerialNumber();
    const quint64 serial = serialNumberFromString(serialText);
    if (serial == 0) {
        qCWarning(lcAccess).noquote() << QStringLiteral("Invalid serial number received in blink scan reply");
        return;
    }
    Q_EMIT signalDiscoverLightsReply(msg->getSequenceNumber(), senderIp, 0, 1, serialText,
                                     deviceDictionary->getDeviceName(serial), 0);
}

// Nodes without serial numbers: the reply's UDP source port names the port
// and stands in for a serial text.
void VyrexReadInterface::handleBlinkScanCAReply(
    const QSharedPointer<const VyrexBlinkScanCAReply> &msg, const QString &senderIp,
    quint16 senderPort)
{
    if (!msg)
        return;
    Q_EMIT signalDiscoverLightsReply(msg->getSequenceNumber(), senderIp, quint8(senderPort & 0xFF),
                                     quint32(msg->getCount1()) + msg->getCount2(),
                                     QString::number(senderPort), QStringLiteral("Parvic Node"), 0);
}

void VyrexReadInterface::handleBlinkScan2Reply(
    const QSharedPointer<const VyrexBlinkScan2Reply> &msg, const QString &senderIp, quint16)
{
    if (!msg)
        return;
    const quint32 sequence = msg->getSequenceNumber();
    const QList<VyrexBlinkScan2ReplyEntry> entries = msg->getEntries();
    for (const VyrexBlinkScan2ReplyEntry &entry : entries) {
        // Devices count ports from 1, the system from 0.
        const quint8 port = quint8(entry.getPortNumber() - 1);
        switch (entry.getType()) {
        case VyrexBlinkScan2ReplyEntry::Serial:
        case VyrexBlinkScan2ReplyEntry::WVK:
        case VyrexBlinkScan2ReplyEntry::RDM:
            Q_EMIT signalDiscoverLightsReply(sequence, senderIp, port, entry.getNodeCount(),
                                             entry.getSerialNumber(),
                                             deviceDictionary->getDeviceName(entry.getSerialValue()),
                                             entry.getEntryValue());
            break;
        case VyrexBlinkScan2ReplyEntry::CA:
            Q_EMIT signalDiscoverLightsReply(sequence, senderIp, port, entry.getNodeCount(),
                                             QStringLiteral("00000000"),
                                             QStringLiteral("Parvic Node"), 0);
            answerNodePing(sequence, senderIp, entry.getPortNumber());
            break;
        default:
            break;
        }
    }
    if (!msg->hasMoreReplies())
        Q_EMIT signalDiscoverLightsComplete(sequence, senderIp);
}

// ---------------------------------------------------------------------------
// Outstanding requests

// Registers the request's timer (and whatever track adds) and starts it
// before the datagram leaves, so that a reply handled in another thread
// always finds it and its start is handled before the reply. The datagram
// leaves outside the lock: a sender that waits for the socket (or loses its
// CPU meanwhile) holds up neither the replies nor the other senders. On a
// failed send both are removed again and the timer is released.
bool VyrexReadInterface::sendTracked(VyrexTimer *timer, const Hook &track, const Hook &untrack)
{
    const quint32 sequence = timer->getSequenceNumber();
    // Copies: once armed, the timer belongs to this object's thread, which
    // releases it when the request ends.
    const QString address = timer->getIpAddress();
    const QByteArray datagram = timer->getDatagram();
    connect(timer, &VyrexTimer::timeout, this, &VyrexReadInterface::handleReadTimeout);
    {
        QMutexLocker lock(&mutex);
        pendingReadTimers.insert(sequence, timer);
        if (track)
            track(sequence);
        if (ReadTrace::isOn())
            ReadTrace::open(sequence);
        armTimer(timer);
    }
    if (send(address, datagram)) {
        if (ReadTrace::isOn())
            ReadTrace::mark(sequence, ReadTrace::Sent);
        return true;
    }
    QMutexLocker lock(&mutex);
    if (untrack)
        untrack(sequence);
    // Still registered unless its time-out has already ended it.
    if (pendingReadTimers.value(sequence) == timer) {
        pendingReadTimers.remove(sequence);
        releaseTimer(timer);
    }
    return false;
}

// The time-outs of the requests' timers. Every timer lives in this object's
// thread (one made on another thread moves there at once) and its time-out
// is handled there, but the timers are not started one by one: each gets a
// deadline of its interval from now, and one clock timer of this object,
// armed for the earliest deadline, times out whatever fell due. A request
// made in another thread therefore posts nothing to this thread (unless its
// deadline is the earliest, which happens only when nothing else is
// waiting), and a reply that arrives in time only drops the deadline.
void VyrexReadInterface::armTimer(VyrexTimer *timer)
{
    if (timer->thread() != thread())
        timer->moveToThread(thread());
    QMutexLocker lock(&mutex);
    const qint64 deadline = clock()->now() + scaled(timer->interval());
    timeoutDeadlines.insert(timer, deadline);
    if (armedDeadline >= 0 && armedDeadline <= deadline)
        return;
    if (QThread::currentThread() == thread()) {
        rearmTimeouts();
    } else if (!rearmPosted) {
        rearmPosted = true;
        QMetaObject::invokeMethod(this, &VyrexReadInterface::rearmTimeouts, Qt::QueuedConnection);
    }
}

void VyrexReadInterface::restartTimer(VyrexTimer *timer)
{
    timer->setInterval(kReadTimeoutMs);
    armTimer(timer);
}

// A released timer's deadline goes; the clock timer may then fire once for
// nothing and is armed again for the next deadline. A timer released in this
// object's thread by a reply (every answered request) is deleted at once:
// deleting it later cost the thread an event and a wake-up per reply. One
// released from another thread, or while time-outs are handled, goes later.
void VyrexReadInterface::releaseTimer(VyrexTimer *timer)
{
    if (!timer)
        return;
    QMutexLocker lock(&mutex);
    timeoutDeadlines.remove(timer);
    if (QThread::currentThread() == thread() && firingTimeouts == 0 && timer->thread() == thread()) {
        delete timer;
        return;
    }
    lock.unlock();
    timer->disconnect(this);
    timer->deleteLater();
}

// In this object's thread: the clock timer waits for the earliest deadline.
void VyrexReadInterface::rearmTimeouts()
{
    QMutexLocker lock(&mutex);
    rearmPosted = false;
    if (timeoutDeadlines.isEmpty()) {
        armedDeadline = -1;
        timeoutTimer->stop();
        return;
    }
    armedDeadline = *std::min_element(timeoutDeadlines.cbegin(), timeoutDeadlines.cend());
    timeoutTimer->start(scheduleMsFor(armedDeadline - clock()->now()));
}

// The milliseconds of the schedule in which `realMs` of the clock's time
// pass (rounded up, so that the deadline has passed when it fires).
int VyrexReadInterface::scheduleMsFor(qint64 realMs) const
{
    const int perSecond = scaled(kMillisecondsPerSecond);
    if (realMs <= 0 || perSecond <= 0)
        return 0;
    return int((realMs * kMillisecondsPerSecond + perSecond - 1) / perSecond);
}

// Times out every timer whose deadline has passed, earliest first (by
// sequence number on a tie), each as its own timer would have; a handler
// may release or restart any of them meanwhile.
void VyrexReadInterface::fireDueTimeouts()
{
    struct Due
    {
        qint64 deadline;
        quint32 sequence;
        VyrexTimer *timer;
    };
    QList<Due> due;
    {
        QMutexLocker lock(&mutex);
        armedDeadline = -1;
        const qint64 now = clock()->now();
        for (auto it = timeoutDeadlines.cbegin(); it != timeoutDeadlines.cend(); ++it) {
            if (it.value() <= now)
                due.append({it.value(), it.key()->getSequenceNumber(), it.key()});
        }
    }
    std::sort(due.begin(), due.end(), [](const Due &a, const Due &b) {
        return a.deadline != b.deadline ? a.deadline < b.deadline : a.sequence < b.sequence;
    });
    ++firingTimeouts;
    for (const auto &[deadline, sequence, timer] : std::as_const(due)) {
        {
            QMutexLocker lock(&mutex);
            if (timeoutDeadlines.value(timer, -1) != deadline)
                continue; // released or restarted meanwhile
            timeoutDeadlines.remove(timer);
        }
        timer->handleTimeout();
    }
    --firingTimeouts;
    rearmTimeouts();
}

// The timer of a request, taken out of the table, when the reply comes from
// the address the request went to. A reply from elsewhere leaves the request
// waiting and is not taken (null).
VyrexTimer *VyrexReadInterface::takeTimerFrom(quint32 sequenceNumber, const QString &senderIp)
{
    QMutexLocker lock(&mutex);
    VyrexTimer *timer = pendingReadTimers.value(sequenceNumber);
    if (!timer)
        return nullptr;
    if (!isExpectedSender(timer->getIpAddress(), senderIp)) {
        qCDebug(lcAccess).noquote() << QStringLiteral("[ERROR][NW-PKT] %1, Read, reply from %2 ignored, "
                                             "the request went to %3")
                                  .arg(sequenceNumber)
                                  .arg(senderIp, timer->getIpAddress());
        return nullptr;
    }
    pendingReadTimers.remove(sequenceNumber);
    return timer;
}

bool VyrexReadInterface::isExpectedSender(const QString &requestAddress,
                                          const QString &senderIp) const
{
    // Nearly every reply comes from the very address asked, as text too:
    // that answer needs no parsing of addresses or of the interface's mask.
    if (requestAddress == senderIp)
        return true;
    if (isBroadcastDestination(requestAddress))
        return true;
    const QHostAddress asked(requestAddress);
    const QHostAddress sender(senderIp);
    if (asked.isNull() || sender.isNull())
        return requestAddress == senderIp;
    return asked.isEqual(sender, QHostAddress::ConvertV4MappedToIPv4);
}

// The destinations the network manager sends as a broadcast, and the
// current subnet's broadcast address: any device may answer those.
bool VyrexReadInterface::isBroadcastDestination(const QString &address) const
{
    if (address.isEmpty() || address == QLatin1String("255.255.255.255"))
        return true;
    if (!networkManager)
        return false;
    const QString current = networkManager->getCurrentNetworkInterface();
    if (current.isEmpty())
        return false;
    if (address == current)
        return true;
    const QString mask = networkManager->getNetworkInterfaces().value(current).value(
        QStringLiteral("sub_mask"));
    const QHostAddress local(current);
    const QHostAddress netmask(mask);
    const QHostAddress target(address);
    if (netmask.isNull() || target.isNull() || local.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    const quint32 broadcast = local.toIPv4Address() | ~netmask.toIPv4Address();
    return target.toIPv4Address() == broadcast;
}

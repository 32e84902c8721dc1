/*
 * Runs one discovery through a Qt state machine. Its four working states each send requests on
 * entry and restart one shared repeating timer, and handleTimeout() decides, per active state,
 * whether to move on or end the run. mDNS answers from the transport become entries of m_devices,
 * each with its own TCP socket. Replies on all sockets reach handleTCPReceived(), which picks a
 * handler by packet type and active state. The address-map phase fills m_drivers; the
 * serial-number and status phases then walk that list with m_currentIndex, one request outstanding
 * at a time, and either a reply or a time-out advances it.
 */
#include "corvointerface.h"

#include "corvoconstants.h"
#include "discoverdriverreply.h"
#include "discoverdrivers.h"
#include "discoverylog.h"
#include "discoverytransport.h"
#include "dnsconstants.h"
#include "dnsheader.h"
#include "dnsquery.h"
#include "dnsserviceanswer.h"
#include "driverstatusreadreply.h"
#include "networkmanagertransport.h"
#include "readdriverpacket.h"

#include <QDataStream>
#include <QDebug>
#include <QFinalState>
#include <QMutexLocker>
#include <QState>
#include <QStateMachine>
#include <QTimer>

namespace {
// The channel number is appended to this prefix, so channel 7 gives "DALI Ballast 7".
const QString kDriverNamePrefix = QStringLiteral("DALI Ballast ");
// serialNumberText() compares a reply's serial-number value with this marker to choose the
// place-based name.
constexpr qint64 kSerialNumberNotSet = -1;   // all 64 bits set

quint16 boxNumberOf(const QString &boxNumber)
{
    // toUInt() gives 0 for empty or non-numeric text, and the cast keeps only the low 16 bits, so
    // "70000" becomes 4464.
    return static_cast<quint16>(boxNumber.toUInt());
}
} // namespace

CorvoInterface::CorvoInterface(QObject *parent) : CorvoInterface(NetworkManagerTransport::instance(), parent)
{
}

CorvoInterface::CorvoInterface(DiscoveryTransport *transport, QObject *parent)
    : QObject(parent),
      m_transport(transport),
      m_phaseTimeoutMs(Corvo::kPhaseTimeoutMs),
      m_connectTimeoutMs(Corvo::kConnectTimeoutMs)
{
    // The states must exist before start() can set the initial one.
    buildStateMachine();
    m_timer = new QTimer(this);
    // The timer repeats: handleAddressMapReply() calls start() again without touching the
    // interval, and each phase leaves only through leaveState(), which stops it.
    m_timer->setSingleShot(false);
    connect(m_timer, &QTimer::timeout, this, &CorvoInterface::handleTimeout);
    // Without a transport no answer can arrive, so the device phase simply times out and the run
    // terminates.
    if (m_transport)
        connect(m_transport, &DiscoveryTransport::dnsMessageReceived, this,
                &CorvoInterface::handleDNSMessageReceived);
}

CorvoInterface::~CorvoInterface() = default;

void CorvoInterface::buildStateMachine()
{
    m_machine = new QStateMachine(this);
    // The states are created without a parent; addState() hands them to the machine.
    m_discoverDevice = new QState();
    m_discoverDrivers = new QState();
    m_readSerialNumberDrivers = new QState();
    m_readDrivers = new QState();
    m_finished = new QFinalState();
    for (QAbstractState *state : {static_cast<QAbstractState *>(m_discoverDevice),
                                  static_cast<QAbstractState *>(m_discoverDrivers),
                                  static_cast<QAbstractState *>(m_readSerialNumberDrivers),
                                  static_cast<QAbstractState *>(m_readDrivers),
                                  static_cast<QAbstractState *>(m_finished)})
        m_machine->addState(state);

    // Each working state has one forward transition and one to Finished. A transition signal
    // emitted while another state is active changes nothing, because only the transitions of
    // active states are evaluated.
    m_discoverDevice->addTransition(this, &CorvoInterface::signalStartDriverDiscovery, m_discoverDrivers);
    m_discoverDevice->addTransition(this, &CorvoInterface::signalTerminate, m_finished);
    m_discoverDrivers->addTransition(this, &CorvoInterface::signalReadDriversSerialNumber,
                                     m_readSerialNumberDrivers);
    m_discoverDrivers->addTransition(this, &CorvoInterface::signalTerminate, m_finished);
    m_readSerialNumberDrivers->addTransition(this, &CorvoInterface::signalReadFromDrivers, m_readDrivers);
    m_readSerialNumberDrivers->addTransition(this, &CorvoInterface::signalTerminate, m_finished);
    m_readDrivers->addTransition(this, &CorvoInterface::signalTerminate, m_finished);

    connect(m_discoverDevice, &QState::entered, this, &CorvoInterface::handleEnterDiscoverDeviceState);
    connect(m_discoverDrivers, &QState::entered, this, &CorvoInterface::handleEnterDiscoverDriversState);
    connect(m_readSerialNumberDrivers, &QState::entered, this,
            &CorvoInterface::handleEnterReadSerialNumberDriversState);
    connect(m_readDrivers, &QState::entered, this, &CorvoInterface::handleEnterReadDriversState);
    connect(m_finished, &QFinalState::entered, this, &CorvoInterface::handleFinishState);
}

void CorvoInterface::start(bool readDrivers)
{
    // A second call during a run is ignored, so the flag cannot change halfway through.
    if (m_machine->isRunning())
        return;
    m_readDriversFlag = readDrivers;
    m_machine->setInitialState(m_discoverDevice);
    m_machine->start();
}

void CorvoInterface::setTimeouts(int phaseTimeoutMs, int connectTimeoutMs)
{
    // The new values take effect at the next restartTimer() call and for sockets created
    // afterwards.
    m_phaseTimeoutMs = phaseTimeoutMs;
    m_connectTimeoutMs = connectTimeoutMs;
}

void CorvoInterface::restartTimer()
{
    // The interval is set again on every restart so that a changed phase time-out is picked up.
    m_timer->setInterval(m_phaseTimeoutMs);
    m_timer->start();
}

// The timer is stopped before a transition so that a time-out cannot fire
// between the decision to leave a phase and the entry into the next one; every
// working state starts it again on entry.
void CorvoInterface::leaveState(void (CorvoInterface::*transitionSignal)())
{
    m_timer->stop();
    Q_EMIT(this->*transitionSignal)();
}

// ---- Device phase ----------------------------------------------------------

void CorvoInterface::handleEnterDiscoverDeviceState()
{
    // If there is no transport or the send fails, the timer still starts, so the phase ends by
    // time-out.
    const bool sent = m_transport && m_transport->sendMdnsQuery(DnsQuery().toByteArray());
    if (!sent)
        qCDebug(lcDiscovery) << "[CorvoInterface] mDNS question not sent";
    restartTimer();
}

bool CorvoInterface::isServiceAnswer(const QByteArray &datagram)
{
    QDataStream stream(datagram);
    stream.setByteOrder(QDataStream::BigEndian);
    DnsHeader header;
    header.read(stream);
    // The flags must match exactly, so an answer carrying any other flag bit is rejected, as is
    // one with questions or a different answer count.
    return header.flags() == Dns::kAuthoritativeResponseFlags && header.questionCount() == 0
           && header.answerCount() == Dns::kServiceAnswerCount;
}

CorvoDevice CorvoInterface::deviceFromAnswer(const QString &address, const QHash<QString, QString> &values)
{
    CorvoDevice device;
    device.address = address;
    // Name and serial number go only into their fields. Port and box number go into their fields
    // and into properties too, and every other key goes into properties alone.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.key() == QLatin1String(DnsServiceAnswer::kNameKey)) {
            device.name = it.value();
            continue;
        }
        if (it.key() == QLatin1String(DnsServiceAnswer::kSerialNumberKey)) {
            device.serialNumber = it.value();
            continue;
        }
        if (it.key() == QLatin1String(DnsServiceAnswer::kPortKey))
            device.port = it.value();
        else if (it.key() == QLatin1String(DnsServiceAnswer::kBoxNumberKey))
            device.boxNumber = it.value();
        device.properties.insert(it.key(), it.value());
    }
    return device;
}

void CorvoInterface::connectDevice(CorvoDevice &device)
{
    // Each device gets a fresh socket; driverFor() later copies this shared pointer into each of
    // its drivers.
    device.socket = QSharedPointer<TCPSocket>::create();
    device.socket->setConnectTimeout(m_connectTimeoutMs);
    // Port text that is empty or not a number converts to 0.
    device.socket->connectToHost(device.address, device.port.toULongLong());
}

void CorvoInterface::handleDNSMessageReceived(const QByteArray &datagram, const QString &returnAddress, ushort)
{
    // Answers that arrive outside the device phase are dropped.
    if (!m_discoverDevice->active() || !isServiceAnswer(datagram))
        return;
    CorvoDevice device = deviceFromAnswer(returnAddress, DnsServiceAnswer(datagram, Dns::kHeaderSize).values());
    // The first answer from an address wins. An answer without a serial number is dropped before
    // any connection is made.
    if (m_devices.contains(device.address) || device.serialNumber.isEmpty())
        return;
    connectDevice(device);
    // The map keeps its own copy of the device, but the socket behind the shared pointer is the
    // same one.
    m_devices.insert(device.address, device);
    Q_EMIT signalDiscoveredDaliDevice(device.address, device.port, device.name, device.serialNumber,
                                    device.properties);
}

// ---- Driver phase ----------------------------------------------------------

bool CorvoInterface::sendAddressMapRequest(const CorvoDevice &device, quint8 firstChannel, quint8 lastChannel)
{
    DiscoverDrivers request(Corvo::kRequestHeaderByte6, boxNumberOf(device.boxNumber), firstChannel, lastChannel,
                            Corvo::kAddressMapSubcommand);
    if (!device.socket->send(request.toByteArray()))
        return false;
    // The range is recorded only after a successful send, so the follow-up rule in
    // handleAddressMapReply() compares against a request that actually went out.
    m_requestedFirstChannel.insert(device.address, firstChannel);
    return true;
}

void CorvoInterface::handleEnterDiscoverDriversState()
{
    for (const CorvoDevice &device : std::as_const(m_devices)) {
        // Every device's socket feeds this one slot. UniqueConnection keeps a socket from being
        // connected twice when the phase is entered again.
        connect(device.socket.data(), &TCPSocket::messageReceived, this, &CorvoInterface::handleTCPReceived,
                Qt::UniqueConnection);
        sendAddressMapRequest(device, Corvo::kFirstChannel, Corvo::kFirstRangeLastChannel);
    }
    restartTimer();
}

bool CorvoInterface::hasDriver(const QString &address, quint8 channel) const
{
    // A linear search over all drivers recorded so far.
    for (const CorvoDriver &driver : m_drivers) {
        if (driver.address == address && driver.channel == channel)
            return true;
    }
    return false;
}

CorvoDriver CorvoInterface::driverFor(const CorvoDevice &device, quint8 channel, quint8 daliAddress)
{
    CorvoDriver driver;
    driver.name = kDriverNamePrefix + QString::number(channel);
    driver.address = device.address;
    driver.port = device.port;
    driver.boxNumber = device.boxNumber;
    // The driver shares the device's connection, and later requests for it go through this socket.
    driver.socket = device.socket;
    driver.channel = channel;
    driver.daliAddress = daliAddress;
    return driver;
}

// Drivers are recorded in ascending channel order, once per device and
// channel. A reply leads to the range after its last channel only when that
// range starts beyond the one last asked of the device: the first channel of
// every request rises, so a device (or a repeated reply) cannot keep the phase
// going for ever.
void CorvoInterface::handleAddressMapReply(const QByteArray &datagram, const QString &returnAddress)
{
    const DiscoverDriverReply reply(datagram);
    const auto device = m_devices.constFind(returnAddress);
    // Replies that are not OK, come from an unknown address, or carry another subcommand add
    // nothing and request nothing more.
    if (reply.status() != Corvo::kReplyStatusOk || device == m_devices.constEnd()
        || reply.subcommand() != Corvo::kAddressMapSubcommand)
        return;
    const QMap<quint8, quint8> addressMap = reply.addressMap();
    for (auto it = addressMap.cbegin(); it != addressMap.cend(); ++it) {
        // Channels already recorded, for example from a repeated reply, are skipped.
        if (!hasDriver(returnAddress, it.key()))
            m_drivers.append(driverFor(*device, it.key(), it.value()));
    }
    const quint8 lastChannel = reply.lastChannel();
    // Worked example: after asking for 1-64, a reply ending at 64 leads to 65-128. A reply ending
    // at 128 leads to 129-192, and 192 leads to 193-198. A reply ending at 198 stops the sequence.
    // So does a stale reply ending at 64 once 65 has been asked.
    if (lastChannel >= Corvo::kLastChannel || lastChannel < m_requestedFirstChannel.value(returnAddress))
        return;
    const quint8 nextLast = static_cast<quint8>(
        qMin(int(lastChannel) + Corvo::kChannelsPerRequest, int(Corvo::kLastChannel)));
    if (sendAddressMapRequest(*device, static_cast<quint8>(lastChannel + 1), nextLast))
        m_timer->start();
}

// ---- Serial-number phase ---------------------------------------------------

void CorvoInterface::sendSerialNumberRequest(const CorvoDriver &driver)
{
    // The first and last channels are equal, so the request covers exactly this driver's channel.
    DiscoverDrivers request(Corvo::kRequestHeaderByte6, boxNumberOf(driver.boxNumber), driver.channel,
                            driver.channel, Corvo::kSerialNumberSubcommand);
    driver.socket->send(request.toByteArray());
}

void CorvoInterface::handleEnterReadSerialNumberDriversState()
{
    // This phase is entered only when m_drivers is non-empty; the index starts again from the
    // first driver.
    restartTimer();
    m_currentIndex = 0;
    if (!m_drivers.isEmpty())
        sendSerialNumberRequest(m_drivers.first());
}

QString CorvoInterface::serialNumberText(const CorvoDriver &driver, qint64 serialNumber)
{
    // A driver without a serial number of its own is named by its place.
    if (serialNumber == kSerialNumberNotSet)
        return driver.boxNumber + QString::number(driver.daliAddress) + QString::number(driver.channel);
    return QString::number(static_cast<quint64>(serialNumber));
}

// A reply for another channel or from another device (a late answer to an
// earlier request) is ignored: the current driver's own reply may still come,
// and otherwise its time-out reports it as failed.
void CorvoInterface::handleSerialNumberReply(const QByteArray &datagram, const QString &returnAddress)
{
    const DiscoverDriverReply reply(datagram);
    if (reply.status() != Corvo::kReplyStatusOk || !m_devices.contains(returnAddress)
        || m_currentIndex >= m_drivers.size())
        return;
    // A reference, so the serial number stays in m_drivers, where the status phase and
    // reportFailedRead() read it.
    CorvoDriver &driver = m_drivers[m_currentIndex];
    const QMap<quint8, qint64> serialNumbers = reply.serialNumbers();
    // The lowest channel in the reply must be the current driver's channel.
    if (returnAddress != driver.address || serialNumbers.isEmpty()
        || serialNumbers.firstKey() != driver.channel)
        return;
    driver.serialNumber = serialNumberText(driver, serialNumbers.first());
    Q_EMIT signalDriverDiscovered(returnAddress, driver.name, driver.daliAddress, driver.serialNumber);
    moveOnToNextSerialNumber();
}

void CorvoInterface::moveOnToNextSerialNumber()
{
    // Each request gets a full period; the timer restarts only after the next request has been
    // sent.
    if (m_currentIndex + 1 < m_drivers.size()) {
        ++m_currentIndex;
        sendSerialNumberRequest(m_drivers.at(m_currentIndex));
        restartTimer();
        return;
    }
    // Also after a failed read of the last driver: the status of every driver
    // is still read.
    leaveState(&CorvoInterface::signalReadFromDrivers);
}

// ---- Status phase ----------------------------------------------------------

void CorvoInterface::sendStatusRequest(const CorvoDriver &driver)
{
    ReadDriverPacket request(Corvo::kRequestHeaderByte6, boxNumberOf(driver.boxNumber), driver.channel,
                             driver.channel);
    driver.socket->send(request.toByteArray());
}

void CorvoInterface::handleEnterReadDriversState()
{
    // As in the serial-number phase, the list is non-empty here and the walk restarts at the first
    // driver.
    restartTimer();
    m_currentIndex = 0;
    if (!m_drivers.isEmpty())
        sendStatusRequest(m_drivers.first());
}

QHash<QString, QString> CorvoInterface::statusTable(const CorvoDriver &driver, quint8 driverStatus)
{
    const QString daliAddress = QString::number(driver.daliAddress);
    // Worked example: a status of 0x05 gives Ballast Status BAD, Lamp Failure NO and Lamp Status
    // ON.
    return {
        {QStringLiteral("Ballast Status"),
         (driverStatus & Corvo::kBallastFailedBit) ? QStringLiteral("BAD") : QStringLiteral("OK")},
        {QStringLiteral("Lamp Failure"),
         (driverStatus & Corvo::kLampFailureBit) ? QStringLiteral("YES") : QStringLiteral("NO")},
        {QStringLiteral("Lamp Status"),
         (driverStatus & Corvo::kLampOnBit) ? QStringLiteral("ON") : QStringLiteral("OFF")},
        {QStringLiteral("DALI address"), daliAddress},
        {QStringLiteral("DMX Address"), daliAddress},
        {QStringLiteral("Channel number"), QString::number(driver.channel)},
    };
}

void CorvoInterface::handleStatusReply(const QByteArray &datagram, const QString &returnAddress)
{
    const DriverStatusReadReply reply(datagram);
    // Guards the index before the current driver is read.
    if (m_currentIndex >= m_drivers.size())
        return;
    const CorvoDriver &driver = m_drivers.at(m_currentIndex);
    // A reply is matched by command, subcommand, sender and channel; no status byte is tested
    // here.
    if (reply.command() != Corvo::kReadDriverCommand || reply.subcommand() != Corvo::kReadDriverSubcommand
        || returnAddress != driver.address || reply.channel() != driver.channel)
        return;
    qCDebug(lcDiscovery) << "Reading status for index " << driver.channel << "num " << m_currentIndex;
    Q_EMIT signalReadDriverStatus(returnAddress, driver.serialNumber, statusTable(driver, reply.driverStatus()));
    moveOnToNextStatus();
}

void CorvoInterface::moveOnToNextStatus()
{
    if (m_currentIndex + 1 < m_drivers.size()) {
        ++m_currentIndex;
        sendStatusRequest(m_drivers.at(m_currentIndex));
        restartTimer();
        return;
    }
    leaveState(&CorvoInterface::signalTerminate);
}

// ---- Replies, time-outs, end -----------------------------------------------

void CorvoInterface::handleTCPReceived(const QByteArray &datagram, const QString &returnAddress, ushort)
{
    // The lock is held for the whole dispatch. Because the mutex is recursive, a nested call on
    // the same thread does not block.
    QMutexLocker locker(&m_mutex);
    // The packet type sits at offset 2, so at least three bytes are needed to read it.
    if (datagram.size() <= Corvo::kPacketTypeOffset)
        return;
    const auto packetType = static_cast<quint8>(datagram.at(Corvo::kPacketTypeOffset));
    // The same reply type serves two phases, and the active state decides which handler reads it.
    if (packetType == Corvo::kDiscoverDriverReplyType && m_discoverDrivers->active())
        handleAddressMapReply(datagram, returnAddress);
    else if (packetType == Corvo::kDiscoverDriverReplyType && m_readSerialNumberDrivers->active())
        handleSerialNumberReply(datagram, returnAddress);
    else if (packetType == Corvo::kDriverStatusReadReplyType && m_readDrivers->active())
        handleStatusReply(datagram, returnAddress);
}

void CorvoInterface::reportFailedRead(const char *what)
{
    // Callers check m_currentIndex < m_drivers.size() first.
    const CorvoDriver &driver = m_drivers.at(m_currentIndex);
    qCDebug(lcDiscovery) << what << driver.channel << "on " << driver.address;
    // The serial number is empty if this driver's serial-number read also failed.
    Q_EMIT signalReadFailed(driver.address, driver.serialNumber, driver.daliAddress);
}

void CorvoInterface::handleTimeout()
{
    if (m_discoverDevice->active()) {
        // Moves to the driver phase only when a device was found and drivers were asked for;
        // otherwise the run ends.
        if (!m_devices.isEmpty() && m_readDriversFlag)
            leaveState(&CorvoInterface::signalStartDriverDiscovery);
        else
            leaveState(&CorvoInterface::signalTerminate);
    } else if (m_discoverDrivers->active()) {
        if (!m_drivers.isEmpty())
            leaveState(&CorvoInterface::signalReadDriversSerialNumber);
        else
            leaveState(&CorvoInterface::signalTerminate);
    } else if (m_readSerialNumberDrivers->active() && m_currentIndex < m_drivers.size()) {
        reportFailedRead("Read serial failed for ");
        moveOnToNextSerialNumber();
    } else if (m_readDrivers->active() && m_currentIndex < m_drivers.size()) {
        reportFailedRead("Read state failed for ");
        moveOnToNextStatus();
    }
}

void CorvoInterface::handleFinishState()
{
    m_timer->stop();
    // Stopping the timer and the machine leaves nothing pending after finished() is emitted.
    m_machine->stop();
    Q_EMIT finished();
}

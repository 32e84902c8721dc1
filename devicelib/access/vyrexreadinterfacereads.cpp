/*
 * Reads device properties for the read interface and turns the replies into display values. A read
 * resolves the property name to a token and a list of device addresses, then takes one of three
 * paths: it sends a request datagram tracked by a VyrexTimer, it waits for a discovery reply, or
 * it answers at once from a static value. Reply and time-out handlers take the pending timer for
 * the sequence number while holding mutex, then call reportReadValue or reportReadFailure, which
 * map the raw address and value to a property name and text and emit the signals. A fixture
 * property that spans several EEPROM addresses is read one address per datagram, and
 * multiByteReads carries the partial value from each reply to the next request. Property-name
 * lists are built from the device dictionary and narrowed by the lists stored with
 * setAdditionalProperties.
 */
#include "vyrexreadinterface.h"

#include "accesslog.h"
#include "devicedictionary.h"
#include "propertymapper.h"
#include "readtrace.h"
#include "sequencenumbergenerator.h"
#include "vyrexmessageprocessor.h"
#include "vyrexidentifier.h"
#include "vyrexrequestbuilders.h"
#include "vyrextimer.h"

#include <QDebug>
#include <QMutexLocker>

#include <algorithm>

// Property reads of the read interface: choosing the request by device
// type, the multi-byte EEPROM chain, the reads answered by a discovery reply
// or by a static value, the reply handlers, the turning of raw values into
// display texts, and the property-name lists.

namespace {

// reportReadValue compares the dictionary's token with this text; on a match it does no name
// lookup or value conversion and emits the reply with an empty name.
const QString kUnknownToken = QStringLiteral("Unknown Token");
// Any token containing this text makes readProperty skip both the request and the discovery path
// and go straight to readStaticValue.
const QString kUnsupportedProperty = QStringLiteral("Unsupported Property");
// displayNamesOf drops every display name that contains this text and logs a warning for it.
const QString kUnsupportedToken = QStringLiteral("Unsupported Token");
// This and the IP address token are the only tokens that readByDiscovery answers from a discovery
// reply; completeDiscoveryPropertyRead returns the reply's idString for this one and its ipAddress
// for the other.
const QString kDeviceNameToken = QStringLiteral("DEVICE_NAME");
const QString kIpAddressToken = QStringLiteral("IPV4_IP_ADDRESS");
// reportDeviceInfo passes the footprint number through this token's display mapping to get the LED
// chemistry text.
const QString kFootprintToken = QStringLiteral("RDM_DMX_FOOTPRINT");
const QString kStartupColors = QStringLiteral("Startup Colors");
// The trailing space lets "Startup Channel " + 1 become "Startup Channel 1", and reportReadValue
// also searches for this text, ignoring case, to recognise the per-channel names.
const QString kStartupChannel = QStringLiteral("Startup Channel ");
const QString kDeviceInfo = QStringLiteral("Device Info");
const QString kDeviceModelDescription = QStringLiteral("Device Model Description");
const QString kLedChemistry = QStringLiteral("LED Chemistry");
const QString kFirmwareVersion = QStringLiteral("Firmware Version");
const QString kPeltoMarker = QStringLiteral("Pelto");
// reportDeviceInfo splits the product code on this marker and takes the text after the first
// occurrence; for example "AB-F.3" splits into "AB-" and "3".
const QString kFootprintMarker = QStringLiteral("F.");
// An RDM reply whose source UID equals this text, compared ignoring case, is treated as no answer.
const QString kNoRdmSource = QStringLiteral("000000000000");
constexpr int kStartupColorChannels = 4;
// The target range of scaleStartupChannel is 0 to kFullScale, so a device maximum equal to it
// needs no scaling.
constexpr quint32 kFullScale = 255;
// firmwareVersionText pads the SFT number with zeros to this width; for example 1234 becomes
// "001234".
constexpr int kSftNumberWidth = 6;

QString noMetaDataLine(const QString &token)
{
    return QStringLiteral("[ERROR][INTERNAL] %1, No meta data is available about this property")
        .arg(token);
}

// The Ethernet group decides which request buildPropertyRequest builds, and whether readProperty
// may fall back to a discovery when the token has no addresses.
bool isEthernetDeviceType(int type)
{
    return type == DeviceDictionary::NVU || type == DeviceDictionary::ETHERNET_FIXTURE
           || type == DeviceDictionary::ETHERNET || type == DeviceDictionary::KEYPAD;
}

// Both types get an RDM GET datagram from buildPropertyRequest and from buildRawRequest.
bool isRdmDeviceType(int type)
{
    return type == DeviceDictionary::RDM_FIXTURE || type == DeviceDictionary::WVK_DEVICE;
}

} // namespace

// ---------------------------------------------------------------------------
// Requests

QByteArray VyrexReadInterface::buildPropertyRequest(int deviceType, quint32 sequence,
                                                    quint64 serial, const QString &serialText,
                                                    const QString &token, quint16 address)
{
    // A fixture's EEPROM read carries only the low 32 bits of the serial; for example a serial of
    // 0x100000005 is sent as 5.
    if (deviceType == DeviceDictionary::FIXTURE)
        return buildEEReadDatagram(sequence, quint32(serial & 0xFFFFFFFF), address);
    if (isEthernetDeviceType(deviceType)) {
        // On Ethernet types, RDM tokens go out as an RDM GET with no parameter data, and every
        // other token goes out as a plain GET.
        if (propertyMapper->isRdmToken(token))
            return buildRdmGetDatagram(sequence, serialText, address, QByteArray());
        return buildGetDatagram(sequence, address);
    }
    if (isRdmDeviceType(deviceType))
        return buildRdmGetDatagram(sequence, serialText, address, QByteArray());
    if (deviceType == DeviceDictionary::RDM_NVU)
        return buildGetDatagram(sequence, address);
    // Other device types get an empty datagram, so readByRequest sends nothing and returns 0.
    return {};
}

// Builds the datagram for an explicit address. parameterData only reaches RDM GETs, Ethernet types
// always get a plain GET here, and RDM_NVU gets an RDM GET rather than the plain GET that
// buildPropertyRequest gives it.
QByteArray VyrexReadInterface::buildRawRequest(int deviceType, quint32 sequence, quint64 serial,
                                               const QString &serialText, quint16 address,
                                               const QByteArray &parameterData)
{
    if (deviceType == DeviceDictionary::FIXTURE)
        return buildEEReadDatagram(sequence, quint32(serial & 0xFFFFFFFF), address);
    if (isEthernetDeviceType(deviceType))
        return buildGetDatagram(sequence, address);
    if (isRdmDeviceType(deviceType) || deviceType == DeviceDictionary::RDM_NVU)
        return buildRdmGetDatagram(sequence, serialText, address, parameterData);
    return {};
}

// Returns the sequence number the result will be reported under, or 0 when nothing could be
// started. The paths are tried in this order: a request when the token is supported and has
// addresses, then a discovery for Ethernet types, then a static value.
quint32 VyrexReadInterface::readProperty(const QString &address, const QString &serialNumber,
                                         const QString &propertyName)
{
    const quint64 serial = serialNumberFromString(serialNumber);
    // A serial text that parses to 0 ends the read with 0 and emits no signal.
    if (serial == 0)
        return 0;
    const QString token = readTokenOf(serial, propertyName);
    const QList<quint16> addresses = deviceDictionary->getReadAddresses(serial, token);
    const int type = deviceDictionary->getDeviceType(serial);
    const bool supported = !token.contains(kUnsupportedProperty);

    if (supported && !addresses.isEmpty())
        return readByRequest(address, serial, serialNumber, token, addresses);
    if (supported && isEthernetDeviceType(type)) {
        const quint32 sequence = readByDiscovery(address, serialNumber, token);
        // If the discovery could not be started (it returns 0), the read falls through to the
        // static-value path.
        if (sequence != 0)
            return sequence;
    }
    return readStaticValue(address, serial, serialNumber, propertyName, token);
}

// The token a property read of that device asks for: the device's tokens,
// its variants' and its static values' are the candidates.
QString VyrexReadInterface::readTokenOf(quint64 serial, const QString &propertyName) const
{
    const QStringList candidates = deviceDictionary->getTokenNames(serial)
                                   + deviceDictionary->getAllVariantTokenNames(serial)
                                   + deviceDictionary->getStaticValueNames(serial);
    return propertyMapper->getTokenName(propertyName, candidates);
}

// Returns the time budget in milliseconds for one readProperty call. With addresses, each datagram
// may be sent kReadRetries + 1 times; for example, if scaled(kReadTimeoutMs) gave 500 and
// kReadRetries were 2, one datagram would get 1500 and a three-address fixture chain 4500.
// Non-fixtures count one datagram, because readByRequest sends only the first address.
int VyrexReadInterface::readScheduleMs(const QString &serialNumber, const QString &propertyName) const
{
    const quint64 serial = serialNumberFromString(serialNumber);
    const int perDatagram = scaled(kReadTimeoutMs) * (kReadRetries + 1);
    if (serial == 0)
        return perDatagram;
    const QString token = readTokenOf(serial, propertyName);
    const qsizetype addresses = deviceDictionary->getReadAddresses(serial, token).size();
    // With no addresses the read can only be answered by a discovery, so the budget is at least
    // the discovery time-out.
    if (addresses == 0)
        return std::max(perDatagram, scaled(kDiscoveryReadTimeoutMs));
    const bool chained = deviceDictionary->getDeviceType(serial) == DeviceDictionary::FIXTURE;
    return perDatagram * int(chained ? addresses : 1);
}

// A read by request: one datagram for the first address of the sorted list,
// resent by its timer. A fixture's multi-byte property continues as a chain.
quint32 VyrexReadInterface::readByRequest(const QString &address, quint64 serial,
                                          const QString &serialText, const QString &token,
                                          QList<quint16> addresses)
{
    const quint32 sequence = SequenceNumberGenerator::instance().next();
    const int type = deviceDictionary->getDeviceType(serial);
    const bool fixture = type == DeviceDictionary::FIXTURE;
    // Fixtures sort descending, so first() is the highest address and holds the most significant
    // byte. Other types sort ascending and only the lowest address is asked. For example, {0x10,
    // 0x12, 0x11} becomes 0x12, 0x11, 0x10 for a fixture.
    if (fixture)
        std::sort(addresses.begin(), addresses.end(), std::greater<quint16>());
    else
        std::sort(addresses.begin(), addresses.end());

    // The chain entry must exist before the datagram leaves, because handleEEReadReply looks it up
    // by sequence number; it starts with a value of 0.
    const bool multiByte = fixture && addresses.size() >= 2;
    if (multiByte) {
        QMutexLocker lock(&mutex);
        // If the sequence number is already present, the older entry is kept and only a warning is
        // logged.
        if (multiByteReads.contains(sequence))
            qCWarning(lcAccess).noquote()
                << QStringLiteral("This sequence number already has a multi-byte token read entry");
        else
            multiByteReads.insert(sequence, {addresses, 0});
    }
    // Fixtures get the preamble before the request datagram.
    if (fixture)
        sendPreambleIfSet(address);

    const QByteArray datagram =
        buildPropertyRequest(type, sequence, serial, serialText, token, addresses.first());
    bool sent = false;
    if (!datagram.isEmpty()) {
        // The timer keeps the first address so that a reply or time-out can be reported against
        // the property's address.
        auto *timer = newTimer(address, sequence, datagram, serialText, addresses.first(), kReadTimeoutMs);
        timer->setRetriesLeft(kReadRetries);
        sent = sendTracked(timer);
    }
    // If nothing was sent, the chain entry is removed so that no reply can find a stale entry, and
    // the caller gets 0.
    if (!sent && multiByte) {
        QMutexLocker lock(&mutex);
        multiByteReads.remove(sequence);
    }
    return sent ? sequence : 0;
}

// Device Name and IP Address of an Ethernet device come with its discovery
// reply. Other properties without addresses only send the discovery.
quint32 VyrexReadInterface::readByDiscovery(const QString &address, const QString &serialText,
                                            const QString &token)
{
    // For other tokens only the discovery is sent and its sequence number returned; no reply or
    // failure for the property is tracked.
    if (token != kDeviceNameToken && token != kIpAddressToken)
        return discover(address, true);

    // Registered (and its time-out started) just before the Discovery
    // leaves, once the sequence number is known.
    const Hook track = [this, address, serialText, token](quint32 sequence) {
        auto *timer = newTimer(address, sequence, QByteArray(), serialText, 0, kDiscoveryReadTimeoutMs);
        connect(timer, &VyrexTimer::timeout, this,
                &VyrexReadInterface::handlePendingReadPropertyTimeout);
        // Both maps are keyed by the discovery's sequence number. completeDiscoveryPropertyRead
        // needs both entries, and the time-out handler reads the token's presence as "still
        // unanswered".
        discoveryReadTimers.insert(sequence, timer);
        discoveryPropertyReads.insert(sequence, token);
        armTimer(timer);
    };
    // The counterpart of track: it removes both entries and releases the timer.
    const Hook untrack = [this](quint32 sequence) {
        releaseTimer(discoveryReadTimers.take(sequence));
        discoveryPropertyReads.remove(sequence);
    };
    return discoverTracked(address, true, track, untrack);
}

// Always logs the no-meta-data line and emits its reply or failure before returning. A directly
// connected listener therefore sees the signal before the caller receives the sequence number. The
// raw-address argument is empty because no address was read.
quint32 VyrexReadInterface::readStaticValue(const QString &address, quint64 serial,
                                            const QString &serialText,
                                            const QString &propertyName, const QString &token)
{
    qCWarning(lcAccess).noquote() << noMetaDataLine(token);
    const quint32 sequence = SequenceNumberGenerator::instance().next();
    if (deviceDictionary->hasStaticValue(token, serial)) {
        // The static value is numeric; it is turned into text before the token's display mapping
        // is applied.
        const QString value = QString::number(deviceDictionary->getStaticValue(token, serial));
        Q_EMIT signalReadReply(sequence, address, serialText, propertyName, QString(),
                               propertyMapper->toDisplayValueByToken(token, value));
    } else {
        Q_EMIT signalReadFailed(sequence, address, serialText, propertyName, QString(),
                                QStringLiteral(""));
    }
    return sequence;
}

// Reads an explicit address with optional RDM parameter data. The result comes back through the
// same reply handlers, and the raw reply is emitted for it like any other read.
quint32 VyrexReadInterface::readRaw(const QString &address, const QString &serialNumber,
                                    quint16 rawAddress, const QByteArray &parameterData)
{
    const quint32 sequence = SequenceNumberGenerator::instance().next();
    const quint64 serial = serialNumberFromString(serialNumber);
    if (serial == 0)
        return 0;
    const int type = deviceDictionary->getDeviceType(serial);
    if (type == DeviceDictionary::FIXTURE)
        sendPreambleIfSet(address);
    const QByteArray datagram =
        buildRawRequest(type, sequence, serial, serialNumber, rawAddress, parameterData);
    // Device types with no request form end the read with 0, after the preamble may already have
    // gone to a fixture.
    if (datagram.isEmpty())
        return 0;
    auto *timer = newTimer(address, sequence, datagram, serialNumber, rawAddress, kReadTimeoutMs);
    return sendTracked(timer) ? sequence : 0;
}

// ---------------------------------------------------------------------------
// Replies

void VyrexReadInterface::handleKGetReply(const QSharedPointer<const VyrexGetReply> &msg,
                                         const QString &senderIp, quint16)
{
    if (!msg)
        return;
    const quint32 sequence = msg->getSequenceNumber();
    if (ReadTrace::isOn())
        ReadTrace::mark(sequence, ReadTrace::Parsed);
    QString serialText;
    {
        QMutexLocker lock(&mutex);
        VyrexTimer *timer = takeTimerFrom(sequence, senderIp);
        // The time-out stays armed, so a reply from the right address can still arrive.
        if (!timer && pendingReadTimers.contains(sequence))
            return; // answered from a foreign address: not this request's reply
        if (timer) {
            serialText = timer->getSerialNumber();
            releaseTimer(timer);
        }
    }
    reportReadValue(sequence, senderIp, serialText, msg->getToken(), msg->getValue());
}

// Unlike a GET reply, an EEPROM reply without a matching timer is dropped. When a chain entry
// exists, it is removed under the lock and continued after the lock is released.
void VyrexReadInterface::handleEEReadReply(const QSharedPointer<const VyrexEEReadReply> &msg,
                                           const QString &senderIp, quint16)
{
    if (!msg)
        return;
    const quint32 sequence = msg->getSequenceNumber();
    if (ReadTrace::isOn())
        ReadTrace::mark(sequence, ReadTrace::Parsed);
    MultiByteRead read;
    bool chained = false;
    {
        QMutexLocker lock(&mutex);
        VyrexTimer *timer = takeTimerFrom(sequence, senderIp);
        if (!timer)
            return; // late, unasked or from a foreign address
        releaseTimer(timer);
        const auto it = multiByteReads.find(sequence);
        if (it != multiByteReads.end()) {
            read = it.value();
            multiByteReads.erase(it);
            chained = true;
        }
    }
    if (chained)
        continueMultiByteRead(read, *msg, senderIp);
    else
        reportReadValue(sequence, senderIp, msg->getSerialNumber(), msg->getAddress(),
                        msg->getValue());
}

// One byte of a multi-byte property: fold it into the value (highest address
// first, so each byte shifts the earlier ones up), then ask for the next
// address or report the whole value with the first (highest) address.
void VyrexReadInterface::continueMultiByteRead(MultiByteRead read, const VyrexEEReadReply &reply,
                                               const QString &senderIp)
{
    // Example: with addresses {0x12, 0x11}, a first reply of 0x01 gives value 1, and a reply of
    // 0x2C from 0x11 gives 1 * 256 + 44 = 300, which is reported under address 0x12.
    const qsizetype position = read.addresses.indexOf(reply.getAddress());
    read.value = read.value * 256 + reply.getValue().toUInt();
    const QString serialText = reply.getSerialNumber();
    const quint16 firstAddress = read.addresses.first();
    // An address that is not in the list (position -1), or the last address, ends the chain. Each
    // link has its own sequence number, so the value is reported under the sequence of the reply
    // that completes it.
    if (position < 0 || position + 1 >= read.addresses.size()) {
        reportReadValue(reply.getSequenceNumber(), senderIp, serialText, firstAddress,
                        QString::number(read.value));
        return;
    }
    // Each link gets a fresh sequence number. The track hook stores a copy of the chain, including
    // the value so far, under that number so the next reply can find it.
    const quint32 next = SequenceNumberGenerator::instance().next();
    const QByteArray datagram = buildEEReadDatagram(
        next, quint32(serialNumberFromString(serialText) & 0xFFFFFFFF),
        read.addresses.at(position + 1));
    auto *timer = newTimer(senderIp, next, datagram, serialText, firstAddress, kReadTimeoutMs);
    timer->setRetriesLeft(kReadRetries);
    const Hook track = [this, read](quint32 sequence) { multiByteReads.insert(sequence, read); };
    const Hook untrack = [this](quint32 sequence) { multiByteReads.remove(sequence); };
    // If the next link cannot be sent, the whole read fails, reported under the new sequence
    // number and the first address.
    if (!sendTracked(timer, track, untrack))
        reportReadFailure(next, senderIp, serialText, firstAddress, QStringLiteral(""));
}

// registered is checked before takeTimerFrom, because taking removes the entry and a foreign
// sender would then look like an unasked reply. ACK and NACK replies are reported with the RDM
// source UID as the serial text; the other response types go to retryAfterAckTimer.
void VyrexReadInterface::handleKRdmGetReply(const QSharedPointer<const VyrexRdmGetReply> &msg,
                                            const QString &senderIp, quint16)
{
    if (!msg)
        return;
    const quint32 sequence = msg->getSequenceNumber();
    if (ReadTrace::isOn())
        ReadTrace::mark(sequence, ReadTrace::Parsed);
    QMutexLocker lock(&mutex);
    const bool registered = pendingReadTimers.contains(sequence);
    VyrexTimer *timer = takeTimerFrom(sequence, senderIp);
    if (registered && !timer)
        return; // answered from a foreign address: not this request's reply
    const QString source = msg->getSourceUid();
    // A reply without a source, or one whose checksum fails, is no answer:
    // the request keeps waiting for its time-out.
    if (source.compare(kNoRdmSource, Qt::CaseInsensitive) == 0 || !msg->isChecksumValid()) {
        // The taken timer is put back so that its time-out and retries still apply.
        if (timer)
            pendingReadTimers.insert(sequence, timer);
        if (!msg->isChecksumValid())
            qCWarning(lcAccess).noquote()
                << QStringLiteral("[ERROR][NW-PKT] %1, Read, %2, RDM reply with a bad checksum ignored")
                       .arg(sequence)
                       .arg(senderIp);
        return;
    }
    const quint16 parameterId = msg->getParameterId();
    if (msg->isAck() || msg->isNackReason()) {
        releaseTimer(timer);
        // The lock is released before reporting, so the signals are emitted without holding mutex.
        lock.unlock();
        if (msg->isAck())
            reportReadValue(sequence, senderIp, source, parameterId, msg->getValueString());
        else
            reportReadFailure(sequence, senderIp, source, parameterId, QStringLiteral(""));
        return;
    }
    if (timer)
        retryAfterAckTimer(timer, parameterId);
}

// An RDM answer that is neither ACK nor NACK (ACK_TIMER and the rest): ask
// again while retries are left, else the read fails.
void VyrexReadInterface::retryAfterAckTimer(VyrexTimer *timer, quint16 parameterId)
{
    const quint32 sequence = timer->getSequenceNumber();
    const QString address = timer->getIpAddress();
    const QString serialText = timer->getSerialNumber();
    if (timer->hasRetriesLeft()) {
        qCInfo(lcAccess).noquote() << QStringLiteral("[RETRY][NW-PKT] %1, Read, %2, %3, %4, Retries Left: %5")
                                 .arg(sequence)
                                 .arg(address, serialText)
                                 .arg(parameterId)
                                 .arg(timer->getRetriesLeft());
        // The request is resent at once. A retry is used up only when the send succeeds, and the
        // timer goes back into pendingReadTimers with a fresh time-out.
        if (send(address, timer->getDatagram())) {
            timer->decrementRetriesLeft();
            QMutexLocker lock(&mutex);
            pendingReadTimers.insert(sequence, timer);
            restartTimer(timer);
            return;
        }
    }
    // With no retries left, or when the resend fails, the timer is released, any ping waiting on
    // this sequence number is dropped, and the read fails.
    releaseTimer(timer);
    dropPing(sequence);
    reportReadFailure(sequence, address, serialText, parameterId, QStringLiteral(""));
}

void VyrexReadInterface::handleReadTimeout(quint32 seqNum)
{
    QMutexLocker lock(&mutex);
    // value() leaves the timer in the map, so while retries go on the entry stays registered for
    // the reply handlers.
    VyrexTimer *timer = pendingReadTimers.value(seqNum);
    if (!timer)
        return; // the reply came first
    if (timer->hasRetriesLeft()) {
        qCInfo(lcAccess).noquote() << QStringLiteral("[RETRY][NW-PKT] %1, Read, %2 Retries Left: %3")
                                 .arg(seqNum)
                                 .arg(timer->getIpAddress())
                                 .arg(timer->getRetriesLeft());
        if (send(timer->getIpAddress(), timer->getDatagram())) {
            timer->decrementRetriesLeft();
            restartTimer(timer);
            return;
        }
    }
    // The final failure clears the sequence number from the request, chain and ping maps. The data
    // for the report is copied before the timer is released, and the signal is emitted after
    // unlocking.
    pendingReadTimers.remove(seqNum);
    multiByteReads.remove(seqNum);
    pingRequests.remove(seqNum);
    const QString address = timer->getIpAddress();
    const QString serialText = timer->getSerialNumber();
    const quint16 propertyAddress = timer->getAddress();
    releaseTimer(timer);
    lock.unlock();
    reportReadFailure(seqNum, address, serialText, propertyAddress, QStringLiteral(""));
}

// ---------------------------------------------------------------------------
// Reads answered by a discovery reply

void VyrexReadInterface::completeDiscoveryPropertyRead(const DiscoveryAnswer &answer,
                                                       const QString &senderIp)
{
    QString token;
    {
        QMutexLocker lock(&mutex);
        const VyrexTimer *timer = discoveryReadTimers.value(answer.sequenceNumber);
        if (!timer || !discoveryPropertyReads.contains(answer.sequenceNumber))
            return;
        // Several supplies may answer one discovery (a broadcast, or one
        // address shared by several serials): only the asked device counts.
        if (!isExpectedSender(timer->getIpAddress(), senderIp)
            || serialNumberFromString(timer->getSerialNumber())
                   != serialNumberFromString(answer.serialNumber)) {
            return;
        }
        token = discoveryPropertyReads.take(answer.sequenceNumber);
    }
    const QString value = token == kDeviceNameToken ? answer.idString : answer.ipAddress;
    Q_EMIT signalReadReply(answer.sequenceNumber, answer.ipAddress, answer.serialNumber,
                           propertyMapper->getStringName(token), QString(), value);
}

// The timer is always removed here. The failure is emitted only when the token is still present,
// that is, when no matching discovery reply came first.
void VyrexReadInterface::handlePendingReadPropertyTimeout(quint32 seqNum)
{
    QMutexLocker lock(&mutex);
    VyrexTimer *timer = discoveryReadTimers.take(seqNum);
    if (!timer)
        return;
    const bool unanswered = discoveryPropertyReads.contains(seqNum);
    const QString token = discoveryPropertyReads.take(seqNum);
    const QString address = timer->getIpAddress();
    const QString serialText = timer->getSerialNumber();
    releaseTimer(timer);
    lock.unlock();
    if (unanswered) {
        Q_EMIT signalReadFailed(seqNum, address, serialText, propertyMapper->getStringName(token),
                                QString(), QStringLiteral(""));
    }
}

// ---------------------------------------------------------------------------
// Reporting

void VyrexReadInterface::reportReadValue(quint32 sequenceNumber, const QString &address,
                                         const QString &serialText, quint16 propertyAddress,
                                         QString value)
{
    // The raw reply is always emitted first, with the property address as decimal text, whether or
    // not the address maps to a token.
    const QString addressText = QString::number(propertyAddress);
    Q_EMIT signalRawReadReply(sequenceNumber, address, serialText, addressText, value);

    const quint64 serial = serialNumberFromString(serialText);
    const QString token = deviceDictionary->getTokenNameByAddress(serial, propertyAddress);
    QString name;
    // The steps run in this order: display mapping, then startup colors (which therefore see the
    // display value), channel scaling, device info and firmware text. A null token keeps the raw
    // value with the address text as the name.
    if (token != kUnknownToken) {
        name = token.isNull() ? addressText : propertyMapper->getStringName(token);
        value = propertyMapper->toDisplayValueByToken(token, value);
        if (name == kStartupColors)
            reportStartupColors(address, serialText, value);
        if (name.contains(kStartupChannel, Qt::CaseInsensitive))
            value = scaleStartupChannel(token, value);
        if (name == kDeviceInfo)
            reportDeviceInfo(address, serialText, serial, value);
        if (name == kFirmwareVersion
            && deviceDictionary->getDeviceType(serial) == DeviceDictionary::FIXTURE) {
            value = firmwareVersionText(serial, value);
        }
    }
    Q_EMIT signalReadReply(sequenceNumber, address, serialText, name, addressText, value);
    // A read that was started for a ping also emits the ping reply once takePingAnswer accepts it.
    if (takePingAnswer(sequenceNumber, serialText, address))
        Q_EMIT signalPingReply(sequenceNumber, address, serialText);
}

// Resolves the name as reportReadValue does, but without the unknown-token check, so a token equal
// to kUnknownToken is passed to getStringName.
void VyrexReadInterface::reportReadFailure(quint32 sequenceNumber, const QString &address,
                                           const QString &serialText, quint16 propertyAddress,
                                           const QString &value)
{
    const QString addressText = QString::number(propertyAddress);
    const QString token =
        deviceDictionary->getTokenNameByAddress(serialNumberFromString(serialText), propertyAddress);
    const QString name = token.isNull() ? addressText : propertyMapper->getStringName(token);
    Q_EMIT signalReadFailed(sequenceNumber, address, serialText, name, addressText, value);
}

// "Startup Colors" holds four channel levels, channel 1 in the most
// significant byte; each is reported as its own property (sequence 0).
void VyrexReadInterface::reportStartupColors(const QString &address, const QString &serialText,
                                             const QString &value)
{
    const quint32 levels = value.toUInt();
    for (int channel = 1; channel <= kStartupColorChannels; ++channel) {
        // Example: levels 0x11223344 give channel 1 a shift of 24 and the value 0x11 = 17, and
        // channel 4 a shift of 0 and the value 0x44 = 68.
        const int shift = 8 * (kStartupColorChannels - channel);
        Q_EMIT signalReadReply(0, address, serialText, kStartupChannel + QString::number(channel),
                               QString(), QString::number((levels >> shift) & 0xFF));
    }
}

// A startup channel whose device range is not 0..255 is shown on 0..255.
// Without a usable maximum (missing or 0) the value stays as it is.
QString VyrexReadInterface::scaleStartupChannel(const QString &token, const QString &value) const
{
    // Only tokens whose value kind is "Range", ignoring case, are scaled.
    if (propertyMapper->getValueKindByToken(token).compare(QStringLiteral("Range"),
                                                            Qt::CaseInsensitive) != 0) {
        return value;
    }
    bool maxOk = false;
    bool valueOk = false;
    const quint32 maximum =
        propertyMapper->getValuesByToken(token).value(QStringLiteral("max")).toUInt(&maxOk);
    const quint64 level = value.toULongLong(&valueOk);
    if (!maxOk || !valueOk || maximum == 0 || maximum == kFullScale)
        return value;
    // The result is truncated, not rounded; for example a maximum of 100 and a level of 50 give 50
    // * 255 / 100 = 127.5, reported as 127. Levels above the maximum come out above 255.
    return QString::number(quint64(double(level) * kFullScale / maximum));
}

// "Device Info" is the RDM product code; it names the model variant, and for
// the Pelto family its footprint part gives the LED chemistry.
void VyrexReadInterface::reportDeviceInfo(const QString &address, const QString &serialText,
                                          quint64 serial, const QString &value)
{
    const int type = deviceDictionary->getDeviceType(serial);
    if (type != DeviceDictionary::WVK_DEVICE && type != DeviceDictionary::RDM_FIXTURE)
        return;
    // The model is looked up for both RDM types. The LED chemistry reply, when there is one, is
    // emitted before the model description.
    const QString model = deviceDictionary->getDeviceNameForVariant(serial, value);
    if (type == DeviceDictionary::RDM_FIXTURE && model.contains(kPeltoMarker, Qt::CaseInsensitive)) {
        const QStringList parts = value.split(kFootprintMarker);
        // A code without a footprint part names no chemistry.
        if (parts.size() >= 2) {
            // The footprint text is passed through toUInt, so "03" becomes "3" and text that is
            // not a number becomes "0".
            const QString footprint = QString::number(parts.at(1).toUInt());
            Q_EMIT signalReadReply(0, address, serialText, kLedChemistry, QString(),
                                   propertyMapper->toDisplayValueByToken(kFootprintToken, footprint));
        }
    }
    Q_EMIT signalReadReply(0, address, serialText, kDeviceModelDescription, QString(), model);
}

// Example: SFT number 1234 and value "2.1" give "SFT-001234-00 V2.1"; an SFT number of 0 gives
// "SFT-XXXXXX-00 V2.1".
QString VyrexReadInterface::firmwareVersionText(quint64 serial, const QString &value) const
{
    const quint16 sftNumber = deviceDictionary->getSftNumber(serial, QString());
    const QString sft = sftNumber == 0
                            ? QStringLiteral("XXXXXX")
                            : QStringLiteral("%1").arg(sftNumber, kSftNumberWidth, 10, QLatin1Char('0'));
    return QStringLiteral("SFT-%1-00 V%2").arg(sft, value);
}

// ---------------------------------------------------------------------------
// Property-name lists

QStringList VyrexReadInterface::getAllPropertyNames(const QString &serialNumber,
                                                    int propertyListId)
{
    QStringList names;
    const quint64 serial = serialNumberFromString(serialNumber);
    if (serial != 0) {
        const QStringList tokens = deviceDictionary->getTokenNames(serial)
                                   + deviceDictionary->getStaticValueNames(serial);
        for (const QString &token : tokens)
            names.append(propertyMapper->getStringName(token));
    }
    return applyFilter(names, propertyListId);
}

// An empty category accepts every token. A token's categories come from the dictionary, or from
// the mapper by display name when the dictionary has none. Names are kept once each, in first-seen
// order.
QStringList VyrexReadInterface::getPropertyNames(const QString &serialNumber,
                                                 const QString &category, int propertyListId)
{
    QStringList names;
    const quint64 serial = serialNumberFromString(serialNumber);
    if (serial != 0) {
        const QStringList tokens = deviceDictionary->getTokenNames(serial)
                                   + deviceDictionary->getStaticValueNames(serial);
        for (const QString &token : tokens) {
            const QString name = propertyMapper->getStringName(token);
            QStringList categories = deviceDictionary->getCategory(serial, token);
            if (categories.isEmpty())
                categories = propertyMapper->getCategory(name);
            if ((category.isEmpty() || categories.contains(category)) && !names.contains(name))
                names.append(name);
        }
    }
    return applyFilter(names, propertyListId);
}

QStringList VyrexReadInterface::getVariantPropertyNames(const QString &serialNumber,
                                                        const QString &productCode,
                                                        int propertyListId)
{
    QStringList names;
    const quint64 serial = serialNumberFromString(serialNumber);
    // Tokens whose names carry kUnsupportedToken are dropped with a warning. A serial of 0 yields
    // an empty list, which the filter leaves empty.
    if (serial != 0)
        names = displayNamesOf(deviceDictionary->getTokenNamesForVariant(serial, productCode));
    return applyFilter(names, propertyListId);
}

QStringList VyrexReadInterface::getModelIdPropertyNames(const QString &serialNumber,
                                                        const QString &modelId,
                                                        int propertyListId)
{
    QStringList names;
    const quint64 serial = serialNumberFromString(serialNumber);
    if (serial != 0)
        names = displayNamesOf(deviceDictionary->getTokenNamesForModelId(serial, modelId));
    return applyFilter(names, propertyListId);
}

// Maps tokens to display names in order. Each name containing kUnsupportedToken is logged with its
// token and left out.
QStringList VyrexReadInterface::displayNamesOf(const QStringList &tokens) const
{
    QStringList names;
    for (const QString &token : tokens) {
        const QString name = propertyMapper->getStringName(token);
        if (name.contains(kUnsupportedToken)) {
            qCWarning(lcAccess).noquote() << noMetaDataLine(token);
            continue;
        }
        names.append(name);
    }
    return names;
}

// Replaces any earlier list for that id. An empty list makes applyFilter return no names for that
// id, because every name then fails the check.
void VyrexReadInterface::setAdditionalProperties(int propertyListId, const QStringList &names)
{
    QMutexLocker lock(&mutex);
    propertyFilters.insert(propertyListId, names);
}

// Ids without a stored list pass the names through unchanged; otherwise only names in the list are
// kept, in their original order.
QStringList VyrexReadInterface::applyFilter(QStringList names, int propertyListId) const
{
    QMutexLocker lock(&mutex);
    const auto it = propertyFilters.constFind(propertyListId);
    if (it == propertyFilters.constEnd())
        return names;
    const QStringList &keep = it.value();
    names.removeIf([&keep](const QString &name) { return !keep.contains(name); });
    return names;
}

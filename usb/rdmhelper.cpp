/*
 * Runs RDM exchanges over an Enttec widget. Each GET or SET builds a packet with a fresh
 * transaction number and checksum, sends it, waits a fixed time, reads one reply and checks it
 * against the request before any reply data is used. The typed getters and setters reduce to
 * getBytes or setTransaction, which hold the widget's exchange lock for the whole round trip.
 * Discovery holds the same lock, unmutes every responder, then bisects the UID space with
 * unique-branch requests, muting each responder that answers alone and recording its UID, all
 * under request and time limits kept in a Search.
 */
#include "rdmhelper.h"

#include "enttecdevice.h"
#include "propertymapper.h"
#include "usbabort.h"
#include "usbconstants.h"
#include "usblog.h"
#include "usbsleeper.h"

#include <QDebug>
#include <chrono>
#include <mutex>

using namespace UsbConstants;

namespace {

void appendUid(QByteArray *bytes, quint64 uid)
{
    // Writes the low 48 bits of uid as six bytes, most significant first.
    for (int shift = 40; shift >= 0; shift -= 8)
        bytes->append(char((uid >> shift) & 0xFF));
}

quint64 readUid(const QByteArray &bytes, int offset)
{
    quint64 uid = 0;
    for (int i = 0; i < 6; ++i)
        uid = uid << 8 | uchar(bytes.at(offset + i));
    return uid;
}

QString uidText(quint64 uid)
{
    // Twelve hex digits padded with zeros, so 0x1A2B prints as 000000001a2b.
    return QStringLiteral("%1").arg(uid, 12, 16, QLatin1Char('0'));
}

QString pidText(quint16 pid)
{
    return QString::number(pid, 16);
}

// The widget's exchange lock for one transaction. A transaction that has
// to wait for another thread's is reported as an overlap, then waits.
class TransactionLock
{
public:
    TransactionLock(EnttecDevice *device, const char *what, quint64 uid, quint16 pid)
        : m_mutex(device->exchangeMutex())
    {
        // The mutex is recursive, so only another thread holding it makes try_lock fail; the same
        // thread nests without an overlap message.
        if (!m_mutex.try_lock()) {
            qCDebug(lcUsb).noquote() << QStringLiteral("RDMHelper::%1(%2, %3) overlap!").arg(QLatin1String(what), uidText(uid), pidText(pid));
            m_mutex.lock();
        }
    }
    ~TransactionLock() { m_mutex.unlock(); }
    Q_DISABLE_COPY(TransactionLock)

private:
    std::recursive_mutex &m_mutex;
};

// Byte positions inside an RDM packet, as buildPacket writes them; the parameter data starts at
// kRdmHeaderLength.
constexpr int kOffsetLength = 2;
constexpr int kOffsetDestination = 3;
constexpr int kOffsetSource = 9;
constexpr int kOffsetTransaction = 15;
constexpr int kOffsetResponseType = 16;
constexpr int kOffsetCommandClass = 20;
constexpr int kOffsetPid = 21;
constexpr int kOffsetDataLength = 23;

qint64 steadyMilliseconds()
{
    // A monotonic clock, so discovery time limits do not jump with changes to wall-clock time.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

// The running totals of one discovery against its bounds; once a bound is
// reached every branch stops asking.
struct RDMHelper::Search
{
    Search(int maxRequests, qint64 maxMs, const std::function<qint64()> &clock)
        : maxRequests(maxRequests), maxMs(maxMs), clock(clock), start(clock())
    {
    }

    const int maxRequests;
    const qint64 maxMs;
    // A reference to the helper's m_discoveryClock, which must outlive the Search; start is read
    // once when the Search is built.
    const std::function<qint64()> &clock;
    const qint64 start;
    int requests = 0;
    bool stopped = false;

    bool exhausted()
    {
        // stopped is sticky: once a bound or an abort is seen, every later call returns true
        // without checking again.
        if (stopped)
            return true;
        if (UsbAbort::requested()) {
            qCDebug(lcUsb) << "RDMHelper::discover aborted after" << requests << "requests";
            stopped = true;
            return true;
        }
        const qint64 elapsed = clock() - start;
        if (requests >= maxRequests || elapsed >= maxMs) {
            qCDebug(lcUsb) << "RDMHelper::discover stopped after" << requests << "requests," << elapsed << "ms";
            stopped = true;
        }
        return stopped;
    }
};

RDMHelper::RDMHelper(EnttecDevice *device)
    : m_device(device)
    , m_maxDiscoveryRequests(kRdmMaxDiscoveryRequests)
    , m_maxDiscoveryMs(kRdmMaxDiscoveryMs)
    , m_discoveryClock(steadyMilliseconds)
{
}

void RDMHelper::setDiscoveryLimits(int maxRequests, qint64 maxMs)
{
    m_maxDiscoveryRequests = maxRequests;
    m_maxDiscoveryMs = maxMs;
}

void RDMHelper::setDiscoveryClock(std::function<qint64()> clock)
{
    // A null clock restores the steady clock.
    m_discoveryClock = clock ? std::move(clock) : std::function<qint64()>(steadyMilliseconds);
}

QByteArray RDMHelper::buildPacket(quint64 destination, uchar commandClass, quint16 pid, const uchar *data, int length)
{
    // Every packet, discovery included, takes the next number; only its low byte goes on the wire,
    // and validateResponse matches replies against the latest one.
    ++m_transactionNumber;
    QByteArray packet;
    packet.reserve(kRdmHeaderLength + length + 2);
    packet.append(char(kRdmStartCode));
    packet.append(char(kRdmSubStartCode));
    // The length byte covers header and data but not the two checksum bytes.
    packet.append(char(kRdmHeaderLength + length));
    appendUid(&packet, destination);
    appendUid(&packet, m_device->serialNumber());
    packet.append(char(m_transactionNumber));
    packet.append(char(1));          // port id
    packet.append(char(0));          // message count
    packet.append(char(0)).append(char(0));   // sub-device
    packet.append(char(commandClass));
    packet.append(char(pid >> 8)).append(char(pid & 0xFF));
    packet.append(char(length));
    packet.append(reinterpret_cast<const char *>(data), length);
    quint16 sum = 0;
    // The checksum is the 16-bit wrapping sum of every byte before it.
    for (char byte : packet)
        sum = quint16(sum + uchar(byte));
    packet.append(char(sum >> 8)).append(char(sum & 0xFF));
    return packet;
}

bool RDMHelper::validateResponse(const QByteArray &packet, quint64 source, uchar commandClass, quint16 pid) const
{
    if (packet.size() < kRdmHeaderLength + 2)
        return false;
    const int length = uchar(packet.at(kOffsetLength));
    // The length byte must agree with the data-length byte, and the buffer must hold the checksum
    // after it; extra trailing bytes are ignored.
    if (length < kRdmHeaderLength || packet.size() < length + 2
        || length != kRdmHeaderLength + uchar(packet.at(kOffsetDataLength)))
        return false;
    quint16 sum = 0;
    for (int i = 0; i < length; ++i)
        sum = quint16(sum + uchar(packet.at(i)));
    const quint16 stored = quint16(uchar(packet.at(length)) << 8 | uchar(packet.at(length + 1)));
    // Source and destination are swapped relative to the request, so the reply must come from
    // source and be addressed to this widget's serial number.
    return stored == sum && readUid(packet, kOffsetSource) == source
        && readUid(packet, kOffsetDestination) == m_device->serialNumber()
        && uchar(packet.at(kOffsetCommandClass)) == commandClass
        && quint16(uchar(packet.at(kOffsetPid)) << 8 | uchar(packet.at(kOffsetPid + 1))) == pid
        && uchar(packet.at(kOffsetTransaction)) == m_transactionNumber;
}

int RDMHelper::receive(QByteArray *packet)
{
    uchar buffer[kRdmReplyCapacity];
    // In: buffer capacity; out: bytes received, clamped again in case the device reports more.
    ushort length = kRdmReplyCapacity;
    const int result = m_device->receivePacket(buffer, &length);
    // On failure packet is left as it was.
    if (result == 0)
        *packet = QByteArray(reinterpret_cast<const char *>(buffer), qMin(int(length), kRdmReplyCapacity));
    return result;
}

bool RDMHelper::transaction(const QString &where, quint64 uid, uchar commandClass, quint16 pid, const uchar *data, int length,
                            QByteArray *reply)
{
    // Parameter data beyond kRdmMaxParameterData is dropped.
    const QByteArray packet = buildPacket(uid, commandClass, pid, data, qMin(length, kRdmMaxParameterData));
    if (!m_device->sendRdmPacket(reinterpret_cast<const uchar *>(packet.constData()), int(packet.size()))) {
        qCDebug(lcUsb).noquote() << where + QStringLiteral(" sendRDMCommand FAILED");
        return false;
    }
    // A broadcast SET returns true with reply untouched, which setTransaction relies on to see an
    // empty reply.
    if (commandClass == kRdmSet && uid == kRdmBroadcast)
        return true;   // nobody answers a broadcast
    UsbSleeper::sleep(commandClass == kRdmGet ? kRdmGetWaitMs : kRdmSetWaitMs);
    const int result = receive(reply);
    if (result != 0) {
        qCDebug(lcUsb).noquote() << where + QStringLiteral(" readReply FAILED -> %1").arg(result, 0, 16);
        return false;
    }
    // A reply's command class is the request's plus one.
    if (!validateResponse(*reply, uid, commandClass + 1, pid)) {
        qCDebug(lcUsb).noquote() << where + QStringLiteral(" validatePacket FAILED");
        return false;
    }
    return true;
}

bool RDMHelper::getTransaction(quint64 uid, quint16 pid, uchar *data, quint8 *length)
{
    const TransactionLock lock(m_device, "doGetCommandTransaction", uid, pid);
    const QString where = QStringLiteral("RDMHelper::doGetCommandTransaction(%1, %2)").arg(uidText(uid), pidText(pid));
    QByteArray reply;
    // *length is the request data length on entry and the reply data length on return; data serves
    // as both request and reply buffer, so it must have room for the reply.
    if (!transaction(where, uid, kRdmGet, pid, data, *length, &reply) || uchar(reply.at(kOffsetResponseType)) != kRdmAck)
        return false;
    const int dataLength = uchar(reply.at(kOffsetDataLength));
    // validateResponse already checked that the packet holds dataLength bytes after the header.
    std::copy_n(reply.constData() + kRdmHeaderLength, dataLength, data);
    *length = quint8(dataLength);
    return true;
}

bool RDMHelper::setTransaction(quint64 uid, quint16 pid, const uchar *data, quint8 length)
{
    const TransactionLock lock(m_device, "doSetCommandTransaction", uid, pid);
    const QString where = QStringLiteral("RDMHelper::doSetCommandTransaction(%1, %2)").arg(uidText(uid), pidText(pid));
    QByteArray reply;
    if (!transaction(where, uid, kRdmSet, pid, data, length, &reply))
        return false;
    if (reply.isEmpty())
        return true;   // broadcast
    const uchar type = uchar(reply.at(kOffsetResponseType));
    if (type == kRdmAck)
        return true;
    // A NACK fails silently; any other type is also logged.
    if (type != kRdmNack)
        qCDebug(lcUsb).noquote() << where + QStringLiteral(" response type not ACK or NACK (%1)").arg(type, 0, 16);
    return false;
}

int RDMHelper::getBytes(quint64 uid, quint16 pid, QByteArray *answer)
{
    // The request carries no data (length 0), and the buffer is sized for any reply.
    uchar data[kRdmReplyCapacity] = {};
    quint8 length = 0;
    if (!getTransaction(uid, pid, data, &length))
        return -1;
    *answer = QByteArray(reinterpret_cast<const char *>(data), length);
    return length;
}

int RDMHelper::getDmxStartAddress(quint64 uid)
{
    QByteArray answer;
    // Two bytes, most significant first: 0x01, 0x2C gives 300; any other length gives -1.
    return getBytes(uid, kPidDmxStartAddress, &answer) == 2 ? uchar(answer.at(0)) * 256 + uchar(answer.at(1)) : -1;
}

bool RDMHelper::setDmxStartAddress(quint64 uid, int address)
{
    // 300 goes out as 0x01, 0x2C.
    const uchar data[2] = {uchar((address >> 8) & 0xFF), uchar(address & 0xFF)};
    return setTransaction(uid, kPidDmxStartAddress, data, 2);
}

QString RDMHelper::getModelDescription(quint64 uid)
{
    QByteArray answer;
    if (getBytes(uid, kPidModelDescription, &answer) < 0)
        return QString();
    // NULs are removed wherever they sit, then surrounding white space is trimmed.
    answer.replace('\0', QByteArray());
    return QString::fromLatin1(answer).trimmed();
}

QString RDMHelper::getSoftwareVersionLabel(quint64 uid)
{
    QByteArray answer;
    return getBytes(uid, kPidSoftwareVersionLabel, &answer) < 0 ? QString() : QString::fromLatin1(answer);
}

int RDMHelper::getCurrentOfTwo(quint64 uid, quint16 pid)
{
    QByteArray answer;
    // Accepts only a two-byte reply and returns its first byte.
    return getBytes(uid, pid, &answer) == 2 ? uchar(answer.at(0)) : -1;
}

bool RDMHelper::setByte(quint64 uid, quint16 pid, int value)
{
    const uchar data[1] = {uchar(value & 0xFF)};
    return setTransaction(uid, pid, data, 1);
}

int RDMHelper::getPersonality(quint64 uid)
{
    return getCurrentOfTwo(uid, kPidPersonality);
}

bool RDMHelper::setPersonality(quint64 uid, int value)
{
    return setByte(uid, kPidPersonality, value);
}

int RDMHelper::getCurve(quint64 uid)
{
    return getCurrentOfTwo(uid, kPidCurve);
}

bool RDMHelper::setCurve(quint64 uid, int value)
{
    return setByte(uid, kPidCurve, value);
}

QByteArray RDMHelper::getStartupChannels(quint64 uid)
{
    QByteArray answer;
    return getBytes(uid, kPidStartupChannels, &answer) < 0 ? QByteArray() : answer;
}

bool RDMHelper::setStartupChannels(quint64 uid, QByteArray values)
{
    const int length = int(values.size() % 256);
    return setTransaction(uid, kPidStartupChannels, reinterpret_cast<const uchar *>(values.constData()), quint8(qMin(length, kRdmMaxParameterData)));
}

int RDMHelper::getLedChemistry(quint64 uid)
{
    const int chemistry = getCurrentOfTwo(uid, kPidLedChemistry);
    // Without an answer to the direct query, falls back to the text after the last underscore of
    // the model description; a description without one is used whole.
    if (chemistry >= 0)
        return chemistry;
    const QString description = getModelDescription(uid);
    if (description.isEmpty())
        return -1;
    const QString suffix = description.split(QLatin1Char('_')).last();
    return PropertyMapper::instance()->toDeviceValue(QStringLiteral("LED Chemistry"), suffix).toInt();
}

bool RDMHelper::setIdentify(quint64 uid, bool on)
{
    return setByte(uid, kPidIdentify, on ? 1 : 0);
}

bool RDMHelper::decodeDiscoveryResponse(const QByteArray &answer, quint64 *uid)
{
    // Bytes before the first 0xAA are skipped; sixteen encoded bytes must follow it, and any after
    // them are ignored.
    const qsizetype separator = answer.indexOf(char(0xAA));
    if (separator < 0 || answer.size() - separator - 1 < 16)
        return false;
    const auto *e = reinterpret_cast<const uchar *>(answer.constData() + separator + 1);
    quint64 value = 0;
    quint16 sum = 0;
    for (int k = 0; k < 6; ++k)
        value = value << 8 | (e[2 * k] & e[2 * k + 1]);
    for (int i = 0; i < 12; ++i)
        sum = quint16(sum + e[i]);
    const quint16 checksum = quint16((e[12] & e[13]) << 8 | (e[14] & e[15]));
    if (checksum != sum)
        return false;
    *uid = value;
    return true;
}

void RDMHelper::unMuteAll()
{
    // No reply is read; the wait follows only a send that succeeded.
    const QByteArray packet = buildPacket(kRdmBroadcast, kRdmDiscovery, kPidDiscUnMute, nullptr, 0);
    if (m_device->sendRdmPacket(reinterpret_cast<const uchar *>(packet.constData()), int(packet.size())))
        UsbSleeper::sleep(kRdmUnMuteWaitMs);
}

RDMHelper::Outcome RDMHelper::uniqueBranch(Search &search, quint64 lower, quint64 upper, quint64 *uid)
{
    QByteArray bounds;
    appendUid(&bounds, lower);
    // Twelve bytes: lower bound then upper bound, six each.
    appendUid(&bounds, upper);
    // Each attempt counts as a request even when the send fails.
    for (int attempt = 0; attempt < kRdmBranchTries && !search.exhausted(); ++attempt) {
        ++search.requests;
        const QByteArray packet = buildPacket(kRdmBroadcast, kRdmDiscovery, kPidDiscUniqueBranch,
                                              reinterpret_cast<const uchar *>(bounds.constData()), int(bounds.size()));
        if (!m_device->sendRdmDiscoveryPacket(reinterpret_cast<const uchar *>(packet.constData()), int(packet.size())))
            continue;
        uchar buffer[kRdmReplyCapacity];
        ushort length = kRdmReplyCapacity;
        const int result = m_device->receivePacket(buffer, &length);
        // Result 2 leads to another attempt; any other failure, or a reply that does not decode,
        // counts as a collision.
        if (result == 2)
            continue;
        if (result != 0)
            return Outcome::Collision;
        const QByteArray answer(reinterpret_cast<const char *>(buffer), qMin(int(length), kRdmReplyCapacity));
        return decodeDiscoveryResponse(answer, uid) ? Outcome::OneUid : Outcome::Collision;
    }
    // Reached when every attempt went unanswered or the search was exhausted first.
    return Outcome::NoAnswer;
}

bool RDMHelper::mute(Search &search, quint64 uid)
{
    for (int attempt = 0; attempt < kRdmMuteTries && !search.exhausted(); ++attempt) {
        ++search.requests;
        const QByteArray packet = buildPacket(uid, kRdmDiscovery, kPidDiscMute, nullptr, 0);
        if (!m_device->sendRdmPacket(reinterpret_cast<const uchar *>(packet.constData()), int(packet.size())))
            continue;
        QByteArray answer;
        if (receive(&answer) != 0)
            continue;
        // Succeeds only on a valid discovery response carrying an ACK.
        return validateResponse(answer, uid, kRdmDiscoveryResponse, kPidDiscMute) && uchar(answer.at(kOffsetResponseType)) == kRdmAck;
    }
    return false;
}

RDMHelper::Outcome RDMHelper::muteAndContinue(Search &search, quint64 uid, quint64 lower, quint64 upper)
{
    for (int round = 0; round < kRdmMaxMuteRounds; ++round) {
        // The branch is asked again even when the mute fails, so a responder that will not mute
        // keeps answering until the rounds run out.
        if (mute(search, uid)) {
            Q_EMIT progressHasBeenMade();
            // A UID found again is not added twice, though the signal is still emitted.
            if (!m_discovered.contains(uid))
                m_discovered.append(uid);
        }
        // uid takes the next lone responder, which is muted in the next round.
        const Outcome outcome = uniqueBranch(search, lower, upper, &uid);
        if (outcome != Outcome::OneUid)
            return outcome;
    }
    qCDebug(lcUsb).noquote() << QStringLiteral("RDMHelper::discover: responder %1 keeps answering in [%2, %3]; branch given up")
                              .arg(uidText(uid), uidText(lower), uidText(upper));
    return Outcome::NoAnswer;
}

void RDMHelper::searchBranch(Search &search, quint64 lower, quint64 upper)
{
    quint64 uid = 0;
    Outcome outcome = uniqueBranch(search, lower, upper, &uid);
    if (outcome == Outcome::OneUid)
        outcome = muteAndContinue(search, uid, lower, upper);
    // Only a collision leads to a split; no answer, a give-up or an exhausted search ends the
    // branch.
    if (outcome != Outcome::Collision || search.exhausted())
        return;
    if (lower >= upper) {
        qCDebug(lcUsb).noquote() << QStringLiteral("RDMHelper::discover: collision persists at %1; branch given up").arg(uidText(lower));
        return;
    }
    // Example: [0, 7] splits at 3 into [4, 7] and then [0, 3]; the upper half is searched first.
    const quint64 mid = lower + (upper - lower) / 2;
    searchBranch(search, mid + 1, upper);
    searchBranch(search, lower, mid);
}

QList<quint64> RDMHelper::discover()
{
    // The exchange lock is held for the whole discovery, so no GET or SET can interleave with it.
    const std::lock_guard<std::recursive_mutex> lock(m_device->exchangeMutex());
    m_discovered.clear();
    if (UsbAbort::requested())
        return m_discovered;
    unMuteAll();
    // Unmute is sent twice with a wait in between; the Search is built afterwards, so its time
    // limit starts after these waits.
    UsbSleeper::sleep(kRdmUnMuteWaitMs);
    unMuteAll();
    Search search(m_maxDiscoveryRequests, m_maxDiscoveryMs, m_discoveryClock);
    // The space is split at 2^47 into two root branches searched one after the other.
    searchBranch(search, 0, (Q_UINT64_C(1) << 47) - 1);
    searchBranch(search, Q_UINT64_C(1) << 47, kRdmBroadcast - 1);
    return m_discovered;
}

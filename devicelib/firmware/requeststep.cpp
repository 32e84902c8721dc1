/*
 * Tracks one try of a request and its time-out. begin ends any earlier wait, records the target
 * and counts the try; send and sendNumbered then arm the time-out before the request leaves. A
 * nonzero m_sequence means a reply is awaited. finish zeroes m_sequence and bumps m_generation,
 * which voids every time-out armed before it. Replies match on number first, then sender address,
 * then device.
 */
#include "requeststep.h"

#include "deviceclock.h"
#include "sequencenumbergenerator.h"
#include "vyrexidentifier.h"

#include <QHostAddress>

RequestStep::RequestStep(QObject *parent) : QObject(parent), m_clock(DeviceClock::system()) {}

RequestStep::~RequestStep() = default;

void RequestStep::setClock(DeviceClock *clock)
{
    // A null clock falls back to the system clock, so arm never meets a null m_clock.
    m_clock = clock ? clock : DeviceClock::system();
}

void RequestStep::begin(const QString &address, const QString &uid, int timeoutMs)
{
    finish();
    m_address = address;
    m_uid = uid;
    m_timeoutMs = timeoutMs;
    // Counted at begin, so every attempt counts, even one whose send fails; only resetTries clears
    // the count.
    ++m_tries;
}

bool RequestStep::send(const QString &address, const QString &uid, int timeoutMs, const Send &send)
{
    begin(address, uid, timeoutMs);
    m_sequence = SequenceNumberGenerator::instance().next();
    arm(m_timeoutMs);
    if (send && send(m_sequence))
        return true;
    finish();
    return false;
}

bool RequestStep::sendNumbered(const QString &address, const QString &uid, int timeoutMs,
                               const SendNumbered &send)
{
    begin(address, uid, timeoutMs);
    // begin's finish left m_sequence at 0, so a time-out that fires inside the send only sets this
    // flag (see arm).
    m_expiredWhileSending = false;
    arm(m_timeoutMs);
    // Example: arm leaves the generation at 7; a finish inside the send makes it 8, so
    // endedWhileSending is true and m_sequence is not set.
    const quint64 generation = m_generation;
    const quint32 sequence = send ? send() : 0;
    // A finish() during the send (the answer came inside it) or another
    // request started meanwhile leaves this one ended, and what is pending
    // then is not this request's to touch.
    const bool endedWhileSending = generation != m_generation;
    if (sequence == 0) {
        if (!endedWhileSending)
            finish();
        return false;
    }
    if (!endedWhileSending) {
        m_sequence = sequence;
        if (m_expiredWhileSending)
            arm(0);
    }
    return true;
}

bool RequestStep::matches(quint32 sequenceNumber, const QString &sender, const QString &uid) const
{
    return matchesSender(sequenceNumber, sender) && isForDevice(uid);
}

bool RequestStep::matchesSender(quint32 sequenceNumber, const QString &sender) const
{
    if (!isWaiting() || sequenceNumber != m_sequence)
        return false;
    // An empty address accepts a reply from any sender.
    return m_address.isEmpty() || sameAddress(sender, m_address);
}

bool RequestStep::isForDevice(const QString &uid) const
{
    return m_uid.isEmpty() || sameDevice(uid, m_uid);
}

void RequestStep::restartTimeout()
{
    if (isWaiting())
        arm(m_timeoutMs);
}

void RequestStep::finish()
{
    ++m_generation;
    m_sequence = 0;
}

void RequestStep::arm(int milliseconds)
{
    const quint64 generation = ++m_generation;
    // The closure keeps its own generation. Example: arm sets 5, restartTimeout sets 6, so the
    // callback holding 5 returns without effect.
    m_clock->singleShot(milliseconds, this, [this, generation] {
        if (generation != m_generation)
            return;
        // Only a request that numbers itself has no number yet while it
        // leaves: the time-out that ran out meanwhile fires once it has one.
        if (!isWaiting()) {
            m_expiredWhileSending = true;
            return;
        }
        const quint32 sequence = m_sequence;
        // finish comes before the emit, so a handler that sends again starts from a clean step.
        finish();
        Q_EMIT timedOut(sequence, m_tries);
    });
}

bool RequestStep::sameDevice(const QString &first, const QString &second)
{
    if (normalizeSerialNumberText(first).compare(normalizeSerialNumberText(second), Qt::CaseInsensitive) == 0)
        return true;
    const quint64 value = serialNumberFromString(first);
    // A value of 0 never matches, so two texts that both fail to parse are not equal by value.
    return value != 0 && value == serialNumberFromString(second);
}

bool RequestStep::sameAddress(const QString &first, const QString &second)
{
    if (first.compare(second, Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(first);
    // A first text that is no address can match only by exact text; an IPv4-mapped IPv6 address
    // equals its IPv4 form.
    return !address.isNull() && address.isEqual(QHostAddress(second), QHostAddress::ConvertV4MappedToIPv4);
}

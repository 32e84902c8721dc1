#pragma once

#include <QObject>
#include <QString>

#include <functional>

class DeviceClock;

// One request that waits for its reply, the step every protocol exchange is
// made of: each try takes a new sequence number, arms its time-out on the
// clock before the request leaves (so no reply can come before the step
// knows its number) and is counted; a reply is the answer only when it
// carries the try's sequence number, comes from the address the request
// went to and, where the request names a device (a UID or serial), is for
// that device. What a time-out or a reply means is the caller's.
class RequestStep : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(RequestStep)

public:
    // Sends the request with this sequence number; false when it did not leave.
    using Send = std::function<bool(quint32 sequenceNumber)>;
    // Sends a request that a service numbers itself (the read interface's
    // discovery); returns the number it went with, 0 when it did not leave.
    using SendNumbered = std::function<quint32()>;

    explicit RequestStep(QObject *parent = nullptr);
    ~RequestStep() override;

    // The clock of the time-outs (not owned); the process-wide clock unless set.
    void setClock(DeviceClock *clock);

    // One try to `address` (empty: a broadcast, any sender answers) for the
    // device `uid` (empty: none): a new sequence number, the time-out of
    // `timeoutMs` of the schedule armed, the try counted, then `send`. False,
    // with nothing pending, when `send` returns false.
    bool send(const QString &address, const QString &uid, int timeoutMs, const Send &send);
    // The same for a request that takes its number itself: the time-out is
    // armed and the try counted before it leaves; replies match from the
    // moment `send` returns the number (a reply from the network arrives
    // from the event loop, after the send). True whenever the request left,
    // also when the step was ended during the send (a service that knows
    // the answer gives it inside the send, and the caller's handler took
    // it): then nothing is pending.
    bool sendNumbered(const QString &address, const QString &uid, int timeoutMs, const SendNumbered &send);

    // Whether a reply answers the try in flight.
    bool matches(quint32 sequenceNumber, const QString &sender, const QString &uid = QString()) const;
    // The first two of those checks alone: the try's number, from the
    // address it went to. A caller that must look at the reply before its
    // device (a reply too short to name one) checks isForDevice after.
    bool matchesSender(quint32 sequenceNumber, const QString &sender) const;
    // Whether `uid` is the device the try in flight names (any, when it
    // names none).
    bool isForDevice(const QString &uid) const;

    // Starts the time-out of the try in flight again (a reply said more is
    // coming).
    void restartTimeout();
    // Ends the wait: no reply matches any more and the time-out is void. The
    // count of tries stays.
    void finish();
    void resetTries() { m_tries = 0; }

    bool isWaiting() const { return m_sequence != 0; }
    quint32 sequenceNumber() const { return m_sequence; }
    int tries() const { return m_tries; }

    // Serial numbers or UIDs compared by value: leading zeros, letter case and
    // separators never make two differ.
    static bool sameDevice(const QString &first, const QString &second);
    // Addresses compared as IPv4 addresses (an IPv4-mapped IPv6 text too).
    static bool sameAddress(const QString &first, const QString &second);

Q_SIGNALS:
    // The try in flight had no answer for its whole time-out; the wait has
    // ended.
    void timedOut(quint32 sequenceNumber, int tries);

private:
    void begin(const QString &address, const QString &uid, int timeoutMs);
    void arm(int milliseconds);

    DeviceClock *m_clock = nullptr;
    QString m_address;
    QString m_uid;
    int m_timeoutMs = 0;
    quint32 m_sequence = 0;
    int m_tries = 0;
    // Bumped by every arming and by the end, so that an older time-out is void.
    quint64 m_generation = 0;
    bool m_expiredWhileSending = false;
};

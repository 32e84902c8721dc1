#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>

class DeviceClock;
class RequestStep;
class VyrexReadInterface;

// The light discovery every engine that updates lights behind a node runs
// first: one blink scan of the node, whose silence time-out is armed before
// the scan leaves (so no reply can come before the scan is known), restarted
// by every light reported, and ended by the node's "scan complete". Only
// replies to this scan's sequence number from the node and an accepted
// sender count (one RequestStep); the engine decides what a light, the
// completion and the time-out mean.
class LightDiscoveryScan : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(LightDiscoveryScan)

public:
    // Whether a reply from this sender (and in the engine's present step)
    // belongs to the scan.
    using AcceptSender = std::function<bool(const QString &address)>;

    explicit LightDiscoveryScan(QObject *parent = nullptr);
    ~LightDiscoveryScan() override;

    // Sends one blink scan of `protocolVersion` to `address` through
    // `readInterface`, waiting on `clock` at most `silenceTimeoutMs` of the
    // schedule between replies. False, with nothing pending, when there is
    // no read interface or the scan did not leave.
    bool start(VyrexReadInterface *readInterface, DeviceClock *clock, const QString &address,
               quint16 protocolVersion, int silenceTimeoutMs, AcceptSender accept);
    // Ends the scan: later replies and the time-out are ignored.
    void cancel();
    bool isRunning() const;

Q_SIGNALS:
    // A light the node reported for this scan (the scan keeps running).
    void lightDiscovered(const QString &serialNumber, quint8 port, const QString &deviceName);
    // The node said the scan is complete; the scan has ended.
    void finished();
    // Nothing came for the whole silence time-out; the scan has ended.
    void timedOut();

private:
    bool belongs(quint32 sequenceNumber, const QString &address) const;
    void handleReply(quint32 sequenceNumber, const QString &address, quint8 port, const QString &serialNumber,
                     const QString &deviceName);
    void handleComplete(quint32 sequenceNumber, const QString &address);

    // The scan as one request: its number, sender and silence time-out.
    RequestStep *m_request;
    AcceptSender m_accept;
    QMetaObject::Connection m_replyConnection;
    QMetaObject::Connection m_completeConnection;
};

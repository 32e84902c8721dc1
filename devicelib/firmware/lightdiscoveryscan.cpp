/*
 * Runs one blink scan on top of a RequestStep. start first ends any earlier scan, connects the
 * read interface's reply and completion signals to this object, and sends the scan through the
 * step, which arms the silence time-out before the scan leaves. Each reply must pass belongs; an
 * accepted reply restarts the time-out and is passed on as a light. The node's completion and the
 * step's time-out both end the scan through cancel, which voids the step and drops both
 * connections before the signal goes out.
 */
#include "lightdiscoveryscan.h"

#include "requeststep.h"
#include "vyrexreadinterface.h"

LightDiscoveryScan::LightDiscoveryScan(QObject *parent) : QObject(parent), m_request(new RequestStep(this))
{
    // The step has already finished itself when it times out; cancel still drops both signal
    // connections before the receiver hears of it.
    connect(m_request, &RequestStep::timedOut, this, [this] {
        cancel();
        Q_EMIT timedOut();
    });
}

LightDiscoveryScan::~LightDiscoveryScan()
{
    cancel();
}

bool LightDiscoveryScan::start(VyrexReadInterface *readInterface, DeviceClock *clock, const QString &address,
                               quint16 protocolVersion, int silenceTimeoutMs, AcceptSender accept)
{
    // Ends a scan still running, so its connections are not left in place beside the new ones.
    cancel();
    if (!readInterface)
        return false;
    m_accept = std::move(accept);
    m_replyConnection = connect(readInterface, &VyrexReadInterface::signalDiscoverLightsReply, this,
                                [this](quint32 sequence, const QString &sender, quint8 port, quint32,
                                       const QString &serial, const QString &name, quint32) {
                                    handleReply(sequence, sender, port, serial, name);
                                });
    m_completeConnection = connect(readInterface, &VyrexReadInterface::signalDiscoverLightsComplete, this,
                                   &LightDiscoveryScan::handleComplete);
    m_request->setClock(clock);
    m_request->resetTries();
    // The lambda captures the arguments by reference, which holds because RequestStep::send calls
    // it before it returns.
    const bool sent = m_request->send(address, QString(), silenceTimeoutMs, [&](quint32 sequence) {
        return readInterface->blinkScan(address, protocolVersion, sequence) != 0;
    });
    // The step has already finished itself on a failed send; cancel also drops the two connections
    // made above.
    if (!sent)
        cancel();
    return sent;
}

bool LightDiscoveryScan::isRunning() const
{
    return m_request->isWaiting();
}

void LightDiscoveryScan::cancel()
{
    m_request->finish();
    disconnect(m_replyConnection);
    disconnect(m_completeConnection);
    m_replyConnection = {};
    m_completeConnection = {};
}

bool LightDiscoveryScan::belongs(quint32 sequenceNumber, const QString &address) const
{
    // With no accept function, every sender that matches the step's number and address passes.
    return m_request->matches(sequenceNumber, address) && (!m_accept || m_accept(address));
}

void LightDiscoveryScan::handleReply(quint32 sequenceNumber, const QString &address, quint8 port,
                                     const QString &serialNumber, const QString &deviceName)
{
    if (!belongs(sequenceNumber, address))
        return;
    // Every light starts the silence again; the receiver may end the scan.
    m_request->restartTimeout();
    Q_EMIT lightDiscovered(serialNumber, port, deviceName);
}

void LightDiscoveryScan::handleComplete(quint32 sequenceNumber, const QString &address)
{
    if (!belongs(sequenceNumber, address))
        return;
    // Ended before finished goes out, so isRunning is already false for the receiver and further
    // replies to this number are ignored.
    cancel();
    Q_EMIT finished();
}

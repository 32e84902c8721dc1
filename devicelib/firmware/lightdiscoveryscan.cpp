#include "lightdiscoveryscan.h"

#include "deviceclock.h"
#include "sequencenumbergenerator.h"
#include "vyrexreadinterface.h"

LightDiscoveryScan::LightDiscoveryScan(QObject *parent) : QObject(parent) {}

LightDiscoveryScan::~LightDiscoveryScan()
{
    cancel();
}

bool LightDiscoveryScan::start(VyrexReadInterface *readInterface, DeviceClock *clock, const QString &address,
                           quint16 protocolVersion, int silenceTimeoutMs, AcceptSender accept)
{
    cancel();
    if (!readInterface)
        return false;
    m_clock = clock ? clock : DeviceClock::system();
    m_accept = std::move(accept);
    m_silenceTimeoutMs = silenceTimeoutMs;
    m_replyConnection = connect(readInterface, &VyrexReadInterface::signalDiscoverLightsReply, this,
                                [this](quint32 sequence, const QString &sender, quint8 port, quint32,
                                       const QString &serial, const QString &name, quint32) {
                                    handleReply(sequence, sender, port, serial, name);
                                });
    m_completeConnection = connect(readInterface, &VyrexReadInterface::signalDiscoverLightsComplete, this,
                                   &LightDiscoveryScan::handleComplete);
    // The scan's number and time-out are in place before it leaves.
    m_sequence = SequenceNumberGenerator::instance().next();
    armTimeout();
    if (readInterface->blinkScan(address, protocolVersion, m_sequence) == 0) {
        cancel();
        return false;
    }
    return true;
}

void LightDiscoveryScan::cancel()
{
    ++m_timerGeneration;
    m_sequence = 0;
    disconnect(m_replyConnection);
    disconnect(m_completeConnection);
    m_replyConnection = {};
    m_completeConnection = {};
}

void LightDiscoveryScan::armTimeout()
{
    const quint64 generation = ++m_timerGeneration;
    m_clock->singleShot(m_silenceTimeoutMs, this, [this, generation] {
        if (generation != m_timerGeneration || !isRunning())
            return;
        cancel();
        Q_EMIT timedOut();
    });
}

void LightDiscoveryScan::handleReply(quint32 sequenceNumber, const QString &address, quint8 port,
                                 const QString &serialNumber, const QString &deviceName)
{
    if (!isRunning() || sequenceNumber != m_sequence || (m_accept && !m_accept(address)))
        return;
    ++m_timerGeneration;
    Q_EMIT lightDiscovered(serialNumber, port, deviceName);
    // The receiver may have ended the scan.
    if (isRunning() && sequenceNumber == m_sequence)
        armTimeout();
}

void LightDiscoveryScan::handleComplete(quint32 sequenceNumber, const QString &address)
{
    if (!isRunning() || sequenceNumber != m_sequence || (m_accept && !m_accept(address)))
        return;
    cancel();
    Q_EMIT finished();
}

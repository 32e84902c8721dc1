/*
 * Builds the timer from one request's data, makes it single-shot at the given interval without
 * starting it, and turns the base timer's plain timeout into one that carries the request's
 * sequence number.
 */
#include "vyrextimer.h"

VyrexTimer::VyrexTimer(const QString &ipAddress, quint32 sequenceNumber, const QByteArray &datagram,
                       const QString &serialNumber, quint16 address, int intervalMs, quint8 retries,
                       bool flag, std::function<DeviceClock *()> clock, QObject *parent)
    : ClockTimer(std::move(clock), parent)
    , m_ipAddress(ipAddress)
    , m_serialNumber(serialNumber)
    , m_address(address)
    , m_sequenceNumber(sequenceNumber)
    , m_retriesLeft(retries)
    , m_datagram(datagram)
    , m_flag(flag)
{
    connect(this, &ClockTimer::timeout, this, &VyrexTimer::handleTimeout);
    setInterval(intervalMs);
    setSingleShot(true);
}

void VyrexTimer::decrementRetriesLeft()
{
    // At 0 the count stays 0, so hasRetriesLeft() stays false and the quint8 never wraps to 255.
    if (m_retriesLeft > 0)
        --m_retriesLeft;
}

void VyrexTimer::handleTimeout()
{
    Q_EMIT timeout(m_sequenceNumber);
}

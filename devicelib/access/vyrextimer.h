#pragma once

#include "clocktimer.h"

#include <QByteArray>
#include <QString>

#include <functional>

class DeviceClock;

// A single-shot timer that carries one outstanding request: where it went,
// its sequence number, the datagram to send again, the serial text and
// property address it asked about, and how many resends are left.
//
// The timer never resends by itself. Its owner connects timeout(quint32),
// starts it after sending the request, and on a time-out resends
// getDatagram() to getIpAddress() while hasRetriesLeft(), calling
// decrementRetriesLeft() each time; a reply stops and releases it.
//
// It runs on a device clock (its interval is in milliseconds of the
// schedule): the clock its owner's accessor returns at each start, the
// process-wide clock without one. Like every timer it is started and stopped
// in the thread it lives in.
class VyrexTimer : public ClockTimer
{
    Q_OBJECT
    Q_DISABLE_COPY(VyrexTimer)

public:
    // Stores the values, makes the timer single-shot with the given interval;
    // does not start it.
    VyrexTimer(const QString &ipAddress, quint32 sequenceNumber, const QByteArray &datagram,
               const QString &serialNumber, quint16 address, int intervalMs, quint8 retries,
               bool flag, std::function<DeviceClock *()> clock = {}, QObject *parent = nullptr);

    QString getIpAddress() const { return m_ipAddress; }
    QString getSerialNumber() const { return m_serialNumber; }
    quint16 getAddress() const { return m_address; }
    quint32 getSequenceNumber() const { return m_sequenceNumber; }
    QByteArray getDatagram() const { return m_datagram; }
    quint8 getRetriesLeft() const { return m_retriesLeft; }
    bool hasRetriesLeft() const { return m_retriesLeft != 0; }
    void setRetriesLeft(quint8 retries) { m_retriesLeft = retries; }
    // Lowers the count by one, never below 0.
    void decrementRetriesLeft();
    bool getFlag() const { return m_flag; }

Q_SIGNALS:
    // The request's time-out ran out.
    void timeout(quint32 seqNumber);

public Q_SLOTS:
    void handleTimeout();

private:
    QString m_ipAddress;
    QString m_serialNumber;
    quint16 m_address = 0;
    quint32 m_sequenceNumber = 0;
    quint8 m_retriesLeft = 0;
    QByteArray m_datagram;
    bool m_flag = false;
};

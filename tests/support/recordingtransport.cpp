/*
 * Every send is recorded through SentDatagrams with the clock's time, and a successful send is
 * then shown to the responder. Replies return either at once through inject or later from the
 * event loop through injectLater.
 */
#include "recordingtransport.h"

#include "deviceclock.h"

#include <QMetaObject>

RecordingTransport::RecordingTransport(DeviceClock *clock, QObject *parent)
    : DeviceTransport(parent), m_clock(clock)
{
}

bool RecordingTransport::sendDatagram(Protocol protocol, const QString &address, const QByteArray &datagram)
{
    // pauseMs -1 marks a datagram rather than a pause; atMs stays -1 without a clock.
    Entry entry{address, datagram, -1, int(protocol), m_clock ? m_clock->now() : -1};
    const bool sent = record(entry);
    // A send that accept rejects is still recorded but never reaches the responder.
    if (sent && m_responder)
        m_responder(entry);
    return sent;
}

void RecordingTransport::inject(Protocol protocol, const QByteArray &datagram, const QString &from, quint16 port)
{
    Q_EMIT datagramReceived(protocol, datagram, from, port);
}

void RecordingTransport::injectLater(Protocol protocol, const QByteArray &datagram, const QString &from,
                                     quint16 port)
{
    // The queued call runs at the next event processing, for example the processEvents a
    // ManualClock does after each shot.
    QMetaObject::invokeMethod(
        this, [this, protocol, datagram, from, port] { inject(protocol, datagram, from, port); },
        Qt::QueuedConnection);
}

QList<SentDatagrams::Entry> RecordingTransport::sentWith(Protocol protocol) const
{
    QList<Entry> list;
    for (const Entry &entry : entries()) {
        // Pause entries are skipped.
        if (entry.pauseMs < 0 && entry.protocol == int(protocol))
            list.append(entry);
    }
    return list;
}

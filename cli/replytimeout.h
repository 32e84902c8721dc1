#pragma once

#include <QBasicTimer>
#include <QObject>

class QNetworkReply;

// Cancels an HTTP request that takes too long: created with the reply as its
// parent (so it goes with the reply) and a time in milliseconds. When the
// time is up and the reply is still running, the reply is closed, which ends
// it at once with an operation-cancelled error and makes it emit finished().
// A reply that has already ended starts no timer.
class ReplyTimeout : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ReplyTimeout)

public:
    ReplyTimeout(QNetworkReply *reply, int milliseconds);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    QBasicTimer m_timer;
};

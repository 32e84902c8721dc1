#pragma once

#include "pharosdiscover.h"
#include "pharosdiscoverreply.h"

#include <QByteArray>
#include <QObject>
#include <QSharedPointer>
#include <QString>

// Sorts received Pharos datagrams by message type and emits each as its
// message; other types, and datagrams too short for a type, are dropped. The
// messages are shared, so any number of receivers (queued or not) is safe.
class PharosMessageProcessor : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(PharosMessageProcessor)

public:
    explicit PharosMessageProcessor(QObject *parent = nullptr);

public Q_SLOTS:
    void parseReceivedMessage(const QByteArray &datagram, const QString &senderIp, quint16 senderPort);

Q_SIGNALS:
    void signalDiscover(QSharedPointer<const PharosDiscover> message, const QString &senderIp, quint16 senderPort);
    void signalDiscoverReply(QSharedPointer<const PharosDiscoverReply> message, const QString &senderIp,
                             quint16 senderPort);
};

#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// Turns every datagram received on the Qmt port into a discover reply and
// reports the address and port the controller gave, with the UDP source port
// of the answer. There is no type check: the port carries only answers.
class QmtMessageProcessor : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(QmtMessageProcessor)

public:
    explicit QmtMessageProcessor(QObject *parent = nullptr) : QObject(parent) {}

public Q_SLOTS:
    void parseReceivedMessage(const QByteArray &datagram, const QString &senderIp, quint16 senderPort);

Q_SIGNALS:
    // senderIp is the address the controller reported; commPort the low 16
    // bits of the port it reported.
    void signalDiscoverReply(const QString &senderIp, quint16 senderPort, quint16 commPort);
};

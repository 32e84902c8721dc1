#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

namespace Lab {

// One datagram a socket reported through messageReceived.
struct Message
{
    QByteArray data;
    QString sender;
    quint16 senderPort = 0;
};

// Records a socket's messageReceived on the thread that made the log. The
// sockets emit on their own thread; a QSignalSpy would append there while
// the test reads its list here. The log's slot is reached through a queued
// connection instead, so the list is only ever touched by the test's thread
// (the QTRY_ macros spin its event loop).
class MessageLog : public QObject
{
    Q_OBJECT

public:
    // socket: any object with messageReceived(QByteArray, QString, quint16).
    explicit MessageLog(const QObject *socket)
    {
        connect(socket, SIGNAL(messageReceived(QByteArray, QString, quint16)), this,
                SLOT(record(QByteArray, QString, quint16)), Qt::QueuedConnection);
    }

    const QList<Message> &messages() const { return m_messages; }
    qsizetype size() const { return m_messages.size(); }
    const Message &operator[](qsizetype index) const { return m_messages.at(index); }

private Q_SLOTS:
    void record(const QByteArray &data, const QString &sender, quint16 senderPort)
    {
        m_messages.append({data, sender, senderPort});
    }

private:
    QList<Message> m_messages;
};

} // namespace Lab

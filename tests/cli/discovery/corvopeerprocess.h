/*
 * Runs a Python peer script as a child process and keeps every line it prints on stdout as a JSON
 * object. Lines are read only when events is called; each call appends what has arrived and
 * returns the events whose "event" field matches. start waits for the first "ready" event, which
 * also carries the ports.
 */
#pragma once

// Runs tests/peers/corvopeer.py (a simulated building-control device) as a
// child process and collects the JSON lines it prints for every event.
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTest>

class CorvoPeerProcess
{
public:
    ~CorvoPeerProcess()
    {
        // The destructor kills a child still running and waits up to 5 s for it.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Starts the peer and waits for its "ready" line.
    bool start(const QStringList &arguments, const QString &program = QStringLiteral(PYTHON3_EXECUTABLE))
    {
        // Stderr passes through to the test's own stderr; only stdout is parsed.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, QStringList{QStringLiteral(CORVO_PEER_SCRIPT)} + arguments);
        if (!m_process.waitForStarted(5000))
            return false;
        return QTest::qWaitFor([this] { return !events(QStringLiteral("ready")).isEmpty(); }, 10000);
    }

    QList<QJsonObject> events(const QString &name)
    {
        readLines();
        QList<QJsonObject> matching;
        for (const QJsonObject &event : std::as_const(m_events)) {
            if (event.value(QStringLiteral("event")).toString() == name)
                matching.append(event);
        }
        return matching;
    }

    // If no "ready" event has arrived, value(0) gives an empty object and the port reads as 0.
    quint16 tcpPort() { return quint16(events(QStringLiteral("ready")).value(0).value("tcp_port").toInt()); }
    quint16 mdnsPort() { return quint16(events(QStringLiteral("ready")).value(0).value("mdns_port").toInt()); }

private:
    void readLines()
    {
        // The zero timeout collects pending output without blocking. canReadLine leaves a partial
        // line buffered for the next call.
        m_process.waitForReadyRead(0);
        while (m_process.canReadLine())
            m_events.append(QJsonDocument::fromJson(m_process.readLine()).object());
    }

    QProcess m_process;
    QList<QJsonObject> m_events;
};

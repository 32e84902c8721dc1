#pragma once

// Runs one of the simulated devices of tests/peers as a child process and
// collects the JSON lines it prints for every event.
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTest>

class PeerProcess
{
public:
    // Starting Python can take long on a loaded machine; a peer that comes
    // up ends the wait at once.
    static constexpr int kReadyWaitMs = 60000;

    explicit PeerProcess(const QString &script) : m_script(script) {}
    ~PeerProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Runs the peer in that network namespace (of the network lab).
    void setNamespace(const QString &networkNamespace) { m_namespace = networkNamespace; }

    // Starts the peer and waits for its "ready" line.
    bool start(const QStringList &arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QStringList command = QStringList{QStringLiteral(PYTHON3_EXECUTABLE), m_script} + arguments;
        if (m_namespace.isEmpty())
            m_process.start(command.first(), command.mid(1));
        else
            m_process.start(QStringLiteral("ip"), QStringList{"netns", "exec", m_namespace} + command);
        if (!m_process.waitForStarted(5000))
            return false;
        return QTest::qWaitFor([this] { return !events(QStringLiteral("ready")).isEmpty(); }, kReadyWaitMs);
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

    int readyValue(const char *key)
    {
        return events(QStringLiteral("ready")).value(0).value(QLatin1String(key)).toInt();
    }

private:
    void readLines()
    {
        m_process.waitForReadyRead(0);
        while (m_process.canReadLine())
            m_events.append(QJsonDocument::fromJson(m_process.readLine()).object());
    }

    QString m_script;
    QString m_namespace;
    QProcess m_process;
    QList<QJsonObject> m_events;
};

#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace KeypadTest {

// What the scripted keypad does with one request.
struct Answer
{
    QList<QByteArray> pieces;   // written one after the other
    int gapMs = 0;              // pause between pieces
    bool close = true;          // close the connection after the last piece
    int delayMs = 0;            // pause before the first piece
    bool silent = false;        // accept, read, never answer
};

inline QByteArray okAnswer(const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\n\r\n" + body;
}

// A keypad web server that records each request and answers from a script
// (the last answer repeats).
class ScriptedKeypad : public QObject
{
public:
    bool listen(const QString &host = QStringLiteral("127.0.0.1"))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
        return m_server.listen(QHostAddress(host), 0);
    }
    quint16 port() const { return m_server.serverPort(); }
    // The listen queue's length, before listen(): with 0 and accepting
    // paused, one waiting connection fills it and the system drops the
    // handshakes of later ones until accepting resumes.
    void setListenBacklog(int size) { m_server.setListenBacklogSize(size); }
    void pauseAccepting() { m_server.pauseAccepting(); }
    void resumeAccepting() { m_server.resumeAccepting(); }
    void setAnswers(const QList<Answer> &answers) { m_answers = answers; }
    QList<QByteArray> requests;

private:
    void serve(QTcpSocket *socket)
    {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            qsizetype length = 0;
            for (const QByteArray &line : buffer->left(end).split('\n')) {
                if (line.startsWith("Content-Length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (buffer->size() < end + 4 + length)
                return;
            requests.append(*buffer);
            buffer->clear();
            answer(socket);
        });
    }

    void answer(QTcpSocket *socket)
    {
        const Answer script = m_answers.isEmpty() ? Answer{} : m_answers.first();
        if (m_answers.size() > 1)
            m_answers.removeFirst();
        if (script.silent)
            return;
        QPointer<QTcpSocket> guarded(socket);
        for (int i = 0; i < script.pieces.size(); ++i) {
            const bool last = i == script.pieces.size() - 1;
            QTimer::singleShot(script.delayMs + i * script.gapMs, this, [guarded, script, i, last] {
                if (!guarded)
                    return;
                guarded->write(script.pieces.at(i));
                guarded->flush();
                if (last && script.close)
                    guarded->disconnectFromHost();
            });
        }
    }

    QTcpServer m_server;
    QList<Answer> m_answers;
};

} // namespace KeypadTest

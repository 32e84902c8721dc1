#include "zvnetworkaccessmanager.h"

#include "keypadconstants.h"
#include "keypadlog.h"
#include "keypadseams.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <algorithm>

namespace {

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
const QByteArray kHeaderEnd = QByteArrayLiteral("\r\n\r\n");
const QByteArray kStatusOk = QByteArrayLiteral("HTTP/1.1 200 OK");
const QByteArray kContentLength = QByteArrayLiteral("content-length:");

// The body length the answer's header announces; -1 when it gives none.
qint64 announcedLength(const QByteArray &header)
{
    for (const QByteArray &line : header.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.toLower().startsWith(kContentLength))
            continue;
        bool ok = false;
        const qint64 length = trimmed.mid(kContentLength.size()).trimmed().toLongLong(&ok);
        return ok && length >= 0 ? length : -1;
    }
    return -1;
}

// The document after the answer's last line break.
QJsonDocument lastPieceDocument(const QByteArray &answer)
{
    const qsizetype lastBreak = answer.lastIndexOf(kLineEnd);
    const QByteArray piece = lastBreak < 0 ? answer : answer.mid(lastBreak + kLineEnd.size());
    return QJsonDocument::fromJson(piece);
}

enum class Completeness { Partial, Complete };

// Whether the answer read so far is whole: its header has arrived and either
// the announced body length has (the answer is cut to it), or no length is
// announced and the body is already a whole JSON document.
Completeness completeness(QByteArray &answer)
{
    const qsizetype headerEnd = answer.indexOf(kHeaderEnd);
    if (headerEnd < 0)
        return Completeness::Partial;
    const qint64 length = announcedLength(answer.left(headerEnd));
    const qint64 bodyStart = headerEnd + kHeaderEnd.size();
    if (length < 0)
        return lastPieceDocument(answer).isNull() ? Completeness::Partial : Completeness::Complete;
    if (answer.size() - bodyStart < length)
        return Completeness::Partial;
    answer.truncate(bodyStart + length);
    return Completeness::Complete;
}

bool stopped(const std::atomic_bool *stop)
{
    return stop && stop->load();
}

// The next wait of a blocking loop: what is left of the deadline, at most
// one stop poll.
int nextWaitMs(const QDeadlineTimer &deadline)
{
    return int(std::clamp<qint64>(deadline.remainingTime(), 1, KeypadConstants::kHttpStopPollMs));
}

// Whether the answer read so far has outgrown the bound: it is longer, or
// its header announces a body that would make it so.
bool oversized(const QByteArray &answer)
{
    if (answer.size() > KeypadConstants::kHttpMaxAnswerBytes)
        return true;
    const qsizetype headerEnd = answer.indexOf(kHeaderEnd);
    if (headerEnd < 0)
        return false;
    const qint64 length = announcedLength(answer.left(headerEnd));
    return length > KeypadConstants::kHttpMaxAnswerBytes - (headerEnd + kHeaderEnd.size());
}

// Reads the answer until it is whole or the keypad closes the connection,
// within the budget. False when the budget ran out or a stop came first, the
// answer outgrew the bound, or the keypad closed before the header or the
// announced body had arrived. Never keeps more than one byte over the bound.
bool readAnswer(QTcpSocket &socket, QByteArray &answer, int budgetMs, const std::atomic_bool *stop)
{
    const QDeadlineTimer deadline(budgetMs);
    for (;;) {
        answer += socket.read(KeypadConstants::kHttpMaxAnswerBytes + 1 - answer.size());
        if (oversized(answer)) {
            qCWarning(lcKeypad).nospace() << "keypad answer from " << socket.peerAddress().toString()
                                          << " refused: longer than " << KeypadConstants::kHttpMaxAnswerBytes
                                          << " bytes";
            return false;
        }
        if (completeness(answer) == Completeness::Complete)
            return true;
        if (socket.state() != QAbstractSocket::ConnectedState) {
            const qsizetype headerEnd = answer.indexOf(kHeaderEnd);
            return headerEnd >= 0 && announcedLength(answer.left(headerEnd)) < 0;
        }
        if (deadline.hasExpired() || stopped(stop))
            return false;
        socket.waitForReadyRead(nextWaitMs(deadline));
    }
}

// Waits for the connection within the budget, giving up early on a stop.
bool waitConnected(QTcpSocket &socket, int budgetMs, const std::atomic_bool *stop)
{
    const QDeadlineTimer deadline(budgetMs);
    while (!socket.waitForConnected(nextWaitMs(deadline))) {
        if (socket.state() == QAbstractSocket::UnconnectedState || deadline.hasExpired() || stopped(stop))
            return false;
    }
    return true;
}

// The process-wide client and its thread; both null before the first use
// and after shutdown.
struct Instance
{
    std::mutex lock;
    ZVNetworkAccessManager *client = nullptr;
    QThread *thread = nullptr;
    bool ended = false;
};

Instance &processInstance()
{
    static Instance instance;
    return instance;
}

} // namespace

ZVNetworkAccessManager *ZVNetworkAccessManager::instance()
{
    Instance &process = processInstance();
    std::lock_guard locker(process.lock);
    if (process.client || process.ended)
        return process.client;
    process.thread = new QThread;
    process.thread->setObjectName(QStringLiteral("keypad-http"));
    process.client = new ZVNetworkAccessManager;
    process.client->moveToThread(process.thread);
    connect(process.thread, &QThread::started, process.client, &ZVNetworkAccessManager::initialize);
    process.thread->start(QThread::InheritPriority);
    return process.client;
}

bool ZVNetworkAccessManager::shutdown()
{
    Instance &process = processInstance();
    std::lock_guard locker(process.lock);
    process.ended = true;
    if (!process.thread)
        return true;
    process.client->m_stopping.store(true);
    process.thread->quit();
    if (!process.thread->wait(KeypadConstants::kHttpStopWaitMs)) {
        qCWarning(lcKeypad) << "keypad HTTP thread did not end within" << KeypadConstants::kHttpStopWaitMs << "ms";
        return false;
    }
    // The thread has ended, so nothing runs in the client any more.
    delete process.client;
    delete process.thread;
    process.client = nullptr;
    process.thread = nullptr;
    return true;
}

ZVNetworkAccessManager::ZVNetworkAccessManager() = default;

ZVNetworkAccessManager::~ZVNetworkAccessManager() { Q_EMIT finished(); }

bool ZVNetworkAccessManager::isInitialized() const
{
    std::lock_guard locker(m_lock);
    return m_initialized;
}

void ZVNetworkAccessManager::initialize()
{
    std::lock_guard locker(m_lock);
    m_initialized = true;
}

QString ZVNetworkAccessManager::buildRequestHeader(int requestType, const QString &path, const QString &host,
                                                   int contentLength)
{
    QStringList lines;
    switch (requestType) {
    case Get:
        lines << QStringLiteral("GET %1 HTTP/1.1").arg(path) << QStringLiteral("Content-Type: application/json");
        break;
    case Post:
        lines << QStringLiteral("POST %1 HTTP/1.1").arg(path) << QStringLiteral("Content-Type: application/json")
              << QStringLiteral("Content-Length:  %1").arg(contentLength);
        break;
    default:
        qCDebug(lcKeypad).nospace() << "buildRequestHeader passed a bad value for requestType: " << requestType;
        return {};
    }
    lines << QStringLiteral("Connection: Keep-Alive") << QStringLiteral("Accept-Encoding: gzip, deflate")
          << QStringLiteral("Accept-Language: en-US,*") << QStringLiteral("User-Agent: Mozilla/5.0")
          << QStringLiteral("Host: %1").arg(host) << QString() << QString();
    return lines.join(QStringLiteral("\r\n"));
}

ZVNetworkAccessManager::Result ZVNetworkAccessManager::exchange(const QString &host, const QByteArray &bytes,
                                                                const std::atomic_bool *stop)
{
    Result result;
    QTcpSocket socket;
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 0);
    socket.connectToHost(QHostAddress(host), KeypadSeams::httpPort(), QIODevice::ReadWrite);
    if (waitConnected(socket, KeypadSeams::httpConnectTimeoutMs(), stop)) {
        socket.write(bytes);
        QByteArray answer;
        if (readAnswer(socket, answer, KeypadSeams::httpReadTimeoutMs(), stop) && answer.startsWith(kStatusOk)) {
            result.document = lastPieceDocument(answer);
            result.ok = true;
        }
    }
    socket.flush();
    socket.close();
    return result;
}

void ZVNetworkAccessManager::get(const QNetworkRequest &request, bool ignoreReply)
{
    const QUrl url = request.url();
    const QString header = buildRequestHeader(Get, url.path(QUrl::FullyDecoded), url.host(QUrl::FullyDecoded), 0);
    run(request, header.toLatin1(), ignoreReply);
}

void ZVNetworkAccessManager::post(const QNetworkRequest &request, const QByteArray &body, bool ignoreReply)
{
    const QUrl url = request.url();
    const QString header = buildRequestHeader(Post, url.path(QUrl::FullyDecoded), url.host(QUrl::FullyDecoded),
                                              int(body.size()));
    run(request, header.toLatin1() + body, ignoreReply);
}

void ZVNetworkAccessManager::run(const QNetworkRequest &request, const QByteArray &bytes, bool ignoreReply)
{
    std::lock_guard locker(m_lock);
    const QUrl url = request.url();
    const Result result = exchange(url.host(QUrl::FullyDecoded), bytes, &m_stopping);
    const QString path = url.path(QUrl::FullyDecoded);
    if (!result.ok) {
        qCDebug(lcKeypad).nospace().noquote() << "keypad request " << path << " to " << url.host() << " failed";
        Q_EMIT replyFinished(QJsonDocument(), QString::fromLatin1(KeypadConstants::kFailedRequestPath), ignoreReply);
        return;
    }
    Q_EMIT replyFinished(result.document, path, ignoreReply);
}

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

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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

// Opens a connection to the keypad within the budget, giving up early on a
// stop: the connected socket's descriptor, or -1. It is made here rather
// than by QTcpSocket, whose waitForConnected() abandons the connection when
// it times out and so cannot wait in short slices between the stop polls.
int openConnection(const QHostAddress &address, quint16 port, int budgetMs, const std::atomic_bool *stop)
{
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    if (!isIpv4)
        return -1;
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    sockaddr_in keypad = {};
    keypad.sin_family = AF_INET;
    keypad.sin_port = htons(port);
    keypad.sin_addr.s_addr = htonl(ipv4);
    if (::connect(descriptor, reinterpret_cast<const sockaddr *>(&keypad), sizeof keypad) == 0)
        return descriptor;
    const QDeadlineTimer deadline(budgetMs);
    while (errno == EINPROGRESS || errno == EINTR) {
        if (deadline.hasExpired() || stopped(stop))
            break;
        pollfd handshake = {descriptor, POLLOUT, 0};
        const int polled = ::poll(&handshake, 1, nextWaitMs(deadline));
        if (polled < 0)
            continue;
        if (polled == 0) {
            errno = EINPROGRESS;
            continue;
        }
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
            return descriptor;
        break;
    }
    ::close(descriptor);
    return -1;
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
    const int descriptor =
        openConnection(QHostAddress(host), KeypadSeams::httpPort(), KeypadSeams::httpConnectTimeoutMs(), stop);
    if (descriptor >= 0 && !socket.setSocketDescriptor(descriptor))
        ::close(descriptor);
    if (socket.state() == QAbstractSocket::ConnectedState) {
        socket.setSocketOption(QAbstractSocket::LowDelayOption, 0);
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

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

// Reads the answer until it is whole or the keypad closes the connection,
// within the budget. False when the budget ran out first, or the keypad
// closed before the header or the announced body had arrived.
bool readAnswer(QTcpSocket &socket, QByteArray &answer, int budgetMs)
{
    const QDeadlineTimer deadline(budgetMs);
    for (;;) {
        answer += socket.readAll();
        if (completeness(answer) == Completeness::Complete)
            return true;
        if (socket.state() != QAbstractSocket::ConnectedState) {
            const qsizetype headerEnd = answer.indexOf(kHeaderEnd);
            return headerEnd >= 0 && announcedLength(answer.left(headerEnd)) < 0;
        }
        if (deadline.hasExpired())
            return false;
        socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

} // namespace

ZVNetworkAccessManager *ZVNetworkAccessManager::instance()
{
    static ZVNetworkAccessManager *const client = [] {
        auto *thread = new QThread;
        auto *object = new ZVNetworkAccessManager;
        object->moveToThread(thread);
        connect(thread, &QThread::started, object, &ZVNetworkAccessManager::initialize);
        connect(object, &ZVNetworkAccessManager::finished, thread, &QThread::quit);
        connect(object, &ZVNetworkAccessManager::finished, object, &QObject::deleteLater);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start(QThread::InheritPriority);
        return object;
    }();
    return client;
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

ZVNetworkAccessManager::Result ZVNetworkAccessManager::exchange(const QString &host, const QByteArray &bytes)
{
    Result result;
    QTcpSocket socket;
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 0);
    socket.connectToHost(QHostAddress(host), KeypadSeams::httpPort(), QIODevice::ReadWrite);
    if (socket.waitForConnected(KeypadSeams::httpConnectTimeoutMs())) {
        socket.write(bytes);
        QByteArray answer;
        if (readAnswer(socket, answer, KeypadSeams::httpReadTimeoutMs()) && answer.startsWith(kStatusOk)) {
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
    const Result result = exchange(url.host(QUrl::FullyDecoded), bytes);
    const QString path = url.path(QUrl::FullyDecoded);
    if (!result.ok) {
        qCDebug(lcKeypad).nospace().noquote() << "keypad request " << path << " to " << url.host() << " failed";
        Q_EMIT replyFinished(QJsonDocument(), QString::fromLatin1(KeypadConstants::kFailedRequestPath), ignoreReply);
        return;
    }
    Q_EMIT replyFinished(result.document, path, ignoreReply);
}

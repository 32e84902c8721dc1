#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include <atomic>
#include <mutex>

// The keypad's HTTP client. Every request is written by hand as fixed
// HTTP/1.1 header text (Latin-1) plus the body, on a fresh TCP connection to
// the keypad's web port:
//   connect (at most 10 s) -> write request -> read the answer until its
//   Content-Length bytes after the header have arrived, or the keypad
//   closes, within 10 s -> close.
// An answer that starts with "HTTP/1.1 200 OK" gives the JSON document after
// its last line break (an empty document when that piece is not JSON). A
// transaction that fails (no connection, no complete answer, another status)
// is reported under the path "ERROR" with an empty document, so that callers
// can tell it from an empty reply. Replies come in request order. An answer
// longer than KeypadConstants::kHttpMaxAnswerBytes (or announcing a longer
// body) fails as soon as that shows, whatever the keypad goes on sending.
//
// The object lives on a thread of its own (instance()); its slots block that
// thread and hold a recursive lock for each whole transaction. shutdown()
// ends that thread on quitting: the transaction under way gives up within
// kHttpStopPollMs, and the wait for the thread is bounded.
class ZVNetworkAccessManager : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ZVNetworkAccessManager)

public:
    enum RequestType { Get = 0, Post = 1 };

    // The process-wide client, started on its own thread on first use; null
    // once shutdown() has ended it.
    static ZVNetworkAccessManager *instance();
    // Ends the process-wide client: stops its transaction, quits its thread
    // and waits at most kHttpStopWaitMs for it, then deletes both. Requests
    // still queued are dropped. True when no thread is left running.
    static bool shutdown();

    ZVNetworkAccessManager();
    ~ZVNetworkAccessManager() override;

    bool isInitialized() const;

    static QString buildRequestHeader(int requestType, const QString &path, const QString &host, int contentLength);

    // The outcome of one transaction: ok is false when it failed.
    struct Result
    {
        QJsonDocument document;
        bool ok = false;
    };
    // One blocking transaction with the keypad at `host` (an IPv4 literal);
    // it fails early once `stop` (when given) becomes true.
    static Result exchange(const QString &host, const QByteArray &bytes, const std::atomic_bool *stop = nullptr);

public Q_SLOTS:
    void initialize();
    void get(const QNetworkRequest &request, bool ignoreReply);
    void post(const QNetworkRequest &request, const QByteArray &body, bool ignoreReply);

Q_SIGNALS:
    void replyFinished(const QJsonDocument &document, const QString &path, bool ignoreReply);
    // Emitted when the object is destroyed.
    void finished();

private:
    void run(const QNetworkRequest &request, const QByteArray &bytes, bool ignoreReply);

    mutable std::recursive_mutex m_lock;
    bool m_initialized = false;
    std::atomic_bool m_stopping{false};
};

// The keypad HTTP client against a scripted keypad web server on loopback,
// inside a network namespace of its own: the exact request bytes, the
// answers that give a document, an empty document or a failure, the time
// budgets and the order of replies.
#include "keypadconstants.h"
#include "keypadseams.h"
#include "labpeer.h"
#include "scriptedkeypad.h"
#include "zvnetworkaccessmanager.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>

using KeypadTest::Answer;
using KeypadTest::okAnswer;
using KeypadTest::ScriptedKeypad;

namespace {

// Every wait in this test shares the lab's budget, so slow lab machines are tuned in one place.
constexpr int kWaitMs = Lab::kWaitMs;
const QString kHost = QStringLiteral("127.0.0.1");

// A hostile keypad: answers a request with the given header, then keeps
// writing blanks as fast as the connection takes them, up to kFloodCap bytes
// or until the client closes. Counts what it wrote.
class FloodingKeypad : public QObject
{
public:
    // Upper limit on the flood, so a client that never closes still lets the test end;
    // closedByClient also measures against it.
    static constexpr qint64 kFloodCap = 128 * 1024 * 1024;
    // Each write is one 64 KiB chunk of blanks; feed keeps at most four of them (256 KiB) queued
    // at a time.
    static constexpr qint64 kChunk = 64 * 1024;

    // Port 0 lets the system pick a free port, which port() then reports. The loop takes every
    // pending connection, because one newConnection signal may stand for several.
    bool listen()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
        return m_server.listen(QHostAddress(kHost), 0);
    }
    quint16 port() const { return m_server.serverPort(); }
    void setHeader(const QByteArray &header) { m_header = header; }
    qint64 sent() const { return m_sent; }
    bool closedByClient() const { return m_closedByClient; }

private:
    // The socket is parented to the keypad and deleted with it. The request bytes and the started
    // flag live on the keypad itself, so only the first complete request it sees, on any
    // connection, gets the header and the flood.
    void serve(QTcpSocket *socket)
    {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            m_request += socket->readAll();
            // Nothing is sent until the request's blank line has arrived, so a request split over
            // several reads is not answered early; after the flood starts, further reads are only
            // appended.
            if (m_started || !m_request.contains("\r\n\r\n"))
                return;
            m_started = true;
            socket->write(m_header);
            m_sent += m_header.size();
            feed(socket);
        });
        // Each drained write refills the queue from here, so the flood keeps pace with the client
        // without a busy loop.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { feed(socket); });
        // True only if the connection ended before the cap; if the keypad closes it after sending
        // kFloodCap bytes, this stays false.
        connect(socket, &QTcpSocket::disconnected, this, [this] { m_closedByClient = m_sent < kFloodCap; });
    }
    // Writes while connected, below the cap and with fewer than four chunks queued. For example,
    // with 256 KiB still queued the loop stops, and the next bytesWritten resumes it.
    void feed(QTcpSocket *socket)
    {
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * kChunk
               && m_sent < kFloodCap) {
            m_sent += socket->write(QByteArray(kChunk, ' '));
        }
        // The keypad closes only once the cap is reached and its queue is empty.
        if (m_sent >= kFloodCap && socket->bytesToWrite() == 0)
            socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_header;
    QByteArray m_request;
    bool m_started = false;
    qint64 m_sent = 0;
    bool m_closedByClient = false;
};

// A 200 answer whose whole length (header and body) is `total`, its body a
// JSON document padded with blanks.
QByteArray answerOfLength(qint64 total)
{
    // A small object whose id_string the client can parse, so a kept answer yields a non-null
    // document.
    const QByteArray json = R"({"id_string":"Keypad"})";
    QByteArray answer = okAnswer(json);
    // First estimate: it misses that the length line gains digits as the body grows.
    const qint64 padding = total - answer.size();
    // The length line grows with the padding's digits: build once more.
    answer = okAnswer(json + QByteArray(padding, ' '));
    // Removes the overshoot. Worked example: if okAnswer(json) is 80 bytes and total is 1000, the
    // padding is 920; the rebuilt answer is 1001 because the length gained a digit, and padding
    // 919 gives exactly 1000. The test checks the size at the call site.
    return okAnswer(json + QByteArray(padding - (answer.size() - total), ' '));
}

// One replyFinished emission as it arrived on the test thread.
struct Reply
{
    QJsonDocument document;
    QString path;
    // The ignoreReply flag passed to get, as the client reports it back.
    bool ignored = false;
};

} // namespace

// Runs one client on its own thread for the whole case, calling it only through queued
// invocations, while each test gets a fresh scripted keypad on an ephemeral port.
class TestZVNetworkAccessManager : public QObject
{
    Q_OBJECT

private:
    QThread m_thread;
    // Lives on m_thread from initTestCase on, and is deleted through deleteLater when that thread
    // finishes.
    ZVNetworkAccessManager *m_client = nullptr;
    // Created in init and deleted in cleanup, so each test starts with no recorded requests.
    ScriptedKeypad *m_keypad = nullptr;
    // Filled by the queued replyFinished slot in emission order; repliesInRequestOrder depends on
    // that order.
    QList<Reply> m_replies;

    // Invokes get by name through a queued call, so it runs on the client's thread. The host
    // parameter lets a test pass a name that cannot resolve.
    void get(const QString &host, const QString &path, bool ignoreReply = false)
    {
        QMetaObject::invokeMethod(m_client, "get", Qt::QueuedConnection,
                                  Q_ARG(QNetworkRequest, QNetworkRequest(QUrl("http://" + host + path))),
                                  Q_ARG(bool, ignoreReply));
    }
    void post(const QString &path, const QByteArray &body)
    {
        QMetaObject::invokeMethod(m_client, "post", Qt::QueuedConnection,
                                  Q_ARG(QNetworkRequest, QNetworkRequest(QUrl("http://" + kHost + path))),
                                  Q_ARG(QByteArray, body), Q_ARG(bool, false));
    }
    // qWaitFor keeps this thread's event loop turning, which is what delivers the queued replies.
    // It uses >= so extra replies don't fail the wait; tests that care compare the exact count.
    bool waitReplies(int count, int timeoutMs = kWaitMs)
    {
        return QTest::qWaitFor([this, count] { return m_replies.size() >= count; }, timeoutMs);
    }

private Q_SLOTS:
    // The order matters: the client is moved before the thread starts, so initialize runs on the
    // worker thread via started. Requests are sent only after isInitialized reports true.
    void initTestCase()
    {
        const QString reason = Lab::missingLabReason();
        // Fails the whole case up front when run outside the lab, with the reason why.
        QVERIFY2(reason.isEmpty(), qPrintable(reason));
        m_client = new ZVNetworkAccessManager;
        m_client->moveToThread(&m_thread);
        connect(&m_thread, &QThread::started, m_client, &ZVNetworkAccessManager::initialize);
        connect(&m_thread, &QThread::finished, m_client, &QObject::deleteLater);
        connect(
            m_client, &ZVNetworkAccessManager::replyFinished, this,
            [this](const QJsonDocument &document, const QString &path, bool ignored) {
                m_replies.append({document, path, ignored});
            },
            Qt::QueuedConnection);
        m_thread.start();
        QVERIFY(QTest::qWaitFor([this] { return m_client->isInitialized(); }, kWaitMs));
    }

    void init()
    {
        m_keypad = new ScriptedKeypad;
        QVERIFY(m_keypad->listen());
        // Points the client's HTTP port at this test's keypad.
        KeypadSeams::setHttpPort(m_keypad->port());
        // Keeps the real connect budget but shortens the read budget to 1500 ms, so failing cases
        // end quickly. silentKeypadRealBudget restores the real one.
        KeypadSeams::setHttpTimeouts(KeypadConstants::kHttpConnectTimeoutMs, 1500);
        m_replies.clear();
    }

    void cleanup()
    {
        delete m_keypad;
        m_keypad = nullptr;
        // Restores the default port and budgets, so a test's changes never leak into the next one.
        KeypadSeams::reset();
    }

    void cleanupTestCase()
    {
        // Quit then wait: finished fires while waiting, which schedules the client's deletion.
        m_thread.quit();
        m_thread.wait();
    }

    // Checks the exact bytes of a GET: header order, no length line, and a Host without port.
    // Nothing is compared loosely.
    void getBytes()
    {
        // One Answer holding one piece: a complete 200 answer.
        m_keypad->setAnswers({{{okAnswer(R"({"active_button":3})")}}});
        get(kHost, "/api/v1/status.js", true);
        QVERIFY(waitReplies(1));
        const QByteArray expected = "GET /api/v1/status.js HTTP/1.1\r\n"
                                    "Content-Type: application/json\r\n"
                                    "Connection: Keep-Alive\r\n"
                                    "Accept-Encoding: gzip, deflate\r\n"
                                    "Accept-Language: en-US,*\r\n"
                                    "User-Agent: Mozilla/5.0\r\n"
                                    "Host: 127.0.0.1\r\n"
                                    "\r\n";
        QCOMPARE(m_keypad->requests, QList<QByteArray>{expected});
        QCOMPARE(m_replies.at(0).path, QStringLiteral("/api/v1/status.js"));
        // An ignored request still comes back with its path and parsed document; only the flag
        // differs.
        QCOMPARE(m_replies.at(0).ignored, true);
        QCOMPARE(m_replies.at(0).document.object().value("active_button").toInt(), 3);
    }

    void postBytes()
    {
        const QByteArray body = R"({"light_intensity":55})";
        // The body is 22 bytes, matching the length line in the expected bytes below.
        QCOMPARE(body.size(), 22);
        m_keypad->setAnswers({{{okAnswer("{}")}}});
        post("/api/v1/status.js", body);
        QVERIFY(waitReplies(1));
        // Compared byte for byte, including the blanks after "Content-Length:" and the body
        // written straight after the blank line.
        const QByteArray expected = "POST /api/v1/status.js HTTP/1.1\r\n"
                                    "Content-Type: application/json\r\n"
                                    "Content-Length:  22\r\n"
                                    "Connection: Keep-Alive\r\n"
                                    "Accept-Encoding: gzip, deflate\r\n"
                                    "Accept-Language: en-US,*\r\n"
                                    "User-Agent: Mozilla/5.0\r\n"
                                    "Host: 127.0.0.1\r\n"
                                    "\r\n"
                                    R"({"light_intensity":55})";
        QCOMPARE(m_keypad->requests, QList<QByteArray>{expected});
        QCOMPARE(m_replies.at(0).path, QStringLiteral("/api/v1/status.js"));
        QVERIFY(m_replies.at(0).document.isObject());
    }

    void badRequestType()
    {
        QTest::ignoreMessage(QtDebugMsg, "buildRequestHeader passed a bad value for requestType: 2");
        // 2 is outside the accepted request types. The result is an empty string, and the debug
        // line must appear, or ignoreMessage fails the test.
        QCOMPARE(ZVNetworkAccessManager::buildRequestHeader(2, "/x", kHost, 0), QString());
    }

    // Each row scripts one answer: pieces written in order, gapMs between them, and whether the
    // keypad closes afterwards. It then gives the path and the document the client must report; a
    // path of kFailedRequestPath marks a failed transaction.
    void answers_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<bool>("close");
        QTest::addColumn<QString>("path");        // the path reported
        QTest::addColumn<QByteArray>("document"); // compact JSON, empty for an empty document
        const QString own = "/api/v1/button2.js";
        const QString failed = QString::fromLatin1(KeypadConstants::kFailedRequestPath);
        const QByteArray body = R"({"effect_name":"color-wash","duration":30})";
        QTest::newRow("200 in one piece") << QList<QByteArray>{okAnswer(body)} << 0 << true << own << body;
        QTest::newRow("200 kept open") << QList<QByteArray>{okAnswer(body)} << 0 << false << own << body;
        const QByteArray whole = okAnswer(body);
        QTest::newRow("200 in two pieces 50 ms apart")
            << QList<QByteArray>{whole.left(whole.size() - 12), whole.right(12)} << 50 << false << own << body;
        QTest::newRow("header and body apart")
            << QList<QByteArray>{whole.left(whole.indexOf("\r\n\r\n") + 4), body} << 50 << false << own << body;
        QTest::newRow("no length, closed")
            << QList<QByteArray>{"HTTP/1.1 200 OK\r\n\r\n" + body} << 0 << true << own << body;
        QTest::newRow("no length, whole document, kept open")
            << QList<QByteArray>{"HTTP/1.1 200 OK\r\n\r\n" + body} << 0 << false << own << body;
        QTest::newRow("UTF-8 text") << QList<QByteArray>{okAnswer(R"({"id_string":"Caf\u00e9 \u00fc"})")} << 0 << true
                                    << own << QByteArray(R"({"id_string":"Caf\u00e9 \u00fc"})");
        QTest::newRow("body ending in a line break")
            << QList<QByteArray>{okAnswer(body + "\r\n")} << 0 << true << own << QByteArray();
        QTest::newRow("200 not JSON") << QList<QByteArray>{okAnswer("hello")} << 0 << true << own << QByteArray();
        // A non-200 status fails the transaction even though its body is valid JSON.
        QTest::newRow("404 with JSON") << QList<QByteArray>{"HTTP/1.1 404 Not Found\r\nContent-Length: "
                                                            + QByteArray::number(body.size()) + "\r\n\r\n" + body}
                                       << 0 << true << failed << QByteArray();
        QTest::newRow("lower-case status") << QList<QByteArray>{"http/1.1 200 OK\r\n\r\n" + body} << 0 << true
                                           << failed << QByteArray();
        // Five bytes short of the announced length; the keypad closes, and the client must report
        // failure, not a partial document.
        QTest::newRow("cut short, closed") << QList<QByteArray>{whole.left(whole.size() - 5)} << 0 << true << failed
                                           << QByteArray();
        // The same short answer, but nothing more ever arrives, so the client has to give up on
        // its own.
        QTest::newRow("cut short, kept open") << QList<QByteArray>{whole.left(whole.size() - 5)} << 0 << false
                                              << failed << QByteArray();
        // The header never reaches its blank line before the close.
        QTest::newRow("header only, closed") << QList<QByteArray>{"HTTP/1.1 200 OK\r\nContent-Length: 9"} << 0
                                             << true << failed << QByteArray();
        // The keypad accepts the request and closes without writing a byte.
        QTest::newRow("closed without answer") << QList<QByteArray>{QByteArray()} << 0 << true << failed
                                               << QByteArray();
    }
    void answers()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(int, gapMs);
        QFETCH(bool, close);
        QFETCH(QString, path);
        QFETCH(QByteArray, document);
        Answer answer;
        answer.pieces = pieces;
        answer.gapMs = gapMs;
        answer.close = close;
        m_keypad->setAnswers({answer});
        get(kHost, "/api/v1/button2.js");
        QVERIFY(waitReplies(1));
        QCOMPARE(m_replies.size(), 1);
        QCOMPARE(m_replies.at(0).path, path);
        const QJsonDocument expected = QJsonDocument::fromJson(document);
        QCOMPARE(m_replies.at(0).document, expected);
        // Guards the compare above: two null documents compare equal, so this checks the
        // expectation was meant to be null and not a mistyped JSON row.
        QCOMPARE(m_replies.at(0).document.isNull(), document.isEmpty());
    }

    void hostThatIsNoAddress()
    {
        get("keypad.invalid", "/api/v1/status.js");
        QVERIFY(waitReplies(1));
        QCOMPARE(m_replies.at(0).path, QString::fromLatin1(KeypadConstants::kFailedRequestPath));
        QVERIFY(m_replies.at(0).document.isNull());
        // Resolution fails before any bytes go out, so the keypad records nothing.
        QVERIFY(m_keypad->requests.isEmpty());
    }

    void nobodyListening()
    {
        KeypadSeams::setHttpPort(1);   // nothing listens there in this namespace
        get(kHost, "/api/v1/status.js");
        QVERIFY(waitReplies(1));
        QCOMPARE(m_replies.at(0).path, QString::fromLatin1(KeypadConstants::kFailedRequestPath));
    }

    // A keypad whose handshake comes late (its listen queue was full, so the
    // client sent its SYN again about a second later) is still reached within
    // the connect budget.
    void lateHandshakeWithinTheConnectBudget()
    {
        constexpr int kHeldMs = 200;
        ScriptedKeypad late;
        // With a zero backlog and accepting paused, the filler connection occupies the queue, so
        // the client's handshake cannot complete until accepting resumes after kHeldMs.
        late.setListenBacklog(0);
        QVERIFY(late.listen());
        late.pauseAccepting();
        late.setAnswers({{{okAnswer(R"({"active_button":4})")}}});
        KeypadSeams::setHttpPort(late.port());
        QTcpSocket filler;
        filler.connectToHost(QHostAddress(kHost), late.port());
        QVERIFY(filler.waitForConnected(kWaitMs));
        QTimer::singleShot(kHeldMs, &late, [&late] { late.resumeAccepting(); });
        QElapsedTimer elapsed;
        elapsed.start();
        get(kHost, "/api/v1/status.js");
        QVERIFY(waitReplies(1));
        QCOMPARE(m_replies.at(0).path, QStringLiteral("/api/v1/status.js"));
        QCOMPARE(m_replies.at(0).document.object().value("active_button").toInt(), 4);
        // Exactly one request: the late handshake leads to one delivered request.
        QCOMPARE(late.requests.size(), 1);
        // The handshake really came late: the test holds what it means to.
        QVERIFY2(elapsed.elapsed() >= kHeldMs, qPrintable(QString::number(elapsed.elapsed())));
    }

    void silentKeypadWithShortBudget()
    {
        Answer silent;
        silent.silent = true;
        m_keypad->setAnswers({silent});
        // Read budget of 300 ms against a keypad that takes the request and never answers.
        KeypadSeams::setHttpTimeouts(KeypadConstants::kHttpConnectTimeoutMs, 300);
        get(kHost, "/api/v1/status.js");
        QVERIFY(waitReplies(1));
        QCOMPARE(m_replies.at(0).path, QString::fromLatin1(KeypadConstants::kFailedRequestPath));
        // One request recorded: the client reports failure once the read budget expires, and sends
        // the request only once.
        QCOMPARE(m_keypad->requests.size(), 1);
    }

    // The real schedule once: a keypad that never answers costs the full 10 s.
    void silentKeypadRealBudget()
    {
        Answer silent;
        silent.silent = true;
        m_keypad->setAnswers({silent});
        // reset also forgets the port, so the keypad's port is set again after it.
        KeypadSeams::reset();
        KeypadSeams::setHttpPort(m_keypad->port());
        QElapsedTimer elapsed;
        elapsed.start();
        get(kHost, "/api/v1/status.js");
        // The wait must outlast the real read budget, so it adds the lab wait on top.
        QVERIFY(waitReplies(1, KeypadConstants::kHttpReadTimeoutMs + kWaitMs));
        // Allows 500 ms of slack below the read budget for timer coarseness.
        QVERIFY2(elapsed.elapsed() >= KeypadConstants::kHttpReadTimeoutMs - 500,
                 qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(m_replies.at(0).path, QString::fromLatin1(KeypadConstants::kFailedRequestPath));
        QVERIFY(m_replies.at(0).document.isNull());
    }

    // An answer is kept up to the bound; one byte more fails it.
    void answerSizeBound_data()
    {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QString>("path");
        // The largest answer, header included, the client keeps.
        const qint64 bound = KeypadConstants::kHttpMaxAnswerBytes;
        QTest::newRow("the bound") << bound << QStringLiteral("/api/v1/ifconfig.js");
        QTest::newRow("the bound + 1") << bound + 1 << QString::fromLatin1(KeypadConstants::kFailedRequestPath);
    }
    void answerSizeBound()
    {
        QFETCH(qint64, length);
        QFETCH(QString, path);
        const QByteArray whole = answerOfLength(length);
        QCOMPARE(whole.size(), length);
        // The answer goes out in two halves 20 ms apart before the keypad closes, so the bound
        // must hold across several reads, not only within one.
        m_keypad->setAnswers({{{whole.left(whole.size() / 2), whole.mid(whole.size() / 2)}, 20, true}});
        get(kHost, "/api/v1/ifconfig.js");
        QVERIFY(waitReplies(1));
        QCOMPARE(m_replies.at(0).path, path);
        // The document is null exactly when the transaction failed.
        QCOMPARE(m_replies.at(0).document.isNull(), path != QStringLiteral("/api/v1/ifconfig.js"));
    }

    // A hostile keypad that announces or streams far more than the bound:
    // the transaction fails as soon as the bound is passed and the client
    // closes the connection, long before the read budget or the flood ends.
    void floodingKeypadIsCutOff_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<bool>("announced");
        // The length line alone already exceeds the bound.
        QTest::newRow("558 MiB announced")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 585105408\r\n\r\n") << true;
        // No length: the body runs on until the cap.
        QTest::newRow("no length, endless") << QByteArray("HTTP/1.1 200 OK\r\n\r\n") << false;
        // The header itself never ends.
        QTest::newRow("endless header") << QByteArray("HTTP/1.1 200 OK\r\nX-Pad: ") << false;
    }
    void floodingKeypadIsCutOff()
    {
        QFETCH(QByteArray, header);
        QFETCH(bool, announced);
        FloodingKeypad flood;
        QVERIFY(flood.listen());
        flood.setHeader(header);
        KeypadSeams::setHttpPort(flood.port());
        // The read budget is four lab waits, longer than the reply wait below, so only the size
        // cutoff can end the transaction in time.
        KeypadSeams::setHttpTimeouts(KeypadConstants::kHttpConnectTimeoutMs, 4 * kWaitMs);
        // The client must log the refusal naming the bound, or ignoreMessage fails the test.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused: longer than %1 bytes")
                                                                  .arg(KeypadConstants::kHttpMaxAnswerBytes)));
        get(kHost, "/api/v1/status.js");
        QVERIFY(waitReplies(1));
        QCOMPARE(m_replies.at(0).path, QString::fromLatin1(KeypadConstants::kFailedRequestPath));
        QVERIFY(m_replies.at(0).document.isNull());
        // The close must come from the client, before the flood reaches its cap.
        QVERIFY(QTest::qWaitFor([&flood] { return flood.closedByClient(); }, kWaitMs));
        // What the connection's buffers held when the client closed, at most.
        const qint64 sentAtMost = 16 * KeypadConstants::kHttpMaxAnswerBytes;
        QVERIFY2(flood.sent() < sentAtMost, qPrintable(QString::number(flood.sent())));
        // With a length announced, the client must stop early and not read on until the keypad
        // closes.
        if (announced)
            QVERIFY2(flood.sent() < FloodingKeypad::kFloodCap, "the client read on to the flood's end");
    }

    // Ending the client on quitting stops a transaction with a keypad that
    // never answers, ends its thread within the bound and deletes both.
    void shutdownEndsTheThreadMidTransaction()
    {
        Answer silent;
        silent.silent = true;
        m_keypad->setAnswers({silent});
        // A long read budget keeps the transaction open when shutdown is called.
        KeypadSeams::setHttpTimeouts(KeypadConstants::kHttpConnectTimeoutMs, 4 * kWaitMs);
        ZVNetworkAccessManager *client = ZVNetworkAccessManager::instance();
        QVERIFY(client);
        // A second instance() call returns the same object.
        QCOMPARE(ZVNetworkAccessManager::instance(), client);
        QPointer<ZVNetworkAccessManager> clientAlive(client);
        QPointer<QThread> thread(client->thread());
        QVERIFY(thread != QThread::currentThread());
        QVERIFY(QTest::qWaitFor([client] { return client->isInitialized(); }, kWaitMs));
        QMetaObject::invokeMethod(client, "get", Qt::QueuedConnection,
                                  Q_ARG(QNetworkRequest, QNetworkRequest(QUrl("http://" + kHost + "/api/v1/status.js"))),
                                  Q_ARG(bool, false));
        // Waits until the keypad holds the request, so the transaction is truly in progress.
        QVERIFY(QTest::qWaitFor([this] { return m_keypad->requests.size() == 1; }, kWaitMs));
        QVERIFY(thread->isRunning());

        // By the time shutdown returns, both the thread and the client are deleted, as the two
        // QPointer checks below show.
        QVERIFY(ZVNetworkAccessManager::shutdown());
        QVERIFY(!thread);
        QVERIFY(!clientAlive);
        QCOMPARE(ZVNetworkAccessManager::instance(), nullptr);
        // A second shutdown, with nothing left to end, still reports success.
        QVERIFY(ZVNetworkAccessManager::shutdown());
    }

    // The first answer is delayed 300 ms, yet replies must arrive in the order the requests were
    // made, each with its own path and number.
    void repliesInRequestOrder()
    {
        Answer slow{{okAnswer(R"({"n":1})")}};
        slow.delayMs = 300;
        m_keypad->setAnswers({slow, {{okAnswer(R"({"n":2})")}}, {{okAnswer(R"({"n":3})")}}});
        get(kHost, "/api/v1/button1.js");
        get(kHost, "/api/v1/button2.js");
        get(kHost, "/api/v1/button3.js");
        QVERIFY(waitReplies(3));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(m_replies.at(i).path, QStringLiteral("/api/v1/button%1.js").arg(i + 1));
            QCOMPARE(m_replies.at(i).document.object().value("n").toInt(), i + 1);
        }
        QCOMPARE(m_keypad->requests.size(), 3);   // a new connection each
    }
};

QTEST_GUILESS_MAIN(TestZVNetworkAccessManager)
#include "tst_zvnetworkaccessmanager.moc"

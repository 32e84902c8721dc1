// The keypad communication against the fake keypad (tests/peers/keypadpeer.py)
// on port 80 of a peer namespace, with the keypad's datagrams sent from the
// peer's address: the scene query's GET with its exact header, the pace of
// the send queue, and a configuration file's posts in order. Real ports and
// real waits.
#include "comm.h"
#include "keypaddocumentreader.h"
#include "keypadpeerprocess.h"
#include "keypadseams.h"
#include "labpeer.h"
#include "scenemodel.h"
#include "systemconfiguration.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr int kWaitMs = Lab::kWaitMs;

struct Logged
{
    double time = 0;
    QString method;
    QString path;
    QString header;
    QString body;
};

} // namespace

class TestKeypadLab : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QProcess m_keypad;
    Lab::Peer m_sender;
    std::unique_ptr<Comm> m_comm;
    QString m_address;

    QString logPath() const { return m_dir.filePath("keypad.jsonl"); }

    QList<Logged> logged() const
    {
        QList<Logged> entries;
        QFile file(logPath());
        if (!file.open(QIODevice::ReadOnly))
            return entries;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.isEmpty())
                continue;
            entries.append({o.value("time").toDouble(), o.value("method").toString(), o.value("path").toString(),
                            o.value("header").toString(), o.value("body").toString()});
        }
        return entries;
    }

    bool waitLogged(int count)
    {
        return QTest::qWaitFor([this, count] { return logged().size() >= count; }, kWaitMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString reason = Lab::missingLabReason();
        QVERIFY2(reason.isEmpty(), qPrintable(reason));
        QVERIFY(m_dir.isValid());
        m_address = Lab::env("PEER1_ADDR");
        QVERIFY(startKeypadPeer(m_keypad, logPath()));
        QVERIFY2(m_sender.start(Lab::env("PEER1_NS"), {16999}), qPrintable(m_sender.errorText()));
        SystemConfiguration::instance()->handleDiscovering();
        KeypadSeams::setBindFailureHandler([](const QString &text) { QFAIL(qPrintable(text)); });
        m_comm = std::make_unique<Comm>();
        m_comm->setKeypadAddress(m_address);
    }

    void init() { QFile::remove(logPath()); }

    void cleanupTestCase()
    {
        m_comm.reset();
        m_keypad.kill();
        m_keypad.waitForFinished(kWaitMs);
    }

    void sceneQueryFetchesTheButton()
    {
        SceneModel::instance()->activeSceneIndex = 0;
        SceneModel::instance()->activeSceneOff = false;
        const QByteArray query = QByteArray::fromHex("04 01 dc 4a 01 00 01 03") + QByteArray(5, '\0') + char(3);
        QVERIFY(m_sender.send(Lab::env("PROG_ADDR"), 6041, query) != 0);
        QVERIFY(waitLogged(1));
        const Logged entry = logged().first();
        QCOMPARE(entry.method, QStringLiteral("GET"));
        QCOMPARE(entry.header, QStringLiteral("GET /api/v1/button3.js HTTP/1.1\r\n"
                                              "Content-Type: application/json\r\n"
                                              "Connection: Keep-Alive\r\n"
                                              "Accept-Encoding: gzip, deflate\r\n"
                                              "Accept-Language: en-US,*\r\n"
                                              "User-Agent: Mozilla/5.0\r\n"
                                              "Host: %1\r\n\r\n")
                                   .arg(m_address));
    }

    // One entry per 100 ms tick: 20 requests take about 2 s (a lower bound
    // only: a loaded machine may stretch the ticks; the peer sees the requests
    // as the HTTP client's thread gets to them).
    void queueIsPaced()
    {
        for (int i = 0; i < 20; ++i)
            m_comm->requestSupport();
        QVERIFY(waitLogged(20));
        const QList<Logged> entries = logged();
        QCOMPARE(entries.size(), 20);
        QVERIFY2(entries.last().time - entries.first().time >= 1.7,
                 qPrintable(QString::number(entries.last().time - entries.first().time)));
    }

    void configurationFileSentInOrder()
    {
        const QString fileName = m_dir.filePath("sample.json");
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"config":{"universe":2},"buttons":{"1":{"effect_name":"color-wash","duration":9}},)"
                   R"("support":{"startup_button":3}})");
        file.close();
        KeypadDocumentReader reader(true);
        QVERIFY(reader.loadFile(fileName));
        // config + save, button 1 twice (GET, scene + save, file + save), buttons 2-6 (file + save), support + save
        const int expected = 2 + 5 + 5 * 2 + 2;
        QVERIFY(waitLogged(expected));
        const QList<Logged> entries = logged();
        QStringList order;
        for (const Logged &entry : entries)
            order << entry.method + " " + entry.path;
        QStringList wanted{"POST /api/v1/ifconfig.js", "POST /api/v1/ifconfig.js", "GET /api/v1/button1.js",
                           "POST /api/v1/button1.js",  "POST /api/v1/button1.js",  "POST /api/v1/button1.js",
                           "POST /api/v1/button1.js"};
        for (int n = 2; n <= 6; ++n)
            wanted << QStringLiteral("POST /api/v1/button%1.js").arg(n) << QStringLiteral("POST /api/v1/button%1.js").arg(n);
        wanted << "POST /api/v1/support.js" << "POST /api/v1/support.js";
        QCOMPARE(order, wanted);
        QCOMPARE(entries.at(4).body, QStringLiteral(R"({"save_settings":true})"));
        QCOMPARE(entries.at(5).body, QStringLiteral(R"({"duration":9,"effect_name":"color-wash"})"));
        // The queue releases one entry per tick; the peer sees them as the
        // HTTP client's thread gets to them, so only the whole span is bounded.
        const double span = entries.last().time - entries.first().time;
        QVERIFY2(span >= 0.7 * 0.1 * (entries.size() - 1), qPrintable(QString::number(span)));
    }
};

QTEST_GUILESS_MAIN(TestKeypadLab)
#include "tst_keypadlab.moc"

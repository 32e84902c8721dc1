// The keypad communication: its send queue (pacing markers, replacement of
// trailing posts, bodies), the keypad's datagrams on loopback from the
// keypad's address and from another, the handling of replies, and one
// request end to end against a scripted keypad web server. Runs in a network
// namespace of its own; ports are injected.
#include "comm.h"
#include "keypadconstants.h"
#include "keypadseams.h"
#include "labpeer.h"
#include "scene.h"
#include "scenemodel.h"
#include "scriptedkeypad.h"
#include "systemconfiguration.h"
#include "colorwasheffect.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <memory>

namespace {

// Injected into Comm through KeypadSeams::setUdpPorts in initTestCase; bindFailureGoesToTheHandler
// expects the query port's number in the failure text.
constexpr quint16 kQueryPort = 26041;
constexpr quint16 kHeartbeatPort = 26045;
constexpr int kWaitMs = Lab::kWaitMs;
// Comm is given this address in init(), so datagrams from it count as the keypad's; kStranger is a
// second loopback address whose queries are dropped but whose heartbeats still count.
const QString kKeypad = QStringLiteral("127.0.0.1");
const QString kStranger = QStringLiteral("127.0.0.2");

const QByteArray kQueryPrefix = QByteArray::fromHex("04 01 dc 4a 01 00 01 03");
const QByteArray kLightPrefix = QByteArray::fromHex("04 01 dc 4a 01 00 03 03");

// A query for scene s: prefix, 5 unread bytes, the scene, `extra` more bytes.
QByteArray query(int scene, int extra = 0)
{
    // The prefix is 8 bytes, so the scene lands at index 13 and the datagram is 14 bytes plus
    // `extra`; badQueries cuts it to 13 to make it one byte short.
    return kQueryPrefix + QByteArray(5, '\0') + char(scene) + QByteArray(extra, '\0');
}

// A light state: prefix, 5 unread bytes, brightness, 2 unread bytes, lock-out.
QByteArray lightState(int brightness, int lock)
{
    // Brightness lands at index 13 and the lock-out byte at index 16, 17 bytes in all; left(16) in
    // shortLightStateDropped removes exactly the lock-out byte.
    return kLightPrefix + QByteArray(5, '\0') + char(brightness) + QByteArray(2, '\0') + char(lock);
}

// Reduces a queue to its request types in queue order, so a test can compare it against a list of
// constants such as DELAY or GET_STATUS.
QList<int> types(const QList<KeypadRequest> &queue)
{
    QList<int> list;
    for (const KeypadRequest &entry : queue)
        list << entry.requestType;
    return list;
}

} // namespace

class TestComm : public QObject
{
    Q_OBJECT

private:
    // Created anew in init() and destroyed in cleanup(), so each test gets an empty queue and the
    // UDP ports are free again before the next Comm binds them.
    std::unique_ptr<Comm> m_comm;

    // Binding to port 0 on `from` picks a free port but fixes the sender address, which is what
    // Comm filters on; success means the whole datagram was written, not that it was read.
    bool send(const QString &from, quint16 port, const QByteArray &datagram)
    {
        QUdpSocket socket;
        if (!socket.bind(QHostAddress(from), 0))
            return false;
        return socket.writeDatagram(datagram, QHostAddress(kKeypad), port) == datagram.size();
    }

    // Sends a light state from the keypad after the datagrams under test and
    // waits for it: everything sent before it has been read.
    bool settle()
    {
        // Loopback keeps datagram order, so once this light state's signal arrives, every datagram
        // sent before it has been handled; 0x80 counts as unlocked in lightStates.
        QSignalSpy light(m_comm.get(), &Comm::brightnessChangedExternal);
        return send(kKeypad, kQueryPort, lightState(77, 0x80)) && light.wait(kWaitMs);
    }

private Q_SLOTS:
    // Fails the whole run outside the lab namespace; a wait scale of 0 turns Comm's fixed waits
    // into none, which only realWaits undoes.
    void initTestCase()
    {
        const QString reason = Lab::missingLabReason();
        QVERIFY2(reason.isEmpty(), qPrintable(reason));
        SystemConfiguration::instance();
        KeypadSeams::setUdpPorts(kQueryPort, kHeartbeatPort);
        KeypadSeams::setWaitScale(0);
        KeypadSeams::setHttpTimeouts(2000, 2000);
    }

    void init()
    {
        // Reset for each test because statusEndToEnd points the HTTP port at its scripted keypad.
        KeypadSeams::setHttpPort(1);   // nobody listens: requests fail at once
        // Any bind failure fails the test at once; bindFailureGoesToTheHandler replaces this
        // handler to collect the text instead.
        KeypadSeams::setBindFailureHandler([](const QString &text) { QFAIL(qPrintable(text)); });
        m_comm = std::make_unique<Comm>();
        // Comm::instance() must return the newest Comm, since the tests drive that one through the
        // singleton as well.
        QCOMPARE(Comm::instance(), m_comm.get());
        m_comm->setKeypadAddress(kKeypad);
        // SceneModel is a process-wide singleton, so the active-scene state that tests change is
        // reset here rather than left to leak into the next test.
        SceneModel::instance()->activeSceneIndex = 0;
        SceneModel::instance()->activeSceneOff = false;
        SystemConfiguration::instance()->handleDiscovering();
    }

    void cleanup() { m_comm.reset(); }

    void bindFailureGoesToTheHandler()
    {
        QStringList texts;
        KeypadSeams::setBindFailureHandler([&texts](const QString &text) { texts << text; });
        // Lives only for this scope; its bind fails because m_comm already holds both ports, and
        // the failure reaches the handler as one text.
        Comm second;   // the ports are taken by m_comm
        QCOMPARE(texts, QStringList{"Failed to bind to port 26041. Close any application that may be using this port "
                                    "and restart this program."});
    }

    void queueDelay_data()
    {
        QTest::addColumn<int>("milliseconds");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("address");
        // The expected counts fit one DELAY marker per started 100 ms: 101 gives 2, 0 still gives
        // 1, a negative wait gives none, and markers are queued even without a keypad address.
        QTest::newRow("100") << 100 << 1 << kKeypad;
        QTest::newRow("101") << 101 << 2 << kKeypad;
        QTest::newRow("300") << 300 << 3 << kKeypad;
        QTest::newRow("0") << 0 << 1 << kKeypad;
        QTest::newRow("-100") << -100 << 0 << kKeypad;
        QTest::newRow("300 without keypad") << 300 << 3 << QString();
    }
    void queueDelay()
    {
        QFETCH(int, milliseconds);
        QFETCH(int, entries);
        QFETCH(QString, address);
        m_comm->setKeypadAddress(address);
        m_comm->queueDelay(milliseconds);
        QCOMPARE(types(m_comm->queuedRequests()), QList<int>(entries, DELAY));
    }

    // Three brightness posts after two other requests collapse into one carrying the last value,
    // sent to status.js with its reply ignored.
    void trailingBrightnessReplaced()
    {
        m_comm->requestStatus();
        m_comm->requestAmbient();
        for (const int value : {10, 20, 30})
            m_comm->setBrightness(value);
        const QList<KeypadRequest> queue = m_comm->queuedRequests();
        QCOMPARE(types(queue), (QList<int>{GET_STATUS, GET_AMBIENT, BRIGHTNESS}));
        QCOMPARE(queue.last().body, QStringLiteral(R"({"light_intensity":30})"));
        QCOMPARE(queue.last().path, QStringLiteral("/api/v1/status.js"));
        QCOMPARE(queue.last().ignoreReply, true);
    }

    // With only brightness posts queued, nothing is replaced: both stay.
    void shortQueueKeepsEveryBrightness()
    {
        m_comm->setBrightness(1);
        m_comm->setBrightness(2);
        QCOMPARE(types(m_comm->queuedRequests()), (QList<int>{BRIGHTNESS, BRIGHTNESS}));
    }

    // A save_settings post whose reply is read is expected between the plain post and the
    // brightness post, at index 2.
    void brightnessAfterSaveSettingsAppended()
    {
        m_comm->requestStatus();
        m_comm->enqueueRequest("/api/v1/ambient.js", "{}", false, true, PLAIN_POST);
        m_comm->setBrightness(50);
        const QList<KeypadRequest> queue = m_comm->queuedRequests();
        QCOMPARE(types(queue), (QList<int>{GET_STATUS, PLAIN_POST, PLAIN_POST, BRIGHTNESS}));
        QCOMPARE(queue.at(2).body, QStringLiteral(R"({"save_settings":true})"));
        QCOMPARE(queue.at(2).ignoreReply, false);
    }

    // One reset post followed by 70 delay markers, 71 entries in all.
    void resetAllDelays()
    {
        m_comm->resetAll();
        const QList<KeypadRequest> queue = m_comm->queuedRequests();
        QCOMPARE(queue.size(), 71);
        QCOMPARE(queue.first().path, QStringLiteral("/api/v1/reset.js"));
        QCOMPARE(queue.first().body, QStringLiteral(R"({"reset_all":true})"));
        QCOMPARE(types(queue.mid(1)), QList<int>(70, DELAY));
    }

    // Without an address no request is queued; only resetAll's 70 delays and the two scene markers
    // (72 in all) remain, and datagrams from the keypad's old address are ignored.
    void nothingWithoutKeypadAddress()
    {
        m_comm->setKeypadAddress(QString());
        m_comm->requestIfconfig();
        m_comm->requestStatus();
        m_comm->requestAllScenes();
        m_comm->getScene(2);
        m_comm->setActiveButton(1);
        m_comm->setBrightness(40);
        m_comm->setNightLightEnabled(true);
        m_comm->setSupportSettings(true, true, 2);
        m_comm->setButtonEnabled(3, false);
        m_comm->resetAll();
        QCOMPARE(types(m_comm->queuedRequests()), QList<int>(70, DELAY));
        m_comm->queueSaveActiveScene();
        m_comm->queueRestoreActiveScene();
        QCOMPARE(m_comm->queuedRequests().size(), 72);

        QSignalSpy gets(m_comm.get(), &Comm::sendGet);
        QSignalSpy light(m_comm.get(), &Comm::brightnessChangedExternal);
        QVERIFY(send(kKeypad, kQueryPort, query(3)));
        QVERIFY(send(kKeypad, kQueryPort, lightState(9, 1)));
        // A fixed wait, because nothing is expected to arrive that a spy could wait for.
        QTest::qWait(300);
        QCOMPARE(gets.count(), 0);
        QCOMPARE(light.count(), 0);
    }

    void requestBodies()
    {
        m_comm->setNightLightEnabled(false);
        m_comm->setSupportSettings(true, false, 3);
        m_comm->setButtonEnabled(4, true);
        m_comm->setButtonEnabled(7, true);   // no such button: nothing
        m_comm->getScene(6);
        m_comm->requestAllScenes();
        const QList<KeypadRequest> queue = m_comm->queuedRequests();
        // Nine entries: the three settings posts at indexes 0 to 2, then six button fetches for
        // buttons 1 to 6 in order.
        QCOMPARE(queue.size(), 9);
        QCOMPARE(queue.at(0).body, QStringLiteral(R"({"nightlight_enabled":false,"save_settings":true})"));
        QCOMPARE(queue.at(1).body,
                 QStringLiteral(R"({"buzzer_enabled":true,"prox_enabled":false,"save_settings":true,"startup_button":3})"));
        QCOMPARE(queue.at(2).path, QStringLiteral("/api/v1/button4.js"));
        QCOMPARE(queue.at(2).body, QStringLiteral(R"({"button_enabled":true,"save_settings":true})"));
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(queue.at(3 + i).path, QStringLiteral("/api/v1/button%1.js").arg(i + 1));
            QCOMPARE(queue.at(3 + i).requestType, int(GET_BUTTON));
        }
    }

    void activeButtonBody_data()
    {
        QTest::addColumn<int>("active");
        QTest::addColumn<bool>("off");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("posted");
        // Buttons are numbered index + 1, and 0 switches the lit scene off: re-pressing the lit
        // index 2 posts 0, an index that was switched off posts 3, and index 4 posts 5.
        QTest::newRow("lit scene switched off") << 2 << false << 2 << 0;
        QTest::newRow("switched-off scene on again") << 2 << true << 2 << 3;
        QTest::newRow("another scene") << 2 << false << 4 << 5;
    }
    void activeButtonBody()
    {
        QFETCH(int, active);
        QFETCH(bool, off);
        QFETCH(int, index);
        QFETCH(int, posted);
        SceneModel::instance()->activeSceneIndex = active;
        SceneModel::instance()->activeSceneOff = off;
        m_comm->setActiveButton(index);
        QCOMPARE(m_comm->queuedRequests().last().body, QStringLiteral(R"({"active_button":%1})").arg(posted));
    }

    void queries_data()
    {
        QTest::addColumn<int>("scene");
        QTest::addColumn<int>("active");
        QTest::addColumn<bool>("off");
        QTest::addColumn<QString>("get");      // path sent at once, empty: none
        QTest::addColumn<bool>("statusQueued");
        // The datagram's scene is a button number, so with active index 2 the lit button is 3;
        // scene 0 queues a status request, but only while some scene is active.
        QTest::newRow("lit scene dropped") << 3 << 2 << false << QString() << false;
        QTest::newRow("switched-off scene fetched") << 3 << 2 << true << "/api/v1/button3.js" << false;
        QTest::newRow("other scene fetched") << 6 << 2 << false << "/api/v1/button6.js" << false;
        QTest::newRow("status queued") << 0 << 2 << false << QString() << true;
        QTest::newRow("status without scene dropped") << 0 << -1 << false << QString() << false;
    }
    void queries()
    {
        QFETCH(int, scene);
        QFETCH(int, active);
        QFETCH(bool, off);
        QFETCH(QString, get);
        QFETCH(bool, statusQueued);
        SceneModel::instance()->activeSceneIndex = active;
        SceneModel::instance()->activeSceneOff = off;
        QSignalSpy gets(m_comm.get(), &Comm::sendGet);
        QVERIFY(send(kKeypad, kQueryPort, query(scene)));
        // settle() proves the query was read before the spy and the queue are checked.
        QVERIFY(settle());
        QCOMPARE(gets.count(), get.isEmpty() ? 0 : 1);
        if (!get.isEmpty()) {
            QCOMPARE(gets.at(0).at(0).value<QNetworkRequest>().url(), QUrl("http://127.0.0.1" + get));
            // The second argument of sendGet is false for a scene fetch, so its reply is parsed.
            QCOMPARE(gets.at(0).at(1).toBool(), false);
        }
        QCOMPARE(types(m_comm->queuedRequests()), statusQueued ? QList<int>{GET_STATUS} : QList<int>{});
    }

    void badQueries()
    {
        QSignalSpy gets(m_comm.get(), &Comm::sendGet);
        // Scene 7 is out of range and only logs this debug text; ignoreMessage also fails the test
        // if the text never appears.
        QTest::ignoreMessage(QtDebugMsg, "Error processing Vyrex_Keypad_Query datagram for scene:7");
        QVERIFY(send(kKeypad, kQueryPort, query(7)));
        QVERIFY(settle());
        QVERIFY(send(kKeypad, kQueryPort, query(4).left(13)));   // one byte short
        QVERIFY(send(kStranger, kQueryPort, query(4)));          // not the keypad
        QVERIFY(settle());
        QCOMPARE(gets.count(), 0);
        QVERIFY(m_comm->queuedRequests().isEmpty());
    }

    void lightStates_data()
    {
        QTest::addColumn<int>("lockByte");
        QTest::addColumn<bool>("locked");
        // Only the lock bytes 0x01 and 0x7f are expected to lock; 0x00, 0x80 and 0xff unlock.
        QTest::newRow("0x80 unlocked") << 0x80 << false;
        QTest::newRow("0x01 locked") << 0x01 << true;
        QTest::newRow("0x7f locked") << 0x7f << true;
        QTest::newRow("0x00 unlocked") << 0x00 << false;
        QTest::newRow("0xff unlocked") << 0xff << false;
    }
    void lightStates()
    {
        QFETCH(int, lockByte);
        QFETCH(bool, locked);
        // Starts from the opposite state, so the comparison below can only pass if the datagram
        // changed it.
        SystemConfiguration::instance()->setLockOutCheckBoxState(!locked);
        QSignalSpy light(m_comm.get(), &Comm::brightnessChangedExternal);
        QVERIFY(send(kKeypad, kQueryPort, lightState(200, lockByte)));
        QVERIFY(light.wait(kWaitMs));
        QCOMPARE(light.at(0).at(0).toInt(), 200);
        QCOMPARE(SystemConfiguration::instance()->lockOutCheckBoxState(), locked);
    }

    void shortLightStateDropped()
    {
        SystemConfiguration::instance()->setLockOutCheckBoxState(false);
        QSignalSpy light(m_comm.get(), &Comm::brightnessChangedExternal);
        QVERIFY(send(kKeypad, kQueryPort, lightState(10, 1).left(16)));
        QVERIFY(settle());
        // The short datagram emits nothing, so the single signal is settle()'s own, with
        // brightness 77.
        QCOMPARE(light.count(), 1);   // the settling one only
        QCOMPARE(light.at(0).at(0).toInt(), 77);
        QCOMPARE(SystemConfiguration::instance()->lockOutCheckBoxState(), false);
    }

    void heartbeatsFromAnySender()
    {
        QSignalSpy beats(m_comm.get(), &Comm::heartBeat);
        // Heartbeats are accepted from any sender and any payload, here one byte.
        QVERIFY(send(kStranger, kHeartbeatPort, "x"));
        QVERIFY(beats.wait(kWaitMs));
        QCOMPARE(beats.at(0).at(0).toBool(), true);
    }

    void replies_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("ignore");
        QTest::addColumn<QList<int>>("activeScenes");   // activeSceneIndexChanged arguments
        QTest::addColumn<int>("heartbeats");
        QTest::addColumn<int>("errors");
        // Rows: active_button 4 maps to index 3 and 0 to none; a button path yields its index
        // (button3 gives 2, and an empty reply for button2 still gives 1); an ignored reply gives
        // only the heartbeat; the "ERROR" path gives a network error and no heartbeat.
        QTest::newRow("status names button 4") << QByteArray(R"({"active_button":4})") << "/api/v1/status.js" << false
                                               << QList<int>{3} << 1 << 0;
        QTest::newRow("status names none") << QByteArray(R"({"active_button":0})") << "/api/v1/status.js" << false
                                           << QList<int>{} << 1 << 0;
        QTest::newRow("button document") << QByteArray(R"({"button_enabled":true})") << "/api/v1/button3.js" << false
                                         << QList<int>{2} << 1 << 0;
        QTest::newRow("ignored") << QByteArray(R"({"active_button":4})") << "/api/v1/status.js" << true << QList<int>{}
                                 << 1 << 0;
        QTest::newRow("failed") << QByteArray() << "ERROR" << false << QList<int>{} << 0 << 1;
        QTest::newRow("failed, ignored") << QByteArray() << "ERROR" << true << QList<int>{} << 0 << 1;
        QTest::newRow("empty reply") << QByteArray() << "/api/v1/button2.js" << false << QList<int>{1} << 1 << 0;
    }
    void replies()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, path);
        QFETCH(bool, ignore);
        QFETCH(QList<int>, activeScenes);
        QFETCH(int, heartbeats);
        QFETCH(int, errors);
        QSignalSpy active(m_comm.get(), &Comm::activeSceneIndexChanged);
        QSignalSpy beats(m_comm.get(), &Comm::heartBeat);
        QSignalSpy failures(m_comm.get(), &Comm::networkError);
        // Called directly, so no network is involved and every signal is emitted before the call
        // returns.
        m_comm->replyFinished(QJsonDocument::fromJson(document), path, ignore);
        QList<int> seen;
        for (const QList<QVariant> &arguments : active)
            seen << arguments.at(0).toInt();
        QCOMPARE(seen, activeScenes);
        QCOMPARE(beats.count(), heartbeats);
        QCOMPARE(failures.count(), errors);
    }

    void disabledActiveSceneCleared()
    {
        SceneModel::instance()->activeSceneIndex = 1;
        // Button 2 is index 1, the active scene; a status reply that names no active button then
        // clears it to -1 in both the signal and the model.
        SystemConfiguration::instance()->setButtonEnabledState(2, false);
        QSignalSpy active(m_comm.get(), &Comm::activeSceneIndexChanged);
        m_comm->replyFinished(QJsonDocument::fromJson(R"({"light_intensity":80})"), "/api/v1/status.js", false);
        QCOMPARE(active.count(), 1);
        QCOMPARE(active.at(0).at(0).toInt(), -1);
        QCOMPARE(SceneModel::instance()->activeSceneIndex, -1);
    }

    void restoreMarkerEmitsSavedScene()
    {
        SceneModel::instance()->activeSceneIndex = 4;
        m_comm->queueSaveActiveScene();
        m_comm->queueRestoreActiveScene();
        m_comm->queueDelay(1);   // starts the send timer
        QSignalSpy restored(m_comm.get(), &Comm::sceneRestored);
        QVERIFY(restored.wait(kWaitMs));
        // The restore marker emits the index saved by the save marker, 4, when the send timer
        // reaches it.
        QCOMPARE(restored.at(0).at(0).toInt(), 4);
        QCOMPARE(m_comm->savedActiveScene(), 4);
    }

    void parameterChangesCoalesced()
    {
        Scene *scene = SceneModel::instance()->sceneAt(5);
        auto *wash = new ColorWashEffect;
        scene->setEffect(wash, false);
        scene->setPath("/api/v1/button6.js");
        QSignalSpy posts(m_comm.get(), &Comm::sendPost);
        // Five speed changes, 20 to 24, are sent as a single post carrying the last one; the 400
        // ms wait checks that no second post follows.
        for (int speed = 20; speed < 25; ++speed) {
            wash->setSpeed(speed);
            m_comm->handleEffectParamsChanged(scene);
        }
        QVERIFY(posts.wait(kWaitMs));
        QTest::qWait(400);
        QCOMPARE(posts.count(), 1);
        QCOMPARE(posts.at(0).at(0).value<QNetworkRequest>().url(), QUrl("http://127.0.0.1/api/v1/button6.js"));
        QVERIFY(posts.at(0).at(1).toByteArray().contains(R"("duration":24)"));
        // The third argument is true: the reply to this post is ignored.
        QCOMPARE(posts.at(0).at(2).toBool(), true);
    }

    // One request through the queue and the HTTP client to a scripted keypad
    // and back.
    void statusEndToEnd()
    {
        KeypadTest::ScriptedKeypad keypad;
        QVERIFY(keypad.listen(kKeypad));
        KeypadSeams::setHttpPort(keypad.port());
        // One Answer with one piece, a 200 reply; being the only answer, it would also serve any
        // later request.
        keypad.setAnswers({{{KeypadTest::okAnswer(R"({"active_button":2,"light_intensity":90})")}}});
        QSignalSpy active(m_comm.get(), &Comm::activeSceneIndexChanged);
        QSignalSpy beats(m_comm.get(), &Comm::heartBeat);
        m_comm->requestStatus();
        QVERIFY(beats.wait(kWaitMs));
        QCOMPARE(keypad.requests.size(), 1);
        QVERIFY(keypad.requests.at(0).startsWith("GET /api/v1/status.js HTTP/1.1\r\n"));
        QCOMPARE(active.count(), 1);
        // active_button 2 becomes index 1; light_intensity 90 reaches SystemConfiguration.
        QCOMPARE(active.at(0).at(0).toInt(), 1);
        QCOMPARE(SystemConfiguration::instance()->brightness(), 90);
    }

    // The fixed waits at their real length once: each ifconfig post is
    // followed by 500 ms, and a reported scene that stays disabled is given
    // 400 ms before it stops being active.
    void realWaits()
    {
        KeypadSeams::setWaitScale(1);
        // Sets the scale back to 0 even when a QVERIFY returns early, so later tests keep running
        // without waits.
        auto restore = qScopeGuard([] { KeypadSeams::setWaitScale(0); });
        QSignalSpy posts(m_comm.get(), &Comm::sendPost);
        QElapsedTimer elapsed;
        elapsed.start();
        m_comm->sendIfconfigDocuments({R"({"universe":1})"}, QString());
        // Checked just below the 500 ms wait to allow for timer slack.
        QVERIFY2(elapsed.elapsed() >= 450, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY(posts.count() >= 1);   // the queue keeps sending during the wait
        QTRY_COMPARE_WITH_TIMEOUT(posts.count(), 2, kWaitMs);
        QCOMPARE(posts.at(0).at(1).toByteArray(), QByteArray(R"({"universe":1})"));
        // Only the first post is checked: its body is the document, and its reply is parsed.
        QCOMPARE(posts.at(0).at(2).toBool(), false);   // the last body's reply is parsed

        SceneModel::instance()->activeSceneIndex = 2;
        SystemConfiguration::instance()->setButtonEnabledState(3, false);
        QSignalSpy active(m_comm.get(), &Comm::activeSceneIndexChanged);
        elapsed.restart();
        // Button 3 (index 2) is disabled and the reply names no active button, so the active scene
        // is cleared only after the 400 ms wait, which this call blocks for.
        m_comm->replyFinished(QJsonDocument::fromJson(R"({"temperature":20})"), "/api/v1/status.js", false);
        QVERIFY2(elapsed.elapsed() >= 350, qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(active.count(), 1);
        QCOMPARE(active.at(0).at(0).toInt(), -1);
    }

    void failedRequestIsAnError()
    {
        QSignalSpy failures(m_comm.get(), &Comm::networkError);
        QSignalSpy beats(m_comm.get(), &Comm::heartBeat);
        QSignalSpy active(m_comm.get(), &Comm::activeSceneIndexChanged);
        // Nobody listens on port 1, so the fetch is refused: a network error, with no heartbeat
        // and no change of active scene.
        m_comm->getScene(2);   // port 1: refused
        QVERIFY(failures.wait(kWaitMs));
        QCOMPARE(beats.count(), 0);
        QCOMPARE(active.count(), 0);
    }
};

// A guiless test main: Comm needs only the event loop, no widgets.
QTEST_GUILESS_MAIN(TestComm)
#include "tst_comm.moc"

/*
 * Talks to one keypad over HTTP and UDP. Requests go into a mutex-guarded queue that a repeating
 * timer drains one entry per tick: sendQueueData emits GETs and POSTs to the HTTP client through
 * queued connections, or handles the SAVE and RESTORE markers itself, and replyFinished parses
 * what comes back and reports the active scene and a heartbeat. Scene parameter edits are held by
 * a timer and sent as one request, and two UDP sockets take keypad queries, light state and
 * heartbeats.
 */
#include "comm.h"

#include "keypadconstants.h"
#include "keypaddatagram.h"
#include "keypaddocumentreader.h"
#include "keypadlog.h"
#include "keypadseams.h"
#include "scene.h"
#include "scenemodel.h"
#include "systemconfiguration.h"
#include "zvnetworkaccessmanager.h"

#include <QDebug>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QUrl>

using namespace KeypadConstants;

namespace {

// Queue entries whose type is above this one are logged and dropped.
constexpr int kLastRequestType = RESTORE;
// Types from 0 up to this one that match no earlier case are posted.
constexpr int kLastPostType = 6;
const QString kSaveSettings = QStringLiteral("save_settings");
const QString kActiveButton = QStringLiteral("active_button");

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Example: 3 gives the button prefix followed by "3.js".
QString buttonPath(int number) { return QStringLiteral("%1%2.js").arg(QLatin1String(kButtonPathPrefix)).arg(number); }

// The sender as dotted IPv4 text, also when the socket reports it in the
// IPv4-mapped IPv6 form of a dual-stack bind.
QString senderText(const QHostAddress &sender)
{
    bool isV4 = false;
    const quint32 v4 = sender.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : sender.toString();
}

// Requests of these types may replace the last queued one; see enqueueRequest.
bool isReplaceable(int type) { return type == 1 || type == EFFECT_CHANGE || type == 4 || type == BRIGHTNESS; }

// The button number a reply's path names ("button<n>.js": its seventh
// character), 0 when it names none.
int buttonNumberOfPath(const QString &path)
{
    const QString last = QFileInfo(path).fileName();
    // Names shorter than seven characters, or with no digit in the seventh place, give 0.
    if (last.size() < 7 || !last.at(6).isDigit())
        return 0;
    return last.at(6).digitValue();
}

} // namespace

namespace {
Comm *g_instance = nullptr;
}

Comm *Comm::instance()
{
    // The constructor stores itself in g_instance, so the first call creates and registers the one
    // instance.
    if (!g_instance)
        new Comm;
    return g_instance;
}

Comm::Comm()
{
    // Only the first Comm becomes the instance, and the destructor clears the pointer only for
    // that one.
    if (!g_instance)
        g_instance = this;
    // Null once the program has ended the HTTP client on quitting: requests
    // then go nowhere.
    m_client = ZVNetworkAccessManager::instance();
    if (m_client) {
        // Queued, so requests and replies are handled from the receiver's event loop rather than
        // inside the emitting call.
        connect(m_client, &ZVNetworkAccessManager::replyFinished, this, &Comm::replyFinished,
                Qt::QueuedConnection);
        connect(this, &Comm::sendGet, m_client, &ZVNetworkAccessManager::get, Qt::QueuedConnection);
        connect(this, &Comm::sendPost, m_client, &ZVNetworkAccessManager::post, Qt::QueuedConnection);
    }
    m_sceneUpdateTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_sceneUpdateTimer, &QTimer::timeout, this, &Comm::handleSceneUpdateTimer);
    // The send timer repeats; each tick sends one queue entry, and sendQueueData stops the timer
    // once the queue is empty.
    m_sendTimer.setSingleShot(false);
    m_sendTimer.setInterval(kSendIntervalMs);
    connect(&m_sendTimer, &QTimer::timeout, this, &Comm::sendQueueData);
    bindSockets();
}

Comm::~Comm()
{
    if (g_instance == this)
        g_instance = nullptr;
}

bool Comm::bindSockets()
{
    m_keypadSocket = new QUdpSocket(this);
    // A failure here returns before the heartbeat socket is created or bound.
    if (!m_keypadSocket->bind(QHostAddress::Any, KeypadSeams::queryPort())) {
        KeypadSeams::reportBindFailure(tr("Failed to bind to port %1. Close any application that may be using this "
                                          "port and restart this program.")
                                           .arg(KeypadSeams::queryPort()));
        return false;
    }
    connect(m_keypadSocket, &QUdpSocket::readyRead, this, &Comm::processPendingKeyPadDatagrams);
    m_heartBeatSocket = new QUdpSocket(this);
    if (!m_heartBeatSocket->bind(QHostAddress::Any, KeypadSeams::heartbeatPort())) {
        KeypadSeams::reportBindFailure(
            tr("Failed to bind to port %1. Close any application that may be using this port.")
                .arg(KeypadSeams::heartbeatPort()));
        return false;
    }
    connect(m_heartBeatSocket, &QUdpSocket::readyRead, this, &Comm::processPendingHeartBeatDatagrams);
    return true;
}

QString Comm::keypadAddress() const { return m_keypadAddress; }

void Comm::setKeypadAddress(const QString &address) { m_keypadAddress = address; }

QString Comm::keypadBaseUrl() const { return QStringLiteral("http://") + m_keypadAddress; }

QNetworkRequest Comm::makeRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // HTTP pipelining is disallowed for every keypad request.
    request.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, false);
    return request;
}

QList<KeypadRequest> Comm::queuedRequests() const
{
    // A copy taken under the lock, so the caller can read it while sending goes on.
    std::unique_lock locker(m_queueMutex);
    return m_requestQueue;
}

void Comm::enqueueRequest(const QString &path, const QString &body, bool ignoreReply, bool saveAfter,
                          int requestType)
{
    std::unique_lock locker(m_queueMutex);
    // With no keypad address or no path the request is dropped.
    if (m_keypadAddress.isEmpty() || path.isEmpty())
        return;
    // Once the queue is long, only the newest of a run of one replaceable type waits: with
    // kReplaceableQueueLength entries queued and a BRIGHTNESS request last, a new BRIGHTNESS
    // request takes its place.
    if (isReplaceable(requestType) && m_requestQueue.size() >= kReplaceableQueueLength
        && m_requestQueue.last().requestType == requestType)
        m_requestQueue.removeLast();
    m_requestQueue.append({ignoreReply, requestType, body, path});
    // A save_settings POST to the same path follows right behind the request.
    if (saveAfter)
        m_requestQueue.append({false, PLAIN_POST, compact({{kSaveSettings, true}}), path});
    // Restarts the timer that sendQueueData stopped when the queue ran empty.
    if (!m_sendTimer.isActive())
        m_sendTimer.start();
}

void Comm::appendMarker(const QString &path, int requestType, bool startTimer)
{
    std::unique_lock locker(m_queueMutex);
    // Markers carry an empty body.
    m_requestQueue.append({false, requestType, QString(), path});
    // SAVE and RESTORE markers pass false, so they wait for the next request that starts the
    // timer.
    if (startTimer && !m_sendTimer.isActive())
        m_sendTimer.start();
}

void Comm::postObject(const QString &path, const QJsonObject &body, bool ignoreReply, int requestType)
{
    enqueueRequest(path, compact(body), ignoreReply, false, requestType);
}

void Comm::requestIfconfig() { enqueueRequest(kIfconfigPath, {}, false, false, GET_IFCONFIG); }
void Comm::requestStatus() { enqueueRequest(kStatusPath, {}, false, false, GET_STATUS); }
void Comm::requestAmbient() { enqueueRequest(kAmbientPath, {}, false, false, GET_AMBIENT); }
void Comm::requestSupport() { enqueueRequest(kSupportPath, {}, false, false, GET_SUPPORT); }

void Comm::requestAllScenes()
{
    for (int number = 1; number <= kSceneButtons; ++number)
        enqueueRequest(buttonPath(number), {}, false, false, GET_BUTTON);
}

void Comm::getScene(int index) { getScene(index, false); }

void Comm::getScene(int index, bool ignoreReply)
{
    // index is zero-based; the button path uses index + 1.
    if (index < 0 || index >= kSceneButtons)
        return;
    enqueueRequest(buttonPath(index + 1), {}, ignoreReply, false, GET_BUTTON);
}

// Pressing the lit scene's button switches it off (0); any other button, or
// the lit one while it is off, selects that scene.
void Comm::setActiveButton(int index)
{
    const SceneModel *model = SceneModel::instance();
    // Example: with scene index 2 active and lit, index 2 posts 0 and index 3 posts 4.
    const bool switchOff = index == model->activeSceneIndex && !model->activeSceneOff;
    postObject(kStatusPath, {{kActiveButton, switchOff ? 0 : index + 1}}, true, PLAIN_POST);
}

void Comm::setBrightness(int value)
{
    postObject(kStatusPath, {{QStringLiteral("light_intensity"), value}}, true, BRIGHTNESS);
}

void Comm::saveScene(Scene *scene)
{
    // Pending scene parameters are flushed first, so they are queued ahead of the save.
    handleSceneUpdateTimer();
    if (scene)
        postObject(scene->path(), {{kSaveSettings, true}}, false, PLAIN_POST);
}

void Comm::resetScene(int index, Scene *scene)
{
    // The same flush, so pending parameters come before the reset.
    handleSceneUpdateTimer();
    if (scene)
        postObject(scene->path(), {{kActiveButton, index + 1}}, true, PLAIN_POST);
}

void Comm::setNightLightEnabled(bool enabled)
{
    postObject(kAmbientPath, {{QStringLiteral("nightlight_enabled"), enabled}, {kSaveSettings, true}}, true,
               PLAIN_POST);
}

void Comm::setSupportSettings(bool buzzer, bool proximity, int startupButton)
{
    postObject(kSupportPath,
               {{QStringLiteral("buzzer_enabled"), buzzer},
                {QStringLiteral("prox_enabled"), proximity},
                {QStringLiteral("startup_button"), startupButton},
                {kSaveSettings, true}},
               true, PLAIN_POST);
}

void Comm::setButtonEnabled(int number, bool enabled)
{
    if (number < 1 || number > kSceneButtons)
        return;
    postObject(buttonPath(number), {{QStringLiteral("button_enabled"), enabled}, {kSaveSettings, true}}, true,
               PLAIN_POST);
}

// A new keypad address is not acted on: every caller passes none.
void Comm::sendIfconfigDocuments(const QStringList &bodies, const QString &newAddress)
{
    Q_UNUSED(newAddress)
    for (qsizetype i = 0; i < bodies.size(); ++i) {
        // Only the last body's reply is read, and each body is followed by a save_settings POST.
        const bool last = i == bodies.size() - 1;
        enqueueRequest(kIfconfigPath, bodies.at(i), !last, true, PLAIN_POST);
        // Waits kIfconfigPostWaitMs between bodies through KeypadSeams::wait.
        KeypadSeams::wait(kIfconfigPostWaitMs);
    }
}

void Comm::resetAll()
{
    postObject(kResetPath, {{QStringLiteral("reset_all"), true}}, true, PLAIN_POST);
    // Each DELAY marker uses up one send tick, so later requests wait behind the reset.
    for (int i = 0; i < kResetDelayEntries; ++i)
        appendMarker(QStringLiteral("DELAY"), DELAY, true);
}

void Comm::queueDelay(int milliseconds)
{
    // Ceiling of milliseconds over the send interval: 250 ms with a 100 ms interval gives 249 /
    // 100 + 1 = 3 entries, and 0 ms still gives 1.
    const int entries = (milliseconds - 1) / kSendIntervalMs + 1;
    for (int i = 0; i < entries; ++i)
        appendMarker(QStringLiteral("DELAY"), DELAY, true);
}

void Comm::queueSaveActiveScene() { appendMarker(QStringLiteral("SAVE"), SAVE, false); }
void Comm::queueRestoreActiveScene() { appendMarker(QStringLiteral("RESTORE"), RESTORE, false); }

void Comm::handleEffectChanged(Scene *scene)
{
    // The whole scene as JSON with its reply ignored; EFFECT_CHANGE is replaceable, so rapid
    // changes collapse in a long queue.
    if (scene)
        enqueueRequest(scene->path(), scene->toJsonText(), true, false, EFFECT_CHANGE);
}

void Comm::handleEffectParamsChanged(Scene *scene)
{
    if (!scene)
        return;
    // An edit to another scene first flushes the one already pending, so its edits are not lost.
    if (m_pendingScene && m_pendingScene != scene)
        handleSceneUpdateTimer();
    m_pendingScene = scene;
    // While the timer runs, later edits only update the pending scene and go out together when it
    // fires; an overdue timer (0 ms left) is flushed at once.
    if (m_sceneUpdateTimer.isActive()) {
        if (m_sceneUpdateTimer.remainingTime() == 0)
            handleSceneUpdateTimer();
        return;
    }
    m_sceneUpdateTimer.start(kSceneUpdateMs);
}

void Comm::handleSceneUpdateTimer()
{
    // Does nothing unless an update is pending, which is how saveScene and resetScene can call it
    // at any time.
    if (!m_sceneUpdateTimer.isActive())
        return;
    m_sceneUpdateTimer.stop();
    if (m_pendingScene)
        enqueueRequest(m_pendingScene->path(), m_pendingScene->toJsonText(), true, false, SCENE_PARAMETERS);
    m_pendingScene.clear();
}

void Comm::sendQueueData()
{
    std::unique_lock locker(m_queueMutex);
    // An empty queue stops the timer; enqueueRequest or a DELAY marker starts it again.
    if (m_requestQueue.isEmpty()) {
        m_sendTimer.stop();
        return;
    }
    const KeypadRequest entry = m_requestQueue.takeFirst();
    locker.unlock();   // receivers may queue more
    const QUrl url(keypadBaseUrl() + entry.path);
    // Checked in this order, so a type taken as GET, SAVE or RESTORE is never posted.
    if (entry.requestType > kLastRequestType) {
        qCDebug(lcKeypad).nospace() << "Invalid msg type:" << entry.requestType;
    } else if (entry.requestType >= GET_BUTTON && entry.requestType <= GET_SUPPORT) {
        Q_EMIT sendGet(makeRequest(url), entry.ignoreReply);
    } else if (entry.requestType == SAVE) {
        // Records the active scene when the marker reaches the head of the queue, not when it was
        // queued; RESTORE later emits that index.
        m_savedActiveScene = SceneModel::instance()->activeSceneIndex;
    } else if (entry.requestType == RESTORE) {
        Q_EMIT sceneRestored(m_savedActiveScene);
    } else if (entry.requestType >= 0 && entry.requestType <= kLastPostType) {
        // The body goes out as Latin-1 bytes.
        Q_EMIT sendPost(makeRequest(url), entry.body.toLatin1(), entry.ignoreReply);
    }
}

void Comm::replyFinished(const QJsonDocument &document, const QString &path, bool ignoreReply)
{
    // A failed transaction is no sign of life and names no scene.
    if (path == QLatin1String(kFailedRequestPath)) {
        Q_EMIT networkError();
        return;
    }
    if (!ignoreReply) {
        KeypadDocumentReader reader(false);
        const bool parsed = reader.parseMessage(document, path);
        // An active button named in the document wins over the button number in the path: a reply
        // for button 3 with none pending reports index 2.
        const int pending = reader.pendingActiveButton();
        const int fromPath = buttonNumberOfPath(path);
        if (pending >= 1 && pending <= kSceneButtons)
            Q_EMIT activeSceneIndexChanged(pending - 1);
        else if (fromPath >= 1 && fromPath <= kSceneButtons)
            Q_EMIT activeSceneIndexChanged(fromPath - 1);
        // Only a parsed reply checks that the active scene is enabled.
        if (parsed)
            waitForEnabledScene();
    }
    // Any reply that did not fail counts as a heartbeat, whether it was read or ignored.
    Q_EMIT heartBeat(true);
}

// Gives a scene the keypad reports as active a moment to be enabled (its
// button document may still be on its way); a scene that stays disabled is
// no longer active.
void Comm::waitForEnabledScene()
{
    SceneModel *model = SceneModel::instance();
    const int index = model->activeSceneIndex;
    SystemConfiguration *settings = SystemConfiguration::instance();
    // Evaluated afresh on each call, so it reflects the scene's enabled state at that moment.
    const auto enabled = [settings, index] { return index >= 0 && index < kSceneButtons && settings->isSceneEnabled(index); };
    if (enabled())
        return;
    KeypadSeams::wait(kEnabledSceneWaitMs, enabled);
    if (!enabled()) {
        // -1 means no scene is active.
        model->activeSceneIndex = -1;
        Q_EMIT activeSceneIndexChanged(-1);
    }
}

void Comm::processPendingKeyPadDatagrams()
{
    while (m_keypadSocket && m_keypadSocket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_keypadSocket->receiveDatagram();
        // Datagrams from any other sender, or any at all while no keypad address is set, are read
        // and dropped; the comparison is on text, after senderText turns an IPv4-mapped sender
        // into dotted form.
        if (m_keypadAddress.isEmpty() || senderText(datagram.senderAddress()) != m_keypadAddress)
            continue;
        const KeypadDatagram message = KeypadDatagram::parse(datagram.data());
        if (message.kind == KeypadDatagram::Query) {
            if (!handleQuery(message.scene))
                return;   // the rest waits for the next readiness
        } else if (message.kind == KeypadDatagram::LightState) {
            Q_EMIT brightnessChangedExternal(message.brightness);
            SystemConfiguration::instance()->setLockOutCheckBoxState(message.locked, true);
        }
    }
}

// False when the scene number is not one the keypad can ask for.
bool Comm::handleQuery(int scene)
{
    // Scene numbers above kMaxQueryScene are rejected.
    if (scene > kMaxQueryScene) {
        qCDebug(lcKeypad).nospace() << "Error processing Vyrex_Keypad_Query datagram for scene:" << scene;
        return false;
    }
    const SceneModel *model = SceneModel::instance();
    // Example: a query for scene 3 while index 2 is active and not off sends nothing.
    if (scene - 1 == model->activeSceneIndex && !model->activeSceneOff)
        return true;   // the keypad asks for the scene that is already lit
    // Scene 0 requests the status through the queue; a button scene is fetched directly, bypassing
    // the queue and its send interval.
    if (scene == 0)
        requestStatus();
    else
        Q_EMIT sendGet(makeRequest(QUrl(keypadBaseUrl() + buttonPath(scene))), false);
    return true;
}

void Comm::processPendingHeartBeatDatagrams()
{
    while (m_heartBeatSocket && m_heartBeatSocket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_heartBeatSocket->receiveDatagram();
        // Any valid datagram counts as a heartbeat, whatever its contents.
        if (!datagram.isValid())
            qCDebug(lcKeypad) << " Bad Packet!";
        else
            Q_EMIT heartBeat(true);
    }
}

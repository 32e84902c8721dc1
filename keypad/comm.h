#pragma once

#include "keypadrequest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <mutex>

class QUdpSocket;
class Scene;
class ZVNetworkAccessManager;

// The program's one link to the wall keypad.
//
// The keypad sends UDP datagrams: on the query port it asks for a scene
// (the button document is then fetched at once) or reports its light state;
// on the heartbeat port it says it is alive. Only datagrams from the keypad
// address are acted on (heartbeats from any sender).
//
// Everything the program sends is HTTP through ZVNetworkAccessManager on its
// own thread. Requests wait in a queue that releases one entry per 100 ms;
// a trailing brightness or effect-kind post is replaced by a newer one once
// three or more entries wait, and parameter changes of one scene are
// coalesced over 100 ms. Replies that are not ignored go to the document
// reader; a failed transaction emits networkError() and nothing else.
class Comm : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(Comm)

public:
    // The process-wide object: the first Comm constructed, created on first
    // use when there is none.
    static Comm *instance();

    // Binds the query and heartbeat ports of KeypadSeams; a failed bind goes
    // to the bind-failure handler.
    Comm();
    ~Comm() override;

    QString keypadAddress() const;
    void setKeypadAddress(const QString &address);
    QString keypadBaseUrl() const;
    static QNetworkRequest makeRequest(const QUrl &url);

    // The entries waiting in the send queue, first first.
    QList<KeypadRequest> queuedRequests() const;
    int savedActiveScene() const { return m_savedActiveScene; }

    void enqueueRequest(const QString &path, const QString &body, bool ignoreReply, bool saveAfter, int requestType);

    void requestIfconfig();
    void requestStatus();
    void requestAmbient();
    void requestSupport();
    void requestAllScenes();
    void getScene(int index, bool ignoreReply);
    void setActiveButton(int index);
    void saveScene(Scene *scene);
    void resetScene(int index, Scene *scene);
    void setNightLightEnabled(bool enabled);
    void setSupportSettings(bool buzzer, bool proximity, int startupButton);
    void setButtonEnabled(int number, bool enabled);
    void sendIfconfigDocuments(const QStringList &bodies, const QString &newAddress);
    void resetAll();
    void queueDelay(int milliseconds);
    void queueSaveActiveScene();
    void queueRestoreActiveScene();

public Q_SLOTS:
    void getScene(int index);
    void setBrightness(int value);
    void handleEffectChanged(Scene *scene);
    void handleEffectParamsChanged(Scene *scene);
    void handleSceneUpdateTimer();
    void replyFinished(const QJsonDocument &document, const QString &path, bool ignoreReply);
    void processPendingKeyPadDatagrams();
    void processPendingHeartBeatDatagrams();
    void sendQueueData();

Q_SIGNALS:
    void activeSceneIndexChanged(int index);
    void networkError();
    void heartBeat(bool alive);
    void brightnessChangedExternal(int value);
    void sceneRestored(int index);
    void sendGet(const QNetworkRequest &request, bool ignoreReply);
    void sendPost(const QNetworkRequest &request, const QByteArray &body, bool ignoreReply);

private:
    bool bindSockets();
    void appendMarker(const QString &path, int requestType, bool startTimer);
    void postObject(const QString &path, const QJsonObject &body, bool ignoreReply, int requestType);
    bool handleQuery(int scene);
    void waitForEnabledScene();

    QPointer<ZVNetworkAccessManager> m_client;   // null once ended on quitting
    QUdpSocket *m_keypadSocket = nullptr;
    QUdpSocket *m_heartBeatSocket = nullptr;
    QString m_keypadAddress;
    QTimer m_sceneUpdateTimer;
    QPointer<Scene> m_pendingScene;
    QList<KeypadRequest> m_requestQueue;
    mutable std::mutex m_queueMutex;
    QTimer m_sendTimer;
    int m_savedActiveScene = 0;
};

#pragma once

#include "zvassetservicerequests.h"
#include "zvpublishedrecord.h"
#include "zvpublishrecords.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

class QNetworkAccessManager;
class QNetworkReply;

// Publishes what VyrexCli's commands print to the local asset service.
//
// Every printed record is collected under its command's key (the target
// address, or "broadcast") and sorted by its "type" into supplies, fixtures
// and controllers; with relations on, the client also notes which supplies
// and controllers belong to this gateway (the machine identifier) and which
// fixtures to which supply address. Records of another type are not assets
// and are left out; text that is no JSON object is left out with a warning
// and makes publishing count as failed.
//
// When a command finishes, its records join the pending list, and a posting
// pass takes the pending entries (at most one per key; a "broadcast" entry
// only as the first) and posts them over HTTPS:
//
//   supplies (JSON arrays of at most 50 records) -> fixtures (the same)
//   controllers (the same), side by side with the chain above
//   then the device relations (at most 50 parents per request)
//
// Each chain has one request outstanding at a time; a batch leaves its queue
// only when the service has accepted (or refused) it. The first requests go
// with an empty bearer token; a 401 asks for an OAuth client-credentials
// token (one token request at a time, shared by all chains) and the batch is
// sent again with it. A batch that still gets 401 with a fresh token fails.
//
// Failures: a transient failure (no answer, time-out, 408, 429, 5xx) is
// retried after a delay, up to the configured number of attempts; when they
// are used up, or on a TLS failure, or when no token can be had, the pass
// stops, what was not posted is logged, and the pass counts as failed. A
// batch the service refuses (another 4xx) is logged and the pass goes on, but
// counts as failed. Every request has a transfer time-out.
//
// When a pass ends, `signalPublishEnd` (and `signalPublishResult`) is emitted
// with the stamp of every command whose records it carried; once nothing is
// pending, `signalPublishingIdle` tells whether anything failed so far.
// `waitForPublishing` lets the program wait for that, within a bound.
//
// The client lives on one thread (the dispatcher's); all its calls and reply
// handlers run there.
class ZvRestClient : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ZvRestClient)

public:
    static constexpr char kLogPrefix[] = "ZvRestClient:: ";
    static constexpr char kBroadcastKey[] = "broadcast";
    static constexpr int kRelationGatewaySupply = 2;
    static constexpr int kRelationSupplyFixture = 1;
    static constexpr int kRelationGatewayController = 3;
    static constexpr int kBatchSize = 50;
    // Bound on the program's wait for publishing to end: every request of a
    // pass may use its attempts and time-outs, so this is generous.
    static constexpr int kDefaultPublishWaitMs = 120000;

    static constexpr char kSuppliesPath[] = "/assets-api/site/0/assets/supplies";
    static constexpr char kFixturesPath[] = "/assets-api/site/0/assets/fixtures";
    static constexpr char kControllersPath[] = "/assets-api/site/0/assets/controllers";
    static constexpr char kRelationsPath[] = "/assets-api/site/0/assets/devicerelations";

    // Reads the service settings from the environment and the user's file.
    ZvRestClient(QObject *parent, const QString &machineId);
    ZvRestClient(QObject *parent, const QString &machineId, const ZvAssetServiceSettings &settings);
    ~ZvRestClient() override;

    // One printed record of the command `key`: the record's JSON object
    // text, whatever format the command printed it in.
    void collectPublishedRecord(const QString &key, bool withRelations, const QString &recordText);
    // The command `key` has finished; `stamp` comes back with signalPublishEnd.
    void handleCommandFinished(const QString &key, const QString &stamp);

    // Nothing is being posted and nothing finished waits to be posted.
    bool isIdle() const;
    // Whether any pass so far failed or any record could not be read.
    bool hasFailed() const { return m_failed; }
    // Runs the event loop until the client is idle or `timeoutMs` has passed.
    // True when it became idle and nothing failed. On time-out the current
    // pass is stopped and counts as failed.
    bool waitForPublishing(int timeoutMs = kDefaultPublishWaitMs);

    static QString joinAsJsonArray(const QStringList &texts);

Q_SIGNALS:
    void signalPublishEnd(const QString &ts);
    void signalPublishResult(const QString &ts, bool succeeded);
    void signalPublishingIdle(bool succeeded);

private Q_SLOTS:
    void onBearerToken();
    void onSuppliesPost();
    void onFixturesPost();
    void onControllersPost();
    void onRelationsPost();

private:
    enum Kind { Supplies, Fixtures, Controllers, Relations, KindCount };

    // The request state of one chain of the current pass.
    struct Chain
    {
        QNetworkReply *reply = nullptr;
        bool retryScheduled = false;
        bool waitingForToken = false;
        int attempts = 0;             // failed attempts of the current batch
        bool renewedToken = false;    // the current batch already asked for a new token
        int tokenGeneration = 0;      // token generation the outstanding request carried
        bool busy() const { return reply || retryScheduled || waitingForToken; }
    };

    struct FinishedCommand
    {
        ZvPublishRecords records;
        QString stamp;
    };

    void startPosting();
    void mergeIntoPass(const ZvPublishRecords &entry);
    void advance();
    void requestToken();
    QNetworkReply *postJson(const QString &path, const QString &body);
    void postSupplies();
    void postFixtures();
    void postControllers();
    void postRecords(Kind kind);
    void postRelations();
    static QStringList relationObjects(const ZvPublishRecords::RelationTable &table,
                                       ZvPublishRecords::ParentSet &posted, const QString &name, int type,
                                       int countCap, int &count);

    void handlePostReply(Kind kind, QNetworkReply *reply);
    void handleUnauthorized(Kind kind);
    void refuseBatch(Kind kind, int status, const QString &reason);
    void retryLater(Kind kind, const QString &reason);
    void scheduleTokenRetry(const QString &reason);
    void dropBatch(Kind kind);
    void abortPass(const QString &reason);
    void abandonAll(const QString &reason);
    void endPass();
    void resetChains();
    void logUnposted() const;

    QStringList &queue(Kind kind);
    bool recordQueuesEmpty() const;
    bool anyBusy() const;
    static const char *kindName(Kind kind);

    const QString m_logPrefix = QString::fromLatin1(kLogPrefix);
    const QString m_broadcastKey = QString::fromLatin1(kBroadcastKey);
    const QString m_machineId;
    QString m_bearerToken;
    int m_tokenGeneration = 0;
    ZvAssetServiceRequests m_requests;
    QNetworkAccessManager *m_network = nullptr; // child of the client

    QStringList m_inFlightKeys;
    ZvPublishRecords m_pass;
    QStringList m_passStamps;
    bool m_passFailed = false;
    int m_passNumber = 0;
    std::array<Chain, KindCount> m_chains;
    QNetworkReply *m_tokenReply = nullptr;
    bool m_tokenRetryScheduled = false;
    int m_tokenAttempts = 0;

    QList<FinishedCommand> m_pending;
    QMap<QString, ZvPublishRecords> m_collected;
    bool m_failed = false;
};

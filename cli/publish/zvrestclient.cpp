/*
 * Buffers the records each command prints and posts them to the asset service in passes.
 * collectPublishedRecord() files records and relations under a command key,
 * handleCommandFinished() queues the finished command, and startPosting() merges every queued
 * command into one pass whenever no pass is in flight. advance() is the scheduler, run after each
 * reply and retry. Each kind has a chain with at most one outstanding reply. The first posts carry
 * whatever token is held, possibly an empty one, and a 401 fetches a new one. m_passNumber lets
 * late replies and timers see that their pass has ended. endPass() reports each command's stamp
 * and signals idleness once nothing is queued.
 */
#include "zvrestclient.h"

#include "publishlog.h"
#include "zvreplyoutcome.h"

#include <QDebug>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QTimer>

#include <limits>

namespace {

constexpr char kGatewaySupplyName[] = "Created by gateway: gateway - supply relation";
constexpr char kSupplyFixtureName[] = "Created by gateway: supply - fixture relation";
constexpr char kGatewayControllerName[] = "Created by gateway: gateway - controller relation";
constexpr char kTokenFailure[] = "[ERROR] Failed to get access bearer token";

// A text as a JSON string, quotes and escapes included.
QString jsonString(const QString &text)
{
    // The text is wrapped in a one-element compact array and the brackets are cut off, so a"b
    // becomes "a\"b" with its quotes and escapes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

int httpStatus(const QNetworkReply *reply)
{
    // A reply without a status, for example one whose connection was refused, yields 0, which
    // classifyReply() treats as no answer.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Why a request failed, in words a site engineer can act on.
QString failureReason(const QNetworkReply *reply, int timeoutMs)
{
    // The transfer time-out ends a request with this error, so the reason names the time-out
    // instead of Qt's generic cancel text.
    if (reply->error() == QNetworkReply::OperationCanceledError)
        return QStringLiteral("no answer within %1 ms").arg(timeoutMs);
    return reply->errorString();
}

} // namespace

ZvRestClient::ZvRestClient(QObject *parent, const QString &machineId)
    : ZvRestClient(parent, machineId, ZvAssetServiceSettings::load())
{
}

ZvRestClient::ZvRestClient(QObject *parent, const QString &machineId, const ZvAssetServiceSettings &settings)
    : QObject(parent)
    , m_machineId(machineId)
    , m_requests(settings)
    , m_network(new QNetworkAccessManager(this))
{
}

ZvRestClient::~ZvRestClient()
{
    // The replies die with the access manager; none may reach a slot of a
    // client that is half destroyed.
    const QList<QNetworkReply *> replies = m_network->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies)
        disconnect(reply, nullptr, this, nullptr);
    delete m_network;
}

// ---- collecting -----------------------------------------------------------

void ZvRestClient::collectPublishedRecord(const QString &key, bool withRelations, const QString &recordText)
{
    const ZvPublishedRecord record = ZvPublishedRecord::fromJsonText(recordText);
    // A record that is not a JSON object marks the whole run as failed, but collection of later
    // records goes on.
    if (!record.isJsonObject) {
        qCWarning(lcPublish) << QString(m_logPrefix + QStringLiteral("[WARNING] A record of command '%1' is not a JSON object; "
                                                           "it is not published")
                                                .arg(key));
        m_failed = true;
        return;
    }
    // The first record of a key creates its entry.
    ZvPublishRecords &entry = m_collected[key];
    entry.key = key;
    // Children are stored already encoded, for example "00A1" with its quotes, so relation
    // requests can join them verbatim.
    const QString child = jsonString(record.serial);
    // A record with an empty serial is still posted, but it gets no relation.
    const bool relate = withRelations && !record.serial.isEmpty();
    if (record.type == QLatin1String(ZvPublishedRecord::kTypeSupply)) {
        entry.supplies.append(record.text);
        if (relate)
            entry.gatewaySupplyRelations[m_machineId].append(child);
    } else if (record.type == QLatin1String(ZvPublishedRecord::kTypeFixture)) {
        entry.fixtures.append(record.text);
        // Fixture relations use the fixture's address text as the parent key; a fixture without an
        // address is posted unrelated.
        if (relate && !record.address.isEmpty())
            entry.supplyFixtureRelations[record.address].append(child);
    } else if (record.type == QLatin1String(ZvPublishedRecord::kTypeController)) {
        entry.controllers.append(record.text);
        if (relate)
            entry.gatewayControllerRelations[m_machineId].append(child);
    } else {
        // Ports, properties and devices of unknown kind are no assets.
        qCDebug(lcPublish) << QString(m_logPrefix + QStringLiteral("Not an asset record, type: '%1'").arg(record.type));
    }
}

void ZvRestClient::handleCommandFinished(const QString &key, const QString &stamp)
{
    // A command that printed no records is still queued, so its stamp still gets signalPublishEnd
    // and signalPublishResult.
    FinishedCommand finished;
    finished.stamp = stamp;
    const auto it = m_collected.find(key);
    if (it != m_collected.end()) {
        finished.records = std::move(it.value());
        m_collected.erase(it);
    }
    finished.records.key = key;
    m_pending.append(std::move(finished));
    startPosting();
}

bool ZvRestClient::isIdle() const
{
    return m_inFlightKeys.isEmpty() && m_pending.isEmpty();
}

// Runs a nested event loop until the idle signal arrives or the timer fires. If work is still left
// after that, it is abandoned as failed. m_failed is never reset here, so the result covers every
// pass since construction.
bool ZvRestClient::waitForPublishing(int timeoutMs)
{
    if (!isIdle()) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(this, &ZvRestClient::signalPublishingIdle, &loop, &QEventLoop::quit);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        loop.exec();
        if (!isIdle())
            abandonAll(QStringLiteral("[ERROR] Publishing did not end within %1 ms").arg(timeoutMs));
    }
    return !m_failed;
}

// ---- passes ---------------------------------------------------------------

void ZvRestClient::startPosting()
{
    // Only one pass runs at a time; commands that finish meanwhile wait in m_pending until
    // endPass() schedules the next start.
    if (!m_inFlightKeys.isEmpty())
        return;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        const QString &key = it->records.key;
        // The first pending command is always taken. After that, a repeated key or the broadcast
        // key waits for a later pass: pending A, B, A gives a pass of A and B, and the second A
        // stays queued.
        if (!m_inFlightKeys.isEmpty() && (m_inFlightKeys.contains(key) || key == m_broadcastKey)) {
            ++it;
            continue;
        }
        m_inFlightKeys.append(key);
        mergeIntoPass(it->records);
        m_passStamps.append(it->stamp);
        it = m_pending.erase(it);
    }
    if (m_inFlightKeys.isEmpty())
        return;

    // Every pass starts without cached credentials, pooled connections or cookies from the
    // previous pass.
    m_network->clearAccessCache();
    m_network->clearConnectionCache();
    m_network->setCookieJar(new QNetworkCookieJar(m_network));
    // A pass with nothing to post skips this check; advance() then finds empty queues and no busy
    // chain and ends it at once.
    if (!m_requests.isUsable() && (m_pass.hasRecords() || m_pass.hasRelations())) {
        abortPass(QStringLiteral("[ERROR] No usable asset service URL is configured"));
        return;
    }
    advance();
}

void ZvRestClient::mergeIntoPass(const ZvPublishRecords &entry)
{
    // Merging appends, so two commands that relate children to the same parent give that parent
    // one combined child list.
    m_pass.controllers += entry.controllers;
    m_pass.fixtures += entry.fixtures;
    m_pass.supplies += entry.supplies;
    const auto mergeTable = [](ZvPublishRecords::RelationTable &into, const ZvPublishRecords::RelationTable &from) {
        for (auto it = from.cbegin(); it != from.cend(); ++it)
            into[it.key()] += it.value();
    };
    mergeTable(m_pass.gatewaySupplyRelations, entry.gatewaySupplyRelations);
    mergeTable(m_pass.supplyFixtureRelations, entry.supplyFixtureRelations);
    mergeTable(m_pass.gatewayControllerRelations, entry.gatewayControllerRelations);
}

// Starts whatever may go now: supplies, then fixtures; controllers beside
// them; the relations once all records are in; ends the pass when nothing is
// left and nothing is outstanding.
void ZvRestClient::advance()
{
    // After endPass() the in-flight keys are empty, so late calls do nothing.
    if (m_inFlightKeys.isEmpty())
        return;
    if (m_tokenReply || m_tokenRetryScheduled)
        return; // the posts wait for the token
    // Fixtures wait until the supply queue is empty, meaning every supply batch was accepted or
    // refused, and not just until the supply chain is idle. Controllers run independently of both.
    if (!m_pass.supplies.isEmpty()) {
        if (!m_chains[Supplies].busy())
            postSupplies();
    } else if (!m_pass.fixtures.isEmpty() && !m_chains[Fixtures].busy()) {
        postFixtures();
    }
    if (!m_pass.controllers.isEmpty() && !m_chains[Controllers].busy())
        postControllers();
    // Relations are posted only after every record queue is empty.
    if (recordQueuesEmpty() && m_pass.hasRelations() && !m_chains[Relations].busy())
        postRelations();
    if (recordQueuesEmpty() && !m_pass.hasRelations() && !anyBusy())
        endPass();
}

void ZvRestClient::endPass()
{
    // The pass state is reset before any signal goes out, so a slot that finishes another command
    // finds the client ready for a new pass.
    const bool succeeded = !m_passFailed;
    if (!succeeded)
        m_failed = true;
    const QStringList stamps = m_passStamps;
    m_passStamps.clear();
    m_inFlightKeys.clear();
    m_pass = ZvPublishRecords();
    resetChains();
    m_tokenReply = nullptr;
    m_tokenRetryScheduled = false;
    m_tokenAttempts = 0;
    m_passFailed = false;
    ++m_passNumber; // retries still scheduled for this pass see that it is over

    const bool idle = m_pending.isEmpty();
    const bool allSucceeded = !m_failed;
    if (!idle)
        QMetaObject::invokeMethod(this, [this] { startPosting(); }, Qt::QueuedConnection);
    for (const QString &stamp : stamps) {
        Q_EMIT signalPublishEnd(stamp);
        Q_EMIT signalPublishResult(stamp, succeeded);
    }
    // The idle signal is sent only when no command is waiting, and it carries the failure state of
    // every pass so far.
    if (idle)
        Q_EMIT signalPublishingIdle(allSucceeded);
}

void ZvRestClient::resetChains()
{
    for (Chain &chain : m_chains)
        chain = Chain();
}

// Stops the pass: outstanding requests are cancelled, what was not posted is
// logged, and the pass ends as failed.
void ZvRestClient::abortPass(const QString &reason)
{
    // Every outstanding reply is detached from its chain first, then disconnected before abort(),
    // because abort() makes a reply emit finished, and that must not re-enter the reply handlers.
    qCCritical(lcPublish) << QString(m_logPrefix + reason);
    logUnposted();
    m_passFailed = true;
    QList<QNetworkReply *> outstanding;
    for (Chain &chain : m_chains) {
        if (chain.reply)
            outstanding.append(chain.reply);
        chain.reply = nullptr;
    }
    if (m_tokenReply)
        outstanding.append(m_tokenReply);
    m_tokenReply = nullptr;
    for (QNetworkReply *reply : outstanding) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        // deleteLater() is used because this may run inside one of these replies' own finished
        // handlers.
        reply->deleteLater();
    }
    endPass();
}

// Gives up on everything not yet posted, the pending commands included.
void ZvRestClient::abandonAll(const QString &reason)
{
    // Pending commands join the failing pass, so their stamps also get a failed result and their
    // records are counted in the log.
    for (const FinishedCommand &finished : std::as_const(m_pending)) {
        mergeIntoPass(finished.records);
        m_passStamps.append(finished.stamp);
    }
    m_pending.clear();
    abortPass(reason);
}

void ZvRestClient::logUnposted() const
{
    // This counts parents, not children: one gateway with 40 supplies counts as 1.
    const int relationParents = int(m_pass.gatewaySupplyRelations.size() + m_pass.supplyFixtureRelations.size()
                                    + m_pass.gatewayControllerRelations.size());
    if (!m_pass.hasRecords() && relationParents == 0)
        return;
    qCCritical(lcPublish) << QString(m_logPrefix
                           + QStringLiteral("[ERROR] Not published: %1 supplies, %2 fixtures, %3 controllers "
                                            "and the relations of %4 parent devices")
                                 .arg(m_pass.supplies.size())
                                 .arg(m_pass.fixtures.size())
                                 .arg(m_pass.controllers.size())
                                 .arg(relationParents));
}

// ---- requests -------------------------------------------------------------

void ZvRestClient::requestToken()
{
    // At most one token request is outstanding, and none is sent while a retry of it is waiting.
    if (m_tokenReply || m_tokenRetryScheduled)
        return;
    // Without a secret no token request is sent at all, and the pass fails at once.
    if (!m_requests.settings().hasClientSecret()) {
        abortPass(QString::fromLatin1(kTokenFailure)
                  + QStringLiteral(": no client secret is configured (%1 or %2 in %3)")
                        .arg(QLatin1String(ZvAssetServiceSettings::kClientSecretVariable),
                             QLatin1String(ZvAssetServiceSettings::kClientSecretKey),
                             ZvAssetServiceSettings::configFilePath()));
        return;
    }
    m_tokenReply = m_network->post(m_requests.tokenRequest(), m_requests.tokenBody());
    connect(m_tokenReply, &QNetworkReply::finished, this, &ZvRestClient::onBearerToken);
}

QNetworkReply *ZvRestClient::postJson(const QString &path, const QString &body)
{
    // The token current at send time is used, which may be empty before the first 401.
    return m_network->post(m_requests.jsonRequest(path, m_bearerToken), body.toUtf8());
}

void ZvRestClient::postSupplies()
{
    if (m_pass.supplies.isEmpty())
        return;
    qCInfo(lcPublish) << QStringLiteral("Post next 50 supplies from: ") << m_pass.supplies.size() << QStringLiteral(" supplies");
    postRecords(Supplies);
}

void ZvRestClient::postFixtures()
{
    postRecords(Fixtures);
}

void ZvRestClient::postControllers()
{
    postRecords(Controllers);
}

// Posts the head of the kind's queue; the batch stays there until its reply.
void ZvRestClient::postRecords(Kind kind)
{
    const QStringList &records = queue(kind);
    if (records.isEmpty())
        return;
    // paths, handlers and kindName() are indexed by Kind, so their order must follow its values.
    static const char *const paths[] = {kSuppliesPath, kFixturesPath, kControllersPath};
    using Slot = void (ZvRestClient::*)();
    static const Slot handlers[] = {&ZvRestClient::onSuppliesPost, &ZvRestClient::onFixturesPost,
                                 &ZvRestClient::onControllersPost};
    Chain &chain = m_chains[kind];
    // The token generation is recorded so that a 401 can be matched to the token this request
    // carried.
    chain.tokenGeneration = m_tokenGeneration;
    // Up to kBatchSize records from the head of the queue are sent; dropBatch() removes them only
    // after a final answer.
    chain.reply = postJson(QString::fromLatin1(paths[kind]), joinAsJsonArray(records.mid(0, kBatchSize)));
    connect(chain.reply, &QNetworkReply::finished, this, handlers[kind]);
}

void ZvRestClient::postRelations()
{
    // The posted sets are rebuilt on every send, because dropBatch() removes every parent listed
    // in them.
    m_pass.postedGatewaySupplyParents.clear();
    m_pass.postedSupplyFixtureParents.clear();
    m_pass.postedGatewayControllerParents.clear();
    if (!m_pass.hasRelations())
        return;

    constexpr int kNoCap = std::numeric_limits<int>::max();
    int count = 0;
    QStringList objects;
    objects += relationObjects(m_pass.gatewaySupplyRelations, m_pass.postedGatewaySupplyParents,
                               QString::fromLatin1(kGatewaySupplyName), kRelationGatewaySupply, kNoCap, count);
    // Fixture relations go only in a request without gateway-supply objects, so gateway-supply
    // objects are always posted first. The fixtures' cap counts every object already written: if
    // the gateway-controller table wrote 3 objects, at most kBatchSize minus 3 fixture parents
    // follow.
    const bool wroteGatewaySupply = count > 0;
    objects += relationObjects(m_pass.gatewayControllerRelations, m_pass.postedGatewayControllerParents,
                               QString::fromLatin1(kGatewayControllerName), kRelationGatewayController, kNoCap,
                               count);
    // The fixtures' relations follow once their supplies are related.
    if (!wroteGatewaySupply)
        objects += relationObjects(m_pass.supplyFixtureRelations, m_pass.postedSupplyFixtureParents,
                                   QString::fromLatin1(kSupplyFixtureName), kRelationSupplyFixture, kBatchSize,
                                   count);

    Chain &chain = m_chains[Relations];
    chain.tokenGeneration = m_tokenGeneration;
    chain.reply = postJson(QString::fromLatin1(kRelationsPath),
                           QLatin1Char('[') + objects.join(QLatin1Char(',')) + QLatin1Char(']'));
    connect(chain.reply, &QNetworkReply::finished, this, &ZvRestClient::onRelationsPost);
}

// The objects of the first parents of `table` (at most one batch of them, and
// none once `count` objects of the request have reached `countCap`), each
// written without white space: name, type, parent, children.
QStringList ZvRestClient::relationObjects(const ZvPublishRecords::RelationTable &table,
                                          ZvPublishRecords::ParentSet &posted, const QString &name, int type,
                                          int countCap, int &count)
{
    QStringList objects;
    // QMap iterates in key order, so the parents with the lowest keys go first, and each table
    // gives at most kBatchSize objects.
    for (auto it = table.cbegin(); it != table.cend() && objects.size() < kBatchSize && count < countCap; ++it) {
        objects.append(QStringLiteral("{\"name\":%1,\"type\":%2,\"parent\":%3,\"children\":%4}")
                           .arg(jsonString(name))
                           .arg(type)
                           .arg(jsonString(it.key()), joinAsJsonArray(it.value())));
        // Each parent is sent with its whole child list, so on acceptance the parent can be
        // removed entirely.
        posted.insert(it.key(), true);
        ++count;
    }
    return objects;
}

QString ZvRestClient::joinAsJsonArray(const QStringList &texts)
{
    // The texts must already be JSON and are joined verbatim; an empty list gives "[]".
    QString joined;
    for (const QString &text : texts) {
        if (!joined.isEmpty())
            joined += QLatin1Char(',');
        joined += text;
    }
    return QLatin1Char('[') + joined + QLatin1Char(']');
}

// ---- replies --------------------------------------------------------------

void ZvRestClient::onSuppliesPost()
{
    handlePostReply(Supplies, qobject_cast<QNetworkReply *>(sender()));
}

void ZvRestClient::onFixturesPost()
{
    handlePostReply(Fixtures, qobject_cast<QNetworkReply *>(sender()));
}

void ZvRestClient::onControllersPost()
{
    handlePostReply(Controllers, qobject_cast<QNetworkReply *>(sender()));
}

void ZvRestClient::onRelationsPost()
{
    handlePostReply(Relations, qobject_cast<QNetworkReply *>(sender()));
}

void ZvRestClient::handlePostReply(Kind kind, QNetworkReply *reply)
{
    // sender() is null when the slot is called directly, and then nothing happens.
    if (!reply)
        return;
    reply->deleteLater();
    Chain &chain = m_chains[kind];
    // A stale reply is still deleted above, but it no longer changes any chain.
    if (reply != chain.reply)
        return; // belongs to a pass that has ended
    chain.reply = nullptr;

    static const char *const finishedTexts[] = {
        "Supplies request finished, status code: ", "Fixtures request finished, status code: ",
        "Controllers request finished, status code: ", "Relations request finished, status code: "};
    const int status = httpStatus(reply);
    qCInfo(lcPublish) << QString(m_logPrefix + QLatin1String(finishedTexts[kind])) << status;

    // abortPass() increments m_passNumber, so after a TLS failure or an exhausted retry the
    // advance() below is skipped.
    const int pass = m_passNumber;
    switch (classifyReply(status, reply->error())) {
    case ZvReplyOutcome::Accepted:
        dropBatch(kind);
        break;
    case ZvReplyOutcome::Unauthorized:
        handleUnauthorized(kind);
        break;
    case ZvReplyOutcome::Transient:
        retryLater(kind, failureReason(reply, m_requests.settings().requestTimeoutMs));
        break;
    case ZvReplyOutcome::Refused:
        refuseBatch(kind, status, reply->errorString());
        break;
    case ZvReplyOutcome::TlsFailure:
        abortPass(QStringLiteral("[ERROR] TLS failure with the asset service: %1").arg(reply->errorString()));
        break;
    }
    if (pass == m_passNumber)
        advance();
}

void ZvRestClient::handleUnauthorized(Kind kind)
{
    Chain &chain = m_chains[kind];
    if (chain.tokenGeneration < m_tokenGeneration)
        return; // sent before the latest token came: it goes again with that one
    // Each batch gets one token renewal; a second 401 with the fresh token ends the pass.
    // dropBatch() clears the flag for the next batch.
    if (chain.renewedToken) {
        abortPass(QStringLiteral("[ERROR] The asset service refused a fresh access token for the %1 request")
                      .arg(QLatin1String(kindName(kind))));
        return;
    }
    chain.renewedToken = true;
    // The batch stays at the head of its queue, and advance() holds every post while the token
    // request is outstanding.
    chain.waitingForToken = true;
    requestToken();
}

// The batch at the head of the queue is done with: accepted or refused.
void ZvRestClient::dropBatch(Kind kind)
{
    Chain &chain = m_chains[kind];
    // The counters start again for each new head batch, so attempts counts retries of one batch
    // only.
    chain.attempts = 0;
    chain.renewedToken = false;
    if (kind != Relations) {
        QStringList &records = queue(kind);
        // qMin covers the last, shorter batch.
        records.erase(records.begin(), records.begin() + qMin<qsizetype>(kBatchSize, records.size()));
        return;
    }
    const auto removePosted = [](ZvPublishRecords::RelationTable &table, ZvPublishRecords::ParentSet &posted) {
        for (auto it = posted.cbegin(); it != posted.cend(); ++it)
            table.remove(it.key());
        posted.clear();
    };
    removePosted(m_pass.gatewaySupplyRelations, m_pass.postedGatewaySupplyParents);
    removePosted(m_pass.supplyFixtureRelations, m_pass.postedSupplyFixtureParents);
    removePosted(m_pass.gatewayControllerRelations, m_pass.postedGatewayControllerParents);
}

void ZvRestClient::refuseBatch(Kind kind, int status, const QString &reason)
{
    qCCritical(lcPublish) << QString(m_logPrefix
                           + QStringLiteral("[ERROR] The asset service refused the %1 request (HTTP %2); "
                                            "its batch is not published: %3")
                                 .arg(QLatin1String(kindName(kind)))
                                 .arg(status)
                                 .arg(reason));
    // A refusal fails the pass but does not stop it: the batch is dropped and the next one goes.
    m_passFailed = true;
    dropBatch(kind);
}

void ZvRestClient::retryLater(Kind kind, const QString &reason)
{
    Chain &chain = m_chains[kind];
    // The delay grows linearly. With a limit of 3 attempts and a delay of 1000 ms, the first
    // failure waits 1000 ms, the second 2000 ms, and the third ends the pass.
    ++chain.attempts;
    const int maxAttempts = m_requests.settings().maxAttempts;
    if (chain.attempts >= maxAttempts) {
        abortPass(QStringLiteral("[ERROR] The %1 request failed %2 times: %3")
                      .arg(QLatin1String(kindName(kind)))
                      .arg(chain.attempts)
                      .arg(reason));
        return;
    }
    qCWarning(lcPublish) << QString(m_logPrefix
                          + QStringLiteral("[WARNING] The %1 request failed (attempt %2 of %3), sending it again: %4")
                                .arg(QLatin1String(kindName(kind)))
                                .arg(chain.attempts)
                                .arg(maxAttempts)
                                .arg(reason));
    chain.retryScheduled = true;
    QTimer::singleShot(m_requests.settings().retryDelayMs * chain.attempts, this,
                       [this, kind, pass = m_passNumber] {
                           if (pass != m_passNumber)
                               return;
                           // The head batch is still queued, so advance() posts it again.
                           m_chains[kind].retryScheduled = false;
                           advance();
                       });
}

void ZvRestClient::onBearerToken()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    reply->deleteLater();
    if (reply != m_tokenReply)
        return;
    m_tokenReply = nullptr;

    const int status = httpStatus(reply);
    switch (classifyReply(status, reply->error())) {
    case ZvReplyOutcome::Accepted: {
        const QString token = ZvAssetServiceRequests::tokenFromReply(reply->readAll());
        if (token.isEmpty()) {
            abortPass(QString::fromLatin1(kTokenFailure) + QStringLiteral(": the answer holds no access token"));
            return;
        }
        m_bearerToken = token;
        // Chains that sent requests with an older generation now treat their 401s as already
        // covered by this token.
        ++m_tokenGeneration;
        m_tokenAttempts = 0;
        for (Chain &chain : m_chains)
            chain.waitingForToken = false;
        advance();
        return;
    }
    case ZvReplyOutcome::Transient:
        scheduleTokenRetry(failureReason(reply, m_requests.settings().requestTimeoutMs));
        return;
    case ZvReplyOutcome::TlsFailure:
        abortPass(QString::fromLatin1(kTokenFailure) + QStringLiteral(": TLS failure: ") + reply->errorString());
        return;
    case ZvReplyOutcome::Unauthorized:
    // Both outcomes mean the credentials themselves were rejected, so the token request is not
    // retried.
    case ZvReplyOutcome::Refused:
        abortPass(QString::fromLatin1(kTokenFailure)
                  + QStringLiteral(": the service refused the client credentials (HTTP %1)").arg(status));
        return;
    }
}

void ZvRestClient::scheduleTokenRetry(const QString &reason)
{
    // Token attempts are counted apart from the chains and use the same linear delay; a received
    // token and endPass() both reset the count.
    ++m_tokenAttempts;
    const int maxAttempts = m_requests.settings().maxAttempts;
    if (m_tokenAttempts >= maxAttempts) {
        abortPass(QString::fromLatin1(kTokenFailure)
                  + QStringLiteral(" after %1 attempts: %2").arg(m_tokenAttempts).arg(reason));
        return;
    }
    qCWarning(lcPublish) << QString(m_logPrefix
                          + QStringLiteral("[WARNING] The token request failed (attempt %1 of %2), sending it again: %3")
                                .arg(m_tokenAttempts)
                                .arg(maxAttempts)
                                .arg(reason));
    m_tokenRetryScheduled = true;
    QTimer::singleShot(m_requests.settings().retryDelayMs * m_tokenAttempts, this, [this, pass = m_passNumber] {
        if (pass != m_passNumber)
            return;
        m_tokenRetryScheduled = false;
        requestToken();
    });
}

// ---- helpers --------------------------------------------------------------

QStringList &ZvRestClient::queue(Kind kind)
{
    // Relations never reach this switch: postRecords() handles only the three record kinds, and
    // dropBatch() returns before calling it for relations.
    switch (kind) {
    case Fixtures:
        return m_pass.fixtures;
    case Controllers:
        return m_pass.controllers;
    default:
        return m_pass.supplies;
    }
}

bool ZvRestClient::recordQueuesEmpty() const
{
    return !m_pass.hasRecords();
}

bool ZvRestClient::anyBusy() const
{
    for (const Chain &chain : m_chains) {
        if (chain.busy())
            return true;
    }
    // An outstanding or scheduled token request counts as busy, so a pass cannot end while one is
    // pending.
    return m_tokenReply || m_tokenRetryScheduled;
}

const char *ZvRestClient::kindName(Kind kind)
{
    static const char *const names[] = {"supplies", "fixtures", "controllers", "relations"};
    return names[kind];
}

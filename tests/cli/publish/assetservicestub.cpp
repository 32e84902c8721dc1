/*
 * Starts a Python helper process that serves HTTPS with a given certificate and key, and waits
 * until it prints a ready line holding its port. Later it stops the helper and reads the
 * JSON-lines log the helper writes of the requests it got. start must come first; until then port
 * is 0 and the log path is empty. Everything the process prints is kept in m_output, which ends up
 * in error texts. The destructor calls stop, so a running helper does not outlive the object.
 */
#include "assetservicestub.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcessEnvironment>

namespace {

constexpr int kStartTimeoutMs = 30000;
constexpr int kStopTimeoutMs = 5000;
constexpr char kSecretVariable[] = "ASSET_STUB_CLIENT_SECRET";
constexpr char kReadyWord[] = "ready ";

} // namespace

AssetServiceStub::~AssetServiceStub()
{
    stop();
}

bool AssetServiceStub::start(const QString &folder, const QString &certificateFile, const QString &keyFile,
                             const QString &clientSecret, const QStringList &extraArguments, QString *error)
{
    m_logFile = folder + QStringLiteral("/requests.jsonl");
    // Removing the old log means requests() sees only what this run logged.
    QFile::remove(m_logFile);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kSecretVariable), clientSecret);
    environment.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    // Unbuffered output lets the ready line arrive as soon as the helper prints it, not when a
    // buffer fills.
    environment.insert(QStringLiteral("PYTHONUNBUFFERED"), QStringLiteral("1"));
    m_process.setProcessEnvironment(environment);
    // Merging stderr into stdout puts a traceback into m_output and so into the error text.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral(PYTHON3_EXECUTABLE),
                    QStringList{QStringLiteral(ASSET_SERVICE_STUB), QStringLiteral("--cert"), certificateFile,
                                QStringLiteral("--key"), keyFile, QStringLiteral("--log"), m_logFile}
                        + extraArguments);
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
        // When no whole line is waiting, block for the rest of the deadline; the loop then
        // rechecks both the deadline and whether the process has exited.
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(int(deadline.remainingTime())))
            continue;
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine();
            m_output += line;
            if (line.startsWith(kReadyWord)) {
                // A line such as "ready 8443" yields port 8443. Without a number after the word,
                // toUInt gives 0 and start returns false.
                m_port = quint16(line.mid(int(qstrlen(kReadyWord))).trimmed().toUInt());
                return m_port != 0;
            }
        }
    }
    // Reached on timeout or when the process exited without a ready line; error is written here,
    // so it must not be null.
    m_output += m_process.readAll();
    *error = QStringLiteral("the asset service stub did not start: %1").arg(QString::fromLocal8Bit(m_output));
    return false;
}

void AssetServiceStub::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // A helper that does not exit within five seconds of terminate is killed, and then waited on
    // for up to five more seconds.
    if (!m_process.waitForFinished(kStopTimeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(kStopTimeoutMs);
    }
    m_output += m_process.readAll();
}

QByteArray AssetServiceStub::rawLog() const
{
    QFile file(m_logFile);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QList<QJsonObject> AssetServiceStub::requests() const
{
    QList<QJsonObject> requests;
    // Blank lines are skipped. A line that is not a JSON object still adds an empty QJsonObject,
    // so the count follows the logged lines.
    const QList<QByteArray> lines = rawLog().split('\n');
    for (const QByteArray &line : lines) {
        if (!line.trimmed().isEmpty())
            requests.append(QJsonDocument::fromJson(line).object());
    }
    return requests;
}

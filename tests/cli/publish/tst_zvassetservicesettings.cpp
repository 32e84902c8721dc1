/*
 * Checks ZvAssetServiceSettings::load, which merges an environment and a key = value file over
 * built-in defaults. Each test hands load its own QProcessEnvironment, never the system one. The
 * file comes from writeConfig, in one temporary folder that all tests share. This keeps the host's
 * variables and files out of the results. The rows cover precedence, the file syntax, the refusal
 * of a file that others may read or write, the base URL check and where the file lives.
 */
#include "zvassetservicesettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TstZvAssetServiceSettings : public QObject
{
    Q_OBJECT

private:
    QString writeConfig(const QByteArray &content, QFileDevice::Permissions permissions);

    // Created with the test object and removed with it; writeConfig writes the same file name in
    // it for every test.
    QTemporaryDir m_folder;

private Q_SLOTS:
    void defaultsWithoutEnvironmentOrFile();
    void environmentHoldsOverFileOverDefault();
    void fileReadingRules_data();
    void fileReadingRules();
    void fileThatOthersCanReadIsIgnored_data();
    void fileThatOthersCanReadIsIgnored();
    void usableBaseUrl_data();
    void usableBaseUrl();
    void configFileIsInTheUserFolder();
};

QString TstZvAssetServiceSettings::writeConfig(const QByteArray &content, QFileDevice::Permissions permissions)
{
    const QString path = m_folder.filePath(QStringLiteral("asset-service.conf"));
    QFile file(path);
    // Removing first means open creates a new file, so an earlier read-only (0400) file cannot
    // block the write.
    file.remove();
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    file.close();
    // Permissions are set after writing, since a 0400 file could not be opened for writing.
    file.setPermissions(permissions);
    return path;
}

void TstZvAssetServiceSettings::defaultsWithoutEnvironmentOrFile()
{
    // An empty environment and a path that does not exist leave every setting at its default.
    const ZvAssetServiceSettings settings =
        ZvAssetServiceSettings::load(QProcessEnvironment(), m_folder.filePath(QStringLiteral("missing.conf")));
    QCOMPARE(settings.baseUrl, QUrl(QStringLiteral("https://127.0.0.1")));
    QCOMPARE(settings.clientId, QStringLiteral("rrhzwxmo-hxu-yqrger"));
    QCOMPARE(settings.clientSecret, QString());
    QCOMPARE(settings.hasClientSecret(), false);
    QCOMPARE(settings.caFile, QString());
    QCOMPARE(settings.requestTimeoutMs, ZvAssetServiceSettings::kDefaultRequestTimeoutMs);
    QCOMPARE(settings.maxAttempts, ZvAssetServiceSettings::kDefaultMaxAttempts);
    QVERIFY(settings.hasUsableBaseUrl());
}

void TstZvAssetServiceSettings::environmentHoldsOverFileOverDefault()
{
    // The file gives every key. The environment first overrides only the secret and the CA file,
    // then also the URL and the client id, so each key is seen coming first from the file and then
    // from the environment.
    const QString path = writeConfig("url = https://assets.example:8443/base\n"
                                     "client_id = from-file\n"
                                     "client_secret = file-secret\n"
                                     "ca_file = /etc/file-ca.pem\n",
                                     QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("VYREXCLI_ASSET_CLIENT_SECRET"), QStringLiteral("environment-secret"));
    // SSL_CERT_FILE sets caFile and wins over ca_file from the file.
    environment.insert(QStringLiteral("SSL_CERT_FILE"), QStringLiteral("/tmp/env-ca.pem"));

    const ZvAssetServiceSettings settings = ZvAssetServiceSettings::load(environment, path);
    QCOMPARE(settings.baseUrl, QUrl(QStringLiteral("https://assets.example:8443/base")));
    QCOMPARE(settings.clientId, QStringLiteral("from-file"));
    QCOMPARE(settings.clientSecret, QStringLiteral("environment-secret"));
    QCOMPARE(settings.caFile, QStringLiteral("/tmp/env-ca.pem"));

    environment.insert(QStringLiteral("VYREXCLI_ASSET_URL"), QStringLiteral("https://10.1.2.3"));
    environment.insert(QStringLiteral("VYREXCLI_ASSET_CLIENT_ID"), QStringLiteral("from-environment"));
    const ZvAssetServiceSettings overridden = ZvAssetServiceSettings::load(environment, path);
    QCOMPARE(overridden.baseUrl, QUrl(QStringLiteral("https://10.1.2.3")));
    QCOMPARE(overridden.clientId, QStringLiteral("from-environment"));
}

void TstZvAssetServiceSettings::fileReadingRules_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("clientId");

    QTest::newRow("plain") << QByteArray("client_secret=abc\n") << "abc" << "rrhzwxmo-hxu-yqrger";
    QTest::newRow("blanks around key and value") << QByteArray("  client_secret   =   abc  \n") << "abc"
                                                 << "rrhzwxmo-hxu-yqrger";
    // Only the first = splits the line, and # starts a comment only at the start of a line, so
    // a=b#c is kept whole.
    QTest::newRow("value holds = and #") << QByteArray("client_secret = a=b#c\n") << "a=b#c"
                                         << "rrhzwxmo-hxu-yqrger";
    QTest::newRow("comments and blank lines") << QByteArray("# client_secret = no\n\nclient_id = id-1\n") << ""
                                              << "id-1";
    // A line with no = is skipped, and the last line needs no line end.
    QTest::newRow("line without =") << QByteArray("client_secret\nclient_id=id-2") << "" << "id-2";
    // An empty value does not blank the setting; the default id stays.
    QTest::newRow("empty value keeps the default") << QByteArray("client_id =\n") << "" << "rrhzwxmo-hxu-yqrger";
    // The carriage return is stripped together with the other blanks, so the values come out
    // without it.
    QTest::newRow("CRLF line ends") << QByteArray("client_secret = abc\r\nclient_id = id-3\r\n") << "abc" << "id-3";
}

void TstZvAssetServiceSettings::fileReadingRules()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, secret);
    QFETCH(QString, clientId);
    const QString path = writeConfig(content, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const ZvAssetServiceSettings settings = ZvAssetServiceSettings::load(QProcessEnvironment(), path);
    QCOMPARE(settings.clientSecret, secret);
    QCOMPARE(settings.clientId, clientId);
}

void TstZvAssetServiceSettings::fileThatOthersCanReadIsIgnored_data()
{
    QTest::addColumn<int>("permissions");
    QTest::addColumn<QString>("secret");

    // Read access for group or others, or write access for others, makes load ignore the file, so
    // the secret stays empty in those rows.
    QTest::newRow("owner only (0600)") << int(QFileDevice::ReadOwner | QFileDevice::WriteOwner) << "kept";
    QTest::newRow("owner read only (0400)") << int(QFileDevice::ReadOwner) << "kept";
    QTest::newRow("group can read (0640)")
        << int(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup) << "";
    QTest::newRow("anyone can read (0644)")
        << int(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther)
        << "";
    QTest::newRow("others can write (0602)")
        << int(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::WriteOther) << "";
}

void TstZvAssetServiceSettings::fileThatOthersCanReadIsIgnored()
{
    QFETCH(int, permissions);
    QFETCH(QString, secret);
    const QString path = writeConfig("client_secret = kept\n", QFileDevice::Permissions(permissions));
    // The warning, which asks for chmod 600, is expected only in the rows where the file is
    // ignored.
    if (secret.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("ignoring .*chmod 600")));
    const ZvAssetServiceSettings settings = ZvAssetServiceSettings::load(QProcessEnvironment(), path);
    QCOMPARE(settings.clientSecret, secret);
}

void TstZvAssetServiceSettings::usableBaseUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("usable");

    QTest::newRow("loopback default") << "https://127.0.0.1" << true;
    QTest::newRow("port and path prefix") << "https://127.0.0.1:8443/service" << true;
    QTest::newRow("host name") << "https://assets.local" << true;
    QTest::newRow("plain http") << "http://127.0.0.1" << false;
    QTest::newRow("no scheme") << "127.0.0.1" << false;
    QTest::newRow("no host") << "https:///path" << false;
    // A base URL with user info or a query is refused, even over https.
    QTest::newRow("user info") << "https://user:pw@127.0.0.1" << false;
    QTest::newRow("query") << "https://127.0.0.1/?a=b" << false;
    QTest::newRow("empty") << "" << false;
}

void TstZvAssetServiceSettings::usableBaseUrl()
{
    QFETCH(QString, url);
    QFETCH(bool, usable);
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("VYREXCLI_ASSET_URL"), url);
    // An empty path means no file is read, so only the environment and the defaults count.
    ZvAssetServiceSettings settings = ZvAssetServiceSettings::load(environment, QString());
    if (url.isEmpty())
        settings.baseUrl = QUrl();
    QCOMPARE(settings.hasUsableBaseUrl(), usable);
}

void TstZvAssetServiceSettings::configFileIsInTheUserFolder()
{
    // Only the file name and the name of its parent folder are checked, so the test holds wherever
    // the user's home folder is.
    QCOMPARE(QFileInfo(ZvAssetServiceSettings::configFilePath()).fileName(), QStringLiteral("asset-service.conf"));
    QCOMPARE(QFileInfo(ZvAssetServiceSettings::configFilePath()).dir().dirName(), QStringLiteral("VyrexCli"));
}

QTEST_GUILESS_MAIN(TstZvAssetServiceSettings)
#include "tst_zvassetservicesettings.moc"

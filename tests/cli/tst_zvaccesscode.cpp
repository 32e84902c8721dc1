#include "zvaccesscode.h"

#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

// Where set-opcode's access code comes from, and how a given secret is
// compared with it.
class TestZvAccessCode : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void matches_data();
    void matches();
    void environmentWins();
    void fileOnlyWhenPrivate_data();
    void fileOnlyWhenPrivate();
    void givenSecret();

private:
    void writeCodeFile(const QByteArray &text, QFileDevice::Permissions permissions);
    QTemporaryDir m_config;
};

void TestZvAccessCode::init()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    qunsetenv(ZvAccessCode::kCodeVariable);
    qunsetenv(ZvAccessCode::kSecretVariable);
    QFile::remove(ZvAccessCode::codeFilePath());
}

void TestZvAccessCode::writeCodeFile(const QByteArray &text, QFileDevice::Permissions permissions)
{
    const QString path = ZvAccessCode::codeFilePath();
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    QVERIFY(file.setPermissions(permissions));
}

void TestZvAccessCode::matches_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("result");
    QTest::newRow("equal") << "Ab12Cd34Ef56Gh78Ij90" << "Ab12Cd34Ef56Gh78Ij90" << true;
    QTest::newRow("case differs") << "ab12Cd34Ef56Gh78Ij90" << "Ab12Cd34Ef56Gh78Ij90" << false;
    QTest::newRow("prefix") << "Ab12Cd34" << "Ab12Cd34Ef56Gh78Ij90" << false;
    QTest::newRow("longer") << "Ab12Cd34Ef56Gh78Ij90x" << "Ab12Cd34Ef56Gh78Ij90" << false;
    QTest::newRow("empty given") << "" << "Ab12Cd34Ef56Gh78Ij90" << false;
    QTest::newRow("empty both") << "" << "" << false;
}

void TestZvAccessCode::matches()
{
    QFETCH(QString, given);
    QFETCH(QString, expected);
    QFETCH(bool, result);
    QCOMPARE(ZvAccessCode::matches(given, expected), result);
}

void TestZvAccessCode::environmentWins()
{
    const QString builtIn = ZvAccessCode::configuredCode();
    QCOMPARE(builtIn.size(), 20);
    writeCodeFile("FromTheFile\n", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(ZvAccessCode::configuredCode(), QStringLiteral("FromTheFile"));
    qputenv(ZvAccessCode::kCodeVariable, "FromTheEnvironment");
    QCOMPARE(ZvAccessCode::configuredCode(), QStringLiteral("FromTheEnvironment"));
}

void TestZvAccessCode::fileOnlyWhenPrivate_data()
{
    QTest::addColumn<int>("permissions");
    QTest::addColumn<bool>("used");
    QTest::newRow("0600") << int(QFileDevice::ReadOwner | QFileDevice::WriteOwner) << true;
    QTest::newRow("0400") << int(QFileDevice::ReadOwner) << true;
    QTest::newRow("0640") << int(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup) << false;
    QTest::newRow("0644") << int(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                 | QFileDevice::ReadOther)
                          << false;
}

void TestZvAccessCode::fileOnlyWhenPrivate()
{
    QFETCH(int, permissions);
    QFETCH(bool, used);
    const QString builtIn = ZvAccessCode::configuredCode();
    writeCodeFile("SiteCode\n", QFileDevice::Permissions(permissions));
    if (!used)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("because others can read it")));
    QCOMPARE(ZvAccessCode::configuredCode(), used ? QStringLiteral("SiteCode") : builtIn);
}

void TestZvAccessCode::givenSecret()
{
    QCOMPARE(ZvAccessCode::givenSecret(QString()), QString());
    qputenv(ZvAccessCode::kSecretVariable, "FromEnv");
    QCOMPARE(ZvAccessCode::givenSecret(QString()), QStringLiteral("FromEnv"));
    QCOMPARE(ZvAccessCode::givenSecret(QStringLiteral("FromOption")), QStringLiteral("FromOption"));
}

QTEST_GUILESS_MAIN(TestZvAccessCode)
#include "tst_zvaccesscode.moc"

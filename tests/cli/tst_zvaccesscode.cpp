/*
 * Tests how ZvAccessCode chooses the access code that set-opcode checks against, and how a given
 * secret is compared with a stored digest. The configured digest comes from the code variable when
 * it is non-empty. Failing that, it comes from the code file, but only when no one except the
 * owner can read it. Otherwise it falls back to the built-in kDefaultAccessCode. givenSecret
 * prefers an explicit option over the secret variable.
 */
#include "zvaccesscode.h"

#include "defaultaccesscode.h"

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
    void digestOfTheWrongSizeNeverMatches();
    void defaultCode_data();
    void defaultCode();
    void environmentWins();
    void fileOnlyWhenPrivate_data();
    void fileOnlyWhenPrivate();
    void givenSecret();

private:
    void writeCodeFile(const QByteArray &text, QFileDevice::Permissions permissions);
    QTemporaryDir m_config;
};

// QtTest calls init before every test function. m_config is one folder kept for the whole object,
// so the code file and the variables a previous test set must be cleared here.
void TestZvAccessCode::init()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    qunsetenv(ZvAccessCode::kCodeVariable);
    qunsetenv(ZvAccessCode::kSecretVariable);
    QFile::remove(ZvAccessCode::codeFilePath());
}

// Creates the parent folder of codeFilePath if needed, replaces the content, and sets the
// permissions only after closing. A failing QVERIFY here returns from this helper only, not from
// the calling test.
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

// The comparison is exact and case-sensitive over the whole string. An empty given secret never
// matches, not even the digest of an empty code.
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
    QCOMPARE(ZvAccessCode::matches(given, ZvAccessCode::digest(expected)), result);
}

// digest yields 32 bytes. matches rejects a stored digest of any other length (16 bytes, 33 bytes,
// or empty), even when its leading bytes agree.
void TestZvAccessCode::digestOfTheWrongSizeNeverMatches()
{
    const QByteArray full = ZvAccessCode::digest(QStringLiteral("Ab12"));
    QCOMPARE(full.size(), 32);
    QVERIFY(ZvAccessCode::matches(QStringLiteral("Ab12"), full));
    QVERIFY(!ZvAccessCode::matches(QStringLiteral("Ab12"), full.left(16)));
    QVERIFY(!ZvAccessCode::matches(QStringLiteral("Ab12"), full + '\0'));
    QVERIFY(!ZvAccessCode::matches(QStringLiteral("Ab12"), QByteArray()));
}

// With neither the variable nor the file set, the built-in code is the one
// accepted, and only it.
void TestZvAccessCode::defaultCode_data()
{
    const QString code = QString::fromLatin1(kDefaultAccessCode);
    QString lastChanged = code;
    // Makes the row differ from the code in exactly one place: a final 'A' becomes 'B', and any
    // other final character becomes 'A'.
    lastChanged.back() = lastChanged.back() == u'A' ? u'B' : u'A';
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("result");
    QTest::newRow("the default code") << code << true;
    QTest::newRow("last character changed") << lastChanged << false;
    QTest::newRow("lower case") << code.toLower() << false;
    QTest::newRow("prefix") << code.chopped(1) << false;
    QTest::newRow("longer") << code + u'0' << false;
    QTest::newRow("blank around") << u' ' + code << false;
    QTest::newRow("empty") << QString() << false;
}

void TestZvAccessCode::defaultCode()
{
    QFETCH(QString, given);
    QFETCH(bool, result);
    QCOMPARE(ZvAccessCode::matches(given, ZvAccessCode::configuredDigest()), result);
}

// A non-empty code variable beats the file, and the file beats the built-in code. The file's
// trailing newline is not part of the code, since "FromTheFile\n" on disk matches "FromTheFile".
void TestZvAccessCode::environmentWins()
{
    const QString builtIn = QString::fromLatin1(kDefaultAccessCode);
    writeCodeFile("FromTheFile\n", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY(ZvAccessCode::matches(QStringLiteral("FromTheFile"), ZvAccessCode::configuredDigest()));
    QVERIFY(!ZvAccessCode::matches(builtIn, ZvAccessCode::configuredDigest()));
    qputenv(ZvAccessCode::kCodeVariable, "FromTheEnvironment");
    QVERIFY(ZvAccessCode::matches(QStringLiteral("FromTheEnvironment"), ZvAccessCode::configuredDigest()));
    QVERIFY(!ZvAccessCode::matches(QStringLiteral("FromTheFile"), ZvAccessCode::configuredDigest()));
    QVERIFY(!ZvAccessCode::matches(builtIn, ZvAccessCode::configuredDigest()));
    // An empty variable is not a code: the file is used again.
    qputenv(ZvAccessCode::kCodeVariable, "");
    QVERIFY(ZvAccessCode::matches(QStringLiteral("FromTheFile"), ZvAccessCode::configuredDigest()));
}

void TestZvAccessCode::fileOnlyWhenPrivate_data()
{
    QTest::addColumn<int>("permissions");
    QTest::addColumn<bool>("used");
    // Any group or other read bit makes the file ignored, so 0640 and 0644 fall back to the
    // built-in code.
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
    writeCodeFile("SiteCode\n", QFileDevice::Permissions(permissions));
    // The ignoreMessage call must be registered before configuredDigest emits the warning. Once
    // registered, the test fails if no matching warning arrives.
    if (!used)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("because others can read it")));
    const QByteArray expected = ZvAccessCode::configuredDigest();
    QCOMPARE(ZvAccessCode::matches(QStringLiteral("SiteCode"), expected), used);
    QCOMPARE(ZvAccessCode::matches(QString::fromLatin1(kDefaultAccessCode), expected), !used);
}

// With neither an option nor the secret variable, the result is empty. An explicit option wins
// over the variable.
void TestZvAccessCode::givenSecret()
{
    QCOMPARE(ZvAccessCode::givenSecret(QString()), QString());
    qputenv(ZvAccessCode::kSecretVariable, "FromEnv");
    QCOMPARE(ZvAccessCode::givenSecret(QString()), QStringLiteral("FromEnv"));
    QCOMPARE(ZvAccessCode::givenSecret(QStringLiteral("FromOption")), QStringLiteral("FromOption"));
}

QTEST_GUILESS_MAIN(TestZvAccessCode)
#include "tst_zvaccesscode.moc"

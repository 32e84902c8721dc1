#include "defaultaccesscode.h"

#include <QtTest>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

// The built programs hold set-opcode's default access code only as its
// digest: its text is in none of them, neither as 8-bit text nor as the
// UTF-16 or UTF-32 of string literals. The programs are the ones listed in
// BUILT_PROGRAMS ("|" between paths), with the project's libraries when they
// are built shared; this test holds the code itself, so it never scans its
// own file.
class TestBuiltPrograms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void holdNoDefaultCode_data();
    void holdNoDefaultCode();
    void vyrexCliHoldsTheDigest();

private:
    static QByteArray contents(const QString &path);
};

namespace {

QByteArray utf16(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
}

QByteArray utf32(const QString &text)
{
    const QList<uint> units = text.toUcs4();
    return QByteArray(reinterpret_cast<const char *>(units.constData()), units.size() * qsizetype(sizeof(uint)));
}

} // namespace

QByteArray TestBuiltPrograms::contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void TestBuiltPrograms::holdNoDefaultCode_data()
{
    QTest::addColumn<QString>("path");
    const QStringList programs = QStringLiteral(BUILT_PROGRAMS).split(u'|', Qt::SkipEmptyParts);
    QVERIFY(programs.size() >= 2);
    for (const QString &path : programs)
        QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
}

void TestBuiltPrograms::holdNoDefaultCode()
{
    QFETCH(QString, path);
    QVERIFY2(QFileInfo(path) != QFileInfo(QCoreApplication::applicationFilePath()), "the test scans itself");
    const QByteArray program = contents(path);
    QVERIFY2(program.startsWith("\x7f" "ELF"), qPrintable(path + QStringLiteral(" is not a built program")));
    const QString code = QString::fromLatin1(kDefaultAccessCode);
    QVERIFY2(!program.contains(code.toLatin1()), "the program holds the default access code as 8-bit text");
    QVERIFY2(!program.contains(utf16(code)), "the program holds the default access code as UTF-16 text");
    QVERIFY2(!program.contains(utf32(code)), "the program holds the default access code as UTF-32 text");
}

// The scan reads what the program holds: the digest the program compares
// with is found in it.
void TestBuiltPrograms::vyrexCliHoldsTheDigest()
{
    const QByteArray digest = QCryptographicHash::hash(QByteArray(kDefaultAccessCode), QCryptographicHash::Sha256);
    // VyrexCli, and its library when that is built shared.
    QByteArray program;
    for (const QString &path : QStringLiteral(VYREXCLI_FILES).split(u'|', Qt::SkipEmptyParts)) {
        const QByteArray part = contents(path);
        QVERIFY2(!part.isEmpty(), qPrintable(path));
        program += part;
    }
    QVERIFY(program.contains(digest));
    QVERIFY(program.contains(utf16(QStringLiteral("requires shared secret"))));
}

QTEST_GUILESS_MAIN(TestBuiltPrograms)
#include "tst_builtprograms.moc"

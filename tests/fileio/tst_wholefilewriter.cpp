#include "filesizelimit.h"
#include "wholefilewriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

// Saving a user file whole: a save the disk takes in full replaces the file
// byte for byte; one it takes only in part (here the process's file-size
// limit, as on a full disk) fails and leaves the file saved before as it was,
// with no temporary file left beside it.
namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeOld(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write("old file\n"), qint64(9));
}

QByteArray text(int size)
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < size; ++i)
        bytes += "line " + QByteArray::number(i) + '\n';
    bytes.truncate(size);
    return bytes;
}

} // namespace

class TestWholeFileWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wholeSaveReplacesTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("f.txt");
        writeOld(path);
        const QByteArray bytes = text(20000); // more than one write buffer
        QString error = QStringLiteral("untouched");
        QVERIFY(WholeFileWriter::save(path, bytes, &error));
        QCOMPARE(error, QStringLiteral("untouched"));
        QCOMPARE(readAll(path), bytes);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("f.txt")});
    }

    // The reason tells what stopped the save: a write cut short says the
    // disk is full or the file too large, not "Unknown error".
    void shortSaveKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("reason");
        QTest::newRow("full disk: no byte fits") << 17 << 0 << "File too large";
        QTest::newRow("small file cut part-way")
            << 3000 << 1000 << "Only 1000 of 3000 bytes could be written: the disk is full or the file is too large";
        QTest::newRow("small file one byte short")
            << 3000 << 2999 << "Only 2999 of 3000 bytes could be written: the disk is full or the file is too large";
        QTest::newRow("large file cut part-way")
            << 40000 << 20000
            << "Only 20000 of 40000 bytes could be written: the disk is full or the file is too large";
    }
    void shortSaveKeepsTheOldFile()
    {
        QFETCH(int, size);
        QFETCH(int, limit);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath("f.txt");
        writeOld(path);
        QString error;
        bool saved = true;
        {
            const FileSizeLimit fileLimit(limit);
            QVERIFY(fileLimit.isSet());
            saved = WholeFileWriter::save(path, text(size), &error);
        }
        QVERIFY(!saved);
        QCOMPARE(error, reason);
        QCOMPARE(readAll(path), QByteArray("old file\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("f.txt")});
    }

    // The system's reason for the write that stopped a short one: a full
    // disk, the file-size limit and no reason at all say so plainly; any
    // other reason is named.
    void shortWriteReason_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("reason");
        const QString full = QStringLiteral("Only 1000 of 1395 bytes could be written: the disk is full or the file is "
                                            "too large");
        QTest::newRow("disk full") << int(ENOSPC) << full;
        QTest::newRow("file too large") << int(EFBIG) << full;
        QTest::newRow("no error") << 0 << full;
        QTest::newRow("input/output error") << int(EIO)
                                            << "Only 1000 of 1395 bytes could be written (Input/output error)";
    }
    void shortWriteReason()
    {
        QFETCH(int, error);
        QFETCH(QString, reason);
        QCOMPARE(WholeFileWriter::shortWriteReason(1000, 1395, error), reason);
    }

    // Writing in parts: the first short write fails the save, later writes
    // add nothing, and commit keeps the old file.
    void writesAfterAShortOneFail()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("f.txt");
        writeOld(path);
        WholeFileWriter writer(path);
        QVERIFY(writer.open());
        {
            const FileSizeLimit fileLimit(100);
            QVERIFY(fileLimit.isSet());
            QVERIFY(writer.write(text(60)));
            QVERIFY(!writer.write(text(60)));
            QVERIFY(writer.failed());
        }
        QVERIFY(!writer.write("more"));
        QVERIFY(!writer.commit());
        QCOMPARE(writer.errorString(),
                 QStringLiteral("Only 40 of 60 bytes could be written: the disk is full or the file is too large"));
        QCOMPARE(readAll(path), QByteArray("old file\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("f.txt")});
    }

    // A save the caller cancels (its text could not be made whole) keeps the
    // old file and reports the caller's reason.
    void cancelledSaveKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("f.txt");
        writeOld(path);
        WholeFileWriter writer(path);
        QVERIFY(writer.open());
        QVERIFY(writer.write("new text"));
        writer.cancel(QStringLiteral("the text is broken"));
        QVERIFY(!writer.commit());
        QCOMPARE(writer.errorString(), QStringLiteral("the text is broken"));
        QCOMPARE(readAll(path), QByteArray("old file\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("f.txt")});
    }

    void unopenedSaveFails()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!WholeFileWriter::save(dir.filePath("missing/f.txt"), "x", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!WholeFileWriter::save(dir.path(), "x")); // a folder
        WholeFileWriter never(dir.filePath("g.txt"));
        QVERIFY(!never.write("x"));
        QVERIFY(!never.commit());
        QVERIFY(!QFile::exists(dir.filePath("g.txt")));
    }
};

QTEST_GUILESS_MAIN(TestWholeFileWriter)
#include "tst_wholefilewriter.moc"

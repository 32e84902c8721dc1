/*
 * Tests BinFile, which takes a raw binary file whole as its image and hands it out in fixed-size
 * chunks, using files from the test data directory. The reads table covers good, empty, missing
 * and unnamed files at the default 64-byte chunk size. The chunks test checks slicing and resizing
 * on the 130-byte file. Any warning not first announced with ignoreMessage fails the test.
 */
#include "binfile.h"

#include <QRegularExpression>
#include <QTest>

namespace {

QString fixture(const QString &name)
{
    // An empty name stays empty, so the "no file name" row gives the reader no path at all instead
    // of the data directory itself.
    return name.isEmpty() ? QString() : QStringLiteral(FIRMWARE_TEST_DATA "/") + name;
}

QByteArray range(int first, int count)
{
    QByteArray bytes;
    // char() keeps only the low 8 bits, so range(0x80, 130) runs from 0x80 up to 0xFF and then
    // wraps to 0x00 and 0x01.
    for (int i = 0; i < count; ++i)
        bytes.append(char(first + i));
    return bytes;
}

} // namespace

class TestBinFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    }

    void reads_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("imageData");
        QTest::addColumn<int>("chunkCount");
        QTest::addColumn<QString>("warning");

        // 130 bytes in 64-byte chunks are 64 + 64 + 2, which is three chunks; the 128-byte file
        // splits into exactly two.
        QTest::newRow("130 bytes") << "good-130.bin" << true << range(0x80, 130) << 3 << QString();
        QTest::newRow("exact multiple of 64") << "good-128.bin" << true << range(0, 128) << 2 << QString();
        QTest::newRow("empty file") << "empty.bin" << false << QByteArray() << 0 << QString();
        QTest::newRow("missing file") << "no-such-file.bin" << false << QByteArray() << 0 << "Invalid File";
        QTest::newRow("no file name") << "" << false << QByteArray() << 0 << "No filename provided";
    }

    void reads()
    {
        QFETCH(QString, file);
        QFETCH(bool, valid);
        QFETCH(QByteArray, imageData);
        QFETCH(int, chunkCount);
        QFETCH(QString, warning);

        // The expected warning must be registered before the reader is built, because the reader
        // warns while it is constructed.
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, warning.toUtf8().constData());
        BinFile reader(fixture(file));
        QCOMPARE(reader.isValid(), valid);
        QCOMPARE(reader.getFileType(), QString());
        QCOMPARE(reader.getImageData(), imageData);
        QCOMPARE(reader.getChunkSize(), 64);
        QCOMPARE(reader.getChunkCount(), chunkCount);
    }

    void chunks()
    {
        BinFile reader(fixture("good-130.bin"));
        QCOMPARE(reader.getChunk(0), range(0x80, 64));
        QCOMPARE(reader.getChunk(2), range(0x80 + 128, 2));
        QCOMPARE(reader.getChunk(3), QByteArray());
        QCOMPARE(reader.getChunk(-1), QByteArray());

        // 130 / 13 is exactly 10 chunks, so chunk 9 is bytes 117 to 129, a full 13 bytes.
        QCOMPARE(reader.setChunkSize(13), 10);
        QCOMPARE(reader.getChunk(9), range(0x80 + 117, 13));
        QCOMPARE(reader.setChunkSize(1000), 1);
        QCOMPARE(reader.getChunk(0), range(0x80, 130));

        QTest::ignoreMessage(QtWarningMsg, "Chunk size 0 refused: a chunk must hold at least one byte");
        // A refused size returns -1 and leaves the earlier size of 1000, with its single chunk, in
        // place.
        QCOMPARE(reader.setChunkSize(0), -1);
        QCOMPARE(reader.getChunkSize(), 1000);
        QCOMPARE(reader.getChunkCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestBinFile)
#include "tst_binfile.moc"

/*
 * Tests the UU firmware file reader against fixture files: header fields, the whole-file image and
 * its CRC, splitting into chunks, and readers that are invalid or default-built. Each test builds
 * a fresh UUFile from a fixture path and checks its getters. The table-driven header test pairs
 * each fixture with every expected field and the exact warning text. Because init turns any
 * unexpected warning into a failure, each expected warning is registered with ignoreMessage before
 * the reader is built.
 */
#include "crc16xmodem.h"
#include "uufile.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// An empty name yields a null string rather than the bare data directory, so the "no file name"
// row reaches the reader with no path at all.
QString fixture(const QString &name)
{
    return name.isEmpty() ? QString() : QStringLiteral(FIRMWARE_TEST_DATA "/") + name;
}

// Returns an empty array when the fixture cannot be opened, so the size check in
// wholeFileIsTheImage fails instead of comparing against nothing.
QByteArray fileBytes(const QString &name)
{
    QFile file(fixture(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestUUFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function; the catch-all pattern makes any warning that was not
    // explicitly ignored fail the test.
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    }

    void readsHeader_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("fileType");
        QTest::addColumn<quint16>("sftVariant");
        QTest::addColumn<quint16>("sftNumber");
        QTest::addColumn<quint32>("imageLength");
        QTest::addColumn<quint32>("softwareVersion");
        QTest::addColumn<quint32>("firmwareImageSize");
        QTest::addColumn<int>("chunkCount");
        QTest::addColumn<QString>("warning");

        // The fixtures carry variant 0x0102, SFT number 0x1000, the file size
        // as image length, version 0x00010203 and image size 1000.
        QTest::newRow("1000 bytes, four tags") << "good-1000.uu" << true << "uu" << quint16(0x0102)
                                               << quint16(0x1000) << 1000u << 0x00010203u << 1000u << 16
                                               << QString();
        // A 207-byte file gives 207 as the image length and four 64-byte chunks: three full chunks
        // cover 192 bytes and the last holds 15.
        QTest::newRow("exactly the header") << "exact-header.uu" << true << "uu" << quint16(0x0102)
                                            << quint16(0x1000) << 207u << 0x00010203u << 1000u << 4 << QString();
        // n = 2 reads the first two bytes of the field: 00 01.
        QTest::newRow("two-byte version field") << "two-byte-version.uu" << true << "uu" << quint16(0x0102)
                                                << quint16(0x1000) << 1000u << 0x0001u << 1000u << 16
                                                << QString();
        // Values read before the missing tag stay.
        QTest::newRow("no version tag") << "no-version-tag.uu" << false << "" << quint16(0x0102)
                                        << quint16(0x1000) << 1000u << 0u << 0u << 0
                                        << "UU file header lacks tag 0x24 at offset 193";
        // Fails the size check before any field is read, so every value stays zero, unlike the
        // missing-tag row.
        QTest::newRow("shorter than the header") << "short-header.uu" << false << "" << quint16(0) << quint16(0)
                                                 << 0u << 0u << 0u << 0
                                                 << "UU file is 206 bytes, shorter than its 207-byte header";
        // Variant and SFT number come before the length field, so they are kept while the length
        // and later fields stay zero.
        QTest::newRow("length field wider than 32 bits")
            << "wide-length.uu" << false << "" << quint16(0x0102) << quint16(0x1000) << 0u << 0u << 0u << 0
            << "UU file header field at offset 168 is 5 bytes long, at most 4 fit";
        QTest::newRow("not a UU file") << "good-130.bin" << false << "" << quint16(0) << quint16(0) << 0u << 0u
                                       << 0u << 0 << "UU file is 130 bytes, shorter than its 207-byte header";
        // A path that cannot be opened gives this generic warning and no size-based one.
        QTest::newRow("missing file") << "no-such-file.uu" << false << "" << quint16(0) << quint16(0) << 0u << 0u
                                      << 0u << 0 << "Invalid File";
        QTest::newRow("no file name") << "" << false << "" << quint16(0) << quint16(0) << 0u << 0u << 0u << 0
                                      << "No filename provided";
    }

    void readsHeader()
    {
        QFETCH(QString, file);
        QFETCH(bool, valid);
        QFETCH(QString, fileType);
        QFETCH(quint16, sftVariant);
        QFETCH(quint16, sftNumber);
        QFETCH(quint32, imageLength);
        QFETCH(quint32, softwareVersion);
        QFETCH(quint32, firmwareImageSize);
        QFETCH(int, chunkCount);
        QFETCH(QString, warning);

        // Rows with no warning register nothing, so any warning from those readers fails the test
        // through init.
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, warning.toUtf8().constData());
        UUFile reader(fixture(file));
        QCOMPARE(reader.isValid(), valid);
        QCOMPARE(reader.getFileType(), fileType);
        QCOMPARE(reader.getSftVariant(), sftVariant);
        QCOMPARE(reader.getSftNumber(), sftNumber);
        QCOMPARE(reader.getImageLength(), imageLength);
        QCOMPARE(reader.getSoftwareVersion(), softwareVersion);
        // getVersion is the low 16 bits of the software version, for example 0x00010203 gives
        // 0x0203.
        QCOMPARE(reader.getVersion(), quint16(softwareVersion));
        QCOMPARE(reader.getFirmwareImageSize(), firmwareImageSize);
        QCOMPARE(reader.getChunkCount(), chunkCount);
        // A reader with no chunks must return empty even for index 0, not a default chunk.
        if (chunkCount == 0)
            QCOMPARE(reader.getChunk(0), QByteArray());
    }

    void wholeFileIsTheImage()
    {
        const QByteArray bytes = fileBytes("good-1000.uu");
        QCOMPARE(bytes.size(), 1000);
        UUFile reader(fixture("good-1000.uu"));
        QCOMPARE(reader.getImage(), bytes);
        QCOMPARE(reader.getImageSize(), quint64(1000));
        // getImage is the whole 1000-byte file, header included, and 0x0269 is the expected CRC
        // for this fixture.
        QCOMPARE(reader.getCrc(), quint16(0x0269));
    }

    void chunks()
    {
        const QByteArray bytes = fileBytes("good-1000.uu");
        UUFile reader(fixture("good-1000.uu"));
        // The default chunk size of 64 splits 1000 bytes into 16 chunks, 15 full ones and 40 bytes
        // left over.
        QCOMPARE(reader.getChunkSize(), 64);
        QCOMPARE(reader.getChunkCount(), 16);
        QCOMPARE(reader.getChunk(0), bytes.left(64));
        QCOMPARE(reader.getChunk(15), bytes.mid(960)); // the last 40 bytes
        QCOMPARE(reader.getChunk(15).size(), 40);
        QCOMPARE(reader.getChunk(16), QByteArray());
        QCOMPARE(reader.getChunk(-1), QByteArray());

        // 228-byte chunks give five: four cover 912 bytes and the last holds the remaining 88.
        QCOMPARE(reader.setChunkSize(228), 5);
        QCOMPARE(reader.getChunk(4), bytes.mid(912));
        QCOMPARE(reader.setChunkSize(500), 2); // an exact multiple has no empty last chunk
        QCOMPARE(reader.getChunk(1), bytes.mid(500));

        QTest::ignoreMessage(QtWarningMsg, "Chunk size 0 refused: a chunk must hold at least one byte");
        // A refused size returns -1 and keeps the previous 500-byte size and two-chunk count.
        QCOMPARE(reader.setChunkSize(0), -1);
        QCOMPARE(reader.getChunkSize(), 500);
        QCOMPARE(reader.getChunkCount(), 2);
    }

    void invalidReaderHasNoChunks()
    {
        QTest::ignoreMessage(QtWarningMsg, "UU file header lacks tag 0x24 at offset 193");
        UUFile reader(fixture("no-version-tag.uu"));
        // An invalid reader accepts a chunk size but reports zero chunks.
        QCOMPARE(reader.setChunkSize(100), 0);
        QCOMPARE(reader.getChunk(0), QByteArray());
    }

    void defaultReaderIsEmpty()
    {
        // A default-built reader opens nothing and emits no warning, so every value is zero.
        UUFile reader;
        QCOMPARE(reader.isValid(), false);
        QCOMPARE(reader.getChunkCount(), 0);
        QCOMPARE(reader.getCrc(), quint16(0));
        QCOMPARE(reader.getImageSize(), quint64(0));
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestUUFile)
#include "tst_uufile.moc"

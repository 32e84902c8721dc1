/*
 * Tests IntelHex, which parses an Intel HEX file into two views: the image, which is the data
 * bytes in file order, and a 0xFF-filled buffer the size of the target memory that holds each byte
 * at its address. Tables cover good and broken files with the exact warnings expected, later
 * records overwriting earlier ones, the image as it stood at the first end-of-file record, the
 * version and SFT number reads, words and chunks. Files written by IntelHexWriter cover sizes
 * beyond the fixtures, and srec_cat's output is the independent reference for both views. Any
 * warning a test does not announce fails it.
 */
#include "crc16xmodem.h"
#include "intelhex.h"
#include "intelhexwriter.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

QString fixture(const QString &name)
{
    // An empty name stays empty, so the "no file name" row gives the reader no path at all.
    return name.isEmpty() ? QString() : QStringLiteral(FIRMWARE_TEST_DATA "/") + name;
}

QByteArray range(int first, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char(first + i));
    return bytes;
}

void expectWarnings(const QStringList &warnings)
{
    // Each registration absorbs one occurrence of its message, so beyond + beyond expects the
    // warning twice; registering must come before the reader warns.
    for (const QString &warning : warnings)
        QTest::ignoreMessage(QtWarningMsg, warning.toUtf8().constData());
}

// Runs srec_cat with the given arguments, writing binary to a file, and
// returns that file's bytes.
QByteArray srecCat(const QStringList &arguments, const QString &outputFile)
{
    QProcess process;
    process.start(QStringLiteral("srec_cat"),
                  arguments + QStringList {QStringLiteral("-o"), outputFile, QStringLiteral("-binary")});
    // A time-out, a crash or a nonzero exit gives an empty result; the warning logged then also
    // fails the test, because init fails on every unexpected warning.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << "srec_cat failed:" << process.readAllStandardError();
        return {};
    }
    QFile file(outputFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Writes `text` to `name` in `dir`; the file's path, empty when it could
// not be written.
QString writeText(const QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // A failed open or a short write gives an empty path, which callers check with QVERIFY.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    return path;
}

// Data records of `length` bytes of `fill` at `address`, in file order.
struct FilledRecord {
    quint32 address;
    int length;
    char fill;
};
using Records = QList<FilledRecord>;

// The records' file text, with the end-of-file record after the first
// `endAfter` of them and once more at the end.
QByteArray recordsText(const Records &records, qsizetype endAfter)
{
    const QByteArray endOfFile = IntelHexWriter::recordLine(1, 0, nullptr, 0);
    QByteArray text;
    for (qsizetype i = 0; i < records.size(); ++i) {
        // With two records and endAfter 1 the text is record 0, end-of-file, record 1,
        // end-of-file; with endAfter equal to the count, the only end-of-file record comes last.
        if (i == endAfter)
            text += endOfFile;
        const FilledRecord &record = records.at(i);
        text += IntelHexWriter::write(QByteArray(record.length, record.fill), record.address, 16);
        // write ends its text with an end-of-file record; chopping it lets the records run on, and
        // one is added back at the very end.
        text.chop(endOfFile.size());
    }
    return text + endOfFile;
}

} // namespace

// Lets a QList of FilledRecord serve as a data column type.
Q_DECLARE_METATYPE(FilledRecord)

class TestIntelHex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Any warning the test does not expect fails it.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    }

    void readsFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<unsigned>("wordCount");
        QTest::addColumn<unsigned>("chunkSize");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("imageData");
        QTest::addColumn<bool>("contiguous");
        QTest::addColumn<quint64>("startAddress");
        QTest::addColumn<QStringList>("warnings");

        const QByteArray none;
        QTest::newRow("contiguous") << "contiguous.hex" << 0x100u << 16u << true << range(0, 40) << true
                                    << quint64(0) << QStringList();
        QTest::newRow("crlf line ends") << "crlf.hex" << 0x100u << 16u << true << range(0, 40) << true
                                        << quint64(0) << QStringList();
        // The records sit at 0x20, 0x10 and 0x00 in that order: the image keeps file order, and
        // the start address is that of the first record, 0x20, not the lowest.
        QTest::newRow("descending keeps file order")
            << "descending.hex" << 0x100u << 16u << true << (range(0xA0, 4) + range(0xB0, 4) + range(0xC0, 4))
            << false << quint64(0x20) << QStringList();
        // A 4-byte hole between the records makes the file non-contiguous; the image simply joins
        // the two runs.
        QTest::newRow("gap") << "gap.hex" << 0x100u << 16u << true << (range(0, 4) + range(8, 4)) << false
                             << quint64(0) << QStringList();
        // Starts at 0xFFF8 and crosses 0x10000 through an extended address record, yet the 16
        // bytes still count as one contiguous run.
        QTest::newRow("extended address across 64 KiB")
            << "extended.hex" << 0x20000u << 16u << true << range(0x40, 16) << true << quint64(0xFFF8)
            << QStringList();
        QTest::newRow("data after end-of-file record")
            << "data-after-eof.hex" << 0x100u << 16u << true << range(0x10, 8) << true << quint64(0)
            << QStringList();
        // With 0x40 words the far record misses the buffer but still joins the image; with 4 words
        // and 2-byte chunks it is left out of the image too, with another warning.
        QTest::newRow("record beyond buffer still joins image data")
            << "beyond-image.hex" << 0x40u << 16u << true << (range(0, 4) + range(0x40, 4)) << false
            << quint64(0) << QStringList {"Trying to write past end of intelHexBootLoaderBuffer"};
        QTest::newRow("record beyond image size is not taken")
            << "beyond-image.hex" << 4u << 2u << true << range(0, 4) << false << quint64(0)
            << QStringList {"Index of record is beyond the end of the image size"};
        // A file with no data records is invalid even though it is well formed, and its CRC is
        // that of empty data, 0.
        QTest::newRow("only end-of-file record") << "only-eof.hex" << 0x100u << 16u << false << none << true
                                                 << quint64(0) << QStringList();
        QTest::newRow("empty file") << "empty.hex" << 0x100u << 16u << false << none << true << quint64(0)
                                    << QStringList();
        QTest::newRow("bad start code") << "bad-start-code.hex" << 0x100u << 16u << false << none << true
                                        << quint64(0)
                                        << QStringList {"Invalid intelHex File - Invalid Start Code"};
        QTest::newRow("blank line") << "blank-line.hex" << 0x100u << 16u << false << none << true << quint64(0)
                                    << QStringList {"Invalid intelHex File - Invalid Start Code"};
        // Warnings number lines from 0, so the fourth line is line3.
        QTest::newRow("checksum error on fourth line")
            << "checksum-line3.hex" << 0x100u << 16u << false << none << true << quint64(0)
            << QStringList {"Checksum mismatch on line3"};
        QTest::newRow("extended segment address")
            << "segment-address.hex" << 0x100u << 16u << false << none << true << quint64(0)
            << QStringList {"Image file line 1, unrecognized record type 2"};
        QTest::newRow("unknown type in lower-case hex")
            << "unknown-type.hex" << 0x100u << 16u << false << none << true << quint64(0)
            << QStringList {"Image file line 0, unrecognized record type 1a"};
        QTest::newRow("extended address too short")
            << "short-extended.hex" << 0x100u << 16u << false << none << true << quint64(0)
            << QStringList {"Image file line 1, extended address data too short."};
        // A record needs at least 11 characters: the colon, two for the length, four for the
        // address, two for the type and two for the checksum.
        QTest::newRow("line shorter than a record")
            << "short-line.hex" << 0x100u << 16u << false << none << true << quint64(0)
            << QStringList {"Image file line 1, record too short: 5 characters, at least 11 needed."};
        // Length 16 needs 11 + 2 × 16 = 43 characters, but the 19-character line holds only 4 data
        // bytes.
        QTest::newRow("record length beyond the line")
            << "length-too-long.hex" << 0x100u << 16u << false << none << true << quint64(0)
            << QStringList {"Image file line 0, record length 16 needs 43 characters, the line has 19."};
        // Length 2 needs 11 + 4 = 15 characters; a line with four characters too many is refused
        // as well.
        QTest::newRow("record length short of the line")
            << "length-too-short.hex" << 0x100u << 16u << false << none << true << quint64(0)
            << QStringList {"Image file line 0, record length 2 needs 15 characters, the line has 19."};
        QTest::newRow("missing file") << "no-such-file.hex" << 0x100u << 16u << false << none << true
                                      << quint64(0) << QStringList {"Invalid File"};
        QTest::newRow("no file name") << "" << 0x100u << 16u << false << none << true << quint64(0)
                                      << QStringList {"No filename provided"};
        // A chunk size of 0 makes the reader invalid at construction, not only through
        // setChunkSize.
        QTest::newRow("chunk size 0") << "contiguous.hex" << 0x100u << 0u << false << none << true << quint64(0)
                                      << QStringList {"Chunk size 0 refused: a chunk must hold at least one byte"};
        // Word size 1 times 0xFFFFFFFF words is far over the 64 MiB limit, so the reader refuses
        // the file.
        QTest::newRow("target memory too large")
            << "contiguous.hex" << 0xFFFFFFFFu << 16u << false << none << true << quint64(0)
            << QStringList {"Target memory of 4294967295 bytes (word size 1, word count 4294967295) exceeds "
                            "the 67108864-byte limit of an image"};
    }

    void readsFile()
    {
        QFETCH(QString, file);
        QFETCH(unsigned, wordCount);
        QFETCH(unsigned, chunkSize);
        QFETCH(bool, valid);
        QFETCH(QByteArray, imageData);
        QFETCH(bool, contiguous);
        QFETCH(quint64, startAddress);
        QFETCH(QStringList, warnings);

        expectWarnings(warnings);
        IntelHex reader(fixture(file), 1, wordCount, chunkSize);
        QCOMPARE(reader.isValid(), valid);
        QCOMPARE(reader.getFileType(), QStringLiteral("hex"));
        QCOMPARE(reader.getImage(), imageData);
        QCOMPARE(reader.isContiguous(), contiguous);
        QCOMPARE(reader.getStartAddress(), startAddress);
        // In every row the CRC covers the image data, so an invalid reader gives the CRC of empty
        // data.
        QCOMPARE(reader.getCrc(), crc16Xmodem(imageData));
    }

    void defaultReaderIsEmpty()
    {
        IntelHex reader;
        QCOMPARE(reader.isValid(), false);
        QCOMPARE(reader.getFileType(), QStringLiteral("hex"));
        QCOMPARE(reader.getChunkCount(), 0);
        QCOMPARE(reader.getChunk(0), QByteArray());
        QCOMPARE(reader.getWord(0), 0u);
    }

    void bufferKeepsAddressOrder()
    {
        // The buffer is 0x28 = 40 bytes: 4 + 12 + 4 + 12 + 4 + 4, with the gaps left at 0xFF.
        IntelHex reader(fixture("descending.hex"), 1, 0x28, 8);
        const QByteArray filler(12, char(0xFF));
        const QByteArray expected = range(0xC0, 4) + filler   // record 3 at 0x00
                                    + range(0xB0, 4) + filler // record 2 at 0x10
                                    + range(0xA0, 4) + QByteArray(4, char(0xFF)); // record 1 at 0x20
        QCOMPARE(reader.getBootLoaderBuffer(), expected);
    }

    void bootLoaderWindowEndsAt128KiB()
    {
        // 0x20000 bytes fill the window; the record after it reaches the image
        // data but no longer the address buffer.
        const QByteArray data = IntelHexWriter::randomBytes(0x20010, 7);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("window.hex"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(IntelHexWriter::write(data, 0, 16));
        file.close();

        // The target memory of 0x30000 bytes is larger than the window, so only the 128 KiB window
        // keeps the last 16 bytes out of the buffer.
        IntelHex reader(path, 1, 0x30000, 512);
        QVERIFY(reader.isValid());
        QCOMPARE(reader.getImage(), data);
        QCOMPARE(reader.getBootLoaderBuffer().mid(0, 0x20000), data.left(0x20000));
        QCOMPARE(reader.getBootLoaderBuffer().mid(0x20000, 16), QByteArray(16, char(0xFF)));
    }

    void laterRecordsOverwrite_data()
    {
        // An image of 0x40 bytes: its window ends once 0x40 bytes of data
        // were read, and the buffer takes no record after that.
        QTest::addColumn<Records>("records");
        QTest::addColumn<quint32>("word");
        QTest::addColumn<QByteArray>("buffered");
        QTest::addColumn<QByteArray>("placed");
        QTest::addColumn<QStringList>("warnings");
        constexpr char a = char(0xA1);
        constexpr char b = char(0xB2);
        const QByteArray aaaa(4, a);
        const QStringList none;
        const QStringList beyond{QStringLiteral("Index of record is beyond the end of the image size")};
        QTest::newRow("one record") << Records{{0x20, 4, a}} << 0x20u << aaaa << aaaa << none;
        QTest::newRow("the same record twice") << Records{{0x20, 4, a}, {0x20, 4, a}} << 0x20u << aaaa << aaaa
                                               << none;
        const QByteArray aaba = QByteArray(2, a) + b + a;
        QTest::newRow("a later record changes a byte") << Records{{0x20, 4, a}, {0x22, 1, b}} << 0x20u << aaba
                                                       << aaba << none;
        // {0x21, 2} then {0, 0x30}: only 0x32 bytes have been read, still inside the 0x40-byte
        // window, so the b run covers the a bytes in the buffer too.
        QTest::newRow("a later record covers a run") << Records{{0x21, 2, a}, {0, 0x30, b}} << 0x20u
                                                     << QByteArray(4, b) << QByteArray(4, b) << none;
        // The first record alone reads 0x40 bytes and closes the window; the later b reaches only
        // the placed image, and each later record warns once.
        QTest::newRow("past the window, a record changes a byte") << Records{{0, 0x40, a}, {0x22, 1, b}} << 0x20u
                                                                  << aaaa << aaba << beyond;
        QTest::newRow("past the window, the same bytes again") << Records{{0, 0x40, a}, {0x20, 4, a}} << 0x20u
                                                               << aaaa << aaaa << beyond;
        QTest::newRow("past the window, changed and changed back")
            << Records{{0, 0x40, a}, {0x20, 4, b}, {0x20, 4, a}} << 0x20u << aaaa << aaaa << beyond + beyond;
        QTest::newRow("past the window, other bytes") << Records{{0, 0x40, a}, {0x30, 4, b}} << 0x20u << aaaa
                                                      << aaaa << beyond;
        // At word 0x3C the placed bytes are a, a from the first record and b, b at 0x3E and 0x3F;
        // the record's other two bytes fall past the image's end at 0x40.
        QTest::newRow("past the window, across the image's end") << Records{{0, 0x40, a}, {0x3E, 4, b}} << 0x3Cu
                                                                 << aaaa << QByteArray(2, a) + QByteArray(2, b)
                                                                 << beyond;
        // At 0x100 the record lies wholly outside the image, so neither view changes.
        QTest::newRow("past the window, beyond the image") << Records{{0, 0x40, a}, {0x100, 4, b}} << 0x3Cu << aaaa
                                                           << aaaa << beyond;
    }

    void laterRecordsOverwrite()
    {
        QFETCH(Records, records);
        QFETCH(quint32, word);
        QFETCH(QByteArray, buffered);
        QFETCH(QByteArray, placed);
        QFETCH(QStringList, warnings);
        const QByteArray text = recordsText(records, records.size());
        QTemporaryDir dir;
        const QString path = writeText(dir, QStringLiteral("records.hex"), text);
        QVERIFY(!path.isEmpty());

        expectWarnings(warnings);
        IntelHex reader(path, 1, 0x40, 16);
        QVERIFY(reader.isValid());
        // getWord reads four bytes little-endian at the word's offset in the buffer;
        // getWordAsPlaced reads the same offset in the image as the records placed it, whether or
        // not the window was still open.
        QCOMPARE(reader.getWord(word), qFromLittleEndian<quint32>(buffered.constData()));
        QCOMPARE(reader.getBootLoaderBuffer().mid(word, 4), buffered);
        QCOMPARE(reader.getWordAsPlaced(word), qFromLittleEndian<quint32>(placed.constData()));
        // The digest must equal the class's own fileDigestOf applied to the exact text written.
        QCOMPARE(reader.getFileDigest(), IntelHex::fileDigestOf(text));
    }

    // The reader reads on after an end-of-file record; the image as it stood
    // at the first such record is what a device that ends the image there
    // keeps. An image of 0x40 bytes, as above.
    void imageAtTheEndOfFileRecord_data()
    {
        QTest::addColumn<Records>("records");
        QTest::addColumn<int>("endAfter"); // records before the first end-of-file record
        QTest::addColumn<QByteArray>("buffered");
        QTest::addColumn<QByteArray>("atEnd");
        QTest::addColumn<QStringList>("warnings");
        constexpr char a = char(0xA1);
        constexpr char b = char(0xB2);
        const QByteArray aaaa(4, a);
        const QByteArray aaba = QByteArray(2, a) + b + a;
        const QStringList none;
        const QStringList beyond{QStringLiteral("Index of record is beyond the end of the image size")};
        QTest::newRow("end-of-file record last") << Records{{0x20, 4, a}, {0x22, 1, b}} << 2 << aaba << aaba
                                                 << none;
        // With the end-of-file record after the first record, the buffer takes the later b, yet
        // the image at the end-of-file record still reads aaaa.
        QTest::newRow("a record after it changes a byte") << Records{{0x20, 4, a}, {0x22, 1, b}} << 1 << aaba
                                                          << aaaa << none;
        QTest::newRow("the same bytes after it") << Records{{0x20, 4, a}, {0x20, 4, a}} << 1 << aaaa << aaaa
                                                 << none;
        QTest::newRow("other bytes after it") << Records{{0x20, 4, a}, {0x30, 4, b}} << 1 << aaaa << aaaa << none;
        // endAfter 0 puts the end-of-file record first, so nothing had been placed at that point
        // and every byte is 0xFF.
        QTest::newRow("every record after it") << Records{{0x20, 4, a}} << 0 << aaaa
                                               << QByteArray(4, char(0xFF)) << none;
        // Past the buffer's end the later record warns about the buffer instead of about the image
        // size.
        QTest::newRow("after it, beyond the image")
            << Records{{0x20, 4, a}, {0x100, 4, b}} << 1 << aaaa << aaaa
            << QStringList{QStringLiteral("Trying to write past end of intelHexBootLoaderBuffer")};
        QTest::newRow("after it and past the window") << Records{{0, 0x40, a}, {0x22, 1, b}} << 1 << aaaa << aaaa
                                                      << beyond;
        // The b record comes before the end-of-file record, so it is in the image at that point
        // but misses the closed window; the a record after the end-of-file record changes neither
        // view read here.
        QTest::newRow("past the window, then after it")
            << Records{{0, 0x40, a}, {0x22, 1, b}, {0x20, 4, a}} << 2 << aaaa << aaba << beyond + beyond;
    }

    void imageAtTheEndOfFileRecord()
    {
        QFETCH(Records, records);
        QFETCH(int, endAfter);
        QFETCH(QByteArray, buffered);
        QFETCH(QByteArray, atEnd);
        QFETCH(QStringList, warnings);
        const QByteArray text = recordsText(records, endAfter);
        QTemporaryDir dir;
        const QString path = writeText(dir, QStringLiteral("records.hex"), text);
        QVERIFY(!path.isEmpty());

        expectWarnings(warnings);
        IntelHex reader(path, 1, 0x40, 16);
        QVERIFY(reader.isValid());
        // Word size 1, so word 0x20 is byte offset 0x20.
        constexpr quint32 kWord = 0x20;
        QCOMPARE(reader.getWord(kWord), qFromLittleEndian<quint32>(buffered.constData()));
        QCOMPARE(reader.getWordAtEndOfFile(kWord), qFromLittleEndian<quint32>(atEnd.constData()));
    }

    void fileDigestCoversEveryReadBlock()
    {
        // A text of more than one read block: the digest is that of the
        // whole file as it is on disk.
        const QByteArray text = IntelHexWriter::write(IntelHexWriter::randomBytes(0x60000, 5), 0, 16);
        // 0x60000 bytes at 16 per record make 24576 records, more than 1 MiB of text.
        QVERIFY(text.size() > 1024 * 1024);
        QTemporaryDir dir;
        const QString path = writeText(dir, QStringLiteral("blocks.hex"), text);
        QVERIFY(!path.isEmpty());

        IntelHex reader(path, 1, 0x60000, 512);
        QVERIFY(reader.isValid());
        QCOMPARE(reader.getFileDigest(), IntelHex::fileDigestOf(text));
        // Dropping the last byte changes the digest, so the final, partial read block is included.
        QVERIFY(reader.getFileDigest() != IntelHex::fileDigestOf(text.left(text.size() - 1)));
    }

    void lineLongerThanAnyRecord()
    {
        // A line without end, longer than a read block: refused, not held.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.hex"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(":00000001FF\n:" + QByteArray(1200 * 1024, '0'));
        file.close();

        QTest::ignoreMessage(QtWarningMsg, "Image file line 1 is longer than 1024 characters.");
        IntelHex reader(path, 1, 0x100, 16);
        QCOMPARE(reader.isValid(), false);
        QCOMPARE(reader.getImage(), QByteArray());
    }

    void versionAndSftNumber_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("locations");
        QTest::addColumn<unsigned>("sftLocation");
        QTest::addColumn<unsigned>("versionLocation");
        QTest::addColumn<quint16>("version");
        QTest::addColumn<quint16>("sftNumber");
        QTest::addColumn<QStringList>("warnings");

        // Word size 2 doubles the locations: SFT location 4 is byte 8, and version location 2 is
        // byte 4, where 03 02 reads little-endian as 0x0203.
        QTest::newRow("at word locations") << "locations.hex" << true << 4u << 2u << quint16(0x0203)
                                           << quint16(0x1000) << QStringList();
        // SFT location 5 is bytes 10 and 11, the last two of the 12 data bytes, so it is still
        // read.
        QTest::newRow("last two bytes are inside") << "locations.hex" << true << 5u << 0u << quint16(0xFFFF)
                                                   << quint16(0xFFFF) << QStringList();
        // Version location 6 is byte 12, just past the 12 bytes, and 0x7FFFFFFF × 2 = 4294967294
        // for the SFT number; each read outside the data gives 0 and one warning.
        QTest::newRow("locations outside the data")
            << "locations.hex" << true << 0x7FFFFFFFu << 6u << quint16(0) << quint16(0)
            << QStringList {"Version offset 12 lies outside the 12 bytes of image data",
                            "SFT number offset 4294967294 lies outside the 12 bytes of image data"};
        // Without locations, both values are read at fixed distances before the end of the image:
        // 252 bytes for the version and 248 for the SFT number.
        QTest::newRow("before the end of the image") << "trailer.hex" << false << 0u << 0u << quint16(0x0506)
                                                     << quint16(0x0708) << QStringList();
        // A 40-byte image is shorter than either distance.
        QTest::newRow("image shorter than the trailer")
            << "contiguous.hex" << false << 0u << 0u << quint16(0) << quint16(0)
            << QStringList {"Version at image data length - 252 lies outside the 40 bytes of image data",
                            "SFT number at image data length - 248 lies outside the 40 bytes of image data"};
    }

    void versionAndSftNumber()
    {
        QFETCH(QString, file);
        QFETCH(bool, locations);
        QFETCH(unsigned, sftLocation);
        QFETCH(unsigned, versionLocation);
        QFETCH(quint16, version);
        QFETCH(quint16, sftNumber);
        QFETCH(QStringList, warnings);

        // The six-argument form names both locations in words, and the four-argument form takes
        // them from the end of the image.
        const std::unique_ptr<IntelHex> reader =
            locations ? std::make_unique<IntelHex>(fixture(file), 2, 0x80, 16, sftLocation, versionLocation)
                      : std::make_unique<IntelHex>(fixture(file), 2, 0x80, 16);
        QVERIFY(reader->isValid());
        // These warnings come from the getters, so they are registered after construction.
        expectWarnings(warnings);
        QCOMPARE(reader->getVersion(), version);
        QCOMPARE(reader->getSftNumber(), sftNumber);
    }

    void words()
    {
        // 2-byte words, 8 of them: a 16-byte buffer holding the 12 data bytes.
        IntelHex reader(fixture("locations.hex"), 2, 8, 4);
        QVERIFY(reader.isValid());
        QCOMPARE(reader.getWord(2), 0xFFFF0203u); // bytes 4-7: 03 02 FF FF
        QCOMPARE(reader.getWord(6), 0xFFFFFFFFu); // bytes 12-15: no record wrote them
        QCOMPARE(reader.getWord(7), 0u);          // bytes 14-17 run past the buffer
        // Word 0xFFFFFFFF lies far past the 16-byte buffer and reads as 0, like word 7.
        QCOMPARE(reader.getWord(0xFFFFFFFFu), 0u);
    }

    void chunks()
    {
        IntelHex reader(fixture("contiguous.hex"), 1, 0x40, 16);
        QVERIFY(reader.isValid());
        // The count follows the target memory (64 / 16), the bytes the data.
        QCOMPARE(reader.getChunkCount(), 4);
        QCOMPARE(reader.getChunkSize(), 16);
        QCOMPARE(reader.getChunk(0), range(0, 16));
        // Chunk 2 holds bytes 32 to 39, the last 8 of the 40 data bytes, so chunk 3 is counted but
        // empty.
        QCOMPARE(reader.getChunk(2), range(32, 8));
        QCOMPARE(reader.getChunk(3), QByteArray());
        QCOMPARE(reader.getChunk(4), QByteArray());
        QCOMPARE(reader.getChunk(-1), QByteArray());

        // With 32-byte chunks, 64 / 32 = 2, and chunk 1 again ends with the last 8 bytes.
        QCOMPARE(reader.setChunkSize(32), 2);
        QCOMPARE(reader.getChunk(1), range(32, 8));
        QTest::ignoreMessage(QtWarningMsg, "Chunk size 0 refused: a chunk must hold at least one byte");
        QCOMPARE(reader.setChunkSize(0), -1);
        QCOMPARE(reader.getChunkSize(), 32);
        QCOMPARE(reader.getChunkCount(), 2);
    }

    void matchesSrecCat_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<unsigned>("wordCount");
        QTest::addColumn<int>("generatedSize");

        QTest::newRow("contiguous") << fixture("contiguous.hex") << 0x100u << 0;
        QTest::newRow("crlf") << fixture("crlf.hex") << 0x100u << 0;
        QTest::newRow("descending") << fixture("descending.hex") << 0x100u << 0;
        QTest::newRow("gap") << fixture("gap.hex") << 0x100u << 0;
        QTest::newRow("extended") << fixture("extended.hex") << 0x20000u << 0;
        QTest::newRow("trailer") << fixture("trailer.hex") << 0x100u << 0;
        // 96 KiB from 0x8100 ends at 0x20100, inside the 0x30000-byte target memory.
        QTest::newRow("generated 96 KiB") << QString() << 0x30000u << 96 * 1024;
        // Over 1 MiB of text: lines run across the reader's read blocks. The
        // address buffer holds only the first 128 KiB, so only the image data
        // is compared.
        QTest::newRow("generated 512 KiB") << QString() << 0x90000u << 512 * 1024;
    }

    void matchesSrecCat()
    {
        QFETCH(QString, file);
        QFETCH(unsigned, wordCount);
        QFETCH(int, generatedSize);
        // A missing srec_cat fails the test instead of skipping it, so the comparison is never
        // left out unnoticed.
        if (QStandardPaths::findExecutable(QStringLiteral("srec_cat")).isEmpty())
            QFAIL("srec_cat not found: install Debian's srecord package (scripts/setup.sh does)");

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        if (file.isEmpty()) {
            // Random data from 0x8100 on, across the 64 KiB boundary.
            file = dir.filePath(QStringLiteral("generated.hex"));
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // Records hold 16 bytes for the file over 128 KiB and 32 bytes otherwise, so both
            // record lengths are compared.
            out.write(IntelHexWriter::write(IntelHexWriter::randomBytes(generatedSize, 42), 0x8100,
                                            generatedSize > 0x20000 ? 16 : 32));
        }

        IntelHex reader(file, 1, wordCount, 512);
        QVERIFY(reader.isValid());

        // The address buffer equals srec_cat's memory image filled with 0xFF.
        if (generatedSize <= 0x20000) {
            const QString bufferFile = dir.filePath(QStringLiteral("buffer.bin"));
            const QByteArray buffer =
                srecCat({file, QStringLiteral("-intel"), QStringLiteral("-fill"), QStringLiteral("0xFF"),
                         QStringLiteral("0"), QString::number(wordCount)},
                        bufferFile);
            QCOMPARE(buffer.size(), qsizetype(wordCount));
            QCOMPARE(reader.getBootLoaderBuffer(), buffer);
        }

        // For a contiguous file the data in file order is the memory image
        // from the first address on.
        if (reader.isContiguous()) {
            const QString imageFile = dir.filePath(QStringLiteral("image.bin"));
            const QByteArray image =
                srecCat({file, QStringLiteral("-intel"), QStringLiteral("-offset"),
                         QStringLiteral("-%1").arg(reader.getStartAddress())},
                        imageFile);
            // The sizes are compared first, so a length mismatch is reported on its own before the
            // full byte comparison.
            QCOMPARE(reader.getImage().size(), image.size());
            QCOMPARE(reader.getImage(), image);
        }
    }
};

QTEST_GUILESS_MAIN(TestIntelHex)
#include "tst_intelhex.moc"

/*
 * Reads an Intel HEX file into several views of a target memory of wordSize x wordCount bytes. The
 * file is streamed in blocks; each line is decoded, checked against its checksum and applied in
 * order, with a ParseState carrying the upper address, running lengths and the end-of-file flag
 * from line to line. Data records feed imageData (record bytes in file order), a buffer filled by
 * address while inside the window, a placed image that goes on placing by address after it, and a
 * snapshot kept at the end-of-file record. Version, SFT number and CRC are read from imageData; a
 * SHA-256 digest of the file is kept as well.
 */
#include "intelhex.h"

#include "crc16xmodem.h"
#include "firmwareconstants.h"
#include "firmwarelog.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QtEndian>

#include <cstring>

using namespace Firmware;

namespace {

constexpr char kStartCode = ':';
constexpr QCryptographicHash::Algorithm kFileDigestAlgorithm = QCryptographicHash::Sha256;

// Maps each byte value to its hexadecimal digit value, or -1 for any other character, so decoding
// a character is one lookup.
constexpr std::array<qint8, 256> makeNibbleTable()
{
    std::array<qint8, 256> table {};
    for (auto &entry : table)
        entry = -1;
    for (int c = '0'; c <= '9'; ++c)
        table[c] = qint8(c - '0');
    for (int c = 'a'; c <= 'f'; ++c)
        table[c] = qint8(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c)
        table[c] = qint8(c - 'A' + 10);
    return table;
}

constexpr std::array<qint8, 256> kNibble = makeNibbleTable();

// Two hexadecimal characters at `pos`; text that is not hexadecimal reads
// as 0. The caller has checked that both characters exist.
inline quint8 hexByteAt(QByteArrayView line, qsizetype pos)
{
    const qint8 high = kNibble[quint8(line[pos])];
    const qint8 low = kNibble[quint8(line[pos + 1])];
    // One character outside 0-9, a-f, A-F turns the whole byte into 0: "1G" reads as 0, not 0x10.
    return (high < 0 || low < 0) ? 0 : quint8((high << 4) | low);
}

QString hexBytes(const quint8 *data, int length)
{
    // Bytes come out space-separated in lowercase, e.g. 0x12, 0xAB gives "12 ab".
    return QByteArray(reinterpret_cast<const char *>(data), length).toHex(' ');
}

} // namespace

IntelHex::IntelHex()
{
    fileType = QStringLiteral("hex");
}

// imageSize is computed in 64 bits, so wordSize x wordCount cannot wrap before checkGeometry
// compares it with the limit.
IntelHex::IntelHex(const QString &fileName, unsigned wordSize, unsigned wordCount, unsigned chunkSize)
    : fileName(fileName)
    , wordSize(wordSize)
    , wordCount(wordCount)
    , chunkSize(chunkSize)
    , imageSize(quint64(wordSize) * wordCount)
{
    load();
}

// Locations count words: location 0x100 with 4-byte words reads at byte 0x400. Once set, these
// offsets replace the trailer offsets in readImageValue.
IntelHex::IntelHex(const QString &fileName, unsigned wordSize, unsigned wordCount, unsigned chunkSize,
                   unsigned sftLocation, unsigned versionLocation)
    : fileName(fileName)
    , wordSize(wordSize)
    , wordCount(wordCount)
    , chunkSize(chunkSize)
    , imageSize(quint64(wordSize) * wordCount)
    , sftNumberOffset(quint64(wordSize) * sftLocation)
    , versionOffset(quint64(wordSize) * versionLocation)
{
    load();
}

IntelHex::~IntelHex() = default;

void IntelHex::load()
{
    // An early return below leaves every image empty and valid false.
    imageData.clear();
    intelHexBootLoaderBuffer.clear();
    m_placedImage.clear();
    m_imageAtEndOfFile.clear();
    fileType = QStringLiteral("hex");
    QFile file(fileName);
    if (!openImageFile(file) || !checkGeometry())
        return;
    // Counts whole chunks of the target memory, not of the data read: 1000 bytes with chunks of 64
    // give 15, and the last 40 bytes fall in no chunk.
    chunkCount = int(imageSize / chunkSize);
    // Addresses that no record writes keep 0xFF.
    intelHexBootLoaderBuffer.fill(char(0xFF), qsizetype(imageSize));
    // Records in file order never exceed half the text; those starting
    // beyond the image size are not taken.
    imageData.reserve(qsizetype(qMin<quint64>(quint64(file.size() / 2), imageSize + 255)));
    // On failure only imageData is cleared, so isValid is false; the address buffers keep what was
    // written.
    if (!parse(file))
        imageData.clear();
    valid = !imageData.isEmpty();
}

bool IntelHex::checkGeometry()
{
    if (chunkSize == 0) {
        warnZeroChunkSize();
        return false;
    }
    if (imageSize > kMaxImageSize) {
        qCWarning(lcFirmware).noquote() << QStringLiteral("Target memory of %1 bytes (word size %2, word count %3) "
                                               "exceeds the %4-byte limit of an image")
                                    .arg(imageSize)
                                    .arg(wordSize)
                                    .arg(wordCount)
                                    .arg(kMaxImageSize);
        return false;
    }
    return true;
}

bool IntelHex::parse(QFile &file)
{
    // The file is read block by block through one window; whole lines are
    // parsed and a partial last line moves to the front for the next block.
    // A small file takes a window of its own size (a device without a size
    // gets a full block).
    const qint64 blockSize = file.size() > 0 ? qMin(file.size() + 1, kReadBlockSize) : kReadBlockSize;
    // The extra kHexMaxLineLength bytes leave room for an unfinished line carried in front of a
    // full block.
    QByteArray window(qsizetype(blockSize) + kHexMaxLineLength, Qt::Uninitialized);
    qsizetype used = 0;
    qint64 total = 0;
    ParseState state;
    QCryptographicHash digest(kFileDigestAlgorithm);
    for (;;) {
        // Reads into the room after the carried-over text; the digest takes only the newly read
        // bytes, so each file byte enters it once.
        const qint64 got = file.read(window.data() + used, window.size() - used);
        if (got < 0) {
            qCWarning(lcFirmware).noquote() << "Invalid File";
            return false;
        }
        digest.addData(QByteArrayView(window.constData() + used, qsizetype(got)));
        total += got;
        // total counts bytes actually read, so a file that grew after the size check in
        // openImageFile is still stopped here.
        if (total > kMaxImageFileSize) {
            warnFileTooLarge(total);
            return false;
        }
        used += qsizetype(got);
        // A read of 0 marks the end; parseLines then takes the last line even without a newline.
        const bool atEnd = got == 0;
        qsizetype consumed = 0;
        if (!parseLines(QByteArrayView(window.constData(), used), atEnd, state, consumed))
            return false;
        used -= consumed;
        // memmove because the leftover and the window's front may overlap.
        std::memmove(window.data(), window.constData() + consumed, size_t(used));
        if (atEnd) {
            m_fileDigest = digest.result();
            return true;
        }
        // After every whole line is consumed the leftover is one line without its newline;
        // state.lineIndex is already that line's index.
        if (used > kHexMaxLineLength) {
            qCWarning(lcFirmware).noquote() << QStringLiteral("Image file line %1 is longer than %2 characters.")
                                        .arg(state.lineIndex)
                                        .arg(kHexMaxLineLength);
            return false;
        }
    }
}

bool IntelHex::parseLines(QByteArrayView text, bool atEnd, ParseState &state, qsizetype &consumed)
{
    const char *const begin = text.data();
    const char *const end = begin + text.size();
    const char *cursor = begin;
    // A file ending in a newline leaves the cursor at the end, so no empty last line is parsed; an
    // empty line elsewhere fails the start-code check.
    while (cursor < end) {
        const char *newline = static_cast<const char *>(std::memchr(cursor, '\n', size_t(end - cursor)));
        if (!newline && !atEnd)
            break; // the rest of this line comes with the next block
        const char *lineEnd = newline ? newline : end;
        QByteArrayView line(cursor, lineEnd - cursor);
        // Dropping the carriage return keeps it out of the exact length check.
        if (line.endsWith('\r'))
            line.chop(1);
        if (!parseLine(line, state))
            return false;
        cursor = newline ? newline + 1 : end;
    }
    // consumed stops at the start of the first unfinished line; the caller moves the rest to the
    // front.
    consumed = cursor - begin;
    return true;
}

bool IntelHex::parseLine(QByteArrayView line, ParseState &state)
{
    Record record;
    if (!decodeRecord(line, state.lineIndex, record))
        return false;
    // Every record type adds its length, e.g. an extended address record adds 2.
    state.cumulativeLength += record.length;
    if (!checksumMatches(line, state.lineIndex, record) || !applyRecord(record, state))
        return false;
    // Takes effect from the next record: the current one was already stored with the flag set by
    // the lines before it.
    state.bufferWritable = state.cumulativeLength <= kBootLoaderWindowLimit && state.cumulativeLength < imageSize;
    // Advances only after a line is fully applied, so each warning above carries the index of the
    // line being handled.
    ++state.lineIndex;
    return true;
}

bool IntelHex::decodeRecord(QByteArrayView line, int lineIndex, Record &record) const
{
    if (line.isEmpty() || line.front() != kStartCode) {
        qCWarning(lcFirmware).noquote() << "Invalid intelHex File - Invalid Start Code";
        return false;
    }
    if (line.size() < kHexRecordOverhead) {
        qCWarning(lcFirmware).noquote() << QStringLiteral("Image file line %1, record too short: %2 characters, "
                                               "at least %3 needed.")
                                    .arg(lineIndex)
                                    .arg(line.size())
                                    .arg(kHexRecordOverhead);
        return false;
    }
    // The length byte fixes the exact line size: length 0x10 needs 11 + 2 x 16 = 43 characters.
    record.length = hexByteAt(line, 1);
    const qsizetype expected = kHexRecordOverhead + 2 * qsizetype(record.length);
    if (line.size() != expected) {
        qCWarning(lcFirmware).noquote() << QStringLiteral("Image file line %1, record length %2 needs %3 characters, "
                                               "the line has %4.")
                                    .arg(lineIndex)
                                    .arg(record.length)
                                    .arg(expected)
                                    .arg(line.size());
        return false;
    }
    // The address is big-endian in characters 3 to 6, the type in 7 and 8.
    record.address = quint16((hexByteAt(line, 3) << 8) | hexByteAt(line, 5));
    record.type = hexByteAt(line, 7);
    for (int i = 0; i < record.length; ++i)
        record.data[size_t(i)] = hexByteAt(line, kHexDataStart + 2 * i);
    // The checksum is the last two characters, which the length check places right after the data.
    record.checksum = hexByteAt(line, line.size() - 2);
    return true;
}

bool IntelHex::checksumMatches(QByteArrayView line, int lineIndex, const Record &record) const
{
    // Sums every byte before the checksum; the line is good when sum plus checksum is 0 modulo
    // 256.
    unsigned sum = record.length + (record.address >> 8) + (record.address & 0xFF) + record.type;
    for (int i = 0; i < record.length; ++i)
        sum += record.data[size_t(i)];
    if (((sum + record.checksum) & 0xFF) == 0)
        return true;
    // Two's complement of the low byte: a sum of 0x1F4 expects 0x0C; a low byte of 0 gives 0x100,
    // cut to 0.
    const quint8 expected = quint8(0x100 - (sum & 0xFF));
    qCDebug(lcFirmware).noquote() << "Line:" << QString::fromLatin1(line) << "Record length:" << record.length
                       << "Address:" << QString::number(record.address, 16) << "Type:" << record.type
                       << "Data:" << hexBytes(record.data.data(), record.length)
                       << "Received checksum:" << QString::number(record.checksum, 16)
                       << "Expected checksum:" << QString::number(expected, 16);
    qCWarning(lcFirmware).noquote() << QStringLiteral("Checksum mismatch on line%1").arg(lineIndex);
    return false;
}

bool IntelHex::applyRecord(const Record &record, ParseState &state)
{
    switch (record.type) {
    case kHexData:
        storeData(record, state);
        return true;
    case kHexExtendedLinearAddress:
        if (record.length < 2) {
            qCWarning(lcFirmware).noquote()
                << QStringLiteral("Image file line %1, extended address data too short.").arg(state.lineIndex);
            return false;
        }
        // The first two data bytes become the upper 16 bits: data 00 01 with record address 0x2000
        // gives 0x12000; further bytes are ignored.
        state.upperAddress = quint64(record.data[0]) << 8 | record.data[1];
        return true;
    case kHexEndOfFile:
        // Parsing goes on after this record; the flag only arms keepImageAtEndOfFile.
        state.seenEndOfFile = true;
        return true;
    case kHexStartLinearAddress:
        // Start address records are accepted and otherwise ignored.
        return true;
    default:
        qCWarning(lcFirmware).noquote() << QStringLiteral("Image file line %1, unrecognized record type %2")
                                    .arg(state.lineIndex)
                                    .arg(QString::number(record.type, 16));
        return false;
    }
}

void IntelHex::storeData(const Record &record, ParseState &state)
{
    // Runs before this record writes anything, so the snapshot shows the image as it stood at the
    // end-of-file record.
    keepImageAtEndOfFile(record, state);
    if (state.bufferWritable)
        writeToBuffer(record, state);
    else
        placeBeyondWindow(record, state);
    trackContiguity(record, state);
    // The data offset is compared once per record: a record that starts
    // inside the image is taken whole.
    if (state.dataOffset < imageSize)
        imageData.append(reinterpret_cast<const char *>(record.data.data()), record.length);
    else
        qCWarning(lcFirmware).noquote() << "Index of record is beyond the end of the image size";
    // dataOffset counts every data byte in file order, including skipped records, so once one
    // record starts past imageSize every later one is skipped too.
    state.dataOffset += record.length;
}

quint64 IntelHex::placeRecord(const Record &record, const ParseState &state, QByteArray &image) const
{
    const quint64 base = (state.upperAddress << 16) + record.address;
    const quint64 size = quint64(image.size());
    // Only the part inside the image is copied: a 16-byte record at 0xFFF8 of a 0x10000-byte image
    // copies 8 bytes and returns 8; a start at or past the end copies nothing.
    const quint64 room = base < size ? size - base : 0;
    const quint64 count = qMin<quint64>(room, record.length);
    if (count > 0)
        std::memcpy(image.data() + base, record.data.data(), size_t(count));
    return count;
}

void IntelHex::writeToBuffer(const Record &record, const ParseState &state)
{
    // A return below record.length means part of the record fell outside the buffer.
    if (placeRecord(record, state, intelHexBootLoaderBuffer) < record.length)
        qCWarning(lcFirmware).noquote() << "Trying to write past end of intelHexBootLoaderBuffer";
}

// A record the buffer no longer takes still reaches a device that places the
// file's records itself. The buffer takes nothing more once its window has
// passed, so the placed image starts as a copy of it the first time such a
// record lands inside the image.
void IntelHex::placeBeyondWindow(const Record &record, const ParseState &state)
{
    const quint64 base = (state.upperAddress << 16) + record.address;
    if (record.length == 0 || base >= imageSize)
        return;
    if (m_placedImage.isEmpty())
        m_placedImage = intelHexBootLoaderBuffer;
    placeRecord(record, state, m_placedImage);
}

// The reader goes on after an end-of-file record; a device may not. The image
// as it stood at that record is kept the first time a later record lands
// inside the image.
void IntelHex::keepImageAtEndOfFile(const Record &record, const ParseState &state)
{
    const quint64 base = (state.upperAddress << 16) + record.address;
    if (!state.seenEndOfFile || !m_imageAtEndOfFile.isEmpty() || record.length == 0 || base >= imageSize)
        return;
    // The placed image is the current one once placement has passed the window; before that the
    // buffer is.
    m_imageAtEndOfFile = m_placedImage.isEmpty() ? intelHexBootLoaderBuffer : m_placedImage;
}

void IntelHex::trackContiguity(const Record &record, ParseState &state)
{
    // Zero-length records neither start nor break a run.
    if (record.length == 0)
        return;
    const quint64 address = (state.upperAddress << 16) + record.address;
    if (!state.seenData) {
        state.seenData = true;
        // The first data record sets the start address; each later one must begin where the
        // previous ended, e.g. 16 bytes at 0x100 expect the next at 0x110.
        m_startAddress = address;
    } else if (address != state.nextAddress) {
        m_contiguous = false;
    }
    state.nextAddress = address + record.length;
}

// Uses the same algorithm as the digest built in parse, so hashing the same bytes gives the digest
// stored there.
QByteArray IntelHex::fileDigestOf(QByteArrayView content)
{
    return QCryptographicHash::hash(content, kFileDigestAlgorithm);
}

int IntelHex::setChunkSize(unsigned size)
{
    if (size == 0) {
        warnZeroChunkSize();
        return -1;
    }
    chunkSize = size;
    // Same whole-chunk count of the target memory as in load.
    chunkCount = int(imageSize / chunkSize);
    return chunkCount;
}

QByteArray IntelHex::getChunk(int index)
{
    // The count comes from the target memory and the data from imageData: indices past the data's
    // end give an empty array.
    return chunkOf(imageData, index, chunkSize, chunkCount);
}

quint16 IntelHex::getVersion()
{
    return readImageValue(versionOffset, kVersionTrailerOffset, "Version");
}

quint16 IntelHex::getSftNumber()
{
    return readImageValue(sftNumberOffset, kSftTrailerOffset, "SFT number");
}

quint16 IntelHex::getCrc()
{
    // Covers imageData in file order, not the address buffer.
    return crc16Xmodem(imageData);
}

quint16 IntelHex::readImageValue(const std::optional<quint64> &offset, qsizetype trailerOffset,
                                 const char *what) const
{
    const qint64 size = imageData.size();
    // With an offset, the cap at size + 1 keeps the qint64 conversion in range and still fails the
    // bounds check; without one, 1000 bytes of data put the version at 748 and the SFT number at
    // 752.
    const qint64 wanted = offset ? qint64(qMin<quint64>(*offset, quint64(size) + 1)) : size - trailerOffset;
    // Both bytes must fit: position 999 of 1000 bytes fails.
    const bool inside = wanted >= 0 && wanted + 2 <= size;
    if (!inside) {
        const QString where = offset ? QStringLiteral("offset %1").arg(*offset)
                                     : QStringLiteral("at image data length - %1").arg(trailerOffset);
        qCWarning(lcFirmware).noquote() << QStringLiteral("%1 %2 lies outside the %3 bytes of image data")
                                    .arg(QLatin1String(what), where)
                                    .arg(size);
        return 0;
    }
    return qFromLittleEndian<quint16>(imageData.constData() + wanted);
}

quint32 IntelHex::wordAt(const QByteArray &image, quint32 index, unsigned wordSize)
{
    const quint64 at = quint64(index) * wordSize;
    // Four bytes are read from the word's start whatever the word size: index 3 with 2-byte words
    // reads bytes 6 to 9; a word too near the end reads 0.
    if (at + 4 > quint64(image.size()))
        return 0;
    return qFromLittleEndian<quint32>(image.constData() + at);
}

quint32 IntelHex::getWord(quint32 index) const
{
    // Reads only the buffer, which stops taking records once its window has passed.
    return wordAt(intelHexBootLoaderBuffer, index, wordSize);
}

quint32 IntelHex::getWordAsPlaced(quint32 index) const
{
    return wordAt(m_placedImage.isEmpty() ? intelHexBootLoaderBuffer : m_placedImage, index, wordSize);
}

quint32 IntelHex::getWordAtEndOfFile(quint32 index) const
{
    // Without a snapshot, no record landed inside the image after the end-of-file record, so the
    // image as placed is returned.
    if (m_imageAtEndOfFile.isEmpty())
        return getWordAsPlaced(index);
    return wordAt(m_imageAtEndOfFile, index, wordSize);
}

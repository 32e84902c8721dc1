/*
 * Loads a ".uu" firmware image whole and checks its header, whose tags sit at fixed offsets: SFT,
 * image length, software version and image size. The big-endian fields that follow each tag are
 * read into members. Only when the header passes is the object marked valid and given a chunk
 * count and the "uu" type. After that, getChunk splits the whole file (header included) by the
 * current chunk size, and getCrc runs crc16Xmodem over the same bytes.
 */
#include "uufile.h"

#include "crc16xmodem.h"
#include "firmwarelog.h"

#include <QDebug>

using namespace Firmware;

namespace {

QString hex(quint32 value)
{
    return QStringLiteral("0x") + QString::number(value, 16);
}

} // namespace

UUFile::UUFile() = default;

UUFile::UUFile(const QString &fileName)
    : fileName(fileName)
{
    load();
}

UUFile::~UUFile() = default;

void UUFile::load()
{
    std::optional<QByteArray> data = readWholeFile(fileName);
    // A file that can't be read returns here and leaves every field as it was.
    if (!data)
        return;
    imageData = std::move(*data);
    fileSize = quint64(imageData.size());
    // This length check must come first: hasTag and readBigEndian index the data at fixed offsets
    // with no bounds check of their own.
    if (imageData.size() < kUuHeaderSize) {
        qCWarning(lcFirmware).noquote() << QStringLiteral("UU file is %1 bytes, shorter than its %2-byte header")
                                    .arg(imageData.size())
                                    .arg(kUuHeaderSize);
        return;
    }
    if (!readHeader())
        return;
    valid = !imageData.isEmpty();
    if (valid) {
        chunkCount = roundedUpChunkCount(imageData.size(), chunkSize);
        fileType = QStringLiteral("uu");
    }
}

bool UUFile::readHeader()
{
    if (!hasTag(kUuSftTagOffset, kUuSftTag))
        return false;
    // The SFT tag's length is only logged, never checked; the variant and number are read from
    // just past the tag header.
    const quint32 sftLength = readBigEndian(kUuSftTagOffset + 1, 4);
    sftVariant = quint16(readBigEndian(kUuSftTagOffset + kUuTagHeaderSize, 2));
    sftNumber = quint16(readBigEndian(kUuSftTagOffset + kUuTagHeaderSize + 2, 2));
    qCDebug(lcFirmware).noquote() << "UU SFT tag length" << sftLength << "variant" << hex(sftVariant) << "number"
                       << hex(sftNumber);

    if (!hasTag(kUuImageLengthTagOffset, kUuImageLengthTag)
        || !readLengthPrefixed(kUuImageLengthTagOffset, imageLength))
        return false;
    qCDebug(lcFirmware).noquote() << "UU image length" << imageLength;

    if (!hasTag(kUuVersionTagOffset, kUuVersionTag) || !readLengthPrefixed(kUuVersionTagOffset, softwareVersion))
        return false;
    qCDebug(lcFirmware).noquote() << "UU software version" << hex(softwareVersion);

    if (!hasTag(kUuImageSizeTagOffset, kUuImageSizeTag))
        return false;
    firmwareImageSize = readBigEndian(kUuImageSizeTagOffset + 1, 4);
    qCDebug(lcFirmware).noquote() << "UU firmware image size" << firmwareImageSize;
    return true;
}

bool UUFile::hasTag(qsizetype offset, quint8 tag) const
{
    if (quint8(imageData.at(offset)) == tag)
        return true;
    qCWarning(lcFirmware).noquote() << QStringLiteral("UU file header lacks tag %1 at offset %2").arg(hex(tag)).arg(offset);
    return false;
}

quint32 UUFile::readBigEndian(qsizetype offset, int length) const
{
    // Callers stay inside the header, which load() has checked is present.
    quint32 value = 0;
    // Bytes are taken most significant first, so 0x01 0x02 gives 0x0102; four bytes fill the
    // quint32.
    for (int i = 0; i < length; ++i)
        value = (value << 8) | quint8(imageData.at(offset + i));
    return value;
}

bool UUFile::readLengthPrefixed(qsizetype tagOffset, quint32 &value) const
{
    const quint32 length = readBigEndian(tagOffset + 1, 4);
    // An over-long field is refused before anything is read, so the value is never shifted past
    // the cap.
    if (length > kUuMaxFieldLength) {
        qCWarning(lcFirmware).noquote() << QStringLiteral("UU file header field at offset %1 is %2 bytes long, at most %3 fit")
                                    .arg(tagOffset + kUuTagHeaderSize)
                                    .arg(length)
                                    .arg(kUuMaxFieldLength);
        return false;
    }
    value = readBigEndian(tagOffset + kUuTagHeaderSize, int(length));
    return true;
}

int UUFile::setChunkSize(unsigned size)
{
    // A zero size returns -1 and keeps the previous size and chunk count.
    if (size == 0) {
        warnZeroChunkSize();
        return -1;
    }
    chunkSize = size;
    // Before a valid load the count is 0, so getChunk has no chunks to give.
    chunkCount = valid ? roundedUpChunkCount(imageData.size(), chunkSize) : 0;
    return chunkCount;
}

QByteArray UUFile::getChunk(int index)
{
    return chunkOf(imageData, index, chunkSize, chunkCount);
}

quint16 UUFile::getCrc()
{
    return crc16Xmodem(imageData);
}

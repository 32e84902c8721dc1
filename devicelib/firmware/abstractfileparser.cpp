/*
 * Shared helpers of the image readers: opening and size-checking a file, reading it whole within a
 * fixed limit, and cutting a byte array into numbered chunks. Every failure is logged under
 * lcFirmware and reported as false, nullopt or an empty array instead of being thrown, so a reader
 * only tests the returned value.
 */
#include "abstractfileparser.h"

#include "firmwareconstants.h"
#include "firmwarelog.h"

#include <QDebug>
#include <QFile>

#include <limits>

namespace {

constexpr qint64 kReadBlockSize = Firmware::kReadBlockSize;

} // namespace

AbstractFileParser::AbstractFileParser() = default;

AbstractFileParser::~AbstractFileParser() = default;

bool AbstractFileParser::openImageFile(QFile &file)
{
    if (file.fileName().isEmpty()) {
        qCWarning(lcFirmware).noquote() << "No filename provided";
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcFirmware).noquote() << "Invalid File";
        return false;
    }
    // A file of exactly kMaxImageFileSize bytes passes; only larger ones are refused.
    if (file.size() > Firmware::kMaxImageFileSize) {
        warnFileTooLarge(file.size());
        return false;
    }
    return true;
}

void AbstractFileParser::warnFileTooLarge(qint64 size)
{
    qCWarning(lcFirmware).noquote() << QStringLiteral("Image file is %1 bytes, more than the %2 bytes any device takes")
                                .arg(size)
                                .arg(Firmware::kMaxImageFileSize);
}

std::optional<QByteArray> AbstractFileParser::readWholeFile(const QString &fileName)
{
    QFile file(fileName);
    if (!openImageFile(file))
        return std::nullopt;
    // Read in blocks up to one byte past the limit, so that a file that grew
    // after the size check, or a device without a size, is still bounded.
    // One block holds a small file and the one byte that shows its end.
    const qint64 blockSize = file.size() > 0 ? qMin(file.size() + 1, kReadBlockSize) : kReadBlockSize;
    QByteArray data;
    data.reserve(qsizetype(file.size() + blockSize));
    while (data.size() <= Firmware::kMaxImageFileSize) {
        const qsizetype filled = data.size();
        data.resize(filled + blockSize);
        const qint64 got = file.read(data.data() + filled, blockSize);
        // A failed read returns -1; clamping it to 0 drops the unfilled tail, so data holds only
        // bytes actually read, and the loop then ends.
        data.resize(filled + qMax<qint64>(got, 0));
        if (got <= 0)
            break;
    }
    // Holding one byte more than the limit proves the file too large; a read error leaves
    // file.error() set. Either way nothing is returned.
    if (data.size() > Firmware::kMaxImageFileSize || file.error() != QFileDevice::NoError) {
        qCWarning(lcFirmware).noquote() << "Invalid File";
        return std::nullopt;
    }
    return data;
}

int AbstractFileParser::roundedUpChunkCount(qsizetype length, unsigned size)
{
    if (size == 0 || length <= 0)
        return 0;
    // Rounds up: 130 bytes in chunks of 64 give (130 + 63) / 64 = 3 chunks, the last of 2 bytes;
    // the clamp keeps the count within int.
    const qint64 count = (qint64(length) + size - 1) / size;
    return int(qMin<qint64>(count, std::numeric_limits<int>::max()));
}

QByteArray AbstractFileParser::chunkOf(const QByteArray &data, int index, unsigned size, int count)
{
    if (index < 0 || index >= count || size == 0)
        return {};
    // Index 2 of size 64 starts at byte 128; with 130 bytes of data it returns the last 2.
    const qint64 start = qint64(index) * size;
    if (start >= data.size())
        return {};
    return data.mid(start, qMin<qint64>(size, data.size() - start));
}

void AbstractFileParser::warnZeroChunkSize()
{
    qCWarning(lcFirmware).noquote() << "Chunk size 0 refused: a chunk must hold at least one byte";
}

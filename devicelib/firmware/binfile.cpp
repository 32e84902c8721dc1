/*
 * Raw binary reader: the constructor reads the whole file and is valid only if it holds at least
 * one byte. The chunk count follows the data length and is recomputed whenever the chunk size
 * changes.
 */
#include "binfile.h"

BinFile::BinFile() = default;

BinFile::BinFile(const QString &fileName)
    : fileName(fileName)
{
    if (std::optional<QByteArray> data = readWholeFile(fileName))
        imageData = std::move(*data);
    valid = !imageData.isEmpty();
    if (valid)
        chunkCount = roundedUpChunkCount(imageData.size(), chunkSize);
}

BinFile::~BinFile() = default;

int BinFile::setChunkSize(unsigned size)
{
    if (size == 0) {
        warnZeroChunkSize();
        return -1;
    }
    chunkSize = size;
    chunkCount = roundedUpChunkCount(imageData.size(), chunkSize);
    return chunkCount;
}

QByteArray BinFile::getChunk(int index)
{
    return chunkOf(imageData, index, chunkSize, chunkCount);
}

#pragma once

#include "abstractfileparser.h"

#include "firmwareconstants.h"

// Reader of raw binary images: the whole file is the image, cut into chunks
// of 64 bytes until an engine sets another size.
class BinFile : public AbstractFileParser
{
    Q_OBJECT
    Q_DISABLE_COPY(BinFile)

public:
    BinFile();
    explicit BinFile(const QString &fileName);
    ~BinFile() override;

    int getChunkCount() override { return chunkCount; }
    int setChunkSize(unsigned size) override;
    int getChunkSize() override { return int(chunkSize); }
    QByteArray getChunk(int index) override;

private:
    QString fileName;
    unsigned chunkSize = Firmware::kDefaultChunkSize;
    int chunkCount = 0;
};

#pragma once

#include "abstractuuandhexparser.h"

#include "firmwareconstants.h"

// Reader of UU firmware images: the whole file is the image, header
// included. The header is read in place, big-endian, from four tags at
// fixed offsets: 0x06 at 64 (SFT variant and number), 0x20 at 163 (image
// length), 0x24 at 193 (software version) and 0x2F at 202 (firmware image
// size). A file shorter than the header, a missing tag or a length field
// wider than 32 bits makes the reader invalid; nothing is read beyond the
// file.
class UUFile : public AbstractUUandHexParser
{
    Q_OBJECT
    Q_DISABLE_COPY(UUFile)

public:
    UUFile();
    explicit UUFile(const QString &fileName);
    ~UUFile() override;

    int getChunkCount() override { return chunkCount; }
    int setChunkSize(unsigned size) override;
    int getChunkSize() override { return int(chunkSize); }
    QByteArray getChunk(int index) override;

    // Low 16 bits of the software version.
    quint16 getVersion() override { return quint16(softwareVersion); }
    quint16 getCrc() override;
    quint16 getSftNumber() override { return sftNumber; }
    quint64 getImageSize() override { return fileSize; }
    QByteArray getImage() override { return imageData; }

    quint16 getSftVariant() const { return sftVariant; }
    quint32 getImageLength() const { return imageLength; }
    quint32 getSoftwareVersion() const { return softwareVersion; }
    quint32 getFirmwareImageSize() const { return firmwareImageSize; }

private:
    void load();
    bool readHeader();
    bool hasTag(qsizetype offset, quint8 tag) const;
    quint32 readBigEndian(qsizetype offset, int length) const;
    // Reads the length at offset + 1 and the value after it; false when the
    // length is wider than the field.
    bool readLengthPrefixed(qsizetype tagOffset, quint32 &value) const;

    QString fileName;
    quint16 sftNumber = 0;
    quint32 imageLength = 0;
    quint32 softwareVersion = 0;
    quint32 firmwareImageSize = 0;
    quint16 sftVariant = 0;
    quint64 fileSize = 0;
    unsigned chunkSize = Firmware::kDefaultChunkSize;
    int chunkCount = 0;
};

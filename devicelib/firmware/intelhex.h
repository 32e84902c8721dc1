#pragma once

#include "abstractuuandhexparser.h"

#include <array>
#include <optional>

// Reader of Intel HEX images. It keeps the data bytes twice: in file order
// (the image data the engines transfer) and laid out by absolute address in
// a buffer of word size x word count bytes, 0xFF where no record wrote (the
// boot-loader buffer, read with getWord). Every line is checked for its start
// code, its length against the record length, its checksum and its record
// type (data, end of file, extended linear address, start linear address);
// the first bad line makes the whole file invalid.
class IntelHex : public AbstractUUandHexParser
{
    Q_OBJECT
    Q_DISABLE_COPY(IntelHex)

public:
    IntelHex();
    IntelHex(const QString &fileName, unsigned wordSize, unsigned wordCount, unsigned chunkSize);
    // The two locations are counted in words from the start of the image data.
    IntelHex(const QString &fileName, unsigned wordSize, unsigned wordCount, unsigned chunkSize,
             unsigned sftLocation, unsigned versionLocation);
    ~IntelHex() override;

    int getChunkCount() override { return chunkCount; }
    int setChunkSize(unsigned size) override;
    int getChunkSize() override { return int(chunkSize); }
    QByteArray getChunk(int index) override;

    // Little-endian 16-bit values at the given locations, or before the end
    // of the image data when no location was given. 0, with a warning, when
    // the value does not lie wholly inside the image data.
    quint16 getVersion() override;
    quint16 getSftNumber() override;
    quint16 getCrc() override;
    quint64 getImageSize() override { return imageSize; }
    QByteArray getImage() override { return imageData; }

    // Little-endian 32-bit value at byte index x word size of the boot-loader
    // buffer; 0 when the four bytes do not lie wholly inside it.
    quint32 getWord(quint32 index) const;
    const QByteArray &getBootLoaderBuffer() const { return intelHexBootLoaderBuffer; }

    // True when the data records, in file order, form one ascending
    // contiguous run of addresses, so that the image data in file order is
    // the memory image from getStartAddress() on. Engines that send the image
    // data in file order refuse a file for which this is false.
    bool isContiguous() const { return m_contiguous; }
    // Absolute address of the first data record (0 when there is none).
    quint64 getStartAddress() const { return m_startAddress; }
    // Like getWord, but as a device that places every data record of the
    // file in file order ends up: a later record overwrites an earlier one.
    // Inside its window the boot-loader buffer already holds the later
    // value; once the data seen has passed the window it takes no more
    // records, and those records are written over it here. An engine that
    // sends the file's records checks the words it needs here as well as in
    // the buffer.
    quint32 getWordAsPlaced(quint32 index) const;
    // Like getWordAsPlaced, but as a device that ends the image at its first
    // end-of-file record places it: the data records after that record,
    // which this reader still reads, never reach such a device.
    quint32 getWordAtEndOfFile(quint32 index) const;
    // SHA-256 of the file's bytes as they were read (empty when the file
    // could not be read): an engine that reads the file again to send it
    // compares, so that it sends only the bytes it checked.
    QByteArray getFileDigest() const { return m_fileDigest; }
    static QByteArray fileDigestOf(QByteArrayView content);

private:
    struct Record {
        quint8 length = 0;
        quint16 address = 0;
        quint8 type = 0;
        quint8 checksum = 0;
        // Only the first `length` bytes are filled.
        std::array<quint8, 255> data;
    };
    struct ParseState {
        quint64 upperAddress = 0;
        quint64 dataOffset = 0;
        quint64 cumulativeLength = 0;
        bool bufferWritable = true;
        int lineIndex = 0;
        bool seenData = false;
        quint64 nextAddress = 0;
        bool seenEndOfFile = false;
    };

    void load();
    bool checkGeometry();
    bool parse(QFile &file);
    // Parses the complete lines of `text` (and, at the end of the file, the
    // last one without a line end); `consumed` tells how far it got.
    bool parseLines(QByteArrayView text, bool atEnd, ParseState &state, qsizetype &consumed);
    bool parseLine(QByteArrayView line, ParseState &state);
    bool decodeRecord(QByteArrayView line, int lineIndex, Record &record) const;
    bool checksumMatches(QByteArrayView line, int lineIndex, const Record &record) const;
    bool applyRecord(const Record &record, ParseState &state);
    void storeData(const Record &record, ParseState &state);
    void writeToBuffer(const Record &record, const ParseState &state);
    // Writes `record` to `image` at its absolute address; what lies past the
    // image is left out. The number of bytes written.
    quint64 placeRecord(const Record &record, const ParseState &state, QByteArray &image) const;
    void placeBeyondWindow(const Record &record, const ParseState &state);
    void keepImageAtEndOfFile(const Record &record, const ParseState &state);
    void trackContiguity(const Record &record, ParseState &state);
    static quint32 wordAt(const QByteArray &image, quint32 index, unsigned wordSize);
    quint16 readImageValue(const std::optional<quint64> &offset, qsizetype trailerOffset,
                           const char *what) const;

    QByteArray intelHexBootLoaderBuffer;
    QString fileName;
    unsigned wordSize = 0;
    unsigned wordCount = 0;
    unsigned chunkSize = 0;
    quint64 imageSize = 0;
    int chunkCount = 0;
    // Byte offsets in the image data; none when no location was given.
    std::optional<quint64> sftNumberOffset;
    std::optional<quint64> versionOffset;

    // The boot-loader buffer with the records it did not take written over
    // it; empty while no such record wrote inside the image.
    QByteArray m_placedImage;
    // The image as placed when the first end-of-file record was read; empty
    // while no data record after that record wrote inside the image.
    QByteArray m_imageAtEndOfFile;
    bool m_contiguous = true;
    QByteArray m_fileDigest;
    quint64 m_startAddress = 0;
};

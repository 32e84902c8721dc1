#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>

#include <optional>

// Base of the firmware image readers. A reader loads and checks its whole
// file in its constructor and afterwards only answers questions: the image
// bytes, the image cut into chunks of a chosen size, and whether the file
// was valid. A reader whose file cannot be read or breaks the format is
// still constructed, with isValid() false; the engines test that first.
class AbstractFileParser : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(AbstractFileParser)

public:
    ~AbstractFileParser() override;

    virtual int getChunkCount() = 0;
    // Sets the chunk size and returns the new chunk count. A size of 0 is
    // refused: nothing changes and -1 is returned.
    virtual int setChunkSize(unsigned size) = 0;
    virtual int getChunkSize() = 0;
    // Chunk index counted from 0; empty at or beyond the chunk count.
    virtual QByteArray getChunk(int index) = 0;

    bool isValid() const { return valid; }
    QString getFileType() const { return fileType; }
    const QByteArray &getImageData() const { return imageData; }

protected:
    AbstractFileParser();

    // Opens the file for reading, or logs why not: no name, unreadable, or
    // larger than any image a device takes.
    static bool openImageFile(QFile &file);
    static void warnFileTooLarge(qint64 size);
    // The whole file, or nothing after logging why (as openImageFile).
    static std::optional<QByteArray> readWholeFile(const QString &fileName);

    // Number of chunks of `size` bytes that hold `length` bytes, the last
    // one possibly shorter (no empty last chunk).
    static int roundedUpChunkCount(qsizetype length, unsigned size);
    // Up to `size` bytes of `data` from index x size; empty outside
    // [0, count) or where the data ends.
    static QByteArray chunkOf(const QByteArray &data, int index, unsigned size, int count);
    // Logs why a chunk size of 0 is refused.
    static void warnZeroChunkSize();

    QByteArray imageData;
    bool valid = false;
    QString fileType;
};

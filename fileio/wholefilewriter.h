#pragma once

#include <QIODevice>
#include <QSaveFile>
#include <QString>

// Writes a file the user keeps so that it is either replaced whole or left
// as it was. The bytes go to a temporary file beside the target, unbuffered:
// each write then tells at once how much the disk took, where a buffered one
// hands the bytes over only when the file is closed and a short final write
// (full disk, file-size limit) would go unnoticed and be renamed over the
// old file. A write the disk takes only in part, a write after a failed one
// and a save the caller cancels all drop the temporary file; only a save
// whose every byte was written is renamed over the target.
class WholeFileWriter
{
public:
    explicit WholeFileWriter(const QString &fileName);
    WholeFileWriter(const WholeFileWriter &) = delete;
    WholeFileWriter &operator=(const WholeFileWriter &) = delete;

    // Opens the temporary file for writing; `extraMode` may add
    // QIODevice::Text (line ends of the platform).
    bool open(QIODevice::OpenMode extraMode = {});
    // Writes all of `bytes`; false (and the save fails) when the disk took
    // fewer or an earlier write failed.
    bool write(const QByteArray &bytes);
    // Fails the save with `reason`: for text the caller could not make whole.
    void cancel(const QString &reason);
    // Puts the written file in place of the target; false, with the target
    // left as it was, when the file was not opened, a write failed, the save
    // was cancelled or the rename failed.
    bool commit();
    bool failed() const { return m_failed; }
    QString errorString() const;

    // Opens, writes `bytes` and commits in one call; on failure
    // `errorString` (when given) holds the reason.
    static bool save(const QString &fileName, const QByteArray &bytes, QString *errorString = nullptr,
                     QIODevice::OpenMode extraMode = {});

    // The reason a write that took `written` of `size` bytes gives, from the
    // system's error number of the write that stopped it (0: none).
    static QString shortWriteReason(qint64 written, qint64 size, int error);

private:
    void fail(const QString &reason);

    QSaveFile m_file;
    QString m_error;
    bool m_failed = false;
};

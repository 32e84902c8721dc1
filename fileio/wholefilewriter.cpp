#include "wholefilewriter.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

WholeFileWriter::WholeFileWriter(const QString &fileName)
    : m_file(fileName)
{
}

bool WholeFileWriter::open(QIODevice::OpenMode extraMode)
{
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered | extraMode))
        return true;
    fail(m_file.errorString());
    return false;
}

bool WholeFileWriter::write(const QByteArray &bytes)
{
    if (!m_failed && !m_file.isOpen())
        fail(QCoreApplication::translate("WholeFileWriter", "The file is not open for writing"));
    if (m_failed)
        return false;
    errno = 0;
    const qint64 written = m_file.write(bytes);
    if (written == bytes.size())
        return true;
    const int error = errno;
    fail(written < 0 ? m_file.errorString() : shortWriteReason(written, bytes.size(), error));
    return false;
}

// A write the disk took only in part reports no error of its own: the file
// reports "Unknown error". The system's reason for the write that stopped it
// is still at hand; a full disk, the file-size limit, or no reason at all
// (the disk took no more) say what the user can act on.
QString WholeFileWriter::shortWriteReason(qint64 written, qint64 size, int error)
{
    if (error == 0 || error == ENOSPC || error == EFBIG)
        return QCoreApplication::translate("WholeFileWriter",
                                           "Only %1 of %2 bytes could be written: the disk is full or the file is "
                                           "too large")
            .arg(written)
            .arg(size);
    return QCoreApplication::translate("WholeFileWriter", "Only %1 of %2 bytes could be written (%3)")
        .arg(written)
        .arg(size)
        .arg(QString::fromLocal8Bit(std::strerror(error)));
}

void WholeFileWriter::cancel(const QString &reason)
{
    fail(reason);
}

bool WholeFileWriter::commit()
{
    if (!m_failed && !m_file.isOpen())
        fail(QCoreApplication::translate("WholeFileWriter", "The file is not open for writing"));
    if (!m_failed && m_file.error() != QFileDevice::NoError)
        fail(m_file.errorString());
    if (m_failed) {
        // The temporary file goes; the target is not touched.
        if (m_file.isOpen()) {
            m_file.cancelWriting();
            m_file.commit();
        }
        return false;
    }
    if (!m_file.commit()) {
        fail(m_file.errorString());
        return false;
    }
    return true;
}

QString WholeFileWriter::errorString() const
{
    return m_error;
}

void WholeFileWriter::fail(const QString &reason)
{
    if (!m_failed || m_error.isEmpty())
        m_error = reason;
    m_failed = true;
}

bool WholeFileWriter::save(const QString &fileName, const QByteArray &bytes, QString *errorString,
                           QIODevice::OpenMode extraMode)
{
    WholeFileWriter writer(fileName);
    if (writer.open(extraMode))
        writer.write(bytes);
    if (writer.commit())
        return true;
    if (errorString)
        *errorString = writer.errorString();
    return false;
}

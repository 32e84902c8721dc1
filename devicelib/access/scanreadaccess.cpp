#include "scanreadaccess.h"

#include "readtrace.h"

#include <QMutexLocker>

ScanReadAccess::ScanReadAccess(QObject *parent)
    : QObject(parent)
{
    // Direct: routed in the thread that emits, then queued to each reader.
    connect(this, &ScanReadAccess::signalReadReply, this,
            [this](quint32 sequence, const QString &address, const QString &serial,
                   const QString &name, const QString &propertyAddress, const QString &value) {
                routeAnswer({false, sequence, address, serial, name, propertyAddress, value});
            },
            Qt::DirectConnection);
    connect(this, &ScanReadAccess::signalReadFailed, this,
            [this](quint32 sequence, const QString &address, const QString &serial,
                   const QString &name, const QString &propertyAddress, const QString &value) {
                routeAnswer({true, sequence, address, serial, name, propertyAddress, value});
            },
            Qt::DirectConnection);
}

void ScanReadAccess::addReader(const QString &ipAddress, QObject *reader,
                               const ReadAnswerHandler &handler)
{
    QMutexLocker locker(&m_readersLock);
    m_readers.insert(ipAddress.toLower(), {reader, handler});
}

void ScanReadAccess::removeReader(QObject *reader)
{
    QMutexLocker locker(&m_readersLock);
    m_readers.removeIf([reader](const auto &entry) { return entry.value().context == reader; });
}

// The lock is held while the answer is posted, so a reader that has returned
// from removeReader is never posted to again; answers already posted die
// with the reader object.
void ScanReadAccess::routeAnswer(const ReadAnswer &answer)
{
    QMutexLocker locker(&m_readersLock);
    if (ReadTrace::isOn())
        ReadTrace::mark(answer.sequenceNumber, ReadTrace::HandedOver);
    const QString key = answer.ipAddress.toLower();
    for (auto it = m_readers.constFind(key); it != m_readers.cend() && it.key() == key; ++it) {
        const ReadAnswerHandler handler = it->handler;
        QMetaObject::invokeMethod(
            it->context, [handler, answer] { handler(answer); }, Qt::QueuedConnection);
    }
}

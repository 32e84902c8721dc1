#pragma once

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QtGlobal>

// Records every Qt log message while it lives, so a test can assert exactly
// which warnings and critical lines a call wrote, and how many.
class MessageCapture
{
public:
    struct Entry {
        QtMsgType type;
        QString text;
    };

    MessageCapture() { s_previous = qInstallMessageHandler(&MessageCapture::handler); }
    ~MessageCapture()
    {
        qInstallMessageHandler(s_previous);
        QMutexLocker lock(&s_mutex);
        s_entries.clear();
    }
    Q_DISABLE_COPY(MessageCapture)

    QList<Entry> entries() const
    {
        QMutexLocker lock(&s_mutex);
        return s_entries;
    }
    int count(QtMsgType type, const QString &text) const
    {
        int n = 0;
        for (const Entry &entry : entries())
            n += (entry.type == type && entry.text == text) ? 1 : 0;
        return n;
    }
    int size() const { return int(entries().size()); }

private:
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        QMutexLocker lock(&s_mutex);
        s_entries.append({type, text});
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline QMutex s_mutex;
    static inline QList<Entry> s_entries;
};

#pragma once

#include "clockedobject.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class ClockTimer;
class PropertyMapper;
class ScanReadAccess;

// Reads the properties of every device behind one Ethernet device address:
// the supply or controller itself and the lights wired to it.
//
// The exchange: one property request at a time. The queue holds one read
// list (serial, property names, category) per device and category,
// category-major, so every device's first-category list comes before any
// device's second-category list. Each reply or failure of the outstanding
// request sends the next one; a reply for "Device Info" or "Model ID" appends
// the model's extra properties as one more list per category at the end.
// Replies are matched to the request by sequence number, or by address,
// serial (by value: "000E0001" is "E0001") and property name. Each request
// waits at most the read interface's schedule for it plus kAnswerMarginMs:
// a read that is accepted but never answered (no answer path, or an answer
// that matches nothing) then ends with the failure line, and the reader goes
// on. That bound runs on the reader's clock (the process-wide one unless a
// test sets another): the schedule is taken as the read interface reports
// it, in the time that passes. Every failure is also reported by
// signalReadFailed. A device's signalReadDeviceEnd follows its last list;
// signalEnd(address) ends the reader.
//
// Threads: the reader lives on a thread of its own. Replies, failures,
// pause, resume and cancel all reach it queued, so its state is touched by
// that thread only and needs no lock.
class VyrexEthernetTask : public QObject, public ClockedObject
{
    Q_OBJECT
    Q_DISABLE_COPY(VyrexEthernetTask)

public:
    // Added to the read interface's schedule of a request: hand-overs
    // between threads on a loaded machine.
    static constexpr int kAnswerMarginMs = 1000;

    // Over the process's read interface and property mapper.
    VyrexEthernetTask(const QString &ipAddress, const QStringList &serialNumbers,
                      const QStringList &categories, int propertyListID);
    // Over the given services (not owned; they outlive the reader).
    VyrexEthernetTask(ScanReadAccess *readAccess, PropertyMapper *propertyMapper,
                      const QString &ipAddress, const QStringList &serialNumbers,
                      const QStringList &categories, int propertyListID);
    ~VyrexEthernetTask() override;

    // Property names in the queue when the reader was built.
    int getTotalProperties() const { return m_totalProperties; }
    QString getIpAddress() const { return m_address; }
    // setClock and clock (ClockedObject): the clock of the answer bound; set
    // it before start().

public Q_SLOTS:
    void start();
    void pause(const QStringList &ipAddressList);
    void resume(const QStringList &ipAddressList);
    void cancel();

Q_SIGNALS:
    void signalEnd(const QString &ipAddress);
    void signalReadDeviceEnd(const QString &serialNumber);
    // A property read that ended without a value (failure or no answer).
    void signalReadFailed(const QString &serialNumber, const QString &propertyName);
    void signalLog(const QString &line);
    void signalMetrics(const QString &ipAddress, int remainingDevices, int remainingProperties);

private Q_SLOTS:
    void handleReadReply(quint32 sequenceNumber, const QString &ipAddress,
                         const QString &serialNumber, const QString &propertyName,
                         const QString &propertyAddress, const QString &propertyValue);
    void handleReadFailed(quint32 sequenceNumber, const QString &ipAddress,
                          const QString &serialNumber, const QString &propertyName,
                          const QString &propertyAddress, const QString &propertyValue);

private:
    struct ReadList
    {
        QString serial;
        QStringList names;
        QString category;
    };

    void takeNextReadList();
    bool requestNextProperty();
    bool sendRequest();
    void traceRequest(qint64 madeAt);
    void moveOn();
    void handleAnswerTimeout();
    void finish();
    void emitMetrics();
    bool isCurrentRequest(quint32 sequenceNumber, const QString &ipAddress,
                          const QString &serialNumber, const QString &propertyName) const;
    bool removeFromQueue(const QString &ipAddress, const QString &serialNumber,
                         const QString &propertyName);
    bool queueHoldsSerial(const QString &serial) const;
    void extractAdditionalProperties(const QString &ipAddress, const QString &serialNumber,
                                     const QString &value);
    void extractAdditionalPropertiesByModelId(const QString &ipAddress,
                                              const QString &serialNumber, const QString &value);
    void appendExtraLists(const QString &serialNumber, QStringList names);
    QString readLine(const char *prefix, quint32 sequenceNumber, const QString &ipAddress,
                     const QString &serialNumber, const QString &propertyName,
                     const QString &propertyAddress, const QString &propertyValue) const;

    QString m_address;
    PropertyMapper *m_propertyMapper;
    QStringList m_categorySet;
    QList<ReadList> m_readQueue;
    int m_totalProperties = 0;
    QString m_currentSerial;
    QStringList m_currentNames;
    QString m_currentCategory;
    quint32 m_requestSequenceNumber = 0;
    QString m_requestAddress;
    QString m_requestSerial;
    QString m_requestPropertyName;
    // The current request went out and has not been answered yet.
    bool m_requestOutstanding = false;
    QStringList m_categories;
    int m_propertyListId = 0;
    // Bounds the wait for the outstanding request's answer.
    ClockTimer *m_answerTimer;
    ScanReadAccess *m_readAccess;
    // The answer last handed to this reader, while a read trace runs.
    quint32 m_tracedAnswer = 0;
    bool m_paused = false;
    bool m_cancelled = false;
    bool m_ended = false;
};

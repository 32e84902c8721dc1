#pragma once

#include "porttypemap.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// What the network scan needs of the read interface: the discovery family,
// property reads and the property-name lists, and the signals that answer
// them. The scan engine and its Ethernet device readers talk to devices only
// through this seam; the process uses the read interface behind it
// (VyrexReadAccess), unit tests a scripted stand-in.
//
// Every operation may be called from any thread. Each request operation
// returns the request's sequence number, 0 when nothing was sent; every
// accepted property read is answered by signalReadReply or signalReadFailed.
//
// Readers take the answers of their own address only: each reader registers
// its address and gets every reply and failure of that address handed over
// queued, in its own thread. With many readers at once, an answer then wakes
// one thread instead of all of them.
class ScanReadAccess : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ScanReadAccess)

public:
    // One reply (failed false) or failure of a property read, with the
    // fields of signalReadReply and signalReadFailed.
    struct ReadAnswer
    {
        bool failed = false;
        quint32 sequenceNumber = 0;
        QString ipAddress;
        QString serialNumber;
        QString propertyName;
        QString propertyAddress;
        QString propertyValue;
    };
    using ReadAnswerHandler = std::function<void(const ReadAnswer &)>;

    explicit ScanReadAccess(QObject *parent = nullptr);
    ~ScanReadAccess() override = default;

    // From now on every answer whose address is ipAddress (letters in any
    // case) is passed to handler in reader's thread. Until removeReader
    // returns; after that nothing more is handed to it.
    void addReader(const QString &ipAddress, QObject *reader, const ReadAnswerHandler &handler);
    void removeReader(QObject *reader);

    virtual quint32 discover(const QString &address, bool limitedBroadcast) = 0;
    virtual quint32 discoverPorts(const QString &address) = 0;
    // Discovery that starts a blink scan on each discovery reply, until
    // stopLightDiscoveryTrigger().
    virtual quint32 discoverLights(const QString &address) = 0;
    virtual void stopLightDiscoveryTrigger() = 0;
    virtual quint32 blinkScan(const QString &address, quint16 protocolVersion,
                              quint32 sequenceNumber) = 0;

    virtual quint32 readProperty(const QString &address, const QString &serialNumber,
                                 const QString &propertyName) = 0;
    virtual QStringList getPropertyNames(const QString &serialNumber, const QString &category,
                                         int propertyListId) = 0;
    virtual QStringList getVariantPropertyNames(const QString &serialNumber,
                                                const QString &productCode,
                                                int propertyListId) = 0;
    virtual QStringList getModelIdPropertyNames(const QString &serialNumber,
                                                const QString &modelId, int propertyListId) = 0;
    // The longest a property read of that device waits for its answer on
    // the read interface's own schedule (time-outs and resends, every step
    // of a chained read). A reader waits this plus a margin.
    virtual int readScheduleMs(const QString &serialNumber, const QString &propertyName)
    {
        Q_UNUSED(serialNumber)
        Q_UNUSED(propertyName)
        return kDefaultReadScheduleMs;
    }
    static constexpr int kDefaultReadScheduleMs = 1000;

Q_SIGNALS:
    void signalDiscoverReply(quint32 sequenceNumber, const QString &ipAddress,
                             const QString &serialNumber, const QString &macAddress,
                             const QString &vyrexVersion, const QString &universe,
                             const QString &versionString, const QString &idString);
    void signalDiscoverPortsReply(quint32 sequenceNumber, const QString &ipAddress,
                                  const IntToStringMap &portTypes);
    void signalDiscoverLightsReply(quint32 sequenceNumber, const QString &ipAddress, quint8 port,
                                   quint32 count, const QString &serialNumber,
                                   const QString &deviceName);
    void signalDiscoverLightsComplete(quint32 sequenceNumber, const QString &ipAddress);
    void signalReadReply(quint32 sequenceNumber, const QString &ipAddress,
                         const QString &serialNumber, const QString &propertyName,
                         const QString &propertyAddress, const QString &propertyValue);
    void signalReadFailed(quint32 sequenceNumber, const QString &ipAddress,
                          const QString &serialNumber, const QString &propertyName,
                          const QString &propertyAddress, const QString &propertyValue);

private:
    struct Reader
    {
        QObject *context = nullptr;
        ReadAnswerHandler handler;
    };
    void routeAnswer(const ReadAnswer &answer);

    QMutex m_readersLock;
    QMultiHash<QString, Reader> m_readers; // by lower-case address
};

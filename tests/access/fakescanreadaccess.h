#pragma once

#include "scanreadaccess.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QStringList>

#include <atomic>

// A scripted stand-in for the read interface behind the scan: it records
// every request (from any thread), answers discoveries from a table of
// supplies and lights, and answers property reads in one of three ways.
// Answers always leave in the fake's own thread or synchronously inside the
// request, as the real read interface may do.
class FakeScanReadAccess : public ScanReadAccess
{
    Q_OBJECT

public:
    enum class ReadAnswer {
        Manual,      // never answered; the test emits the answers
        Synchronous, // answered inside readProperty, in the caller's thread
        Deferred     // answered from the fake's thread, after the call returns
    };
    struct Supply
    {
        QString address;
        QString serial;
        QString protocolVersion;
        QStringList lights;
    };
    struct Request
    {
        QString address;
        QString serial;
        QString name;
        quint32 sequenceNumber = 0;
    };

    // Property names of every serial: "<serial>:<category>:<n>" for n in
    // 1..namesPerCategory, unless setNames gave a device its own.
    explicit FakeScanReadAccess(int namesPerCategory = 2);

    void setReadAnswer(ReadAnswer answer) { m_readAnswer = answer; }
    void setSupplies(const QList<Supply> &supplies) { m_supplies = supplies; }
    void setNames(const QString &serial, const QString &category, const QStringList &names);
    void setVariantNames(const QString &serial, const QStringList &names);
    // readProperty returns 0 for these property names.
    void setUnsendable(const QSet<QString> &names);
    // discover and the light discoveries return 0 for these addresses ("" is
    // the broadcast).
    void setUndiscoverable(const QSet<QString> &addresses);
    // The value a read of (serial, name) answers with.
    static QString valueOf(const QString &serial, const QString &name);

    QList<Request> requests() const;
    QStringList discoveries() const;
    QStringList portDiscoveries() const;
    int lightDiscoveryTriggerStops() const { return m_triggerStops; }
    // Most requests outstanding at once for one address, and for all.
    int maxOutstandingPerAddress() const { return m_maxPerAddress; }
    int maxAddressesBusy() const { return m_maxAddressesBusy; }
    // Answers request number index of requests() (Manual mode).
    void answer(int index);

    quint32 discover(const QString &address, bool limitedBroadcast) override;
    quint32 discoverPorts(const QString &address) override;
    quint32 discoverLights(const QString &address) override;
    void stopLightDiscoveryTrigger() override { ++m_triggerStops; }
    quint32 blinkScan(const QString &address, quint16 protocolVersion,
                      quint32 sequenceNumber) override;
    quint32 readProperty(const QString &address, const QString &serialNumber,
                         const QString &propertyName) override;
    QStringList getPropertyNames(const QString &serialNumber, const QString &category,
                                 int propertyListId) override;
    QStringList getVariantPropertyNames(const QString &serialNumber, const QString &productCode,
                                        int propertyListId) override;
    QStringList getModelIdPropertyNames(const QString &serialNumber, const QString &modelId,
                                        int propertyListId) override;
    // The schedule a reader adds its margin to (the interface's default
    // unless set).
    void setReadScheduleMs(int milliseconds) { m_readScheduleMs = milliseconds; }
    int readScheduleMs(const QString &, const QString &) override { return m_readScheduleMs; }

private:
    void answerRead(const Request &request);
    bool isUndiscoverable(const QString &address) const;
    void answerLights(quint32 sequenceNumber, const QString &address);
    quint32 nextSequence() { return ++m_sequence; }

    mutable QMutex m_mutex;
    int m_namesPerCategory;
    std::atomic<ReadAnswer> m_readAnswer{ReadAnswer::Deferred};
    std::atomic<int> m_readScheduleMs{kDefaultReadScheduleMs};
    QList<Supply> m_supplies;
    QHash<QString, QStringList> m_names;
    QHash<QString, QStringList> m_variantNames;
    QSet<QString> m_unsendable;
    QSet<QString> m_undiscoverable;
    QList<Request> m_requests;
    QHash<QString, int> m_outstanding;
    QStringList m_discoveries;
    QStringList m_portDiscoveries;
    std::atomic<quint32> m_sequence{1000};
    std::atomic<int> m_triggerStops{0};
    int m_maxPerAddress = 0;
    int m_maxAddressesBusy = 0;
};

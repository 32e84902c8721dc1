#pragma once

#include "vyrexdiscoverportsreply.h"

#include <QObject>
#include <QString>
#include <QStringList>

// What the network scan needs of the read interface: the discovery family,
// property reads and the property-name lists, and the signals that answer
// them. The scan engine and its Ethernet device readers talk to devices only
// through this seam; the process uses the read interface behind it
// (VyrexReadAccess), unit tests a scripted stand-in.
//
// Every operation may be called from any thread. Each request operation
// returns the request's sequence number, 0 when nothing was sent; every
// accepted property read is answered by signalReadReply or signalReadFailed.
class ScanReadAccess : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ScanReadAccess)

public:
    explicit ScanReadAccess(QObject *parent = nullptr) : QObject(parent) {}
    ~ScanReadAccess() override = default;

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
};

/*
 * Adapts the process's read interface to the scan's ScanReadAccess seam. The constructor forwards
 * the interface's answer signals to the seam's signals of the same name over direct connections,
 * so they are re-emitted in the interface's thread and each receiver's own connection decides how
 * they reach it. Requests and property-name lookups are passed through unchanged, and their return
 * values come back as the interface gives them. The file also holds the process-wide constructors
 * of ScanEngineV2 and VyrexEthernetTask, which bind those classes to this seam's instance and to
 * the dictionary and mapper instances.
 */
#include "vyrexreadaccess.h"

#include "devicedictionary.h"
#include "propertymapper.h"
#include "scanenginev2.h"
#include "vyrexethernettask.h"
#include "vyrexreadinterface.h"

VyrexReadAccess::VyrexReadAccess(VyrexReadInterface *readInterface, QObject *parent)
    : ScanReadAccess(parent)
    , m_readInterface(readInterface)
{
    // Direct: the answers leave in the read interface's own thread; each
    // receiver chooses how they reach it.
    connect(m_readInterface, &VyrexReadInterface::signalDiscoverReply, this,
            &ScanReadAccess::signalDiscoverReply, Qt::DirectConnection);
    // The port reply signal is overloaded; qOverload picks the form with a sequence number, an
    // address and an IntToStringMap, and only that form is forwarded.
    connect(m_readInterface,
            qOverload<quint32, const QString &, const IntToStringMap &>(
                &VyrexReadInterface::signalDiscoverPortsReply),
            this, &ScanReadAccess::signalDiscoverPortsReply, Qt::DirectConnection);
    // A lambda because the interface's signal has a seventh quint32 that the seam's signal does
    // not take; that value is dropped.
    connect(m_readInterface, &VyrexReadInterface::signalDiscoverLightsReply, this,
            [this](quint32 sequence, const QString &address, quint8 port, quint32 count,
                   const QString &serial, const QString &name, quint32) {
                Q_EMIT signalDiscoverLightsReply(sequence, address, port, count, serial, name);
            },
            Qt::DirectConnection);
    connect(m_readInterface, &VyrexReadInterface::signalDiscoverLightsComplete, this,
            &ScanReadAccess::signalDiscoverLightsComplete, Qt::DirectConnection);
    connect(m_readInterface, &VyrexReadInterface::signalReadReply, this,
            &ScanReadAccess::signalReadReply, Qt::DirectConnection);
    connect(m_readInterface, &VyrexReadInterface::signalReadFailed, this,
            &ScanReadAccess::signalReadFailed, Qt::DirectConnection);
}

// Built once on the first call and never deleted, so the read interface it wraps stays connected
// for the whole process.
VyrexReadAccess *VyrexReadAccess::instance()
{
    static VyrexReadAccess *access = new VyrexReadAccess(VyrexReadInterface::instance());
    return access;
}

quint32 VyrexReadAccess::discover(const QString &address, bool limitedBroadcast)
{
    return m_readInterface->discover(address, limitedBroadcast);
}

quint32 VyrexReadAccess::discoverPorts(const QString &address)
{
    return m_readInterface->discoverPorts(address);
}

quint32 VyrexReadAccess::discoverLights(const QString &address)
{
    return m_readInterface->discoverLights(address);
}

// Ends the link from the interface's discover reply to its own triggerDiscoverLights, so later
// discover replies no longer start a light discovery by themselves; when no such link exists the
// call does nothing.
void VyrexReadAccess::stopLightDiscoveryTrigger()
{
    disconnect(m_readInterface, &VyrexReadInterface::signalDiscoverReply, m_readInterface,
               &VyrexReadInterface::triggerDiscoverLights);
}

quint32 VyrexReadAccess::blinkScan(const QString &address, quint16 protocolVersion,
                                   quint32 sequenceNumber)
{
    return m_readInterface->blinkScan(address, protocolVersion, sequenceNumber);
}

// The returned number is what the ethernet task compares with the sequence number of each
// forwarded reply or failure to match it to its request.
quint32 VyrexReadAccess::readProperty(const QString &address, const QString &serialNumber,
                                      const QString &propertyName)
{
    return m_readInterface->readProperty(address, serialNumber, propertyName);
}

QStringList VyrexReadAccess::getPropertyNames(const QString &serialNumber,
                                              const QString &category, int propertyListId)
{
    return m_readInterface->getPropertyNames(serialNumber, category, propertyListId);
}

QStringList VyrexReadAccess::getVariantPropertyNames(const QString &serialNumber,
                                                     const QString &productCode,
                                                     int propertyListId)
{
    return m_readInterface->getVariantPropertyNames(serialNumber, productCode, propertyListId);
}

QStringList VyrexReadAccess::getModelIdPropertyNames(const QString &serialNumber,
                                                     const QString &modelId, int propertyListId)
{
    return m_readInterface->getModelIdPropertyNames(serialNumber, modelId, propertyListId);
}

// The ethernet task adds kAnswerMarginMs to this value to bound its wait for an answer to the
// property.
int VyrexReadAccess::readScheduleMs(const QString &serialNumber, const QString &propertyName)
{
    return m_readInterface->readScheduleMs(serialNumber, propertyName);
}

// The scan classes' process-wide forms live here, beside the seam they use,
// so that a build without the read interface still has the classes.

ScanEngineV2::ScanEngineV2(bool limitedBroadcast)
    : ScanEngineV2(limitedBroadcast, VyrexReadAccess::instance(), DeviceDictionary::instance(),
                   PropertyMapper::instance())
{
}

// The process-wide engine always uses limited broadcast; it is built once on the first call and
// never deleted.
ScanEngineV2 *ScanEngineV2::instance()
{
    static ScanEngineV2 *engine = new ScanEngineV2(true);
    return engine;
}

// Delegates with the process's read access and property mapper; the task does not own either.
VyrexEthernetTask::VyrexEthernetTask(const QString &ipAddress, const QStringList &serialNumbers,
                                     const QStringList &categories, int propertyListID)
    : VyrexEthernetTask(VyrexReadAccess::instance(), PropertyMapper::instance(), ipAddress,
                        serialNumbers, categories, propertyListID)
{
}

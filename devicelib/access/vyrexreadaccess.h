#pragma once

#include "scanreadaccess.h"

class VyrexReadInterface;

// The scan's seam over the process's read interface: requests are passed
// through, and the interface's answers are re-emitted (directly, in the
// thread that emitted them) as this object's signals.
class VyrexReadAccess : public ScanReadAccess
{
    Q_OBJECT
    Q_DISABLE_COPY(VyrexReadAccess)

public:
    explicit VyrexReadAccess(VyrexReadInterface *readInterface, QObject *parent = nullptr);

    // The seam over VyrexReadInterface::instance(), created on first use
    // (thread-safe) and never destroyed.
    static VyrexReadAccess *instance();

    quint32 discover(const QString &address, bool limitedBroadcast) override;
    quint32 discoverPorts(const QString &address) override;
    quint32 discoverLights(const QString &address) override;
    void stopLightDiscoveryTrigger() override;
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
    int readScheduleMs(const QString &serialNumber, const QString &propertyName) override;

private:
    VyrexReadInterface *m_readInterface;
};

#pragma once

#include "zvcommandabstract.h"

// "discover-supplies": sends a discovery (to -i, or broadcast) and prints one
// supply record per answering device. The command ends 5 s after the last
// reply; when -i was given and nobody answered, it prints that address as
// OFFLINE and fails.
class ZvCommandDiscoverSupplies : public ZvCommandAbstract
{
    Q_OBJECT

public:
    static constexpr int kExecuteInterval = 5000;

    bool checkOptions() override;
    bool execute() override;
    void disconnectSignals() override;
    void end() override;

private Q_SLOTS:
    void handleDiscoverReply(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                             const QString &macAddress, const QString &vyrexVersion, const QString &universe,
                             const QString &versionString, const QString &idString);

private:
    QString m_requestedAddress;
    QMetaObject::Connection m_discoverConnection;
};

// Splits a device's version string into maker, model and firmware version
// properties (or one "device-string" property when translation is off).
QList<ZvDeviceProperty> versionProperties(const QString &versionString, const QString &translate);

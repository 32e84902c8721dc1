#pragma once

#include "zvcommandabstract.h"

#include <QHash>
#include <QList>

// "discover-lights": finds the lights behind the supply at -i. The read
// interface discovers the supply and then scans its ports; each light with a
// serial number of its own waits in a list until its "DMX Address" has been
// read (one read per supply at a time), then is printed. Lights without serial
// numbers are printed at once under derived serials. The command ends when the
// supply has reported the scan complete and no light is waiting, or 15 s after
// the last reply; lights still waiting then are printed without a DMX address.
class ZvCommandDiscoverFixtures : public ZvCommandAbstract
{
    Q_OBJECT

public:
    static constexpr int kExecuteInterval = 15000;

    bool checkOptions() override;
    bool execute() override;
    void disconnectSignals() override;
    void end() override;

private Q_SLOTS:
    void handleDiscoverReply(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                             const QString &macAddress, const QString &vyrexVersion, const QString &universe,
                             const QString &versionString, const QString &idString);
    void handleDiscoverLightsReply(quint32 sequenceNumber, const QString &ipAddress, quint8 port, quint32 count,
                                   const QString &serialNumber, const QString &deviceName);
    void handleDiscoverLightsComplete(quint32 sequenceNumber, const QString &ipAddress);
    void handleReadReply(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                         const QString &propertyName, const QString &propertyAddress, const QString &propertyValue);
    void handleReadFailed(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                          const QString &propertyName, const QString &propertyAddress, const QString &propertyValue);

private:
    void publishUnnumberedLights(const QString &ipAddress, quint8 port, quint32 count, const QString &deviceName);
    void readNextDmxAddress(const QString &ipAddress);
    // Index of the first waiting light of that address and serial, or -1.
    qsizetype findPending(const QString &ipAddress, const QString &serialNumber) const;
    void endWhenDone();

    QHash<QString, QString> m_supplySerials;
    QList<ZvDeviceRecord> m_pendingLights;
    // The one DMX address read of each supply: the reply of a multi-byte
    // value comes under the last request's number, so the serial counts too.
    struct OutstandingRead
    {
        quint32 sequenceNumber = 0;
        QString serial;
    };
    bool isOutstandingRead(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber) const;
    QHash<QString, OutstandingRead> m_outstandingReads; // by supply address
    bool m_scanComplete = false;
    QList<QMetaObject::Connection> m_connections;
};

// The serial of the index-th unnumbered light on a port ("<supply>-PP-II").
QString unnumberedLightSerial(const QString &supplySerial, quint32 portNumber, quint32 index);

#pragma once

#include "zvcommandabstract.h"

// "ping": asks the read interface to check that device -s (at -i, or by
// broadcast) answers. The answer to this request, whose serial is the number
// of -s (whatever the letter case or leading zeros), prints the device ONLINE
// at once; after 5 s without one,
// a device with an address is printed OFFLINE. No answer fails the command.
class ZvCommandPing : public ZvCommandAbstract
{
    Q_OBJECT

public:
    static constexpr int kExecuteInterval = 5000;

    bool checkOptions() override;
    bool execute() override;
    void disconnectSignals() override;
    void end() override;

private Q_SLOTS:
    void handlePingReply(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber);

private:
    QString m_requestedAddress;
    QString m_requestedSerial;
    quint32 m_sequenceNumber = 0;
    ZvDeviceRecord m_record;
    QMetaObject::Connection m_connection;
};

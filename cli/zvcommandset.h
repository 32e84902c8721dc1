#pragma once

#include "zvcommandabstract.h"

// "set": writes one property, by display name, of the device -s at -i, then
// reads it back (from the new address when the property is the device's own
// IPv4 address) and prints the read-back value, always as JSON. A write that
// is not sent, a read-back that cannot be asked or that fails ends the command
// as failed, without a record.
class ZvCommandSet : public ZvCommandAbstract
{
    Q_OBJECT

public:
    static constexpr int kReadGuardInterval = 10000;

    bool checkOptions() override;
    bool execute() override;
    void disconnectSignals() override;
    void end() override;

private Q_SLOTS:
    void handleReadReply(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                         const QString &propertyName, const QString &propertyAddress, const QString &propertyValue);
    void handleReadFailed(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                          const QString &propertyName, const QString &propertyAddress, const QString &propertyValue);

private:
    QString readBackAddress() const;
    void fail();

    quint32 m_sequenceNumber = 0;
    QList<QMetaObject::Connection> m_connections;
};

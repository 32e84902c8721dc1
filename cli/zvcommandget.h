#pragma once

#include "zvcommandabstract.h"

// "get": reads one property, by display name, of the device -s at -i and
// prints it with what the property map and the device description know about
// it. Only the reply to its own request (by sequence number) counts; a failed
// read prints the device OFFLINE and fails the command.
class ZvCommandGet : public ZvCommandAbstract
{
    Q_OBJECT

public:
    // The read interface ends every read with a reply or a failure after its
    // retries; this only bounds the wait should neither come.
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
    // The reply to this run's read: its sequence number, or, for a value
    // that took a chain of requests (a fixture property of several EEPROM
    // bytes is reported under the last request's number), the same device
    // and property.
    bool isOwnReply(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                    const QString &propertyName) const;
    void finishWithOffline(const QString &ipAddress, const QString &serialNumber);

    quint32 m_sequenceNumber = 0;
    QList<QMetaObject::Connection> m_connections;
};

#pragma once

#include "zvcommandabstract.h"

#include <QByteArray>
#include <QTimer>

// "get-opcode": reads a raw location (EEPROM address, token or RDM parameter
// id) from each serial of -s in turn, one request at a time, and prints the
// value under the opcode as typed. With --translate off the value is printed
// as the device sent it. A serial whose read cannot be requested, fails, or
// gets no answer is skipped and fails the command; the others are still read.
class ZvCommandGetOpcode : public ZvCommandAbstract
{
    Q_OBJECT

public:
    static constexpr quint64 kMaxLocation = 0xFFFF;
    // Bounds each read should the read interface report neither reply nor
    // failure.
    static constexpr int kReadGuardInterval = 10000;

    bool checkOptions() override;
    bool execute() override;
    void disconnectSignals() override;
    void end() override;

    // The raw read's parameter bytes from --value; false for a bad byte list.
    static bool payloadFromValue(const QString &value, QByteArray *payload, QString *error);

private Q_SLOTS:
    void handleReadReply(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                         const QString &propertyName, const QString &propertyAddress, const QString &propertyValue);
    void handleRawReadReply(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                            const QString &propertyAddress, const QString &propertyValue);
    void handleReadFailed(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                          const QString &propertyName, const QString &propertyAddress, const QString &propertyValue);

private:
    void handleValue(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                     const QString &value);
    // Sends the read of the next serial that can be asked; false when none
    // is left.
    bool requestNext();
    void continueOrFinish();
    void onReadGuard();

    quint32 m_opcode = 0;
    QByteArray m_payload;
    quint32 m_sequenceNumber = 0;
    QTimer *m_readGuard = nullptr;
    QList<QMetaObject::Connection> m_connections;
};

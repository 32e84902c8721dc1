/*
 * Implements "get". checkOptions() requires the address, serial and property name. execute()
 * connects to the read interface's reply and failure signals, asks for the property and arms the
 * execute timer. A matching reply publishes an online record with the property and finishes. A
 * matching failure publishes an offline record, marks the command failed and finishes. end()
 * publishes an offline record for the option values and marks the command failed.
 */
#include "zvcommandget.h"

#include "clilog.h"
#include "vyrexreadinterface.h"

bool ZvCommandGet::checkOptions()
{
    const ZvCommandOptions &o = options();
    if (!o.ipAddress.isEmpty() && !o.propertyName.isEmpty() && !o.serialNumber.isEmpty())
        return true;
    warnCommand(QStringLiteral("accepts following options: --ipAddress, --serialNumber, --propertyName."));
    return false;
}

bool ZvCommandGet::execute()
{
    // Connected before the request, so a reply or failure emitted from inside readProperty is not
    // missed.
    m_connections = {
        connect(m_readInterface, &VyrexReadInterface::signalReadReply, this, &ZvCommandGet::handleReadReply),
        connect(m_readInterface, &VyrexReadInterface::signalReadFailed, this, &ZvCommandGet::handleReadFailed),
    };
    const ZvCommandOptions &o = options();
    m_sequenceNumber = m_readInterface->readProperty(o.ipAddress, o.serialNumber, o.propertyName);
    // A zero sequence number means the read could not be sent. Returning false lets the executor
    // log the failure and fail the command.
    if (m_sequenceNumber == 0)
        return false;
    startExecuteTimer(kReadGuardInterval);
    return true;
}

void ZvCommandGet::disconnectSignals()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
}

void ZvCommandGet::end()
{
    qCWarning(lcCli).noquote() << "Command" << ('"' + options().command + '"') << "no answer to the read.";
    ZvDeviceRecord record;
    record.address = options().ipAddress;
    record.serial = options().serialNumber;
    record.setOffline();
    publishRecord(record);
    markFailed();
}

bool ZvCommandGet::isOwnReply(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                              const QString &propertyName) const
{
    // A reply carrying this run's number is accepted outright. One carrying another number still
    // counts when its address and property name equal the options and its serial matches by
    // isSameSerial rather than by text.
    if (sequenceNumber == m_sequenceNumber)
        return true;
    const ZvCommandOptions &o = options();
    return ipAddress == o.ipAddress && propertyName == o.propertyName && isSameSerial(serialNumber, o.serialNumber);
}

void ZvCommandGet::handleReadReply(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                                   const QString &propertyName, const QString &propertyAddress,
                                   const QString &propertyValue)
{
    Q_UNUSED(propertyAddress)
    if (!isOwnReply(sequenceNumber, ipAddress, serialNumber, propertyName))
        return;
    // Stopped before publishing, so the guard cannot fire end() after the result is out.
    stopExecuteTimer();
    ZvDeviceRecord record;
    record.address = ipAddress;
    record.serial = serialNumber;
    record.properties = {buildProperty(serialNumber, propertyName, propertyValue)};
    record.setOnline();
    publishRecord(record);
    Q_EMIT finished();
}

void ZvCommandGet::handleReadFailed(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                                    const QString &propertyName, const QString &propertyAddress,
                                    const QString &propertyValue)
{
    Q_UNUSED(propertyAddress)
    Q_UNUSED(propertyValue)
    if (!isOwnReply(sequenceNumber, ipAddress, serialNumber, propertyName))
        return;
    // The record uses the address and serial the failure reports, not the option values end()
    // uses.
    stopExecuteTimer();
    finishWithOffline(ipAddress, serialNumber);
}

void ZvCommandGet::finishWithOffline(const QString &ipAddress, const QString &serialNumber)
{
    ZvDeviceRecord record;
    record.address = ipAddress;
    record.serial = serialNumber;
    record.setOffline();
    publishRecord(record);
    markFailed();
    Q_EMIT finished();
}

/*
 * Checks that one device answers a ping. execute() arms the timer and sends the request,
 * handlePingReply() prints the matching answer and finishes the command, and end() runs if the
 * timer runs out first.
 */
#include "zvcommandping.h"

#include "vyrexreadinterface.h"

bool ZvCommandPing::checkOptions()
{
    // Only -p and -v are refused; every other option is accepted.
    if (options().propertyName.isEmpty() && options().value.isEmpty())
        return true;
    warnCommand(QStringLiteral("accepts following options: --ipAddress, --serialNumber."));
    return false;
}

bool ZvCommandPing::execute()
{
    startExecuteTimer(kExecuteInterval);
    m_connection = connect(m_readInterface, &VyrexReadInterface::signalPingReply, this,
                           &ZvCommandPing::handlePingReply);
    m_requestedAddress = options().ipAddress;
    m_requestedSerial = options().serialNumber;
    m_sequenceNumber = m_readInterface->ping(options().ipAddress, options().serialNumber);
    // A zero sequence number is taken as a failed request, and the command fails at once.
    if (m_sequenceNumber == 0)
        markFailed();
    return m_sequenceNumber != 0;
}

void ZvCommandPing::disconnectSignals()
{
    disconnect(m_connection);
}

void ZvCommandPing::end()
{
    // Reaching end() always fails the command. A broadcast ping (no -i) has no address to print,
    // so nothing is printed.
    markFailed();
    if (m_requestedAddress.isEmpty())
        return;
    m_record = ZvDeviceRecord();
    m_record.address = m_requestedAddress;
    m_record.serial = m_requestedSerial;
    m_record.type = deviceTypeName(m_requestedSerial);
    m_record.setOffline();
    publishRecord(m_record);
}

void ZvCommandPing::handlePingReply(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber)
{
    if (sequenceNumber != m_sequenceNumber || !isSameSerial(serialNumber, options().serialNumber))
        return;
    // With the address cleared, end() would print no OFFLINE record for a device that did answer.
    m_requestedAddress.clear();
    m_record = ZvDeviceRecord();
    m_record.address = ipAddress;
    m_record.serial = serialNumber;
    m_record.setOnline();
    m_record.type = deviceTypeName(serialNumber);
    publishRecord(m_record);
    stopExecuteTimer();
    Q_EMIT finished();
}

/*
 * Asks the supply at -i for its output ports and prints one record per port from each ports reply;
 * the timer, restarted on every reply, ends the command.
 */
#include "zvcommanddiscoverports.h"

#include "vyrexreadinterface.h"

bool ZvCommandDiscoverPorts::checkOptions()
{
    return true;
}

bool ZvCommandDiscoverPorts::execute()
{
    startExecuteTimer(kExecuteInterval);
    // qOverload selects the signal overload whose ports come as a QMap keyed by port number.
    m_connection = connect(m_readInterface,
                           qOverload<quint32, const QString &, const QMap<quint8, QString> &>(
                               &VyrexReadInterface::signalDiscoverPortsReply),
                           this, &ZvCommandDiscoverPorts::handleDiscoverPortsReply);
    // A zero return from discoverPorts makes execute fail.
    return m_readInterface->discoverPorts(options().ipAddress) != 0;
}

void ZvCommandDiscoverPorts::disconnectSignals()
{
    disconnect(m_connection);
}

void ZvCommandDiscoverPorts::end()
{
}

void ZvCommandDiscoverPorts::handleDiscoverPortsReply(quint32 sequenceNumber, const QString &ipAddress,
                                                      const QMap<quint8, QString> &portTypes)
{
    Q_UNUSED(sequenceNumber)
    restartExecuteTimer();
    // QMap iterates its keys in ascending order.
    for (auto it = portTypes.cbegin(); it != portTypes.cend(); ++it) {
        // A map {1: "A"} yields one record with Port Type "A" and Port Number "1".
        ZvDeviceRecord record;
        record.address = ipAddress;
        record.properties = {ZvDeviceProperty::adHoc(QStringLiteral("Port Type"), it.value()),
                             ZvDeviceProperty::adHoc(QStringLiteral("Port Number"), QString::number(it.key()))};
        record.setOnline();
        publishRecord(record);
    }
}

/*
 * Checks that all four options are present and that the write interface accepts the value before
 * anything is sent. execute then connects the two read signals, writes the property, asks for one
 * read-back and starts a 10 s guard. The reply handler matches the read-back by property name and
 * serial, prints it as a JSON record and finishes. A failed read, or a guard that runs out, marks
 * the command failed. The order is connect, write, read, then timer.
 */
#include "zvcommandset.h"

#include "devicedictionary.h"
#include "propertymapper.h"
#include "vyrexidentifier.h"
#include "vyrexreadinterface.h"
#include "vyrexwriteinterface.h"

namespace {
const QString kIpAddressToken = QStringLiteral("IPV4_IP_ADDRESS");
const QString kJsonFormat = QStringLiteral("json");
} // namespace

bool ZvCommandSet::checkOptions()
{
    const ZvCommandOptions &o = options();
    if (o.ipAddress.isEmpty() || o.serialNumber.isEmpty() || o.propertyName.isEmpty() || o.value.isEmpty()) {
        warnCommand(
            QStringLiteral("accepts following options: --ipAddress, --serialNumber, --propertyName, --value."));
        return false;
    }
    // A value that does not read as the property's kind, or lies outside its
    // range or list, is refused before anything is sent.
    QString accepts;
    // acceptsValue fills `accepts` with a description of the values the property takes, and the
    // refusal message quotes it.
    if (!m_writeInterface->acceptsValue(o.serialNumber, o.propertyName, o.value, &accepts)) {
        warnCommand(QStringLiteral("refuses the value \"%1\" for \"%2\": it accepts %3.")
                        .arg(o.value, o.propertyName, accepts));
        return false;
    }
    return true;
}

bool ZvCommandSet::execute()
{
    // These two connections are kept in m_connections so that disconnectSignals removes exactly
    // them and nothing else of the shared read interface.
    m_connections = {
        connect(m_readInterface, &VyrexReadInterface::signalReadReply, this, &ZvCommandSet::handleReadReply),
        connect(m_readInterface, &VyrexReadInterface::signalReadFailed, this, &ZvCommandSet::handleReadFailed),
    };
    const ZvCommandOptions &o = options();
    // An unsent write marks the command failed and returns false. No read-back is asked and
    // finished() is not emitted on this path.
    if (!m_writeInterface->writeProperty(o.ipAddress, o.serialNumber, o.propertyName, o.value)) {
        markFailed();
        return false;
    }
    m_sequenceNumber = m_readInterface->readProperty(readBackAddress(), o.serialNumber, o.propertyName);
    // A sequence number of 0 means the read-back was not asked. The command then ends at once,
    // with finished() emitted before execute returns.
    if (m_sequenceNumber == 0) {
        warnCommand(QStringLiteral("failed."));
        markFailed();
        Q_EMIT finished();
        return true;
    }
    // From here, only a read reply, a read failure or end() closes the command.
    startExecuteTimer(kReadGuardInterval);
    return true;
}

QString ZvCommandSet::readBackAddress() const
{
    const ZvCommandOptions &o = options();
    const quint64 serial = serialNumberFromString(o.serialNumber);
    // The candidates are the token names of this serial's device together with those of all its
    // variants. The mapper picks among them the token behind the display name given in
    // --propertyName.
    const QStringList candidates =
        m_deviceDictionary->getTokenNames(serial) + m_deviceDictionary->getAllVariantTokenNames(serial);
    const QString token = m_propertyMapper->getTokenName(o.propertyName, candidates);
    // When the written property is the device's IPv4 address, the device answers from its new
    // address, so the read-back goes to the --value text instead of -i.
    return token == kIpAddressToken ? o.value : o.ipAddress;
}

void ZvCommandSet::disconnectSignals()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
}

void ZvCommandSet::end()
{
    // Reached with no reply or failure having stopped the guard. It records the failure but emits
    // no finished() itself.
    warnCommand(QStringLiteral("failed: no answer to the read-back."));
    markFailed();
}

void ZvCommandSet::handleReadReply(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                                   const QString &propertyName, const QString &propertyAddress,
                                   const QString &propertyValue)
{
    Q_UNUSED(ipAddress)
    Q_UNUSED(propertyAddress)
    const ZvCommandOptions &o = options();
    // A reply is matched by property name and by serial compared with isSameSerial, never by
    // sequence number. A reply from an equivalent serial spelling is therefore accepted.
    if (propertyName != o.propertyName || !isSameSerial(serialNumber, o.serialNumber))
        return;
    Q_UNUSED(sequenceNumber) // a multi-byte value comes under the chain's last number
    stopExecuteTimer();
    ZvDeviceRecord record;
    // The record carries the -i address and the serial as typed in -s. Only the property is built
    // from the serial that the device answered with.
    record.address = o.ipAddress;
    record.serial = o.serialNumber;
    record.properties = {buildProperty(serialNumber, propertyName, propertyValue)};
    record.setOnline();
    publishRecordAs(record, kJsonFormat);
    Q_EMIT finished();
}

void ZvCommandSet::handleReadFailed(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                                    const QString &propertyName, const QString &propertyAddress,
                                    const QString &propertyValue)
{
    Q_UNUSED(ipAddress)
    Q_UNUSED(propertyAddress)
    Q_UNUSED(propertyValue)
    if (sequenceNumber != m_sequenceNumber
        && (propertyName != options().propertyName || !isSameSerial(serialNumber, options().serialNumber))) {
        return;
    }
    stopExecuteTimer();
    fail();
}

void ZvCommandSet::fail()
{
    warnCommand(QStringLiteral("failed."));
    markFailed();
    Q_EMIT finished();
}

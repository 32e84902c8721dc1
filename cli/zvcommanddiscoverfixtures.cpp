/*
 * Discovers the lights behind one supply through the read interface and prints one "fixture"
 * record per light. Discovery replies give each supply address its serial. Light replies either
 * print unnumbered lights at once, under serials derived from that supply serial, or queue
 * numbered lights in m_pendingLights. Once the scan completes, the queue is drained one "DMX
 * Address" read per supply at a time, and each reply or failure prints its light and starts the
 * next read. The command finishes itself when the scan is complete, nothing waits and no read is
 * outstanding; otherwise the timer ends it and end prints whatever still waits.
 */
#include "zvcommanddiscoverfixtures.h"

#include "vyrexreadinterface.h"

namespace {
const QString kUnnumberedSerial = QStringLiteral("00000000");
const QString kDmxAddress = QStringLiteral("DMX Address");
constexpr int kSerialFieldWidth = 2;
} // namespace

// Port and index are padded to at least two digits: supply "S1", port 2 and index 3 give
// "S1-02-03", while index 100 gives "S1-02-100".
QString unnumberedLightSerial(const QString &supplySerial, quint32 portNumber, quint32 index)
{
    return QStringLiteral("%1-%2-%3")
        .arg(supplySerial)
        .arg(portNumber, kSerialFieldWidth, 10, QLatin1Char('0'))
        .arg(index, kSerialFieldWidth, 10, QLatin1Char('0'));
}

bool ZvCommandDiscoverFixtures::checkOptions()
{
    // The light scan needs an address; without -i the command warns and refuses to run.
    if (!options().ipAddress.isEmpty())
        return true;
    warnCommand(QStringLiteral("accepts following options: --ipAddress."));
    return false;
}

bool ZvCommandDiscoverFixtures::execute()
{
    VyrexReadInterface *read = m_readInterface;
    // Every connection is made before discoverLights is called and is kept for disconnectSignals.
    m_connections = {
        connect(read, &VyrexReadInterface::signalDiscoverReply, this,
                &ZvCommandDiscoverFixtures::handleDiscoverReply),
        connect(read, &VyrexReadInterface::signalDiscoverLightsReply, this,
                &ZvCommandDiscoverFixtures::handleDiscoverLightsReply),
        connect(read, &VyrexReadInterface::signalDiscoverLightsComplete, this,
                &ZvCommandDiscoverFixtures::handleDiscoverLightsComplete),
        connect(read, &VyrexReadInterface::signalReadReply, this, &ZvCommandDiscoverFixtures::handleReadReply),
        connect(read, &VyrexReadInterface::signalReadFailed, this, &ZvCommandDiscoverFixtures::handleReadFailed),
    };
    startExecuteTimer(kExecuteInterval);
    // A zero return from discoverLights makes execute fail.
    return m_readInterface->discoverLights(options().ipAddress) != 0;
}

void ZvCommandDiscoverFixtures::disconnectSignals()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
}

void ZvCommandDiscoverFixtures::end()
{
    // Lights whose DMX address never came are still printed, without it.
    const QList<ZvDeviceRecord> waiting = std::exchange(m_pendingLights, {});
    // The list was emptied before printing, so a second call to end prints nothing again.
    for (const ZvDeviceRecord &record : waiting)
        publishRecord(record);
}

void ZvCommandDiscoverFixtures::handleDiscoverReply(quint32 sequenceNumber, const QString &ipAddress,
                                                    const QString &serialNumber, const QString &macAddress,
                                                    const QString &vyrexVersion, const QString &universe,
                                                    const QString &versionString, const QString &idString)
{
    Q_UNUSED(sequenceNumber)
    Q_UNUSED(macAddress)
    Q_UNUSED(vyrexVersion)
    Q_UNUSED(universe)
    Q_UNUSED(versionString)
    Q_UNUSED(idString)
    if (ipAddress.isEmpty() || serialNumber.isEmpty())
        return;
    // Only a reply with both an address and a serial restarts the timer and is kept; a later reply
    // from the same address replaces that address's serial.
    restartExecuteTimer();
    m_supplySerials.insert(ipAddress, serialNumber);
}

void ZvCommandDiscoverFixtures::handleDiscoverLightsReply(quint32 sequenceNumber, const QString &ipAddress,
                                                          quint8 port, quint32 count, const QString &serialNumber,
                                                          const QString &deviceName)
{
    Q_UNUSED(sequenceNumber)
    restartExecuteTimer();
    // A light reporting kUnnumberedSerial is expanded into per-light serials only when its
    // supply's serial is known; otherwise it waits in the queue like a numbered light, under that
    // shared serial.
    if (serialNumber == kUnnumberedSerial && m_supplySerials.contains(ipAddress)) {
        publishUnnumberedLights(ipAddress, port, count, deviceName);
        return;
    }
    // A numbered light is not printed yet; it waits until its DMX address is read or the command
    // ends.
    ZvDeviceRecord record;
    record.name = deviceName;
    record.address = ipAddress;
    record.serial = serialNumber;
    record.type = QStringLiteral("fixture");
    record.setOnline();
    record.checkValidValues();
    m_pendingLights.append(record);
}

void ZvCommandDiscoverFixtures::publishUnnumberedLights(const QString &ipAddress, quint8 port, quint32 count,
                                                        const QString &deviceName)
{
    // The reported port is zero-based and the printed one is one-based, so port 0 becomes port
    // number 1.
    const quint32 portNumber = quint32(port) + 1;
    const QString supplySerial = m_supplySerials.value(ipAddress);
    // Indices run from 1 to count, so a count of 0 prints nothing. These lights never get a DMX
    // read.
    for (quint32 index = 1; index <= count; ++index) {
        ZvDeviceRecord record;
        record.name = deviceName;
        record.address = ipAddress;
        record.serial = unnumberedLightSerial(supplySerial, portNumber, index);
        record.type = QStringLiteral("fixture");
        record.properties = {ZvDeviceProperty::adHoc(QStringLiteral("portIndex"), QString::number(portNumber)),
                             ZvDeviceProperty::adHoc(QStringLiteral("nodeCount"), QStringLiteral("1"))};
        record.setOnline();
        publishRecord(record);
    }
}

void ZvCommandDiscoverFixtures::handleDiscoverLightsComplete(quint32 sequenceNumber, const QString &ipAddress)
{
    Q_UNUSED(sequenceNumber)
    m_scanComplete = true;
    // Reads start only now. If no light of this address waits, endWhenDone finishes the command
    // right here.
    readNextDmxAddress(ipAddress);
    endWhenDone();
}

void ZvCommandDiscoverFixtures::readNextDmxAddress(const QString &ipAddress)
{
    // Only one read runs per supply; while one is outstanding for this address, the next read
    // starts from its reply.
    if (m_outstandingReads.contains(ipAddress))
        return;
    // i advances only past lights of other addresses, because takeAt shifts the next light into
    // place.
    for (qsizetype i = 0; i < m_pendingLights.size();) {
        const ZvDeviceRecord &record = m_pendingLights.at(i);
        if (record.address != ipAddress) {
            ++i;
            continue;
        }
        const quint32 sequence = m_readInterface->readProperty(ipAddress, record.serial, kDmxAddress);
        // On a zero sequence the light is printed at once, without a DMX address, and the next
        // light of the address is tried.
        if (sequence != 0) {
            m_outstandingReads.insert(ipAddress, OutstandingRead{sequence, record.serial});
            return;
        }
        publishRecord(m_pendingLights.takeAt(i));
    }
}

bool ZvCommandDiscoverFixtures::isOutstandingRead(quint32 sequenceNumber, const QString &ipAddress,
                                                  const QString &serialNumber) const
{
    // A reply from a supply with no outstanding read is ignored.
    const auto read = m_outstandingReads.constFind(ipAddress);
    if (read == m_outstandingReads.cend())
        return false;
    return read->sequenceNumber == sequenceNumber || isSameSerial(read->serial, serialNumber);
}

qsizetype ZvCommandDiscoverFixtures::findPending(const QString &ipAddress, const QString &serialNumber) const
{
    for (qsizetype i = 0; i < m_pendingLights.size(); ++i) {
        const ZvDeviceRecord &record = m_pendingLights.at(i);
        if (record.address == ipAddress && isSameSerial(record.serial, serialNumber))
            return i;
    }
    return -1;
}

void ZvCommandDiscoverFixtures::handleReadReply(quint32 sequenceNumber, const QString &ipAddress,
                                                const QString &serialNumber, const QString &propertyName,
                                                const QString &propertyAddress, const QString &propertyValue)
{
    Q_UNUSED(propertyAddress)
    if (!isOutstandingRead(sequenceNumber, ipAddress, serialNumber))
        return;
    // The read slot is freed before readNextDmxAddress, so the next light of this supply can be
    // asked.
    m_outstandingReads.remove(ipAddress);
    restartExecuteTimer();
    // If no waiting light matches, nothing is printed, but the next read still starts.
    const qsizetype index = findPending(ipAddress, serialNumber);
    if (index >= 0) {
        ZvDeviceRecord record = m_pendingLights.takeAt(index);
        record.properties.append(buildProperty(serialNumber, propertyName, propertyValue));
        publishRecord(record);
    }
    readNextDmxAddress(ipAddress);
    endWhenDone();
}

void ZvCommandDiscoverFixtures::handleReadFailed(quint32 sequenceNumber, const QString &ipAddress,
                                                 const QString &serialNumber, const QString &propertyName,
                                                 const QString &propertyAddress, const QString &propertyValue)
{
    Q_UNUSED(propertyName)
    Q_UNUSED(propertyAddress)
    Q_UNUSED(propertyValue)
    if (!isOutstandingRead(sequenceNumber, ipAddress, serialNumber))
        return;
    // A failed read prints its light without a DMX address, then moves on just as a reply does.
    m_outstandingReads.remove(ipAddress);
    restartExecuteTimer();
    const qsizetype index = findPending(ipAddress, serialNumber);
    if (index >= 0)
        publishRecord(m_pendingLights.takeAt(index));
    readNextDmxAddress(ipAddress);
    endWhenDone();
}

void ZvCommandDiscoverFixtures::endWhenDone()
{
    // All three must hold, so a complete scan with a read still in flight keeps running until that
    // read is settled or the timer ends it.
    if (!m_scanComplete || !m_pendingLights.isEmpty() || !m_outstandingReads.isEmpty())
        return;
    stopExecuteTimer();
    Q_EMIT finished();
}

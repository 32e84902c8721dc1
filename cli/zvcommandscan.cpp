/*
 * Runs a device scan and prints one record per supply and fixture found. Records gather in
 * m_scanResults keyed by serial, and m_supplySerials maps each supply's address to its serial.
 * With -i and -s both given, execute() pings that one device and handlePingReply() has the engine
 * read it; otherwise the engine scans everything. Fixtures are printed when their read ends and
 * the rest when the scan ends. CorvoInterface then discovers DALI devices into the emptied map
 * until it finishes. Most handlers restart the execute timer, so end() fires only after a quiet
 * interval.
 */
#include "zvcommandscan.h"

#include "clilog.h"
#include "corvointerface.h"
#include "scanenginev2.h"
#include "vyrexidentifier.h"
#include "vyrexreadinterface.h"
#include "zvcommanddiscoverfixtures.h"

#include <QDebug>

namespace {
const QString kAllScanId = QStringLiteral("all");
// A light reply carries this serial when the light has no number of its own; such a light gets a
// serial derived from its supply.
const QString kUnnumberedSerial = QStringLiteral("00000000");
const QString kSupplyType = QStringLiteral("supply");
const QString kFixtureType = QStringLiteral("fixture");
const QString kModelDescription = QStringLiteral("Device Model Description");
const QString kCorvoPropertyType = QStringLiteral("None");
const QString kCorvoPropertyCategory = QStringLiteral("information");
// This property list id is passed to both scan() and readDevices().
constexpr int kReadPropertyListId = 0;
} // namespace

ZvCommandScan::ZvCommandScan() = default;

// The engine joins its reader threads when it is destroyed.
ZvCommandScan::~ZvCommandScan() = default;

bool ZvCommandScan::checkOptions()
{
    // Every combination of options is accepted.
    return true;
}

bool ZvCommandScan::isOneDeviceMode() const
{
    // With only one of -i and -s given, the whole scan runs, filtered by -s if it was given.
    return !options().ipAddress.isEmpty() && !options().serialNumber.isEmpty();
}

// Replies carry serials as upper-case hexadecimal without leading zeros, so
// a typed "00120001" names the device that answers "120001".
bool ZvCommandScan::passesSerialFilter(const QString &serialNumber) const
{
    const QString &wanted = options().serialNumber;
    // An empty -s lets every serial through.
    return wanted.isEmpty() || wanted == serialNumber || isSameSerial(wanted, serialNumber);
}

bool ZvCommandScan::execute()
{
    // The command hears each read reply before the engine's readers do, so a
    // device's last property is recorded before its end is reported.
    connectReadInterface();
    // The engine is created on each execute() and destroyed in disconnectSignals().
    m_scanEngine = std::make_unique<ScanEngineV2>(true);
    // The Corvo interface is a child of this command.
    m_corvoInterface = new CorvoInterface(this);
    connectEngine();
    connectCorvo();
    // The timer starts before any request, so a scan that never answers still ends through end().
    startExecuteTimer(kExecuteInterval);

    if (!isOneDeviceMode()) {
        m_scanEngine->setScanId(kAllScanId);
        m_scanEngine->scan(options().categories, kReadPropertyListId);
        return true;
    }
    // The scan id is the typed address, which handleScanFailed() compares to recognise failures of
    // this scan.
    m_scanEngine->setScanId(options().ipAddress);
    // The device is asked for under the standard form of the serial typed
    // ("00007A5130000011" becomes "7A51:30000011"); a text that is no serial
    // number stays as typed and the ping refuses it.
    const quint64 typedSerial = serialNumberFromString(options().serialNumber);
    ZvDeviceRecord requested;
    requested.address = options().ipAddress;
    requested.serial = typedSerial != 0 ? serialNumberToString(typedSerial) : options().serialNumber;
    // The requested device is stored OFFLINE first, so it is printed OFFLINE if it never answers
    // before end().
    requested.setOffline();
    requested.checkValidValues();
    m_scanResults.insert(requested.serial, requested);
    // A zero sequence number means the ping was refused. The stored OFFLINE record is then printed
    // at once, with its type, and the command fails.
    if (m_readInterface->ping(options().ipAddress, requested.serial) != 0)
        return true;
    stopExecuteTimer();
    const QList<ZvDeviceRecord> records = m_scanResults.values();
    for (ZvDeviceRecord record : records) {
        record.type = deviceTypeName(record.serial);
        Q_EMIT publish(record.toText(options().format));
    }
    m_scanResults.clear();
    markFailed();
    return false;
}

QMap<QString, ZvDeviceRecord>::iterator ZvCommandScan::findResult(const QString &serialNumber)
{
    // The exact key is tried first; the linear isSameSerial() pass runs only when the stored form
    // differs from the one asked for.
    const auto exact = m_scanResults.find(serialNumber);
    if (exact != m_scanResults.end())
        return exact;
    for (auto it = m_scanResults.begin(); it != m_scanResults.end(); ++it) {
        if (isSameSerial(it.key(), serialNumber))
            return it;
    }
    return m_scanResults.end();
}

void ZvCommandScan::connectReadInterface()
{
    VyrexReadInterface *read = m_readInterface;
    // Every connection made here and in connectEngine() and connectCorvo() is kept in
    // m_connections, so disconnectSignals() can break exactly these. qOverload picks the overload
    // of signalDiscoverPortsReply that carries the port map.
    m_connections << connect(read, &VyrexReadInterface::signalDiscoverReply, this,
                             &ZvCommandScan::handleDiscoverReply)
                  << connect(read,
                             qOverload<quint32, const QString &, const IntToStringMap &>(
                                 &VyrexReadInterface::signalDiscoverPortsReply),
                             this, &ZvCommandScan::handleDiscoverPortsReply)
                  << connect(read, &VyrexReadInterface::signalDiscoverLightsReply, this,
                             &ZvCommandScan::handleDiscoverLightsReply)
                  << connect(read, &VyrexReadInterface::signalReadReply, this,
                             &ZvCommandScan::handleReadReply)
                  << connect(read, &VyrexReadInterface::signalReadFailed, this,
                             &ZvCommandScan::handleReadFailed)
                  << connect(read, &VyrexReadInterface::signalPingReply, this,
                             &ZvCommandScan::handlePingReply);
}

// Queued: an engine event is handled after the engine's current step.
void ZvCommandScan::connectEngine()
{
    ScanEngineV2 *engine = m_scanEngine.get();
    m_connections << connect(engine, &ScanEngineV2::signalReadDeviceEnd, this,
                             &ZvCommandScan::handleReadDeviceEnd, Qt::QueuedConnection)
                  << connect(engine, &ScanEngineV2::signalPropertyReadFailed, this,
                             &ZvCommandScan::handlePropertyReadFailed, Qt::QueuedConnection)
                  << connect(engine, qOverload<const QString &>(&ScanEngineV2::signalScanComplete),
                             this, &ZvCommandScan::handleScanEnd, Qt::QueuedConnection)
                  << connect(engine, qOverload<const QString &>(&ScanEngineV2::signalScanFailed),
                             this, &ZvCommandScan::handleScanFailed, Qt::QueuedConnection)
                  << connect(engine, &ScanEngineV2::signalLog, this, &ZvCommandScan::handleLog,
                             Qt::QueuedConnection);
}

void ZvCommandScan::connectCorvo()
{
    CorvoInterface *corvo = m_corvoInterface.data();
    m_connections << connect(corvo, &CorvoInterface::signalDiscoveredDaliDevice, this,
                             &ZvCommandScan::handleDiscoveredDaliDevice)
                  << connect(corvo, &CorvoInterface::signalDriverDiscovered, this,
                             &ZvCommandScan::handleDriverDiscovered)
                  << connect(corvo, &CorvoInterface::signalReadDriverStatus, this,
                             &ZvCommandScan::handleDriverStatus)
                  << connect(corvo, &CorvoInterface::finished, this,
                             &ZvCommandScan::handleCorvoFinished);
}

void ZvCommandScan::disconnectSignals()
{
    m_scanResults.clear();
    m_supplySerials.clear();
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    // The engine is reset last, so its connections are already broken when its destructor joins
    // the reader threads.
    m_scanEngine.reset();
}

// The execute timer ran out: the scan did not complete.
void ZvCommandScan::end()
{
    // executeInterval() is the whole quiet time, because handlers restart the timer on each piece
    // of progress.
    qCWarning(lcCli).noquote() << "[ERROR] The scan did not complete: no progress for" << executeInterval() << "ms.";
    markFailed();
    // After failing, everything still collected is printed, including supplies and fixtures whose
    // read never ended.
    publishAllResults();
}

// ---------------------------------------------------------------------------
// Printing

void ZvCommandScan::publishWithType(ZvDeviceRecord record)
{
    // A type already set by a discover reply, such as supply or fixture, is kept.
    if (record.type.isEmpty())
        record.type = deviceTypeName(record.serial);
    publishRecord(std::move(record));
}

void ZvCommandScan::publishAllResults()
{
    // The map is emptied before printing, so a later call prints none of these records again.
    const QMap<QString, ZvDeviceRecord> records = std::exchange(m_scanResults, {});
    for (const ZvDeviceRecord &record : records)
        publishWithType(record);
}

void ZvCommandScan::publishUnnumberedLights(const QString &ipAddress, quint8 port, quint32 count,
                                            const QString &deviceName)
{
    // Ports arrive counted from 0 but are printed from 1. For example, port 0 with count 3 gives
    // lights 1 to 3 on port 1, each with a serial built from the supply serial, port 1 and its
    // index.
    const quint32 portNumber = quint32(port) + 1;
    const QString supplySerial = m_supplySerials.value(ipAddress);
    for (quint32 index = 1; index <= count; ++index) {
        ZvDeviceRecord record;
        record.name = deviceName;
        record.address = ipAddress;
        record.serial = unnumberedLightSerial(supplySerial, portNumber, index);
        record.type = kFixtureType;
        record.properties = {
            ZvDeviceProperty::adHoc(QStringLiteral("portIndex"), QString::number(portNumber)),
            ZvDeviceProperty::adHoc(QStringLiteral("nodeCount"), QStringLiteral("1"))};
        record.setOnline();
        // These lights are printed at once and never stored, so publishAllResults() never prints
        // them.
        publishRecord(record);
    }
}

// ---------------------------------------------------------------------------
// Scan phase

void ZvCommandScan::handlePingReply(quint32 sequenceNumber, const QString &ipAddress,
                                    const QString &serialNumber)
{
    Q_UNUSED(sequenceNumber)
    if (!isOneDeviceMode() || m_scanResults.isEmpty())
        return; // a ping of another part of the program
    // QMap::first() is the lowest key. The reply must match that record's address, and its serial
    // as isSameSerial() compares them.
    ZvDeviceRecord record = m_scanResults.first();
    if (record.address != ipAddress || !isSameSerial(record.serial, serialNumber))
        return;
    restartExecuteTimer();
    // From here on the device is known by the serial it answers with,
    // whatever form was typed: its replies and its record then agree.
    m_scanResults.remove(record.serial);
    record.serial = serialNumber;
    record.setOnline();
    // Recording the device as the supply serial of its address lets unnumbered lights at that
    // address be numbered after it.
    m_supplySerials.insert(record.address, record.serial);
    m_scanResults.insert(record.serial, record);
    QStringList categories = options().categories;
    // An empty category list becomes one empty category, so readDevices() gets one entry instead
    // of none.
    if (categories.isEmpty())
        categories.append(QString());
    m_scanEngine->readDevices({{options().ipAddress, record.serial}}, categories, kReadPropertyListId);
}

void ZvCommandScan::handleDiscoverReply(quint32 sequenceNumber, const QString &ipAddress,
                                        const QString &serialNumber, const QString &macAddress,
                                        const QString &vyrexVersion, const QString &universe,
                                        const QString &versionString, const QString &idString)
{
    Q_UNUSED(sequenceNumber)
    Q_UNUSED(macAddress)
    Q_UNUSED(vyrexVersion)
    Q_UNUSED(universe)
    restartExecuteTimer();
    // The timer was restarted before this filter, so replies from devices outside -s still count
    // as progress.
    if (!passesSerialFilter(serialNumber) || isDizeduvDevice(versionString))
        return;
    ZvDeviceRecord record;
    record.name = idString;
    record.address = ipAddress;
    record.serial = serialNumber;
    record.type = kSupplyType;
    record.setOnline();
    // The supply serial of the address is updated on every accepted reply. An existing record
    // under this serial keeps its name and properties; only a new serial adds a record.
    m_supplySerials.insert(ipAddress, serialNumber);
    if (!m_scanResults.contains(serialNumber))
        m_scanResults.insert(serialNumber, record);
}

void ZvCommandScan::handleDiscoverPortsReply(quint32 sequenceNumber, const QString &ipAddress,
                                             const QMap<quint8, QString> &portTypes)
{
    // A port reply only counts as progress.
    Q_UNUSED(sequenceNumber)
    Q_UNUSED(ipAddress)
    Q_UNUSED(portTypes)
    restartExecuteTimer();
}

void ZvCommandScan::handleDiscoverLightsReply(quint32 sequenceNumber, const QString &ipAddress,
                                              quint8 port, quint32 count,
                                              const QString &serialNumber,
                                              const QString &deviceName)
{
    Q_UNUSED(sequenceNumber)
    restartExecuteTimer();
    if (!passesSerialFilter(serialNumber))
        return;
    // An unnumbered light whose supply is unknown falls through and is stored under "00000000",
    // where each such light replaces the previous one.
    if (serialNumber == kUnnumberedSerial && m_supplySerials.contains(ipAddress)) {
        publishUnnumberedLights(ipAddress, port, count, deviceName);
        return;
    }
    ZvDeviceRecord record;
    record.name = deviceName;
    record.address = ipAddress;
    record.serial = serialNumber;
    record.type = kFixtureType;
    record.setOnline();
    record.checkValidValues();
    m_scanResults.insert(serialNumber, record);
}

void ZvCommandScan::handleReadReply(quint32 sequenceNumber, const QString &ipAddress,
                                    const QString &serialNumber, const QString &propertyName,
                                    const QString &propertyAddress, const QString &propertyValue)
{
    Q_UNUSED(sequenceNumber)
    Q_UNUSED(ipAddress)
    Q_UNUSED(propertyAddress)
    restartExecuteTimer();
    const auto found = findResult(serialNumber);
    if (found == m_scanResults.end() || propertyName.isEmpty())
        return;
    ZvDeviceRecord &record = *found;
    // A name is taken from the model description, compared without regard to letter case, only
    // when the record has none.
    if (record.name.isEmpty() && propertyName.compare(kModelDescription, Qt::CaseInsensitive) == 0)
        record.name = propertyValue;
    for (const ZvDeviceProperty &property : std::as_const(record.properties)) {
        if (property.name == propertyName)
            return; // the first value wins
    }
    record.properties.append(buildProperty(serialNumber, propertyName, propertyValue));
}

void ZvCommandScan::handleReadFailed(quint32 sequenceNumber, const QString &ipAddress,
                                     const QString &serialNumber, const QString &propertyName,
                                     const QString &propertyAddress,
                                     const QString &propertyValue)
{
    // A failed read only counts as progress; it does not fail the command here.
    Q_UNUSED(sequenceNumber)
    Q_UNUSED(ipAddress)
    Q_UNUSED(serialNumber)
    Q_UNUSED(propertyName)
    Q_UNUSED(propertyAddress)
    Q_UNUSED(propertyValue)
    restartExecuteTimer();
}

// Lights are printed as soon as they are read; supplies wait for the end of
// the scan.
void ZvCommandScan::handlePropertyReadFailed(const QString &serialNumber, const QString &propertyName)
{
    restartExecuteTimer();
    // Failures for serials that were not collected are ignored. For a collected serial the command
    // fails, but the scan goes on and the record is still printed.
    if (findResult(serialNumber) == m_scanResults.end())
        return;
    qCWarning(lcCli).noquote() << "[ERROR] Property" << ('"' + propertyName + '"') << "of serial" << serialNumber
                         << "could not be read.";
    markFailed();
}

void ZvCommandScan::handleReadDeviceEnd(const QString &serialNumber)
{
    restartExecuteTimer();
    const auto found = findResult(serialNumber);
    if (found == m_scanResults.end())
        return;
    // A record of another type stays in the map, now with its type filled in.
    if (found->type.isEmpty())
        found->type = deviceTypeName(serialNumber);
    if (found->type != kFixtureType)
        return;
    publishRecord(*found);
    // Erasing the fixture keeps publishAllResults() from printing it a second time.
    m_scanResults.erase(found);
}

void ZvCommandScan::handleScanEnd(const QString &scanId)
{
    Q_UNUSED(scanId)
    restartExecuteTimer();
    // Printing empties the map, so from here on it holds only Corvo devices; the timer keeps
    // running through the Corvo phase.
    publishAllResults();
    qCDebug(lcCli) << "Discovering corvo....";
    m_corvoInterface->start(true);
}

// The scan of this command failed: what was collected is still printed
// before the command ends.
void ZvCommandScan::handleScanFailed(const QString &scanId)
{
    restartExecuteTimer();
    // Worked case: with only -i given the scan id is "all", so neither allMode nor ownScan holds;
    // the failure is ignored and end() ends the command when the timer runs out. With no options,
    // or with -i and -s where -i equals the scan id, the command fails now.
    const bool allMode = options().ipAddress.isEmpty() && options().serialNumber.isEmpty();
    const bool ownScan = !options().ipAddress.isEmpty() && options().ipAddress == scanId;
    if (!allMode && !ownScan)
        return; // the execute timer ends the command
    markFailed();
    publishAllResults();
    stopExecuteTimer();
    Q_EMIT finished();
}

void ZvCommandScan::handleLog(const QString &line)
{
    qCDebug(lcCli) << "Scan engine:" << line;
}

// ---------------------------------------------------------------------------
// Corvo phase

ZvDeviceProperty ZvCommandScan::corvoProperty(const QString &name, const QString &value)
{
    ZvDeviceProperty property;
    property.access = kCorvoPropertyAccess;
    property.name = name;
    property.value = value;
    property.type = kCorvoPropertyType;
    property.category = kCorvoPropertyCategory;
    return property;
}

void ZvCommandScan::appendCorvoProperties(ZvDeviceRecord &record,
                                          const QHash<QString, QString> &properties)
{
    // QHash iteration order is unspecified, so the order of these properties may differ between
    // runs.
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        record.properties.append(corvoProperty(it.key(), it.value()));
}

void ZvCommandScan::handleDiscoveredDaliDevice(const QString &ip, const QString &port,
                                               const QString &name, const QString &serial,
                                               const QHash<QString, QString> &properties)
{
    Q_UNUSED(port)
    if (!passesSerialFilter(serial))
        return;
    // The filter ran first, so unlike a discover reply, a filtered-out DALI device does not
    // restart the timer.
    qCDebug(lcCli) << "handleDiscoveredDaliDevice " << ip << serial;
    restartExecuteTimer();
    ZvDeviceRecord record;
    record.name = name;
    record.address = ip;
    record.serial = serial;
    record.type = kSupplyType;
    record.setOnline();
    record.properties.append(ZvDeviceProperty::adHoc(QStringLiteral("type"), QStringLiteral("DALI")));
    appendCorvoProperties(record, properties);
    m_supplySerials.insert(ip, serial);
    // insert() replaces any earlier record under the same serial.
    m_scanResults.insert(serial, record);
}

void ZvCommandScan::handleDriverDiscovered(const QString &ip, const QString &name,
                                           uchar shortAddress, const QString &serial)
{
    Q_UNUSED(shortAddress)
    if (!passesSerialFilter(serial))
        return;
    qCDebug(lcCli) << "handleDriverDiscovered " << ip << name << serial;
    restartExecuteTimer();
    ZvDeviceRecord record;
    record.name = name;
    record.address = ip;
    record.serial = serial;
    record.type = kFixtureType;
    record.setOnline();
    // Driver records are printed by publishAllResults(), from handleCorvoFinished() or end().
    m_scanResults.insert(serial, record);
}

void ZvCommandScan::handleDriverStatus(const QString &ip, const QString &serial,
                                       const QHash<QString, QString> &properties)
{
    qCDebug(lcCli) << "handleDriverStatus " << ip << serial;
    restartExecuteTimer();
    // The lookup is exact only, unlike findResult(): a status for a serial not stored in exactly
    // this form is dropped.
    const auto found = m_scanResults.find(serial);
    if (found != m_scanResults.end())
        appendCorvoProperties(*found, properties);
}

void ZvCommandScan::handleCorvoFinished()
{
    qCDebug(lcCli) << "handleCorvoFinished....";
    // The command ends here without being marked failed, unless an earlier step marked it.
    publishAllResults();
    stopExecuteTimer();
    Q_EMIT finished();
}

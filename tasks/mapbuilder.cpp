/*
 * Builds and maintains the map model from what the network bus reports: discovered supplies and
 * their ports, network and USB fixtures, property read replies, and read and write ends. It also
 * starts the device-control tasks that discover, read and write those devices. Each object handed
 * over by a task signal is either passed to the model or deleted here. New lights get unique uids,
 * start channels derived from their supply's properties, and places to the right of that supply's
 * lights; multi-node fixtures are rebuilt or readdressed when their counts or addresses change.
 * Keypad supplies are mirrored both ways with SystemConfiguration, and
 * m_applyingKeypadConfiguration stops the two directions from overwriting each other.
 */
#include "mapbuilder.h"

#include "comm.h"
#include "datasupply.h"
#include "devicedictionary.h"
#include "keypadaddress.h"
#include "light.h"
#include "mapmodel.h"
#include "modelconstants.h"
#include "networkactivity.h"
#include "propertymapper.h"
#include "propertynames.h"
#include "systemconfiguration.h"
#include "taskslog.h"
#include "vyrexidentifier.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopedValueRollback>
#include <QThread>

#include <algorithm>

namespace {

using Task = DeviceControlTask;

// Key under which USB devices are grouped in an address table; startUsbThenNetwork splits this key
// off into a task of its own.
const QString kUsbDeviceKey = DeviceControlTask::kUsbDeviceKey;

// Supply properties the start-channel rules read.
const QString kConnectedLedChemistry = QStringLiteral("Connected LED Chemistry");
// Connected chemistries for which a four-in-out Didezo Zovu supply spaces its lights four channels
// apart instead of three.
const QString kRgbw = QStringLiteral("RGBW");
const QString kRgba = QStringLiteral("RGBA");
// A fixture reply under this name renames the fixture and also each of its further nodes.
const QString kDeviceModelDescription = QStringLiteral("Device Model Description");
// Divided by Pixel Cell Count in wantedNodes; a fixture without this property counts as one pixel.
const QString kPhysicalPixelCount = QStringLiteral("Physical Pixel Count");

// Keypad properties of the keypad's supply.
const QString kVyrexUniverse = QStringLiteral("VYREX_UNIVERSE");
const QString kLightsPerPort = QStringLiteral("Vyrex Output Lights per Port");
const QString kPanelMode = QStringLiteral("Panel Mode");
const QString kStartUpShow = QStringLiteral("Start Up Show");
const QString kKalveraTonalockProfile = QStringLiteral("Kalvera Tonalock Profile");
const QString kSoundOnKeypress = QStringLiteral("Sound on Keypress");
const QString kNightMode = QStringLiteral("Night Mode");
const QString kPanelLockout = QStringLiteral("Panel Lockout");
const QString kProximitySensor = QStringLiteral("Proximity Sensor");
const QString kNetworkMode = QStringLiteral("Network Mode");
const QString kUnicastIpAddress = QStringLiteral("Unicast IP Address");
// Network Mode values; any text other than Unicast turns unicast off in applyKeypadConfiguration.
const QString kUnicast = QStringLiteral("Unicast");
const QString kBroadcast = QStringLiteral("Broadcast");
// The panel mode whose buttons 5 and 6 are the brightness keys.
constexpr quint32 kBrightnessPanelMode = 2;
// Buttons 1 to 4 follow the scene flags, while buttons 5 and 6 are set on their own according to
// the panel mode.
constexpr int kKeypadButtons = 6;

// The categories a discovered USB fixture is read with.
const QStringList kUsbFixtureCategories = {QStringLiteral("address"), QStringLiteral("output"),
                                           QStringLiteral("settings"), QStringLiteral("information"),
                                           QStringLiteral("statistics")};

// Start-channel offsets wrap at this value, so an underflowed or huge address stays below 65536.
constexpr quint32 kChannelModulo = 65536;
// Placeholder lights report their channels three per light; the rules rescale this to the real
// layout, e.g. reported channel 9 with four channels per light gives 9/3*4 = 12.
constexpr quint32 kChannelsPerPlaceholderLight = 3;

QString flagText(bool on)
{
    // Boolean keypad properties are written as the texts "1" and "0".
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// The supply's property read as an unsigned decimal; 0 when it is no number.
quint32 unsignedValue(const QString &text)
{
    // toUInt also yields 0 for negative or overflowing text; the DMX-address rule depends on 0 - 1
    // wrapping around.
    return text.toUInt();
}

// A keypad property of the supply as the device value the settings hold.
quint32 keypadValue(DataSupply *supply, const QString &name)
{
    // The supply's shown text is mapped to its device value and then read as unsigned; a mapped
    // value that is not a number gives 0.
    return PropertyMapper::instance()->toDeviceValue(name, supply->getProperty(name)).toUInt();
}

QString displayValue(const QString &name, int value)
{
    // The reverse of keypadValue: a settings number turned into the text the supply shows.
    return PropertyMapper::instance()->toDisplayValue(name, QString::number(value));
}

// An address table of whole devices: every address with an empty serial list.
QHash<QString, QStringList> tableOf(const QStringList &addresses)
{
    QHash<QString, QStringList> table;
    // Repeated addresses collapse into one key.
    for (const QString &address : addresses)
        table.insert(address, {});
    return table;
}

// An address table of (address, serial text) pairs, serials in pair order.
QHash<QString, QStringList> tableOf(const QList<QPair<QString, QString>> &devices)
{
    QHash<QString, QStringList> table;
    for (const auto &pair : devices)
        table[pair.first].append(pair.second);
    return table;
}

// A read reports the keypad's unicast target address as the keypad's number
// of it ("83886090" is 10.0.0.5, "0" none); the settings keep, show and send
// it dotted, so the number is turned into its address here. A text that is
// neither leaves the settings' address as it was only when the settings
// already held this keypad's configuration (`ownSettings`); an address they
// kept for another keypad is dropped, never shown nor sent as this one's.
void takeUnicastAddress(SystemConfiguration *settings, const QString &value, bool ownSettings,
                        const QString &keypadAddress)
{
    const std::optional<QString> address = KeypadAddress::unicastText(value);
    if (address) {
        settings->setDMXUnicastIpAddress(*address, false);
        return;
    }
    // Keeping the earlier address here means a bad read does not wipe out a target that is known
    // to be good.
    if (ownSettings) {
        qCWarning(lcTasks).noquote() << QStringLiteral("Keypad unicast address \"%1\" is no IPv4 address; the "
                                                       "keypad settings keep \"%2\"")
                                            .arg(value, settings->dmxUnicastIpAddress());
        return;
    }
    qCWarning(lcTasks).noquote() << QStringLiteral("Keypad unicast address \"%1\" is no IPv4 address; the keypad "
                                                   "settings hold no unicast address for keypad %2")
                                        .arg(value, keypadAddress);
    settings->setDMXUnicastIpAddress(QString(), false);
}

// The ifconfig document sent after a keypad write. A keypad in Unicast
// whose unicast address is not known is sent none (the document would carry
// 0, with save_settings), so it keeps the target it has.
QString keypadIfconfigText(const SystemConfiguration *settings, const QString &keypadAddress)
{
    QJsonObject document = settings->ifconfigJson(false);
    if (settings->dmxUnicast() && settings->dmxUnicastIpAddress().isEmpty()) {
        qCWarning(lcTasks).noquote() << QStringLiteral("Keypad %1 is in Unicast with no known unicast address; its "
                                                       "ifconfig is sent without one")
                                            .arg(keypadAddress);
        document.remove(QStringLiteral("dmx_unicast_ip"));
    }
    // The compact JSON text makes up one document for Comm::sendIfconfigDocuments.
    return QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact));
}

} // namespace

// Without an explicit bus, discovery events come from the process-wide NetworkActivity.
MapBuilder::MapBuilder()
    : MapBuilder(NetworkActivity::instance())
{
}

// A null bus leaves the discovery signals unconnected, but the settings connection below is still
// made.
MapBuilder::MapBuilder(NetworkActivity *bus)
    : m_bus(bus)
{
    connectBus();
    // Settings edits are copied back into the keypad supply's properties; see
    // handleKalveraConfigurationChanged.
    connect(SystemConfiguration::instance(), &SystemConfiguration::configurationChanged, this,
            &MapBuilder::handleKalveraConfigurationChanged);
}

MapBuilder::~MapBuilder() = default;

void MapBuilder::connectBus()
{
    if (!m_bus)
        return;
    connect(m_bus, &NetworkActivity::signalDiscoveredNVU, this, &MapBuilder::handleDiscoveredNVU);
    connect(m_bus, &NetworkActivity::signalDiscoveredNVUPorts, this, &MapBuilder::handleDiscoveredNVUPorts);
    connect(m_bus, &NetworkActivity::signalDiscoveredFixtures, this, &MapBuilder::handleDiscoveredFixtures);
    connect(m_bus, &NetworkActivity::signalDiscoveredUSBFixtures, this, &MapBuilder::handleDiscoveredUSBFixtures);
    connect(m_bus, &NetworkActivity::signalReadReply, this, &MapBuilder::handleQueryResult);
    connect(m_bus, &NetworkActivity::signalUSBReadReply, this, &MapBuilder::handleUSBReadReply);
}

void MapBuilder::setMapModel(MapModel *model)
{
    m_mapModel = model;
}

void MapBuilder::setTaskStarter(TaskStarter starter)
{
    // Once a starter is set, startTask calls it instead of the bus.
    m_taskStarter = std::move(starter);
}

void MapBuilder::checkAdopted(QObject *object) const
{
    // The tasks move what they hand over to this thread before emitting; an
    // object still living on a task thread would be touched across threads.
    Q_ASSERT_X(object->thread() == thread(), "MapBuilder", "handed-over object lives on another thread");
    // Q_ASSERT_X does nothing in release builds, and this keeps the parameter from being reported
    // as unused.
    Q_UNUSED(object);
}

// ------------------------------------------------------------------ supplies

void MapBuilder::handleDiscoveredNVU(DataSupply *c)
{
    if (!c)
        return;
    checkAdopted(c);
    // With no model there is nowhere to keep the supply, so the handed-over object is deleted.
    if (!m_mapModel) {
        delete c;
        return;
    }
    // Every discovered supply takes the next order key, even one that is then dropped, so keys
    // follow the order of discovery.
    c->setOrderKey(qint64(m_orderKey++));
    if (!m_addSupplies) {
        delete c;
        return;
    }
    // A true return means the model now holds c; a false return is handled below as a rediscovery,
    // and c is deleted.
    if (m_mapModel->addDataSupply(c)) {
        if (DeviceDictionary::isKeypadSerialNumber(c->getSerialNumber())) {
            // A newly added keypad becomes Comm's target, and light output is switched off.
            Comm::instance()->setKeypadAddress(c->getIpAddress());
            Q_EMIT signalToggleLightOutput(false);
        }
        return;
    }
    // Rediscovered: the known supply takes the version string; every live
    // task re-emits a supply it saw, so the copy is released here. A known
    // Vyrex supply at protocol version 0 (a map file may hold it) sends no
    // light data on its plain ports: it takes the version its device reports,
    // unless that is 0 as well. An sACN or Art-Net output keeps version 0,
    // the version whose frame carries its ports as sACN or Art-Net data.
    if (DataSupply *known = m_mapModel->getDataSupply(c->getUid())) {
        known->setVersionString(c->getVersionString());
        if (isSilencedVyrexSupply(known))
            known->setVersion(c->getVersion());
    }
    // Only the version values are taken from the copy; it is then freed, and listeners are told
    // the map changed.
    delete c;
    Q_EMIT signalMapModelChange(QString());
}

bool MapBuilder::isSilencedVyrexSupply(const DataSupply *supply)
{
    // True only for a supply in Vyrex unicast or broadcast mode, still at kNoVyrexVersion, that is
    // not an sACN or Art-Net output.
    const int mode = supply->getMode();
    return (mode == ModelConstants::kModeVyrexUnicast || mode == ModelConstants::kModeVyrexBroadcast)
        && supply->getVersion() == ModelConstants::kNoVyrexVersion && !supply->isSacnOrArtNetOutput();
}

void MapBuilder::handleDiscoveredNVUPorts(const QString &ipAddress, const QMap<quint8, quint8> &portTypes)
{
    if (!m_mapModel)
        return;
    DataSupply *supply = m_mapModel->findDataSupplyByIp(ipAddress);
    if (!supply)
        return;
    const int count = int(portTypes.size());
    if (count != supply->getPortCount())
        supply->setPortCount(count);
    // The map is ordered by port number, so index 0 gets the lowest port: {3:a, 1:b} gives index 0
    // = port 1 of type b and index 1 = port 3 of type a.
    int index = 0;
    for (auto it = portTypes.constBegin(); it != portTypes.constEnd(); ++it, ++index) {
        supply->setPortNumber(index, it.key());
        supply->setPortType(index, it.value());
    }
    // The index table is rebuilt once, after all numbers and types are in place.
    supply->buildPortIndexTable();
}

// ------------------------------------------------------------------ lights

void MapBuilder::applyStartChannelRules(DataSupply *supply, Light *light) const
{
    using namespace PropertyNames;
    const QStringList names = supply->getPropertyNames();
    const auto has = [&names](const QString &name) { return names.contains(name); };
    const auto channel = [light] { return quint32(light->getChannel()); };

    // The rules run in this order and each one rereads the channel, so they build on each other:
    // scaling by layout, doubling for 16-bit, then adding the DMX-address and base-light offsets.
    if (has(kDidezoZovuMode)) {
        const QString mode = supply->getProperty(kDidezoZovuMode);
        light->setProperty(kDidezoZovuMode, mode);
        const QString connected = supply->getProperty(kConnectedLedChemistry);
        // e.g. reported channel 6 on a four-in-out RGBW supply becomes 6/3*4 = 8.
        if (mode == kFourInOut && (!has(kConnectedLedChemistry) || connected == kRgbw || connected == kRgba))
            light->setChannel(int(channel() / kChannelsPerPlaceholderLight * 4));
    } else if (has(kLedChemistry)) {
        const QString chemistry = supply->getProperty(kLedChemistry);
        light->setProperty(kLedChemistry, chemistry);
        light->setTonalockProfileId(
            int(DeviceDictionary::instance()->getTonalockProfileId(supply->getSerialNumber(), chemistry)));
        // Scales by the light's own channel count, e.g. channel 6 with five channels per light
        // gives 10.
        light->setChannel(int(channel() / kChannelsPerPlaceholderLight * quint32(light->getChannelCount())));
    }
    if (has(kResolution)) {
        const QString resolution = supply->getProperty(kResolution);
        light->setProperty(kResolution, resolution);
        if (resolution == kSixteenBit)
            light->setChannel(int(channel() * 2));
    }
    if (has(kDmxAddress)) {
        // An address of 0 or no number adds 65535: the light lands beyond any
        // output buffer, as the supply would place it.
        const quint32 offset = (unsignedValue(supply->getProperty(kDmxAddress)) - 1) % kChannelModulo;
        light->setChannel(int(channel() + offset));
    }
    if (has(kBaseLightNumber)) {
        // e.g. Base Light Number 4 adds 12, three channels per light.
        const quint32 offset = (unsignedValue(supply->getProperty(kBaseLightNumber)) * 3) % kChannelModulo;
        light->setChannel(int(channel() + offset));
    }
    // Written last, so this value wins over an LED Chemistry value copied above, although the
    // channel was already scaled by then.
    if (has(kConnectedLedChemistry))
        light->setProperty(kLedChemistry, supply->getProperty(kConnectedLedChemistry));
}

bool MapBuilder::adoptLights(DataSupply *supply, const QList<Light *> &lights) const
{
    // Every non-null light is checked first; with no supply, all lights are deleted and false
    // tells the caller to stop.
    for (Light *light : lights) {
        if (light)
            checkAdopted(light);
    }
    if (supply)
        return true;
    qDeleteAll(lights);
    return false;
}

void MapBuilder::adoptLight(DataSupply *supply, Light *light)
{
    const quint64 uid = light->getUid();
    // Read before addLight, so a light the supply already listed stays in its list even when the
    // model refuses it.
    const bool listed = supply->getLightUids().contains(uid);
    supply->addLight(uid);
    if (m_addLights && m_mapModel->addLight(light))
        return;
    // Not loaded: a light discovered again, or one whose uid another light
    // holds. The supply keeps only the lights it listed before, so that it
    // never names a light of another supply.
    if (m_addLights && !listed)
        supply->removeLight(uid);
    delete light;
}

void MapBuilder::handleDiscoveredFixtures(const QString &ipAddress, const QList<Light *> &lights)
{
    DataSupply *supply = m_mapModel ? m_mapModel->findDataSupplyByIp(ipAddress) : nullptr;
    if (!adoptLights(supply, lights))
        return;
    const quint64 supplyUid = supply->getUid();
    for (Light *light : lights) {
        if (!light)
            continue;
        bool renumbered = false;
        // Uids below kPlaceholderUidLimit are local to the supply; shifting the supply uid left by
        // kPlaceholderShift and adding the local uid makes them unique, and only these lights get
        // the start-channel rules.
        if (light->getUid() < kPlaceholderUidLimit) {
            const quint64 uid = (supplyUid << kPlaceholderShift) + light->getUid();
            light->setUid(uid);
            light->setSerialNumber(uid);
            renumbered = true;
            applyStartChannelRules(supply, light);
        }
        // The position is taken before adoptLight, so each light lands one spacing to the right of
        // the ones added before it.
        light->setPosition(nextLightPosition(supplyUid));
        light->setDataSupplyUid(supplyUid);
        // Saved because adoptLight may delete the light.
        const quint64 uid = light->getUid();
        adoptLight(supply, light);
        // Renumbered lights are reported only while lights are being added.
        if (m_addLights && renumbered)
            Q_EMIT signalDeviceStateChanged(uid, kStateRenumbered);
    }
    // The supply rebuilds its light array before its next frame: adding a
    // light marked it out of date.
}

void MapBuilder::handleDiscoveredUSBFixtures(quint64 uid, quint8 port, const QList<Light *> &lights)
{
    DataSupply *supply = m_mapModel ? m_mapModel->getDataSupply(uid) : nullptr;
    if (!adoptLights(supply, lights))
        return;
    // Pairs of light uid text and serial text; one read task then covers all the lights found on
    // this port.
    QList<QPair<QString, QString>> pairs;
    for (Light *light : lights) {
        if (!light)
            continue;
        light->setPosition(nextLightPosition(uid));
        light->setDataSupplyUid(uid);
        light->setPortNumber(port);
        // Collected before adoptLight, which may delete the light.
        pairs.append({QString::number(light->getUid()), light->getSerialNumberText()});
        adoptLight(supply, light);
    }
    if (!pairs.isEmpty())
        readUsbFixtures(pairs, kUsbFixtureCategories, 0);
}

// ------------------------------------------------------------------ replies

void MapBuilder::handleQueryResult(const QString &ipAddress, const QString &serialNumber,
                                   const QString &propertyName, const QString &propertyValue)
{
    if (!m_mapModel)
        return;
    // The serial is tried first as a supply uid and then as a fixture serial.
    const quint64 uid = serialNumberFromString(serialNumber);
    if (DataSupply *supply = m_mapModel->getDataSupply(uid)) {
        // True only the first time a supply learns its Resolution or Didezo Zovu Mode; later
        // changes do not readdress nodes.
        const bool firstChannelLayout = !supply->hasProperty(propertyName)
            && (PropertyNames::sameName(propertyName, PropertyNames::kResolution)
                || PropertyNames::sameName(propertyName, PropertyNames::kDidezoZovuMode));
        supply->setProperty(propertyName, propertyValue);
        if (firstChannelLayout)
            readdressKeptNodes(supply);
        Q_EMIT signalDeviceStateChanged(uid, kStatePropertyStored);
        Q_EMIT signalMapModelChange(ipAddress);
        return;
    }
    // The model keeps an index by serial number: one look-up per reply, also
    // with 15,000 lights.
    Light *first = m_mapModel->findLightBySerialNumber(uid);
    if (!first)
        return;
    const bool rename = propertyName == kDeviceModelDescription;
    const bool address = PropertyNames::sameName(propertyName, PropertyNames::kDmxAddress);
    // For a multi-node fixture each further node k gets the value too; a DMX address becomes base
    // + channel count * k, e.g. base 1 with four channels gives nodes 5 and 9.
    if (first->hasProperty(PropertyNames::kPixelCellCount)) {
        const qint64 base = propertyValue.toLongLong();
        const QList<Light *> nodes = m_mapModel->getLightNodes(first);
        for (qsizetype k = 1; k <= nodes.size(); ++k) {
            Light *node = nodes.at(k - 1);
            const QString value =
                address ? QString::number(base + qint64(first->getChannelCount()) * k) : propertyValue;
            if (rename)
                node->setName(value);
            node->setProperty(propertyName, value);
            if (address)
                node->setAddressReported(true);
        }
    }
    if (rename)
        first->setName(propertyValue);
    first->setProperty(propertyName, propertyValue);
    // The fixture's own address: a supply setting first read after it does
    // not move the light (DataSupply::setProperty).
    if (address)
        first->setAddressReported(true);
    Q_EMIT signalDeviceStateChanged(first->getUid(), kStatePropertyStored);
    Q_EMIT signalMapModelChange(ipAddress);
}

void MapBuilder::handleUSBReadReply(quint64 uid, const QString &name, const QString &value)
{
    qCDebug(lcTasks).noquote() << "handleUSBReadReply -> " << name << value;
    if (!m_mapModel)
        return;
    // USB replies update supplies only; a uid that matches no supply is ignored.
    if (DataSupply *supply = m_mapModel->getDataSupply(uid)) {
        supply->setProperty(name, value);
        Q_EMIT signalMapModelChange(QString::number(uid));
    }
}

// ------------------------------------------------------------------ read and write ends

void MapBuilder::handleDeviceReadEnd(const QString &serialNumber, int deviceState)
{
    if (!m_mapModel)
        return;
    const quint64 uid = serialNumberFromString(serialNumber);
    // Supplies are handled here; any other serial is treated as a fixture.
    if (DataSupply *supply = m_mapModel->getDataSupply(uid)) {
        // A keypad that answered nothing was not read: its read end already
        // queued the HTTP read-back, and it is not asked again.
        if (DeviceDictionary::isKeypadSerialNumber(uid) && deviceState != NetworkActivity::kDeviceNotRead) {
            // A keypad read ends with the HTTP read-back and reports kStateReadEnded instead of
            // the task's own state.
            readKeypadBack(supply);
            Q_EMIT signalDeviceStateChanged(supply->getSerialNumber(), kStateReadEnded);
        } else {
            Q_EMIT signalDeviceStateChanged(uid, deviceState);
        }
        return;
    }
    handleLightEnd(uid, deviceState);
}

void MapBuilder::handleDeviceWriteEnd(const QString &serialNumber, int deviceState)
{
    if (!m_mapModel)
        return;
    const quint64 uid = serialNumberFromString(serialNumber);
    if (DataSupply *supply = m_mapModel->getDataSupply(uid)) {
        Q_EMIT signalDeviceStateChanged(uid, deviceState);
        // After a keypad write, the supply's new values are copied into the settings and sent on
        // to the keypad.
        if (DeviceDictionary::isKeypadSerialNumber(uid))
            applyKeypadConfiguration(supply);
        return;
    }
    handleLightEnd(uid, deviceState);
}

void MapBuilder::handleLightEnd(quint64 serial, int deviceState)
{
    Light *first = m_mapModel->findLightBySerialNumber(serial);
    if (!first)
        return;
    // A multi-node fixture has its nodes recounted and readdressed before its end is reported.
    if (first->hasProperty(PropertyNames::kPixelCellCount))
        refreshNodes(first);
    Q_EMIT signalDeviceStateChanged(first->getUid(), deviceState);
}

// ------------------------------------------------------------------ multi-node fixtures

void MapBuilder::refreshNodes(Light *first)
{
    const QList<Light *> nodes = m_mapModel->getLightNodes(first);
    // wanted counts the first node too; a different count deletes and recreates the further nodes,
    // while an equal count refreshes them in place.
    const int wanted = wantedNodes(first);
    if (wanted != nodes.size() + 1) {
        rebuildNodes(first, nodes, wanted);
        return;
    }
    for (qsizetype k = 1; k <= nodes.size(); ++k) {
        Light *node = nodes.at(k - 1);
        node->copyPropertiesFrom(first);
        addressNode(first, node, int(k));
        Q_EMIT signalDeviceStateChanged(node->getUid(), kStateRenumbered);
    }
}

// A supply's first resolution or channel mode leaves a fixture that reported
// its address in place (DataSupply::setProperty) but may change its channel
// count; the further nodes of such a multi-node fixture, addressed from the
// first node's channels, take the addresses that follow them again.
void MapBuilder::readdressKeptNodes(const DataSupply *supply)
{
    for (Light *first : supply->getLights()) {
        // Only first nodes (those with a null node id) that reported their own address and have
        // pixel cells.
        if (!first->getNodeId().isNull() || !first->isAddressReported()
            || !first->hasProperty(PropertyNames::kPixelCellCount))
            continue;
        const QList<Light *> nodes = m_mapModel->getLightNodes(first);
        for (qsizetype k = 1; k <= nodes.size(); ++k)
            addressNode(first, nodes.at(k - 1), int(k));
    }
}

void MapBuilder::addressNode(const Light *first, Light *node, int k)
{
    // The k-th further node follows the first node's channels, and its
    // address is the fixture's own when the first node's is.
    node->setProperty(PropertyNames::kDmxAddress,
                      QString::number(first->getChannel() + first->getChannelCount() * k + 1));
    node->setAddressReported(first->isAddressReported());
}

int MapBuilder::wantedNodes(const Light *first) const
{
    const int cells = first->getProperty(PropertyNames::kPixelCellCount).toInt();
    const int pixels = first->hasProperty(kPhysicalPixelCount) ? first->getProperty(kPhysicalPixelCount).toInt() : 1;
    // A cell count below 1, which includes a missing property or one that is not a number, gives
    // one node; otherwise the result is truncated, e.g. 10 pixels in 3-pixel cells gives 3.
    const int wanted = cells >= 1 ? pixels / cells : 1;
    // A channel count below 1 is treated as 1, so the division never divides by zero.
    const int maxNodes = kMaxNodeChannels / std::max(first->getChannelCount(), 1);
    if (wanted <= maxNodes)
        return wanted;
    qCWarning(lcTasks).noquote() << QStringLiteral("Fixture %1 \"%2\" asks for %3 nodes (Physical Pixel Count %4, "
                                                   "Pixel Cell Count %5); one port holds %6: kept as one node")
                                        .arg(first->getSerialNumberText(), first->getName())
                                        .arg(wanted)
                                        .arg(pixels)
                                        .arg(cells)
                                        .arg(maxNodes);
    return 1;
}

void MapBuilder::rebuildNodes(Light *first, const QList<Light *> &nodes, int wanted)
{
    const quint64 supplyUid = first->getDataSupplyUid();
    // The x of each removed node, so closeGaps can pull the lights to its right leftwards.
    QList<double> removedX;
    removedX.reserve(nodes.size());
    for (Light *node : nodes) {
        removedX.append(node->getPosition().x);
        m_mapModel->deleteLight(node->getUid());
    }
    closeGaps(supplyUid, removedX);
    // Looked up again after the deletions; if it is null, the new nodes are still added to the
    // model but not listed in any supply.
    DataSupply *supply = m_mapModel->getDataSupply(supplyUid);
    LightPosition p = first->getPosition();
    // Every light of the supply from the first new node's place rightwards
    // makes room for all new nodes at once, as one shift per node would.
    if (wanted > 1) {
        LightPosition from = p;
        from.x += kLightSpacing;
        // e.g. wanted 3 moves every light from p.x + spacing onwards two spacings to the right.
        shiftLights(supplyUid, from, kLightSpacing * (wanted - 1));
    }
    QList<quint64> created;
    // Nodes 1 to wanted-1 are created, since the first light is itself node 0.
    for (int i = 1; i < wanted; ++i) {
        auto *node = new Light();
        node->copyFrom(first);
        node->setDataSupplyUid(supplyUid);
        node->setUid(m_mapModel->generateUid());
        node->assignNewNodeId();
        addressNode(first, node, i);
        p.x += kLightSpacing;
        node->setPosition(p);
        if (supply)
            supply->addLight(node->getUid());
        // Saved because a node the model refuses is deleted.
        const quint64 uid = node->getUid();
        if (m_mapModel->addLight(node))
            created.append(uid);
        else
            delete node;
    }
    // Reported after all nodes are in, so listeners see the complete set.
    for (const quint64 uid : std::as_const(created))
        Q_EMIT signalDeviceStateChanged(uid, kStateRenumbered);
}

// ------------------------------------------------------------------ placing lights

LightPosition MapBuilder::findLightsEdgePosition(const QList<Light *> &lights, bool rightmost)
{
    LightPosition edge;
    // An empty list gives a default position; otherwise x is the leftmost or rightmost x and y is
    // always the greatest y.
    if (lights.isEmpty())
        return edge;
    edge.x = lights.first()->getPosition().x;
    edge.y = lights.first()->getPosition().y;
    for (const Light *light : lights) {
        const LightPosition p = light->getPosition();
        edge.x = rightmost ? std::max(edge.x, p.x) : std::min(edge.x, p.x);
        edge.y = std::max(edge.y, p.y);
    }
    return edge;
}

LightPosition MapBuilder::nextLightPosition(quint64 supplyUid) const
{
    if (!m_mapModel)
        return LightPosition();
    if (DataSupply *supply = m_mapModel->getDataSupply(supplyUid)) {
        const QList<Light *> lights = supply->getLights();
        if (!lights.isEmpty()) {
            LightPosition p = findLightsEdgePosition(lights, true);
            p.x += kLightSpacing;
            return p;
        }
    }
    // With no lights on the supply, a new row starts at the map's leftmost x, one spacing beyond
    // the greatest y.
    LightPosition p = findLightsEdgePosition(m_mapModel->getLights().values(), false);
    p.y += kLightSpacing;
    return p;
}

void MapBuilder::shiftLights(quint64 supplyUid, const LightPosition &position, double step)
{
    DataSupply *supply = m_mapModel ? m_mapModel->getDataSupply(supplyUid) : nullptr;
    if (!supply)
        return;
    for (Light *light : supply->getLights()) {
        LightPosition p = light->getPosition();
        // Lights at or to the right of the position move; a negative step moves them left.
        if (p.x >= position.x) {
            p.x += step;
            light->setPosition(p);
        }
    }
}

void MapBuilder::closeGaps(quint64 supplyUid, QList<double> removedX)
{
    DataSupply *supply = m_mapModel ? m_mapModel->getDataSupply(supplyUid) : nullptr;
    if (!supply || removedX.isEmpty())
        return;
    // Sorting lets upper_bound count the removed positions at or left of each light, e.g. two
    // removed nodes to its left move a light two spacings left.
    std::sort(removedX.begin(), removedX.end());
    for (Light *light : supply->getLights()) {
        LightPosition p = light->getPosition();
        const auto removedLeft = std::upper_bound(removedX.cbegin(), removedX.cend(), p.x) - removedX.cbegin();
        if (removedLeft > 0) {
            p.x -= kLightSpacing * double(removedLeft);
            light->setPosition(p);
        }
    }
}

void MapBuilder::shiftLightsRight(quint64 supplyUid, const LightPosition &position)
{
    shiftLights(supplyUid, position, kLightSpacing);
}

void MapBuilder::shiftLightsLeft(quint64 supplyUid, const LightPosition &position)
{
    shiftLights(supplyUid, position, -kLightSpacing);
}

// ------------------------------------------------------------------ keypad

void MapBuilder::readKeypadBack(DataSupply *supply)
{
    Comm *comm = Comm::instance();
    // The requests are queued on Comm in this order: the active scene is saved before all scenes
    // are read and restored afterwards, with delays in between.
    comm->setKeypadAddress(supply->getIpAddress());
    comm->requestIfconfig();
    comm->requestStatus();
    comm->requestAmbient();
    comm->requestSupport();
    comm->queueDelay(kKeypadReadDelayMs);
    comm->queueSaveActiveScene();
    comm->requestAllScenes();
    comm->queueDelay(kKeypadReadDelayMs);
    comm->queueRestoreActiveScene();
}

void MapBuilder::applyKeypadConfiguration(DataSupply *supply)
{
    if (!supply)
        return;
    // Setting the address below announces a change of the settings; the
    // supply holds what was just written, and that must not be overwritten
    // by the settings' old values before it is read here.
    const QScopedValueRollback<bool> guard(m_applyingKeypadConfiguration, true);
    SystemConfiguration *settings = SystemConfiguration::instance();
    Comm *comm = Comm::instance();
    const QString address = supply->getIpAddress();
    // Computed before setIpAddress, so it tells whether the settings already held this keypad
    // before the write.
    const bool ownSettings = settings->holdsKeypad(address);
    comm->setKeypadAddress(address);
    settings->setName(supply->getName(), false);
    settings->setIpAddress(address);

    settings->setUniverse(int(keypadValue(supply, kVyrexUniverse)), false);
    settings->setVyrexMode(int(keypadValue(supply, PropertyNames::kProtocolVersion)), false);
    settings->setLightsPerPort(int(keypadValue(supply, kLightsPerPort)), false);
    const quint32 buttonMode = keypadValue(supply, kPanelMode);
    const int startupButton = int(keypadValue(supply, kStartUpShow));
    settings->setStartupButton(startupButton, false);
    settings->setFixtureClass(int(keypadValue(supply, kKalveraTonalockProfile)), false);
    const bool sound = keypadValue(supply, kSoundOnKeypress) != 0;
    settings->setBuzzerState(sound, false);
    const bool night = keypadValue(supply, kNightMode) != 0;
    settings->setNightLightEnabled(night, false);
    settings->setLockOutCheckBoxState(keypadValue(supply, kPanelLockout) != 0, false);
    const bool proximity = keypadValue(supply, kProximitySensor) != 0;
    settings->setProximitySensorState(proximity, false);

    // Captured before takeUnicastAddress, which may change both values.
    const bool wasUnicast = settings->dmxUnicast();
    const QString oldUnicastAddress = settings->dmxUnicastIpAddress();
    const QString mode = supply->getProperty(kNetworkMode);
    settings->setDMXUnicast(mode == kUnicast, false);
    takeUnicastAddress(settings, supply->getProperty(kUnicastIpAddress), ownSettings, address);
    // A wait is signalled when the keypad turns to unicast or its unicast address changed, e.g.
    // broadcast to unicast at the same address still waits.
    const bool wait = (!wasUnicast && mode == kUnicast) || settings->dmxUnicastIpAddress() != oldUnicastAddress;

    // In brightness mode buttons 5 and 6 are disabled but their scene flags are set; if none of
    // scenes 1 to 4 was on, all four are turned on.
    if (buttonMode == kBrightnessPanelMode) {
        if (!settings->scene1CheckBoxState() && !settings->scene2CheckBoxState() && !settings->scene3CheckBoxState()
            && !settings->scene4CheckBoxState()) {
            settings->setScene1CheckBoxState(true, false);
            settings->setScene2CheckBoxState(true, false);
            settings->setScene3CheckBoxState(true, false);
            settings->setScene4CheckBoxState(true, false);
        }
        comm->setButtonEnabled(5, false);
        comm->setButtonEnabled(6, false);
        settings->setScene5CheckBoxState(true, false);
        settings->setScene6CheckBoxState(true, false);
    } else {
        comm->setButtonEnabled(5, settings->scene5CheckBoxState());
        comm->setButtonEnabled(6, settings->scene6CheckBoxState());
    }
    // isSceneEnabled takes a 0-based index, so button 1 reads scene 0.
    for (int button = 1; button <= kKeypadButtons - 2; ++button)
        comm->setButtonEnabled(button, settings->isSceneEnabled(button - 1));
    settings->setButtonMode(int(buttonMode), false);

    comm->sendIfconfigDocuments({keypadIfconfigText(settings, address)}, QString());
    comm->setSupportSettings(sound, proximity, startupButton);
    comm->setNightLightEnabled(night);
    if (wait)
        Q_EMIT signalWaitTimer(kKeypadNetworkWaitMs, QString());
}

void MapBuilder::handleKalveraConfigurationChanged()
{
    if (!m_mapModel || m_applyingKeypadConfiguration)
        return;
    SystemConfiguration *settings = SystemConfiguration::instance();
    const QString address = settings->ipAddress();
    DataSupply *supply = m_mapModel->findDataSupplyByIp(address);
    // Only the supply at the settings' IP address is updated, and only when it is a keypad.
    if (!supply || !DeviceDictionary::isKeypadSerialNumber(supply->getSerialNumber()))
        return;
    supply->setUniverse(settings->universe());
    supply->setProperty(PropertyNames::kProtocolVersion,
                        displayValue(PropertyNames::kProtocolVersion, settings->vyrexMode()));
    supply->setProperty(kLightsPerPort, QString::number(settings->lightsPerPort()));
    supply->setProperty(kPanelMode, displayValue(kPanelMode, settings->buttonMode()));
    supply->setProperty(kNetworkMode, settings->dmxUnicast() ? kUnicast : kBroadcast);
    supply->setProperty(kUnicastIpAddress, settings->dmxUnicastIpAddress());
    supply->setProperty(kStartUpShow, displayValue(kStartUpShow, settings->startupButton()));
    supply->setProperty(kKalveraTonalockProfile, QString::number(settings->fixtureClass()));
    supply->setProperty(kSoundOnKeypress, flagText(settings->buzzerState()));
    supply->setProperty(kNightMode, flagText(settings->nightlightEnabled()));
    supply->setProperty(kPanelLockout, flagText(settings->lockOutCheckBoxState()));
    supply->setProperty(kProximitySensor, flagText(settings->proximitySensorState()));
    Q_EMIT signalMapModelChange(address);
}

// ------------------------------------------------------------------ task starters

void MapBuilder::startTask(const QHash<QString, QStringList> &addresses, Task::DeviceType deviceType,
                           Task::DeviceControlType controlType, const QStringList &categories, int propertyListId)
{
    if (m_taskStarter) {
        m_taskStarter(addresses, deviceType, controlType, categories, propertyListId);
        return;
    }
    if (m_bus)
        m_bus->addDeviceControlTask(addresses, deviceType, controlType, categories, propertyListId, {}, QString());
}

void MapBuilder::discoverAndReadAll(const QStringList &categories, int propertyListId)
{
    // An empty address table together with ALL discovers every device.
    startTask({}, Task::ALL, Task::DISCOVER_AND_READ, categories, propertyListId);
}

void MapBuilder::discoverAndReadDevices(const QStringList &addresses, const QStringList &categories, int kind,
                                        int propertyListId)
{
    // kind picks supplies (NVU) or controllers.
    startTask(tableOf(addresses), kind == kDiscoverSupplies ? Task::NVU : Task::CONTROLLER, Task::DISCOVER_AND_READ, categories,
              propertyListId);
}

void MapBuilder::startUsbThenNetwork(QHash<QString, QStringList> network, Task::DeviceType usbType,
                                     Task::DeviceType networkType, Task::DeviceControlType controlType,
                                     const QStringList &categories, int propertyListId)
{
    QHash<QString, QStringList> usb;
    // USB entries are moved out of the table and started as their own task before the network
    // task; each task starts only when its table is not empty.
    if (network.contains(kUsbDeviceKey))
        usb.insert(kUsbDeviceKey, network.take(kUsbDeviceKey));
    if (!usb.isEmpty())
        startTask(usb, usbType, controlType, categories, propertyListId);
    if (!network.isEmpty())
        startTask(network, networkType, controlType, categories, propertyListId);
}

void MapBuilder::discoverAndReadFixtures(const QStringList &addresses, const QStringList &categories,
                                         int propertyListId)
{
    startUsbThenNetwork(tableOf(addresses), Task::USB_FIXTURE, Task::FIXTURE, Task::DISCOVER_AND_READ, categories, propertyListId);
}

void MapBuilder::readDevices(const QList<QPair<QString, QString>> &devices, const QStringList &categories,
                             int propertyListId)
{
    // USB entries are read as CONTROLLER and the rest as ALL.
    startUsbThenNetwork(tableOf(devices), Task::CONTROLLER, Task::ALL, Task::READ, categories, propertyListId);
}

void MapBuilder::readUsbFixtures(const QList<QPair<QString, QString>> &devices, const QStringList &categories,
                                 int propertyListId)
{
    const QHash<QString, QStringList> table = tableOf(devices);
    // Pairs that all share one address still make a single non-empty entry, so the read starts.
    if (!table.isEmpty())
        startTask(table, Task::USB_FIXTURE, Task::READ, categories, propertyListId);
}

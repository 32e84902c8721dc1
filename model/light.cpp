/*
 * Implements a light's allocation from its own slot store, its setters, node ids, copying,
 * property completeness, the universe and dark-light checks, and the ordering of lights. Setters
 * announce changes through updatedLight. setPosition emits updatedLightPosition only on an actual
 * move. A serial change also tells the model the old serial. Model signals are connected in
 * setMapModel, and the model is used to look up the light's data supply.
 */
#include "light.h"

#include "datasupply.h"
#include "devicedictionary.h"
#include "mapmodel.h"
#include "propertymapper.h"
#include "propertynames.h"
#include "slotstore.h"
#include "vyrexidentifier.h"
#include "xmlnode.h"

#include <QDomNode>
#include <QHostAddress>

#include <limits>

using namespace PropertyNames;

namespace {

SlotStore &lightStore()
{
    // Never destroyed: lights may outlive every other static object.
    static SlotStore *const store = new SlotStore(sizeof(Light));
    return *store;
}

} // namespace

// Under AddressSanitizer lights come from the heap, where it sees overflows
// between lights, uses after delete and leaked lights.
void *Light::operator new(size_t bytes)
{
    // Chosen at compile time, so a build uses only one of the two allocators.
    if constexpr (SlotStore::kAddressSanitizer)
        return ::operator new(bytes);
    return lightStore().allocate(bytes);
}

void Light::operator delete(void *light, size_t bytes) noexcept
{
    // The sized delete hands the byte count back to the store that gave out the slot.
    if constexpr (SlotStore::kAddressSanitizer)
        ::operator delete(light);
    else
        lightStore().deallocate(light, bytes);
}

Light::Light(QDomNode *node)
    : m_propertyMapper(PropertyMapper::instance())
    , m_deviceDictionary(DeviceDictionary::instance())
{
    // Each light takes a reference on the byte cache here and gives it back in the destructor with
    // its current key.
    DmxByteCache::acquire();
    if (node && !node->isNull())
        readXml(XmlNode::fromDom(*node));
}

Light::Light(const XmlNode &node)
    : Light(static_cast<QDomNode *>(nullptr))
{
    readXml(node);
}

Light::~Light()
{
    DmxByteCache::release(m_cacheKey);
}

void Light::setMapModel(QObject *model)
{
    // All signals from this light to the previous model are dropped before any new connection.
    if (m_mapModel)
        disconnect(this, nullptr, m_mapModel, nullptr);
    MapModel *mapModel = qobject_cast<MapModel *>(model);
    if (!mapModel)
        return;
    connect(this, &Light::updatedLight, mapModel, &MapModel::updatedLight);
    connect(this, &Light::updatedLightPosition, mapModel, &MapModel::updatedLightPosition);
    connect(this, &Light::updatedLightProperty, mapModel, &MapModel::updatedLightProperty);
    m_mapModel = mapModel;
}

void Light::setUid(quint64 uid)
{
    m_uid = uid;
    emitUpdated();
}

void Light::setName(const QString &name)
{
    m_name = name;
    emitUpdated();
}

void Light::setSerialNumber(quint64 serial)
{
    const quint64 old = m_serialNumber;
    m_serialNumber = serial;
    // The model is told only on a real change, and it gets the old serial.
    if (m_mapModel && old != serial)
        m_mapModel->lightSerialChanged(this, old);
    emitUpdated();
}

void Light::setDataSupplyUid(quint64 uid)
{
    m_dataSupplyUid = uid;
    emitUpdated();
}

void Light::setPortNumber(quint8 port)
{
    m_portNumber = port;
    emitUpdated();
}

void Light::setPosition(const LightPosition &position)
{
    const bool moved = position.x != m_position.x || position.y != m_position.y;
    m_position = position;
    // Only x and y count: other position fields are stored without a signal.
    if (moved)
        Q_EMIT updatedLightPosition(m_uid);
}

void Light::setTonalockProfileId(int id)
{
    m_tonalockProfileId = id;
    emitUpdated();
}

QString Light::getSerialNumberText() const
{
    // A fixture behind a supply may carry the supply's serial in its own; it
    // then takes the supply's device type.
    const QString serialHex = QString::number(m_serialNumber, 16);
    const QString supplyHex = QString::number(m_dataSupplyUid, 16);
    // Example: serial 0x1a2b3c01 with supply uid 0x1a2b3c contains "1a2b3c", so the device type
    // comes from the supply uid.
    const quint64 typeSerial = serialHex.contains(supplyHex) ? m_dataSupplyUid : m_serialNumber;
    const int type = m_deviceDictionary->getDeviceType(typeSerial);
    const bool dotted = DeviceDictionary::isEthernetFixture(type) || DeviceDictionary::isNVU(type);
    return formatVersionNumber(m_serialNumber, dotted);
}

// ------------------------------------------------------------------ nodes

void Light::setAdditionalData(const QString &key, const QString &value)
{
    m_additionalData.insert(key, value);
}

void Light::assignNewNodeId()
{
    // Stored with braces, and getNodeId parses it back. A light without the key gives a null
    // QUuid.
    m_additionalData.insert(kNodeId, QUuid::createUuid().toString(QUuid::WithBraces));
}

QUuid Light::getNodeId() const
{
    return QUuid::fromString(m_additionalData.value(kNodeId));
}

bool Light::hasNoNodeId() const
{
    return !m_additionalData.contains(kNodeId);
}

void Light::copyFrom(Light *source)
{
    if (!source || source == this)
        return;
    // Uid, supply uid, position and the mix state apart from the output colour are not copied.
    m_name = source->m_name;
    const quint64 oldSerial = m_serialNumber;
    m_serialNumber = source->m_serialNumber;
    m_channel = source->m_channel;
    m_portNumber = source->m_portNumber;
    m_dimmingCurve = source->m_dimmingCurve;
    m_resolution = source->m_resolution;
    m_controlMode = source->m_controlMode;
    m_ledChemistry = source->m_ledChemistry;
    m_halfFull = source->m_halfFull;
    m_inputMode = source->m_inputMode;
    m_tonalockProfileId = source->m_tonalockProfileId;
    m_mix.outputColor = source->m_mix.outputColor;
    m_properties.clear();
    const QHash<QString, QString> properties = source->m_properties;
    // Properties are cleared and then go through setProperty one by one rather than being
    // assigned.
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
        setProperty(it.key(), it.value());
    // This includes the node id, so the copy shares the source's node id until assignNewNodeId
    // runs.
    m_additionalData = source->m_additionalData;
    // The channel is the source's: so is whether its fixture reported it.
    m_addressReported = source->m_addressReported;
    if (m_mapModel && oldSerial != m_serialNumber)
        m_mapModel->lightSerialChanged(this, oldSerial);
    // The layout is recomputed only after every field it may read is in place.
    updateChannelLayout();
    emitUpdated();
}

void Light::copyPropertiesFrom(Light *source)
{
    if (!source || source == this)
        return;
    const QHash<QString, QString> properties = source->m_properties;
    // A merge: properties only this light has are kept.
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
        setProperty(it.key(), it.value());
}

// ------------------------------------------------------------------ checks

bool Light::isDeviceInfoValid() const
{
    static const QString kNoFamily = QStringLiteral("F.0000");
    // A missing Device Info gives an empty text and counts as valid; "F.0000" in any case counts
    // as invalid.
    return !m_properties.value(kDeviceInfo).contains(kNoFamily, Qt::CaseInsensitive);
}

bool Light::isWithinUniverse() const
{
    // The test of writeDmx: the byte image may be longer than the recorded
    // channel count (after a "Device Info" count), and both must fit.
    const int imageBytes = byteImageSize();
    // Counts are compared against the room left rather than added to the channel, so nothing
    // overflows. Example with 512 bytes: channel 510 with 3 channels fails, because 3 > 2.
    return m_channel >= 0 && m_channel < ModelConstants::kDmxBufferBytes
           && m_channelCount <= ModelConstants::kDmxBufferBytes - m_channel
           && imageBytes <= ModelConstants::kDmxBufferBytes - m_channel;
}

int Light::byteImageEnd() const
{
    // Summed in 64 bits, then clamped to the int range.
    return int(qMin<qint64>(qint64(m_channel) + byteImageSize(), std::numeric_limits<int>::max()));
}

Light::DarkReason Light::darkReason() const
{
    if (!isWithinUniverse())
        return DarkReason::OutsideUniverse;
    // A light of a map whose supply is gone is written by no frame; one
    // outside any map has nobody to ask and counts as sent.
    if (!m_mapModel)
        return DarkReason::None;
    const DataSupply *supply = m_mapModel->getDataSupply(m_dataSupplyUid);
    if (!supply || !supply->sendsLightDataOf(this))
        return DarkReason::SupplySendsNothing;
    return DarkReason::None;
}

bool Light::hasAllProperties(const QStringList &categories) const
{
    return hasAllProperties(categories, {});
}

bool Light::hasAllProperties(const QStringList &categories, const QStringList &readable) const
{
    QStringList names;
    // Without categories every token counts. Otherwise a token counts when one of its categories
    // matches: those from the device dictionary, or the mapper's when the dictionary has none.
    const auto take = [&](const QStringList &tokens) {
        for (const QString &token : tokens) {
            const QString name = m_propertyMapper->getStringName(token);
            if (categories.isEmpty()) {
                names.append(name);
                continue;
            }
            QStringList tokenCategories = m_deviceDictionary->getCategory(m_serialNumber, token);
            if (tokenCategories.isEmpty())
                tokenCategories = m_propertyMapper->getCategory(name);
            for (const QString &category : tokenCategories) {
                if (categories.contains(category)) {
                    names.append(name);
                    break;
                }
            }
        }
    };
    take(m_deviceDictionary->getTokenNames(m_serialNumber));
    if (m_properties.contains(kDeviceInfo))
        take(m_deviceDictionary->getTokenNamesForVariant(m_serialNumber, m_properties.value(kDeviceInfo)));
    take(m_deviceDictionary->getStaticValueNames(m_serialNumber));
    // Startup channels beyond the channel count are never required. Example: count 3 drops
    // "Startup Channel 4" upward; a negative count starts from 1.
    for (int n = qMax(0, m_channelCount) + 1; n <= ModelConstants::kHighestStartupChannel; ++n)
        names.removeAll(startupChannelName(n));
    // The bootloader version is never waited for.
    names.removeAll(kBootloaderVersion);
    for (const QString &name : std::as_const(names)) {
        if (!readable.isEmpty() && !readable.contains(name))
            continue; // no read fetches it: nothing to wait for
        if (!m_properties.contains(name))
            return false;
    }
    return true;
}

bool Light::lessThan(Light *other)
{
    // Without a model or supply on either side the result is false both ways, so such lights tie
    // with all.
    if (!other || !m_mapModel || !other->m_mapModel)
        return false;
    DataSupply *mine = m_mapModel->getDataSupply(m_dataSupplyUid);
    DataSupply *theirs = other->m_mapModel->getDataSupply(other->m_dataSupplyUid);
    if (!mine || !theirs)
        return false;
    // Keys in turn: supply IPv4 address (0 when not IPv4), port, "DMX Address" property (0 when
    // not numeric), serial.
    const quint32 myAddress = QHostAddress(mine->getIpAddress()).toIPv4Address();
    const quint32 theirAddress = QHostAddress(theirs->getIpAddress()).toIPv4Address();
    if (myAddress != theirAddress)
        return myAddress < theirAddress;
    if (m_portNumber != other->m_portNumber)
        return m_portNumber < other->m_portNumber;
    const quint32 myAddressProperty = m_properties.value(kDmxAddress).toUInt();
    const quint32 theirAddressProperty = other->m_properties.value(kDmxAddress).toUInt();
    if (myAddressProperty != theirAddressProperty)
        return myAddressProperty < theirAddressProperty;
    return m_serialNumber < other->m_serialNumber;
}

/*
 * Holds a supply's light list, its port table and its identity fields. Lights are kept only as
 * uids and are resolved through the attached MapModel on each call, so a supply without a model
 * reports no lights. buildLightArray caches the resolved pointers together with the model's
 * structure generation. Ports live in m_ports, and buildPortIndexTable turns each port's number
 * into a buffer index, which bufferIndexOf and computePortSizes rely on. setMapModel relays the
 * supply's update and send signals to the model, and changes to lights, name or address emit
 * updatedDataSupply with the uid.
 */
#include "datasupply.h"

#include "devicedictionary.h"
#include "light.h"
#include "mapmodel.h"
#include "propertymapper.h"
#include "xmlnode.h"
#include "propertynames.h"
#include "vyrexidentifier.h"

#include <QDomNode>
#include <QRegularExpression>

#include <algorithm>

using namespace ModelConstants;

namespace {

// Indexes into the parts of the split version string: the third part is the firmware, the fourth
// is the build.
constexpr int kSoftwareVersionPart = 2;
constexpr int kSoftwareBuildPart = 3;

} // namespace

DataSupply::DataSupply(int mode, QDomNode *node)
    : m_mode(mode)
    , m_ports(1)
    , m_propertyMapper(PropertyMapper::instance())
    , m_deviceDictionary(DeviceDictionary::instance())
{
    // The table must exist before readXml, so that a supply with no node still maps every light to
    // its single default port.
    buildPortIndexTable();
    if (node && !node->isNull()) {
        readXml(XmlNode::fromDom(*node));
        Q_EMIT updatedDataSupply(m_uid);
    }
}

DataSupply::DataSupply(int mode, const XmlNode &node)
    : DataSupply(mode)
{
    // The delegating constructor has already set defaults and built the table, and it passed no
    // node, so the element is read only here.
    readXml(node);
    Q_EMIT updatedDataSupply(m_uid);
}

DataSupply::~DataSupply() = default;

bool DataSupply::setMapModel(QObject *model)
{
    // A non-MapModel object is refused with false, and the previous model stays connected.
    MapModel *mapModel = qobject_cast<MapModel *>(model);
    if (!mapModel)
        return false;
    // Drops the old model's connections first, so that signals never reach two models at once.
    if (m_mapModel)
        disconnect(this, nullptr, m_mapModel, nullptr);
    m_mapModel = mapModel;
    // Cached light pointers came from the previous model and must be resolved again.
    m_arrayValid = false;
    connect(this, &DataSupply::updatedDataSupply, mapModel, &MapModel::updatedDataSupply);
    connect(this, &DataSupply::updatedLightProperty, mapModel, &MapModel::updatedLightProperty);
    connect(this, &DataSupply::signalSendDmxFrame, mapModel, &MapModel::signalSendDmxFrame);
    connect(this, &DataSupply::signalSendBroadcastDmxFrame, mapModel, &MapModel::signalSendBroadcastDmxFrame);
    connect(this, &DataSupply::signalSendPortOut, mapModel, &MapModel::signalSendPortOut);
    connect(this, &DataSupply::signalSendBroadcastPortOut, mapModel, &MapModel::signalSendBroadcastPortOut);
    connect(this, &DataSupply::signalSendSACNData, mapModel, &MapModel::signalSendSACNData);
    connect(this, &DataSupply::signalSendArtNetData, mapModel, &MapModel::signalSendArtNetData);
    connect(this, &DataSupply::signalSendBufferByUSBPortIndex, mapModel,
            &MapModel::signalSendBufferByUSBPortIndex);
    connect(this, &DataSupply::signalSendSetValue, mapModel, &MapModel::signalSendSetValue);
    connect(this, &DataSupply::msg, mapModel, &MapModel::msg);
    return true;
}

// ------------------------------------------------------------------ lights

void DataSupply::addLight(qulonglong l)
{
    // A uid is kept at most once, so removeOne in removeLight takes out its only copy.
    if (!m_lightUids.contains(l))
        m_lightUids.append(l);
    m_arrayValid = false;
    Q_EMIT updatedDataSupply(m_uid);
}

void DataSupply::removeLight(qulonglong l)
{
    m_lightUids.removeOne(l);
    m_arrayValid = false;
    Q_EMIT updatedDataSupply(m_uid);
}

QList<Light *> DataSupply::getLights() const
{
    QList<Light *> lights;
    if (!m_mapModel)
        return lights;
    for (const quint64 uid : m_lightUids) {
        // Uids the model no longer knows are skipped, so the list can be shorter than m_lightUids.
        if (Light *light = m_mapModel->getLight(uid))
            lights.append(light);
    }
    return lights;
}

QList<Light *> DataSupply::getLightsOnPort(quint8 port) const
{
    QList<Light *> lights;
    for (Light *light : getLights()) {
        // A light's port number counts from 0 while `port` counts from 1: a light on port 0
        // matches port 1, and 255 wraps to 0.
        if (quint8(light->getPortNumber() + 1) == port)
            lights.append(light);
    }
    return lights;
}

int DataSupply::getLightCountOnPort(quint8 port) const
{
    return int(getLightsOnPort(port).size());
}

void DataSupply::buildLightArray()
{
    if (!m_mapModel)
        return;
    // The array is resized only when a count differs; every slot is overwritten below anyway.
    if (m_foundCount != m_lightUids.size() || m_lightArray.size() != m_lightUids.size())
        m_lightArray.resize(m_lightUids.size());
    m_foundCount = 0;
    m_arrayValid = true;
    // The array stays invalid while any uid is unresolved, and m_foundCount records how many uids
    // were resolved.
    for (qsizetype i = 0; i < m_lightUids.size(); ++i) {
        Light *light = m_mapModel->getLight(m_lightUids[i]);
        m_lightArray[i] = light;
        if (light)
            ++m_foundCount;
        else
            m_arrayValid = false;
    }
    // The array names lights of the model; a deletion anywhere in the model
    // may have destroyed one of them, so a newer generation rebuilds it.
    m_arrayGeneration = m_mapModel->structureGeneration();
}

// ------------------------------------------------------------------ ports

void DataSupply::setPortCount(int count)
{
    // The count is clamped to 0..kMaxPorts. assign resets every port to its defaults (buffer,
    // type, flags, send size) before the ports are numbered 1..count.
    count = qBound(0, count, kMaxPorts);
    m_ports.assign(size_t(count), Port());
    for (int i = 0; i < count; ++i)
        m_ports[size_t(i)].number = quint8(i + 1);
    m_portCount = count;
    buildPortIndexTable();
}

void DataSupply::setPortNumber(int index, quint8 number)
{
    // Number 0 becomes 1 because the index table stores number 1 at entry 0. The table is not
    // rebuilt here, so buildPortIndexTable must follow before the new number routes any lights.
    if (index >= 0 && index < m_portCount)
        m_ports[size_t(index)].number = number == 0 ? 1 : number;
}

quint8 DataSupply::getPortNumber(int index) const
{
    return index >= 0 && index < m_portCount ? m_ports[size_t(index)].number : 0;
}

void DataSupply::setPortType(int index, quint8 type)
{
    if (index < 0 || index >= m_portCount)
        return;
    Port &port = m_ports[size_t(index)];
    // Default and alternate types set their own start code. sACN and Art-Net keep the current
    // start code, and any unknown type collapses to kPortTypeOther with start code 0.
    switch (type) {
    case kPortTypeDefault:
        port.type = kPortTypeDefault;
        port.startCode = 0;
        break;
    case kPortTypeAlternate:
        port.type = kPortTypeAlternate;
        port.startCode = kAlternateStartCode;
        break;
    case kPortTypeSacn:
    case kPortTypeArtNet:
        port.type = type;
        break;
    default:
        port.type = kPortTypeOther;
        port.startCode = 0;
        break;
    }
}

quint8 DataSupply::getPortType(int index) const
{
    return index >= 0 && index < m_portCount ? m_ports[size_t(index)].type : 0;
}

quint16 DataSupply::getPortStartCode(int index) const
{
    return index >= 0 && index < m_portCount ? m_ports[size_t(index)].startCode : 0;
}

void DataSupply::setPortFlags(int index, quint32 flags)
{
    if (index >= 0 && index < m_portCount)
        m_ports[size_t(index)].flags = flags;
}

quint32 DataSupply::getPortFlags(int index) const
{
    return index >= 0 && index < m_portCount ? m_ports[size_t(index)].flags : 0;
}

int DataSupply::getPortSendSize(int index) const
{
    return index >= 0 && index < m_portCount ? m_ports[size_t(index)].sendSize : 0;
}

void DataSupply::buildPortIndexTable()
{
    // Entry number - 1 holds the index of the port with that number; numbers
    // no port has keep entry 0, so their lights land in the first port. The
    // buffers written by the old table are not the new ports' frame.
    ++m_portLayout;
    m_frameWritten = false;
    int highest = 0;
    for (const Port &port : m_ports)
        highest = qMax(highest, int(port.number));
    // The table is sized by the highest port number. For ports numbered 1 and 3 it becomes [0, 0,
    // 1], so a light on number 2 uses index 0. When two ports share a number, the later index
    // wins.
    m_portIndexTable = QList<quint8>(highest, 0);
    for (int i = 0; i < m_portCount; ++i)
        m_portIndexTable[m_ports[size_t(i)].number - 1] = quint8(i);
}

bool DataSupply::isSacnOrArtNetOutput() const
{
    if (m_mode == kModeSacn || m_mode == kModeArtNet)
        return true;
    return std::any_of(m_ports.cbegin(), m_ports.cend(), [](const Port &port) {
        return port.type == kPortTypeSacn || port.type == kPortTypeArtNet;
    });
}

bool DataSupply::allPortsType3() const
{
    // With no ports, the function answers false instead of returning a vacuous true.
    if (m_portCount == 0)
        return false;
    for (const Port &port : m_ports) {
        if (port.type != kPortTypeAlternate)
            return false;
    }
    return true;
}

int DataSupply::bufferIndexOf(const Light *light) const
{
    const int port = light->getPortNumber();
    // The light's zero-based port number is used directly as a table entry, so a number beyond the
    // table yields -1.
    if (port >= m_portIndexTable.size())
        return -1;
    const int index = m_portIndexTable[port];
    return index < m_portCount ? index : -1;
}

void DataSupply::computePortSizes()
{
    // A value of -1 marks a port without lights. Lights whose port has no buffer index contribute
    // nothing.
    std::vector<int> last(size_t(m_portCount), -1);
    for (Light *light : getLights()) {
        const int index = bufferIndexOf(light);
        if (index >= 0)
            last[size_t(index)] = qMax(last[size_t(index)], light->getLastChannel());
    }
    for (int i = 0; i < m_portCount; ++i)
        m_ports[size_t(i)].sendSize = sendSizeFor(last[size_t(i)]);
}

void DataSupply::setDMXBufSize(int size)
{
    // Only the number is kept (saved with the map); no frame allocates by it.
    if (size > m_dmxBufSize)
        m_dmxBufSize = size;
}

// ------------------------------------------------------------------ identity

void DataSupply::setName(const QString &name)
{
    m_name = name;
    Q_EMIT updatedDataSupply(m_uid);
}

QString DataSupply::getIpAddress() const
{
    static const QString kUsbAddress = QStringLiteral("USB_Device");
    static const QString kNoAddress = QStringLiteral("0.0.0.0");
    // A USB supply always reports the fixed text, whatever address it stores. An empty stored text
    // reads as 0.0.0.0.
    if (isUsb())
        return kUsbAddress;
    return m_ipText.isEmpty() ? kNoAddress : m_ipText;
}

void DataSupply::setIpAddress(const QHostAddress &address)
{
    storeIpAddress(address);
    Q_EMIT updatedDataSupply(m_uid);
}

// Stores the address without emitting, unlike setIpAddress, and caches its text form for every
// frame.
void DataSupply::storeIpAddress(const QHostAddress &address)
{
    m_ipAddress = address;
    m_ipText = address.toString();
}

QString DataSupply::getSerialNumberText() const
{
    return serialNumberToString(m_serialNumber);
}

quint32 DataSupply::getDmxAddress() const
{
    // An absent property gives 1, and a non-numeric value gives 0 through toUInt.
    if (!m_properties.contains(PropertyNames::kDmxAddress))
        return 1;
    return m_properties.value(PropertyNames::kDmxAddress).toUInt();
}

QString DataSupply::getSoftwareVersion() const
{
    // A USB supply returns its raw version string unparsed.
    if (isUsb())
        return m_versionString;
    if (m_properties.contains(PropertyNames::kSftVersion))
        return m_properties.value(PropertyNames::kSftVersion);
    // "M:maker T:type F:firmware B:build": the third part, " V" and the fourth.
    static const QRegularExpression separator(QStringLiteral(".[:]"));
    // The parts keep the blank before the next key, so "1.2  V3" has two blanks.
    const QStringList parts = m_versionString.simplified().split(separator, Qt::SkipEmptyParts);
    // With three parts or fewer, only part 2 is returned and no " V" suffix is added; with fewer
    // than three parts the result is empty.
    if (parts.size() <= kSoftwareVersionPart)
        return QString();
    QString version = parts.at(kSoftwareVersionPart);
    if (parts.size() > kSoftwareBuildPart)
        version += QStringLiteral(" V") + parts.at(kSoftwareBuildPart);
    return version;
}

bool DataSupply::lessThan(DataSupply *other)
{
    // A null `other` and equal order keys both compare as false.
    return other && m_orderKey < other->m_orderKey;
}

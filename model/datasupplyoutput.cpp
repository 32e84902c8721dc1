// The supply's part of a frame: writing its lights into the port buffers and
// emitting the buffers in the form its protocol version and mode take, and
// the immediate all-off / all-on fill.

#include "datasupply.h"

#include "light.h"
#include "mapmodel.h"

#include <cstring>

using namespace ModelConstants;

namespace {

constexpr quint16 kFlagsMask = 0xFFFF;
constexpr ushort kDmxStartCode = 0;
constexpr ushort kDmxTimerValue = 0;

} // namespace

QByteArray DataSupply::portData(int index, bool whole)
{
    Port &port = m_ports[size_t(index)];
    const int size = whole ? kDmxBufferBytes : qBound(0, port.sendSize, kMaxPortSendSize);
    // The receivers (the light-control task on its thread) let go of a
    // frame once they sent it: its bytes are then reused. A frame still held
    // is never written over; a new one is made beside it.
    if (port.handedOut.size() != size || !port.handedOut.isDetached())
        port.handedOut = QByteArray(size, Qt::Uninitialized);
    std::memcpy(port.handedOut.data(), port.buffer.data(), size_t(size));
    return port.handedOut;
}

bool DataSupply::updateLights()
{
    if (!writeFrame())
        return false;
    emitWrittenFrame();
    return true;
}

bool DataSupply::writeFrame()
{
    m_frameWritten = false;
    if (!m_arrayValid || (m_mapModel && m_arrayGeneration != m_mapModel->structureGeneration()))
        buildLightArray();
    if ((!isUsb() && m_foundCount == 0) || m_portCount == 0)
        return false;
    writeLights();
    m_frameWritten = true;
    return true;
}

void DataSupply::emitWrittenFrame()
{
    // The model writes every supply before any emits, so a receiver of an
    // earlier supply's output may have changed this one's ports since: their
    // buffers are then new and empty, and nothing of this frame is sent.
    if (!m_frameWritten)
        return;
    m_frameWritten = false;
    emitFrame();
}

bool DataSupply::sendsLightDataOf(const Light *light) const
{
    // As writeLights and emitFrame send: a light off the port table is never
    // written; version 0 sends USB or the streamed ports, version 1 only the
    // first port, and a supply missing when the map was saved is sent to
    // only by unicast of versions 2 and 3. Other versions send nothing.
    const int index = bufferIndexOf(light);
    if (index < 0)
        return false;
    const bool broadcast = m_mode == kModeVyrexBroadcast;
    switch (m_version) {
    case 0: {
        if (isUsb())
            return true;
        const quint8 type = m_ports[size_t(index)].type;
        return type == kPortTypeSacn || type == kPortTypeArtNet;
    }
    case 1:
        return index == 0 && !m_missing;
    case 2:
    case 3:
        return !(broadcast && m_missing);
    default:
        return false;
    }
}

void DataSupply::writeLights()
{
    for (Port &port : m_ports)
        port.buffer.fill(0);
    const QList<Light *> &lights = m_lightArray;
    for (qsizetype i = 0; i < lights.size(); ++i) {
        Light::prefetchAhead(lights, i, true);
        Light *light = lights[i];
        if (!light)
            continue;
        const int index = bufferIndexOf(light);
        if (index < 0)
            continue;
        light->writeDmx(m_ports[size_t(index)].buffer.data(), kDmxBufferBytes);
        light->resetFrame();
    }
}

DataSupply::Sending::Sending(DataSupply *supply)
    : m_supply(supply)
    , m_portLayout(supply->m_portLayout)
    , m_structureGeneration(supply->m_mapModel ? supply->m_mapModel->structureGeneration() : 0)
{
}

bool DataSupply::Sending::operator()() const
{
    // A deleted supply is not read any further.
    if (!m_supply)
        return false;
    const MapModel *model = m_supply->m_mapModel;
    return m_supply->m_portLayout == m_portLayout
        && (!model || model->structureGeneration() == m_structureGeneration);
}

// A receiver of one port's output may delete the supply, a light or another
// part of the installation, or set the ports anew: the ports not yet sent
// then hold what is no longer the installation's frame, and are not sent.
void DataSupply::emitUsbOrStreamed(const Sending &sending)
{
    const QString ip = getIpAddress();
    for (int i = 0; sending() && i < m_portCount; ++i) {
        if (isUsb()) {
            Q_EMIT signalSendBufferByUSBPortIndex(m_serialNumber, i, portData(i, false));
        } else if (m_ports[size_t(i)].type == kPortTypeSacn) {
            Q_EMIT signalSendSACNData(ip, portData(i, false));
        } else if (m_ports[size_t(i)].type == kPortTypeArtNet) {
            Q_EMIT signalSendArtNetData(ip, portData(i, false));
        }
    }
}

void DataSupply::emitFrame()
{
    const Sending sending(this);
    const bool broadcast = m_mode == kModeVyrexBroadcast;
    const QString ip = getIpAddress();
    switch (m_version) {
    case 0:
        emitUsbOrStreamed(sending);
        break;
    case 1:
        if (broadcast && !m_missing)
            Q_EMIT signalSendBroadcastDmxFrame(uint(m_universe), kDmxStartCode, kDmxTimerValue, portData(0, true));
        else if (!broadcast && m_ports[0].sendSize != 0 && !m_missing)
            Q_EMIT signalSendDmxFrame(ip, kDmxStartCode, kDmxTimerValue, portData(0, false));
        break;
    case 2:
    case 3:
        for (int i = 0; sending() && i < m_portCount; ++i) {
            const Port &port = m_ports[size_t(i)];
            const ushort flags = ushort(port.flags & kFlagsMask);
            if (broadcast && !m_missing)
                Q_EMIT signalSendBroadcastPortOut(kFramePortOutUniverse, port.number, flags, port.startCode,
                                                portData(i, true));
            else if (!broadcast && port.sendSize != 0)
                Q_EMIT signalSendPortOut(ip, kFramePortOutUniverse, port.number, flags, port.startCode,
                                       portData(i, false));
        }
        break;
    default:
        break;
    }
}

bool DataSupply::sendFill(quint8 level)
{
    const QByteArray data(kDmxBufferBytes, char(level));
    const QString ip = getIpAddress();
    switch (m_version) {
    case 1:
        Q_EMIT signalSendDmxFrame(ip, kDmxStartCode, kDmxTimerValue, data);
        return true;
    case 2:
    case 3:
        for (const Port &port : m_ports)
            Q_EMIT signalSendPortOut(ip, kFillPortOutUniverse, port.number, ushort(port.flags & kFlagsMask),
                                   port.startCode, data);
        return m_portCount > 0;
    default:
        return false;
    }
}

bool DataSupply::lightsOff()
{
    return sendFill(kFillOff);
}

bool DataSupply::lightsOn()
{
    return sendFill(kFillOn);
}

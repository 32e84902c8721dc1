// The supply's part of a frame: writing its lights into the port buffers and
// emitting the buffers in the form its protocol version and mode take, and
// the immediate all-off / all-on fill.

#include "datasupply.h"

#include "light.h"
#include "mapmodel.h"

#include <algorithm>
#include <cstring>

using namespace ModelConstants;

namespace {

constexpr quint16 kFlagsMask = 0xFFFF;
constexpr ushort kDmxStartCode = 0;
constexpr ushort kDmxTimerValue = 0;

} // namespace

QByteArray DataSupply::portData(int index, int size)
{
    Port &port = m_ports[size_t(index)];
    size = qBound(0, size, kDmxBufferBytes);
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

int DataSupply::sendSizeFor(qint64 lastChannel)
{
    if (lastChannel < 0)
        return 0;
    // In 64 bits: a channel near the int maximum must not wrap round.
    const qint64 size = lastChannel < kMinPortSendSize ? kMinPortSendSize : lastChannel + kPortSendMargin;
    return int(qMin<qint64>(size, kMaxPortSendSize));
}

int DataSupply::bytesEndOf(const Light *light)
{
    return light->isWithinUniverse() ? light->byteImageEnd() : 0;
}

int DataSupply::sentSize(int sendSize, int lightsEnd, int lightsNeed)
{
    // A port sends its send size, but never cuts a light written into it:
    // sizes computed when a map file was loaded do not know the lights
    // found or moved since. Only a light whose bytes end past the size
    // grows it, to what a load would compute now.
    const int size = lightsEnd > sendSize ? qMax(sendSize, lightsNeed) : sendSize;
    return qBound(0, size, kMaxPortSendSize);
}

int DataSupply::bytesNeededBy(const Light *light)
{
    // Within the universe the light's channels and byte image end inside
    // the buffer, so the sums cannot overflow.
    if (!light->isWithinUniverse())
        return 0;
    const int lastChannel = light->getChannel() + light->getChannelCount() - 1;
    return qMax(sendSizeFor(lastChannel), light->byteImageEnd());
}

bool DataSupply::sendsLightDataOf(const Light *light) const
{
    const int index = bufferIndexOf(light);
    if (index < 0 || !light->isWithinUniverse())
        return false;
    const int end = light->byteImageEnd();
    const FrameRequests requests = frameRequests(light);
    return std::any_of(requests.cbegin(), requests.cend(), [index, end](const FrameRequest &request) {
        return FrameRequest::isForwarded(request.kind) && request.portIndex == index && end <= request.byteCount;
    });
}

void DataSupply::writeLights()
{
    for (Port &port : m_ports) {
        port.buffer.fill(0);
        port.lightsNeed = 0;
        port.lightsEnd = 0;
    }
    const QList<Light *> &lights = m_lightArray;
    for (qsizetype i = 0; i < lights.size(); ++i) {
        Light::prefetchAhead(lights, i, true);
        Light *light = lights[i];
        if (!light)
            continue;
        const int index = bufferIndexOf(light);
        if (index < 0)
            continue;
        Port &port = m_ports[size_t(index)];
        light->writeDmx(port.buffer.data(), kDmxBufferBytes);
        light->resetFrame();
        port.lightsNeed = qMax(port.lightsNeed, bytesNeededBy(light));
        port.lightsEnd = qMax(port.lightsEnd, bytesEndOf(light));
    }
}

FrameRequests DataSupply::frameRequests(const Light *alsoWritten) const
{
    FrameRequests requests;
    if (m_portCount == 0)
        return requests;
    const int alsoIndex = alsoWritten ? bufferIndexOf(alsoWritten) : -1;
    const int alsoNeeds = alsoIndex >= 0 ? bytesNeededBy(alsoWritten) : 0;
    const int alsoEnd = alsoIndex >= 0 ? bytesEndOf(alsoWritten) : 0;
    const auto sent = [&](int i) {
        const Port &port = m_ports[size_t(i)];
        if (i != alsoIndex)
            return sentSize(port.sendSize, port.lightsEnd, port.lightsNeed);
        return sentSize(port.sendSize, qMax(port.lightsEnd, alsoEnd), qMax(port.lightsNeed, alsoNeeds));
    };
    using Kind = FrameRequest::Kind;
    const bool broadcast = m_mode == kModeVyrexBroadcast;
    switch (m_version) {
    case 0:
        for (int i = 0; i < m_portCount; ++i) {
            const quint8 type = m_ports[size_t(i)].type;
            if (isUsb())
                requests.append({Kind::UsbBuffer, i, sent(i)});
            else if (type == kPortTypeSacn)
                requests.append({Kind::SacnData, i, sent(i)});
            else if (type == kPortTypeArtNet)
                requests.append({Kind::ArtNetData, i, sent(i)});
        }
        break;
    case 1:
        if (broadcast && !m_missing)
            requests.append({Kind::BroadcastDmxFrame, 0, kDmxBufferBytes});
        else if (!broadcast && sent(0) != 0 && !m_missing)
            requests.append({Kind::DmxFrame, 0, sent(0)});
        break;
    case 2:
    case 3:
        for (int i = 0; i < m_portCount; ++i) {
            if (broadcast && !m_missing)
                requests.append({Kind::BroadcastPortOut, i, kDmxBufferBytes});
            else if (!broadcast && sent(i) != 0)
                requests.append({Kind::PortOut, i, sent(i)});
        }
        break;
    default:
        break;
    }
    return requests;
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
void DataSupply::emitFrame()
{
    const Sending sending(this);
    const QString ip = getIpAddress();
    for (const FrameRequest &request : frameRequests()) {
        if (!sending())
            return;
        emitRequest(request, ip);
    }
}

void DataSupply::emitRequest(const FrameRequest &request, const QString &ip)
{
    const int i = request.portIndex;
    const Port &port = m_ports[size_t(i)];
    const ushort flags = ushort(port.flags & kFlagsMask);
    using Kind = FrameRequest::Kind;
    switch (request.kind) {
    case Kind::DmxFrame:
        Q_EMIT signalSendDmxFrame(ip, kDmxStartCode, kDmxTimerValue, portData(i, request.byteCount));
        break;
    case Kind::BroadcastDmxFrame:
        Q_EMIT signalSendBroadcastDmxFrame(uint(m_universe), kDmxStartCode, kDmxTimerValue,
                                           portData(i, request.byteCount));
        break;
    case Kind::PortOut:
        Q_EMIT signalSendPortOut(ip, kFramePortOutUniverse, port.number, flags, port.startCode,
                                 portData(i, request.byteCount));
        break;
    case Kind::BroadcastPortOut:
        Q_EMIT signalSendBroadcastPortOut(kFramePortOutUniverse, port.number, flags, port.startCode,
                                          portData(i, request.byteCount));
        break;
    case Kind::SacnData:
        Q_EMIT signalSendSACNData(ip, portData(i, request.byteCount));
        break;
    case Kind::ArtNetData:
        Q_EMIT signalSendArtNetData(ip, portData(i, request.byteCount));
        break;
    case Kind::UsbBuffer:
        Q_EMIT signalSendBufferByUSBPortIndex(m_serialNumber, i, portData(i, request.byteCount));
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

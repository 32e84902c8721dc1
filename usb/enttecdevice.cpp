/*
 * Drives one DMX USB widget through an FTDIEngine handle. Every exchange is a framed message of
 * start byte, label, little-endian 16-bit length, data and end byte, written by sendMessage and
 * found in the incoming byte stream by receiveMessage. The constructor reads the serial number and
 * firmware version, then checks and if needed repairs the break and mark-after-break times; any
 * failure closes the handle and leaves the device unopened. Fixture work runs under the exchange
 * lock, going to the RDMHelper for RDM fixtures on RDM-capable firmware and to USBDevice
 * otherwise.
 */
#include "enttecdevice.h"

#include "ftdiengine.h"
#include "propertymapper.h"
#include "rdmhelper.h"
#include "usbabort.h"
#include "usbconstants.h"
#include "usblog.h"
#include "usbsleeper.h"

#include <QDebug>
#include <QScopeGuard>

using namespace UsbConstants;

namespace {

const uchar kEmptyRequest[2] = {0x00, 0x00};

} // namespace

EnttecDevice::EnttecDevice(quint64 handle, FTDIEngine *engine)
    : USBDevice(kKindWidget)
    , m_handle(handle)
    , m_engine(engine ? engine : FTDIEngine::instance())
    , m_readTimeoutMs(kWidgetTimeoutMs)
    , m_writeTimeoutMs(kWidgetTimeoutMs)
{
    // Held for the whole set-up; sendMessage and receiveMessage take the same lock again on this
    // thread.
    const ExchangeLock lock(exchangeMutex());
    m_rdmHelper = new RDMHelper(this);
    if (m_handle != 0) {
        uchar serial[4] = {};
        // The four serial bytes arrive low byte first: {0x78, 0x56, 0x34, 0x12} gives 0x12345678.
        // A failure closes the handle, so the next block is skipped.
        if (request(kWidgetLabelSerial, 4, serial))
            m_serial = quint64(serial[0]) | quint64(serial[1]) << 8 | quint64(serial[2]) << 16 | quint64(serial[3]) << 24;
        else
            closeWidget();
    }
    if (m_handle != 0) {
        uchar parameters[5] = {};
        if (request(kWidgetLabelGetParams, 5, parameters)) {
            // The version's low byte comes first, so bytes {0x03, 0x02} give 0x0203. RDM is used
            // only from kWidgetRdmFirmware upward.
            m_firmwareVersion = parameters[0] + 256u * parameters[1];
            m_rdmCapable = m_firmwareVersion >= kWidgetRdmFirmware;
            qCDebug(lcUsb) << "EnttecDevice::readFirmwareVersion" << "FW:" << Qt::hex << m_firmwareVersion;
        } else {
            closeWidget();
        }
    }
    if (m_serial != 0 && m_firmwareVersion != 0) {
        m_open = true;
        m_port = 1;
        setUpWidgetParameters();
        return;
    }
    Q_EMIT deviceFault(0, kFaultWidget);
    closeWidget();
}

EnttecDevice::~EnttecDevice()
{
    const ExchangeLock lock(exchangeMutex());
    // The helper is deleted while the handle is still open; unlike closeWidget, no close
    // parameters are sent before the release.
    delete m_rdmHelper;
    m_rdmHelper = nullptr;
    // The handle is released so the widget is free for the next user.
    if (m_handle != 0)
        m_engine->close(m_handle);
    m_handle = 0;
}

QByteArray EnttecDevice::widgetParameters() const
{
    return QByteArray(reinterpret_cast<const char *>(m_widgetParameters.data()), int(m_widgetParameters.size()));
}

bool EnttecDevice::request(int label, int replyLength, uchar *reply)
{
    if (!sendMessage(label, kEmptyRequest, 2))
        return false;
    // The widget may be slow with its first answer: one more receive.
    return receiveMessage(label, reply, replyLength, false) > 0 || receiveMessage(label, reply, replyLength, false) > 0;
}

void EnttecDevice::setUpWidgetParameters()
{
    // One purge of both buffers and one resend are tried before giving up.
    if (!sendMessage(kWidgetLabelGetParams, kEmptyRequest, 2)) {
        m_engine->purge(m_handle);
        if (!sendMessage(kWidgetLabelGetParams, kEmptyRequest, 2)) {
            qCDebug(lcUsb) << "Enttec: GET_WIDGET_PARAMS failed, closing";
            closeWidget();
            return;
        }
    }
    // The reply lands straight in m_widgetParameters, which widgetParameters() later returns,
    // including any repair below.
    uchar *parameters = m_widgetParameters.data();
    if (receiveMessage(kWidgetLabelGetParams, parameters, 5, false) == 0
        && receiveMessage(kWidgetLabelGetParams, parameters, 5, false) == 0) {
        qCDebug(lcUsb) << "Enttec: GET_WIDGET_PARAMS_REPLY failed, closing";
        closeWidget();
        return;
    }
    // Bytes 2 and 3 are the break and mark-after-break times; when both lie within their ranges
    // nothing is written.
    if (parameters[2] >= kWidgetBreakMin && parameters[2] <= kWidgetBreakMax
        && parameters[3] >= kWidgetMabMin && parameters[3] <= kWidgetMabMax)
        return;
    parameters[2] = kWidgetBreakRepair;
    parameters[3] = kWidgetMabRepair;
    // The set message carries the reply's byte 4 and the repaired times behind two zero bytes.
    const uchar set[5] = {0x00, 0x00, parameters[2], parameters[3], parameters[4]};
    if (!sendMessage(kWidgetLabelSetParams, set, 5))
        closeWidget();
}

void EnttecDevice::closeWidget()
{
    if (m_handle == 0)
        return;
    // The sends' results are ignored so the purge, wait and close always follow. Afterwards the
    // zero handle makes the engine fail every later read and write.
    sendMessage(kWidgetLabelGetParams, kEmptyRequest, 2);
    sendMessage(kWidgetLabelSetParams, kWidgetCloseParams.data(), int(kWidgetCloseParams.size()));
    m_engine->purge(m_handle);
    UsbSleeper::sleep(kWidgetCloseWaitMs);
    m_engine->close(m_handle);
    m_handle = 0;
}

bool EnttecDevice::sendMessage(int label, const uchar *data, int length)
{
    const ExchangeLock lock(exchangeMutex());
    // Framing adds five bytes, so 3 data bytes make an 8-byte message. Lengths whose message would
    // reach kWidgetMaxMessage are refused.
    if (length < 0 || length + 5 >= kWidgetMaxMessage) {
        qCDebug(lcUsb) << "EnttecEngine::SendData buffer too long!";
        return false;
    }
    QByteArray message;
    message.reserve(length + 5);
    message.append(char(kWidgetStart));
    message.append(char(label));
    message.append(char(length & 0xFF));
    message.append(char(length >> 8));
    message.append(reinterpret_cast<const char *>(data), length);
    message.append(char(kWidgetEnd));
    if (m_engine->write(m_handle, reinterpret_cast<const uchar *>(message.constData()), int(message.size())) != message.size()) {
        qCDebug(lcUsb) << "EnttecEngine::SendData underwrite!";
        return false;
    }
    return true;
}

int EnttecDevice::receiveMessage(int label, uchar *buffer, int capacity, bool shortTimeout)
{
    const ExchangeLock lock(exchangeMutex());
    // The short read time-out bounds every read of this call while polling for received packets.
    if (shortTimeout)
        m_engine->setTimeouts(m_handle, kWidgetShortReadTimeoutMs, m_writeTimeoutMs);
    // The time-outs are restored on every way out.
    const auto restore = qScopeGuard([this, shortTimeout] {
        if (shortTimeout)
            m_engine->setTimeouts(m_handle, m_readTimeoutMs, m_writeTimeoutMs);
    });
    // The budget caps single-byte reads at kWidgetMaxScanBytes, so a stream of noise ends the
    // search. The data block's bulk read is not counted against it.
    int budget = kWidgetMaxScanBytes;
    auto readByte = [this, &budget](uchar *byte) { return budget-- > 0 && m_engine->read(m_handle, byte, 1) == 1; };
    uchar byte = 0;
    if (!readByte(&byte))
        return 0;
    for (;;) {
        // Skips to a start byte; a label that does not match sends the scan back here for the next
        // start.
        while (byte != kWidgetStart) {
            if (!readByte(&byte))
                return 0;
        }
        if (!readByte(&byte))
            return 0;
        // Runs of start bytes are passed over, and the first other byte is taken as the label.
        while (byte == kWidgetStart) {   // a new start: the next byte is the label
            if (!readByte(&byte))
                return 0;
        }
        if (byte == label)
            break;
    }
    uchar lengthBytes[2] = {};
    if (!readByte(&lengthBytes[0]) || !readByte(&lengthBytes[1]))
        return 0;
    const int length = lengthBytes[0] | lengthBytes[1] << 8;
    // Longer replies are refused because data holds only kWidgetMaxReplyLength bytes.
    if (length > kWidgetMaxReplyLength)
        return 0;
    uchar data[kWidgetMaxReplyLength];
    if (length > 0 && m_engine->read(m_handle, data, length) != length)
        return 0;
    // The end byte must follow the data directly, or the whole message is dropped.
    if (!readByte(&byte) || byte != kWidgetEnd)
        return 0;
    // Data beyond capacity is discarded. A well-formed message with no data also returns 0, the
    // same as failure.
    const int copied = qMin(length, capacity);
    std::copy_n(data, copied, buffer);
    return copied;
}

quint64 EnttecDevice::serialNumber()
{
    // The manufacturer id goes in the upper 32 bits and the widget's 32-bit serial in the lower.
    return kWidgetManufacturer << 32 | (m_serial & 0xFFFFFFFFu);
}

bool EnttecDevice::sendBufferByPortIndex(int, uint startCode, const uchar *buffer, int bufferLength)
{
    const ExchangeLock lock(exchangeMutex());
    if (!m_open)
        return false;
    if (bufferLength < 0 || (bufferLength > 0 && !buffer))
        return false;
    // A non-zero start code goes under the RDM label only on RDM-capable firmware; otherwise it is
    // sent under the DMX label, start code first as usual.
    const int label = (startCode != 0 && m_rdmCapable) ? kWidgetLabelRdm : kWidgetLabelDmx;
    QByteArray data;
    data.reserve(bufferLength + 1);
    data.append(char(startCode & 0xFF));
    data.append(reinterpret_cast<const char *>(buffer), bufferLength);
    // The limit counts the start code plus five framing bytes: 512 channels make a 518-byte
    // message. Both an oversize buffer and a failed send report a widget fault.
    if (bufferLength + 6 >= kWidgetMaxMessage
        || !sendMessage(label, reinterpret_cast<const uchar *>(data.constData()), int(data.size()))) {
        if (bufferLength + 6 >= kWidgetMaxMessage)
            qCDebug(lcUsb) << "EnttecEngine::SendData buffer too long!";
        Q_EMIT deviceFault(0, kFaultWidget);
        return false;
    }
    return true;
}

bool EnttecDevice::sendPortData(quint8 port, const uchar *data, int length)
{
    return sendBufferByPortIndex(port, 0, data, length);
}

bool EnttecDevice::sendRdmPacket(const uchar *packet, int length)
{
    return sendMessage(kWidgetLabelRdm, packet, length);
}

bool EnttecDevice::sendRdmDiscoveryPacket(const uchar *packet, int length)
{
    return sendMessage(kWidgetLabelDiscovery, packet, length);
}

int EnttecDevice::receivePacket(uchar *buffer, ushort *length)
{
    const ExchangeLock lock(exchangeMutex());
    uchar received[kWidgetReceiveCapacity];
    // Polls with the short read time-out. It returns 2 when nothing arrives, 1 when the leading
    // status byte is non-zero and 0 on success.
    const int count = receiveMessage(kWidgetLabelReceived, received, kWidgetReceiveCapacity, true);
    if (count == 0)
        return 2;
    if (received[0] != 0)
        return 1;
    // Copies at most *length bytes after the status byte but reports the full size: with 10 bytes
    // received and *length 4, 4 are copied and *length becomes 9.
    std::copy_n(received + 1, qMin(int(*length), count - 1), buffer);
    *length = ushort(count - 1);
    return 0;
}

bool EnttecDevice::usesRdm(quint64 fixture) const
{
    // Ids below kRdmUidLimit32 always take the USBDevice path, as do all fixtures when the
    // firmware lacks RDM.
    return m_rdmCapable && fixture >= kRdmUidLimit32;
}

void EnttecDevice::discoverFixtures()
{
    const ExchangeLock lock(exchangeMutex());
    if (!m_rdmCapable)
        return;
    const QList<quint64> uids = m_rdmHelper->discover();
    Q_EMIT signalDiscoveredUSBFixtures(m_serial, 0, uids);
}

bool EnttecDevice::writeDmxAddress(int port, quint64 fixture, int address)
{
    const ExchangeLock lock(exchangeMutex());
    if (usesRdm(fixture))
        return m_rdmHelper->setDmxStartAddress(fixture, address);
    // Address mode is left even when entering or writing failed; the result needs both the write
    // and the leave to succeed.
    const bool entered = enterAddressMode(port);
    const bool written = entered && USBDevice::writeDmxAddress(port, fixture, address);
    return leaveAddressMode(port) && written;
}

bool EnttecDevice::identifyFixture(int port, quint64 fixture, bool on)
{
    const ExchangeLock lock(exchangeMutex());
    // Fixture 0 turns identify off for all fixtures by broadcast, whatever the port.
    if (fixture == 0) {
        m_rdmHelper->setIdentify(kRdmBroadcast, false);
        UsbSleeper::sleep(kIdentifyWaitMs);
        return true;
    }
    // Non-RDM fixtures identify by level: 255 on, 0 off.
    if (fixture < kRdmUidLimit32)
        return setFixtureLevels(port, fixture, 0, on ? 255 : 0, 0, -1, -1);
    if (!m_rdmCapable)
        return false;
    // A broadcast identify-off comes before the targeted request, and a wait follows each of them.
    m_rdmHelper->setIdentify(kRdmBroadcast, false);
    UsbSleeper::sleep(kIdentifyWaitMs);
    // A failed identify gets a longer wait and a purge of stale bytes, yet the method still
    // returns true.
    if (!m_rdmHelper->setIdentify(fixture, on)) {
        UsbSleeper::sleep(kIdentifyFailWaitMs);
        m_engine->purge(m_handle);
    }
    UsbSleeper::sleep(kIdentifyWaitMs);
    return true;
}

bool EnttecDevice::readFixtureDmxAddress(int port, quint64 fixture, short *address)
{
    if (!usesRdm(fixture))
        return USBDevice::readFixtureDmxAddress(port, fixture, address);
    const int value = m_rdmHelper->getDmxStartAddress(fixture);
    // -1 is the helper's failure value; *address is left untouched then.
    if (value == -1)
        return false;
    *address = short(value);
    return true;
}

QString EnttecDevice::readFixtureModelDescription(int port, quint64 fixture)
{
    return usesRdm(fixture) ? m_rdmHelper->getModelDescription(fixture) : USBDevice::readFixtureModelDescription(port, fixture);
}

int EnttecDevice::readFixturePersonality(int port, quint64 fixture)
{
    return usesRdm(fixture) ? m_rdmHelper->getPersonality(fixture) : USBDevice::readFixturePersonality(port, fixture);
}

bool EnttecDevice::writeFixturePersonality(int port, quint64 fixture, int personality)
{
    return usesRdm(fixture) ? m_rdmHelper->setPersonality(fixture, personality)
                            : USBDevice::writeFixturePersonality(port, fixture, personality);
}

QString EnttecDevice::readFixtureSoftwareVersion(int port, quint64 fixture)
{
    return usesRdm(fixture) ? m_rdmHelper->getSoftwareVersionLabel(fixture) : USBDevice::readFixtureSoftwareVersion(port, fixture);
}

int EnttecDevice::readFixtureCurve(int port, quint64 fixture)
{
    return usesRdm(fixture) ? m_rdmHelper->getCurve(fixture) : USBDevice::readFixtureCurve(port, fixture);
}

bool EnttecDevice::writeFixtureCurve(int port, quint64 fixture, int curve)
{
    return usesRdm(fixture) ? m_rdmHelper->setCurve(fixture, curve) : USBDevice::writeFixtureCurve(port, fixture, curve);
}

QByteArray EnttecDevice::readFixtureStartupChannels(int port, quint64 fixture)
{
    return usesRdm(fixture) ? m_rdmHelper->getStartupChannels(fixture) : USBDevice::readFixtureStartupChannels(port, fixture);
}

bool EnttecDevice::writeFixtureStartupChannels(int port, quint64 fixture, QByteArray values)
{
    return usesRdm(fixture) ? m_rdmHelper->setStartupChannels(fixture, values)
                            : USBDevice::writeFixtureStartupChannels(port, fixture, values);
}

int EnttecDevice::readFixtureLedChemistry(int port, quint64 fixture)
{
    return usesRdm(fixture) ? m_rdmHelper->getLedChemistry(fixture) : USBDevice::readFixtureLedChemistry(port, fixture);
}

int EnttecDevice::portNumber()
{
    return 1;
}

QString EnttecDevice::readFixtureProperty(int port, quint64 fixture, QString name)
{
    const PropertyMapper *mapper = PropertyMapper::instance();
    if (name == QLatin1String("DMX Address")) {
        // Starts at 0, so a failed read shows as "0".
        short address = 0;
        readFixtureDmxAddress(port, fixture, &address);
        return QString::number(address);
    }
    if (name == QLatin1String("Device Model Description"))
        return mapper->toDisplayValue(name, readFixtureModelDescription(port, fixture));
    if (name == QLatin1String("Dimming Curve"))
        return mapper->toDisplayValueByToken(QStringLiteral("RDM_DIMMING_CURVE"), QString::number(readFixtureCurve(port, fixture)));
    if (name == QLatin1String("DMX Personality"))
        return mapper->toDisplayValue(name, QString::number(readFixturePersonality(port, fixture)));
    if (name == QLatin1String("LED Chemistry"))
        return mapper->toDisplayValue(name, QString::number(readFixtureLedChemistry(port, fixture)));
    if (name == QLatin1String("Firmware Version"))
        return readFixtureSoftwareVersion(port, fixture);
    return QString();
}

bool EnttecDevice::writeStartupChannel(quint64 fixture, const QString &name, const QString &value)
{
    QByteArray values = readFixtureStartupChannels(1, fixture);
    QString index = name;
    // The prefix is removed whatever its letter case ("startup channel 3").
    index.remove(QStringLiteral("Startup Channel "), Qt::CaseInsensitive);
    const int k = index.toInt();
    // An out-of-range or non-numeric index writes the read values back unchanged. A value of "300"
    // is stored as 300 & 0xFF = 44.
    if (k >= 1 && k <= values.size())
        values[k - 1] = char(value.toUInt() & 0xFF);
    return writeFixtureStartupChannels(1, fixture, values);
}

bool EnttecDevice::writeFixtureProperties(quint64 fixture, QHash<QString, QString> properties)
{
    const ExchangeLock lock(exchangeMutex());
    const PropertyMapper *mapper = PropertyMapper::instance();
    properties.remove(QStringLiteral("Port"));
    bool result = true;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        // Checked before each entry, so entries already written stay written.
        if (UsbAbort::requested())
            return false;   // the rest was not written
        const QString &name = it.key();
        // Names match case-insensitively and every write goes to port 1. A failure marks the
        // result false without stopping the loop, and the order follows QHash iteration, not
        // insertion.
        if (name.compare(QLatin1String("DMX Address"), Qt::CaseInsensitive) == 0)
            result = writeDmxAddress(1, fixture, it.value().toInt()) && result;
        else if (name.compare(QLatin1String("Dimming Curve"), Qt::CaseInsensitive) == 0)
            result = writeFixtureCurve(1, fixture, int(mapper->toDeviceValueByToken(QStringLiteral("RDM_DIMMING_CURVE"), it.value()))) && result;
        else if (name.compare(QLatin1String("DMX Personality"), Qt::CaseInsensitive) == 0)
            result = writeFixturePersonality(1, fixture, mapper->toDeviceValue(QStringLiteral("DMX Personality"), it.value()).toInt()) && result;
        else if (name.contains(QLatin1String("Startup Channel "), Qt::CaseInsensitive))
            result = writeStartupChannel(fixture, name, it.value()) && result;
        // The pause follows every entry, including names that matched nothing.
        UsbSleeper::sleep(kFixtureWriteWaitMs);
    }
    return result;
}

QString EnttecDevice::firmwareVersionText()
{
    qCDebug(lcUsb) << "EnttecDevice::firmwareVersionString";
    // The high byte is the major part and the low byte the minor, both in decimal: 0x0203 gives
    // "2.3".
    return tr("%1.%2").arg((m_firmwareVersion >> 8) & 0xFF).arg(m_firmwareVersion & 0xFF);
}

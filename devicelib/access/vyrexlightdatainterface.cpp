/*
 * Builds and sends output and identify datagrams for the device protocol. Each public send method
 * takes a new number from the process-wide sequence generator, checks the payload against one
 * universe, hands the bytes to a builder and passes the result to send, which drops empty
 * datagrams and otherwise goes out through the transport. sendDmxFrame puts the start code in
 * front and goes through sendDmxOut, and sendPortOutFrame packs its flag bits and goes through
 * sendPortOut. setIdentify asks the device dictionary for the serial's type to choose its builder.
 */
#include "vyrexlightdatainterface.h"

#include "accesslog.h"
#include "devicedictionary.h"
#include "networkmanager.h"
#include "propertymapper.h"
#include "sequencenumbergenerator.h"
#include "vyrexidentifier.h"
#include "vyrexrequestbuilders.h"

#include <QDebug>

namespace {

constexpr quint8 kSingleBit = 0x01;

// Returns true, after logging, only when size is over limit; the limit itself passes, so
// sendDmxOut takes 513 bytes and refuses 514.
bool refuseOversized(const QString &address, const char *what, qsizetype size, qsizetype limit)
{
    if (size <= limit)
        return false;
    qCWarning(lcAccess).noquote() << QStringLiteral("[ERROR][INTERNAL] %1, %2 of %3 bytes refused (at most %4)")
                                .arg(address, QString::fromLatin1(what))
                                .arg(size)
                                .arg(limit);
    return true;
}

} // namespace

// A function-local static, so it is built once on the first call, even with several threads
// calling, and it is never deleted.
VyrexLightDataInterface *VyrexLightDataInterface::instance()
{
    static VyrexLightDataInterface *const object = new VyrexLightDataInterface(
        DeviceDictionary::instance(), PropertyMapper::instance(), NetworkManager::instance());
    return object;
}

VyrexLightDataInterface::VyrexLightDataInterface(DeviceDictionary *dictionary, PropertyMapper *mapper,
                                                 DeviceTransport *transport, QObject *parent)
    : QObject(parent)
    , deviceDictionary(dictionary)
    , propertyMapper(mapper)
    , transport(transport)
{
}

VyrexLightDataInterface::~VyrexLightDataInterface() = default;

bool VyrexLightDataInterface::send(const QString &address, const QByteArray &datagram)
{
    // An empty datagram is what a builder gives for input it refused.
    if (datagram.isEmpty())
        return false;
    // A null transport gives false instead of a crash; otherwise the result is what the transport
    // reports.
    return transport && transport->sendDatagram(DeviceTransport::VYREX, address, datagram);
}

// Each input is masked before it is shifted, so extra bits cannot spill into the next field:
// flagsHigh 0x1A, flagBit2 3, flagBit1 1 gives 0xA0 | 0x04 | 0x02 = 0xA6. Bits 3 and 0 are always
// zero.
quint8 VyrexLightDataInterface::portOutFrameFlags(quint8 flagsHigh, quint8 flagBit2, quint8 flagBit1)
{
    return quint8(((flagsHigh & kFlagsHighMask) << kFlagsHighShift)
                  | ((flagBit2 & kSingleBit) << kFlagBit2Shift)
                  | ((flagBit1 & kSingleBit) << kFlagBit1Shift));
}

QByteArray VyrexLightDataInterface::buildIdentifyDatagram(quint32 sequence, quint64 serial,
                                                          const QString &serialNumber, bool on,
                                                          bool useHighlight) const
{
    // Without a dictionary every device counts as UNKNOWN, so only a call that asks for the
    // highlight builds a datagram.
    const int type = deviceDictionary ? deviceDictionary->getDeviceType(serial)
                                      : int(DeviceDictionary::UNKNOWN);
    if (useHighlight || type == DeviceDictionary::FIXTURE)
        return buildEEHighlightDatagram(sequence, quint32(serial & 0xFFFFFFFF), on);
    if (type == DeviceDictionary::RDM_FIXTURE)
        return buildRdmIdentifyDatagram(sequence, serialNumber, on);
    if (type == DeviceDictionary::WVK_DEVICE) {
        // Five 16-bit values make ten zero bytes; off sends them all as zero, and on sets only
        // bytes 2 and 3.
        QByteArray payload(kWvkIdentifyValueCount * int(sizeof(quint16)), '\0');
        if (on) {
            // The second value, big-endian.
            payload[2] = char(kWvkIdentifyOn >> 8);
            payload[3] = char(kWvkIdentifyOn & 0xFF);
        }
        return buildRdmSetDatagram(sequence, serialNumber, kWvkIdentifyParameterId, payload);
    }
    // The empty result makes setIdentify return false without sending anything.
    return QByteArray(); // supplies, Ethernet devices, keypads and others
}

bool VyrexLightDataInterface::setIdentify(const QString &address, const QString &serialNumber, bool on,
                                          bool useHighlight)
{
    // The sequence number is taken before the serial is checked, so a refused call still uses one
    // up.
    const quint32 sequence = SequenceNumberGenerator::instance().next();
    const quint64 serial = serialNumberFromString(serialNumber);
    // A serial string that yields zero is refused before any type lookup.
    if (serial == 0)
        return false;
    const QByteArray datagram = buildIdentifyDatagram(sequence, serial, serialNumber, on, useHighlight);
    return !datagram.isEmpty() && send(address, datagram);
}

bool VyrexLightDataInterface::sendDmxOut(const QString &address, quint8 port, quint8 flags,
                                         quint16 timer, quint32 universe, const QByteArray &data)
{
    // As in setIdentify, a number is taken even when the size check then refuses the data.
    const quint32 sequence = SequenceNumberGenerator::instance().next();
    // The limit is one above kMaxSlots because this data already carries the start code as its
    // first byte.
    if (refuseOversized(address, "DMX-out data", data.size(), kMaxSlots + 1))
        return false;
    return send(address, buildDmxOutDatagram(sequence, port, flags, timer, universe, data));
}

bool VyrexLightDataInterface::sendDmxFrame(const QString &address, const QByteArray &channelData,
                                           quint8 flags, quint8 port, quint16 timer, quint32 universe)
{
    // Checking against kMaxSlots here means the data with its start code is at most 513 bytes and
    // always passes sendDmxOut's check.
    if (refuseOversized(address, "DMX frame", channelData.size(), kMaxSlots))
        return false;
    QByteArray data;
    data.reserve(channelData.size() + 1);
    data.append(char(kDmxStartCode));
    data.append(channelData);
    return sendDmxOut(address, port, flags, timer, universe, data);
}

bool VyrexLightDataInterface::sendPortOutFrame(const QString &address, quint8 port, const QByteArray &data,
                                               quint8 flagsHigh, quint8 flagBit2, bool alternateStartCode,
                                               quint8 flagBit1)
{
    // The frame goes to kPortOutFrameUniverse; alternateStartCode chooses between the two 16-bit
    // start codes.
    return sendPortOut(address, kPortOutFrameUniverse, port, portOutFrameFlags(flagsHigh, flagBit2, flagBit1),
                       alternateStartCode ? kAlternateStartCode : kDefaultStartCode, data);
}

bool VyrexLightDataInterface::sendPortOut(const QString &address, quint32 universe, quint8 port,
                                          quint8 flags, quint16 startCode, const QByteArray &data)
{
    const quint32 sequence = SequenceNumberGenerator::instance().next();
    // The start code travels as its own argument, not inside data, so the limit here is kMaxSlots,
    // not one more.
    if (refuseOversized(address, "port-out data", data.size(), kMaxSlots))
        return false;
    return send(address, buildPortOutDatagram(sequence, port, flags, universe, startCode, data));
}

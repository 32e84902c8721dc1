#include "vyrexlightdatainterface.h"

#include "devicedictionary.h"
#include "networkmanager.h"
#include "propertymapper.h"
#include "sequencenumbergenerator.h"
#include "vyrexidentifier.h"
#include "vyrexrequestbuilders.h"

#include <QtEndian>

namespace {
constexpr quint8 kNibbleMask = 0x0F;
constexpr quint8 kBitMask = 0x01;
constexpr quint16 kWvkIdentifyOn = 0xFFFF;
constexpr int kWvkIdentifyWords = 5;
constexpr int kWvkIdentifyOnWord = 1;
} // namespace

VyrexLightDataInterface *VyrexLightDataInterface::instance()
{
    static VyrexLightDataInterface *const object = new VyrexLightDataInterface(
        DeviceDictionary::instance(), PropertyMapper::instance(), NetworkManager::instance());
    return object;
}

VyrexLightDataInterface::VyrexLightDataInterface(DeviceDictionary *dictionary, PropertyMapper *propertyMapper,
                                                 NetworkManager *networkManager, QObject *parent)
    : QObject(parent)
    , m_deviceDictionary(dictionary)
    , m_propertyMapper(propertyMapper)
    , m_networkManager(networkManager)
{
}

VyrexLightDataInterface::~VyrexLightDataInterface() = default;

quint8 VyrexLightDataInterface::portOutFlags(quint8 flagsHigh, quint8 flagBit2, quint8 flagBit1)
{
    return quint8(((flagsHigh & kNibbleMask) << 4) | ((flagBit2 & kBitMask) << 2) | ((flagBit1 & kBitMask) << 1));
}

QByteArray VyrexLightDataInterface::identifyDatagram(quint32 sequence, const QString &serialNumber, quint64 serial,
                                                     bool on, bool useHighlight) const
{
    const int type = m_deviceDictionary->getDeviceType(serial);
    if (type == DeviceDictionary::FIXTURE || useHighlight)
        return buildEEHighlightDatagram(sequence, quint32(serial), on);
    if (type == DeviceDictionary::RDM_FIXTURE)
        return buildRdmIdentifyDatagram(sequence, serialNumber, on);
    if (type == DeviceDictionary::WVK_DEVICE) {
        QByteArray payload(kWvkIdentifyWords * 2, '\0');
        if (on)
            qToBigEndian<quint16>(kWvkIdentifyOn, payload.data() + kWvkIdentifyOnWord * 2);
        return buildRdmSetDatagram(sequence, serialNumber, kWvkIdentifyParameterId, payload);
    }
    return QByteArray();
}

bool VyrexLightDataInterface::setIdentify(const QString &address, const QString &serialNumber, bool on,
                                          bool useHighlight)
{
    const quint32 sequence = SequenceNumberGenerator::instance().next();
    const quint64 serial = serialNumberFromString(serialNumber);
    if (serial == 0)
        return false;
    const QByteArray datagram = identifyDatagram(sequence, serialNumber, serial, on, useHighlight);
    return !datagram.isEmpty() && send(address, datagram);
}

bool VyrexLightDataInterface::sendDmxOut(const QString &address, quint8 port, quint8 flags, quint16 timer,
                                         quint32 universe, const QByteArray &data)
{
    const QByteArray datagram =
        buildDmxOutDatagram(SequenceNumberGenerator::instance().next(), port, flags, timer, universe, data);
    return !datagram.isEmpty() && send(address, datagram);
}

bool VyrexLightDataInterface::sendDmxFrame(const QString &address, const QByteArray &channelData, quint8 flags,
                                           quint8 port, quint16 timer, quint32 universe)
{
    return sendDmxOut(address, port, flags, timer, universe, QByteArray(1, char(kDmxStartCode)) + channelData);
}

bool VyrexLightDataInterface::sendPortOutFrame(const QString &address, quint8 port, const QByteArray &data,
                                               quint8 flagsHigh, quint8 flagBit2, bool alternateStartCode,
                                               quint8 flagBit1)
{
    const quint16 startCode = alternateStartCode ? kAlternateStartCode : kDmxStartCode;
    return sendPortOut(address, kPortOutFrameUniverse, port, portOutFlags(flagsHigh, flagBit2, flagBit1), startCode,
                       data);
}

bool VyrexLightDataInterface::sendPortOut(const QString &address, quint32 universe, quint8 port, quint8 flags,
                                          quint16 startCode, const QByteArray &data)
{
    // The builder refuses (empty result) a frame longer than one universe.
    const QByteArray datagram =
        buildPortOutDatagram(SequenceNumberGenerator::instance().next(), port, flags, universe, startCode, data);
    return !datagram.isEmpty() && send(address, datagram);
}

bool VyrexLightDataInterface::send(const QString &address, const QByteArray &datagram)
{
    return m_networkManager->send(address, datagram, NetworkManager::VYREX);
}

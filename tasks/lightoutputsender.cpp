/*
 * Implements the program's LightOutputSender by passing each call on unchanged to a process-wide
 * singleton. The four network calls go to VyrexLightDataInterface, the three USB calls to
 * USBInterface, and the fixture-kind query to DeviceDictionary. Each singleton is fetched at the
 * moment of the call rather than kept. The network calls hand back the interface's own success
 * flag as they get it.
 */
#include "lightoutputsender.h"

#include "devicedictionary.h"
#include "usbinterface.h"
#include "vyrexlightdatainterface.h"

bool DeviceLightOutputSender::sendDmxFrame(const QString &address, const QByteArray &channelData, quint8 flags,
                                           quint8 port, quint16 timer, quint32 universe)
{
    // The arguments go through in the same order and unchanged, so flags, port, timer and universe
    // mean exactly what the interface takes them to mean.
    return VyrexLightDataInterface::instance()->sendDmxFrame(address, channelData, flags, port, timer, universe);
}

bool DeviceLightOutputSender::sendPortOutFrame(const QString &address, quint8 port, const QByteArray &data,
                                               quint8 flagsHigh, quint8 flagBit2, bool alternateStartCode,
                                               quint8 flagBit1)
{
    return VyrexLightDataInterface::instance()->sendPortOutFrame(address, port, data, flagsHigh, flagBit2,
                                                                 alternateStartCode, flagBit1);
}

bool DeviceLightOutputSender::sendPortOut(const QString &address, quint32 universe, quint8 port, quint8 flags,
                                          quint16 startCode, const QByteArray &data)
{
    return VyrexLightDataInterface::instance()->sendPortOut(address, universe, port, flags, startCode, data);
}

bool DeviceLightOutputSender::setIdentify(const QString &address, const QString &serialNumber, bool on,
                                          bool useHighlight)
{
    return VyrexLightDataInterface::instance()->setIdentify(address, serialNumber, on, useHighlight);
}

void DeviceLightOutputSender::usbSendBufferByPortIndex(quint64 serialNumber, int port, uint startCode,
                                                       const QByteArray &data, int length)
{
    // The sender's USB forms return void, so the task learns nothing about whether a USB send went
    // through.
    USBInterface::instance()->sendBufferByPortIndex(serialNumber, port, startCode, data, length);
}

void DeviceLightOutputSender::usbSendPortData(quint64 serialNumber, quint8 port, const QByteArray &data, int length)
{
    USBInterface::instance()->sendPortData(serialNumber, port, data, length);
}

void DeviceLightOutputSender::usbIdentifyFixture(quint64 serialNumber, int port, quint64 fixture, bool on)
{
    USBInterface::instance()->identifyFixture(serialNumber, port, fixture, on);
}

int DeviceLightOutputSender::fixtureDeviceType(quint64 serial)
{
    // The dictionary's device type is returned as a plain int; what its values stand for is up to
    // DeviceDictionary.
    return DeviceDictionary::instance()->getDeviceType(serial);
}

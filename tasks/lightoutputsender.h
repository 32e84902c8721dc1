#pragma once

#include <QByteArray>
#include <QString>

// Where the light-control task's output goes: the device protocol's light
// data and identify calls for network supplies, the USB interface for USB
// devices, and the device dictionary's kind of a fixture (identify picks its
// form by kind). The program uses DeviceLightOutputSender; tests record the
// calls. Every call is made from the light-control task's thread.
class LightOutputSender
{
public:
    virtual ~LightOutputSender() = default;

    // VyrexLightDataInterface call forms.
    virtual bool sendDmxFrame(const QString &address, const QByteArray &channelData, quint8 flags, quint8 port,
                              quint16 timer, quint32 universe) = 0;
    virtual bool sendPortOutFrame(const QString &address, quint8 port, const QByteArray &data, quint8 flagsHigh,
                                  quint8 flagBit2, bool alternateStartCode, quint8 flagBit1) = 0;
    virtual bool sendPortOut(const QString &address, quint32 universe, quint8 port, quint8 flags,
                             quint16 startCode, const QByteArray &data) = 0;
    virtual bool setIdentify(const QString &address, const QString &serialNumber, bool on, bool useHighlight) = 0;

    // USBInterface call forms (ports are 1-based).
    virtual void usbSendBufferByPortIndex(quint64 serialNumber, int port, uint startCode, const QByteArray &data,
                                          int length) = 0;
    virtual void usbSendPortData(quint64 serialNumber, quint8 port, const QByteArray &data, int length) = 0;
    virtual void usbIdentifyFixture(quint64 serialNumber, int port, quint64 fixture, bool on) = 0;

    // DeviceDictionary::getDeviceType of a fixture serial.
    virtual int fixtureDeviceType(quint64 serial) = 0;
};

// The program's sender: the process-wide light-data interface, USB interface
// and device dictionary. The USB interface is looked up at each call, so a
// sender never keeps a pointer to a deleted interface.
class DeviceLightOutputSender : public LightOutputSender
{
public:
    bool sendDmxFrame(const QString &address, const QByteArray &channelData, quint8 flags, quint8 port,
                      quint16 timer, quint32 universe) override;
    bool sendPortOutFrame(const QString &address, quint8 port, const QByteArray &data, quint8 flagsHigh,
                          quint8 flagBit2, bool alternateStartCode, quint8 flagBit1) override;
    bool sendPortOut(const QString &address, quint32 universe, quint8 port, quint8 flags, quint16 startCode,
                     const QByteArray &data) override;
    bool setIdentify(const QString &address, const QString &serialNumber, bool on, bool useHighlight) override;
    void usbSendBufferByPortIndex(quint64 serialNumber, int port, uint startCode, const QByteArray &data,
                                  int length) override;
    void usbSendPortData(quint64 serialNumber, quint8 port, const QByteArray &data, int length) override;
    void usbIdentifyFixture(quint64 serialNumber, int port, quint64 fixture, bool on) override;
    int fixtureDeviceType(quint64 serial) override;
};

#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class DeviceDictionary;
class DeviceTransport;
class PropertyMapper;

// The process-wide object that sends light output and identify commands over
// the device protocol. Every call takes a new sequence number, builds one
// datagram and sends it at once on the calling thread; nothing is waited for
// and nothing is answered, and the object keeps no state of its own, so the
// light-control task may call it for every frame from its own thread.
// Datagrams go out through the object's transport (the network manager in
// the program).
//
// Identify picks its message by device type: the EEPROM highlight frame for
// fixtures (or any device when the highlight is asked for), the E1.20
// IDENTIFY_DEVICE set for RDM fixtures, and the manufacturer identify set for
// Wvk devices. Light data that does not fit one universe (more than 512 slot
// values) is refused, never cut.
class VyrexLightDataInterface : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(VyrexLightDataInterface)

public:
    // Slot values in one universe; a DMX-out carries the start code in front.
    static constexpr int kMaxSlots = 512;
    static constexpr quint8 kDmxStartCode = 0x00;
    // Port frames go to every universe of the port.
    static constexpr quint32 kPortOutFrameUniverse = 0xFFFFFFFF;
    static constexpr quint16 kAlternateStartCode = 0xFFF0;
    static constexpr quint16 kDefaultStartCode = 0x0000;
    // Flags byte of a port frame: bits 7-4 flagsHigh, bit 2 and bit 1.
    static constexpr quint8 kFlagsHighMask = 0x0F;
    static constexpr int kFlagsHighShift = 4;
    static constexpr int kFlagBit2Shift = 2;
    static constexpr int kFlagBit1Shift = 1;
    // Wvk identify: a manufacturer parameter of five big-endian 16-bit values,
    // the second one switching the highlight.
    static constexpr quint16 kWvkIdentifyParameterId = 0x9010;
    static constexpr quint16 kWvkIdentifyOn = 0xFFFF;
    static constexpr int kWvkIdentifyValueCount = 5;

    // The object of the process, created on first use (on the main thread).
    static VyrexLightDataInterface *instance();

    // Over the given services (none owned; tests use their own transport).
    VyrexLightDataInterface(DeviceDictionary *dictionary, PropertyMapper *propertyMapper,
                            DeviceTransport *transport, QObject *parent = nullptr);
    ~VyrexLightDataInterface() override;

    bool setIdentify(const QString &address, const QString &serialNumber, bool on, bool useHighlight);
    bool sendDmxOut(const QString &address, quint8 port, quint8 flags, quint16 timer, quint32 universe,
                    const QByteArray &data);
    bool sendDmxFrame(const QString &address, const QByteArray &channelData, quint8 flags, quint8 port,
                      quint16 timer, quint32 universe);
    bool sendPortOutFrame(const QString &address, quint8 port, const QByteArray &data, quint8 flagsHigh,
                          quint8 flagBit2, bool alternateStartCode, quint8 flagBit1);
    bool sendPortOut(const QString &address, quint32 universe, quint8 port, quint8 flags,
                     quint16 startCode, const QByteArray &data);
    bool send(const QString &address, const QByteArray &datagram);

    // The flags byte sendPortOutFrame builds.
    static quint8 portOutFrameFlags(quint8 flagsHigh, quint8 flagBit2, quint8 flagBit1);

private:
    QByteArray buildIdentifyDatagram(quint32 sequence, quint64 serial, const QString &serialNumber,
                                     bool on, bool useHighlight) const;

    DeviceDictionary *deviceDictionary;
    PropertyMapper *propertyMapper;
    DeviceTransport *transport;
};

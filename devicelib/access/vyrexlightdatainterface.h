#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class DeviceDictionary;
class NetworkManager;
class PropertyMapper;

// The process-wide sender of light output and identify commands over the
// device protocol. Every call builds one datagram with a new sequence number
// and sends it at once through the network manager on the caller's thread;
// nothing is awaited. Results are the send results.
class VyrexLightDataInterface : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(VyrexLightDataInterface)

public:
    // PortOut frames of sendPortOutFrame go to every universe.
    static constexpr quint32 kPortOutFrameUniverse = 0xFFFFFFFF;
    static constexpr quint16 kAlternateStartCode = 0xFFF0;
    static constexpr quint16 kDmxStartCode = 0;
    static constexpr quint16 kWvkIdentifyParameterId = 0x9010;

    static VyrexLightDataInterface *instance();

    // An object over the given services (tests use their own).
    VyrexLightDataInterface(DeviceDictionary *dictionary, PropertyMapper *propertyMapper,
                            NetworkManager *networkManager, QObject *parent = nullptr);
    ~VyrexLightDataInterface() override;

    bool setIdentify(const QString &address, const QString &serialNumber, bool on, bool useHighlight);
    bool sendDmxOut(const QString &address, quint8 port, quint8 flags, quint16 timer, quint32 universe,
                    const QByteArray &data);
    bool sendDmxFrame(const QString &address, const QByteArray &channelData, quint8 flags, quint8 port,
                      quint16 timer, quint32 universe);
    // Flags byte: (flagsHigh & 0x0F) << 4 | flagBit2 << 2 | flagBit1 << 1.
    bool sendPortOutFrame(const QString &address, quint8 port, const QByteArray &data, quint8 flagsHigh,
                          quint8 flagBit2, bool alternateStartCode, quint8 flagBit1);
    bool sendPortOut(const QString &address, quint32 universe, quint8 port, quint8 flags, quint16 startCode,
                     const QByteArray &data);
    bool send(const QString &address, const QByteArray &datagram);

    static quint8 portOutFlags(quint8 flagsHigh, quint8 flagBit2, quint8 flagBit1);

private:
    QByteArray identifyDatagram(quint32 sequence, const QString &serialNumber, quint64 serial, bool on,
                                bool useHighlight) const;

    DeviceDictionary *m_deviceDictionary;
    PropertyMapper *m_propertyMapper;
    NetworkManager *m_networkManager;
};

#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

class DeviceDictionary;
class NetworkManager;
class PropertyMapper;
class VyrexReadInterface;

// The process-wide writer of device settings over the device protocol. The
// request follows the device's type: a Set of the property's token for
// supplies and Ethernet devices, EEPROM writes inside advanced mode for
// fixtures (five AdvancedMode requests 50 ms apart, the writes 50 ms apart,
// then a fixture reset), an RDM set for RDM fixtures and Wvk devices. A new
// device address is set through a directed discovery that brings back the
// device's MAC address, then a SetIp. No reply is awaited: a write succeeds
// when every datagram of it was sent. Calls block for their pauses, so
// callers run them on worker threads.
class VyrexWriteInterface : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(VyrexWriteInterface)

public:
    static constexpr int kAdvancedModeRepeats = 5;
    static constexpr int kAdvancedModePauseMs = 50;
    static constexpr int kEepromWritePauseMs = 50;
    static constexpr int kResetPauseMs = 50;
    static constexpr int kRdmFixturePauseMs = 1000;
    static constexpr int kWvkPauseMs = 10;
    static constexpr quint64 kByteMax = 0xFF;
    static constexpr quint64 kWordMax = 0xFFFFFFFF;

    static VyrexWriteInterface *instance();

    // An object over the given services (tests use their own).
    VyrexWriteInterface(VyrexReadInterface *readInterface, DeviceDictionary *dictionary,
                        PropertyMapper *propertyMapper, NetworkManager *networkManager, QObject *parent = nullptr);
    ~VyrexWriteInterface() override;

    bool writeProperty(const QString &address, const QString &serialNumber, const QString &propertyName,
                       const QString &value);
    bool enterAdvancedMode(const QString &address, quint32 sequenceNumber = 0);
    bool exitAdvancedMode(const QString &address, quint32 sequenceNumber = 0);
    quint32 setUniverse(const QString &address, const QString &universe);
    quint32 setIpAddress(const QString &address, const QString &newAddress, const QString &macAddress);
    quint32 setIdString(const QString &address, const QString &name);
    quint32 requestIpAddressChange(const QString &address, const QString &newAddress);

    // Writes a raw value to a raw location (EEPROM address, token or RDM
    // parameter id: the low 16 bits of opcode) of one device. The value must
    // fit the device's field: a decimal byte for fixtures, an unsigned 32-bit
    // number for supplies and Ethernet devices, a byte or a "[..]" byte list
    // for RDM fixtures and Wvk devices. A value that is no number or too wide
    // is refused with a warning and nothing is sent.
    bool writeRawValue(const QString &address, const QString &serialNumber, int opcode, const QString &value);

public Q_SLOTS:
    void triggerSetIPAddress(quint32 seqNum, const QString &ipAddress, const QString &serialNumber,
                             const QString &macAddress, const QString &vyrexVersion, const QString &universe,
                             const QString &versionString, const QString &idString);

private:
    bool send(const QString &address, const QByteArray &datagram);
    bool isHeld(const QString &address) const;
    bool writeFixtureProperty(const QString &address, quint32 sequence, quint64 serial,
                              QList<quint16> writeAddresses, quint32 deviceValue);
    bool writeSupplyProperty(const QString &address, quint32 sequence, const QString &token,
                             QList<quint16> writeAddresses, quint32 deviceValue, const QString &value);
    bool writeRdmProperty(const QString &address, quint32 sequence, const QString &serialNumber, int type,
                          const QString &propertyName, const QString &token, QList<quint16> writeAddresses,
                          quint32 deviceValue);
    bool writeRawFixture(const QString &address, quint32 sequence, quint64 serial, quint16 location,
                         const QString &value);
    bool writeRawSet(const QString &address, quint32 sequence, quint16 location, const QString &value);
    bool writeRawRdm(const QString &address, quint32 sequence, const QString &serialNumber, int type,
                     quint16 location, const QString &value);

    VyrexReadInterface *m_readInterface;
    DeviceDictionary *m_deviceDictionary;
    PropertyMapper *m_propertyMapper;
    NetworkManager *m_networkManager;

    mutable QMutex m_lock;
    QStringList m_heldAddresses;
    QHash<QString, QString> m_pendingIpChanges;
    QMetaObject::Connection m_ipChangeConnection;
};

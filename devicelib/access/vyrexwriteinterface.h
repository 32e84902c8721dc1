#pragma once

#include "clockedobject.h"
#include "devicetransport.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <utility>

class DeviceDictionary;
class PropertyMapper;
class VyrexReadInterface;

// The process-wide object that changes device settings over the device
// protocol. It picks the request by the device's type and waits for no reply:
// a write succeeds when every datagram of it was sent (devices do not
// acknowledge), so "Completed" means "sent" and a later read shows the truth.
//
// How a property write goes, by device type:
//  - fixture: advanced mode (the entry frame five times, 50 ms apart), one
//    EEPROM write per write address, least significant byte to the lowest
//    address, 50 ms after each, then a fixture reset and 50 ms; every frame
//    carries one sequence number;
//  - supply, Ethernet device, keypad (and RDM supply for non-RDM tokens): one
//    Set of the lowest write address; Device Name and IP Address go through
//    SetIdString and the IP change by discovery;
//  - RDM fixture, Wvk device (and RDM supply for RDM tokens): one RDM set,
//    then 1000 ms (RDM fixture) or 10 ms.
// A multi-device write enters advanced mode once per fixture address and
// holds it (heldAddresses) while its writes run, so they skip their own entry
// and reset.
//
// The IP change by discovery sends a discovery to the device's current
// address; the reply brings the MAC address, and triggerSetIPAddress then
// sends the SetIp. New addresses in reserved ranges (isInKnownSubnet) are
// never sent.
//
// Every call blocks its thread for its pauses (on the object's clock, without
// running the thread's event loop); callers use worker threads. A caller's
// job abort flag (jobabort.h) cuts a pause short and stops a write between
// its datagrams: the write then reports failure ("Incomplete" for a
// multi-device write), and a fixture's reset is still sent. Datagrams go
// out through the object's transport.
// heldAddresses, pendingIpChanges and the IP-change connection are guarded by
// one lock.
class VyrexWriteInterface : public QObject, public ClockedObject
{
    Q_OBJECT
    Q_DISABLE_COPY(VyrexWriteInterface)

public:
    // Pauses of the exchanges, in milliseconds.
    static constexpr int kAdvancedModeRepeats = 5;
    static constexpr int kAdvancedModePauseMs = 50;
    static constexpr int kEEWritePauseMs = 50;
    static constexpr int kResetPauseMs = 50;
    static constexpr int kRdmFixtureSetPauseMs = 1000;
    static constexpr int kRdmSetPauseMs = 10;
    // EEPROM bytes of one value cycle through the eight bytes of 64 bits.
    static constexpr int kEEWriteByteCycle = 8;
    // Startup channels are scaled from 0..255 to the device's own maximum.
    static constexpr quint32 kStartupChannelFullScale = 255;
    // sACN universes are shown 65536 higher than the device keeps them.
    static constexpr quint32 kSacnUniverseOffset = 0x10000;

    // Names the write paths look for.
    static inline const QString kDeviceNameToken = QStringLiteral("DEVICE_NAME");
    static inline const QString kIpAddressToken = QStringLiteral("IPV4_IP_ADDRESS");
    // A unicast target address, typed dotted and kept by the device as the
    // 32-bit number whose least significant byte is the first octet
    // (UnicastAddress).
    static inline const QString kUnicastAddressToken = QStringLiteral("UNICAST_IP_ADDRESS");
    static inline const QString kDmxAddressProperty = QStringLiteral("DMX Address");
    static inline const QString kStartupChannelMarker = QStringLiteral("Startup Channel ");
    static inline const QString kSacnUniverseMarker = QStringLiteral("sACN Universe");
    static inline const QString kRangeKind = QStringLiteral("Range");
    static inline const QString kMaxKey = QStringLiteral("max");

    // Status texts of the multi-device writes.
    static inline const QString kStatusCompleted = QStringLiteral("Completed");
    static inline const QString kStatusIncomplete = QStringLiteral("Incomplete");
    static inline const QString kStatusIncompatible =
        QStringLiteral("Failed with Error <Incompatible Devices for multi write>");
    static inline const QString kStatusEnterFailed =
        QStringLiteral("Failed with Error <Unable to enter advanced mode>");
    static inline const QString kStatusWriteFailed = QStringLiteral("Failed with Error < %1, %2, %3, %4 >");
    static inline const QString kStatusExitFailed =
        QStringLiteral("Failed with Error <Unable to exit advanced mode>");

    // The object of the process, created on first use (on the main thread)
    // from the process-wide read interface, dictionary, property map and
    // network manager. Never destroyed.
    static VyrexWriteInterface *instance();

    // An object over the given services (none owned; tests use their own).
    // Sends go through the transport (the network manager in the program),
    // pauses are taken on the object's clock.
    VyrexWriteInterface(VyrexReadInterface *readInterface, DeviceDictionary *dictionary,
                        PropertyMapper *propertyMapper, DeviceTransport *transport,
                        QObject *parent = nullptr);
    ~VyrexWriteInterface() override;

    // Where writes to a device at `address` go, as the transport answers
    // (DeviceTransport::reachOf); without a transport nothing goes anywhere.
    DeviceTransport::Reach reachOf(const QString &address) const;

    // Refuses, sending nothing, a value acceptsValue does not accept.
    bool writeProperty(const QString &address, const QString &serialNumber,
                       const QString &propertyName, const QString &value);
    // Whether a value typed by the user may be written to that property of
    // that device: any text for the device name, an IPv4 address for the IP
    // address, otherwise what the property map's entry accepts (its kind and
    // range or list). When not, false and *accepts says what is taken.
    bool acceptsValue(const QString &serialNumber, const QString &propertyName, const QString &value,
                      QString *accepts) const;
    // The same check over the given dictionary and property map, for a
    // caller that has no write interface of its own (the settings page asks
    // it before anything is written, so that it refuses what a write would).
    static bool acceptsValue(const DeviceDictionary *dictionary, const PropertyMapper *mapper,
                             const QString &serialNumber, const QString &propertyName, const QString &value,
                             QString *accepts);
    // Whether the write has a path to that device at all: a serial number
    // other than 0 whose type the dictionary knows as one it writes (fixture,
    // supply, Ethernet device, keypad, RDM device). A write to any other
    // device fails whatever its value, so a caller sends it none.
    static bool writesDevice(const DeviceDictionary *dictionary, quint64 serialNumber);
    // Whether one multi-device write (writeProperties, writeDmxAddresses)
    // takes these devices together: it picks its form (advanced mode or not)
    // from their one device type, so devices of two types are refused whole,
    // with nothing sent (kStatusIncompatible). A device of no known type
    // conflicts with none before it. *writeType, when given, gets the type.
    static bool acceptsDevices(const DeviceDictionary *dictionary, const QStringList &serialNumbers,
                               int *writeType = nullptr);
    QString writeProperties(const QHash<QString, QStringList> &devices,
                            const QHash<QString, QString> &properties);
    QString writeDmxAddresses(const QString &address, const QHash<QString, QString> &dmxAddresses);

    bool enterAdvancedMode(const QString &address, quint32 sequenceNumber = 0);
    bool exitAdvancedMode(const QString &address, quint32 sequenceNumber = 0);

    // Writes one raw value to an opcode (supply Set location, fixture EEPROM
    // address or RDM PID) of one device, by its device type. The value is
    // refused, with a warning, when it is not a number that fits the field.
    bool writeRawValue(const QString &address, const QString &serialNumber, int opcode, const QString &value);
    // Whether a raw value reads in the form the device's type takes (see
    // writeRawValue); when not, false and *accepts names that form.
    bool acceptsRawValue(const QString &serialNumber, const QString &value, QString *accepts) const;
    // Whether the device's type has a raw write at all.
    bool hasRawWrite(const QString &serialNumber) const;
    // Whether a raw value reads in any of the four forms some device type
    // takes: a decimal, "0x" hexadecimal or leading-"0" octal number, or a
    // bracketed list of bytes.
    static bool readsAsRawValue(const QString &value);
    static inline const QString kRawValueForms =
        QStringLiteral("a decimal, 0x hexadecimal or leading-0 octal number, or a [..] list of bytes");

    // Each returns the request's sequence number, 0 when nothing was sent.
    quint32 setUniverse(const QString &address, const QString &universe);
    quint32 setIpAddress(const QString &address, const QString &newAddress, const QString &macAddress);
    quint32 setIdString(const QString &address, const QString &name);
    quint32 requestIpAddressChange(const QString &address, const QString &newAddress);

    // setClock, clock and setTimeScale (ClockedObject): the clock of every
    // pause.

    // Snapshots of the guarded tables.
    QStringList heldAddressList() const;
    QHash<QString, QString> pendingIpChangeTable() const;

public Q_SLOTS:
    void triggerSetIPAddress(quint32 seqNum, const QString &ipAddress, const QString &serialNumber,
                             const QString &macAddress, const QString &vyrexVersion,
                             const QString &universe, const QString &versionString,
                             const QString &idString);

private:
    int deviceTypeOf(const QString &serialNumber) const;
    static QString writeTokenOf(const DeviceDictionary *dictionary, const PropertyMapper *mapper, quint64 serial,
                                const QString &propertyName);
    static bool acceptsToken(const PropertyMapper *mapper, const QString &token, const QString &propertyName,
                             const QString &value, QString *accepts);
    // One serial number of a multi-device write with its (name, value) pairs.
    struct SerialWrites
    {
        QString serialNumber;
        QList<std::pair<QString, QString>> properties;
    };
    // What a property write resolved to before anything is sent.
    struct ResolvedWrite
    {
        quint32 sequence = 0;
        quint64 serial = 0;
        int deviceType = 0;
        QString token;
        quint32 deviceValue = 0;
        QList<quint16> writeAddresses; // ascending
        bool rdmToken = false;
    };

    bool send(const QString &address, const QByteArray &datagram);
    // False when the calling thread's job was aborted before or during it.
    bool pause(int milliseconds);
    bool isHeld(const QString &address) const;

    bool writeRawFixture(const QString &address, quint32 sequence, quint64 serial, quint16 location,
                         const QString &value);
    bool writeRawSet(const QString &address, quint32 sequence, quint16 location, const QString &value);
    bool writeRawRdm(const QString &address, quint32 sequence, const QString &serialNumber, int type,
                     quint16 location, const QString &value);
    bool writeFixture(const QString &address, const ResolvedWrite &write);
    bool writeBySet(const QString &address, const ResolvedWrite &write, const QString &value);
    bool writeByRdmSet(const QString &address, const QString &serialNumber,
                       const QString &propertyName, const ResolvedWrite &write);
    quint32 adjustRdmValue(const QString &propertyName, const QString &token, quint32 value) const;

    QString checkCompatibility(const QStringList &serialNumbers, int *writeType) const;
    QString writeMany(const QList<std::pair<QString, QList<SerialWrites>>> &devices, int writeType);
    bool writeOneAddress(const QString &address, const QList<SerialWrites> &serials, int writeType,
                         QString *status);
    void connectIpChangeTrigger();
    void disconnectIpChangeTrigger();

    VyrexReadInterface *readInterface;
    DeviceDictionary *deviceDictionary;
    PropertyMapper *propertyMapper;
    DeviceTransport *transport;
    QStringList heldAddresses;
    QHash<QString, QString> pendingIpChanges;
    mutable QMutex lock;
    QMetaObject::Connection ipChangeConnection;
};

// The base of the USB device kinds (DMX widget, Tessor and Brivo players).
// The USB interface holds every device as a USBDevice* and uses only the
// virtual operations below. The base implements the configuration messages
// that travel in DMX packets with alternate start codes (address mode, DMX
// address registers, fixture levels) over each device's
// sendBufferByPortIndex, and property reads and writes by display name.
//
// Every exchange with a device holds that device's own (recursive) mutex, so
// the light thread, task threads and the user interface can share a device.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <mutex>

class RDMHelper;

class USBDevice : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(USBDevice)

public:
    explicit USBDevice(int kind);
    ~USBDevice() override;

    // The USB property-name table: token (Qt property name) → display name.
    static const QHash<QString, QString> &propertyNames();
    // Token of a display name (exact case and length), else empty.
    static QString usbPropertyToken(const QString &displayName);
    // Writes a property by display name; true only when the device took
    // the value (an unknown or read-only name, a refused value or a device
    // that did not answer give false).
    static bool writeNamedProperty(QObject *device, const QString &displayName, const QString &value);
    static QString kindName(int kind);

    int kind() const { return m_kind; }
    QString name() const { return m_name; }
    bool isOpen() const { return m_open; }
    // The serial number as the device stored it (the device table's key).
    quint64 serialMember() const { return m_serial; }
    quint64 firmwareVersion() const { return m_firmwareVersion; }
    bool isRdmCapable() const { return m_rdmCapable; }

    virtual quint64 serialNumber();
    virtual bool enterAddressMode(int port);
    virtual bool writeDmxAddress(int port, quint64 fixture, int address);
    virtual bool sendPortData(quint8 port, const uchar *data, int length) = 0;
    virtual void readProperties();
    virtual bool setFixtureLevels(int port, quint64 fixture, uchar first, uchar second, uchar third, int fourth, int fifth);
    virtual bool identifyFixture(int port, quint64 fixture, bool on);
    virtual bool writeFixtureProperties(quint64 fixture, QHash<QString, QString> properties);
    virtual bool sendRdmPacket(const uchar *packet, int length);
    virtual bool sendRdmDiscoveryPacket(const uchar *packet, int length);
    virtual int receivePacket(uchar *buffer, ushort *length);
    virtual void discoverFixtures();
    virtual bool readFixtureDmxAddress(int port, quint64 fixture, short *address);
    virtual QString readFixtureModelDescription(int port, quint64 fixture);
    virtual int readFixturePersonality(int port, quint64 fixture);
    virtual bool writeFixturePersonality(int port, quint64 fixture, int personality);
    virtual QString readFixtureSoftwareVersion(int port, quint64 fixture);
    virtual int readFixtureCurve(int port, quint64 fixture);
    virtual bool writeFixtureCurve(int port, quint64 fixture, int curve);
    virtual QByteArray readFixtureStartupChannels(int port, quint64 fixture);
    virtual bool writeFixtureStartupChannels(int port, quint64 fixture, QByteArray values);
    virtual int readFixtureLedChemistry(int port, quint64 fixture);
    virtual int portNumber();
    virtual QString readFixtureProperty(int port, quint64 fixture, QString name);
    // Writes the writable property of that token (Qt property name); true
    // only when the device took the value. The base has none: false.
    virtual bool writePropertyValue(const QByteArray &token, const QString &value);
    virtual bool leaveAddressMode(int port);

    // The register-write message (start code 0x8B) for one register.
    static QByteArray registerMessage(quint64 fixture, quint16 reg, uchar value);
    // The fixture-levels message (start code 0xDE); 13 bytes with the last
    // two levels, 11 when either is -1.
    static QByteArray levelsMessage(quint64 fixture, uchar first, uchar second, uchar third, int fourth, int fifth);

    // The device's exchange lock; callers may hold it across several calls.
    // A standard mutex, so that ThreadSanitizer sees every exchange's lock.
    using ExchangeLock = std::lock_guard<std::recursive_mutex>;
    std::recursive_mutex &exchangeMutex() { return m_exchange; }

public Q_SLOTS:
    virtual bool sendBufferByPortIndex(int portIndex, uint startCode, const uchar *buffer, int bufferLength) = 0;

Q_SIGNALS:
    void deviceFault(int uid, uint faultID);
    void signalPropertyRead(quint64 serialNumber, QString property, QString value);
    void signalDiscoveredUSBFixtures(quint64 serialNumber, quint8 port, QList<quint64> discoveredList);

protected:
    // The players' property write: "Port" picks the port, every "DMX Address"
    // entry (any case) is written inside address mode, which is always left.
    bool writePlayerFixtureProperties(quint64 fixture, QHash<QString, QString> properties);
    bool writeRegister(int port, quint64 fixture, quint16 reg, uchar value);
    // "major.minor.patch" from bits 16-23, 8-15 and 0-7, in decimal.
    static QString dottedVersion(quint64 version);

    bool m_rdmCapable = false;
    RDMHelper *m_rdmHelper = nullptr;
    bool m_open = false;
    quint64 m_serial = 0;
    quint64 m_firmwareVersion = 0;
    QString m_activeShow;
    int m_kind = 0;
    int m_port = 0;
    QString m_name;

private:
    std::recursive_mutex m_exchange;
};

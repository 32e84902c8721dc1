#pragma once

#include "framerequest.h"
#include "modelconstants.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class DeviceDictionary;
class Light;
class MapModel;
class PropertyMapper;
class QDomDocument;
class QDomElement;
class QDomNode;
struct XmlNode;

// One output device of the installation: a supply or controller reached by
// the Vyrex protocol (unicast, mode 2, or broadcast, mode 3), an sACN or
// Art-Net output from a map file (modes 6, 7) or a USB interface (mode 8).
// It keeps its lights by uid, one 512-byte DMX buffer per output port with
// the port's number, type, start code, flags and send size, and the device
// properties read from it.
//
// Once per frame (updateLights) every light writes its bytes into the buffer
// of its port, then the supply emits the buffers as send requests whose form
// follows the protocol version and the mode:
//   version 0: USB buffers (mode 8), or sACN / Art-Net per port of type 6 / 7;
//   version 1: one DMX frame (broadcast with the universe in mode 3);
//   versions 2, 3: one port output per port (broadcast in mode 3).
// frameRequests lists them; emitFrame sends exactly that list. A port's
// request carries its send size. Only when a light written into the port
// has bytes past that size does the request grow, to the size
// computePortSizes would give the port's lights now (at most 512): a supply
// sized when its map file was loaded still sends the lights discovered or
// moved past that size since.
// Changing "DMX Address", "Base Light Number", "Resolution" or "DidezoZovu
// Mode" moves the supply's lights to the channels the new setting gives. Only
// a setting the supply did not hold before leaves a light whose fixture
// reported its own address where it is (a discovery's read may bring the
// fixture's reply first); such a light still takes the supply's "Resolution"
// and "DidezoZovu Mode", which shape its bytes.
// GUI thread only.
class DataSupply : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(DataSupply)

public:
    // Defaults for the mode; with a node, the supply element is read.
    explicit DataSupply(int mode, QDomNode *node = nullptr);
    // A supply read from its map-file element.
    DataSupply(int mode, const XmlNode &node);
    ~DataSupply() override;

    bool setMapModel(QObject *model);

    // Lights.
    QList<quint64> getLightUids() const { return m_lightUids; }
    QList<Light *> getLights() const;
    QList<Light *> getLightsOnPort(quint8 port) const;
    int getLightCountOnPort(quint8 port) const;

    // Ports.
    void setPortCount(int count);
    int getPortCount() const { return m_portCount; }
    void setPortNumber(int index, quint8 number);
    quint8 getPortNumber(int index) const;
    void setPortType(int index, quint8 type);
    quint8 getPortType(int index) const;
    quint16 getPortStartCode(int index) const;
    void setPortFlags(int index, quint32 flags);
    quint32 getPortFlags(int index) const;
    int getPortSendSize(int index) const;
    void buildPortIndexTable();
    QList<quint8> getPortIndexTable() const { return m_portIndexTable; }
    bool allPortsType3() const;
    // Whether the supply is an sACN or Art-Net output, as a map file may
    // describe one: by its mode (6, 7) or by a port of type 6 or 7.
    bool isSacnOrArtNetOutput() const;
    void computePortSizes();
    int getDMXBufSize() const { return m_dmxBufSize; }

    // Identity.
    bool isUsb() const { return m_mode == ModelConstants::kModeUsb; }
    int getMode() const { return m_mode; }
    quint64 getUid() const { return m_uid; }
    void setUid(quint64 uid) { m_uid = uid; }
    QString getName() const { return m_name; }
    void setName(const QString &name);
    bool isMissing() const { return m_missing; }
    void setMissing(bool missing) { m_missing = missing; }
    QString getIpAddress() const;
    void setIpAddress(const QHostAddress &address);
    quint64 getSerialNumber() const { return m_serialNumber; }
    void setSerialNumber(quint64 serial) { m_serialNumber = serial; }
    QString getSerialNumberText() const;
    quint16 getVersion() const { return m_version; }
    void setVersion(quint16 version) { m_version = version; }
    // The requests a frame emits now, in the order it emits them. A light
    // given as `alsoWritten` counts as written into its port, as the next
    // frame writes it (a question asked between two frames).
    FrameRequests frameRequests(const Light *alsoWritten = nullptr) const;
    // Whether a device receives the light's bytes: the frame writes the
    // light (its port is in the port table, its channels in the universe)
    // and one of its requests of a forwarded kind carries the light's port
    // up to the end of the light's bytes. Broadcast, sACN and Art-Net
    // requests carry nothing anywhere (FrameRequest::kForwardedKinds).
    bool sendsLightDataOf(const Light *light) const;
    int getUniverse() const { return m_universe; }
    void setUniverse(int universe) { m_universe = universe; }
    QString getVersionString() const { return m_versionString; }
    void setVersionString(const QString &text) { m_versionString = text; }
    QString getFamily() const { return m_family; }
    void setFamily(const QString &family) { m_family = family; }
    QString getMacAddress() const { return m_macAddress; }
    void setMacAddress(const QString &mac) { m_macAddress = mac; }
    QString getInterfaceAddress() const { return m_interfaceAddress; }
    void setInterfaceAddress(const QString &address) { m_interfaceAddress = address; }
    QString getNetworkName() const { return m_networkName; }
    void setNetworkName(const QString &name) { m_networkName = name; }
    QString getNetworkLabel() const { return m_networkLabel; }
    void setNetworkLabel(const QString &label) { m_networkLabel = label; }
    qint64 getOrderKey() const { return m_orderKey; }
    void setOrderKey(qint64 key) { m_orderKey = key; }
    QString getSoftwareVersion() const;
    quint32 getDmxAddress() const;

    // Device properties by display name.
    QStringList getPropertyNames() const { return m_properties.keys(); }
    QString getProperty(const QString &name) const { return m_properties.value(name); }
    bool hasProperty(const QString &name) const { return m_properties.contains(name); }
    void setProperty(const QString &name, const QString &value);
    void copyPropertiesFrom(DataSupply *source);

    virtual bool lessThan(DataSupply *other);

    // The supply element of the map file.
    void readXml(const XmlNode &node);
    QDomElement writeXml(QDomDocument &document) const;

public Q_SLOTS:
    void addLight(qulonglong l);
    void removeLight(qulonglong l);
    bool lightsOff();
    bool lightsOn();
    void setDMXBufSize(int size);
    bool updateLights();

Q_SIGNALS:
    void updatedDataSupply(qulonglong uid);
    void updatedDataSupplyProperty(qulonglong uid, QString name, QString value);
    void updatedLightProperty(qulonglong uid, QString name, QString value);
    void signalSendDmxFrame(QString ip, ushort startCode, ushort timerVal, QByteArray dmxData);
    void signalSendBroadcastDmxFrame(uint universe, ushort startCode, ushort timerVal, QByteArray dmxData);
    void signalSendPortOut(QString ip, uint universe, uchar port, ushort flags, ushort startCode,
                           QByteArray dmxData);
    void signalSendBroadcastPortOut(uint universe, uchar port, ushort flags, ushort startCode,
                                    QByteArray dmxData);
    void signalSendSACNData(QString ip, QByteArray dmxData);
    void signalSendArtNetData(QString ip, QByteArray dmxData);
    void signalSendBufferByUSBPortIndex(qulonglong serialNumber, int portIndex, QByteArray dmxData);
    // Declared for the model's relays; a supply never emits them.
    void signalSendSetValue(QString ipAddress, qulonglong serialNumber, QString propertyName,
                            QString propertyValue);
    void msg(const QString &s);

private:
    // The model's frame has every supply write (writeFrame) before any
    // emits (emitWrittenFrame).
    friend class MapModel;
    struct Port
    {
        std::array<char, ModelConstants::kDmxBufferBytes> buffer {};
        // The bytes last handed out; written over in the next frame once no
        // receiver holds them any more, so that a frame allocates nothing.
        QByteArray handedOut;
        quint8 number = 1;
        quint8 type = ModelConstants::kPortTypeDefault;
        quint16 startCode = 0;
        quint32 flags = 0;
        int sendSize = ModelConstants::kDmxBufferBytes;
        // The bytes the lights written into the buffer this frame need sent
        // (as a load would size them), and where the last of their bytes
        // ends.
        int lightsNeed = 0;
        int lightsEnd = 0;
    };

    void storeIpAddress(const QHostAddress &address);
    void buildLightArray();
    void readPortList(const XmlNode &list);
    void readProperties(const XmlNode &properties);
    int bufferIndexOf(const Light *light) const;
    bool writeFrame();
    void writeLights();
    void emitWrittenFrame();
    void emitFrame();
    // While a frame's ports are emitted one after another: false once a
    // receiver deleted this supply or anything of the installation, or set
    // its ports anew.
    class Sending
    {
    public:
        explicit Sending(DataSupply *supply);
        bool operator()() const;

    private:
        QPointer<DataSupply> m_supply;
        quint64 m_portLayout;
        quint64 m_structureGeneration;
    };
    void emitRequest(const FrameRequest &request, const QString &ip);
    // The send size a map load computes for a port whose lights end at
    // lastChannel (-1: none).
    static int sendSizeFor(qint64 lastChannel);
    // The bytes of a port the light needs sent: 0 for a light the frame
    // does not write (channels outside the universe).
    static int bytesNeededBy(const Light *light);
    // One past the light's last byte in its port's buffer; 0 for a light
    // the frame does not write.
    static int bytesEndOf(const Light *light);
    // What a port request carries: the send size, or, when the written
    // lights' bytes end past it, the bytes they need (at most the buffer).
    static int sentSize(int sendSize, int lightsEnd, int lightsNeed);
    bool sendFill(quint8 level);
    QByteArray portData(int index, int size);
    quint16 oldStart() const;
    void takeProtocolVersion(const QString &value);
    void moveLights(const QString &name, const QString &value);
    void moveForAddress(const QString &value, quint16 start);
    void moveForBaseLightNumber(const QString &value);
    void moveForResolution(const QString &value, quint16 start);
    void moveForChannelMode(const QString &value, quint16 start);
    void announceChannel(Light *light);
    // Whether a change of the setting `name` moves the light.
    bool movesWith(const QString &name, const Light *light) const;

    int m_dmxBufSize = ModelConstants::kDefaultDmxBufSize;
    QList<quint64> m_lightUids;
    QList<Light *> m_lightArray;
    int m_foundCount = 0;
    bool m_arrayValid = false;
    // The port buffers hold this frame's bytes, not yet emitted; new ports
    // or port numbers in between clear it, and the frame is then not sent.
    bool m_frameWritten = false;
    // Moves with every new set of ports or port numbers.
    quint64 m_portLayout = 0;
    quint64 m_arrayGeneration = 0;
    int m_portCount = 1;
    int m_mode = ModelConstants::kModeVyrexUnicast;
    quint64 m_uid = ModelConstants::kUnreadId;
    QString m_name = QStringLiteral("New DataSupply");
    bool m_missing = false;
    MapModel *m_mapModel = nullptr;
    std::vector<Port> m_ports;
    QList<quint8> m_portIndexTable;
    QHash<QString, QString> m_properties;
    PropertyMapper *m_propertyMapper = nullptr;
    DeviceDictionary *m_deviceDictionary = nullptr;
    QString m_macAddress = QStringLiteral("FF:FF:FF:FF:FF:FF");
    QHostAddress m_ipAddress = QHostAddress(QStringLiteral("0.0.0.0"));
    // m_ipAddress as text, made when it is set: every frame sends with it.
    QString m_ipText = QStringLiteral("0.0.0.0");
    quint64 m_serialNumber = ModelConstants::kUnreadId;
    quint16 m_version = 1;
    int m_universe = 0;
    QString m_versionString;
    QString m_family;
    QString m_interfaceAddress = QStringLiteral("0.0.0.0");
    QString m_networkName;
    QString m_networkLabel;
    qint64 m_orderKey = 0;
};

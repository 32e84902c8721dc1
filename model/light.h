#pragma once

#include "dmxbytecache.h"
#include "lightposition.h"
#include "modelconstants.h"
#include "zvcolor.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>

class DeviceDictionary;
class MapModel;
class PropertyMapper;
class QDomDocument;
class QDomElement;
class QDomNode;
struct XmlNode;

// "Startup Channel N" for N from 0 to 7.
const QString &startupChannelName(int n);

// One fixture node of the installation: a controllable unit on one output
// port of a data supply, occupying a run of DMX channels in that port's
// 512-byte buffer. It keeps the fixture's identity, its place on the map, the
// device properties read from it and the channel layout they give, and the
// colour the effects mix into it during one frame.
//
// A frame runs: resetFrame (after the previous write) -> mixColor and
// mixDisplayColor by the effects, in priority order -> writeDmx by the supply
// -> resetFrame. A light no supply writes in a frame is not reset either, so
// the next frame's colours are mixed into the colour it holds.
//
// writeDmx turns the colour into channel bytes through the colour engine only
// when the colour changed; identical colours of lights with the same layout
// share one entry of the process-wide byte cache. GUI thread only.
class Light : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(Light)

public:
    // Defaults; with a node, the light element is read and the layout computed.
    explicit Light(QDomNode *node = nullptr);
    // A light read from its map-file element.
    explicit Light(const XmlNode &node);
    ~Light() override;

    void setMapModel(QObject *model);
    MapModel *getMapModel() const { return m_mapModel; }

    // Identity and placement.
    quint64 getUid() const { return m_uid; }
    void setUid(quint64 uid);
    QString getName() const { return m_name; }
    void setName(const QString &name);
    quint64 getSerialNumber() const { return m_serialNumber; }
    void setSerialNumber(quint64 serial);
    QString getSerialNumberText() const;
    quint64 getDataSupplyUid() const { return m_dataSupplyUid; }
    void setDataSupplyUid(quint64 uid);
    quint8 getPortNumber() const { return m_portNumber; }
    void setPortNumber(quint8 port);
    quint32 getLightNumber() const { return m_lightNumber; }
    void setLightNumber(quint32 number) { m_lightNumber = number; }
    quint64 getFixture() const { return m_fixture; }
    void setFixture(quint64 fixture) { m_fixture = fixture; }
    qint32 getFixtureCode() const { return m_fixtureCode; }
    void setFixtureCode(qint32 code) { m_fixtureCode = code; }
    int getLocationIndex() const { return m_locationIndex; }
    void setLocationIndex(int index) { m_locationIndex = index; }
    // Whether the channel is the "DMX Address" the fixture itself reported
    // (the map builder marks it when it stores that reply). A supply
    // setting that reaches the supply for the first time after that leaves
    // the light where it is: the reported address already follows it. The
    // mark follows where the address came from: storing a "DMX Address"
    // clears it (a file, an import, the user), copyFrom takes the source's,
    // a new light has none. Not saved with the map.
    bool isAddressReported() const { return m_addressReported; }
    void setAddressReported(bool reported) { m_addressReported = reported; }
    LightPosition getPosition() const { return m_position; }
    void setPosition(const LightPosition &position);

    // Layout.
    int getChannel() const { return m_channel; }
    void setChannel(int channel);
    int getLastChannel();
    int getChannelCount() const { return m_channelCount; }
    int getColorChannelCount() const { return m_colorChannelCount; }
    int getBytesPerChannel() const { return m_bytesPerChannel; }
    bool isHalfFull() const { return m_halfFull; }
    int getInputMode() const { return m_inputMode; }
    int getControlMode() const { return m_controlMode; }
    int getResolution() const { return m_resolution; }
    void setResolution(int code);
    int getDimmingCurve() const { return m_dimmingCurve; }
    int getLedChemistry() const { return m_ledChemistry; }
    void setLedChemistry(int code);
    bool isTonalock() const { return m_tonalock; }
    int getTonalockProfileId() const { return m_tonalockProfileId; }
    void setTonalockProfileId(int id);
    int getTonalockIoMode() const { return m_tonalockIoMode; }
    void setTonalockIoMode(int mode) { m_tonalockIoMode = mode; }
    void updateChannelLayout();

    // Device properties by display name.
    QStringList getPropertyNames() const { return m_properties.keys(); }
    QString getProperty(const QString &name) const { return m_properties.value(name); }
    bool hasProperty(const QString &name) const { return m_properties.contains(name); }
    void setProperty(const QString &name, const QString &value);
    void applyProperty(const QString &name);
    bool hasAllProperties(const QStringList &categories) const;
    // The same, asking only for the names of `readable` (the properties a
    // read fetches); an empty list asks for every name.
    bool hasAllProperties(const QStringList &categories, const QStringList &readable) const;
    bool isDeviceInfoValid() const;
    // Whether every channel of the light lies in a port's 512 channels: a
    // light outside them (a DMX address of 0, or one past 512 left by an
    // unset address in the fixture) is never written and stays dark.
    bool isWithinUniverse() const;
    // The bytes writeDmx writes: the byte image, which may be longer than the
    // channel count (after a "Device Info" count).
    int byteImageSize() const { return (m_halfFull ? 2 : 1) * m_colorChannelCount * m_bytesPerChannel; }
    // One past the light's last byte in its port's buffer: the channel plus
    // the byte image (held to the int range).
    int byteImageEnd() const;
    // Why no device receives the light's bytes, so that it stays dark:
    // channels outside the universe, or a supply none of whose forwarded
    // requests carries them (DataSupply::sendsLightDataOf: a port the frame
    // leaves out, a supply in broadcast mode, an sACN or Art-Net port of a
    // supply at version 0, a protocol version that sends nothing, a supply
    // gone from the map). The one check of a light that gets no data.
    enum class DarkReason { None, OutsideUniverse, SupplySendsNothing };
    DarkReason darkReason() const;

    // Nodes of multi-node fixtures and copies.
    QHash<QString, QString> getAdditionalData() const { return m_additionalData; }
    void setAdditionalData(const QString &key, const QString &value);
    void assignNewNodeId();
    QUuid getNodeId() const;
    bool hasNoNodeId() const;
    void copyFrom(Light *source);
    void copyPropertiesFrom(Light *source);

    // Frame.
    const ZVColor &getColor() const { return m_mix.outputColor; }
    const QColor &getDisplayColor() const { return m_mix.displayColor; }
    bool isColorValid() const { return m_mix.outputColor.isValid(); }
    bool isDisplayColorValid() const { return m_mix.displayColor.isValid(); }
    void mixColor(const ZVColor &color, int priority);
    void mixDisplayColor(const QColor &color, int priority);
    // mixColor(color) and mixDisplayColor(display) at `priority` on every
    // light of `row`, in its order (null entries skipped).
    static void mixRow(const QList<Light *> &row, const ZVColor &color, const QColor &display, int priority);
    void scaleBrightness(double factor);
    void setIntensity(double level);
    void writeDmx(char *buffer, int length);
    void resetFrame();
    // Lights come from a store of their own: a frame's passes walk them all,
    // and the store keeps them close together (see SlotStore).
    static void *operator new(size_t bytes);
    static void operator delete(void *light, size_t bytes) noexcept;
    static void *operator new(size_t, void *where) noexcept { return where; }
    static void operator delete(void *, void *) noexcept {}

    // Asks the processor for the fields a frame's mixing reads and writes
    // (`withBytes`: also those of writing the channel bytes) ahead of their
    // use: a frame walks thousands of lights, more than the caches hold.
    void prefetchFrameFields(bool withBytes = false) const
    {
        const char *first = reinterpret_cast<const char *>(&m_mix);
        const char *last = withBytes ? reinterpret_cast<const char *>(&m_blackColor + 1) - 1
                                     : reinterpret_cast<const char *>(&m_mix + 1) - 1;
        for (const char *line = first; line < last; line += ModelConstants::kCacheLineBytes)
            __builtin_prefetch(line, 1);
        __builtin_prefetch(last, 1);
    }
    // The same for the light `ahead` places after `index` in `lights`, if any.
    template <typename List>
    static void prefetchAhead(const List &lights, qsizetype index, bool withBytes = false)
    {
        const qsizetype ahead = index + ModelConstants::kFramePrefetchAhead;
        if (ahead < qsizetype(lights.size()) && lights[ahead])
            lights[ahead]->prefetchFrameFields(withBytes);
    }

    virtual bool lessThan(Light *other);

    // The light element of the map file.
    void readXml(const XmlNode &node);
    QDomElement writeXml(QDomDocument &document) const;

    // Colour-engine conversions made by every light of the process since it
    // started (misses of the byte image and of the byte cache).
    static quint64 dmxConversionCount();

Q_SIGNALS:
    void updatedLight(quint64 UID);
    void updatedLightPosition(quint64 UID);
    void updatedLightProperty(quint64 UID, QString propertyName, QString propertyValue);

private:
    int colorChannelsFromLayout() const;
    void removeStartupChannelsAbove(int count);
    void applyProductCode();
    void applyTonalockProfile();
    void resetOutputColor();
    void rebuildCacheKey();
    void packStartupChannel(const QString &name, const QString &value);
    void applyDeviceInfo(const QString &text);
    quint32 deviceValue(const QString &knownName, const QString &text) const;
    // The device value of a property text as a code; false (code unchanged)
    // when the text gives none.
    bool readDeviceValue(const QString &knownName, const QString &text, int *code) const;
    void computeBytes();
    double *positionField(const QString &tag);
    void readProperties(const XmlNode &properties);
    void emitUpdated() { Q_EMIT updatedLight(m_uid); }

    // All that mixing a colour into a light reads and writes: two lights that
    // begin a mix in the same state end it in the same state.
    struct MixState
    {
        bool outputFirstWrite = true;
        bool displayFirstWrite = true;
        int mixCount = 0;
        int outputPriority = 0;
        int displayPriority = 0;
        ZVColor outputColor;
        QColor displayColor;

        // Field for field, the colours to the bit.
        bool sameAs(const MixState &other) const;
    };

    // What a frame reads and writes, first and together: every effect's pass
    // over 15,000 lights touches these, and a light's other fields (names,
    // properties, position) would spread them over more cache lines. Mixing
    // reads and writes these first ones.
    MixState m_mix;
    bool m_halfFull = false;
    quint8 m_portNumber = 0;
    // The byte image holds the bytes of m_cacheKey.color, the colour last
    // written (false until the first write after a layout change).
    bool m_bytesCurrent = false;
    // Writing the channel bytes reads these too (and ends with the reset
    // to black).
    int m_channel = 0;
    int m_channelCount = 3;
    int m_colorChannelCount = 3;
    int m_bytesPerChannel = 1;
    int m_ledChemistry = 0;
    std::array<quint8, ModelConstants::kByteImageSize> m_byteImage {};
    DmxCacheKey m_cacheKey;
    size_t m_cacheLayoutHash = DmxByteCache::layoutHashOf(DmxCacheKey());
    ZVColor m_blackColor;

    quint64 m_uid = 0;
    MapModel *m_mapModel = nullptr;
    QString m_name = QStringLiteral("Default Light");
    quint32 m_lightNumber = 0;
    quint64 m_dataSupplyUid = 0;
    quint64 m_fixture = 0;
    qint32 m_fixtureCode = 0;
    LightPosition m_position;
    int m_dimmingCurve = 0;
    int m_resolution = 1;
    int m_controlMode = 0;
    int m_locationIndex = 0;
    bool m_addressReported = false;
    QHash<QString, QString> m_properties;
    QHash<QString, QString> m_additionalData;
    PropertyMapper *m_propertyMapper = nullptr;
    DeviceDictionary *m_deviceDictionary = nullptr;
    quint64 m_serialNumber = ModelConstants::kUnreadId;
    bool m_tonalock = false;
    int m_tonalockProfileId = 0;
    int m_tonalockIoMode = 0;
    int m_inputMode = 1;
};

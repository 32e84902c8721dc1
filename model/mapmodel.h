#pragma once

#include "networkinfo.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class DataSupply;
class Group;
class Light;
class QDomDocument;
class QDomElement;
class QDomNode;
struct MapFileContents;

// The installation the desktop program works on: one table of data supplies,
// one of lights and one of groups, each keyed by a 64-bit uid (the tables are
// independent: a light and its own single-light group share a uid), plus the
// map's background image, post-sync flag and version text.
//
// The model hands out new uids, takes objects in and announces them, deletes
// them with their dependants, answers look-ups and relays the change and
// output signals of the objects it holds as its own. Once per effect frame
// updateLights lets every supply write its lights and emit its output.
//
// Beyond the tables it keeps two indices in step with every change, so that
// the per-reply and per-deletion look-ups stay cheap on 15,000 lights: serial
// number -> lights, and child uid -> groups listing it. Every deletion moves
// the structure generation on; groups and supplies rebuild the light
// pointers they cache when it moved. GUI thread only; not a singleton.
class MapModel : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(MapModel)

public:
    explicit MapModel(QObject *parent = nullptr);
    ~MapModel() override;

    // Taking objects in: the model owns an object only when this succeeds.
    bool loadDataSupply(DataSupply *supply);
    bool loadLight(Light *light);
    bool loadGroup(Group *group);
    bool addDataSupply(DataSupply *supply);
    bool addGroup(Group *group);
    bool addLight(Light *light);

    void deleteLight(quint64 uid);
    void deleteGroup(quint64 uid);
    void deleteDataSupply(quint64 uid, bool deleteLights);

    Light *getLight(quint64 uid) const { return m_lights.value(uid); }
    Group *getGroup(quint64 uid) const { return m_groups.value(uid); }
    DataSupply *getDataSupply(quint64 uid) const { return m_dataSupplies.value(uid); }
    QHash<quint64, Light *> getLights() const { return m_lights; }
    QHash<quint64, DataSupply *> getDataSupplies() const { return m_dataSupplies; }
    QHash<quint64, Group *> getGroups() const { return m_groups; }
    QString getImageFile() const { return m_imageFile; }
    bool getPostSync() const { return m_postSync; }
    QString getVersion() const { return m_version; }

    QSet<DataSupply *> getDataSuppliesOnInterface(const QString &address) const;
    QList<DataSupply *> getDataSuppliesOnNetwork(const QString &name) const;
    DataSupply *findDataSupplyByIp(const QString &ip) const;
    Light *findLightBySerialNumber(quint64 serial) const;
    QList<Light *> getLightNodes(Light *light) const;

    quint64 generateUid();

    // The map file: read into the model (adding to it), or write the listed
    // supplies and lights with every group but the effects page's selection.
    bool openMap(const QString &fileName, NetworkInfo network);
    // The first half of openMap: reads the file in one pass into objects
    // not yet taken in and checks that it is one well-formed "map" element,
    // changing nothing in the model. A caller that must change the model
    // before loading (replacing a network's devices) reads the file with
    // this first, then hands the contents to takeInMap.
    bool readMapFile(const QString &fileName, MapFileContents &contents);
    // The second half: takes the objects read in, merging those whose uid
    // the model holds already, and empties the contents.
    bool takeInMap(MapFileContents &contents, NetworkInfo network);
    bool saveMap(const QString &fileName, const QList<quint64> &dataSupplyUids, const QList<quint64> &lightUids);

    // Moves on with every deletion; caches of light or group pointers built
    // under an older generation are rebuilt before use.
    quint64 structureGeneration() const { return m_structureGeneration; }

    void rebuildTouchedGroups();

public Q_SLOTS:
    void updateLights();

Q_SIGNALS:
    void msg(QString s);
    void newDataSupply(quint64 uid);
    void newGroup(quint64 uid);
    void newLight(quint64 uid);
    void newImageFile();
    void updatedDataSupply(quint64 uid);
    void updatedLight(quint64 uid);
    void updatedLightPosition(quint64 uid);
    void updatedLightProperty(quint64 uid, QString propertyName, QString propertyValue);
    void updatedLightProperties(quint64 uid);
    void updatedGroup(quint64 uid);
    void deletedGroup(quint64 uid);
    void deletedLight(quint64 uid);
    void clearedMap();
    void propertiesCompiled();
    void discoveredDataSupply(DataSupply *supply);
    void progressStarted(int min, int max, QString text);
    void progressUpdated(int value);
    void progressTextChanged(QString text);
    void signalSendDmxFrame(QString ip, quint16 startCode, quint16 timerVal, QByteArray dmxData);
    void signalSendBroadcastDmxFrame(quint32 universe, quint16 startCode, quint16 timerVal, QByteArray dmxData);
    void signalSendPortOut(QString ip, quint32 universe, quint8 port, quint16 flags, quint16 startCode,
                           QByteArray dmxData);
    void signalSendBroadcastPortOut(quint32 universe, quint8 port, quint16 flags, quint16 startCode,
                                    QByteArray dmxData);
    void signalSendPortOutSync();
    void signalSendSACNData(QString ip, QByteArray dmxData);
    void signalSendArtNetData(QString ip, QByteArray dmxData);
    void signalSendSetValue(QString ipAddress, quint64 serialNumber, QString propertyName, QString propertyValue);
    void signalSendBufferByUSBPortIndex(quint64 serialNumber, int portIndex, QByteArray dmxData);

private:
    friend class Light;
    friend class Group;

    // Uids taken in while a map file is read, announced at its end.
    struct LoadedUids
    {
        QList<quint64> supplies;
        QList<quint64> lights;
        QList<quint64> groups;
        // Uids whose single-light group the file brought and the model
        // refused (and said so).
        QSet<quint64> refusedOwnGroups;
    };
    void takeInEntry(MapFileContents &contents, size_t index, const NetworkInfo &network, LoadedUids &loaded);
    void takeInSupplies(MapFileContents &contents, size_t index, const NetworkInfo &network, LoadedUids &loaded);
    void takeInOwnGroups(LoadedUids &loaded);
    // The light's own single-light group, under the light's uid; false (and
    // no group made) when a group holds that uid already.
    bool loadOwnGroup(const Light *light);

    // Index upkeep, called by the objects the model holds.
    void lightSerialChanged(Light *light, quint64 oldSerial);
    void groupChildAdded(Group *group, quint64 child);
    void groupChildRemoved(Group *group, quint64 child);
    void indexGroupChildren(Group *group, bool add);
    void removeFromSerialIndex(Light *light, quint64 serial);
    void dispatchUpdatedLight(quint64 uid);
    // Removes the first occurrence of uid from every group listing it.
    QList<Group *> removeChildEverywhere(quint64 uid);

    QHash<quint64, Light *> m_lights;
    QHash<quint64, Group *> m_groups;
    QHash<quint64, DataSupply *> m_dataSupplies;
    QSet<Group *> m_touchedGroups;
    QString m_imageFile;
    bool m_postSync = false;
    QString m_version;
    quint64 m_structureGeneration = 0;
    QHash<quint64, QList<Light *>> m_lightsBySerial;
    QHash<quint64, QList<Group *>> m_groupsByChild; // one entry per listing
};

#pragma once

#include "devicecontroltask.h"
#include "lightposition.h"
#include "mapmodel.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class Comm;
class DataSupply;
class Light;
class NetworkActivity;

// Turns what the device-control tasks find and read into the installation
// model. The task bus relays the tasks' discovery results and property
// replies here; the builder gives new supplies their sort order and new lights
// their uid, start channel and place on the map, keeps the further nodes of
// multi-node fixtures in step with their first node, and tells the user
// interface what changed. It also starts the discover and read tasks the main
// window asks for, and keeps the wall keypad (listed as a supply) in step with
// the keypad settings and the keypad client.
//
// Ownership: every supply and light a relay hands over belongs to the builder
// from then on. What the model takes belongs to the model; everything else
// (a rediscovered supply, a light whose uid is already known, lights of a
// supply that is not in the model) is deleted at once.
//
// One object, created by the main window right after the model and kept
// until the process ends; everything runs on the user-interface thread.
class MapBuilder : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(MapBuilder)

public:
    // Device states reported through signalDeviceStateChanged.
    static constexpr int kStatePropertyStored = 1;
    static constexpr int kStateReadEnded = 2;
    static constexpr int kStateRenumbered = 5;

    // Lights with a uid below this arrived without a serial: the task gave
    // them a small placeholder, which the builder widens by the supply uid.
    static constexpr quint64 kPlaceholderUidLimit = 10000;
    static constexpr int kPlaceholderShift = 16;

    // Map units between neighbouring lights (along a port, between rows).
    static constexpr double kLightSpacing = 12.0;

    // How long the settings page blocks its input after the keypad moved to
    // another unicast output.
    static constexpr int kKeypadNetworkWaitMs = 30000;
    // Pauses in the keypad's read-back around the scene fetches.
    static constexpr int kKeypadReadDelayMs = 300;

    // A multi-node fixture's nodes together fit in the channels one port
    // addresses; a device-given pixel count that asks for more is refused.
    static constexpr int kMaxNodeChannels = 512;

    // The kind value of discoverAndReadDevices that asks for supplies (NVU).
    static constexpr int kDiscoverSupplies = 1;

    // Starts one device-control task; the default calls the task bus.
    using TaskStarter = std::function<void(const QHash<QString, QStringList> &addresses,
                                           DeviceControlTask::DeviceType deviceType,
                                           DeviceControlTask::DeviceControlType controlType,
                                           const QStringList &categories, int propertyListId)>;

    // Connects to the relays of the process-wide task bus.
    MapBuilder();
    // The same on the given bus.
    explicit MapBuilder(NetworkActivity *bus);
    ~MapBuilder() override;

    // Forgets the previous model and keeps model when it is not null; every
    // handler does nothing while no model is set.
    void setMapModel(MapModel *model);
    MapModel *mapModel() const { return m_mapModel; }

    // Task starters (the main window's discover and read commands).
    void discoverAndReadAll(const QStringList &categories, int propertyListId);
    // kind 1 (kDiscoverSupplies) discovers supplies (NVU), anything else controllers.
    void discoverAndReadDevices(const QStringList &addresses, const QStringList &categories, int kind,
                                int propertyListId);
    void discoverAndReadFixtures(const QStringList &addresses, const QStringList &categories, int propertyListId);
    void readDevices(const QList<QPair<QString, QString>> &devices, const QStringList &categories,
                     int propertyListId);
    void readUsbFixtures(const QList<QPair<QString, QString>> &devices, const QStringList &categories,
                         int propertyListId);

    // Takes a written keypad configuration from the keypad's supply into the
    // keypad settings and sends it to the keypad.
    void applyKeypadConfiguration(DataSupply *supply);

    // Placing new lights.
    static LightPosition findLightsEdgePosition(const QList<Light *> &lights, bool rightmost);
    LightPosition nextLightPosition(quint64 supplyUid) const;
    void shiftLightsRight(quint64 supplyUid, const LightPosition &position);
    void shiftLightsLeft(quint64 supplyUid, const LightPosition &position);

    // Tests replace the task bus as the target of the task starters.
    void setTaskStarter(TaskStarter starter);

public Q_SLOTS:
    void handleDiscoveredNVU(DataSupply *c);
    void handleDiscoveredNVUPorts(const QString &ipAddress, const QMap<quint8, quint8> &portTypes);
    void handleDiscoveredFixtures(const QString &ipAddress, const QList<Light *> &lights);
    void handleDiscoveredUSBFixtures(quint64 uid, quint8 port, const QList<Light *> &lights);
    void handleQueryResult(const QString &ipAddress, const QString &serialNumber, const QString &propertyName,
                           const QString &propertyValue);
    void handleUSBReadReply(quint64 uid, const QString &name, const QString &value);
    void handleDeviceReadEnd(const QString &serialNumber, int deviceState);
    void handleDeviceWriteEnd(const QString &serialNumber, int deviceState);
    void handleKalveraConfigurationChanged();

Q_SIGNALS:
    void signalMapModelChange(const QString &ipAddress);
    void signalToggleLightOutput(bool onOff);
    void signalWaitTimer(int msecs, const QString &message);
    void signalDeviceStateChanged(quint64 uid, int state);
    // Declared for the main window's log; the builder never emits it.
    void signalLog(int taskID, const QString &log);

private:
    void connectBus();
    void startTask(const QHash<QString, QStringList> &addresses, DeviceControlTask::DeviceType deviceType,
                   DeviceControlTask::DeviceControlType controlType, const QStringList &categories,
                   int propertyListId);
    // Starts a task for the USB device group of the table first, then one
    // for the other addresses; an empty part starts nothing.
    void startUsbThenNetwork(QHash<QString, QStringList> network, DeviceControlTask::DeviceType usbType,
                             DeviceControlTask::DeviceType networkType,
                             DeviceControlTask::DeviceControlType controlType, const QStringList &categories,
                             int propertyListId);
    // Adopts a handed-over object: it must already live on this thread.
    void checkAdopted(QObject *object) const;
    // A Vyrex supply (unicast or broadcast) at protocol version 0 that no
    // mode or port makes an sACN or Art-Net output: it sends nothing, and
    // takes the version of its device when it is discovered again.
    static bool isSilencedVyrexSupply(const DataSupply *supply);
    void applyStartChannelRules(DataSupply *supply, Light *light) const;
    // Takes over handed-over lights; deletes them all (false) when their
    // supply is not in the model.
    bool adoptLights(DataSupply *supply, const QList<Light *> &lights) const;
    // Lists the light on its supply and loads it into the model; deletes it
    // when it is not loaded.
    void adoptLight(DataSupply *supply, Light *light);
    // Read and write ends of a light: refresh its nodes, pass the state on.
    void handleLightEnd(quint64 serial, int deviceState);
    void refreshNodes(Light *first);
    // Gives the k-th further node of the first node its "DMX Address".
    static void addressNode(const Light *first, Light *node, int k);
    void readdressKeptNodes(const DataSupply *supply);
    // The node count the fixture's pixel and cell counts ask for; 1 (with a
    // warning) when those nodes would not fit in one port's channels.
    int wantedNodes(const Light *first) const;
    void rebuildNodes(Light *first, const QList<Light *> &nodes, int wanted);
    void shiftLights(quint64 supplyUid, const LightPosition &position, double step);
    // Moves every light of the supply left by one spacing per removed light
    // that stood at or left of it (x positions in removedX): the gaps close
    // in one pass over the supply, however many lights went.
    void closeGaps(quint64 supplyUid, QList<double> removedX);
    void readKeypadBack(DataSupply *supply);

    QPointer<MapModel> m_mapModel;
    NetworkActivity *m_bus = nullptr;
    bool m_addSupplies = true;
    bool m_addLights = true;
    quint64 m_orderKey = 0;
    TaskStarter m_taskStarter;
    // Set while a written keypad configuration is taken over: the settings'
    // own change signal must not write the old settings back into the
    // supply being read.
    bool m_applyingKeypadConfiguration = false;
};

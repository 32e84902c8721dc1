#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class DataSupply;
class DmxMapChannel;
class DmxMapFixture;
class DmxMapScene;
class Light;
class MapModel;
class NotificationBanner;
class QAction;
class QMenu;

// Page 1 of the main window: the DMX map of one port of one supply. The
// user places the port's lights on the map as fixtures (at their programmed
// channel, at the next free channel, or by a drop from the device tree),
// drags, distributes or moves them, and programs the changed start
// addresses into the devices through the main window.
//
// Programming: the page collects every fixture whose start channel differs
// from its programmed one, asks, pauses light control for the supply and
// emits the request; the main window writes the addresses synchronously and
// answers with the completion. Only a completion of true moves the model's
// lights (and the further nodes of a pixel fixture) to the new addresses; a
// failure leaves model, tree and map on the old ones.
//
// The current supply is kept by uid and looked up in the model at each use,
// so a map load that frees it leaves the page without a current supply
// rather than with a dangling pointer. GUI thread only.
class AddressPage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(AddressPage)

public:
    static constexpr quint8 kNoPort = 255;
    static constexpr quint64 kNoSupply = 0xFFFFFFFF;
    static constexpr int kMenuOffsetX = -226;
    // A placed fixture's look.
    static inline const QColor kFixtureBorder{44, 148, 247};
    static inline const QColor kFixtureFill{229, 242, 254};
    static inline const QString kPixelCellCount = QStringLiteral("Pixel Cell Count");
    static inline const QString kPhysicalPixelCount = QStringLiteral("Physical Pixel Count");
    static inline const QString kIncompleteScanText =
        QStringLiteral("Scan for properties on this device is incomplete. Please wait until current scan is "
                       "complete or try to read from device again");

    explicit AddressPage(QWidget *parent = nullptr);
    ~AddressPage() override;

    void setMapModel(MapModel *model);
    void setActive(bool active);
    void clearDmxMap();
    void setAddressablePort(DataSupply *supply, quint8 port);
    void setNotificationText(const QString &text, const QString &detail = QString());
    void applyTreeSelection(const QSet<quint64> &selected, const QSet<quint64> &deselected);
    void removeSelectedFixturesFromMap();
    DmxMapFixture *createMapFixture(Light *light);
    void placeFixtureOnMap(DmxMapFixture *fixture);
    bool removeFixtureFromMap(DmxMapFixture *fixture);
    // The channels a light occupies on the map (pixel fixtures count their
    // cells, not their pixels), held to one universe.
    static int mapChannelCount(const Light *light);

    // State for the main window and tests.
    bool isActive() const { return m_active; }
    DataSupply *currentDataSupply() const;
    quint8 currentPort() const { return m_currentPort; }
    DmxMapScene *scene() const { return m_scene; }
    DmxMapFixture *mapFixture(quint64 uid) const { return m_mapFixtures.value(uid); }
    QList<quint64> mapFixtureUids() const { return m_mapFixtures.keys(); }
    QSet<quint64> placedFixtures() const { return m_placedFixtures; }
    QSet<quint64> selectedLights() const { return m_selectedLights; }
    QHash<quint64, QString> pendingAddresses() const { return m_pendingAddresses; }
    NotificationBanner *banner() const { return m_banner; }
    QMenu *actionMenu() const { return m_actionMenu; }

public Q_SLOTS:
    void onStatusClicked();
    // An empty address matches no supply.
    void refreshCurrentPage(QString ipAddress = QString());
    void handleAddSelectionToMap();
    void handleAddSelectionAtNextAvailable();
    void handleRemoveSelectionFromMap();
    void handleTreeViewSelectedDataSupplysChanged(quint64 serial, int port);
    void handleTreeViewSelectedLightsChanged(QList<quint64> lids);
    void handleProgramFixtureAddressesCompleted(bool success);

Q_SIGNALS:
    void signalAddressablePortChanged(quint64 previousCID, quint64 cid, QList<quint8> port);
    void signalDmxMapSceneSelectionChanged(quint64 dataSupplyID, quint8 portNumber, QSet<quint64> lids);
    void signalDeviceItemDropped(QSet<quint64> lights, bool onOff);
    void signalPauseDeviceControl(QStringList ipAddressList);
    void signalResumeDeviceControl(QStringList ipAddressList);
    void signalPauseLightControl(QStringList ipAddresses);
    void signalResumeLightControl(QStringList ipAddressList);
    void signalProgramFixtureAddresses(QString ipAddress, QHash<quint64, QString> addressList);
    void signalProgramUSBFixtureAddresses(quint64 usbSerial, QHash<quint64, QString> addressList);
    void dmxMapFinished();

private Q_SLOTS:
    void aboutToHide();
    void handleZoomComboBoxCurrentIndexChanged(int index);
    void doZoomIn();
    void doZoomOut();
    void doZoom100();
    void handleActionButtonClicked();
    void addAllFixturesToMap();
    void removeAllFixturesFromMap();
    void distributeAllFixtures();
    void addSelectedFixturesToMap();
    void addSelectedFixturesAtNextAvailable();
    void handleMoveAllFixturesActionTriggered();
    void moveAllFixturesTo(int inDmxAddress);
    void checkForUnsavedChanges(DataSupply *dataSupply = nullptr, int port = -1);
    void attemptProgramFixtureAddresses();
    void fixtureDroppedOnMap(quint64 inSerialNum, quint64 uid, int inDmxAddress);
    void handleFixtureChangeOnDMXMap(QSet<quint64> lids, bool dmxAddressChanged);
    void handleDmxMapSceneFixtureSelectionChanged(QSet<quint64> selectedFixtures);
    void handleDMXSceneChannelsRemoved(QList<DmxMapChannel *> &inChannelList);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Form;

    void setupForm();
    void buildActionMenu();
    void connectForm();
    void updateFixturesCountLabel();
    bool hasUnsavedChanges() const;
    QStringList currentAddressList() const;
    int lightCountOnCurrentPort() const;
    // The fixtures on the map in the order of their start channels, or of
    // their sort keys; equal keys by uid, so the order never depends on a
    // hash's order.
    QList<DmxMapFixture *> fixturesByStartChannel() const;
    QList<DmxMapFixture *> fixturesBySortKey() const;
    // The lights of a set of uids that the model holds on the current supply
    // and port, by location index and then uid.
    QList<Light *> orderedLights(const QSet<quint64> &uids) const;
    void placeLightAtItsChannel(Light *light);
    int nextFreeChannel(bool *noneLeft) const;
    int collectPendingAddresses();
    void finishProgramming(bool success);
    void programFollowUpNodes(Light *light, const QString &addressText, int nodeChannels);
    void resumeWhatThePagePaused();
    void resumeAnotherSupply(const QString &ipAddress);
    void repaintScene();

    std::unique_ptr<Form> m_form;
    bool m_active = false;
    DmxMapScene *m_scene = nullptr;
    QHash<quint64, DmxMapFixture *> m_mapFixtures;
    QMenu *m_actionMenu = nullptr;
    QAction *m_useCurrentAction = nullptr;
    QAction *m_nextAvailableAction = nullptr;
    QAction *m_distributeAction = nullptr;
    QAction *m_moveAllAction = nullptr;
    QAction *m_removeAllAction = nullptr;
    NotificationBanner *m_banner = nullptr;
    MapModel *m_model = nullptr;
    // The current supply by uid; kNoSupply when none was chosen yet.
    quint64 m_currentSupplyUid = kNoSupply;
    quint8 m_currentPort = kNoPort;
    QSet<quint64> m_placedFixtures;
    QSet<quint64> m_selectedLights;
    QHash<quint64, QString> m_pendingAddresses;
    // A programming request was sent and its completion has not come.
    bool m_awaitingCompletion = false;
    // The supply address whose device or light control the page paused
    // while current; empty when none.
    QString m_deviceControlPausedFor;
    QString m_lightControlPausedFor;
};

#pragma once

#include "devicecontroltask.h"
#include "networkinfo.h"
#include "settingspagetypes.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class AddDevicesWindow;
class ClockTimer;
class DataSupply;
class DeviceClock;
class DeviceModel;
class FirmwareUpdateDialog;
class Light;
class MapModel;
class NetworkInterfaceWidget;
class NotificationBanner;
class PropertyFirmware;
class PropertyMapper;
class PropertySpinBox;
class PropertyText;
class PropertyWidget;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class VyrexReadInterface;

// What the page asks of the device-access layer: the program's are the
// process-wide read interface and network manager (which open sockets), a
// test without a network installs its own before it builds a page.
struct SettingsPageNetwork
{
    // Hands the page's property list to the reader (list id, names).
    std::function<void(int, const QStringList &)> registerProperties;
    // Whether a supply address lies on the current network entry.
    std::function<bool(const QString &)> isAddressOnCurrentNetwork;
    // The reader whose network errors the page and its network panel
    // show (null: none).
    std::function<VyrexReadInterface *()> readInterface;
};

// Page 0 of the main window: the properties of the supplies (controller
// view) or fixtures (fixture view) selected in the device tree, one editor
// row per property, the values of several devices merged into one row
// ("--" where they differ). Rows are built once from the property map and
// then only shown, hidden and filled. Edits are collected per row; apply
// stores them in the model and hands the writes to the main window in a
// fixed order (general properties, then supply names, universes and
// addresses, spaced on the clock so each supply settles before the next
// change); undo throws them away. It also starts firmware updates, hosts
// the add-devices window and the network panel, and shows the page's
// banner messages.
class SettingsPage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(SettingsPage)

public:
    enum PageMode { NoMode = 0, EmptyMode = 1, ControllerMode = 2, FixtureMode = 3 };

    static inline const QString kNoValue = QStringLiteral("--");
    static inline const QString kMultiple = QStringLiteral("Multiple");
    static inline const QString kUniverseKey = QStringLiteral("VYREX_UNIVERSE");
    static inline const QString kUniverseRowName = QStringLiteral("Vyrex Universe");
    static inline const QString kSerialKey = QStringLiteral("SERIAL");
    static inline const QString kNameKey = QStringLiteral("CONTROLLER_NAME");
    static inline const QString kIpKey = QStringLiteral("IP_ADDRESS");
    static inline const QString kNameRow = QStringLiteral("Name");
    static inline const QString kIpRow = QStringLiteral("IP Address");
    static inline const QString kDmxAddress = QStringLiteral("DMX Address");
    static inline const QString kDefaultGateway = QStringLiteral("Default Gateway");
    static inline const QString kStartupColors = QStringLiteral("Startup Colors");
    static inline const QString kPort = QStringLiteral("Port");

    static inline const QString kQuestionTitle = QStringLiteral("Apply changes");
    static inline const QString kQuestionText = QStringLiteral(
        "Changes made on %1 (%2) have not been applied and will be lost. Do you want to apply your changes?");
    static inline const QString kClearChanges = QStringLiteral("Clear changes");
    static inline const QString kApplyChanges = QStringLiteral("Apply changes");
    // The invalid-value banner names every refused field after the heading,
    // one sentence each: for one field it reads "ERROR: Invalid property value
    // entered.  %1 cannot be set to %2." (kInvalidValueText).
    static inline const QString kInvalidValueHeading = QStringLiteral("ERROR: Invalid property value entered.");
    static inline const QString kInvalidValueField = QStringLiteral("  %1 cannot be set to %2.");
    static inline const QString kInvalidValueText = kInvalidValueHeading + kInvalidValueField;
    static inline const QString kNetworkErrorText = QStringLiteral("ERROR: Cannot connect to the network.");
    // An apply refused because its devices are not written together: a
    // supply with its fixtures (the page shows the fixtures' values only),
    // or devices of different types in one write, which the device write
    // refuses whole.
    static inline const QString kNotWrittenTogetherText = QStringLiteral(
        "ERROR: The selected devices cannot be changed together.  Select supplies or fixtures, of one device type, "
        "and apply again.");
    static inline const QString kEditsDroppedText =
        QStringLiteral("Changes were not applied: the devices they were made for left the device tree.");
    // Some of the page's devices left, the others keep their edits: the
    // banner names those that left ("name (serial)", joined by ", ").
    static inline const QString kEditsDroppedForOneText =
        QStringLiteral("Changes were not applied to %1: it left the device tree.");
    static inline const QString kEditsDroppedForSomeText =
        QStringLiteral("Changes were not applied to %1: they left the device tree.");
    static inline const QString kKalveraWarningText =
        QStringLiteral("At least one available show button must be enabled.");
    static inline const QString kIncompleteScanText = QStringLiteral(
        "Scan for properties on this device is incomplete. Please wait until current scan is complete or try to "
        "read from device again");
    static inline const QString kNotReadText = QStringLiteral("Properties have not yet been read for this <device/fixture>");
    static inline const QString kFirmwareCaption = QStringLiteral("Select firmware file");
    static inline const QString kFirmwareFailedTitle = QStringLiteral("Firmware Update failed");
    static inline const QString kFirmwareWrongType = QStringLiteral("Incorrect file type provided.");
    static inline const QString kFirmwareSeveralSupplies =
        QStringLiteral("The selected fixtures are connected to more than one supply. Select fixtures of one supply.");
    static inline const QString kFirmwareSeveralModels =
        QStringLiteral("The selected fixtures are of different device types. Select fixtures of one type.");
    static inline const QString kFirmwareNoSupply =
        QStringLiteral("The supply of the selected fixtures is not known. Discover the network again.");
    // After an apply that stored a device setting of devices no write
    // reaches (no serial number, or one the dictionary does not know) in the
    // map only; %1 names them, each by name and serial ("no serial" for
    // none). Told once per apply, for one device or several.
    static inline const QString kMapOnlyDeviceText =
        QStringLiteral("NOTE: This change is stored in the map only for %1. The device cannot be written, so it "
                       "keeps its previous setting.");
    static inline const QString kMapOnlyDevicesText =
        QStringLiteral("NOTE: This change is stored in the map only for %1. These devices cannot be written, so "
                       "they keep their previous settings.");
    static inline const QString kNoSerialText = QStringLiteral("no serial");
    static constexpr int kMapOnlyBannerMs = 15000;

    // Waits between the writes of one apply (ms), so that a supply takes a
    // new name or universe before its address changes under it.
    static constexpr int kNamesWaitMs = 1500;
    static constexpr int kUniversesWaitMs = 1500;
    static constexpr int kAddressWaitMs = 3000;
    static constexpr int kInvalidBannerMs = 15000;
    static constexpr int kKalveraBannerMs = 10000;
    // Property list of the reader that holds the page's names.
    static constexpr int kPropertyListId = 1;
    // Device state of a tree row whose task ended.
    static constexpr int kTaskEndedState = 2;
    static constexpr int kRowSpacing = 10;
    static constexpr int kStartupChannelRows = 5;

    // The static name lists the rows are built from.
    static const QStringList &controllerPropertyNames();
    static const QStringList &keypadInformationPropertyNames();
    static const QStringList &fixturePropertyNames();
    static const QStringList &keypadButtonPropertyNames();
    static const QStringList &timeZoneNames();
    static const QStringList &activeShowNames();

    explicit SettingsPage(QWidget *parent = nullptr);
    ~SettingsPage() override;

    // The device-access services of pages built from now on (empty members:
    // the process-wide ones).
    static void setNetworkServices(const SettingsPageNetwork &services);
    // The clock of the apply waits, banner timers and wait timer (null: the
    // process-wide clock).
    void setClock(DeviceClock *clock);
    DeviceClock *clock() const;

    void setMapModel(MapModel *model);
    // The device tree's model: a device of the page whose row it no longer
    // holds has left (null: only the map model tells).
    void setDeviceTree(DeviceModel *model);
    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    int pageMode() const { return m_pageMode; }
    bool applyProperties();
    void undoProperties();
    bool hasModifiedProperties() const;
    bool checkForUnsavedChanges();
    // Forgets the page's devices that left the device tree (deleted from the
    // map, their network gone, the map reloaded), with their edits, without
    // asking, and says so: the edits stay on the devices still shown, and go
    // when none of them is left. True when a device left.
    bool forgetDevicesThatLeft();
    void hideNotificationBanner();
    // The devices the page shows, and its pending edits are for: lights
    // and supplies by uid.
    QList<quint64> selectedLightUids() const { return m_selectedLightUids; }
    QList<quint64> selectedSupplyUids() const { return m_selectedSupplyUids; }
    // Whether a selection (as the main window hands it over) names the
    // devices the page shows.
    bool showsDevices(const QList<quint64> &lights, const QList<QPair<quint64, int>> &supplyPorts) const;
    // The one check of a value as its field shows it: the banner, the
    // network mode row and Apply all ask it, and it refuses every value the
    // device write would refuse, and every edit of a selection whose devices
    // are not written together.
    bool isAcceptedValue(const QString &property, const QString &shown) const;
    bool isIpAddressInUse(const QString &address) const;

    // Rows, for the main window's tests and the page's own.
    PropertyWidget *controllerRow(const QString &name) const { return m_controllerRows.value(name); }
    PropertyWidget *fixtureRow(const QString &name) const { return m_fixtureRows.value(name); }
    PropertySpinBox *dmxAddressRow() const { return m_dmxRow; }
    PropertyText *fixtureSerialRow() const { return m_fixtureSerialRow; }
    PropertySpinBox *startupChannelRow(int index) const { return m_startupRows.value(index); }
    PropertyFirmware *firmwareRow() const { return m_firmwareRow; }
    PropertyText *bootloaderRow() const { return m_bootloaderRow; }
    PropertyText *macRow() const { return m_macRow; }
    NotificationBanner *banner() const { return m_banner; }
    AddDevicesWindow *addDevicesWindow() const { return m_addDevicesWindow; }
    NetworkInterfaceWidget *networkPanel() const { return m_networkPanel; }
    QWidget *addDevicesArea() const;
    QWidget *propertiesArea() const;
    PropertiesHash_T modifiedProperties() const { return m_modifiedProperties; }

public Q_SLOTS:
    void handleSelectedDevicesChanged(QList<quint64> selectedLights,
                                      QList<QPair<quint64, int>> selectedDataSupplyPorts,
                                      QList<QString> selectedNetworks);
    void setNetworkInformation(NetworkInfo network);
    void handleShowAddDeviceWindow(NetworkInfo network);
    void handleCancelButtonPressed();
    void handleAddFixturesClicked(bool);
    void handleWaitTimer(int msecs, QString message);
    void refreshCurrentPage();
    void onStatusClicked();
    void onPropertyModified(QString property, QString value);
    void onPropertyReset(QString propertyName);
    void handleInvalidPropertyValue(QString property, QString value);
    void handleSignalErrorNetwork(QString address);
    void handleKalveraButtonWarning();
    void handleUpdateFirmwareButtonClicked();
    void handleFirmwareUpdateFinished();

Q_SIGNALS:
    void resetProperty();
    void applyProperty();
    void propertyModified();
    void signalAllPropertiesReset(QSet<DataSupply *> dataSupplies, QSet<Light *> lights);
    void signalPropertiesChanged(DevicesHash_T devices, PropertiesHash_T properties,
                                 DeviceControlTask::DeviceType deviceType);
    void signalDataSupplyIPAddressesChanged(QHash<QString, QString> addresses);
    void signalDataSupplyNamesChanged(QHash<QString, QString> names);
    void signalDataSupplyUniversesChanged(QHash<QString, QString> universes);
    void signalDiscoverNVU(bool);
    void signalDiscoverAndReadAll(bool);
    void signalUpdateMapName(QString, QString);
    void signalClearModel(QString);
    void signalShowAddDevicesWindow();
    void signalAddButtonClicked();
    void signalEnableAddButton(bool enable);
    void signalSettingsButtonTriggered(int buttonID);
    void signalUpdateDeviceState(quint64, int state);

private:
    struct Form;

    // Building (settingspagerows.cpp).
    void buildForm();
    void registerPropertyList();
    void buildFixtureRows();
    void buildControllerRows();
    void buildControllerRow(const QString &name);
    void buildKeypadInformationRows();
    void buildStartupChannelRows();
    void buildFirmwareRows();
    void hostOfflineMappingWidgets();
    void setNetworkPanelVisible(bool visible);
    void setOfflineMappingModel(MapModel *model);
    void wireStandard(PropertyWidget *row);
    PropertyWidget *createSpinBoxRow(const QString &name, int minimum, int maximum, bool percent);
    PropertyWidget *createComboBoxRow(const QString &name, const QStringList &items);
    PropertyWidget *createLineEditRow(const QString &name, const QString &value);
    PropertyWidget *createFixtureTypeRow(const QString &name);
    PropertyWidget *createNetworkModeRow(const QString &name);
    std::optional<QString> networkModeAddress() const;
    PropertyWidget *createButtonRow(int buttonId, const QString &name, const QString &buttonText);
    PropertyWidget *createKalveraButtonsRow(const QString &name);
    PropertyWidget *createMappedRow(const QString &name, bool controller);
    QPair<int, int> rangeOf(const QString &name) const;
    QStringList listItems(const QString &name, bool sortByName) const;
    static SettingsPageNetwork currentNetworkServices();

    // Views (settingspageviews.cpp).
    void setPageMode(int mode);
    void showControllerPage(bool keepPendingEdits = false);
    void collectCommonControllerProperties();
    void mergeControllerValues();
    void fillControllerRows(bool keepPendingEdits);
    void hideRowsForUsbSupply();
    void showFixturePage(bool keepPendingEdits = false);
    void collectCommonFixtureProperties();
    void mergeFixtureValues(bool keepPendingEdits = false);
    void mergeFixtureValue(Light *light, bool first);
    void fillFixtureRows(bool keepPendingEdits = false);
    void restrictModeItems(const QString &name);
    void showStartupChannelRows(bool keepPendingEdits = false);
    void rebuildSelection(const QList<quint64> &lightUids, const QList<QPair<quint64, int>> &supplyPorts);
    // The page's devices of a selection: the stand-alone lights and the
    // supplies the model knows, each once; whether a light hangs on a supply
    // of "CA Out" ports only.
    void devicesOf(const QList<quint64> &lightUids, const QList<QPair<quint64, int>> &supplyPorts,
                   QList<quint64> &lights, QList<quint64> &supplies, bool &caPortLight) const;
    bool hasLeftTree(quint64 uid, bool light) const;
    void noteEditsDropped(const QString &text);
    QList<Light *> orderedLights() const;
    QList<DataSupply *> orderedSupplies() const;
    DataSupply *supplyOf(const Light *light) const;

    // Applying (settingspageapply.cpp).
    // A typed value that is refused: the property's name and the value.
    using Refusal = std::pair<QString, QString>;
    // What the page's one check says of a value as its field shows it.
    enum class Verdict { Accepted, InvalidValue, NotWrittenTogether };
    Verdict verdictOf(const QString &property, const QString &shown) const;
    QString refusalText(const QList<Refusal> &values) const;
    void recordEdit(const QString &property, const QString &shown);
    static bool isSupplyHeaderEdit(const QString &property);
    void forgetEdit(const QString &property);
    bool refuseInvalidValues();
    bool isWrittenByEveryDevice(const QString &property, const QString &value) const;
    bool isWrittenTogether(const QString &property) const;
    bool showsEverySelectedDevice() const;
    bool isWrittenOverNetwork(const DataSupply *supply) const;
    bool isWrittenOverNetwork(const Light *light) const;
    QStringList mapOnlyDevices() const;
    void tellMapOnlyDevices(const QStringList &devices);
    bool mapOnlyNoticeShown() const;
    void rebuildCurrentPage();
    QMap<QString, QList<Light *>> lightsByStartupColours(bool byColours) const;
    bool writesStartupChannel(const QString &property = QString()) const;
    QList<QStringList> networkWriteSerials(const QString &property) const;
    bool isAcceptedIpAddress(const QString &address) const;
    bool isValidPropertyValue(const QString &name, const QString &value) const;
    PropertyWidget *rowOfEdit(const QString &property) const;
    void writePropertiesToModel();
    void emitNetworkWrites(DeviceControlTask::DeviceType deviceType, QMap<QString, QList<Light *>> groups);
    void emitLightWrites(const QList<Light *> &lights, const PropertiesHash_T &properties,
                         DeviceControlTask::DeviceType deviceType);
    bool cellsFitInUniverse(int address) const;
    void applyToSuppliesOffNetwork();
    void discardEdits();
    void clearTables();
    void emitAllResetIfClean();
    void emitAllReset();
    void emitAllResetFor(const QList<quint64> &supplyUids, const QList<quint64> &lightUids);
    void spreadAddressOverCells(Light *light, const QString &value);
    bool waitOnClock(int milliseconds);
    PropertyWidget *rowOfProperty(const QString &name) const;
    void showTimedBanner(const QString &text, int milliseconds);
    // The invalid-value banner (settingspageapply.cpp): the values rows
    // refused as typed and still show, in the page's order.
    QList<Refusal> refusedValuesNow() const;
    void sortByPageOrder(QList<Refusal> &values) const;
    QList<PropertyWidget *> rowsInPageOrder() const;
    void showInvalidValues(const QList<Refusal> &values);
    QList<Refusal> recheckPendingEdits(const QString &except = QString());
    void showRefusedEdits(const QList<Refusal> &newlyRefused);
    void forgetRefusedValues();
    void updateInvalidValuesBanner();
    bool bannerNamesInvalidValues() const;

    // Firmware (settingspagefirmware.cpp).
    bool isFirmwareFileName(const QString &fileName) const;
    void startLightFirmwareUpdate(const QString &fileName);
    void watchFirmwareDialog(FirmwareUpdateDialog *dialog);
    void markTaskEndedDevices(const QList<quint64> &supplyUids, const QList<quint64> &lightUids);

    Form *m_form = nullptr;
    PropertyMapper *m_propertyMapper;
    QPointer<MapModel> m_mapModel;
    QStringList m_propertyCategories;
    // The properties the page's read of a device fetches (its registered
    // list): the banner waits for these alone.
    QStringList m_readPropertyNames;
    int m_pageMode = NoMode;
    bool m_active = false;
    NotificationBanner *m_banner = nullptr;
    ClockTimer *m_bannerTimer = nullptr;
    // The last notice of devices an apply stored in the map only.
    QString m_mapOnlyText;
    // How many such notices the page has shown: tells whether an apply made
    // while the selection changes showed one.
    int m_mapOnlyNotices = 0;
    // A question's "Apply changes" told devices stored in the map only; the
    // rebuild for the selection it was asked for keeps the notice.
    bool m_questionMapOnlyNotice = false;
    // Values the rows refused as typed, by property name; the banner names
    // those a row still shows (the text it shows for them: m_invalidText).
    QHash<QString, QString> m_refusedValues;
    QString m_invalidText;
    DeviceClock *m_clock = nullptr;
    SettingsPageNetwork m_network;

    PropertyText *m_fixtureSerialRow = nullptr;
    PropertySpinBox *m_dmxRow = nullptr;
    QMap<QString, PropertyWidget *> m_fixtureRows;
    QList<PropertySpinBox *> m_startupRows;
    QMap<QString, PropertyWidget *> m_controllerHeaderRows;
    QMap<QString, PropertyWidget *> m_controllerRows;
    PropertyFirmware *m_firmwareRow = nullptr;
    PropertyText *m_bootloaderRow = nullptr;
    PropertyText *m_macRow = nullptr;
    QStringList m_controllerNames;

    // Every pending edit as its field shows it (property name to text): the
    // banner and Apply check these, the tables hold what is written.
    QHash<QString, QString> m_shownEdits;
    QHash<QString, QString> m_modifiedProperties;
    QHash<QString, QString> m_modifiedNames;
    QHash<QString, QString> m_modifiedIpAddresses;
    QHash<QString, QString> m_modifiedUniverses;
    QHash<quint8, QString> m_startupChannelNames;

    QString m_mergedName;
    QString m_mergedFamily;
    QString m_shownSupplyName;
    QString m_mergedFirmware;
    QString m_mergedBootloader;
    QString m_mergedMac;
    int m_commonDmxAddress = -1;
    QHash<QString, QString> m_mergedValues;
    int m_startupChannelCount = 0;
    QHash<QString, QString> m_startupValues;
    bool m_allPortsType3 = false;
    bool m_caPortLightSelected = false;
    QSet<QString> m_commonPropertyNames;
    // Uids, looked up in the model at each use: the model may delete a
    // device between two turns of the event loop.
    QList<quint64> m_selectedLightUids;
    QList<quint64> m_selectedSupplyUids;
    DevicesHash_T m_devices;
    bool m_applying = false;
    // What the page showed of its devices ("name (serial)"), by uid: a
    // device that left is named by it when the model has it no more.
    QHash<quint64, QString> m_shownLightNames;
    QHash<quint64, QString> m_shownSupplyNames;
    QPointer<DeviceModel> m_deviceTree;
    // Pending edits were dropped with their devices: the page's rebuild for
    // the selection that follows keeps saying so, with this text.
    QString m_editsDroppedNotice;
    NetworkInterfaceWidget *m_networkPanel = nullptr;
    AddDevicesWindow *m_addDevicesWindow = nullptr;
};

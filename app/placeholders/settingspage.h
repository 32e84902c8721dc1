/*
 * Declares the settings page and the two hash aliases its property signal uses. It stores the
 * model (only when non-null) and the active flag. The query methods give fixed answers, and every
 * slot, undoProperties and hideNotificationBanner do nothing. The signals cover added devices,
 * property edits and resets, data supply addresses, names and universes, discovery, map names,
 * clearing the model and device state.
 */
#pragma once
// Stand-in until the settings page is built; see README.md here. It holds
// no property changes, so it never asks to keep the user on the page.

#include "devicecontroltask.h"
#include "networkinfo.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

class DataSupply;
class Light;
class MapModel;

using DevicesHash_T = QHash<QString, QStringList>;
using PropertiesHash_T = QHash<QString, QString>;

class SettingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsPage(QWidget *parent = nullptr) : QWidget(parent) {}

    // A null model is ignored and the previous one is kept.
    void setMapModel(MapModel *model)
    {
        if (model)
            m_model = model;
    }
    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    // A fixed false; no properties are applied.
    bool applyProperties() { return false; }
    void undoProperties() {}
    // Always false, and checkForUnsavedChanges always returns true, whatever was called before.
    bool hasModifiedProperties() const { return false; }
    bool checkForUnsavedChanges() { return true; }
    void hideNotificationBanner() {}

public Q_SLOTS:
    void handleSelectedDevicesChanged(QList<quint64> selectedLights,
                                      QList<QPair<quint64, int>> selectedDataSupplyPorts,
                                      QList<QString> selectedNetworks)
    {
        Q_UNUSED(selectedLights) Q_UNUSED(selectedDataSupplyPorts) Q_UNUSED(selectedNetworks)
    }
    void handleCancelButtonPressed() {}
    void handleAddFixturesClicked(bool) {}
    void handleWaitTimer(int msecs, QString message) { Q_UNUSED(msecs) Q_UNUSED(message) }
    void refreshCurrentPage() {}
    void setNetworkInformation(NetworkInfo network) { Q_UNUSED(network) }

Q_SIGNALS:
    void signalAddButtonClicked();
    void propertyModified();
    void signalAllPropertiesReset(QSet<DataSupply *> controllers, QSet<Light *> lights);
    // Carries a string-to-string-list hash of devices and a string-to-string hash of properties,
    // together with a DeviceControlTask device type.
    void signalPropertiesChanged(DevicesHash_T devices, PropertiesHash_T properties,
                                 DeviceControlTask::DeviceType type);
    void signalDataSupplyIPAddressesChanged(QHash<QString, QString> newIPs);
    void signalDataSupplyNamesChanged(QHash<QString, QString> newNames);
    void signalDataSupplyUniversesChanged(QHash<QString, QString> newUniverses);
    void signalSettingsButtonTriggered(int buttonID);
    void signalDiscoverNVU(bool);
    void signalDiscoverAndReadAll(bool);
    void signalUpdateMapName(QString networkName, QString mapName);
    void signalClearModel(QString networkName);
    void signalUpdateDeviceState(quint64 uid, int state);
    void signalShowAddDevicesWindow();
    void signalEnableAddButton(bool enable);

private:
    MapModel *m_model = nullptr;
    bool m_active = false;
};

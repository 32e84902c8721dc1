// The offline-mapping widgets the settings page hosts: the add-devices
// window in its own area and the network panel below the property rows.
#include "settingspage.h"

#include "settingspageform.h"

void SettingsPage::hostOfflineMappingWidgets()
{
    // The add-devices window and the network panel come with the offline
    // mapping target; until it is linked the areas stay empty.
}

void SettingsPage::setNetworkPanelVisible(bool)
{
}

void SettingsPage::setOfflineMappingModel(MapModel *)
{
}

void SettingsPage::setNetworkInformation(NetworkInfo)
{
}

void SettingsPage::handleShowAddDeviceWindow(NetworkInfo)
{
    m_form->addDevicesArea->show();
    m_form->propertiesArea->hide();
    Q_EMIT signalShowAddDevicesWindow();
}

void SettingsPage::handleAddFixturesClicked(bool)
{
    if (m_selectedSupplyUids.size() != 1)
        return;
    m_form->addDevicesArea->show();
    m_form->propertiesArea->hide();
    Q_EMIT signalShowAddDevicesWindow();
}

void SettingsPage::handleCancelButtonPressed()
{
    m_form->addDevicesArea->hide();
    m_form->propertiesArea->show();
}

// The offline-mapping widgets the settings page hosts: the add-devices
// window in its own area and the network panel below the property rows.
#include "settingspage.h"

#include "adddeviceswindow.h"
#include "mapmodel.h"
#include "networkinterfacewidget.h"
#include "settingspageform.h"
#include "vyrexreadinterface.h"

// Needs m_form already built, because it fills addDevicesLayout and networkLayout. The network
// panel starts hidden until setNetworkPanelVisible shows it.
void SettingsPage::hostOfflineMappingWidgets()
{
    m_addDevicesWindow = new AddDevicesWindow(nullptr, this);
    m_form->addDevicesLayout->insertWidget(0, m_addDevicesWindow);
    m_networkPanel = new NetworkInterfaceWidget(this);
    m_networkPanel->hide();
    m_form->addNetworkPanel(m_networkPanel);

    // With no read interface, neither widget gets one, and only the panel's own network errors
    // reach the page.
    if (VyrexReadInterface *reader = m_network.readInterface()) {
        connect(reader, &VyrexReadInterface::signalErrorNetwork, this, &SettingsPage::handleSignalErrorNetwork);
        m_networkPanel->setReadInterface(reader);
        m_addDevicesWindow->setReadInterface(reader);
    }
    connect(m_networkPanel, &NetworkInterfaceWidget::signalErrorNetwork, this,
            &SettingsPage::handleSignalErrorNetwork);
    // These connections forward panel and window signals unchanged as the page's own signals, so
    // outside code only connects to the page.
    connect(m_networkPanel, &NetworkInterfaceWidget::signalDiscoverNVU, this, &SettingsPage::signalDiscoverNVU);
    connect(m_networkPanel, &NetworkInterfaceWidget::signalDiscoverAndReadAll, this,
            &SettingsPage::signalDiscoverAndReadAll);
    connect(m_networkPanel, &NetworkInterfaceWidget::signalUpdateMapName, this, &SettingsPage::signalUpdateMapName);
    connect(m_networkPanel, &NetworkInterfaceWidget::signalClearModel, this, &SettingsPage::signalClearModel);
    connect(m_networkPanel, &NetworkInterfaceWidget::signalAddDevice, this, &SettingsPage::handleShowAddDeviceWindow);
    connect(m_addDevicesWindow, &AddDevicesWindow::signalEnableAddButton, this, &SettingsPage::signalEnableAddButton);
    // The page's add-button signal drives the window, so the button itself can live outside this
    // page.
    connect(this, &SettingsPage::signalAddButtonClicked, m_addDevicesWindow, &AddDevicesWindow::handleAddButtonClicked);
}

void SettingsPage::setNetworkPanelVisible(bool visible)
{
    // Like the two setters below, this dereferences members that only hostOfflineMappingWidgets
    // creates, so it must be called after that.
    m_networkPanel->setVisible(visible);
}

void SettingsPage::setOfflineMappingModel(MapModel *model)
{
    m_addDevicesWindow->setMapModel(model);
    m_networkPanel->setMapModel(model);
}

void SettingsPage::setNetworkInformation(NetworkInfo network)
{
    m_networkPanel->setNetworkInformation(network);
}

void SettingsPage::handleShowAddDeviceWindow(NetworkInfo network)
{
    m_form->addDevicesArea->show();
    m_form->propertiesArea->hide();
    Q_EMIT signalShowAddDevicesWindow();
    // A form a selection change hid keeps what it held: start it anew, so
    // its type list holds the supply types only.
    m_addDevicesWindow->clearInputs();
    // A null supply is what the existing comment calls the supply-types case, which adds supplies
    // rather than fixtures.
    m_addDevicesWindow->prepare(network, nullptr);
}

// Fixture mode behind the one selected supply.
void SettingsPage::handleAddFixturesClicked(bool)
{
    const QList<DataSupply *> supplies = orderedSupplies();
    // Both counts must be one: a selected uid that no longer resolves to a supply, or several
    // selected supplies, makes the click do nothing.
    if (m_selectedSupplyUids.size() != 1 || supplies.size() != 1)
        return;
    m_addDevicesWindow->clearInputs();
    // An empty NetworkInfo is passed because fixture mode is given the supply itself.
    m_addDevicesWindow->prepare(NetworkInfo{}, supplies.first());
    m_form->addDevicesArea->show();
    m_form->propertiesArea->hide();
    Q_EMIT signalShowAddDevicesWindow();
}

void SettingsPage::handleCancelButtonPressed()
{
    // Reverses the area swap done when the window was opened, and clears the inputs so they are
    // not kept while hidden.
    m_form->addDevicesArea->hide();
    m_form->propertiesArea->show();
    m_addDevicesWindow->clearInputs();
}

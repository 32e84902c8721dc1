// The main window's device-tree side: the rows of the computer's network
// interfaces and the summaries of the current selection.
#include "solvane.h"

#include "devicemanagementwidget.h"
#include "devicemodel.h"
#include "networkmanager.h"
#include "selectionsummary.h"
#include "settingspage.h"
#include "solvaneform.h"

#include <QStackedWidget>
#include <QTreeView>

namespace {

const QString kNameKey = QStringLiteral("name");
const QString kSubnetMaskKey = QStringLiteral("sub_mask");

} // namespace

void Solvane::ScanNIC()
{
    ui->settingsPage->hideNotificationBanner();
    const NetworkManager::InterfaceTable table = NetworkManager::instance()->presentNetworkInterfaces();
    DeviceModel *model = m_devicePanel->getDeviceModel();
    // The tables are ordered maps: rows come in ascending address order.
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        model->addNetworkInterface(it.value().value(kNameKey), it.key(), it.value().value(kSubnetMaskKey));
    for (auto it = m_interfaceTable.cbegin(); it != m_interfaceTable.cend(); ++it) {
        if (table.contains(it.key()))
            continue;
        model->removeNetworkInterface(it.value().value(kNameKey));
        m_devicePanel->getTreeView()->reset();
    }
    m_interfaceTable = table;
    m_devicePanel->resortTree();
}

void Solvane::disableInactiveNIC()
{
    m_devicePanel->expandAll();
}

void Solvane::setDeviceInformation(QList<quint64> lights, QList<QPair<quint64, int>> supplies,
                                   QList<QString> networks)
{
    SelectionSummaryContext context;
    context.map = m_mapModel;
    context.currentPage = ui->stackedWidgetPages->currentIndex();
    context.settingsPageActive = ui->settingsPage->isActive();
    context.windowSelection = {m_selectedLights, m_selectedDataSupplyPorts, m_selectedNetworkInterfaces.keys()};
    ::setDeviceInformation(m_informationPanel, {lights, supplies, networks}, context);
}

QList<LightControlTask::OutputInterface> Solvane::collectOutputInterfaces() const
{
    return ::collectOutputInterfaces({m_selectedLights, m_selectedDataSupplyPorts, m_selectedNetworkInterfaces.keys()},
                                     m_mapModel);
}

// The main window's device-tree side: the rows of the computer's network
// interfaces and the summaries of the current selection.
#include "solvane.h"

#include "deviceitem.h"
#include "devicemanagementwidget.h"
#include "devicemodel.h"
#include "networkmanager.h"
#include "selectionsummary.h"
#include "settingspage.h"
#include "solvaneform.h"

#include <QSet>
#include <QStackedWidget>
#include <QTreeView>

namespace {

const QString kNameKey = QStringLiteral("name");
const QString kSubnetMaskKey = QStringLiteral("sub_mask");

// An interface row whose interface now has another address takes the new
// address and mask, so that work on the row reaches the interface.
void followAddressChange(DeviceModel *model, const QString &name, const QString &address, const QString &mask)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(ItemTypeRole).toInt() != DeviceItemType::Network || index.data().toString() != name)
            continue;
        if (index.data(IpAddressRole).toString() != address)
            model->setData(index, address, IpAddressRole);
        if (index.data(SubnetMaskRole).toString() != mask)
            model->setData(index, mask, SubnetMaskRole);
        return;
    }
}

} // namespace

void Solvane::ScanNIC()
{
    ui->settingsPage->hideNotificationBanner();
    const NetworkManager::InterfaceTable table = NetworkManager::instance()->presentNetworkInterfaces();
    DeviceModel *model = m_devicePanel->getDeviceModel();
    // The tables are ordered maps: rows come in ascending address order.
    QSet<QString> presentNames;
    bool removed = false;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const QString name = it.value().value(kNameKey);
        presentNames.insert(name);
        model->addNetworkInterface(name, it.key(), it.value().value(kSubnetMaskKey));
        followAddressChange(model, name, it.key(), it.value().value(kSubnetMaskKey));
    }
    for (auto it = m_interfaceTable.cbegin(); it != m_interfaceTable.cend(); ++it) {
        // An interface that is still present under another address keeps
        // its row: rows are named, and the name is still listed.
        if (table.contains(it.key()) || presentNames.contains(it.value().value(kNameKey)))
            continue;
        model->removeNetworkInterface(it.value().value(kNameKey));
        m_devicePanel->getTreeView()->reset();
        removed = true;
    }
    m_interfaceTable = table;
    m_devicePanel->resortTree();
    // The view's reset forgot the selection without telling: the rows of
    // the other networks stay selected, and the window reads what is left.
    if (removed)
        keepSelectionAfterViewReset();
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

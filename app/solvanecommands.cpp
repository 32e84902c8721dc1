// The main window's device commands: discoveries and reads of the selection,
// the writes the settings page asks for and their results, DMX address
// programming, the light-output switch and the keypad configuration buttons.
#include "solvane.h"

#include "addresspage.h"
#include "applog.h"
#include "comm.h"
#include "datasupply.h"
#include "devicemanagementwidget.h"
#include "devicemodel.h"
#include "deviceitem.h"
#include "keypaddocumentreader.h"
#include "light.h"
#include "mapbuilder.h"
#include "mapmodel.h"
#include "networkactivity.h"
#include "prompter.h"
#include "settingspage.h"
#include "solvaneform.h"
#include "usbinterface.h"
#include "usersettings.h"
#include "vyrexidentifier.h"
#include "vyrexwriteinterface.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QStackedWidget>

namespace {

// The page indices are compared with the stack's current index, so they must follow the stack's
// page order.
constexpr int kSettingsPageIndex = 0;
constexpr int kAddressPageIndex = 1;
// Property-list ids handed to the scan engine with a task.
constexpr int kFullPropertyList = 1;
// Reads made outside the settings page, USB fixture reads, USB discovery and every write from this
// file pass this id; only reads on the settings page and network discoveries pass the full list.
constexpr int kNoPropertyList = 0;
// The DMX programming dialog runs from 0 to this value, and finishDmxProgramming closes only a
// dialog whose maximum still equals it.
constexpr int kProgressMaximum = 100;
// Button ids arrive through handleSettingsButtonTriggered; any other id is only logged.
constexpr int kOpenConfigurationButton = 0;
constexpr int kSaveConfigurationButton = 1;
constexpr int kFactoryResetButton = 2;
// A selected USB supply is listed with this text in place of an IP address when a read is queued.
const QString kUsbDeviceAddress = QStringLiteral("USB_Device");
// The DMX write's status text means success only when it equals this, ignoring case.
const QString kWriteCompleted = QStringLiteral("Completed");
const QString kIpMacSeparator = QStringLiteral("$");
const QString kKeypadConfigurationFile = QStringLiteral("Config.js");
// The action's text doubles as the light-output state: isLightOutputOn reads it back, so the two
// texts must stay distinct.
const QString kPauseLightOutput = QStringLiteral("Pause Light Output");
const QString kResumeLightOutput = QStringLiteral("Resume Light Output");

// Why a read or a fixture discovery had nothing to work on, and what to do.
QString nothingToReadText()
{
    // Shown when neither the network list nor the USB list of a read got an entry.
    return QObject::tr("Read properties needs a supply, port or fixture. Select one in the device tree, or "
                       "discover the devices of this network first (Alt+E).");
}

// Shown by the fixture discovery when the selection yields no supply address.
QString noSupplyToDiscoverText()
{
    return QObject::tr("Discover fixtures needs a supply or port. Select the supply or port whose fixtures "
                       "are to be found in the device tree.");
}

// The same filter serves the open and the save dialog of the keypad configuration.
QString configurationFilter()
{
    return QObject::tr("Configuration Files (*.js)");
}

} // namespace

void Solvane::handleScanFailed()
{
    // An empty reason shows the warning with no text under it.
    tellScanFailed(QString());
}

void Solvane::tellScanFailed(const QString &reason)
{
    Prompt::warning(this, tr("Scan Failed"), tr("Scan Failed"), reason);
}

void Solvane::handleScanComplete()
{
    // A finished scan makes the address page reachable and empties its DMX map.
    ui->actionAddress->setEnabled(true);
    ui->addressPage->clearDmxMap();
}

void Solvane::handleReadDevicesActionTriggered(bool)
{
    if (!m_mapBuilder) {
        handleScanFailed();
        return;
    }
    // Reading on the settings page asks for the full property list; elsewhere no property list is
    // passed.
    const bool settingsCurrent = ui->stackedWidgetPages->currentIndex() == kSettingsPageIndex;
    QList<QPair<QString, QString>> network;
    QList<QPair<QString, QString>> usb;
    // Each selected supply or port adds one entry for its supply; entries whose supply the model
    // no longer holds are skipped.
    for (const auto &entry : m_selectedDataSupplyPorts) {
        const DataSupply *supply = m_mapModel->getDataSupply(entry.first);
        if (!supply)
            continue;
        network.append({supply->isUsb() ? kUsbDeviceAddress : supply->getIpAddress(),
                        supply->getSerialNumberText()});
    }
    for (quint64 uid : m_selectedLights) {
        const Light *light = m_mapModel->getLight(uid);
        // supplyOfLight is null when the model lacks the light or its supply, so `light` is valid
        // whenever this check passes.
        const DataSupply *supply = supplyOfLight(uid);
        if (!supply)
            continue;
        // USB fixtures are keyed by their supply's uid as a number, network fixtures by their
        // supply's IP address.
        if (supply->isUsb())
            usb.append({QString::number(supply->getUid()), light->getSerialNumberText()});
        else
            network.append({supply->getIpAddress(), light->getSerialNumberText()});
    }
    // Network entries take precedence: when the selection mixes network and USB devices only the
    // network ones are read, and USB fixtures are read only when nothing else is.
    if (!network.isEmpty())
        m_mapBuilder->readDevices(network, m_propertyCategories, settingsCurrent ? kFullPropertyList
                                                                                 : kNoPropertyList);
    else if (!usb.isEmpty())
        m_mapBuilder->readUsbFixtures(usb, m_propertyCategories, kNoPropertyList);
    else
        tellScanFailed(nothingToReadText());
}

bool Solvane::startInterfaceDiscovery(bool everything)
{
    if (m_selectedNetworkInterfaces.isEmpty())
        return false;
    // The interface used is whichever entry the hash yields first; with several selected, that
    // order is not the selection order.
    const QString name = m_selectedNetworkInterfaces.cbegin().value().first;
    if (name == kOfflineMappingEntry)
        return false;
    // The USB entry starts a discovery with no interfaces, no categories and mode 0.
    if (name == kUsbDevicesEntry)
        m_mapBuilder->discoverAndReadDevices({}, {}, 0, kNoPropertyList);
    else if (everything)
        m_mapBuilder->discoverAndReadAll(m_propertyCategories, kFullPropertyList);
    else
        m_mapBuilder->discoverAndReadDevices(m_selectedNetworkInterfaces.keys(), m_propertyCategories,
                                             MapBuilder::kDiscoverSupplies, kFullPropertyList);
    // True means a task was queued, which the callers rely on before disabling the pages.
    return true;
}

void Solvane::handleScanEthernetDevicesActionTriggered(bool)
{
    if (!m_mapBuilder) {
        handleScanFailed();
        return;
    }
    // A selected interface takes precedence over selected supply ports; with an interface
    // selected, ports are ignored even when discovery on it does not start.
    if (!m_selectedNetworkInterfaces.isEmpty()) {
        if (!startInterfaceDiscovery(false))
            return;
    } else if (!m_selectedDataSupplyPorts.isEmpty()) {
        m_mapBuilder->discoverAndReadFixtures(selectedSupplyAddresses(), m_propertyCategories, kFullPropertyList);
    } else {
        // Nothing to discover: no task starts, so nothing would ever enable
        // the pages again.
        return;
    }
    // Pages are disabled only after a task was queued; handleDeviceControlTaskEnded is what
    // enables them again.
    disablePages();
    Q_EMIT signalDiscoveryOnSelectedActive(true);
}

void Solvane::handleScanLightsActionTriggered(bool)
{
    if (!m_mapBuilder) {
        handleScanFailed();
        return;
    }
    const QStringList addresses = selectedSupplyAddresses();
    if (addresses.isEmpty()) {
        tellScanFailed(noSupplyToDiscoverText());
        return;
    }
    // Here the pages are disabled and the signal emitted before the discovery is queued.
    disablePages();
    Q_EMIT signalDiscoveryOnSelectedActive(true);
    m_mapBuilder->discoverAndReadFixtures(addresses, m_propertyCategories, kFullPropertyList);
}

void Solvane::handleScanNetworkForAllDevices(bool)
{
    if (!m_mapBuilder) {
        handleScanFailed();
        return;
    }
    // With no interface selected there is nothing to discover on.
    if (!startInterfaceDiscovery(true))
        return;
    disablePages();
    Q_EMIT signalDiscoveryOnSelectedActive(true);
}

void Solvane::on_scanSelectedButton_clicked()
{
    // The scan button discovers on a selected interface and otherwise reads the selected supplies,
    // ports and fixtures.
    if (!m_selectedNetworkInterfaces.isEmpty())
        handleScanEthernetDevicesActionTriggered(true);
    else
        handleReadDevicesActionTriggered(true);
}

void Solvane::altDslot()
{
    // Shortcut slot: reads the current selection.
    handleReadDevicesActionTriggered(true);
}

void Solvane::altEslot()
{
    // Shortcut slot for Alt+E: discovers on the selected interface or the selected supplies.
    handleScanEthernetDevicesActionTriggered(true);
}

void Solvane::altLslot()
{
    // Shortcut slot: discovers the fixtures of the selected supplies.
    handleScanLightsActionTriggered(true);
}

void Solvane::handleDeviceControlTaskEnded()
{
    // Another task still works on an address of the selection, so the pages stay disabled and the
    // unanswered devices wait for a later task end.
    if (isSelectionInActiveTask()) {
        disablePages();
        Q_EMIT signalDiscoveryOnSelectedActive(true);
        return;
    }
    setPagesEnabled(true);
    refreshDeviceInformation();
    Q_EMIT signalDiscoveryOnSelectedActive(false);
    // Called last, after the pages and the header are refreshed, so the warning appears over the
    // updated window.
    tellUnansweredDevices();
}

void Solvane::handleDeviceReadEnd(const QString &serialNumber, int state)
{
    // Only reads that ended without an answer are collected; other states and a missing model are
    // ignored.
    if (state != NetworkActivity::kDeviceNotRead || !m_mapModel)
        return;
    const quint64 serial = serialNumberFromString(serialNumber);
    QString name;
    // The name prefers a supply with that serial (name and IP), then a fixture (name and serial
    // text), else the raw serial text.
    if (const DataSupply *supply = m_mapModel->getDataSupply(serial))
        name = QStringLiteral("%1 (%2)").arg(supply->getName(), supply->getIpAddress());
    else if (const Light *light = m_mapModel->findLightBySerialNumber(serial))
        name = QStringLiteral("%1 (%2)").arg(light->getName(), light->getSerialNumberText());
    else
        name = serialNumber;
    // A device that failed twice in one task is named once.
    if (!m_unansweredDevices.contains(name))
        m_unansweredDevices.append(name);
}

void Solvane::tellUnansweredDevices()
{
    if (m_unansweredDevices.isEmpty())
        return;
    const QString names = m_unansweredDevices.join(QStringLiteral(", "));
    // The list is emptied before the box, so the next task's report starts empty.
    m_unansweredDevices.clear();
    Prompt::warning(this, tr("Property Read Failed"),
                    tr("No reply from %1. Its properties were not read: the values shown are those read before. "
                       "Check that the device is powered and connected to this network, then read it again.")
                        .arg(names));
}

void Solvane::handlePropertiesChanged(QHash<QString, QStringList> devices, QHash<QString, QString> properties,
                                      DeviceControlTask::DeviceType type)
{
    // The write is only queued; the result arrives through the task's own signals.
    m_activity->addDeviceControlTask(devices, type, DeviceControlTask::WRITE, {}, kNoPropertyList, properties, {});
}

void Solvane::handleDataSupplyIPAddressesChanged(QHash<QString, QString> newIPs)
{
    // The device takes its new address only together with its MAC address.
    QHash<QString, QString> values;
    for (auto it = newIPs.cbegin(); it != newIPs.cend(); ++it) {
        // Each key is the supply's current address; the new address is its value.
        const DataSupply *supply = m_mapModel->findDataSupplyByIp(it.key());
        if (!supply) {
            qCWarning(lcApp, "No supply at %s: its new address is not written", qPrintable(it.key()));
            continue;
        }
        values.insert(it.key(), it.value() + kIpMacSeparator + supply->getMacAddress());
    }
    // When no supply was found no task is queued at all.
    if (values.isEmpty())
        return;
    m_activity->addDeviceControlTask({}, DeviceControlTask::NVU, DeviceControlTask::WRITE_DATASUPPLY_IPADDRESS, {},
                                     kNoPropertyList, values, {});
}

void Solvane::handleDataSupplyNamesChanged(QHash<QString, QString> newNames)
{
    m_activity->addDeviceControlTask({}, DeviceControlTask::NVU, DeviceControlTask::WRITE_DATASUPPLY_NAME, {},
                                     kNoPropertyList, newNames, {});
}

void Solvane::handleDataSupplyUniversesChanged(QHash<QString, QString> newUniverses)
{
    m_activity->addDeviceControlTask({}, DeviceControlTask::NVU, DeviceControlTask::WRITE_DATASUPPLY_UNIVERSE, {},
                                     kNoPropertyList, newUniverses, {});
}

void Solvane::handleDataSupplyIPChanged(QString oldIp, QString newIP)
{
    DataSupply *supply = m_mapModel ? m_mapModel->findDataSupplyByIp(oldIp) : nullptr;
    // The text is parsed as an address; anything that is not IPv4, such as an IPv6 text or
    // garbage, leaves the supply unchanged.
    const QHostAddress address(newIP);
    // A text that is no IPv4 address never replaces the stored one.
    if (!supply || address.protocol() != QAbstractSocket::IPv4Protocol)
        return;
    supply->setIpAddress(address);
    refreshDeviceInformation();
}

void Solvane::handleDataSupplyNameChanged(QString ip, QString newName)
{
    DataSupply *supply = m_mapModel ? m_mapModel->findDataSupplyByIp(ip) : nullptr;
    // An empty name or an unknown address changes nothing.
    if (newName.isEmpty() || !supply)
        return;
    supply->setName(newName);
    refreshDeviceInformation();
}

void Solvane::handleDataSupplyUniverseChanged(QString ip, QString newUniverse)
{
    // Only plain digits pass: "-1", "+5" and " 7" are rejected by the pattern, and "99999999999"
    // by the overflow flag of toInt.
    static const QRegularExpression unsignedDecimal(QStringLiteral("^[0-9]+$"));
    DataSupply *supply = m_mapModel ? m_mapModel->findDataSupplyByIp(ip) : nullptr;
    bool fits = false;
    const int universe = newUniverse.toInt(&fits, 10);
    if (!supply || !unsignedDecimal.match(newUniverse).hasMatch() || !fits)
        return;
    supply->setUniverse(universe);
}

void Solvane::handlePropertiesChangedCompleted()
{
    // On the address page the completion reports success; on any other page the DMX map is emptied
    // instead.
    if (ui->stackedWidgetPages->currentIndex() == kAddressPageIndex)
        Q_EMIT signalProgramFixtureAddressesCompleted(true);
    else
        ui->addressPage->clearDmxMap();
}

QHash<QString, QString> Solvane::dmxAddressTable(const QHash<quint64, QString> &pendingDMXAddresses) const
{
    QHash<QString, QString> table;
    for (auto it = pendingDMXAddresses.cbegin(); it != pendingDMXAddresses.cend(); ++it) {
        const Light *light = m_mapModel->getLight(it.key());
        if (!light) {
            qCWarning(lcApp, "Light %llu is not in the map: its DMX address is not written", it.key());
            continue;
        }
        // Fixtures are keyed by serial text without colons, e.g. "12:34:AB" becomes "1234AB";
        // lights the map lacks are skipped, so the table can be shorter than the input.
        table.insert(light->getSerialNumberText().remove(QLatin1Char(':')), it.value());
    }
    return table;
}

void Solvane::handleDMXAddressChanged(QString ip, QHash<quint64, QString> pendingDMXAddresses)
{
    handleProgressStarted(0, kProgressMaximum, tr("Setting Addresses..."));
    // The write returns its status text directly, so the result is known when this line returns.
    const QString status = m_writeInterface->writeDmxAddresses(ip, dmxAddressTable(pendingDMXAddresses));
    finishDmxProgramming(pendingDMXAddresses, status.compare(kWriteCompleted, Qt::CaseInsensitive) == 0);
}

void Solvane::handleUSBFixtureDMXAddressChanged(quint64 serial, QHash<quint64, QString> pendingDMXAddresses)
{
    handleProgressStarted(0, kProgressMaximum, tr("Setting Addresses..."));
    // The USB write reports success as a plain bool, unlike the network write's status text.
    const bool written = USBInterface::instance()->writeFixtureDmxAddresses(serial,
                                                                            dmxAddressTable(pendingDMXAddresses));
    finishDmxProgramming(pendingDMXAddresses, written);
}

// The address-changed marks stay on the fixtures until their addresses
// really reached the devices, and the address page hears true only then.
void Solvane::finishDmxProgramming(const QHash<quint64, QString> &pendingDMXAddresses, bool success)
{
    DeviceModel *model = m_devicePanel->getDeviceModel();
    if (success && model) {
        // Blocks only the signals this window emits while the marks are cleared; slots reacting to
        // the model's changes still run.
        const QSignalBlocker blocker(this);
        for (auto it = pendingDMXAddresses.cbegin(); it != pendingDMXAddresses.cend(); ++it) {
            const QModelIndex index = model->findIndexById(it.key());
            // Setting the role to 0 removes the address-changed mark of that row.
            if (index.isValid())
                model->setData(index, 0, AddressChangedRole);
        }
    }
    if (m_progressDialog) {
        m_progressDialog->setValue(kProgressMaximum);
        // Lets the dialog show its full value; the event loop may close it, so the pointer is
        // checked again.
        QCoreApplication::processEvents();
        // Only a dialog whose range is still 0 to 100 is closed here.
        if (m_progressDialog && m_progressDialog->maximum() == kProgressMaximum)
            closeProgressDialog();
    }
    if (!success)
        qCWarning(lcApp, "Setting fixture DMX addresses failed");
    // Only the address page asks for this write: it hears the result
    // whichever page is shown by now, and resumes what it paused.
    Q_EMIT signalProgramFixtureAddressesCompleted(success);
}

void Solvane::setLightOutput(bool on)
{
    // The activity switches the output, and the menu text then records the new state.
    m_activity->toggleLightOutput(on);
    ui->actionToggleLightOutput->setText(on ? kPauseLightOutput : kResumeLightOutput);
}

bool Solvane::isLightOutputOn() const
{
    // Any text other than the resume text counts as on, including the action's initial text.
    return ui->actionToggleLightOutput->text() != kResumeLightOutput;
}

// The menu action toggles. The map builder asks for a state (off when a
// discovery found a keypad): output that is already paused stays paused.
void Solvane::handleToggleLightOutput(bool onOff)
{
    // Requests from the map builder set a state and change nothing when it already holds; every
    // other sender toggles.
    if (sender() == m_mapBuilder) {
        if (onOff != isLightOutputOn())
            setLightOutput(onOff);
        return;
    }
    setLightOutput(!isLightOutputOn());
}

void Solvane::handleStopLightOutputAlert(bool)
{
    // The argument is ignored: this warning appears whenever the map builder pauses output for a
    // keypad.
    Prompt::warning(this, tr("Light Output Paused"),
                    tr("To prevent output conflicts with the Kalvera Brivo Keypad, light output to other devices on "
                       "the network has been paused. It can be re-enabled from the Network menu."));
}

void Solvane::handleSettingsButtonTriggered(int buttonID)
{
    switch (buttonID) {
    case kOpenConfigurationButton:
        openKeypadConfiguration();
        break;
    case kSaveConfigurationButton:
        saveKeypadConfiguration();
        break;
    case kFactoryResetButton:
        confirmFactoryReset();
        break;
    default:
        qCDebug(lcApp) << "Invalid Settings Button ID" << buttonID;
        break;
    }
}

void Solvane::openKeypadConfiguration()
{
    const QString fileName = Prompter::current()->openFileName(this, tr("Open Configuration File"),
                                                               UserSettings().getDefaultFolder(),
                                                               configurationFilter());
    if (fileName.isEmpty())
        return;
    // The file is opened only to test that it can be read, then closed; the reader loads it again
    // by name.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        Prompt::warning(QApplication::activeWindow(), tr("Open Error"),
                        tr("Cannot open file %1:\n%2.").arg(fileName, file.errorString()));
        return;
    }
    file.close();
    KeypadDocumentReader reader(true);
    // The map builder hears of a new configuration only when loading succeeded.
    if (reader.loadFile(fileName))
        m_mapBuilder->handleKalveraConfigurationChanged();
}

void Solvane::saveKeypadConfiguration()
{
    const QString proposed = QDir(UserSettings().getDefaultFolder()).filePath(kKeypadConfigurationFile);
    Comm *comm = Comm::instance();
    // These four requests go out before the save dialog opens.
    comm->requestIfconfig();
    comm->requestStatus();
    comm->requestAmbient();
    comm->requestSupport();
    const QString fileName = Prompter::current()->saveFileName(this, tr("Save Configuration File"), proposed,
                                                               configurationFilter());
    // The reader writes through a temporary file and tells a failure itself
    // ("Save Error"); a second box here would repeat it.
    KeypadDocumentReader reader(false);
    // An empty name means the dialog was cancelled and nothing is written.
    if (!fileName.isEmpty() && !reader.saveFile(fileName))
        qCWarning(lcApp, "The keypad configuration was not saved to %s", qPrintable(fileName));
}

void Solvane::handleRemoveDeviceActionTriggered(bool) {}

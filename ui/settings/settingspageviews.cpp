// The settings page's views: which devices are selected, and how their
// properties are merged into the rows (controller view for supplies,
// fixture view for lights).
#include "settingspage.h"

#include "datasupply.h"
#include "devicedictionary.h"
#include "devicemodel.h"
#include "light.h"
#include "mapmodel.h"
#include "notificationbanner.h"
#include "propertyfirmware.h"
#include "propertymapper.h"
#include "propertynetworkmode.h"
#include "propertyspinbox.h"
#include "propertytext.h"
#include "settingspageform.h"
#include "systemconfiguration.h"
#include "uisettingslog.h"
#include "unicastaddress.h"

namespace {

const QString kLedChemistryToken = QStringLiteral("LED_CHEMISTRY");
const QString kDeviceInfo = QStringLiteral("Device Info");
const QString kFirmwareVersion = QStringLiteral("Firmware Version");
const QString kSftVersion = QStringLiteral("SFT Version");
const QString kBootloaderVersion = QStringLiteral("Bootloader Version");
const QString kKeypadFamily = QStringLiteral("Kalvera");
const QStringList kModeRows = {QStringLiteral("Color Control Mode"), QStringLiteral("DidezoZovu Mode")};
// A device as a banner names it: its name and serial ("no serial" for none),
// as the map-only notice does.
const QString kDeviceLabel = QStringLiteral("%1 (%2)");

// The first device's text is kept; any later different text gives "--".
void mergeFirst(QString &merged, const QString &text, bool first)
{
    if (first)
        merged = text;
    else if (merged != text)
        merged = SettingsPage::kNoValue;
}

void mergeFirst(QHash<QString, QString> &merged, const QString &name, const QString &text, bool first)
{
    if (first)
        merged.insert(name, text);
    else if (merged.value(name) != text)
        merged.insert(name, SettingsPage::kNoValue);
}

// Empty texts are skipped until one is stored; a later different text
// gives "--".
void mergeSkippingEmpty(QString &merged, const QString &text)
{
    if (merged.isEmpty())
        merged = text;
    else if (merged != text)
        merged = SettingsPage::kNoValue;
}

// The dotted form of a gateway stored as an unsigned decimal number whose
// least significant byte is the first octet; "--" for a gateway not known
// (a supply added by hand holds "--"), as for every other unknown value.
QString gatewayText(const QString &decimal)
{
    bool known = false;
    const quint32 value = decimal.toUInt(&known);
    if (!known)
        return SettingsPage::kNoValue;
    return QStringLiteral("%1.%2.%3.%4")
        .arg(value & 0xFF)
        .arg((value >> 8) & 0xFF)
        .arg((value >> 16) & 0xFF)
        .arg((value >> 24) & 0xFF);
}

} // namespace

QList<Light *> SettingsPage::orderedLights() const
{
    QList<Light *> lights;
    if (!m_mapModel)
        return lights;
    for (quint64 uid : m_selectedLightUids) {
        if (Light *light = m_mapModel->getLight(uid))
            lights.append(light);
    }
    return lights;
}

QList<DataSupply *> SettingsPage::orderedSupplies() const
{
    QList<DataSupply *> supplies;
    if (!m_mapModel)
        return supplies;
    for (quint64 uid : m_selectedSupplyUids) {
        if (DataSupply *supply = m_mapModel->getDataSupply(uid))
            supplies.append(supply);
    }
    return supplies;
}

DataSupply *SettingsPage::supplyOf(const Light *light) const
{
    return m_mapModel ? m_mapModel->getDataSupply(light->getDataSupplyUid()) : nullptr;
}

void SettingsPage::handleSelectedDevicesChanged(QList<quint64> selectedLights,
                                                QList<QPair<quint64, int>> selectedDataSupplyPorts,
                                                QList<QString> selectedNetworks)
{
    m_form->addDevicesArea->hide();
    m_form->propertiesArea->show();
    setNetworkPanelVisible(false);
    forgetDevicesThatLeft();
    const QString editsDroppedNotice = std::exchange(m_editsDroppedNotice, QString());
    // An apply the window's question made for this selection change.
    const bool appliedByQuestion = std::exchange(m_questionMapOnlyNotice, false);
    if (!m_active)
        return;
    // The selection still names the devices the pending edits are for (a
    // port of the supply chosen in its place, a network row beside them):
    // the page keeps its rows and the edits.
    if (hasModifiedProperties() && showsDevices(selectedLights, selectedDataSupplyPorts))
        return;
    // "Apply changes" in the question (the window's, or the one below) is an
    // apply: its notice of devices it stored the edit on in the map only
    // outlasts the rebuild for the new selection.
    if (!checkForUnsavedChanges())
        return;
    const bool toldMapOnly = (appliedByQuestion || std::exchange(m_questionMapOnlyNotice, false))
                             && mapOnlyNoticeShown();
    rebuildSelection(selectedLights, selectedDataSupplyPorts);
    if (!m_selectedLightUids.isEmpty()) {
        if (m_caPortLightSelected)
            setPageMode(EmptyMode);
        else
            showFixturePage();
    } else if (!m_selectedSupplyUids.isEmpty()) {
        showControllerPage();
    } else {
        setPageMode(EmptyMode);
        if (!selectedNetworks.isEmpty()) {
            m_banner->hide();
            setNetworkPanelVisible(true);
        }
    }
    // The rebuild for the devices left after some went with their edits
    // does not take the message away.
    if (!editsDroppedNotice.isEmpty() && toldMapOnly) {
        // One answer did both: the banner tells both, for the notice's time.
        m_mapOnlyText = editsDroppedNotice + QStringLiteral("  ") + m_mapOnlyText;
        showTimedBanner(m_mapOnlyText, kMapOnlyBannerMs);
    } else if (!editsDroppedNotice.isEmpty()) {
        showTimedBanner(editsDroppedNotice, kInvalidBannerMs);
    } else if (toldMapOnly && !mapOnlyNoticeShown()) {
        m_banner->setText(m_mapOnlyText);
        m_banner->show();
    }
}

void SettingsPage::rebuildSelection(const QList<quint64> &lightUids, const QList<QPair<quint64, int>> &supplyPorts)
{
    devicesOf(lightUids, supplyPorts, m_selectedLightUids, m_selectedSupplyUids, m_caPortLightSelected);
    m_shownLightNames.clear();
    m_shownSupplyNames.clear();
    // A device without a serial is named as the map-only notice names it.
    const auto label = [](const QString &name, quint64 serial, const QString &serialText) {
        return kDeviceLabel.arg(name, serial == 0 ? kNoSerialText : serialText);
    };
    for (const Light *light : orderedLights())
        m_shownLightNames.insert(light->getUid(),
                                 label(light->getName(), light->getSerialNumber(), light->getSerialNumberText()));
    for (const DataSupply *supply : orderedSupplies())
        m_shownSupplyNames.insert(supply->getUid(),
                                  label(supply->getName(), supply->getSerialNumber(), supply->getSerialNumberText()));
}

void SettingsPage::setDeviceTree(DeviceModel *model)
{
    m_deviceTree = model;
}

// A device the map model deleted, or whose row the device tree no longer
// holds (its network went, the entry was cleared for a map load).
bool SettingsPage::hasLeftTree(quint64 uid, bool light) const
{
    if (!m_mapModel)
        return false;
    if (light ? !m_mapModel->getLight(uid) : !m_mapModel->getDataSupply(uid))
        return true;
    if (!m_deviceTree)
        return false;
    return !(light ? m_deviceTree->findFixtureIndex(uid) : m_deviceTree->findSupplyIndex(uid)).isValid();
}

bool SettingsPage::forgetDevicesThatLeft()
{
    QStringList leftNames;
    bool supplyLeft = false;
    const auto forget = [&](QList<quint64> &uids, const QHash<quint64, QString> &names, bool light) {
        uids.removeIf([&](quint64 uid) {
            if (!hasLeftTree(uid, light))
                return false;
            leftNames.append(names.value(uid, QString::number(uid)));
            supplyLeft = supplyLeft || !light;
            return true;
        });
    };
    const bool pending = hasModifiedProperties();
    // The devices the rows show: the lights when there are any.
    const bool showedLights = !m_selectedLightUids.isEmpty();
    forget(m_selectedLightUids, m_shownLightNames, true);
    forget(m_selectedSupplyUids, m_shownSupplyNames, false);
    if (leftNames.isEmpty())
        return false;
    QList<quint64> lights;
    QList<quint64> supplies;
    devicesOf(m_selectedLightUids, {}, lights, supplies, m_caPortLightSelected);
    // Without edits the page just follows the selection that comes next.
    if (!pending)
        return true;
    if (showedLights ? m_selectedLightUids.isEmpty() : m_selectedSupplyUids.isEmpty()) {
        discardEdits();
        noteEditsDropped(kEditsDroppedText);
        return true;
    }
    // The edits of a name, an address or a universe are made for the one
    // supply the page showed.
    if (supplyLeft) {
        for (const QString &row : {kNameRow, kIpRow, kUniverseRowName})
            forgetEdit(row);
    }
    // The rows show the devices left, the edited ones as the user left them.
    if (m_active && m_pageMode == FixtureMode)
        showFixturePage(true);
    else if (m_active && m_pageMode == ControllerMode)
        showControllerPage(true);
    noteEditsDropped((leftNames.size() == 1 ? kEditsDroppedForOneText : kEditsDroppedForSomeText)
                         .arg(leftNames.join(QStringLiteral(", "))));
    return true;
}

void SettingsPage::noteEditsDropped(const QString &text)
{
    showTimedBanner(text, kInvalidBannerMs);
    m_editsDroppedNotice = text;
}

void SettingsPage::devicesOf(const QList<quint64> &lightUids, const QList<QPair<quint64, int>> &supplyPorts,
                             QList<quint64> &lights, QList<quint64> &supplies, bool &caPortLight) const
{
    lights.clear();
    supplies.clear();
    caPortLight = false;
    if (!m_mapModel)
        return;
    QSet<quint64> seen;
    for (quint64 uid : lightUids) {
        Light *light = m_mapModel->getLight(uid);
        if (!light || !light->hasNoNodeId() || seen.contains(uid))
            continue;
        if (DataSupply *supply = supplyOf(light); supply && supply->allPortsType3())
            caPortLight = true;
        lights.append(uid);
        seen.insert(uid);
    }
    seen.clear();
    for (const auto &pair : supplyPorts) {
        if (m_mapModel->getDataSupply(pair.first) && !seen.contains(pair.first)) {
            supplies.append(pair.first);
            seen.insert(pair.first);
        }
    }
}

bool SettingsPage::showsDevices(const QList<quint64> &lights, const QList<QPair<quint64, int>> &supplyPorts) const
{
    QList<quint64> lightUids;
    QList<quint64> supplyUids;
    bool caPortLight = false;
    devicesOf(lights, supplyPorts, lightUids, supplyUids, caPortLight);
    const auto same = [](const QList<quint64> &a, const QList<quint64> &b) {
        return a.size() == b.size() && QSet<quint64>(a.cbegin(), a.cend()) == QSet<quint64>(b.cbegin(), b.cend());
    };
    return same(lightUids, m_selectedLightUids) && same(supplyUids, m_selectedSupplyUids);
}

// A notice of devices an apply stored in the map only stays for its time
// through the refreshes that the writes of the same apply bring.
void SettingsPage::refreshCurrentPage()
{
    if (!m_active)
        return;
    const bool notice = mapOnlyNoticeShown();
    rebuildCurrentPage();
    if (notice && !mapOnlyNoticeShown()) {
        m_banner->setText(m_mapOnlyText);
        m_banner->show();
    }
}

void SettingsPage::rebuildCurrentPage()
{
    if (m_selectedLightUids.isEmpty()) {
        if (m_selectedSupplyUids.isEmpty())
            setPageMode(EmptyMode);
        else if (m_modifiedNames.isEmpty() && m_modifiedIpAddresses.isEmpty() && m_modifiedUniverses.isEmpty())
            showControllerPage(true);
    } else if (m_caPortLightSelected) {
        setPageMode(EmptyMode);
    } else if (m_modifiedProperties.isEmpty()) {
        showFixturePage();
    }
}

void SettingsPage::setPageMode(int mode)
{
    if (mode == m_pageMode)
        return;
    m_pageMode = mode;
    const bool controller = mode == ControllerMode;
    const bool fixture = mode == FixtureMode;
    for (PropertyWidget *row : std::as_const(m_controllerHeaderRows))
        row->setVisible(controller);
    for (PropertyWidget *row : std::as_const(m_controllerRows))
        row->setVisible(controller);
    m_fixtureSerialRow->setVisible(fixture);
    m_dmxRow->setVisible(fixture);
    for (auto row = m_fixtureRows.cbegin(); row != m_fixtureRows.cend(); ++row)
        row.value()->setVisible(fixture && m_commonPropertyNames.contains(row.key()));
    for (PropertySpinBox *row : std::as_const(m_startupRows))
        row->setVisible(fixture);
    m_firmwareRow->setVisible(controller || fixture);
    m_bootloaderRow->setVisible(controller);
    m_macRow->setVisible(controller);
}

// A refresh (`keepPendingEdits`) leaves the rows that hold an edit as the
// user left them: a refused value they still show stays named.
void SettingsPage::showControllerPage(bool keepPendingEdits)
{
    if (!keepPendingEdits || !bannerNamesInvalidValues() || refusedValuesNow().isEmpty())
        m_banner->hide();
    setPageMode(ControllerMode);
    collectCommonControllerProperties();
    mergeControllerValues();
    if (m_commonPropertyNames.isEmpty())
        qCDebug(lcUiSettings) << "No common controller properties found.";
    fillControllerRows(keepPendingEdits);
    updateInvalidValuesBanner();
}

void SettingsPage::collectCommonControllerProperties()
{
    m_commonPropertyNames = QSet<QString>(m_controllerNames.cbegin(), m_controllerNames.cend());
    m_mergedName.clear();
    m_mergedFamily.clear();
    m_allPortsType3 = true;
    for (DataSupply *supply : orderedSupplies()) {
        mergeSkippingEmpty(m_mergedName, supply->getName());
        mergeSkippingEmpty(m_mergedFamily, supply->getFamily());
        if (!supply->allPortsType3())
            m_allPortsType3 = false;
        const QStringList names = supply->getPropertyNames();
        m_commonPropertyNames.intersect(QSet<QString>(names.cbegin(), names.cend()));
    }
    m_commonPropertyNames.insert(kUniverseKey);
}

void SettingsPage::mergeControllerValues()
{
    m_shownSupplyName.clear();
    m_mergedValues.clear();
    m_startupValues.clear();
    m_mergedFirmware.clear();
    m_mergedBootloader.clear();
    m_mergedMac.clear();
    m_startupChannelCount = 0;
    bool first = true;
    for (DataSupply *supply : orderedSupplies()) {
        mergeFirst(m_shownSupplyName, supply->getName(), first);
        for (const QString &name : std::as_const(m_commonPropertyNames)) {
            QString value;
            if (name == kUniverseKey)
                value = QString::number(supply->getUniverse());
            else if (name.contains(kDefaultGateway))
                value = gatewayText(supply->getProperty(name));
            else
                value = supply->getProperty(name);
            mergeFirst(m_mergedValues, name, value, first);
        }
        if (m_allPortsType3 && m_mergedName != kNoValue) {
            for (int index = 0; index < kStartupChannelRows; ++index) {
                const QString &name = m_startupChannelNames.value(quint8(index));
                if (supply->hasProperty(name)) {
                    ++m_startupChannelCount;
                    mergeFirst(m_startupValues, name, supply->getProperty(name), first);
                }
            }
        }
        if (m_mergedFamily != kNoValue) {
            mergeFirst(m_mergedFirmware, supply->getSoftwareVersion(), first);
            mergeFirst(m_mergedBootloader, supply->getProperty(kBootloaderVersion), first);
        }
        if (m_mergedName != kNoValue)
            mergeFirst(m_mergedMac, supply->getMacAddress(), first);
        first = false;
    }
}

// A row that holds a pending edit keeps it when `keepPendingEdits` is set
// (a refresh of the same selection): the edit stays visible and undoable
// instead of waiting unseen in the tables for the next apply.
void SettingsPage::fillControllerRows(bool keepPendingEdits)
{
    const QList<DataSupply *> supplies = orderedSupplies();
    const bool single = supplies.size() == 1;
    PropertyWidget *serial = m_controllerHeaderRows.value(kSerialKey);
    serial->setValue(single ? supplies.first()->getSerialNumberText() : kMultiple);
    serial->setPlaceholder(!single);
    // Shown again each time: a USB supply shown before hid them, and the
    // page mode does not change between two supplies.
    PropertyWidget *name = m_controllerHeaderRows.value(kNameKey);
    name->setValue(m_shownSupplyName);
    name->setEnabled(single);
    name->show();
    PropertyWidget *ip = m_controllerHeaderRows.value(kIpKey);
    ip->setValue(single ? supplies.first()->getIpAddress() : kNoValue);
    ip->setEnabled(single);
    ip->show();
    for (const QString &rowName : controllerPropertyNames()) {
        PropertyWidget *row = m_controllerRows.value(rowName);
        if (!row)
            continue;
        const bool common = m_commonPropertyNames.contains(rowName);
        row->setVisible(common);
        if (!common)
            continue;
        row->setEnabled(rowName != kUniverseKey || supplies.size() < 2);
        if (!keepPendingEdits || !row->isModified())
            row->setValue(m_mergedValues.value(rowName));
    }
    for (const QString &rowName : keypadInformationPropertyNames()) {
        PropertyWidget *row = m_controllerRows.value(rowName);
        row->setVisible(m_commonPropertyNames.contains(rowName));
        if (row->isVisibleTo(this) && (!keepPendingEdits || !row->isModified()))
            row->setValue(m_mergedValues.value(rowName));
    }
    showStartupChannelRows(keepPendingEdits);
    m_firmwareRow->setVersion(m_mergedFirmware);
    m_firmwareRow->setVisible(!m_mergedFirmware.isEmpty() && m_mergedFamily != kNoValue
                              && !m_mergedFamily.contains(kKeypadFamily));
    m_bootloaderRow->setValue(m_mergedBootloader);
    m_bootloaderRow->setVisible(!m_mergedBootloader.isEmpty() && m_mergedFamily != kNoValue);
    m_macRow->setValue(m_mergedMac);
    m_macRow->setVisible(!m_mergedMac.isEmpty() && m_mergedName != kNoValue);
    bool keypad = false;
    if (single) {
        if (supplies.first()->isUsb())
            hideRowsForUsbSupply();
        keypad = DeviceDictionary::isKeypadSerialNumber(supplies.first()->getSerialNumber());
    }
    for (const QString &rowName : keypadButtonPropertyNames()) {
        PropertyWidget *row = m_controllerRows.value(rowName);
        if (!row)
            continue;
        row->setVisible(keypad);
        if (keypad && (!keepPendingEdits || !row->isModified()))
            row->setValue(QString());
    }
}

// The unicast address the network mode row shows. A keypad selected alone
// shows the keypad settings' address when the settings are that keypad's
// (the last keypad read or written may be another); otherwise, as every
// other selection, the devices' own "Unicast IP Address". A device keeps and
// reports that as its number (10.0.0.5 is "83886090"), so the row shows it
// dotted, by the conversion the write encodes it with: a value shown and
// written back unchanged reaches the device as the number it held. 0 is no
// address (an empty field, which Unicast asks to fill); a value that is
// neither form is shown as it stands, for the check to name. Supplies other
// than a keypad alone merge their addresses, and show none (Unicast is
// written alone) when one of them has no such value.
std::optional<QString> SettingsPage::networkModeAddress() const
{
    const QList<DataSupply *> supplies = orderedSupplies();
    if (supplies.isEmpty())
        return std::nullopt;
    const auto shownAddress = [](const DataSupply *supply) {
        const QString value = supply->getProperty(PropertyNetworkMode::kAddressProperty);
        return UnicastAddress::fromDeviceText(value).value_or(value);
    };
    const DataSupply *first = supplies.first();
    if (supplies.size() == 1 && DeviceDictionary::isKeypadSerialNumber(first->getSerialNumber())) {
        const SystemConfiguration *settings = SystemConfiguration::instance();
        return settings->holdsKeypad(first->getIpAddress()) ? settings->dmxUnicastIpAddress() : shownAddress(first);
    }
    QString merged;
    bool isFirst = true;
    for (const DataSupply *supply : supplies) {
        if (!supply->hasProperty(PropertyNetworkMode::kAddressProperty))
            return std::nullopt;
        mergeFirst(merged, shownAddress(supply), isFirst);
        isFirst = false;
    }
    return merged;
}

void SettingsPage::hideRowsForUsbSupply()
{
    m_firmwareRow->hide();
    m_bootloaderRow->hide();
    m_macRow->hide();
    m_controllerHeaderRows.value(kNameKey)->hide();
    m_controllerHeaderRows.value(kIpKey)->hide();
    if (PropertyWidget *universe = m_controllerRows.value(kUniverseKey))
        universe->hide();
}

// A startup row that holds a pending edit keeps it when `keepPendingEdits`
// is set, as the other rows do.
void SettingsPage::showStartupChannelRows(bool keepPendingEdits)
{
    for (int index = 0; index < m_startupRows.size(); ++index) {
        PropertySpinBox *row = m_startupRows.at(index);
        const bool shown = index < m_startupChannelCount;
        row->setVisible(shown);
        row->setEnabled(shown);
        if (shown && (!keepPendingEdits || !row->isModified()))
            row->setValue(m_startupValues.value(m_startupChannelNames.value(quint8(index)), kNoValue));
    }
}

// A refresh for the devices left after some left the tree
// (`keepPendingEdits`) leaves the rows that hold an edit as the user left
// them.
void SettingsPage::showFixturePage(bool keepPendingEdits)
{
    collectCommonFixtureProperties();
    mergeFixtureValues(keepPendingEdits);
    if (m_commonDmxAddress == -1 && m_commonPropertyNames.isEmpty() && m_startupChannelCount == 0) {
        setPageMode(EmptyMode);
        return;
    }
    setPageMode(FixtureMode);
    fillFixtureRows(keepPendingEdits);
}

void SettingsPage::collectCommonFixtureProperties()
{
    if (!m_active)
        return;
    m_commonPropertyNames = QSet<QString>(fixturePropertyNames().cbegin(), fixturePropertyNames().cend());
    QSet<QString> startup;
    for (const QString &name : std::as_const(m_startupChannelNames))
        startup.insert(name);
    m_mergedName.clear();
    m_mergedFamily.clear();
    for (Light *light : orderedLights()) {
        QStringList names = light->getPropertyNames();
        if (!light->isDeviceInfoValid())
            names.append(QStringLiteral("LED Chemistry"));
        const QSet<QString> held(names.cbegin(), names.cend());
        m_commonPropertyNames.intersect(held);
        startup.intersect(held);
        mergeSkippingEmpty(m_mergedName, light->getName());
        mergeSkippingEmpty(m_mergedFamily, light->getName());
        const DataSupply *supply = supplyOf(light);
        if (light->hasAllProperties(m_propertyCategories, m_readPropertyNames) || (supply && supply->isUsb())) {
            m_banner->hide();
        } else {
            m_banner->setText(kIncompleteScanText);
            m_banner->show();
        }
    }
    m_startupChannelCount = int(startup.size());
}

void SettingsPage::mergeFixtureValues(bool keepPendingEdits)
{
    m_commonDmxAddress = 0;
    m_mergedValues.clear();
    m_startupValues.clear();
    m_mergedFirmware.clear();
    for (const QString &name : kModeRows) {
        if (m_fixtureRows.contains(name) && (!keepPendingEdits || !m_fixtureRows.value(name)->isModified()))
            restrictModeItems(name);
    }
    bool first = true;
    for (Light *light : orderedLights()) {
        mergeFixtureValue(light, first);
        first = false;
    }
    // No light at all: nothing to show an address for.
    if (first)
        m_commonDmxAddress = -1;
}

void SettingsPage::mergeFixtureValue(Light *light, bool first)
{
    if (!light->isDeviceInfoValid() || !light->hasProperty(kDmxAddress))
        m_commonDmxAddress = -1;
    else if (first)
        m_commonDmxAddress = light->getChannel() + 1;
    else if (m_commonDmxAddress > 0 && m_commonDmxAddress != light->getChannel() + 1)
        m_commonDmxAddress = 0;
    for (const QString &name : std::as_const(m_commonPropertyNames))
        mergeFirst(m_mergedValues, name, light->getProperty(name), first);
    for (int index = 0; index < m_startupChannelCount; ++index) {
        const QString &name = m_startupChannelNames.value(quint8(index));
        if (light->hasProperty(name))
            mergeFirst(m_startupValues, name, light->getProperty(name), first);
    }
    if (m_mergedName != kNoValue) {
        QString firmware = light->getProperty(kFirmwareVersion);
        if (firmware.isEmpty())
            firmware = light->getProperty(kSftVersion);
        mergeFirst(m_mergedFirmware, firmware, first);
    }
}

void SettingsPage::fillFixtureRows(bool keepPendingEdits)
{
    const QList<Light *> lights = orderedLights();
    const bool single = lights.size() == 1;
    m_fixtureSerialRow->setValue(single ? lights.first()->getSerialNumberText() : kMultiple);
    m_fixtureSerialRow->setPlaceholder(!single);
    m_dmxRow->setVisible(m_commonDmxAddress != -1);
    if (m_commonDmxAddress != -1 && !(keepPendingEdits && m_dmxRow->isModified())) {
        m_dmxRow->setEnabled(true);
        if (m_commonDmxAddress == 0)
            m_dmxRow->setSpecialValue(kNoValue);
        else
            m_dmxRow->clearSpecialValue();
        m_dmxRow->setValue(m_commonDmxAddress);
    }
    for (auto row = m_fixtureRows.cbegin(); row != m_fixtureRows.cend(); ++row) {
        const bool common = m_commonPropertyNames.contains(row.key());
        row.value()->setVisible(common);
        if (common) {
            row.value()->setEnabled(true);
            if (!keepPendingEdits || !row.value()->isModified())
                row.value()->setValue(m_mergedValues.value(row.key()));
        }
    }
    showStartupChannelRows(keepPendingEdits);
    m_firmwareRow->setVersion(m_mergedFirmware);
    m_firmwareRow->setVisible(!m_mergedFirmware.isEmpty() && m_mergedName != kNoValue);
    m_bootloaderRow->hide();
    m_macRow->hide();
}

// Only the modes every selected light supports, by its serial, device
// information and LED chemistry.
void SettingsPage::restrictModeItems(const QString &name)
{
    const QHash<QString, QString> values = m_propertyMapper->getValues(name);
    QStringList byName = values.keys();
    std::sort(byName.begin(), byName.end());
    QSet<QString> allowed(byName.cbegin(), byName.cend());
    for (Light *light : orderedLights()) {
        const QString chemistry = m_propertyMapper->toDisplayValueByToken(
            kLedChemistryToken, QString::number(light->getLedChemistry()));
        const QList<int> modes = DeviceDictionary::instance()->getTonalockInputModes(
            light->getSerialNumber(), light->getProperty(kDeviceInfo), chemistry);
        QSet<QString> supported;
        for (int mode : modes) {
            QString found;
            for (const QString &valueName : std::as_const(byName)) {
                if (values.value(valueName) == QString::number(mode)) {
                    found = valueName;
                    break;
                }
            }
            supported.insert(found);
        }
        allowed.intersect(supported);
    }
    QStringList items(allowed.cbegin(), allowed.cend());
    std::sort(items.begin(), items.end());
    PropertyWidget *row = m_fixtureRows.value(name);
    row->setItems(items);
    row->addPlaceholderItem(kNoValue);
}

void SettingsPage::onStatusClicked()
{
    m_banner->setText(kNotReadText);
}

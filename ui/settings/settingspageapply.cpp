// Collecting, applying and undoing the edits of the settings page, and the
// page's messages: the question about unapplied edits and the banners.
#include "settingspage.h"

#include "clocktimer.h"
#include "datasupply.h"
#include "deviceclock.h"
#include "devicedictionary.h"
#include "ipv4expression.h"
#include "light.h"
#include "mapmodel.h"
#include "modelconstants.h"
#include "networkmanager.h"
#include "notificationbanner.h"
#include "prompter.h"
#include "propertyentry.h"
#include "propertykalverabuttons.h"
#include "propertymapper.h"
#include "propertynetworkmode.h"
#include "propertyspinbox.h"
#include "settingspageform.h"
#include "uisettingslog.h"
#include "vyrexidentifier.h"
#include "vyrexreadinterface.h"
#include "vyrexwriteinterface.h"

#include <QApplication>
#include <QHostAddress>
#include <QPointer>
#include <QScopeGuard>
#include <QtEndian>

#include <algorithm>

namespace {

const QString kRangeKind = QStringLiteral("Range");
const QString kListKind = QStringLiteral("List");
const QString kFlagKind = QStringLiteral("Flag");
const QString kPixelCellCount = QStringLiteral("Pixel Cell Count");
const QString kStartupChannelPrefix = QStringLiteral("Startup Channel");
const QString kTonalockProfile = QStringLiteral("Kalvera Tonalock Profile");
// Never written to network devices: the keypad buttons are the program's
// own copy of the keypad settings.
const QStringList kNotSentPropertyNames = {PropertyKalveraButtons::kPropertyName};
const QRegularExpression kNameExpression(QStringLiteral("^.{1,32}$"));
constexpr int kMaxUniverse = 65535;

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Each part read as a decimal number and written without leading zeros. A
// text with a part that is no number (an address still being typed) stays as
// typed, so that the check refuses it rather than completing it with zeros.
QString normalisedAddress(const QString &text)
{
    QStringList parts = text.split(QLatin1Char('.'));
    for (QString &part : parts) {
        bool ok = false;
        const uint number = part.toUInt(&ok);
        if (!ok)
            return text;
        part = QString::number(number);
    }
    return parts.join(QLatin1Char('.'));
}

// The supply keeps its gateway as the 32-bit number whose least significant
// byte is the first octet, written in decimal.
QString gatewayNumber(const QString &dotted)
{
    const quint32 value = QHostAddress(dotted).toIPv4Address();
    return QString::number(qbswap(value));
}

bool isWholeIpv4(const QString &text)
{
    static const QRegularExpression expression = ipv4Expression();
    return expression.match(text).hasMatch();
}

// The fields that hold a dotted address written as such (the supply's own
// address is a header edit of its own).
bool isAddressProperty(const QString &property)
{
    return sameName(property, SettingsPage::kDefaultGateway) || property == PropertyNetworkMode::kAddressProperty;
}

// What a general edit writes for the text its field shows: a whole address
// without leading zeros ("010" is ten, never read as octal), a gateway as
// its number; any other text as shown (an address the check refuses is
// never written).
QString writtenValue(const QString &property, const QString &shown)
{
    if (!isAddressProperty(property) || !isWholeIpv4(shown))
        return shown;
    const QString address = normalisedAddress(shown);
    return sameName(property, SettingsPage::kDefaultGateway) ? gatewayNumber(address) : address;
}

} // namespace

SettingsPageNetwork &installedNetworkServices()
{
    static SettingsPageNetwork services;
    return services;
}

void SettingsPage::setNetworkServices(const SettingsPageNetwork &services)
{
    installedNetworkServices() = services;
}

SettingsPageNetwork SettingsPage::currentNetworkServices()
{
    SettingsPageNetwork services = installedNetworkServices();
    if (!services.registerProperties) {
        services.registerProperties = [](int listId, const QStringList &names) {
            VyrexReadInterface::instance()->setAdditionalProperties(listId, names);
        };
    }
    if (!services.isAddressOnCurrentNetwork) {
        services.isAddressOnCurrentNetwork = [](const QString &address) {
            return NetworkManager::instance()->isAddressOnCurrentNetwork(address);
        };
    }
    if (!services.readInterface)
        services.readInterface = [] { return VyrexReadInterface::instance(); };
    return services;
}

void SettingsPage::setClock(DeviceClock *clock)
{
    m_clock = clock;
}

DeviceClock *SettingsPage::clock() const
{
    return m_clock ? m_clock : DeviceClock::system();
}

void SettingsPage::setMapModel(MapModel *model)
{
    if (!model)
        return;
    m_mapModel = model;
    setOfflineMappingModel(model);
}

// Every edit is checked as its field shows it, by the same check Apply
// makes: a value Apply would refuse is named by the banner at once, and a
// value it takes leaves the banner. Whether an edit is taken can depend on
// the other pending edits (a startup channel puts lights of different
// colour sets in writes of their own), so each of them is checked again
// too.
void SettingsPage::onPropertyModified(QString property, QString value)
{
    recordEdit(property, value);
    const bool accepted = isAcceptedValue(property, value);
    if (accepted)
        m_refusedValues.remove(property);
    const QList<Refusal> refusedNow = recheckPendingEdits(property);
    if (!accepted)
        handleInvalidPropertyValue(property, value);
    else
        showRefusedEdits(refusedNow);
    Q_EMIT propertyModified();
}

// Checks every pending edit but the one named again: one now taken is named
// no more, and one now refused is named; returns those newly refused.
QList<SettingsPage::Refusal> SettingsPage::recheckPendingEdits(const QString &except)
{
    QList<Refusal> refused;
    for (auto edit = m_shownEdits.cbegin(); edit != m_shownEdits.cend(); ++edit) {
        if (edit.key() == except)
            continue;
        if (isAcceptedValue(edit.key(), edit.value())) {
            m_refusedValues.remove(edit.key());
        } else if (!m_refusedValues.contains(edit.key()) || m_refusedValues.value(edit.key()) != edit.value()) {
            m_refusedValues.insert(edit.key(), edit.value());
            refused.append({edit.key(), edit.value()});
        }
    }
    return refused;
}

// Edits newly refused show the banner with every field refused now;
// otherwise a banner that names refused values names those left.
void SettingsPage::showRefusedEdits(const QList<Refusal> &newlyRefused)
{
    if (newlyRefused.isEmpty()) {
        updateInvalidValuesBanner();
        return;
    }
    QList<Refusal> values = refusedValuesNow();
    for (const Refusal &refusal : newlyRefused) {
        if (!values.contains(refusal))
            values.append(refusal);
    }
    sortByPageOrder(values);
    showInvalidValues(values);
}

void SettingsPage::recordEdit(const QString &property, const QString &shown)
{
    if (!isSupplyHeaderEdit(property)) {
        m_modifiedProperties.insert(property, writtenValue(property, shown));
    } else {
        const QList<DataSupply *> supplies = orderedSupplies();
        if (m_selectedSupplyUids.size() != 1 || supplies.isEmpty())
            return;
        const QString key = supplies.first()->getIpAddress();
        if (sameName(property, kNameRow))
            m_modifiedNames.insert(key, shown);
        else if (sameName(property, kIpRow))
            m_modifiedIpAddresses.insert(key, normalisedAddress(shown));
        else
            m_modifiedUniverses.insert(key, shown);
    }
    m_shownEdits.insert(property, shown);
}

bool SettingsPage::isSupplyHeaderEdit(const QString &property)
{
    return sameName(property, kNameRow) || sameName(property, kIpRow) || sameName(property, kUniverseRowName);
}

// Drops a pending edit from its table.
void SettingsPage::forgetEdit(const QString &property)
{
    if (sameName(property, kNameRow))
        m_modifiedNames.clear();
    else if (sameName(property, kIpRow))
        m_modifiedIpAddresses.clear();
    else if (sameName(property, kUniverseRowName))
        m_modifiedUniverses.clear();
    m_modifiedProperties.remove(property);
    m_shownEdits.remove(property);
}

// The edits left are checked again, as after any edit.
void SettingsPage::onPropertyReset(QString propertyName)
{
    forgetEdit(propertyName);
    m_refusedValues.remove(propertyName);
    showRefusedEdits(recheckPendingEdits());
    emitAllResetIfClean();
}

void SettingsPage::emitAllReset()
{
    emitAllResetFor(m_selectedSupplyUids, m_selectedLightUids);
}

// The devices of the given uids that the model still holds.
void SettingsPage::emitAllResetFor(const QList<quint64> &supplyUids, const QList<quint64> &lightUids)
{
    QSet<DataSupply *> supplies;
    QSet<Light *> lights;
    if (m_mapModel) {
        for (quint64 uid : supplyUids) {
            if (DataSupply *supply = m_mapModel->getDataSupply(uid))
                supplies.insert(supply);
        }
        for (quint64 uid : lightUids) {
            if (Light *light = m_mapModel->getLight(uid))
                lights.insert(light);
        }
    }
    Q_EMIT signalAllPropertiesReset(supplies, lights);
}

void SettingsPage::emitAllResetIfClean()
{
    if (!hasModifiedProperties())
        emitAllReset();
}

// The startup rows count in both views: a supply whose ports are all of the
// alternate type shows them too.
bool SettingsPage::hasModifiedProperties() const
{
    const auto anyStartupRowModified = [this] {
        return std::any_of(m_startupRows.cbegin(), m_startupRows.cend(),
                           [](const PropertySpinBox *row) { return !row->isHidden() && row->isModified(); });
    };
    if (m_pageMode == ControllerMode) {
        for (PropertyWidget *row : m_controllerHeaderRows) {
            if (row->isModified())
                return true;
        }
        for (PropertyWidget *row : m_controllerRows) {
            if (row->isModified())
                return true;
        }
        return anyStartupRowModified();
    }
    if (m_pageMode != FixtureMode)
        return false;
    if (m_dmxRow->isModified())
        return true;
    for (PropertyWidget *row : m_fixtureRows) {
        if (row->isModified())
            return true;
    }
    return anyStartupRowModified();
}

bool SettingsPage::isIpAddressInUse(const QString &address) const
{
    const QList<DataSupply *> supplies = orderedSupplies();
    if (supplies.isEmpty() || !m_mapModel)
        return false;
    const QString interfaceAddress = supplies.first()->getInterfaceAddress();
    if (address == interfaceAddress)
        return true;
    for (const DataSupply *supply : m_mapModel->getDataSuppliesOnInterface(interfaceAddress)) {
        if (supply->getIpAddress() == address)
            return true;
    }
    return false;
}

PropertyWidget *SettingsPage::rowOfProperty(const QString &name) const
{
    if (name == PropertyNetworkMode::kAddressProperty)
        return rowOfProperty(QStringLiteral("Network Mode"));
    const QList<PropertyWidget *> rows = findChildren<PropertyWidget *>();
    for (PropertyWidget *row : rows) {
        if (row->propertyName() == name && row->isModified())
            return row;
    }
    return nullptr;
}

// The one check of a value as its field shows it, made by the banner while
// the user types, by the network mode row when Broadcast is chosen, and by
// Apply.
bool SettingsPage::isAcceptedValue(const QString &property, const QString &shown) const
{
    return verdictOf(property, shown) == Verdict::Accepted;
}

// A new supply address as a whole dotted address (written without leading
// zeros: valid, not reserved, not in use), a name of 1 to 32 characters, a
// universe of 0 to 65535. Every other property only for devices that are
// written together (isWrittenTogether), then as isValidPropertyValue takes
// it and as the write to each device it reaches over the network takes what
// it writes.
SettingsPage::Verdict SettingsPage::verdictOf(const QString &property, const QString &shown) const
{
    const auto valueVerdict = [](bool accepted) { return accepted ? Verdict::Accepted : Verdict::InvalidValue; };
    if (sameName(property, kIpRow))
        return valueVerdict(isWholeIpv4(shown) && isAcceptedIpAddress(normalisedAddress(shown)));
    if (sameName(property, kNameRow))
        return valueVerdict(kNameExpression.match(shown).hasMatch());
    if (sameName(property, kUniverseRowName)) {
        bool ok = false;
        const uint number = shown.toUInt(&ok);
        return valueVerdict(ok && number <= kMaxUniverse);
    }
    if (!isWrittenTogether(property))
        return Verdict::NotWrittenTogether;
    return valueVerdict(isValidPropertyValue(property, shown)
                        && isWrittenByEveryDevice(property, writtenValue(property, shown)));
}

// The check the device write makes before it sends anything (its kind,
// range or list, or the form of an address), for every device the apply
// writes over the network (networkWriteSerials): a value it would refuse is
// refused here, before anything is written or stored. The other devices
// (USB devices, written by another path, and devices the write has no path
// to) take what the row rules take, in the model only; properties never
// sent are the program's own.
bool SettingsPage::isWrittenByEveryDevice(const QString &property, const QString &value) const
{
    for (const QStringList &serials : networkWriteSerials(property)) {
        for (const QString &serial : serials) {
            QString accepts;
            if (!VyrexWriteInterface::acceptsValue(DeviceDictionary::instance(), m_propertyMapper, serial, property,
                                                   value, &accepts))
                return false;
        }
    }
    return true;
}

// Whether an edit of the property may be applied to the selection at all:
// the page shows every selected device whose value it would change, and
// each network write of it holds devices the device write takes together
// (VyrexWriteInterface::acceptsDevices, the rule the write itself applies
// before it sends anything). A supply selected with its fixtures fails the
// first (the page shows the fixtures' values; storing the edit on the
// supply would change a value it never showed) and, written over the
// network, the second too (the write refuses the whole table).
bool SettingsPage::isWrittenTogether(const QString &property) const
{
    if (!showsEverySelectedDevice())
        return false;
    for (const QStringList &serials : networkWriteSerials(property)) {
        if (!VyrexWriteInterface::acceptsDevices(DeviceDictionary::instance(), serials))
            return false;
    }
    return true;
}

// A selection with fixtures shows the fixture view (handleSelectedDevicesChanged):
// the fixtures' values, none of a supply selected with them.
bool SettingsPage::showsEverySelectedDevice() const
{
    return orderedLights().isEmpty() || orderedSupplies().isEmpty();
}

// Whether an apply writes the device over the network, through the write
// task of the main window: a supply that is no USB interface, or a light of
// such a supply, that the device write has a path to (a serial number the
// dictionary knows as a device it writes). USB devices get their own
// writes. Any other device, such as a fixture without a serial number on an
// sACN or Art-Net output, gets the edit in the model only: a write would
// fail whatever the value (and a fixture's only after the advanced-mode
// frames had gone to its supply), leaving a failed activity row for a
// device nothing can write. The check (networkWriteSerials) and the sending
// (emitNetworkWrites, emitLightWrites) both ask this.
bool SettingsPage::isWrittenOverNetwork(const DataSupply *supply) const
{
    return !supply->isUsb()
        && VyrexWriteInterface::writesDevice(DeviceDictionary::instance(), supply->getSerialNumber());
}

bool SettingsPage::isWrittenOverNetwork(const Light *light) const
{
    const DataSupply *supply = supplyOf(light);
    return supply && !supply->isUsb()
        && VyrexWriteInterface::writesDevice(DeviceDictionary::instance(), light->getSerialNumber());
}

// The devices an apply of the pending edits stores them on in the map only,
// as writePropertiesToModel and the sending treat them: the selected
// supplies, and the selected lights of supplies the model knows, that are no
// USB devices and that isWrittenOverNetwork leaves out of every write. Each
// as its name and serial ("no serial" for none). None when no pending edit
// is sent to devices at all (the keypad's buttons are the program's own).
QStringList SettingsPage::mapOnlyDevices() const
{
    const bool sent = std::any_of(m_modifiedProperties.keyBegin(), m_modifiedProperties.keyEnd(),
                                  [](const QString &name) { return !kNotSentPropertyNames.contains(name); });
    if (!sent)
        return {};
    const auto named = [](const QString &name, quint64 serial, const QString &serialText) {
        return QStringLiteral("%1 (%2)").arg(name, serial == 0 ? kNoSerialText : serialText);
    };
    QStringList devices;
    for (const DataSupply *supply : orderedSupplies()) {
        if (!supply->isUsb() && !isWrittenOverNetwork(supply))
            devices << named(supply->getName(), supply->getSerialNumber(), supply->getSerialNumberText());
    }
    for (const Light *light : orderedLights()) {
        const DataSupply *supply = supplyOf(light);
        if (supply && !supply->isUsb() && !isWrittenOverNetwork(light))
            devices << named(light->getName(), light->getSerialNumber(), light->getSerialNumberText());
    }
    return devices;
}

// An apply takes the edit into the map for devices no write reaches, by
// design, without refusing it; the banner says which devices those are, so
// the edit does not look as if the devices had it.
void SettingsPage::tellMapOnlyDevices(const QStringList &devices)
{
    if (devices.isEmpty())
        return;
    const QString &text = devices.size() == 1 ? kMapOnlyDeviceText : kMapOnlyDevicesText;
    m_mapOnlyText = text.arg(devices.join(QStringLiteral(", ")));
    ++m_mapOnlyNotices;
    showTimedBanner(m_mapOnlyText, kMapOnlyBannerMs);
}

// The notice is shown until its time runs out or another message takes the
// banner.
bool SettingsPage::mapOnlyNoticeShown() const
{
    return !m_mapOnlyText.isEmpty() && !m_banner->isHidden() && m_banner->text() == m_mapOnlyText
        && m_bannerTimer->isActive();
}

// The selected lights (of known supplies) by the writes they go out in: a
// startup channel goes with the light's own whole colour set, so lights
// whose sets differ are written apart, grouped by the set each holds before
// the apply (lights with one set then hold one set after it; the key is the
// set after a "="). Lights without a set, and every light when no startup
// channel is written, form the group of the empty key.
QMap<QString, QList<Light *>> SettingsPage::lightsByStartupColours(bool byColours) const
{
    QMap<QString, QList<Light *>> groups;
    for (Light *light : orderedLights()) {
        if (!supplyOf(light))
            continue;
        const bool ownSet = byColours && light->hasProperty(kStartupColors);
        groups[ownSet ? QLatin1Char('=') + light->getProperty(kStartupColors) : QString()].append(light);
    }
    return groups;
}

// Whether an apply writes a startup channel: one of the pending edits, or
// the property checked, is one.
bool SettingsPage::writesStartupChannel(const QString &property) const
{
    const auto isStartupChannel = [](const QString &name) { return name.startsWith(kStartupChannelPrefix); };
    return isStartupChannel(property)
        || std::any_of(m_modifiedProperties.keyBegin(), m_modifiedProperties.keyEnd(), isStartupChannel);
}

// The serial numbers of each network write an apply of the property (with
// the edits pending) emits, as emitNetworkWrites builds them: the selected
// supplies with the lights of the empty group, then, with a startup channel,
// one write per colour set; only devices isWrittenOverNetwork names. Empty
// for a property never sent. Each device by its serial number (the text
// form of some device types is a version-like form the checks do not read).
QList<QStringList> SettingsPage::networkWriteSerials(const QString &property) const
{
    if (kNotSentPropertyNames.contains(property))
        return {};
    QMap<QString, QList<Light *>> groups = lightsByStartupColours(writesStartupChannel(property));
    QStringList supplies;
    for (const DataSupply *supply : orderedSupplies()) {
        if (isWrittenOverNetwork(supply))
            supplies.append(serialNumberToString(supply->getSerialNumber()));
    }
    if (!supplies.isEmpty())
        groups[QString()];
    QList<QStringList> writes;
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        QStringList serials = group.key().isEmpty() ? supplies : QStringList();
        for (const Light *light : group.value()) {
            if (isWrittenOverNetwork(light))
                serials.append(serialNumberToString(light->getSerialNumber()));
        }
        if (!serials.isEmpty())
            writes.append(serials);
    }
    return writes;
}

// The shown text must be one the device takes: a Range number inside the
// row's bounds, one of a List's names, 0 or 1 for a Flag, a whole dotted
// address for the gateway; never the "--" of a missing value, nor an
// emptied field.
bool SettingsPage::isValidPropertyValue(const QString &name, const QString &value) const
{
    if (value.trimmed().isEmpty() || value == kNoValue)
        return false;
    if (name == PropertyNetworkMode::kAddressProperty || sameName(name, kDefaultGateway))
        return isWholeIpv4(value);
    if (!m_propertyMapper->hasProperty(name))
        return true;
    const QString kind = m_propertyMapper->getValueKind(name);
    quint64 number = 0;
    if (kind == kRangeKind) {
        if (!PropertyEntry::readTypedNumber(value, &number))
            return false;
        if (name == kTonalockProfile)
            return true;
        // The row's own bounds where it has them (the map may hold several
        // entries of one name, in device and in shown form).
        QPair<int, int> range = rangeOf(name);
        if (const auto *spin = qobject_cast<const PropertySpinBox *>(rowOfProperty(name)))
            range = {spin->minimum(), spin->maximum()};
        if (qint64(number) < range.first || qint64(number) > range.second)
            return false;
        return !sameName(name, kDmxAddress) || cellsFitInUniverse(int(number));
    }
    if (kind == kListKind) {
        const QHash<QString, QString> values = m_propertyMapper->getValues(name);
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (sameName(it.key(), value))
                return true;
        }
        return false;
    }
    if (kind == kFlagKind)
        return value == QLatin1String("0") || value == QLatin1String("1");
    return true;
}

// Checks every pending edit, as its field shows it, before anything is
// written. Each refused one is dropped and its row shows its stored value
// again (with every other edit of that row); the banner names them all, in
// the page's order, so one apply tells every value to mend. Edits that pass
// keep waiting in their tables.
bool SettingsPage::refuseInvalidValues()
{
    QList<Refusal> refused;
    for (auto edit = m_shownEdits.cbegin(); edit != m_shownEdits.cend(); ++edit) {
        if (!isAcceptedValue(edit.key(), edit.value()))
            refused.append({edit.key(), edit.value()});
    }
    if (refused.isEmpty())
        return true;
    sortByPageOrder(refused);
    QHash<QString, PropertyWidget *> editRows;
    for (const QString &name : m_shownEdits.keys())
        editRows.insert(name, rowOfEdit(name));
    QSet<PropertyWidget *> reset;
    for (const Refusal &refusal : std::as_const(refused)) {
        forgetEdit(refusal.first);
        if (PropertyWidget *row = editRows.value(refusal.first)) {
            row->onReset();
            reset.insert(row);
        }
    }
    for (auto row = editRows.cbegin(); row != editRows.cend(); ++row) {
        if (reset.contains(row.value()))
            forgetEdit(row.key());
    }
    // Named until the user touches one of them again or undoes.
    m_refusedValues.clear();
    for (const Refusal &refusal : std::as_const(refused))
        m_refusedValues.insert(refusal.first, refusal.second);
    showInvalidValues(refused);
    emitAllResetIfClean();
    return false;
}

PropertyWidget *SettingsPage::rowOfEdit(const QString &property) const
{
    if (property == kIpRow)
        return m_controllerHeaderRows.value(kIpKey);
    if (property == kNameRow)
        return m_controllerHeaderRows.value(kNameKey);
    if (property == kUniverseRowName)
        return m_controllerRows.value(kUniverseKey);
    return rowOfProperty(property);
}

bool SettingsPage::isAcceptedIpAddress(const QString &address) const
{
    return isWholeIpv4(address) && !isInKnownSubnet(address) && !isIpAddressInUse(address);
}

// Waits on the page's clock with the events running and the page disabled;
// false when the page went away meanwhile or the wait ended early (the
// program is quitting): what was to follow the wait must not go out
// without it.
bool SettingsPage::waitOnClock(int milliseconds)
{
    QPointer<SettingsPage> self(this);
    const bool waited = clock()->wait(milliseconds, [&self] { return self.isNull(); });
    return waited && !self.isNull();
}

bool SettingsPage::applyProperties()
{
    if (m_applying || !refuseInvalidValues())
        return false;
    // The tables and the selection as they are now: a selection change
    // while the waits run must not change what this apply writes.
    const QHash<QString, QString> names = m_modifiedNames;
    const QHash<QString, QString> universes = m_modifiedUniverses;
    const QHash<QString, QString> addresses = m_modifiedIpAddresses;
    const bool generalPending = !m_modifiedProperties.isEmpty();
    const QStringList mapOnly = mapOnlyDevices();
    const QList<quint64> supplyUids = m_selectedSupplyUids;
    const QList<quint64> lightUids = m_selectedLightUids;
    // An address typed with leading zeros is written without them: its
    // field shows what was written once the apply is done.
    QList<std::pair<QPointer<PropertyWidget>, QString>> writtenAddresses;
    for (auto edit = m_shownEdits.cbegin(); edit != m_shownEdits.cend(); ++edit) {
        if (!isAddressProperty(edit.key()) && !sameName(edit.key(), kIpRow))
            continue;
        const QString written = normalisedAddress(edit.value());
        if (written != edit.value())
            writtenAddresses.append({rowOfEdit(edit.key()), written});
    }

    // The window takes no input while the writes are spaced out; its events
    // keep running.
    QPointer<SettingsPage> self(this);
    QPointer<QWidget> blocked(window());
    const bool wasEnabled = blocked->isEnabled();
    m_applying = true;
    blocked->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([self, blocked, wasEnabled] {
        QApplication::restoreOverrideCursor();
        if (blocked)
            blocked->setEnabled(wasEnabled);
        if (self)
            self->m_applying = false;
    });

    writePropertiesToModel();
    if (!names.isEmpty()) {
        if (!waitOnClock(kNamesWaitMs))
            return false;
        Q_EMIT signalDataSupplyNamesChanged(names);
    }
    if (!universes.isEmpty()) {
        if (!waitOnClock(kUniversesWaitMs))
            return false;
        Q_EMIT signalDataSupplyUniversesChanged(universes);
    }
    if (!addresses.isEmpty()) {
        if ((generalPending || !universes.isEmpty() || !names.isEmpty()) && !waitOnClock(kAddressWaitMs))
            return false;
        Q_EMIT signalDataSupplyIPAddressesChanged(addresses);
    }
    if (m_mapModel) {
        for (quint64 uid : supplyUids) {
            DataSupply *supply = m_mapModel->getDataSupply(uid);
            if (!supply || m_network.isAddressOnCurrentNetwork(supply->getIpAddress()))
                continue;
            if (!names.isEmpty())
                supply->setName(names.cbegin().value());
            if (!universes.isEmpty())
                supply->setUniverse(int(universes.cbegin().value().toUInt()));
            if (!addresses.isEmpty())
                supply->setIpAddress(QHostAddress(addresses.cbegin().value()));
        }
    }
    clearTables();
    forgetRefusedValues();
    for (const auto &[row, written] : std::as_const(writtenAddresses)) {
        if (row)
            row->showWrittenText(written);
    }
    tellMapOnlyDevices(mapOnly);
    Q_EMIT applyProperty();
    // The devices written, also when the selection changed meanwhile.
    emitAllResetFor(supplyUids, lightUids);
    return true;
}

void SettingsPage::clearTables()
{
    m_shownEdits.clear();
    m_modifiedProperties.clear();
    m_modifiedIpAddresses.clear();
    m_modifiedNames.clear();
    m_modifiedUniverses.clear();
}

void SettingsPage::undoProperties()
{
    clearTables();
    forgetRefusedValues();
    Q_EMIT resetProperty();
    emitAllReset();
}

// Stores every general edit in the selected supplies and lights (spreading a
// multi-cell fixture's address over its cells, and sending a light's whole
// startup colour set with a startup channel), then emits the writes.
void SettingsPage::writePropertiesToModel()
{
    m_devices.clear();
    const QList<DataSupply *> supplies = orderedSupplies();
    const QList<Light *> lights = orderedLights();
    const QStringList names(m_modifiedProperties.keyBegin(), m_modifiedProperties.keyEnd());
    // The groups the lights are written in, by the colours they hold before
    // the startup channels are stored.
    const QMap<QString, QList<Light *>> groups = lightsByStartupColours(writesStartupChannel());
    for (const QString &name : names) {
        const QString value = m_modifiedProperties.value(name);
        for (DataSupply *supply : supplies)
            supply->setProperty(name, value);
        for (Light *light : lights) {
            if (!supplyOf(light))
                continue;
            light->setProperty(name, value);
            if (sameName(name, kDmxAddress) && light->hasProperty(kPixelCellCount))
                spreadAddressOverCells(light, value);
            if (name.startsWith(kStartupChannelPrefix) && light->hasProperty(kStartupColors))
                m_modifiedProperties.insert(kStartupColors, light->getProperty(kStartupColors));
        }
    }
    DeviceControlTask::DeviceType deviceType = DeviceControlTask::ALL;
    if (!supplies.isEmpty() && lights.isEmpty())
        deviceType = DeviceControlTask::NVU;
    else if (supplies.isEmpty() && !lights.isEmpty())
        deviceType = DeviceControlTask::FIXTURE;
    if (!m_modifiedProperties.isEmpty())
        emitNetworkWrites(deviceType, groups);
}

// The cells of a selected multi-cell fixture follow its head at one channel
// count apart (spreadAddressOverCells): the last must still start inside the
// universe.
bool SettingsPage::cellsFitInUniverse(int address) const
{
    if (!m_mapModel)
        return true;
    for (Light *light : orderedLights()) {
        if (!supplyOf(light) || !light->hasProperty(kPixelCellCount))
            continue;
        qint64 last = address;
        for (const Light *cell : m_mapModel->getLightNodes(light)) {
            if (cell != light)
                last += light->getChannelCount();
        }
        if (last > ModelConstants::kDmxBufferBytes)
            return false;
    }
    return true;
}

void SettingsPage::spreadAddressOverCells(Light *light, const QString &value)
{
    if (!m_mapModel)
        return;
    const int address = value.toInt();
    int step = 0;
    for (Light *cell : m_mapModel->getLightNodes(light)) {
        if (cell == light)
            continue;
        ++step;
        cell->setProperty(kDmxAddress, QString::number(address + step * light->getChannelCount()));
    }
}

// One write per USB supply, one per port of USB fixtures (each with its own
// "Port"), and one for everything on the network. "Port" is only ever in
// the USB fixtures' copies of the table. A device the apply does not write
// over the network (isWrittenOverNetwork) is in no network write.
void SettingsPage::emitNetworkWrites(DeviceControlTask::DeviceType deviceType, QMap<QString, QList<Light *>> groups)
{
    PropertiesHash_T sendable = m_modifiedProperties;
    for (const QString &name : kNotSentPropertyNames)
        sendable.remove(name);
    if (sendable.isEmpty())
        return;
    // A startup channel goes out with the light's own whole colour set, as
    // stored now: each group of lights gets its own write, and no device
    // gets another light's set (supplies and lights without one get none).
    PropertiesHash_T withoutColours = sendable;
    withoutColours.remove(kStartupColors);
    for (DataSupply *supply : orderedSupplies()) {
        if (supply->isUsb())
            Q_EMIT signalPropertiesChanged(DevicesHash_T{{supply->getSerialNumberText(), {}}}, withoutColours,
                                           DeviceControlTask::CONTROLLER);
        else if (isWrittenOverNetwork(supply))
            m_devices[supply->getIpAddress()].append(supply->getSerialNumberText());
    }
    if (!m_devices.isEmpty())
        groups[QString()];
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        PropertiesHash_T properties = withoutColours;
        if (!group.key().isEmpty() && !group.value().isEmpty())
            properties.insert(kStartupColors, group.value().constFirst()->getProperty(kStartupColors));
        emitLightWrites(group.value(), properties, deviceType);
    }
}

// The writes of one set of lights (with the supplies already in the devices
// table): one per port of USB fixtures, each with its own "Port", then one
// for everything on the network.
void SettingsPage::emitLightWrites(const QList<Light *> &lights, const PropertiesHash_T &properties,
                                   DeviceControlTask::DeviceType deviceType)
{
    QMap<int, DevicesHash_T> usbByPort;
    for (Light *light : lights) {
        DataSupply *supply = supplyOf(light);
        if (!supply)
            continue;
        if (supply->isUsb())
            usbByPort[light->getPortNumber()][supply->getSerialNumberText()].append(light->getSerialNumberText());
        else if (isWrittenOverNetwork(light))
            m_devices[supply->getIpAddress()].append(light->getSerialNumberText());
    }
    for (auto port = usbByPort.cbegin(); port != usbByPort.cend(); ++port) {
        PropertiesHash_T withPort = properties;
        withPort.insert(kPort, QString::number(port.key()));
        Q_EMIT signalPropertiesChanged(port.value(), withPort, DeviceControlTask::USB_FIXTURE);
    }
    if (!m_devices.isEmpty())
        Q_EMIT signalPropertiesChanged(m_devices, properties, deviceType);
    m_devices.clear();
}

void SettingsPage::showTimedBanner(const QString &text, int milliseconds)
{
    m_banner->setText(text);
    m_banner->show();
    if (milliseconds > 0)
        m_bannerTimer->start(milliseconds);
    else
        m_bannerTimer->stop();
}

// A value a row refused as typed: the banner names it with every other
// field that is invalid now.
void SettingsPage::handleInvalidPropertyValue(QString property, QString value)
{
    m_refusedValues.insert(property, value);
    QList<Refusal> values = refusedValuesNow();
    if (!values.contains(Refusal{property, value}))
        values.append({property, value});
    showInvalidValues(values);
}

// The heading, then one sentence per field ("%1 cannot be set to %2."); an
// edit refused because the selected devices are not written together is
// told by that reason instead, once.
QString SettingsPage::refusalText(const QList<Refusal> &values) const
{
    bool notTogether = false;
    QString fields;
    for (const Refusal &value : values) {
        if (verdictOf(value.first, value.second) == Verdict::NotWrittenTogether)
            notTogether = true;
        else
            fields += kInvalidValueField.arg(value.first, value.second);
    }
    if (!notTogether)
        return kInvalidValueHeading + fields;
    if (fields.isEmpty())
        return kNotWrittenTogetherText;
    return kNotWrittenTogetherText + QStringLiteral("  ") + kInvalidValueHeading + fields;
}

void SettingsPage::showInvalidValues(const QList<Refusal> &values)
{
    m_invalidText = refusalText(values);
    showTimedBanner(m_invalidText, kInvalidBannerMs);
}

// The refused values a row still shows: a row reset, undone or given a new
// value by the program shows its refused text no more.
QList<SettingsPage::Refusal> SettingsPage::refusedValuesNow() const
{
    QList<Refusal> values;
    for (auto it = m_refusedValues.cbegin(); it != m_refusedValues.cend(); ++it) {
        if (rowOfProperty(it.key()))
            values.append({it.key(), it.value()});
    }
    sortByPageOrder(values);
    return values;
}

// Top to bottom as the rows stand; names without a row last, by name.
void SettingsPage::sortByPageOrder(QList<Refusal> &values) const
{
    const QList<PropertyWidget *> rows = rowsInPageOrder();
    QList<std::pair<std::pair<qsizetype, QString>, Refusal>> placed;
    for (const Refusal &value : std::as_const(values)) {
        const qsizetype index = rows.indexOf(rowOfProperty(value.first));
        placed.append({{index < 0 ? rows.size() : index, value.first}, value});
    }
    std::sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    values.clear();
    for (const auto &entry : std::as_const(placed))
        values.append(entry.second);
}

QList<PropertyWidget *> SettingsPage::rowsInPageOrder() const
{
    QList<PropertyWidget *> rows;
    for (const QVBoxLayout *layout :
         {m_form->headerLayout, m_form->propertyLayout, m_form->startupLayout, m_form->firmwareLayout}) {
        for (int i = 0; i < layout->count(); ++i) {
            if (auto *row = qobject_cast<PropertyWidget *>(layout->itemAt(i)->widget()))
                rows.append(row);
        }
    }
    return rows;
}

void SettingsPage::forgetRefusedValues()
{
    m_refusedValues.clear();
    updateInvalidValuesBanner();
}

bool SettingsPage::bannerNamesInvalidValues() const
{
    return !m_banner->isHidden() && m_banner->text() == m_invalidText;
}

// A banner that names invalid values names those invalid now, and goes when
// none is left; a banner hidden, or showing another message, stays so.
void SettingsPage::updateInvalidValuesBanner()
{
    if (!bannerNamesInvalidValues())
        return;
    const QList<Refusal> values = refusedValuesNow();
    if (values.isEmpty()) {
        m_bannerTimer->stop();
        m_banner->hide();
        return;
    }
    m_invalidText = refusalText(values);
    m_banner->setText(m_invalidText);
}

void SettingsPage::handleSignalErrorNetwork(QString address)
{
    bool concerned = address.isEmpty();
    for (const DataSupply *supply : orderedSupplies())
        concerned = concerned || supply->getIpAddress() == address;
    for (const Light *light : orderedLights()) {
        const DataSupply *supply = supplyOf(light);
        concerned = concerned || (supply && supply->getIpAddress() == address);
    }
    if (concerned)
        showTimedBanner(kNetworkErrorText, 0);
}

void SettingsPage::handleKalveraButtonWarning()
{
    showTimedBanner(kKalveraWarningText, kKalveraBannerMs);
}

void SettingsPage::hideNotificationBanner()
{
    m_banner->hide();
}

void SettingsPage::discardEdits()
{
    clearTables();
    forgetRefusedValues();
    Q_EMIT resetProperty();
    emitAllReset();
}

bool SettingsPage::checkForUnsavedChanges()
{
    if (m_applying)
        return true;
    forgetDevicesThatLeft();
    if (!hasModifiedProperties())
        return true;
    const QList<DataSupply *> supplies = orderedSupplies();
    const QList<Light *> lights = orderedLights();
    QString name;
    QString serial;
    if (lights.size() + supplies.size() > 1) {
        name = QStringLiteral("devices");
        serial = QStringLiteral("#");
    } else if (lights.size() == 1) {
        name = lights.first()->getName();
        serial = lights.first()->getSerialNumberText();
    } else if (supplies.size() == 1) {
        name = supplies.first()->getName();
        serial = supplies.first()->getSerialNumberText();
    }
    PromptMessage message;
    message.title = kQuestionTitle;
    message.text = kQuestionText.arg(name, serial);
    message.buttons = QMessageBox::NoButton;
    message.hiddenButtons = QMessageBox::Abort;
    message.customButtons = {{kClearChanges, QMessageBox::ActionRole}, {kApplyChanges, QMessageBox::ActionRole}};
    message.defaultCustomIndex = 1;
    const QPointer<SettingsPage> self(this);
    const PromptAnswer answer = Prompter::current()->message(nullptr, message);
    if (!self)
        return false;
    // Devices that left the tree while the question was open go with their
    // edits first: the answer acts on the devices still there.
    forgetDevicesThatLeft();
    if (answer.customIndex == 0) {
        discardEdits();
        return true;
    }
    // Every edit went with its devices: nothing is written, and the user
    // stays where the banner says why.
    if (answer.customIndex == 1 && !hasModifiedProperties())
        return false;
    // An apply that was refused keeps the user where the edits still
    // pending are; one that left none (every edit refused, the banner says
    // why) lets the selection change go ahead, as the banner may advise.
    if (answer.customIndex == 1) {
        const int notices = m_mapOnlyNotices;
        const bool applied = applyProperties();
        if (!self)
            return false;
        // The notice of devices this apply stored in the map only outlasts
        // the rebuild for the selection the question was asked for.
        m_questionMapOnlyNotice = m_mapOnlyNotices != notices;
        return applied || !hasModifiedProperties();
    }
    return false;
}

// Keeps the events running with the page disabled and a wait cursor for
// the time the map builder asks for.
void SettingsPage::handleWaitTimer(int msecs, QString message)
{
    if (!message.isEmpty()) {
        m_banner->setText(message);
        m_banner->show();
    }
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QPointer<SettingsPage> self(this);
    waitOnClock(msecs);
    QApplication::restoreOverrideCursor();
    if (!self)
        return;
    setEnabled(true);
    m_banner->hide();
}

// Building the settings page: its form, the static name lists and the rows,
// each made once from the property map.
#include "settingspage.h"

#include "bannerslot.h"
#include "clocktimer.h"
#include "notificationbanner.h"
#include "propertybutton.h"
#include "propertycheckbox.h"
#include "propertycombobox.h"
#include "propertydatetime.h"
#include "propertyfirmware.h"
#include "propertyfixturetype.h"
#include "propertykalverabuttons.h"
#include "propertylineedit.h"
#include "propertymapper.h"
#include "propertynetworkmode.h"
#include "propertyspinbox.h"
#include "propertytext.h"
#include "settingspageform.h"
#include "systemconfiguration.h"
#include "uisettingslog.h"

#include <QRegularExpression>

namespace {

// Yields one name per integer from first to last inclusive, each made by filling the pattern's %1;
// for example ("Port %1 Universe", 1, 16) gives "Port 1 Universe" through "Port 16 Universe", and
// first greater than last gives an empty list.
QStringList numbered(const QString &pattern, int first, int last)
{
    QStringList names;
    for (int n = first; n <= last; ++n)
        names.append(pattern.arg(n));
    return names;
}

// createMappedRow compares the property map's value kind against these four texts to pick an
// editor. The two names after them get their own editors, but only on the controller page.
const QString kRangeKind = QStringLiteral("Range");
const QString kListKind = QStringLiteral("List");
const QString kFlagKind = QStringLiteral("Flag");
const QString kNoneKind = QStringLiteral("None");
const QString kTonalockProfile = QStringLiteral("Kalvera Tonalock Profile");
const QString kNetworkMode = QStringLiteral("Network Mode");

} // namespace

// The value names of a List property: sorted by name for supplies, in the
// order of their device values for fixtures (the map keeps no order).
QStringList SettingsPage::listItems(const QString &name, bool sortByName) const
{
    const QHash<QString, QString> values = m_propertyMapper->getValues(name);
    QStringList items = values.keys();
    // Sorting by name first gives tied device values a fixed order, which the stable sort below
    // keeps. For example {"B":"2", "A":"2", "C":"1"} gives C, A, B. A value that is not a number
    // converts to 0 and so sorts first.
    std::sort(items.begin(), items.end());
    if (!sortByName) {
        std::stable_sort(items.begin(), items.end(), [&values](const QString &a, const QString &b) {
            return values.value(a).toLongLong() < values.value(b).toLongLong();
        });
    }
    return items;
}

const QStringList &SettingsPage::controllerPropertyNames()
{
    // The lambda runs once, on the first call, and the static list lives for the rest of the
    // program, so the returned reference stays valid. buildControllerRows makes rows in this order
    // and fillControllerRows walks it again to fill them.
    static const QStringList names = [] {
        QStringList list = {
            QStringLiteral("Subnet Mask"), QStringLiteral("Default Gateway"), QStringLiteral("DMX Address"),
            QStringLiteral("Base Light Number"), QStringLiteral("VYREX_UNIVERSE"), QStringLiteral("DMX Mode"),
            QStringLiteral("DMX Input"), QStringLiteral("Power Mode"), QStringLiteral("Power Time"),
            QStringLiteral("NVU Power Mode"), QStringLiteral("NVU Extended Power State"),
            QStringLiteral("Powerup Blinkscan"), QStringLiteral("Number of Ports"), QStringLiteral("Fixture Length"),
            QStringLiteral("Protocol Version"), QStringLiteral("Global Scale Factor"),
            QStringLiteral("Scale Factor Port 1"), QStringLiteral("Scale Factor Port 2"),
            QStringLiteral("Pixel Resolution"), QStringLiteral("Resolution"), QStringLiteral("LED Chemistry"),
            QStringLiteral("Connected LED Chemistry"), QStringLiteral("Dimming Curve"),
            QStringLiteral("Color Control Mode"), QStringLiteral("DidezoZovu Mode"), QStringLiteral("Rotation"),
            QStringLiteral("Current Node Count"), QStringLiteral("Factory Node Count"),
            QStringLiteral("Node Count on Port 1"), QStringLiteral("Node Count on Port 2"),
            QStringLiteral("Port 1 Channels per Node"), QStringLiteral("Port 2 Channels per Node")};
        // Adds 16 names, "Port 1 Universe" to "Port 16 Universe", between the fixed names before
        // and after.
        list += numbered(QStringLiteral("Port %1 Universe"), 1, 16);
        list += {QStringLiteral("Vyrex Output Lights per Port"), QStringLiteral("Network Mode"),
                 QStringLiteral("Start Up Show"), QStringLiteral("Kalvera Tonalock Profile"),
                 QStringLiteral("Panel Mode"), QStringLiteral("Buttons Enabled"), QStringLiteral("Sound on Keypress"),
                 QStringLiteral("Proximity Sensor"), QStringLiteral("Night Mode"), QStringLiteral("Panel Lockout"),
                 QStringLiteral("Open Configuration File"), QStringLiteral("Save Configuration File"),
                 QStringLiteral("Factory Default Settings"), QStringLiteral("Fan Speed")};
        // The controller list numbers channel scale factors 1 to 4, while the fixture list goes to
        // 5.
        list += numbered(QStringLiteral("Channel %1 Scale Factor"), 1, 4);
        list += numbered(QStringLiteral("Scale Channel %1"), 1, 5);
        list += {QStringLiteral("Vyrex Input Routing"), QStringLiteral("DMX Input Routing"),
                 QStringLiteral("sACN Input Routing"), QStringLiteral("sACN Universe"),
                 QStringLiteral("Internal Show Routing"), QStringLiteral("0-10v Mode"),
                 QStringLiteral("Fixed Color Mode"), QStringLiteral("Device SKU"),
                 QStringLiteral("Contractor Test Mode")};
        return list;
    }();
    return names;
}

const QStringList &SettingsPage::keypadInformationPropertyNames()
{
    // buildKeypadInformationRows picks each row's editor by its position in this list, not by its
    // text. Reordering the names changes which row becomes the date-time editor, a line edit, or a
    // combo box.
    static const QStringList names = {
        QStringLiteral("Date and Time"), QStringLiteral("Latitude"), QStringLiteral("Longitude"),
        QStringLiteral("Time Zone"), QStringLiteral("Product Name"), QStringLiteral("Production Date"),
        QStringLiteral("Active Show"), QStringLiteral("Memory"), QStringLiteral(" Firmware Version"),
        QStringLiteral("Driver Version")};
    return names;
}

const QStringList &SettingsPage::fixturePropertyNames()
{
    // Fixture rows are built in this order. collectCommonFixtureProperties also starts its set of
    // common names from this list.
    static const QStringList names = [] {
        QStringList list = {
            QStringLiteral("Dimming Curve"), QStringLiteral("Resolution"), QStringLiteral("Tonalock"),
            QStringLiteral("Color Control Mode"), QStringLiteral("DidezoZovu Mode"),
            QStringLiteral("DMX Personality"), QStringLiteral("Qz/Kv Input Mode"), QStringLiteral("Qz Input Mode"),
            QStringLiteral("Tonalock CRI Targeting"), QStringLiteral("White Point Optimization"),
            QStringLiteral("LED Speed"), QStringLiteral("Livescan"), QStringLiteral("LED Chemistry"),
            QStringLiteral("Pixel Resolution"), QStringLiteral("Pixel Cell Count"), QStringLiteral("Pixel Order"),
            QStringLiteral("Scale Factor"), QStringLiteral("Display Invert"), QStringLiteral("Pan Invert"),
            QStringLiteral("Tilt Invert"), QStringLiteral("Pan Tilt Swap"), QStringLiteral("Device SKU"),
            QStringLiteral("Half / Full Mode"), QStringLiteral("Saturation Optimization")};
        list += numbered(QStringLiteral("Channel %1 Scale Factor"), 1, 5);
        list += numbered(QStringLiteral("Scale Channel %1"), 1, 5);
        return list;
    }();
    return names;
}

const QStringList &SettingsPage::keypadButtonPropertyNames()
{
    // buildControllerRow turns the entries at positions 1 to 3 into buttons with ids 0 to 2.
    // fillControllerRows shows these rows only when a single keypad supply is selected.
    static const QStringList names = {QStringLiteral("Buttons Enabled"), QStringLiteral("Open Configuration File"),
                                      QStringLiteral("Save Configuration File"),
                                      QStringLiteral("Factory Default Settings")};
    return names;
}

const QStringList &SettingsPage::timeZoneNames()
{
    static const QStringList names = [] {
        QStringList list;
        // Gives 25 entries for hours -12 to +12. A plus sign is added by hand only for positive
        // hours, because arg() already prints the minus: 3 gives "GMT +3", -5 gives "GMT -5", and
        // 0 gives "GMT".
        for (int hours = -12; hours <= 12; ++hours) {
            if (hours == 0)
                list.append(QStringLiteral("GMT"));
            else
                list.append(QStringLiteral("GMT %1%2").arg(hours > 0 ? QStringLiteral("+") : QString()).arg(hours));
        }
        return list;
    }();
    return names;
}

const QStringList &SettingsPage::activeShowNames()
{
    // These become the item list of the keypad's "Active Show" combo box (position 6 in the keypad
    // information names).
    static const QStringList names = {
        QStringLiteral("Fixed Color"), QStringLiteral("Fixed White"), QStringLiteral("Black Color"),
        QStringLiteral("Random Color"), QStringLiteral("Color Wash"), QStringLiteral("Rainbow Wash"),
        QStringLiteral("Chasing"), QStringLiteral("Custom Show")};
    return names;
}

SettingsPage::SettingsPage(QWidget *parent)
    : QWidget(parent), m_propertyMapper(PropertyMapper::instance()), m_network(currentNetworkServices())
{
    // collectCommonFixtureProperties passes these categories to hasAllProperties when it decides
    // whether a light shows the incomplete-scan banner.
    m_propertyCategories = {QStringLiteral("address"), QStringLiteral("settings")};
    // The form must exist first, because every row builder below adds its widgets to the form's
    // layouts.
    buildForm();
    registerPropertyList();
    buildFixtureRows();
    buildControllerRows();
    buildStartupChannelRows();
    buildFirmwareRows();
    // Every row starts hidden: leave an empty page for none.
    m_pageMode = EmptyMode;
    // setPageMode returns early when the mode is unchanged, so m_pageMode is set to EmptyMode just
    // before. That makes this call run its loops and hide every row. The call needs all rows
    // built, since it touches the serial, DMX, firmware, bootloader and MAC rows directly.
    setPageMode(NoMode);

    m_banner = new NotificationBanner(this);
    m_banner->hide();
    // The banner's strip keeps its height while the banner is hidden: a
    // message that comes or goes while the user types moves no row.
    m_form->bannerLayout->addWidget(new BannerSlot(m_banner, NotificationBanner::kInitialSize.height(), this));
    // The timer reads time through the page's clock(). Being single-shot, each timed message hides
    // the banner once, when it runs out.
    m_bannerTimer = new ClockTimer([this] { return clock(); }, this);
    m_bannerTimer->setSingleShot(true);
    connect(m_bannerTimer, &ClockTimer::timeout, m_banner, &QWidget::hide);
    // A click on the banner replaces its text with the not-read notice.
    connect(m_banner, &NotificationBanner::clicked, this, &SettingsPage::onStatusClicked);
    hostOfflineMappingWidgets();
}

SettingsPage::~SettingsPage()
{
    // buildForm creates m_form with new and gives it no parent, so the destructor deletes it.
    delete m_form;
}

void SettingsPage::buildForm()
{
    m_form = new Form;
    // build() fills the header, property, startup, firmware and banner layouts that the row
    // builders and the banner slot use.
    m_form->build(this);
}

QWidget *SettingsPage::addDevicesArea() const
{
    return m_form->addDevicesArea;
}

QWidget *SettingsPage::propertiesArea() const
{
    return m_form->propertiesArea;
}

// The controller names (before the keypad information is appended), the
// fixture names, each once, then the extra properties the page shows.
void SettingsPage::registerPropertyList()
{
    QStringList names;
    // A name in both lists, such as "Dimming Curve" or "LED Chemistry", is registered once, at its
    // position in the controller list. The concatenation walks the controller names first.
    for (const QString &name : controllerPropertyNames() + fixturePropertyNames()) {
        if (!names.contains(name))
            names.append(name);
    }
    names += numbered(QStringLiteral("Startup Channel %1"), 1, 5);
    names += {QStringLiteral("Bootloader Version"), QStringLiteral("Firmware Version"), QStringLiteral("Device Info"),
              QStringLiteral("Model ID"), QStringLiteral("Product Category"), QStringLiteral("Physical Pixel Count"),
              QStringLiteral("Fixture Node Count"), kStartupColors};
    // The same list is kept in m_readPropertyNames. hasAllProperties later uses it to judge
    // whether a light's read is complete.
    m_network.registerProperties(kPropertyListId, names);
    m_readPropertyNames = names;
}

void SettingsPage::wireStandard(PropertyWidget *row)
{
    // Each wired row reports its edits and resets to the page. The page's resetProperty and
    // applyProperty signals reach every wired row at once.
    connect(row, &PropertyWidget::valueModified, this, &SettingsPage::onPropertyModified);
    connect(row, &PropertyWidget::valueReset, this, &SettingsPage::onPropertyReset);
    connect(this, &SettingsPage::resetProperty, row, &PropertyWidget::onReset);
    connect(this, &SettingsPage::applyProperty, row, &PropertyWidget::onApply);
}

PropertyWidget *SettingsPage::createSpinBoxRow(const QString &name, int minimum, int maximum, bool percent)
{
    auto *row = new PropertySpinBox(this);
    row->setPropertyName(name);
    // Every caller in this file passes false for the percent flag.
    row->setRange(minimum, maximum, percent);
    wireStandard(row);
    return row;
}

PropertyWidget *SettingsPage::createComboBoxRow(const QString &name, const QStringList &items)
{
    auto *row = new PropertyComboBox(this);
    row->setPropertyName(name);
    row->setItems(items);
    wireStandard(row);
    return row;
}

PropertyWidget *SettingsPage::createLineEditRow(const QString &name, const QString &value)
{
    auto *row = new PropertyLineEdit(this);
    row->setPropertyName(name);
    row->setValue(value);
    wireStandard(row);
    return row;
}

PropertyWidget *SettingsPage::createFixtureTypeRow(const QString &name)
{
    auto *row = new PropertyFixtureType(this);
    row->setPropertyName(name);
    wireStandard(row);
    return row;
}

PropertyWidget *SettingsPage::createNetworkModeRow(const QString &name)
{
    auto *row = new PropertyNetworkMode(this);
    row->setPropertyName(name);
    // The row checks an address by asking the page's isAcceptedValue about the unicast address
    // property. It asks networkModeAddress for the address to show, so what it shows follows the
    // selection at the time it asks.
    row->setAddressCheck(
        [this](const QString &address) { return isAcceptedValue(PropertyNetworkMode::kAddressProperty, address); });
    row->setAddressSource([this] { return networkModeAddress(); });
    wireStandard(row);
    return row;
}

PropertyWidget *SettingsPage::createButtonRow(int buttonId, const QString &name, const QString &buttonText)
{
    auto *row = new PropertyButton(this);
    row->setButtonId(buttonId);
    row->setPropertyName(name);
    row->setButtonText(buttonText);
    // Button rows are not passed to wireStandard: they report no edits and ignore apply and reset.
    // A click is forwarded with the row's button id.
    connect(row, &PropertyButton::signalButtonClicked, this, &SettingsPage::signalSettingsButtonTriggered);
    return row;
}

PropertyWidget *SettingsPage::createKalveraButtonsRow(const QString &)
{
    auto *row = new PropertyKalveraButtons(this);
    wireStandard(row);
    // The row follows button-mode changes of the system configuration. Its warnings go to
    // handleKalveraButtonWarning.
    connect(SystemConfiguration::instance(), &SystemConfiguration::buttonModeChanged, row,
            &PropertyKalveraButtons::handleButtonModeChanged);
    connect(row, &PropertyKalveraButtons::signalKalveraButtonWarning, this, &SettingsPage::handleKalveraButtonWarning);
    return row;
}

// The two value texts of a Range property, the smaller as the minimum.
QPair<int, int> SettingsPage::rangeOf(const QString &name) const
{
    const QList<QString> texts = m_propertyMapper->getValues(name).values();
    QList<qint64> bounds;
    // toUInt gives 0 for a text that is not an unsigned number, so such a value lowers the minimum
    // to 0.
    for (const QString &text : texts)
        bounds.append(qint64(text.toUInt()));
    // A property with no value texts gets the range 0 to 0.
    if (bounds.isEmpty())
        return {0, 0};
    const qint64 low = *std::min_element(bounds.cbegin(), bounds.cend());
    const qint64 high = *std::max_element(bounds.cbegin(), bounds.cend());
    // Bounds are read as 64-bit and clamped so that values above INT_MAX survive the cast to int.
    // For example {"1", "4294967295"} gives (1, INT_MAX), and {"512", "1"} gives (1, 512).
    return {int(qMin<qint64>(low, INT_MAX)), int(qMin<qint64>(high, INT_MAX))};
}

// The editor of a property the map knows, by its value kind. List values
// keep the map's order for fixtures and are sorted for supplies.
PropertyWidget *SettingsPage::createMappedRow(const QString &name, bool controller)
{
    const QString kind = m_propertyMapper->getValueKind(name);
    PropertyWidget *row = nullptr;
    if (kind == kRangeKind) {
        // On the controller page the Tonalock profile gets the fixture-type editor instead of a
        // spin box. It returns at once, so it skips the setup below.
        if (controller && name == kTonalockProfile)
            return createFixtureTypeRow(name);
        const QPair<int, int> range = rangeOf(name);
        row = createSpinBoxRow(name, range.first, range.second, false);
    } else if (kind == kListKind) {
        if (controller && name == kNetworkMode)
            return createNetworkModeRow(name);
        row = createComboBoxRow(name, listItems(name, controller));
        // While the blocker lives, till the end of this branch, adding the "--" placeholder emits
        // no valueModified to onPropertyModified.
        const QSignalBlocker blocker(row);
        row->addPlaceholderItem(kNoValue);
    } else if (controller && kind == kFlagKind) {
        row = new PropertyCheckBox(this);
        row->setPropertyName(name);
        wireStandard(row);
    } else {
        // The controller page's read-only rows of kind None start empty; every other read-only row
        // starts at "--".
        row = createLineEditRow(name, controller && kind == kNoneKind ? QString() : kNoValue);
        row->setReadOnly(true);
    }
    return row;
}

void SettingsPage::buildFixtureRows()
{
    m_fixtureSerialRow = new PropertyText(this);
    m_fixtureSerialRow->setPropertyName(QStringLiteral("Serial"));
    m_fixtureSerialRow->setEditorToolTip(QStringLiteral("Serial"));
    m_fixtureSerialRow->setValue(QString());
    m_form->headerLayout->addWidget(m_fixtureSerialRow);
    // createSpinBoxRow always builds a PropertySpinBox, and this cast relies on that. The DMX
    // address spans 1 to 512 and starts at 1.
    m_dmxRow = static_cast<PropertySpinBox *>(createSpinBoxRow(kDmxAddress, 1, 512, false));
    m_dmxRow->setValue(1);
    m_dmxRow->setEditorToolTip(kDmxAddress);
    // The serial and DMX rows sit in the header, outside m_fixtureRows. setPageMode and
    // fillFixtureRows show them separately.
    m_form->headerLayout->addWidget(m_dmxRow);

    for (const QString &name : fixturePropertyNames()) {
        // A name the map lacks gets no row. m_fixtureRows therefore can hold fewer names than the
        // list, and code that looks a row up by name must allow for a missing entry.
        if (!m_propertyMapper->hasProperty(name)) {
            qCDebug(lcUiSettings) << name << "Property not supported";
            continue;
        }
        const QString description = m_propertyMapper->getDescription(name);
        PropertyWidget *row = createMappedRow(name, false);
        row->setEditorToolTip(description);
        row->setReadOnly(m_propertyMapper->isReadOnly(name));
        m_form->propertyLayout->addWidget(row);
        m_fixtureRows.insert(name, row);
    }
}

void SettingsPage::buildControllerRows()
{
    auto *serial = new PropertyText(this);
    serial->setPropertyName(QStringLiteral("Serial"));
    serial->setValue(QString());
    // The header rows are stored by key and added in the fixed order below: serial, name, IP. A
    // hash does not keep the order the rows were added in.
    m_controllerHeaderRows.insert(kSerialKey, serial);
    m_controllerHeaderRows.insert(kNameKey, createLineEditRow(kNameRow, QString()));
    PropertyWidget *ip = createLineEditRow(kIpRow, QString());
    // Only the IP row takes a tooltip from the map's description.
    ip->setEditorToolTip(m_propertyMapper->getDescription(kIpRow));
    m_controllerHeaderRows.insert(kIpKey, ip);
    for (const QString &key : {kSerialKey, kNameKey, kIpKey})
        m_form->headerLayout->addWidget(m_controllerHeaderRows.value(key));

    // m_controllerNames starts as the controller list. buildKeypadInformationRows then appends the
    // keypad information names to it, and collectCommonControllerProperties starts its common-name
    // set from it.
    m_controllerNames = controllerPropertyNames();
    for (const QString &name : controllerPropertyNames())
        buildControllerRow(name);
    buildKeypadInformationRows();
}

void SettingsPage::buildControllerRow(const QString &name)
{
    PropertyWidget *row = nullptr;
    // A name the map knows always takes the mapped editor. The universe, the three keypad buttons
    // and the Kalvera buttons get their special rows only when the map lacks them.
    if (m_propertyMapper->hasProperty(name)) {
        const QString description = m_propertyMapper->getDescription(name);
        row = createMappedRow(name, true);
        row->setReadOnly(m_propertyMapper->isReadOnly(name));
        row->setEditorToolTip(description);
    } else if (name == kUniverseKey) {
        // The universe row is stored under the key it was found by but shown under its own row
        // name. Its range is 0 to 65535.
        row = createSpinBoxRow(kUniverseRowName, 0, 65535, false);
    } else if (name == keypadButtonPropertyNames().at(1)) {
        row = createButtonRow(0, name, QStringLiteral("Select..."));
    } else if (name == keypadButtonPropertyNames().at(2)) {
        row = createButtonRow(1, name, QStringLiteral("Save.."));
    } else if (name == keypadButtonPropertyNames().at(3)) {
        row = createButtonRow(2, name, QStringLiteral("Restore"));
    } else if (name == PropertyKalveraButtons::kPropertyName) {
        row = createKalveraButtonsRow(name);
    } else {
        qCDebug(lcUiSettings) << name << "Property not supported";
        // An unsupported name gets no entry in m_controllerRows. fillControllerRows skips names
        // whose lookup returns null.
        return;
    }
    m_form->propertyLayout->addWidget(row);
    m_controllerRows.insert(name, row);
}

void SettingsPage::buildKeypadInformationRows()
{
    m_controllerNames += keypadInformationPropertyNames();
    const QStringList &names = keypadInformationPropertyNames();
    for (const QString &name : names) {
        PropertyWidget *row = nullptr;
        // Position 0 gets a date-time editor, wired like the others. Positions 1 and 2 get line
        // edits starting at "--", positions 3 and 6 get combo boxes, and every other position gets
        // plain text.
        if (name == names.at(0)) {
            row = new PropertyDateTime(this);
            row->setPropertyName(name);
            wireStandard(row);
        } else if (name == names.at(1) || name == names.at(2)) {
            row = createLineEditRow(name, kNoValue);
        } else if (name == names.at(3) || name == names.at(6)) {
            row = createComboBoxRow(name, name == names.at(3) ? timeZoneNames() : activeShowNames());
            // A value the list lacks shows "--", never the entry of the
            // keypad shown before; the placeholder itself cannot be chosen.
            const QSignalBlocker blocker(row);
            row->addPlaceholderItem(kNoValue);
        } else {
            row = new PropertyText(this);
            row->setPropertyName(name);
        }
        // Every editor except plain text is made editable; a text row keeps the state it was made
        // with.
        if (!qobject_cast<PropertyText *>(row))
            row->setReadOnly(false);
        m_form->propertyLayout->addWidget(row);
        m_controllerRows.insert(name, row);
    }
}

void SettingsPage::buildStartupChannelRows()
{
    // Each startup channel gets a spin box from 0 to 255, starting at 0. The index-to-name map
    // lets the merge code find "Startup Channel n" from a 0-based index: index 0 is "Startup
    // Channel 1". showStartupChannelRows shows only rows whose index is below
    // m_startupChannelCount.
    for (int index = 0; index < kStartupChannelRows; ++index) {
        const QString name = QStringLiteral("Startup Channel %1").arg(index + 1);
        m_startupChannelNames.insert(quint8(index), name);
        auto *row = static_cast<PropertySpinBox *>(createSpinBoxRow(name, 0, 255, false));
        row->setValue(0);
        m_form->startupLayout->addWidget(row);
        m_startupRows.append(row);
    }
}

void SettingsPage::buildFirmwareRows()
{
    m_firmwareRow = new PropertyFirmware(this);
    // The firmware row's button starts a firmware update through
    // handleUpdateFirmwareButtonClicked. The bootloader and MAC rows only show text.
    connect(m_firmwareRow, &PropertyFirmware::signalButtonClicked, this,
            &SettingsPage::handleUpdateFirmwareButtonClicked);
    m_bootloaderRow = new PropertyText(this);
    m_bootloaderRow->setPropertyName(QStringLiteral("Bootloader Version"));
    m_macRow = new PropertyText(this);
    m_macRow->setPropertyName(QStringLiteral("MAC"));
    // setPageMode shows the firmware row in both device modes, but the bootloader and MAC rows
    // only in controller mode.
    m_form->firmwareLayout->addWidget(m_firmwareRow);
    m_form->firmwareLayout->addWidget(m_bootloaderRow);
    m_form->firmwareLayout->addWidget(m_macRow);
}

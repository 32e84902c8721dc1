#include "adddeviceswindow.h"

#include "adddevicesform.h"
#include "datasupply.h"
#include "devicedictionary.h"
#include "light.h"
#include "lightposition.h"
#include "mapbuilder.h"
#include "mapmodel.h"
#include "modelconstants.h"
#include "propertynames.h"
#include "typedspinbox.h"
#include "uiofflinelog.h"
#include "vyrexidentifier.h"
#include "vyrexreadinterface.h"

#include <QComboBox>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <limits>

namespace {

// The kinds of device each mode adds. The Wvk family stands in both name
// lists, yet a typed Wvk serial is refused in both modes, as the program
// has always done: a Wvk device is neither a supply nor a fixture here.
const QList<DeviceDictionary::DeviceType> kSupplyDeviceTypes = {
    DeviceDictionary::NVU,         DeviceDictionary::ETHERNET, DeviceDictionary::ETHERNET_FIXTURE,
    DeviceDictionary::WVK_DEVICE,  DeviceDictionary::KEYPAD,   DeviceDictionary::RDM_NVU};
const QList<DeviceDictionary::DeviceType> kFixtureDeviceTypes = {
    DeviceDictionary::FIXTURE, DeviceDictionary::RDM_FIXTURE, DeviceDictionary::WVK_DEVICE};

const QRegularExpression kNodeNames(QStringLiteral("(Node)"));
const QString kNotRead = QStringLiteral("--");
const QString kPersonality = QStringLiteral("Personality");
const QString kMakerWord = QStringLiteral("Kalvera");
// Resolution code of a new fixture.
constexpr int kNewLightResolution = 1;
// Property list id 0: every property of the device.
constexpr int kAllProperties = 0;
// New fixtures go in a row below the map's lights, this far apart.
constexpr double kNewLightSpacing = 12.0;
constexpr quint64 kLastIpv4Address = 0xFFFFFFFFu;

// A number field of the form with what the window says of a typed text it
// cannot take. `largest` is the largest number the field takes; the DMX
// field takes any number and leaves a run past the universe to its own
// reason.
struct NumberField
{
    const TypedSpinBox *field;
    const char *refusal; // %1 the typed text, %2 and %3 the range
    int shownMaximum;
    int largest;
};

// LED chemistry code of a fixture without one in the dictionary, by its
// number of channels (3, 4, 5).
int chemistryCodeForChannels(int channels)
{
    switch (channels) {
    case 4:
        return 2;
    case 5:
        return 3;
    default:
        return 0;
    }
}

QString lowerHex(quint64 serial)
{
    return QString::number(serial, 16);
}

// The address field's text (four decimal octets, as its validator allows)
// as a number. Read here digit by digit in decimal: QHostAddress would take
// "010" for octal 8, giving a supply an address other than the one shown.
quint32 dottedDecimal(const QString &text)
{
    quint32 address = 0;
    for (const QString &octet : text.split(QLatin1Char('.')))
        address = (address << 8) | (octet.toUInt() & 0xFFu);
    return address;
}

} // namespace

AddDevicesWindow::AddDevicesWindow(MapModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_dictionary(DeviceDictionary::instance())
    , m_form(std::make_unique<AddDevicesForm>())
{
    setObjectName(QStringLiteral("AddDevicesWindow"));
    setAttribute(Qt::WA_StyledBackground);
    m_form->setup(this);
    loadDeviceNames();
    connectForm();
}

AddDevicesWindow::~AddDevicesWindow() = default;

void AddDevicesWindow::connectForm()
{
    const AddDevicesForm &f = *m_form;
    connect(f.typeRadioButton, &QRadioButton::toggled, this, &AddDevicesWindow::handleTypeButtonClicked);
    connect(f.inputSerial, &QLineEdit::textChanged, this, &AddDevicesWindow::handleSerialChanged);
    // Only the user's own edits: the program's changes are checked where made.
    connect(f.inputIPAddress, &QLineEdit::textEdited, this, &AddDevicesWindow::validateIPAddress);
    connect(f.typeComboBox, &QComboBox::currentTextChanged, this, &AddDevicesWindow::handleDeviceTypeChanged);
    connect(f.spinBoxNumberOfDevices, &QSpinBox::valueChanged, this,
            &AddDevicesWindow::handleNumberOfDevicesChanged);
    // The DMX run must stay inside the universe whatever changes it, and
    // every number field is checked as typed. An unfinished text (a
    // negative number) changes no value, so the typing itself is followed.
    for (TypedSpinBox *field : {f.inputDmx, f.numberOfChannelsSpinBox, f.spinBoxPorts, f.fixtureSpinBoxPorts}) {
        connect(field, &QSpinBox::valueChanged, this, &AddDevicesWindow::updateAddButton);
        connect(field->editor(), &QLineEdit::textEdited, this, &AddDevicesWindow::updateAddButton);
    }
    connect(f.spinBoxNumberOfDevices->editor(), &QLineEdit::textEdited, this, &AddDevicesWindow::updateAddButton);
}

void AddDevicesWindow::setMapModel(MapModel *model)
{
    m_model = model;
    updateAddButton();
}

void AddDevicesWindow::setReadInterface(VyrexReadInterface *readInterface)
{
    m_readInterface = readInterface;
}

// ------------------------------------------------------------------ names

void AddDevicesWindow::loadDeviceNames()
{
    QList<quint64> serials;
    for (const DeviceDictionary::DeviceType type : kSupplyDeviceTypes) {
        serials += m_dictionary->getSerialNumbersOfType(type);
        m_supplyNames += m_dictionary->getVariantDeviceNamesOfType(type, false);
    }
    for (const quint64 serial : std::as_const(serials))
        m_supplyNames.append(m_dictionary->getDeviceName(serial));
    m_supplyNames.removeIf([](const QString &name) { return kNodeNames.match(name).hasMatch(); });

    serials.clear();
    QSet<QString> variants;
    for (const DeviceDictionary::DeviceType type : kFixtureDeviceTypes) {
        serials += m_dictionary->getSerialNumbersOfType(type);
        const QStringList names = m_dictionary->getVariantDeviceNamesOfType(type, true);
        variants.unite(QSet<QString>(names.cbegin(), names.cend()));
    }
    m_fixtureNames = QStringList(variants.cbegin(), variants.cend());
    for (const quint64 serial : std::as_const(serials)) {
        const QString name = m_dictionary->getDeviceName(serial);
        if (!m_fixtureNames.contains(name))
            m_fixtureNames.append(name);
    }
    m_supplyNames.sort(Qt::CaseSensitive);
    m_fixtureNames.sort(Qt::CaseSensitive);
}

// ------------------------------------------------------------------ use

void AddDevicesWindow::prepare(NetworkInfo network, DataSupply *supply)
{
    if (!supply) {
        m_network = network;
        m_fixtureMode = false;
        Q_EMIT signalEnableAddButton(false);
    } else {
        m_supply = supply;
        m_supplyUid = supply->getUid();
        m_fixtureMode = true;
    }
    // Added to what the list holds; an empty list selects its first name,
    // which runs handleDeviceTypeChanged.
    m_form->typeComboBox->addItems(m_fixtureMode ? m_fixtureNames : m_supplyNames);
    m_form->secondaryText->setText(m_fixtureMode ? kFixtureNote : kSupplyNote);
    showModeRows();
    updateAddButton();
}

void AddDevicesWindow::showModeRows()
{
    const AddDevicesForm &f = *m_form;
    f.portFixtureWidget->setVisible(m_fixtureMode);
    f.DMXWidget->setVisible(m_fixtureMode);
    // The channel row only where the chosen type's LED chemistry does not
    // give the channels, the list's first type included (the list selects
    // it before the rows are shown).
    f.channelNumberWidget->setVisible(m_fixtureMode
                                      && !hasLedChemistry(f.typeComboBox->currentText(), m_serialNumber));
    f.deviceNameWidget->setVisible(!m_fixtureMode);
    f.ipAddressWidget->setVisible(!m_fixtureMode);
    f.portWidget->setVisible(!m_fixtureMode);
}

void AddDevicesWindow::clearInputs()
{
    // Lists first: emptying the type list writes its (empty) serial, which
    // the line edits then clear.
    for (QComboBox *box : findChildren<QComboBox *>())
        box->clear();
    // The form's own line edits, not those inside spin boxes and lists.
    for (QLineEdit *edit : findChildren<QLineEdit *>()) {
        if (!qobject_cast<QComboBox *>(edit->parent()) && !qobject_cast<QAbstractSpinBox *>(edit->parent()))
            edit->clear();
    }
    for (QSpinBox *spinBox : findChildren<QSpinBox *>())
        spinBox->setValue(0); // below the range: back to its minimum
    m_supply = nullptr;
    m_supplyUid = 0;
    m_serialNumber = 0;
    m_form->typeRadioButton->setChecked(true);
    updateAddButton();
}

// ------------------------------------------------------------------ slots

void AddDevicesWindow::handleTypeButtonClicked(bool isChecked)
{
    m_form->inputSerial->setEnabled(!isChecked);
    m_form->typeComboBox->setEnabled(isChecked);
}

void AddDevicesWindow::handleDeviceTypeChanged(const QString &name)
{
    {
        const QSignalBlocker blocker(m_form->inputSerial);
        m_serialNumber = m_dictionary->getSerialNumberForName(name);
        m_form->inputSerial->setText(name.isEmpty() ? QString() : lowerHex(m_serialNumber));
        m_form->inputName->setText(name);
        if (m_fixtureMode)
            m_form->channelNumberWidget->setVisible(!hasLedChemistry(name, m_serialNumber));
    }
    updateAddButton();
}

void AddDevicesWindow::handleSerialChanged(const QString &text)
{
    // Colons and blanks group the digits for the eye only.
    QString digits = text;
    digits.remove(QRegularExpression(QStringLiteral("\\s")));
    m_serialNumber = serialNumberFromString(digits);
    if (m_fixtureMode)
        m_form->channelNumberWidget->setVisible(!hasLedChemistry(text, m_serialNumber));
    if (serialIsOfWrongKind(m_serialNumber)) {
        m_form->inputSerial->clear(); // runs this slot again with no text
        return;
    }
    const QString name = m_dictionary->getAnyDeviceName(m_serialNumber);
    if (name != DeviceDictionary::kUnknownDevice) {
        const QSignalBlocker blocker(m_form->typeComboBox);
        m_form->inputName->setText(name);
        m_form->typeComboBox->setCurrentText(name);
    }
    updateAddButton();
}

void AddDevicesWindow::handleNumberOfDevicesChanged(int value)
{
    Q_UNUSED(value)
    if (m_fixtureMode)
        updateAddButton();
    else
        validateIPAddress(m_form->inputIPAddress->text());
}

void AddDevicesWindow::validateIPAddress(const QString &text)
{
    Q_UNUSED(text) // the check reads the field, which holds this text
    updateAddButton();
}

// ------------------------------------------------------------------ checks

QStringList AddDevicesWindow::ledChemistriesOf(quint64 serial, const QString &productCode) const
{
    // The dictionary answers in no fixed order; sorted, the same device gets
    // the same chemistry on every run.
    QStringList chemistries = m_dictionary->getLedChemistries(serial, productCode);
    chemistries.sort(Qt::CaseSensitive);
    return chemistries;
}

bool AddDevicesWindow::hasLedChemistry(const QString &name, quint64 serial) const
{
    const QString productCode = m_dictionary->getProductCodeForName(name);
    const QStringList chemistries = ledChemistriesOf(serial, productCode);
    return !chemistries.isEmpty() && !chemistries.constFirst().isEmpty();
}

bool AddDevicesWindow::serialIsOfWrongKind(quint64 serial) const
{
    const DeviceDictionary::DeviceType type = m_dictionary->getDeviceType(serial);
    return m_fixtureMode ? kSupplyDeviceTypes.contains(type) : kFixtureDeviceTypes.contains(type);
}

bool AddDevicesWindow::serialsAreFree(quint64 first, int count) const
{
    // Serial 0 would give uid 0, which the device tree's network rows use.
    if (first == 0 || first > std::numeric_limits<quint64>::max() - quint64(count))
        return false;
    return firstUnusableSerial(first, count) == 0;
}

quint64 AddDevicesWindow::firstUnusableSerial(quint64 first, int count) const
{
    if (first == 0 || first > std::numeric_limits<quint64>::max() - quint64(count))
        return 0;
    // Every serial of the batch is of the first one's kind (a batch may not
    // run on into the next model's range), and no uid is taken yet in the
    // table the devices go into.
    const DeviceDictionary::DeviceType type = m_dictionary->getDeviceType(first);
    for (quint64 serial = first; serial < first + quint64(count); ++serial) {
        if (m_dictionary->getDeviceType(serial) != type)
            return serial;
        // A fixture's uid names its own group too: the selection group's
        // reserved uid and any group's uid are taken for fixtures.
        const bool taken = m_fixtureMode ? m_model->getLight(serial) || m_model->getGroup(serial)
                                               || serial == ModelConstants::kSelectionGroupUid
                                         : m_model->getDataSupply(serial) != nullptr;
        if (taken)
            return serial;
    }
    return 0;
}

// Whether the typed address is whole, may still become one, or never can.
QValidator::State AddDevicesWindow::ipAddressState() const
{
    QString text = m_form->inputIPAddress->text();
    int position = int(text.size());
    return m_form->ipValidator->validate(text, position);
}

bool AddDevicesWindow::ipRangeIsFree(const QString &text, int count) const
{
    if (ipAddressState() != QValidator::Acceptable)
        return false;
    return firstUnusableAddress(text, count).isEmpty();
}

QString AddDevicesWindow::firstUnusableAddress(const QString &text, int count) const
{
    QSet<QString> taken;
    for (const DataSupply *supply : m_model->getDataSuppliesOnNetwork(m_network.name))
        taken.insert(supply->getIpAddress());
    if (!m_network.ipAddress.isEmpty())
        taken.insert(m_network.ipAddress);
    const quint64 first = dottedDecimal(text);
    // Every address of the run is checked against the reserved networks
    // (counting on from 223.255.255.254 would give multicast addresses), and
    // the run may not pass the last address.
    const quint64 end = std::min(first + quint64(count), kLastIpv4Address + 1);
    for (quint64 address = first; address < end; ++address) {
        const QString dotted = QHostAddress(quint32(address)).toString();
        if (taken.contains(dotted) || isInKnownSubnet(dotted))
            return dotted;
    }
    if (first + quint64(count) - 1 > kLastIpv4Address)
        return QHostAddress(quint32(kLastIpv4Address)).toString();
    return {};
}

bool AddDevicesWindow::dmxRangeFits() const
{
    // The run as Add builds it, so the check and the addresses agree.
    return newFixtureRun(0).fits;
}

namespace {

QList<NumberField> numberFieldsOf(const AddDevicesForm &f, bool fixtureMode)
{
    QList<NumberField> fields;
    if (fixtureMode) {
        fields.append({f.fixtureSpinBoxPorts, QT_TR_NOOP("Port %1 is not a port: type a number of %2 to %3."),
                       f.fixtureSpinBoxPorts->stepMaximum(), f.fixtureSpinBoxPorts->stepMaximum()});
        fields.append({f.inputDmx, QT_TR_NOOP("DMX address %1 is not an address: type a number of %2 to %3."),
                       ModelConstants::kDmxBufferBytes, f.inputDmx->maximum()});
        // Hidden where the fixture's type gives its channels.
        if (!f.channelNumberWidget->isHidden())
            fields.append({f.numberOfChannelsSpinBox,
                           QT_TR_NOOP("Number of Channels %1 is not a number of channels: type a number of %2 "
                                      "to %3."),
                           f.numberOfChannelsSpinBox->stepMaximum(), f.numberOfChannelsSpinBox->stepMaximum()});
    } else {
        fields.append({f.spinBoxPorts,
                       QT_TR_NOOP("Number of Ports %1 is not a number of ports: type a number of %2 to %3."),
                       f.spinBoxPorts->stepMaximum(), f.spinBoxPorts->stepMaximum()});
    }
    fields.append({f.spinBoxNumberOfDevices,
                   QT_TR_NOOP("Number of Devices %1 is not a number of devices: type a number of %2 to %3."),
                   f.spinBoxNumberOfDevices->stepMaximum(), f.spinBoxNumberOfDevices->stepMaximum()});
    return fields;
}

bool takesItsText(const NumberField &number)
{
    return number.field->takesItsText() && number.field->value() <= number.largest;
}

} // namespace

bool AddDevicesWindow::typedNumbersAreUsable() const
{
    const QList<NumberField> fields = numberFieldsOf(*m_form, m_fixtureMode);
    return std::all_of(fields.cbegin(), fields.cend(), takesItsText);
}

QString AddDevicesWindow::typedNumberRefusal() const
{
    for (const NumberField &number : numberFieldsOf(*m_form, m_fixtureMode)) {
        // A number the field takes is named as the field writes it once the
        // user leaves it ("300" for a typed "+300").
        const TypedSpinBox *field = number.field;
        const QString text = field->cleanTextOf(field->takesItsText() ? field->valueText() : field->text());
        // An empty field is still to be filled in, not refused.
        if (!text.isEmpty() && !takesItsText(number))
            return tr(number.refusal).arg(text).arg(number.field->minimum()).arg(number.shownMaximum);
    }
    return {};
}

DataSupply *AddDevicesWindow::targetSupply() const
{
    if (!m_model || !m_supply)
        return nullptr;
    // The supply must still be the model's under its uid.
    DataSupply *held = m_model->getDataSupply(m_supplyUid);
    return held == m_supply ? held : nullptr;
}

bool AddDevicesWindow::isAddEnabled() const
{
    if (!m_model || !typedNumbersAreUsable())
        return false;
    const int count = m_form->spinBoxNumberOfDevices->value();
    if (!serialsAreFree(m_serialNumber, count))
        return false;
    if (m_fixtureMode)
        return targetSupply() && dmxRangeFits();
    return ipRangeIsFree(m_form->inputIPAddress->text(), count);
}

QString AddDevicesWindow::addRefusal() const
{
    if (!m_model)
        return {};
    const AddDevicesForm &f = *m_form;
    // A typed number the window cannot take first: the checks below use
    // the fields' numbers.
    if (const QString refusal = typedNumberRefusal(); !refusal.isEmpty())
        return refusal;
    if (!typedNumbersAreUsable())
        return {};
    const int count = f.spinBoxNumberOfDevices->value();
    if (const quint64 serial = firstUnusableSerial(m_serialNumber, count)) {
        const QString text = serialNumberToString(serial);
        if (m_dictionary->getDeviceType(serial) != m_dictionary->getDeviceType(m_serialNumber))
            return tr("Serial number %1 belongs to another device type. Lower the Number of Devices.").arg(text);
        return tr("Serial number %1 is already in the map: a device cannot be added twice. Change the Serial or "
                  "the Number of Devices.")
            .arg(text);
    }
    if (m_fixtureMode)
        return targetSupply() && !dmxRangeFits()
                   ? tr("The fixtures do not fit into the 512 channels of the universe from DMX address %1. "
                        "Lower the DMX address or the Number of Devices.")
                         .arg(f.inputDmx->value())
                   : QString();
    if (ipAddressState() == QValidator::Invalid)
        return tr("IP address %1 is not an address: type four numbers of 0 to 255, separated by dots.")
            .arg(f.inputIPAddress->text());
    if (ipAddressState() != QValidator::Acceptable)
        return {};
    const QString address = firstUnusableAddress(f.inputIPAddress->text(), count);
    return address.isEmpty() ? QString()
                             : tr("IP address %1 is reserved or already used on this network. Change the IP "
                                  "Address or the Number of Devices.")
                                   .arg(address);
}

void AddDevicesWindow::updateAddButton()
{
    const QString refusal = addRefusal();
    m_form->addRefusedText->setText(refusal);
    m_form->addRefusedText->setVisible(!refusal.isEmpty());
    Q_EMIT signalEnableAddButton(isAddEnabled());
}

// ------------------------------------------------------------------ adding

void AddDevicesWindow::handleAddButtonClicked()
{
    // Add may have been pressed on a state the button no longer shows
    // (a supply deleted meanwhile): nothing of a batch that cannot be
    // added whole goes into the map.
    if (!isAddEnabled()) {
        qCWarning(lcUiOffline) << "Add refused: the devices cannot be added as entered";
        return;
    }
    const AddDevicesForm &f = *m_form;
    if (m_fixtureMode) {
        DataSupply *supply = targetSupply();
        FixtureRun run = newFixtureRun(supply->getUid());
        for (std::unique_ptr<Light> &light : run.lights)
            addLight(supply, std::move(light));
    } else {
        const QString name = f.inputName->text();
        quint32 ip = dottedDecimal(f.inputIPAddress->text());
        const int ports = f.spinBoxPorts->value();
        const int count = f.spinBoxNumberOfDevices->value();
        for (int i = 0; i < count; ++i) {
            if (i > 0) {
                ++m_serialNumber;
                ++ip;
            }
            addDataSupply(name, m_serialNumber, ip, ports);
        }
    }
    clearInputs();
}

AddDevicesWindow::FixtureRun AddDevicesWindow::newFixtureRun(quint64 supplyUid) const
{
    const AddDevicesForm &f = *m_form;
    const QString name = f.inputName->text();
    const int channels = f.numberOfChannelsSpinBox->value();
    const int port = f.fixtureSpinBoxPorts->value();
    const int count = f.spinBoxNumberOfDevices->value();
    FixtureRun run;
    qint64 dmxAddress = f.inputDmx->value();
    LightPosition position = firstNewLightPosition();
    for (int i = 0; i < count && run.fits; ++i) {
        std::unique_ptr<Light> light =
            newLight(supplyUid, name, m_serialNumber + quint64(i), int(dmxAddress), port, channels, position);
        // The next fixture starts after the channels this one occupies: the
        // typed count, or what its LED chemistry gives where it has one.
        const qint64 next = dmxAddress + light->getChannelCount();
        run.fits = next - 1 <= ModelConstants::kDmxBufferBytes; // one universe
        run.lights.push_back(std::move(light));
        dmxAddress = next;
        position.x += kNewLightSpacing;
    }
    return run;
}

LightPosition AddDevicesWindow::firstNewLightPosition() const
{
    const QList<Light *> lights = m_model->getLights().values();
    if (lights.isEmpty())
        return LightPosition();
    LightPosition position = MapBuilder::findLightsEdgePosition(lights, false);
    position.y += kNewLightSpacing;
    return position;
}

QStringList AddDevicesWindow::propertyNamesOf(quint64 serial, const QString &productCode) const
{
    VyrexReadInterface *reader = m_readInterface ? m_readInterface.data() : VyrexReadInterface::instance();
    QStringList names = reader->getAllPropertyNames(lowerHex(serial), kAllProperties);
    if (!productCode.isEmpty())
        names += reader->getVariantPropertyNames(lowerHex(serial), productCode, kAllProperties);
    return names;
}

void AddDevicesWindow::addDataSupply(const QString &name, quint64 serial, quint32 ip, int ports)
{
    // A new supply speaks unicast Vyrex.
    auto *supply = new DataSupply(ModelConstants::kModeVyrexUnicast, nullptr);
    supply->setName(name);
    supply->setFamily(m_dictionary->getDeviceName(serial));
    supply->setUid(serial);
    supply->setSerialNumber(serial);
    supply->setIpAddress(QHostAddress(ip));
    supply->setPortCount(ports);
    for (int i = 0; i < ports; ++i)
        supply->setPortNumber(i, quint8(i + 1));
    supply->setNetworkName(m_network.name);
    for (const QString &property : propertyNamesOf(serial, QString())) {
        if (PropertyNames::sameName(property, kPersonality)) {
            QString personality = m_dictionary->getDeviceName(serial);
            supply->setProperty(property, personality.remove(kMakerWord).trimmed());
        } else {
            supply->setProperty(property, kNotRead);
        }
    }
    if (!m_model->addDataSupply(supply)) {
        qCWarning(lcUiOffline) << "Supply" << lowerHex(serial) << "not added: its uid is taken";
        delete supply;
    }
}

std::unique_ptr<Light> AddDevicesWindow::newLight(quint64 supplyUid, const QString &name, quint64 serial,
                                                  int dmxAddress, int port, int channels,
                                                  const LightPosition &position) const
{
    auto light = std::make_unique<Light>(nullptr);
    light->setUid(serial);
    light->setSerialNumber(serial);
    light->setName(name);
    light->setDataSupplyUid(supplyUid);
    light->setPortNumber(quint8(port - 1)); // the form counts ports from 1
    light->setResolution(kNewLightResolution);
    light->setPosition(position);
    const QString productCode = m_dictionary->getProductCodeForName(name);
    bool dmxSet = false;
    for (const QString &property : propertyNamesOf(serial, productCode)) {
        if (PropertyNames::sameName(property, PropertyNames::kDmxAddress)) {
            light->setProperty(property, QString::number(dmxAddress));
            dmxSet = true;
        } else if (!PropertyNames::sameName(property, PropertyNames::kResolution)) {
            light->setProperty(property, kNotRead);
        }
    }
    // The address the user gave reaches the light also when the dictionary
    // lists no properties for the serial (a number it does not know).
    if (!dmxSet)
        light->setProperty(PropertyNames::kDmxAddress, QString::number(dmxAddress));
    if (hasLedChemistry(name, serial)) {
        const QString chemistry = ledChemistriesOf(serial, productCode).constLast();
        light->setTonalockProfileId(int(m_dictionary->getTonalockProfileIdForVariant(serial, productCode, chemistry)));
        light->setProperty(PropertyNames::kLedChemistry, chemistry);
    } else {
        light->setLedChemistry(chemistryCodeForChannels(channels));
    }
    return light;
}

void AddDevicesWindow::addLight(DataSupply *supply, std::unique_ptr<Light> light)
{
    // The supply lists only a light the model took in.
    if (!m_model->addLight(light.get())) {
        qCWarning(lcUiOffline) << "Fixture" << lowerHex(light->getSerialNumber()) << "not added: its uid is taken";
        return;
    }
    supply->addLight(light.release()->getUid());
}

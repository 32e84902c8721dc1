/*
 * Turns a device-tree selection into two things: the header shown above the pages, and the list of
 * outputs that live light data goes to. setDeviceInformation checks its inputs and lets fillHeader
 * pick one case: a single port, one supply, a count of supplies, or the fixture view. Unless a
 * single port was shown, setButtons then sets the Add Fixtures and Discover buttons from the main
 * window's own selection. Both paths share the context's model-name function.
 * collectOutputInterfaces walks the selected interfaces, supplies and fixtures in that order,
 * builds a record per port with outputOf, and lets OutputList keep the first record of each
 * duplicate.
 */
#include "selectionsummary.h"

#include "datasupply.h"
#include "devicedictionary.h"
#include "deviceinformation.h"
#include "light.h"
#include "mapmodel.h"
#include "propertynames.h"

#include <QPixmap>

#include <algorithm>
#include <optional>
#include <set>
#include <tuple>

using namespace SelectionSummary;

namespace {

// Port value in a supply pair that stands for every port of the supply, not one of them.
constexpr int kWholeSupply = -1;
// Protocol versions up to this one speak the first protocol; later ones,
// including versions above 3 that no rule names, the second.
constexpr quint16 kLastFirstProtocolVersion = 1;

// On these two pages the header follows the supply of the selected fixture, and a port pair counts
// as its whole supply.
bool onAddressOrTestPage(const SelectionSummaryContext &context)
{
    return context.currentPage == kAddressPage || context.currentPage == kTestPage;
}

// Makes the header visible before filling it, so each caller that shows a supply needs no show()
// of its own.
void showSupply(DeviceInformation *header, const DataSupply &supply, const QString &name)
{
    header->show();
    header->setDevice(QPixmap(kSupplyIcon), name, supply.getIpAddress());
}

// One supply and no fixture; false lets Discover stay allowed.
bool showOneSupply(DeviceInformation *header, const DataSupply &supply, const SelectionSummaryContext &context)
{
    // A USB supply is shown under its own name. Its return value allows Discover only when that
    // name equals kDiscoveringUsbDevice.
    if (supply.isUsb()) {
        showSupply(header, supply, supply.getName());
        return supply.getName() == kDiscoveringUsbDevice;
    }
    // A device with product-code variants is named once its "Device Info"
    // has been read.
    const bool unnamed = DeviceDictionary::instance()->hasProductCodeVariants(supply.getSerialNumber())
                         && supply.getProperty(PropertyNames::kDeviceInfo).isEmpty();
    // An empty name leaves the title blank until the "Device Info" property arrives; Ethernet
    // supplies always allow Discover.
    showSupply(header, supply, unnamed ? QString() : context.modelName(supply));
    return true;
}

// On the address and test pages a fixture selection shows its supply.
void showSupplyOfFirstLight(DeviceInformation *header, const SelectionSummaryContext &context)
{
    // Reads the window selection, not the changed one. A window selection that has no lights, or
    // that also holds supplies, leaves the header as it is.
    const DeviceSelection &window = context.windowSelection;
    if (window.lights.isEmpty() || !window.supplies.isEmpty())
        return;
    // A light or supply uid the model no longer holds shows nothing and does not hide the header
    // either.
    const Light *light = context.map->getLight(window.lights.constFirst());
    const DataSupply *supply = light ? context.map->getDataSupply(light->getDataSupplyUid()) : nullptr;
    if (supply)
        showSupply(header, *supply, supply->getName());
}

// supplyCollected is true when known supplies were selected next to the fixtures; a mixed
// selection hides the header.
void showLights(DeviceInformation *header, const DeviceSelection &selection, bool supplyCollected,
                const SelectionSummaryContext &context)
{
    if (selection.lights.isEmpty() || supplyCollected) {
        header->hide();
        return;
    }
    // The address and test pages show the supply behind the window's first fixture instead of the
    // fixture itself.
    if (onAddressOrTestPage(context)) {
        showSupplyOfFirstLight(header, context);
        return;
    }
    header->show();
    // Two or more fixtures give only a count title, for example "3  fixtures selected".
    if (selection.lights.size() > 1) {
        header->setTitle(kFixturesSelected.arg(selection.lights.size()));
        return;
    }
    // A single fixture uid the model does not know leaves the header shown with its previous
    // content.
    if (const Light *light = context.map->getLight(selection.lights.constFirst()))
        header->setDevice(QPixmap(kFixtureIcon), light->getName(), light->getSerialNumberText());
}

// Add Fixtures shows only when the settings page is active, the window selection holds supplies
// and it holds no network. Discover also needs discoverAllowed.
void setButtons(DeviceInformation *header, bool discoverAllowed, const SelectionSummaryContext &context)
{
    const DeviceSelection &window = context.windowSelection;
    // Reduced case by case: an inactive settings page hides the buttons, and an active one hides
    // them when supplies are empty or a network is selected.
    const bool hidden = (!window.networks.isEmpty() && context.settingsPageActive) || window.supplies.isEmpty()
                        || !context.settingsPageActive;
    header->setAddFixturesButtonVisible(!hidden);
    header->setDiscoverButtonVisible(!hidden && discoverAllowed);
}

// Fills the header. Empty when a single port is shown (its buttons are
// hidden and nothing more is decided), else whether Discover is allowed.
std::optional<bool> fillHeader(DeviceInformation *header, const DeviceSelection &selection,
                               const SelectionSummaryContext &context)
{
    // Collects the known supplies so that the cases below count them without the stale uids.
    QList<const DataSupply *> supplies;
    // The first pair that names a port decides the header on its own; the pairs after it are not
    // looked at.
    for (const auto &[uid, port] : selection.supplies) {
        const DataSupply *supply = context.map->getDataSupply(uid);
        // For example, pair (uid, 0) on the settings page shows "<model> (<port number of index
        // 0>) " and hides both buttons.
        if (port >= 0 && !onAddressOrTestPage(context)) {
            if (!supply)
                continue;
            header->show();
            const QString name = QStringLiteral("%1 (%2) ").arg(context.modelName(*supply))
                                     .arg(supply->getPortNumber(port));
            header->setDevice(QPixmap(kSupplyIcon), name, supply->getIpAddress());
            header->setDiscoverButtonVisible(false);
            header->setAddFixturesButtonVisible(false);
            return std::nullopt;
        }
        // A uid the map model no longer holds is left out.
        if (supply)
            supplies.append(supply);
    }
    // Every selected supply uid is stale: the header is left untouched, but the buttons are still
    // set with Discover allowed.
    if (selection.lights.isEmpty() && supplies.isEmpty() && !selection.supplies.isEmpty())
        return true;
    // Only one known supply and no lights: its answer decides whether Discover may show.
    if (selection.lights.isEmpty() && supplies.size() == 1)
        return showOneSupply(header, *supplies.constFirst(), context);
    // For example, three supplies give the title "3  ethernet devices selected".
    if (selection.lights.isEmpty() && supplies.size() > 1) {
        header->show();
        header->setTitle(kSuppliesSelected.arg(supplies.size()));
        return true;
    }
    // Reached with lights, or with nothing selected at all. Known supplies next to lights make
    // showLights hide the header.
    showLights(header, selection, !supplies.isEmpty(), context);
    return true;
}

// One output record for a port of a supply. The port is passed in already converted to a port
// number.
LightControlTask::OutputInterface outputOf(const DataSupply &supply, quint8 port, const SupplyModelName &modelName)
{
    LightControlTask::OutputInterface output;
    // A USB supply has no IP address, so its uid in decimal text serves as the address.
    output.address = supply.isUsb() ? QString::number(supply.getUid()) : supply.getIpAddress();
    output.serialNumber = supply.getSerialNumber();
    output.universe = supply.getUniverse();
    output.interfaceType = supply.isUsb() ? LightControlTask::USB : LightControlTask::ETHERNET;
    // For example, version 0 or 1 gives Vyrex_v1, while 2, 3 or 7 give Vyrex_v2.
    output.protocol = supply.getVersion() <= kLastFirstProtocolVersion ? LightControlTask::Vyrex_v1
                                                                       : LightControlTask::Vyrex_v2;
    output.port = port;
    // RDM identify frames are chosen by comparing the model name without regard to case.
    output.rdm = modelName(supply).compare(kRdmIdentifyModel, Qt::CaseInsensitive) == 0;
    return output;
}

// The records in order, each added once: two records are the same output
// when address, serial, interface type, protocol and port agree (universe
// and flag are not compared). The keys seen are kept in a set so that a
// selection of thousands of rows is not compared record by record.
class OutputList
{
public:
    // insert() reports whether the key was new. Only then is the record appended, so the first
    // record of a duplicate keeps its universe and flag.
    void add(const LightControlTask::OutputInterface &output)
    {
        if (m_seen.insert({output.address, output.serialNumber, output.interfaceType, output.protocol, output.port})
                .second)
            m_outputs.append(output);
    }
    // Moves the list out; call it once, after the last add.
    QList<LightControlTask::OutputInterface> take() { return std::move(m_outputs); }

private:
    using Key = std::tuple<QString, quint64, int, int, quint8>;
    // Lookup keys of the records already appended; the set gives logarithmic lookups instead of a
    // scan of the list.
    std::set<Key> m_seen;
    QList<LightControlTask::OutputInterface> m_outputs;
};

} // namespace

// The default SupplyModelName: an empty "Device Info" is passed on as it stands to the dictionary
// lookup.
QString dictionaryModelName(const DataSupply &supply)
{
    return DeviceDictionary::instance()->getDeviceNameForVariant(supply.getSerialNumber(),
                                                                 supply.getProperty(PropertyNames::kDeviceInfo));
}

// Entry point for a changed selection. It does nothing without a header or map, or when all three
// selection lists are empty.
void setDeviceInformation(DeviceInformation *header, const DeviceSelection &selection,
                          const SelectionSummaryContext &context)
{
    // Without a map model no uid can be resolved, so the header is left as it was.
    if (!header || !context.map)
        return;
    if (selection.lights.isEmpty() && selection.supplies.isEmpty() && selection.networks.isEmpty())
        return;
    // An empty optional means a single port was shown and its buttons are already hidden, so
    // setButtons is skipped.
    if (const std::optional<bool> discoverAllowed = fillHeader(header, selection, context))
        setButtons(header, *discoverAllowed, context);
}

// The order of the records is interface supplies, then selected supplies, then fixtures. The first
// record of any duplicate key is the one kept.
QList<LightControlTask::OutputInterface> collectOutputInterfaces(const DeviceSelection &selection,
                                                                 const MapModel *map,
                                                                 const SupplyModelName &modelName)
{
    OutputList outputs;
    // A null map yields an empty list rather than records without supplies.
    if (!map)
        return {};
    // Each selected interface address contributes every port of every supply found on it.
    for (const QString &address : selection.networks) {
        const QSet<DataSupply *> found = map->getDataSuppliesOnInterface(address);
        QList<const DataSupply *> supplies(found.cbegin(), found.cend());
        // The set's order is unspecified. Sorting by uid keeps the record order the same from call
        // to call.
        std::sort(supplies.begin(), supplies.end(),
                  [](const DataSupply *left, const DataSupply *right) { return left->getUid() < right->getUid(); });
        for (const DataSupply *supply : std::as_const(supplies)) {
            for (int index = 0; index < supply->getPortCount(); ++index)
                outputs.add(outputOf(*supply, supply->getPortNumber(index), modelName));
        }
    }
    // Each supply pair adds one port or, for kWholeSupply, all of them; stale uids are skipped.
    for (const auto &[uid, port] : selection.supplies) {
        const DataSupply *supply = map->getDataSupply(uid);
        if (!supply)
            continue;
        // A port index becomes a one-based number, for example index 0 gives port 1.
        if (port != kWholeSupply) {
            outputs.add(outputOf(*supply, quint8(port + 1), modelName));
            continue;
        }
        // For example, a whole supply with 4 ports adds ports 1, 2, 3 and 4.
        for (int number = 1; number <= supply->getPortCount(); ++number)
            outputs.add(outputOf(*supply, quint8(number), modelName));
    }
    // Each fixture adds the port its supply drives for it; a fixture on an already collected port
    // adds nothing new.
    for (quint64 uid : selection.lights) {
        const Light *light = map->getLight(uid);
        const DataSupply *supply = light ? map->getDataSupply(light->getDataSupplyUid()) : nullptr;
        if (supply)
            outputs.add(outputOf(*supply, quint8(light->getPortNumber() + 1), modelName));
    }
    // Moves the deduplicated records out of the local list.
    return outputs.take();
}

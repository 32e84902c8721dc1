#pragma once

#include "lightcontroltask.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class DataSupply;
class DeviceInformation;
class MapModel;

// What the device tree has selected: fixture uids, supply and port pairs
// (port index -1 for a whole supply) and the selected interface addresses.
struct DeviceSelection
{
    QList<quint64> lights;
    QList<QPair<quint64, int>> supplies;
    QStringList networks;
};

// A supply's model name as the header and the output records show it.
using SupplyModelName = std::function<QString(const DataSupply &)>;

// The device dictionary's name for the supply's serial and "Device Info".
QString dictionaryModelName(const DataSupply &supply);

// What the header above the pages needs besides the changed selection: the
// map model, the page shown, whether the settings page is active, and the
// main window's own selection (which the button rule and the address and
// test pages read).
struct SelectionSummaryContext
{
    const MapModel *map = nullptr;
    int currentPage = 0;
    bool settingsPageActive = false;
    DeviceSelection windowSelection;
    SupplyModelName modelName = dictionaryModelName;
};

namespace SelectionSummary {
constexpr int kAddressPage = 1;
constexpr int kTestPage = 2;
inline const QString kSupplyIcon = QStringLiteral(":/Resources/device-nvu.svg");
inline const QString kFixtureIcon = QStringLiteral(":/Resources/device-vantor.svg");
inline const QString kSuppliesSelected = QStringLiteral("%1  ethernet devices selected");
inline const QString kFixturesSelected = QStringLiteral("%1  fixtures selected");
// The one USB device that can discover fixtures.
inline const QString kDiscoveringUsbDevice = QStringLiteral("Varrow Link");
// Supplies of this model take identify frames in the RDM form.
inline const QString kRdmIdentifyModel = QStringLiteral("Orvane Max 3");
} // namespace SelectionSummary

// Fills the header for a changed selection: one port, one supply, a count
// of supplies or fixtures, or hidden; then shows or hides its buttons.
void setDeviceInformation(DeviceInformation *header, const DeviceSelection &selection,
                          const SelectionSummaryContext &context);

// The outputs live light data goes to for a selection: every port of each
// supply on the selected interface, the selected supplies and ports, and
// the port of each selected fixture, each output once. Uids the map model
// does not know give no record.
QList<LightControlTask::OutputInterface> collectOutputInterfaces(const DeviceSelection &selection,
                                                                 const MapModel *map,
                                                                 const SupplyModelName &modelName =
                                                                     dictionaryModelName);

#pragma once

#include "networkinfo.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QValidator>
#include <QWidget>

#include <memory>
#include <vector>

class DataSupply;
class DeviceDictionary;
class Light;
class MapModel;
class VyrexReadInterface;
struct AddDevicesForm;
struct LightPosition;

// The form that puts devices into the map by hand instead of discovering
// them. In supply mode it adds data supplies to one network entry, in
// fixture mode fixtures behind one supply. The user picks a device type by
// name or types its serial number, fills in the rest and a count; Add then
// creates that many objects with consecutive serial numbers and consecutive
// IP addresses (supplies), or each fixture starting on the channel after
// the last one the fixture before it occupies (fixtures), and hands them to
// the map model, whose signals tell the device tree. Nothing is sent to any
// device.
//
// The host owns the Add and Cancel buttons: it forwards Add to
// handleAddButtonClicked, calls clearInputs on Cancel and enables Add from
// signalEnableAddButton. Add is offered only when the whole batch can be
// added: a known serial of the mode's kind (never 0), unused uids, and in
// supply mode a free run of ordinary addresses, in fixture mode a run of
// DMX channels that ends within the universe and a supply still in the map.
// GUI thread only.
class AddDevicesWindow : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(AddDevicesWindow)

public:
    static inline const QString kFixtureNote =
        QStringLiteral("Serial Number and DMX Address are incremented for multiple devices");
    static inline const QString kSupplyNote =
        QStringLiteral("Serial Number and IP Address are incremented for multiple devices");

    explicit AddDevicesWindow(MapModel *model, QWidget *parent = nullptr);
    ~AddDevicesWindow() override;

    void setMapModel(MapModel *model);
    // Where the property names of new devices come from; until one is set,
    // the process's read interface (tests pass one built over no transport).
    void setReadInterface(VyrexReadInterface *readInterface);

    // A null supply: supply mode for that network. A supply: fixture mode
    // behind it (the network is then ignored). The mode's names are added to
    // the type list (twice after two calls without clearInputs).
    void prepare(NetworkInfo network, DataSupply *supply);
    // Empties the form, forgets the target supply and the serial number.
    void clearInputs();

    bool isFixtureMode() const { return m_fixtureMode; }
    quint64 currentSerialNumber() const { return m_serialNumber; }
    // Whether Add would add the whole batch now (what signalEnableAddButton
    // last said, in either mode).
    bool isAddEnabled() const;
    // Why the devices as entered cannot be added, in the user's terms: a
    // serial number the map already holds, an address that is reserved or
    // used, fixtures past the universe. Empty when they can be added, or
    // when only an entry is still missing.
    QString addRefusal() const;
    QStringList supplyNames() const { return m_supplyNames; }
    QStringList fixtureNames() const { return m_fixtureNames; }

public Q_SLOTS:
    void handleAddButtonClicked();
    void handleTypeButtonClicked(bool isChecked);
    void handleSerialChanged(const QString &text);
    void handleDeviceTypeChanged(const QString &name);
    void handleNumberOfDevicesChanged(int value);
    void validateIPAddress(const QString &text);

Q_SIGNALS:
    void signalEnableAddButton(bool enable);

private:
    void loadDeviceNames();
    void connectForm();
    void showModeRows();
    QStringList ledChemistriesOf(quint64 serial, const QString &productCode) const;
    bool hasLedChemistry(const QString &name, quint64 serial) const;
    bool serialIsOfWrongKind(quint64 serial) const;
    bool serialsAreFree(quint64 first, int count) const;
    // The first serial of the batch that cannot be used (taken, or of
    // another device type than the first); 0 when none.
    quint64 firstUnusableSerial(quint64 first, int count) const;
    QValidator::State ipAddressState() const;
    bool ipRangeIsFree(const QString &text, int count) const;
    // The first address of the run that is reserved or taken; empty when none.
    QString firstUnusableAddress(const QString &text, int count) const;
    // Whether the batch's last fixture ends within the universe.
    bool dmxRangeFits() const;
    // Why a number field shown in this mode cannot take its typed text
    // (a minus sign, a number outside the field's range); empty when every
    // field holds a number it takes, or only an empty field is left.
    QString typedNumberRefusal() const;
    // Whether every number field shown in this mode holds a number it takes.
    bool typedNumbersAreUsable() const;
    DataSupply *targetSupply() const;
    void updateAddButton();
    void addDataSupply(const QString &name, quint64 serial, quint32 ip, int ports);
    // A fixture as Add builds it, not yet in the model.
    std::unique_ptr<Light> newLight(quint64 supplyUid, const QString &name, quint64 serial, int dmxAddress,
                                    int port, int channels, const LightPosition &position) const;
    // The batch of fixtures as entered, built as Add puts them into the map:
    // consecutive serials, each fixture starting on the channel after the
    // last one the fixture before it occupies. Building stops after the
    // first fixture that ends past the universe (`fits` false then).
    struct FixtureRun
    {
        std::vector<std::unique_ptr<Light>> lights;
        bool fits = true;
    };
    FixtureRun newFixtureRun(quint64 supplyUid) const;
    void addLight(DataSupply *supply, std::unique_ptr<Light> light);
    LightPosition firstNewLightPosition() const;
    QStringList propertyNamesOf(quint64 serial, const QString &productCode) const;

    QPointer<MapModel> m_model;
    DeviceDictionary *m_dictionary = nullptr;
    QPointer<VyrexReadInterface> m_readInterface;
    quint64 m_serialNumber = 0;
    NetworkInfo m_network;
    bool m_fixtureMode = false;
    QPointer<DataSupply> m_supply;
    quint64 m_supplyUid = 0;
    QStringList m_supplyNames;
    QStringList m_fixtureNames;
    std::unique_ptr<AddDevicesForm> m_form;
};

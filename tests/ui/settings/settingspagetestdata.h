/*
 * Shared setup for settings-page tests. installNetwork registers the built-in description and
 * property-map resources and installs callbacks that write into a single static NetworkRecord.
 * addSupply and addLight build devices with default serial numbers and add them to a MapModel.
 * installNetwork must run before a SettingsPage uses its network services.
 */
#pragma once

// A settings page over a real map model built from the built-in property
// map and device descriptions, without a network: the page's reader and
// network checks are recorded here instead of reaching sockets.
#include "datasupply.h"
#include "dictionaryresources.h"
#include "light.h"
#include "mapmodel.h"
#include "modelconstants.h"
#include "settingspage.h"

#include <QHash>
#include <QHostAddress>
#include <QSet>
#include <QString>
#include <QStringList>

namespace SettingsPageTestData {

// Every supply built by addSupply gets this interface address.
inline const QString kInterface = QStringLiteral("10.0.0.1");

// What the page asked of the device-access layer.
struct NetworkRecord
{
    // Stays -1 until the page calls registerProperties.
    int listId = -1;
    QStringList registered;
    // Supply addresses the page treats as on the current network.
    QSet<QString> onNetwork;
};

inline NetworkRecord &network()
{
    // A function-local static shared by every test in the process; nothing here clears it, so
    // onNetwork collects the address of each supply added.
    static NetworkRecord record;
    return record;
}

inline void installNetwork()
{
    registerDeviceDescriptionResources();
    registerPropertyMapResources();
    SettingsPageNetwork services;
    services.registerProperties = [](int listId, const QStringList &names) {
        network().listId = listId;
        network().registered = names;
    };
    services.isAddressOnCurrentNetwork = [](const QString &address) { return network().onNetwork.contains(address); };
    // No reader is ever supplied, so page code that asks for one gets nullptr.
    services.readInterface = []() -> VyrexReadInterface * { return nullptr; };
    SettingsPage::setNetworkServices(services);
}

using Properties = QList<QPair<QString, QString>>;

// The model takes the supply only if addDataSupply succeeds; otherwise the supply is deleted and
// nullptr returned. A serial of 0 means the default: uid 3 gives 0x00120003. Only a supply that
// was added marks its address as on the network.
inline DataSupply *addSupply(MapModel &model, quint64 uid, const QString &name, const QString &ip,
                             const Properties &properties = {}, int mode = ModelConstants::kModeVyrexUnicast,
                             quint64 serial = 0)
{
    auto *supply = new DataSupply(mode);
    supply->setUid(uid);
    supply->setSerialNumber(serial ? serial : 0x00120000 + uid);
    supply->setName(name);
    supply->setInterfaceAddress(kInterface);
    supply->setIpAddress(QHostAddress(ip));
    for (const auto &property : properties)
        supply->setProperty(property.first, property.second);
    // The address is recorded only after a successful add, so a rejected supply leaves onNetwork
    // unchanged.
    if (!model.addDataSupply(supply)) {
        delete supply;
        return nullptr;
    }
    network().onNetwork.insert(ip);
    return supply;
}

// Works like addSupply, with default serial 0x00300000 + uid (uid 7 gives 0x00300007). The light
// is also added to its supply's list when the model has that supply; if the supply is missing, the
// light stays in the model anyway.
inline Light *addLight(MapModel &model, quint64 uid, quint64 supplyUid, const Properties &properties = {},
                       quint8 port = 1, const QString &name = QStringLiteral("Fixture"), quint64 serial = 0)
{
    auto *light = new Light();
    light->setUid(uid);
    light->setDataSupplyUid(supplyUid);
    light->setPortNumber(port);
    light->setName(name);
    light->setSerialNumber(serial ? serial : 0x00300000 + uid);
    for (const auto &property : properties)
        light->setProperty(property.first, property.second);
    if (!model.addLight(light)) {
        delete light;
        return nullptr;
    }
    if (DataSupply *supply = model.getDataSupply(supplyUid))
        supply->addLight(uid);
    return light;
}

inline QList<QPair<quint64, int>> wholeSupplies(const QList<quint64> &uids)
{
    QList<QPair<quint64, int>> pairs;
    // Pairs each uid with -1 and keeps their order, e.g. {5, 6} gives {(5, -1), (6, -1)}.
    for (quint64 uid : uids)
        pairs.append({uid, -1});
    return pairs;
}

} // namespace SettingsPageTestData

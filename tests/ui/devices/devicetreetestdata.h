#pragma once

// Builds installations in a real map model for the device tree's tests:
// supplies on named networks and lights on their ports, taken in through
// MapModel::addDataSupply and MapModel::addLight so that the tree hears of
// them through the model's own signals.
#include "datasupply.h"
#include "devicemodel.h"
#include "devicesortfilterproxymodel.h"
#include "light.h"
#include "mapmodel.h"
#include "modelconstants.h"

#include <QHostAddress>

namespace DeviceTreeTestData {

inline const QString kNetwork = QStringLiteral("eth0");
inline const QString kInterface = QStringLiteral("10.0.0.1");

struct SupplySpec
{
    quint64 uid;
    QString name;
    QString ip;
    QString network = kNetwork;
    QString interfaceAddress = kInterface;
    quint64 serial = 0x00120000 + uid;
};

inline DataSupply *addSupply(MapModel &model, const SupplySpec &spec)
{
    auto *supply = new DataSupply(ModelConstants::kModeVyrexUnicast);
    supply->setUid(spec.uid);
    supply->setSerialNumber(spec.serial);
    supply->setNetworkName(spec.network);
    supply->setInterfaceAddress(spec.interfaceAddress);
    supply->setName(spec.name);
    if (!spec.ip.isEmpty())
        supply->setIpAddress(QHostAddress(spec.ip));
    if (!model.addDataSupply(supply)) {
        delete supply;
        return nullptr;
    }
    return supply;
}

struct LightSpec
{
    quint64 uid;
    quint64 supply;
    quint8 port = 0;
    int channel = 0;
    QString name = QStringLiteral("Fixture");
    quint64 serial = 0x00300000;
    int location = 0;
};

inline Light *addLight(MapModel &model, const LightSpec &spec)
{
    auto *light = new Light();
    light->setUid(spec.uid);
    light->setDataSupplyUid(spec.supply);
    light->setPortNumber(spec.port);
    light->setChannel(spec.channel);
    light->setName(spec.name);
    light->setSerialNumber(spec.serial);
    light->setLocationIndex(spec.location);
    if (!model.addLight(light)) {
        delete light;
        return nullptr;
    }
    if (DataSupply *supply = model.getDataSupply(spec.supply))
        supply->addLight(spec.uid);
    return light;
}

// The proxy over the model as the devices panel sets it up: recursive
// filtering, dynamic sorting, sorted once.
inline void setUpProxy(DeviceSortFilterProxyModel &proxy, DeviceModel &model)
{
    proxy.setRecursiveFilteringEnabled(true);
    proxy.setDynamicSortFilter(true);
    proxy.setSourceModel(&model);
    proxy.invalidateAndSort();
}

} // namespace DeviceTreeTestData

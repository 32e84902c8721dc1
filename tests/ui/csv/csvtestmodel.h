#pragma once

// Installations for the CSV tests, built from the model's own classes with
// the built-in device descriptions, and a text dump of a model to compare
// before and after an import.
#include "datasupply.h"
#include "dictionaryresources.h"
#include "light.h"
#include "mapmodel.h"
#include "modelconstants.h"

#include <QFile>
#include <QHostAddress>
#include <QStringList>

#include <algorithm>

namespace CsvTest {

// Serial numbers inside the built-in descriptions' ranges.
constexpr quint64 kNvuSerial = 0x00100001;          // Halden NVU 2 (supply)
constexpr quint64 kSecondNvuSerial = 0x00100002;
constexpr quint64 kCoveSerial = 0x000E0001;         // Vantor Cove RGBW: DMX_ADDRESS, 1..512
constexpr quint64 kSecondCoveSerial = 0x000E0002;
constexpr quint64 kLinearSerial = 0x000D1001;       // Vantor Linear RGB: DMX_OFFSET, 0..511
constexpr quint64 kRdmSerial = 0x7A5130000101;      // Aster RDM Fixture, above 2^32
constexpr quint64 kEthernetFixtureSerial = 0x00300102; // an Ethernet fixture: 0-based offset, 0..511

inline void registerBuiltInData()
{
    registerDeviceDescriptionResources();
    registerPropertyMapResources();
}

inline DataSupply *addSupply(MapModel &model, quint64 uid, quint64 serial, const QString &name, const QString &ip,
                             int ports = 1, quint8 portType = ModelConstants::kPortTypeDefault)
{
    auto *supply = new DataSupply(ModelConstants::kModeVyrexUnicast);
    supply->setUid(uid);
    supply->setSerialNumber(serial);
    supply->setName(name);
    supply->setIpAddress(QHostAddress(ip));
    supply->setPortCount(ports);
    for (int i = 0; i < ports; ++i)
        supply->setPortType(i, portType);
    model.addDataSupply(supply);
    return supply;
}

// Leaves a light's channel at the model's default (never addressed).
constexpr int kDefaultChannel = -1000;

// A fixture whose uid is its serial number, as discovery and the import
// make them.
inline Light *addLight(MapModel &model, DataSupply *supply, quint64 serial, const QString &name, int channel,
                       quint8 port = 0)
{
    auto *light = new Light();
    light->setUid(serial);
    light->setSerialNumber(serial);
    light->setName(name);
    light->setDataSupplyUid(supply->getUid());
    light->setPortNumber(port);
    model.addLight(light);
    supply->addLight(serial);
    if (channel != kDefaultChannel)
        light->setChannel(channel);
    return light;
}

// A file's bytes, or a marker when it cannot be read.
inline QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// One line per supply and per light, in uid order, with everything the
// import may change.
inline QStringList dump(const MapModel &model)
{
    QStringList lines;
    const auto supplies = model.getDataSupplies();
    QList<quint64> uids = supplies.keys();
    std::sort(uids.begin(), uids.end());
    for (const quint64 uid : std::as_const(uids)) {
        const DataSupply *s = supplies.value(uid);
        QStringList lights;
        for (const quint64 l : s->getLightUids())
            lights << QString::number(l, 16);
        lines << QStringLiteral("supply %1 %2 '%3' [%4]")
                     .arg(uid)
                     .arg(s->getIpAddress(), s->getName(), lights.join(QLatin1Char(',')));
    }
    const auto allLights = model.getLights();
    uids = allLights.keys();
    std::sort(uids.begin(), uids.end());
    for (const quint64 uid : std::as_const(uids)) {
        const Light *l = allLights.value(uid);
        QStringList properties;
        QStringList names = l->getPropertyNames();
        names.sort();
        for (const QString &name : std::as_const(names))
            properties << name + QLatin1Char('=') + l->getProperty(name);
        lines << QStringLiteral("light %1 '%2' supply %3 channel %4 {%5}")
                     .arg(QString::number(uid, 16), l->getName())
                     .arg(l->getDataSupplyUid())
                     .arg(l->getChannel())
                     .arg(properties.join(','));
    }
    return lines;
}

} // namespace CsvTest

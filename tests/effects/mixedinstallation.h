#pragma once

#include "datasupply.h"
#include "effectconstants.h"
#include "group.h"
#include "light.h"
#include "mapmodel.h"
#include "metaeffect.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

// An installation of unicast supplies with four ports each: ports 0 and 1
// of RGB lights, port 2 of Tonalock RGBW lights and port 3 of 16-bit RGB
// lights, `lightsPerPort` on each. Every port is one row group; the rows
// group lists them in order. Used by the frame-sequence test and the
// installation benchmark, so both run the same kinds of lights.
namespace MixedInstallation {

constexpr int kPorts = 4;
constexpr quint64 kRgbwSerialBase = 0x000D2000; // "RGBW" gives Tonalock profile 40 in this family
constexpr quint64 kFirstRowUid = 0x700000;
constexpr quint64 kRowsUid = 0x7FFFFF;
constexpr quint64 kFirstSupplyUid = 0x10000000;

enum class Kind { Rgb, Wide, Rgbw };

inline Kind kindOfPort(int port)
{
    return port == 2 ? Kind::Rgbw : port == 3 ? Kind::Wide : Kind::Rgb;
}

inline int strideOf(Kind kind)
{
    return kind == Kind::Rgb ? 3 : kind == Kind::Wide ? 6 : 4;
}

inline Light *makeLight(quint64 uid, const DataSupply *supply, int port, int index)
{
    const Kind kind = kindOfPort(port);
    auto *light = new Light();
    light->setUid(uid);
    light->setDataSupplyUid(supply->getUid());
    light->setPortNumber(quint8(port));
    if (kind == Kind::Rgbw) {
        light->setSerialNumber(kRgbwSerialBase + uid);
        light->setProperty("Color Control Mode", "CCT Intensity");
        light->setProperty("LED Chemistry", "RGBW");
    } else {
        light->setProperty("LED Chemistry", "RGB");
        if (kind == Kind::Wide)
            light->setProperty("Resolution", "16 bit");
    }
    light->setChannel(index * strideOf(kind));
    return light;
}

// One supply per address, in order; light uids count from 1.
inline void build(MapModel &model, const QStringList &addresses, int lightsPerPort)
{
    quint64 uid = 1;
    auto *rows = new Group(1, kRowsUid, QStringLiteral("rows"));
    for (int s = 0; s < addresses.size(); ++s) {
        auto *supply = new DataSupply(ModelConstants::kModeVyrexUnicast);
        supply->setUid(kFirstSupplyUid + quint64(s));
        supply->setIpAddress(QHostAddress(addresses.at(s)));
        supply->setVersion(2);
        supply->setPortCount(kPorts);
        model.addDataSupply(supply);
        for (int port = 0; port < kPorts; ++port) {
            const quint64 rowUid = kFirstRowUid + quint64(s * kPorts + port);
            auto *row = new Group(2, rowUid, QStringLiteral("row"));
            for (int i = 0; i < lightsPerPort; ++i, ++uid) {
                model.addLight(makeLight(uid, supply, port, i));
                supply->addLight(uid);
                row->addChild(uid);
            }
            model.addGroup(row);
            rows->addChild(rowUid);
        }
        supply->computePortSizes();
    }
    model.addGroup(rows);
}

// The meta effect over `children`: each ends after its cycles and is
// compiled and added, and the whole runs at 90 % brightness.
inline void composeMeta(MetaEffect &meta, const QList<Effect *> &children)
{
    constexpr double kMetaBrightness = 0.9;
    for (Effect *child : children) {
        child->endType = EffectConstants::kEndCycles;
        child->compile();
    }
    meta.compile();
    for (Effect *child : children)
        meta.addEffect(child);
    meta.updateEffectTimes();
    meta.setBrightness(kMetaBrightness);
}

} // namespace MixedInstallation

#pragma once

#include "datasupply.h"
#include "devicecontroltask.h"
#include "light.h"
#include "modelconstants.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

// Supplies and lights as a device-control task hands them over: created
// without parent, supply uid = serial, lights with uid = serial (or a
// placeholder) at channels 0, 3, 6, ...
namespace MapBuilderTest {

inline DataSupply *supply(quint64 serial, const QString &address, const QString &version = QString())
{
    auto *s = new DataSupply(ModelConstants::kModeVyrexUnicast);
    s->setUid(serial);
    s->setSerialNumber(serial);
    s->setIpAddress(QHostAddress(address));
    s->setVersionString(version);
    s->setPortCount(1);
    return s;
}

inline Light *light(quint64 uid, int channel, quint8 port = 0)
{
    auto *l = new Light();
    l->setPortNumber(port);
    l->setUid(uid);
    l->setSerialNumber(uid);
    l->setLedChemistry(0);
    l->setChannel(channel);
    return l;
}

// Placeholder lights (port + 1) * 256 + i at channels 0, 3, 6, ...
inline QList<Light *> placeholders(int count, quint8 port = 0)
{
    QList<Light *> lights;
    for (int i = 1; i <= count; ++i)
        lights.append(light(quint64(port + 1) * 256 + quint64(i), 3 * (i - 1), port));
    return lights;
}

// One task start as the builder asked for it.
struct StartedTask
{
    QHash<QString, QStringList> addresses;
    DeviceControlTask::DeviceType deviceType;
    DeviceControlTask::DeviceControlType controlType;
    QStringList categories;
    int propertyListId;
};

} // namespace MapBuilderTest

#include "taskbusbridge.h"

#include <QHash>
#include <QList>
#include <QMetaType>

// INTERIM: the task bus (NetworkActivity, LightControlTask) and MapBuilder
// are not merged yet; each function below says what it will call.

void TaskBusBridge::registerMetaTypes()
{
    qRegisterMetaType<QHash<QString, QList<quint64>>>("QHash<QString, QList<quint64>>");
    // + qRegisterMetaType<QList<LightControlTask::OutputInterface>>(...)
}

NetworkActivity *TaskBusBridge::activity()
{
    return nullptr; // NetworkActivity::instance()
}

MapBuilder *TaskBusBridge::createMapBuilder(MapModel *)
{
    return nullptr; // new MapBuilder, then setMapModel(model)
}

void TaskBusBridge::startLightControl(NetworkActivity *) {}        // addLightControlTask()
void TaskBusBridge::forwardActivePageIndex(NetworkActivity *, int) {} // emit forwardActivePageIndex(page)
void TaskBusBridge::resumeDeviceControl(NetworkActivity *) {}       // resumeDeviceControl({})
void TaskBusBridge::toggleLightOutput(NetworkActivity *, bool) {}   // toggleLightOutput(on)
void TaskBusBridge::shutdownLightOutput(NetworkActivity *) {}       // shutdownLightOutput()
void TaskBusBridge::discoverAndReadAll(MapBuilder *, const QStringList &) {}
void TaskBusBridge::discoverAndReadUsbDevices(MapBuilder *) {}

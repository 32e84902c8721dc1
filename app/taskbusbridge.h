#pragma once

#include <QStringList>

class MapBuilder;
class MapModel;
class NetworkActivity;

// The main window's calls into the task bus and the map builder, in one
// place while those classes are being finished on their own branches.
// INTERIM: until they are merged, these calls are no-ops and the pointers
// are null; nothing else in the window depends on that.
namespace TaskBusBridge {

// Registers "QList<LightControlTask::OutputInterface>" and
// "QHash<QString, QList<quint64>>" for queued signals.
void registerMetaTypes();
NetworkActivity *activity();
// A new map builder that puts discovery results into `model`.
MapBuilder *createMapBuilder(MapModel *model);
// Creates the one light-control task and starts its thread.
void startLightControl(NetworkActivity *activity);
void forwardActivePageIndex(NetworkActivity *activity, int page);
void resumeDeviceControl(NetworkActivity *activity);
void toggleLightOutput(NetworkActivity *activity, bool on);
// Stops the light output and its thread (bounded wait): the quit path,
// before the USB interface goes.
void shutdownLightOutput(NetworkActivity *activity);
// A whole-network discovery and read with the given property categories.
void discoverAndReadAll(MapBuilder *builder, const QStringList &categories);
// A discovery and read of the USB devices.
void discoverAndReadUsbDevices(MapBuilder *builder);

} // namespace TaskBusBridge

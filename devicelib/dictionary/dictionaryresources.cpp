/*
 * Registers each compiled-in resource tree at most once, however often and from however many
 * threads its function is called.
 */
#include "dictionaryresources.h"

#include <QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initDeviceDescriptions()
{
    Q_INIT_RESOURCE(devicedescriptions);
}

static void initPropertyMaps()
{
    Q_INIT_RESOURCE(propertymaps);
}

int registerDeviceDescriptionResources()
{
    // call_once also makes concurrent callers wait until the first registration has finished.
    static std::once_flag once;
    std::call_once(once, initDeviceDescriptions);
    return 1;
}

int registerPropertyMapResources()
{
    static std::once_flag once;
    std::call_once(once, initPropertyMaps);
    return 1;
}

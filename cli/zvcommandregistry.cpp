/*
 * Keeps a process-wide table of command names and factories, filled once by registerCommands()
 * under a mutex. Lookups scan the table by exact name, and create() builds a fresh command object
 * from the entry's factory. Until registerCommands() runs, every lookup fails and commandNames()
 * is empty.
 */
#include "zvcommandregistry.h"

#include "zvcommandabstract.h"
#include "zvcommanddiscovercontrollers.h"
#include "zvcommanddiscoverfixtures.h"
#include "zvcommanddiscoverports.h"
#include "zvcommanddiscoversupplies.h"
#include "zvcommandfirmwareupdate.h"
#include "zvcommandget.h"
#include "zvcommandgetopcode.h"
#include "zvcommandloadmap.h"
#include "zvcommandping.h"
#include "zvcommandreadcontrollers.h"
#include "zvcommandscan.h"
#include "zvcommandsendlightdata.h"
#include "zvcommandset.h"
#include "zvcommandsetlimitedmode.h"
#include "zvcommandsetopcode.h"

#include <QMutex>
#include <QMutexLocker>

#include <vector>

namespace {

struct Entry
{
    QString name;
    ZvCommandRegistry::Factory factory; // empty: known name, no class in this build
};

template <typename Command>
ZvCommandRegistry::Factory factoryOf()
{
    // Each call of the factory default-constructs a new Command and hands it over as its base
    // class.
    return [] { return std::unique_ptr<ZvCommandAbstract>(std::make_unique<Command>()); };
}

std::vector<Entry> &entries()
{
    // A function-local static exists before its first use, whatever the order of static
    // initialisation.
    static std::vector<Entry> table;
    return table;
}

QMutex &registryLock()
{
    static QMutex lock;
    return lock;
}

// Linear search for an exact, case-sensitive name. Callers hold registryLock(). The returned
// pointer stays valid because the table is filled only once.
const Entry *find(const QString &name)
{
    for (const Entry &entry : entries()) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

} // namespace

void ZvCommandRegistry::registerCommands()
{
    QMutexLocker locker(&registryLock());
    // The emptiness check runs under the lock, so two concurrent first calls still fill the table
    // only once.
    if (!entries().empty())
        return;
    // Some names share a class: "scan", "read-supplies" and "read-fixtures" all create a
    // ZvCommandScan, and "read-controller" and "ping-controller" both create a
    // ZvCommandReadControllers.
    entries() = {
        {QStringLiteral("discover-supplies"), factoryOf<ZvCommandDiscoverSupplies>()},
        {QStringLiteral("discover-controllers"), factoryOf<ZvCommandDiscoverControllers>()},
        {QStringLiteral("discover-lights"), factoryOf<ZvCommandDiscoverFixtures>()},
        {QStringLiteral("discover-ports"), factoryOf<ZvCommandDiscoverPorts>()},
        {QStringLiteral("scan"), factoryOf<ZvCommandScan>()},
        {QStringLiteral("get"), factoryOf<ZvCommandGet>()},
        {QStringLiteral("get-opcode"), factoryOf<ZvCommandGetOpcode>()},
        {QStringLiteral("set"), factoryOf<ZvCommandSet>()},
        {QStringLiteral("set-opcode"), factoryOf<ZvCommandSetOpcode>()},
        {QStringLiteral("send-lightdata"), factoryOf<ZvCommandSendLightData>()},
        {QStringLiteral("firmware-update"), factoryOf<ZvCommandFirmwareUpdate>()},
        {QStringLiteral("ping"), factoryOf<ZvCommandPing>()},
        {QStringLiteral("read-controller"), factoryOf<ZvCommandReadControllers>()},
        {QStringLiteral("ping-controller"), factoryOf<ZvCommandReadControllers>()},
        {QStringLiteral("read-supplies"), factoryOf<ZvCommandScan>()},
        {QStringLiteral("read-fixtures"), factoryOf<ZvCommandScan>()},
        {QStringLiteral("load-map"), factoryOf<ZvCommandLoadMap>()},
        {QStringLiteral("broadcast-mode"), factoryOf<ZvCommandSetLimitedMode>()},
    };
}

bool ZvCommandRegistry::isCommandName(const QString &name)
{
    QMutexLocker locker(&registryLock());
    // This is true even for an entry whose factory is empty; isAvailable() also needs a factory.
    return find(name) != nullptr;
}

bool ZvCommandRegistry::isAvailable(const QString &name)
{
    QMutexLocker locker(&registryLock());
    const Entry *entry = find(name);
    return entry && entry->factory;
}

std::unique_ptr<ZvCommandAbstract> ZvCommandRegistry::create(const QString &name)
{
    Factory factory;
    {
        QMutexLocker locker(&registryLock());
        const Entry *entry = find(name);
        if (!entry || !entry->factory)
            return nullptr;
        // The factory is copied and called after the lock is released, so a command constructor
        // that uses the registry does not block on the non-recursive mutex.
        factory = entry->factory;
    }
    return factory();
}

QStringList ZvCommandRegistry::commandNames()
{
    QMutexLocker locker(&registryLock());
    QStringList names;
    // Names come out in table order.
    for (const Entry &entry : entries())
        names.append(entry.name);
    return names;
}

void registerCommands()
{
    ZvCommandRegistry::registerCommands();
}

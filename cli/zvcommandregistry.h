#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ZvCommandAbstract;

// Ties every command name to the class that runs it. Several names may share
// one class (the class sees the name used in its options). A name may be
// known without a class in this build: such a command is refused with a
// clear message rather than reported as unknown.
class ZvCommandRegistry
{
public:
    using Factory = std::function<std::unique_ptr<ZvCommandAbstract>()>;

    // Fills the registry once, in the order of the command table; later
    // calls do nothing.
    static void registerCommands();

    static bool isCommandName(const QString &name);
    static bool isAvailable(const QString &name);
    // A new command object, or null for a name without a class here.
    static std::unique_ptr<ZvCommandAbstract> create(const QString &name);
    static QStringList commandNames();
};

void registerCommands();

#pragma once

#include <QString>

// Moves this process into a network namespace of its own whose only
// interface is loopback, and brings that up. Must be called before the
// process starts any thread; child processes started later share the
// namespace. Needs root (CAP_SYS_ADMIN); false, with the reason, when the
// namespace cannot be made or is not what it should be.
bool enterLoopbackNamespace(QString *error);

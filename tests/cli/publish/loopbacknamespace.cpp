/*
 * Puts the process into a fresh network namespace with unshare. It then checks that the namespace
 * holds exactly one interface, named lo, and sets that interface's up flag. The check runs before
 * the flag is touched, so the error names the first step that failed.
 */
#include "loopbacknamespace.h"

#include <cerrno>
#include <cstring>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr char kLoopbackName[] = "lo";

QString systemError(const char *what)
{
    // Reads errno, so it must be called straight after the failing system call; that is why close
    // comes after it below.
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

bool bringLoopbackUp(QString *error)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = systemError("socket");
        return false;
    }
    ifreq request {};
    // The request was zeroed, so copying at most IFNAMSIZ - 1 bytes leaves the name terminated.
    std::strncpy(request.ifr_name, kLoopbackName, IFNAMSIZ - 1);
    // The current flags are read first and only IFF_UP is added, so the set call keeps every other
    // flag as it was.
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (up) {
        request.ifr_flags = short(request.ifr_flags | IFF_UP);
        up = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    if (!up)
        *error = systemError("bringing lo up");
    ::close(fd);
    return up;
}

bool onlyLoopbackPresent(QString *error)
{
    struct if_nameindex *names = ::if_nameindex();
    if (!names) {
        *error = systemError("if_nameindex");
        return false;
    }
    int count = 0;
    bool onlyLoopback = true;
    // The list ends with an entry whose index is 0.
    for (const struct if_nameindex *entry = names; entry->if_index != 0; ++entry) {
        ++count;
        onlyLoopback = onlyLoopback && std::strcmp(entry->if_name, kLoopbackName) == 0;
    }
    ::if_freenameindex(names);
    if (!onlyLoopback || count != 1) {
        *error = QStringLiteral("the new network namespace holds more than the loopback interface");
        return false;
    }
    return true;
}

} // namespace

bool enterLoopbackNamespace(QString *error)
{
    if (::unshare(CLONE_NEWNET) != 0) {
        *error = systemError("unshare(CLONE_NEWNET) (the test must run as root)");
        return false;
    }
    return onlyLoopbackPresent(error) && bringLoopbackUp(error);
}

/*
 * Reports no devices: the count succeeds with zero, while opening, user-area reads, data transfers
 * and version queries zero their outputs and fail.
 */
#include "ftdidriver.h"

bool NullFtdiDriver::deviceCount(int *count)
{
    *count = 0;
    return true;
}

// A failed open leaves handle 0, as LibFtdiDriver does.
bool NullFtdiDriver::openByIndex(int, quint64 *handle)
{
    *handle = 0;
    return false;
}

bool NullFtdiDriver::readUserArea(quint64, uchar *, int, int *bytesRead)
{
    *bytesRead = 0;
    return false;
}

bool NullFtdiDriver::read(quint64, uchar *, int, int *bytesRead)
{
    *bytesRead = 0;
    return false;
}

bool NullFtdiDriver::write(quint64, const uchar *, int, int *bytesWritten)
{
    *bytesWritten = 0;
    return false;
}

bool NullFtdiDriver::driverVersion(quint64, quint32 *version)
{
    *version = 0;
    return false;
}

bool NullFtdiDriver::libraryVersion(quint32 *version)
{
    *version = 0;
    return false;
}

// The USB-serial driver seam under FTDIEngine. A handle is an opaque 64-bit
// value, 0 meaning "no device". Every call reports success by its result;
// reads return what arrived within the handle's read time-out (up to count
// bytes), writes what was taken. Three back ends: NullFtdiDriver (no
// devices), LibFtdiDriver (libftdi1 on Linux) and the scripted fake of the
// tests.
#pragma once

#include <QByteArray>
#include <QtGlobal>

class FtdiDriver
{
public:
    virtual ~FtdiDriver() = default;

    virtual bool deviceCount(int *count) = 0;
    virtual bool openByIndex(int index, quint64 *handle) = 0;
    virtual bool setTimeouts(quint64 handle, int readMs, int writeMs) = 0;
    // The device description held in the chip's configuration memory.
    virtual bool readDescription(quint64 handle, QByteArray *description) = 0;
    virtual bool setLatencyTimer(quint64 handle, quint8 ms) = 0;
    virtual bool readUserArea(quint64 handle, uchar *buffer, int size, int *bytesRead) = 0;
    virtual bool read(quint64 handle, uchar *buffer, int count, int *bytesRead) = 0;
    virtual bool write(quint64 handle, const uchar *buffer, int count, int *bytesWritten) = 0;
    // mask bit 0: receive buffer, bit 1: transmit buffer
    virtual bool purge(quint64 handle, int mask) = 0;
    virtual bool close(quint64 handle) = 0;
    virtual bool driverVersion(quint64 handle, quint32 *version) = 0;
    virtual bool libraryVersion(quint32 *version) = 0;
};

// No USB-serial library on this system: no devices, every call fails.
class NullFtdiDriver : public FtdiDriver
{
public:
    bool deviceCount(int *count) override;
    bool openByIndex(int, quint64 *handle) override;
    bool setTimeouts(quint64, int, int) override { return false; }
    bool readDescription(quint64, QByteArray *) override { return false; }
    bool setLatencyTimer(quint64, quint8) override { return false; }
    bool readUserArea(quint64, uchar *, int, int *bytesRead) override;
    bool read(quint64, uchar *, int, int *bytesRead) override;
    bool write(quint64, const uchar *, int, int *bytesWritten) override;
    bool purge(quint64, int) override { return false; }
    bool close(quint64) override { return false; }
    bool driverVersion(quint64, quint32 *version) override;
    bool libraryVersion(quint32 *version) override;
};

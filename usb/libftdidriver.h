// The libftdi1 back end of the USB-serial driver seam (Linux). It is written
// over a small table of the libftdi calls it uses so that a test can script
// partial reads and failures without hardware.
//
// Reads: ftdi_read_data returns what the chip has sent so far, while the
// callers expect a read to wait for count bytes or the handle's read
// time-out; read() therefore loops until count bytes came or the time-out
// has passed. There is no kernel driver, so the driver version is 0.
#pragma once

#include "ftdidriver.h"

#include <QHash>
#include <QMutex>

#include <functional>

struct ftdi_context;
struct ftdi_device_list;
struct ftdi_version_info;
struct libusb_device;

struct LibFtdiCalls
{
    std::function<ftdi_context *()> newContext;
    std::function<void(ftdi_context *)> freeContext;
    std::function<int(ftdi_context *, ftdi_device_list **)> findAll;
    std::function<void(ftdi_device_list **)> listFree;
    std::function<int(ftdi_context *, libusb_device *)> openDevice;
    std::function<int(ftdi_context *)> closeDevice;
    std::function<int(ftdi_context *, libusb_device *, char *description, int size)> getDescription;
    std::function<int(ftdi_context *, unsigned char)> setLatencyTimer;
    std::function<int(ftdi_context *)> readEeprom;
    std::function<int(ftdi_context *, unsigned char *, int)> getEepromBuffer;
    std::function<int(ftdi_context *)> eepromSize;   // bytes of the read image, <= 0 unknown
    std::function<int(ftdi_context *, unsigned char *, int)> readData;
    std::function<int(ftdi_context *, const unsigned char *, int)> writeData;
    std::function<int(ftdi_context *)> flushReceive;
    std::function<int(ftdi_context *)> flushTransmit;
    std::function<int(ftdi_context *)> flushBoth;
    std::function<quint32()> libraryVersion;   // major << 16 | minor << 8 | micro

    // The table over the real libftdi1.
    static LibFtdiCalls system();
};

class LibFtdiDriver : public FtdiDriver
{
public:
    explicit LibFtdiDriver(LibFtdiCalls calls = LibFtdiCalls::system());
    ~LibFtdiDriver() override;

    bool deviceCount(int *count) override;
    bool openByIndex(int index, quint64 *handle) override;
    bool setTimeouts(quint64 handle, int readMs, int writeMs) override;
    bool readDescription(quint64 handle, QByteArray *description) override;
    bool setLatencyTimer(quint64 handle, quint8 ms) override;
    bool readUserArea(quint64 handle, uchar *buffer, int size, int *bytesRead) override;
    bool read(quint64 handle, uchar *buffer, int count, int *bytesRead) override;
    bool write(quint64 handle, const uchar *buffer, int count, int *bytesWritten) override;
    bool purge(quint64 handle, int mask) override;
    bool close(quint64 handle) override;
    bool driverVersion(quint64 handle, quint32 *version) override;
    bool libraryVersion(quint32 *version) override;

    // Where the user area starts in a configuration-memory image: right
    // after the last string descriptor; -1 when the image holds no room.
    static int userAreaOffset(const uchar *image, int size, int areaSize);

private:
    struct Handle
    {
        ftdi_context *context = nullptr;
        QByteArray description;
        bool descriptionRead = false;
        int readTimeoutMs = 0;
    };

    ftdi_context *contextOf(quint64 handle, int *readTimeoutMs = nullptr);

    LibFtdiCalls m_calls;
    QMutex m_mutex;
    QHash<quint64, Handle> m_handles;
    quint64 m_nextHandle = 1;
};

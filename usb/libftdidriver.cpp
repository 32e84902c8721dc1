/*
 * Implements the driver seam over libftdi1 by routing every library call through a LibFtdiCalls
 * table, so a test can swap in scripted calls. Each open device keeps its own ftdi_context in a
 * handle map guarded by a mutex, together with its description and read time-out. Handles count up
 * from 1, so 0 never names a device. Operations look the context up under the lock and then call
 * the library outside it, so a handle must not be closed while another call on it is still
 * running.
 */
#include "libftdidriver.h"

#include <QElapsedTimer>

#include <ftdi.h>

#include <algorithm>

namespace {

constexpr int kDescriptionBufferSize = 64;   // the description field of the configuration memory
constexpr int kEepromImageSize = 256;
constexpr int kStringPointerOffset = 0x0E;   // three (pointer, length) pairs follow
// Images of at most this many bytes get their string pointers masked to seven bits in
// userAreaOffset.
constexpr int kSmallEepromSize = 128;

} // namespace

LibFtdiCalls LibFtdiCalls::system()
{
    LibFtdiCalls c;
    c.newContext = [] { return ftdi_new(); };
    c.freeContext = [](ftdi_context *ctx) { ftdi_free(ctx); };
    c.findAll = [](ftdi_context *ctx, ftdi_device_list **list) { return ftdi_usb_find_all(ctx, list, 0, 0); };
    c.listFree = [](ftdi_device_list **list) { ftdi_list_free(list); };
    c.openDevice = [](ftdi_context *ctx, libusb_device *dev) { return ftdi_usb_open_dev(ctx, dev); };
    c.closeDevice = [](ftdi_context *ctx) { return ftdi_usb_close(ctx); };
    c.getDescription = [](ftdi_context *ctx, libusb_device *dev, char *description, int size) {
        return ftdi_usb_get_strings(ctx, dev, nullptr, 0, description, size, nullptr, 0);
    };
    c.setLatencyTimer = [](ftdi_context *ctx, unsigned char ms) { return ftdi_set_latency_timer(ctx, ms); };
    c.readEeprom = [](ftdi_context *ctx) { return ftdi_read_eeprom(ctx); };
    c.getEepromBuffer = [](ftdi_context *ctx, unsigned char *buf, int size) { return ftdi_get_eeprom_buf(ctx, buf, size); };
    c.eepromSize = [](ftdi_context *ctx) {
        int size = 0;
        return ftdi_get_eeprom_value(ctx, CHIP_SIZE, &size) == 0 ? size : 0;
    };
    c.readData = [](ftdi_context *ctx, unsigned char *buf, int size) { return ftdi_read_data(ctx, buf, size); };
    c.writeData = [](ftdi_context *ctx, const unsigned char *buf, int size) { return ftdi_write_data(ctx, buf, size); };
    c.flushReceive = [](ftdi_context *ctx) { return ftdi_tciflush(ctx); };
    c.flushTransmit = [](ftdi_context *ctx) { return ftdi_tcoflush(ctx); };
    c.flushBoth = [](ftdi_context *ctx) { return ftdi_tcioflush(ctx); };
    c.libraryVersion = [] {
        const ftdi_version_info info = ftdi_get_library_version();
        // Each part is cut to eight bits, so for example 1.5.2 packs to 0x010502.
        return quint32((info.major & 0xFF) << 16 | (info.minor & 0xFF) << 8 | (info.micro & 0xFF));
    };
    return c;
}

LibFtdiDriver::LibFtdiDriver(LibFtdiCalls calls)
    : m_calls(std::move(calls))
{
}

LibFtdiDriver::~LibFtdiDriver()
{
    // The keys are copied first because close() erases entries from m_handles while the loop runs.
    const QList<quint64> open = m_handles.keys();
    for (quint64 handle : open)
        close(handle);
}

bool LibFtdiDriver::deviceCount(int *count)
{
    *count = 0;
    ftdi_context *ctx = m_calls.newContext();
    if (!ctx)
        return false;
    ftdi_device_list *list = nullptr;
    // findAll returns the device count or a negative error, and the list is freed in either case
    // before the context.
    const int found = m_calls.findAll(ctx, &list);
    if (list)
        m_calls.listFree(&list);
    m_calls.freeContext(ctx);
    if (found < 0)
        return false;
    *count = found;
    return true;
}

bool LibFtdiDriver::openByIndex(int index, quint64 *handle)
{
    *handle = 0;
    ftdi_context *ctx = m_calls.newContext();
    if (!ctx)
        return false;
    ftdi_device_list *list = nullptr;
    bool opened = false;
    Handle state;
    // The count from the same call bounds the index, and the walk also stops at a null node, so a
    // list shorter than its count makes the open fail.
    if (m_calls.findAll(ctx, &list) > index && index >= 0) {
        ftdi_device_list *node = list;
        for (int i = 0; node && i < index; ++i)
            node = node->next;
        if (node && m_calls.openDevice(ctx, node->dev) == 0) {
            opened = true;
            // One byte more than the size passed in, and zeroed, so a description that fills all
            // 64 bytes still ends in a NUL for qstrnlen.
            char description[kDescriptionBufferSize + 1] = {};
            // A failed query leaves descriptionRead false, so readDescription fails instead of
            // handing back an empty text.
            state.descriptionRead = m_calls.getDescription(ctx, node->dev, description, kDescriptionBufferSize) >= 0;
            state.description = QByteArray(description, int(qstrnlen(description, kDescriptionBufferSize)));
        }
    }
    if (list)
        m_calls.listFree(&list);
    if (!opened) {
        m_calls.freeContext(ctx);
        return false;
    }
    state.context = ctx;
    // The handle starts with the context's own read time-out until setTimeouts replaces it.
    state.readTimeoutMs = ctx->usb_read_timeout;
    // The lock covers only the handle counter and the map; the device work above needs no shared
    // state.
    QMutexLocker lock(&m_mutex);
    *handle = m_nextHandle++;
    m_handles.insert(*handle, state);
    return true;
}

ftdi_context *LibFtdiDriver::contextOf(quint64 handle, int *readTimeoutMs)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_handles.constFind(handle);
    if (it == m_handles.constEnd())
        return nullptr;
    if (readTimeoutMs)
        *readTimeoutMs = it->readTimeoutMs;
    // The pointer stays valid only until close() frees the context.
    return it->context;
}

bool LibFtdiDriver::setTimeouts(quint64 handle, int readMs, int writeMs)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_handles.find(handle);
    if (it == m_handles.end() || readMs < 0 || writeMs < 0)
        return false;
    // The library's own fields and the copy used by read()'s wait loop change together; negative
    // values are rejected before anything is touched.
    it->context->usb_read_timeout = readMs;
    it->context->usb_write_timeout = writeMs;
    it->readTimeoutMs = readMs;
    return true;
}

bool LibFtdiDriver::readDescription(quint64 handle, QByteArray *description)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_handles.constFind(handle);
    if (it == m_handles.constEnd() || !it->descriptionRead)
        return false;
    *description = it->description;
    return true;
}

bool LibFtdiDriver::setLatencyTimer(quint64 handle, quint8 ms)
{
    ftdi_context *ctx = contextOf(handle);
    return ctx && m_calls.setLatencyTimer(ctx, ms) == 0;
}

// Starts at the end of the pointer table (0x14) and moves to the furthest pointer plus length of
// the three strings. Example: size 128, pair 0x9A, 0x10 masks to 0x1A and ends at 42; with
// areaSize 4, 46 <= 126, so 42 is returned.
int LibFtdiDriver::userAreaOffset(const uchar *image, int size, int areaSize)
{
    if (size < kStringPointerOffset + 6)
        return -1;
    int end = kStringPointerOffset + 6;
    for (int i = 0; i < 3; ++i) {
        int pointer = image[kStringPointerOffset + 2 * i];
        const int length = image[kStringPointerOffset + 2 * i + 1];
        if (size <= kSmallEepromSize)
            pointer &= 0x7F;
        end = std::max(end, pointer + length);
    }
    // The last word of the image is its checksum.
    return end + areaSize <= size - 2 ? end : -1;
}

bool LibFtdiDriver::readUserArea(quint64 handle, uchar *buffer, int size, int *bytesRead)
{
    *bytesRead = 0;
    ftdi_context *ctx = contextOf(handle);
    if (!ctx || size <= 0 || m_calls.readEeprom(ctx) != 0)
        return false;
    uchar image[kEepromImageSize] = {};
    if (m_calls.getEepromBuffer(ctx, image, kEepromImageSize) != 0)
        return false;
    // A size the library does not report, or reports as zero or less, falls back to the whole
    // 256-byte image, and larger sizes are clamped to it.
    const int eepromSize = std::clamp(m_calls.eepromSize(ctx), 0, kEepromImageSize);
    const int offset = userAreaOffset(image, eepromSize > 0 ? eepromSize : kEepromImageSize, size);
    if (offset < 0)
        return false;
    // userAreaOffset already checked that offset + size lies inside the image; buffer must hold
    // size bytes.
    std::copy(image + offset, image + offset + size, buffer);
    *bytesRead = size;
    return true;
}

bool LibFtdiDriver::read(quint64 handle, uchar *buffer, int count, int *bytesRead)
{
    *bytesRead = 0;
    int timeoutMs = 0;
    ftdi_context *ctx = contextOf(handle, &timeoutMs);
    if (!ctx || count < 0)
        return false;
    // The clock starts once per call, so the time-out bounds the whole read. A zero time-out stops
    // after the first chunk that leaves bytes missing. A short read still returns true with
    // *bytesRead below count, and count 0 returns at once.
    QElapsedTimer clock;
    clock.start();
    while (*bytesRead < count) {
        const int got = m_calls.readData(ctx, buffer + *bytesRead, count - *bytesRead);
        if (got < 0)
            return false;
        *bytesRead += got;
        if (*bytesRead < count && clock.elapsed() >= timeoutMs)
            break;
    }
    return true;
}

bool LibFtdiDriver::write(quint64 handle, const uchar *buffer, int count, int *bytesWritten)
{
    *bytesWritten = 0;
    ftdi_context *ctx = contextOf(handle);
    if (!ctx || count < 0)
        return false;
    // A single call: a partial write is reported through *bytesWritten rather than retried.
    const int written = m_calls.writeData(ctx, buffer, count);
    if (written < 0)
        return false;
    *bytesWritten = written;
    return true;
}

bool LibFtdiDriver::purge(quint64 handle, int mask)
{
    ftdi_context *ctx = contextOf(handle);
    if (!ctx)
        return false;
    // Bit 0 selects the receive buffer and bit 1 the transmit buffer; a mask with neither succeeds
    // without touching the device.
    switch (mask & 3) {
    case 1: return m_calls.flushReceive(ctx) == 0;
    case 2: return m_calls.flushTransmit(ctx) == 0;
    case 3: return m_calls.flushBoth(ctx) == 0;
    default: return true;
    }
}

bool LibFtdiDriver::close(quint64 handle)
{
    Handle state;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_handles.find(handle);
        if (it == m_handles.end())
            return false;
        // The entry is taken out under the lock, so the handle is gone even if closing fails; the
        // context is freed in every case.
        state = *it;
        m_handles.erase(it);
    }
    const bool closed = m_calls.closeDevice(state.context) == 0;
    m_calls.freeContext(state.context);
    return closed;
}

bool LibFtdiDriver::driverVersion(quint64 handle, quint32 *version)
{
    // libftdi talks to the chip through libusb: there is no kernel driver.
    *version = 0;
    // Succeeds only for a known handle.
    return contextOf(handle) != nullptr;
}

bool LibFtdiDriver::libraryVersion(quint32 *version)
{
    *version = m_calls.libraryVersion();
    return true;
}

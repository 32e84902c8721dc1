/*
 * Simulates a device driver in memory for tests. Tests add devices, which get indices, and opening
 * an index hands out a handle mapped to that index. Each call through a handle looks up the
 * device, honours its fail flags, and records counts and settings for tests to inspect. Bytes a
 * test injects, or that a peer returns for written bytes, queue in `pending` until `read` hands
 * them out. One mutex guards the device list and the handle map.
 */
#include "fakeftdidriver.h"

#include <QMutexLocker>

#include <algorithm>

int FakeFtdiDriver::addDevice(const FakeFtdiDevice &device)
{
    QMutexLocker lock(&m_mutex);
    // Devices are held by `unique_ptr`, so references returned by `device` stay valid when the
    // vector grows.
    m_devices.push_back(std::make_unique<FakeFtdiDevice>(device));
    return int(m_devices.size()) - 1;
}

FakeFtdiDevice &FakeFtdiDriver::device(int index)
{
    // This takes no lock. `at` throws on an index out of range.
    return *m_devices.at(size_t(index));
}

int FakeFtdiDriver::openHandleCount()
{
    QMutexLocker lock(&m_mutex);
    return int(m_handles.size());
}

void FakeFtdiDriver::inject(int index, const QByteArray &bytes)
{
    QMutexLocker lock(&m_mutex);
    device(index).pending.append(bytes);
}

FakeFtdiDevice *FakeFtdiDriver::deviceOf(quint64 handle)
{
    // Callers must already hold the mutex. An unknown or closed handle gives null, which every
    // handle call turns into failure.
    const auto it = m_handles.constFind(handle);
    return it == m_handles.constEnd() ? nullptr : m_devices.at(size_t(*it)).get();
}

bool FakeFtdiDriver::deviceCount(int *count)
{
    // While `failCount` is set, enumeration fails and reports zero devices.
    QMutexLocker lock(&m_mutex);
    *count = failCount ? 0 : int(m_devices.size());
    return !failCount;
}

bool FakeFtdiDriver::openByIndex(int index, quint64 *handle)
{
    QMutexLocker lock(&m_mutex);
    *handle = 0;
    if (index < 0 || index >= int(m_devices.size()))
        return false;
    FakeFtdiDevice &dev = *m_devices.at(size_t(index));
    // Attempts are counted even when the open then fails.
    ++dev.opens;
    // Like the vendor driver, a device that is open already cannot be opened again.
    if (dev.failOpen || std::find(m_handles.cbegin(), m_handles.cend(), index) != m_handles.cend())
        return false;
    // This reports success without registering a handle, so the caller gets 0.
    if (dev.openGivesZeroHandle)
        return true;
    *handle = m_nextHandle++;
    m_handles.insert(*handle, index);
    return true;
}

bool FakeFtdiDriver::setTimeouts(quint64 handle, int readMs, int writeMs)
{
    QMutexLocker lock(&m_mutex);
    FakeFtdiDevice *dev = deviceOf(handle);
    if (!dev || dev->failTimeouts)
        return false;
    dev->readTimeoutMs = readMs;
    dev->writeTimeoutMs = writeMs;
    return true;
}

bool FakeFtdiDriver::readDescription(quint64 handle, QByteArray *description)
{
    QMutexLocker lock(&m_mutex);
    FakeFtdiDevice *dev = deviceOf(handle);
    if (!dev || dev->failDescription)
        return false;
    *description = dev->description;
    return true;
}

bool FakeFtdiDriver::setLatencyTimer(quint64 handle, quint8 ms)
{
    QMutexLocker lock(&m_mutex);
    FakeFtdiDevice *dev = deviceOf(handle);
    if (!dev || dev->failLatency)
        return false;
    dev->latencyMs = ms;
    return true;
}

bool FakeFtdiDriver::readUserArea(quint64 handle, uchar *buffer, int size, int *bytesRead)
{
    QMutexLocker lock(&m_mutex);
    *bytesRead = 0;
    FakeFtdiDevice *dev = deviceOf(handle);
    if (!dev || dev->failUserArea)
        return false;
    *bytesRead = std::min(size, int(dev->userArea.size()));
    std::copy_n(dev->userArea.constData(), *bytesRead, buffer);
    return true;
}

bool FakeFtdiDriver::read(quint64 handle, uchar *buffer, int count, int *bytesRead)
{
    QMutexLocker lock(&m_mutex);
    *bytesRead = 0;
    FakeFtdiDevice *dev = deviceOf(handle);
    if (!dev || dev->failRead)
        return false;
    *bytesRead = std::min(count, int(dev->pending.size()));
    std::copy_n(dev->pending.constData(), *bytesRead, buffer);
    dev->pending.remove(0, *bytesRead);
    return true;
}

bool FakeFtdiDriver::write(quint64 handle, const uchar *buffer, int count, int *bytesWritten)
{
    QMutexLocker lock(&m_mutex);
    *bytesWritten = 0;
    FakeFtdiDevice *dev = deviceOf(handle);
    if (!dev || dev->failWrite)
        return false;
    *bytesWritten = count;
    // The peer's reply is queued, so a following read returns it.
    if (dev->peer)
        dev->pending.append(dev->peer->receive(QByteArray(reinterpret_cast<const char *>(buffer), count)));
    return true;
}

bool FakeFtdiDriver::purge(quint64 handle, int mask)
{
    QMutexLocker lock(&m_mutex);
    FakeFtdiDevice *dev = deviceOf(handle);
    if (!dev)
        return false;
    ++dev->purges;
    // Only bit 0 clears the queue. Other bits just count as a purge.
    if (mask & 1)
        dev->pending.clear();
    return true;
}

bool FakeFtdiDriver::close(quint64 handle)
{
    QMutexLocker lock(&m_mutex);
    FakeFtdiDevice *dev = deviceOf(handle);
    if (!dev)
        return false;
    ++dev->closes;
    // The device remains, and because `openByIndex` searches the handle map, it can be opened
    // again.
    m_handles.remove(handle);
    return true;
}

bool FakeFtdiDriver::driverVersion(quint64 handle, quint32 *version)
{
    QMutexLocker lock(&m_mutex);
    FakeFtdiDevice *dev = deviceOf(handle);
    *version = dev ? dev->driverVersion : 0;
    return dev != nullptr;
}

bool FakeFtdiDriver::libraryVersion(quint32 *version)
{
    QMutexLocker lock(&m_mutex);
    *version = library;
    return true;
}

// A scripted USB-serial driver for tests. Every device is an emulated
// device: a description, a user area, and a peer that parses the bytes the
// host writes and queues its answers for the host to read. Reads return at
// once with what is queued (an empty queue stands for a read time-out).
// Faults can be injected at every step of the opening sequence and on
// reads and writes. Thread-safe: one mutex covers the driver and its peers.
#pragma once

#include "ftdidriver.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>

#include <memory>
#include <vector>

class FakeFtdiPeer
{
public:
    virtual ~FakeFtdiPeer() = default;
    // Bytes the host wrote; returns the bytes the device answers with.
    virtual QByteArray receive(const QByteArray &bytes) = 0;
};

struct FakeFtdiDevice
{
    QByteArray description;
    QByteArray userArea;                 // 4 bytes, little-endian serial
    std::shared_ptr<FakeFtdiPeer> peer;
    quint32 driverVersion = 0x021224;

    // Faults
    bool failOpen = false;
    bool openGivesZeroHandle = false;
    bool failTimeouts = false;
    bool failDescription = false;
    bool failLatency = false;
    bool failUserArea = false;
    bool failRead = false;
    bool failWrite = false;

    // What the host did
    int opens = 0;
    int closes = 0;
    int purges = 0;
    int readTimeoutMs = -1;
    int writeTimeoutMs = -1;
    int latencyMs = -1;
    QByteArray pending;                  // queued for the host to read
};

class FakeFtdiDriver : public FtdiDriver
{
public:
    // Adds a device and returns its index.
    int addDevice(const FakeFtdiDevice &device);
    // The device at index (valid as long as the driver lives). Lock the
    // driver's mutex when inspecting it while other threads use it.
    FakeFtdiDevice &device(int index);
    QMutex &mutex() { return m_mutex; }
    int openHandleCount();
    // Queues bytes as if the device at index had sent them.
    void inject(int index, const QByteArray &bytes);

    bool failCount = false;
    quint32 library = 0x010500;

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

private:
    FakeFtdiDevice *deviceOf(quint64 handle);

    QMutex m_mutex;
    std::vector<std::unique_ptr<FakeFtdiDevice>> m_devices;
    QHash<quint64, int> m_handles;
    quint64 m_nextHandle = 0x1000;
};

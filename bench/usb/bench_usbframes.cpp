// Light data to an emulated Tessor player: frames of 512 channels through
// TsrDevice::sendBufferByPortIndex, each acknowledged at once by the
// emulator on the scripted driver. Reports the CPU time per frame (against
// the 25 ms of a 40 fps frame) and the bytes on the wire per frame, beside
// a peer: the same frame packed, stuffed and written by a bare loop that
// reads the acknowledgement's bytes back. Target: at most 1.5 x the peer.
#include "fakeftdidriver.h"
#include "ftdiengine.h"
#include "tessoremulator.h"
#include "tsrdevice.h"
#include "tsrpacket.h"
#include "usbsleeper.h"

#include <QCoreApplication>
#include <QtEndian>

#include <cstdio>
#include <ctime>

namespace {

constexpr int kDefaultFrames = 20000;
constexpr double kFrameBudgetMs = 1000.0 / 40;

// Counts the bytes the host writes before the player sees them.
class CountingPeer : public FakeFtdiPeer
{
public:
    QByteArray receive(const QByteArray &bytes) override
    {
        written += bytes.size();
        return player.receive(bytes);
    }
    TessorEmulator player;
    qint64 written = 0;
};

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct Result
{
    double cpuPerFrameUs = 0;
    double wirePerFrame = 0;
    int failures = 0;
};

QByteArray universe(int frame)
{
    QByteArray data(512, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 13 + frame) & 0xFF);   // includes 0xBC bytes to stuff
    return data;
}

Result runDevice(FakeFtdiDriver *driver, CountingPeer *peer, int frames)
{
    const quint64 handle = FTDIEngine::instance()->listDevices().value(0).first;
    TsrDevice device(handle);
    Result result;
    const qint64 before = peer->written;
    const double start = cpuSeconds();
    for (int frame = 0; frame < frames; ++frame) {
        const QByteArray data = universe(frame);
        if (!device.sendBufferByPortIndex(0, 0, reinterpret_cast<const uchar *>(data.constData()), int(data.size())))
            ++result.failures;
    }
    result.cpuPerFrameUs = (cpuSeconds() - start) * 1e6 / frames;
    result.wirePerFrame = double(peer->written - before) / frames;
    Q_UNUSED(driver);
    return result;
}

Result runBareLoop(FakeFtdiDriver *driver, CountingPeer *peer, int frames)
{
    quint64 handle = 0;
    driver->openByIndex(0, &handle);
    Result result;
    const qint64 before = peer->written;
    uchar ack[64];
    quint32 sequence = 1000000;   // the emulator reports the jump once, then counts on
    const double start = cpuSeconds();
    for (int frame = 0; frame < frames; ++frame) {
        const QByteArray data = universe(frame);
        QByteArray payload(4, '\0');
        payload[2] = char(data.size() & 0xFF);
        payload[3] = char(data.size() >> 8);
        payload.append(data);
        const QByteArray wire = TsrPacket::frame(TsrPacket::build(0x1A, sequence++, payload));
        int written = 0;
        driver->write(handle, reinterpret_cast<const uchar *>(wire.constData()), int(wire.size()), &written);
        int got = 0;
        driver->read(handle, ack, sizeof ack, &got);
        if (got == 0)
            ++result.failures;
    }
    result.cpuPerFrameUs = (cpuSeconds() - start) * 1e6 / frames;
    result.wirePerFrame = double(peer->written - before) / frames;
    driver->close(handle);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int frames = argc > 1 ? qMax(1, atoi(argv[1])) : kDefaultFrames;
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    UsbSleeper::setSleeper([](int) {});

    auto fake = std::make_unique<FakeFtdiDriver>();
    FakeFtdiDriver *driver = fake.get();
    FTDIEngine::setDriver(std::move(fake));
    auto peer = std::make_shared<CountingPeer>();
    FakeFtdiDevice device;
    device.description = "Tessor 3";
    device.userArea = QByteArray::fromHex("01000000");
    device.peer = peer;
    driver->addDevice(device);

    const Result viaDevice = runDevice(driver, peer.get(), frames);
    const Result bare = runBareLoop(driver, peer.get(), frames);
    std::printf("frames: %d of 512 channels, acknowledged at once\n", frames);
    std::printf("TsrDevice:  %.2f us CPU per frame (%.4f%% of a 40 fps frame), %.1f bytes on the wire, %d failed\n",
                viaDevice.cpuPerFrameUs, viaDevice.cpuPerFrameUs / (kFrameBudgetMs * 10), viaDevice.wirePerFrame, viaDevice.failures);
    std::printf("bare loop:  %.2f us CPU per frame, %.1f bytes on the wire, %d failed\n",
                bare.cpuPerFrameUs, bare.wirePerFrame, bare.failures);
    std::printf("ratio: %.2f (target <= 1.5), wire limit 1066 bytes\n", viaDevice.cpuPerFrameUs / bare.cpuPerFrameUs);
    return viaDevice.failures == 0 ? 0 : 1;
}

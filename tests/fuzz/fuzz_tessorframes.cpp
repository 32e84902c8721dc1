// Feeds arbitrary bytes to the Tessor player's receive side: the frame
// reader (unstuffing, the 1024-byte limit), the packet decoder (length
// field, checksum), and a player opened on a scripted handle whose every
// read comes from the input (acknowledgements, firmware, parameter, clock
// and memory replies). Invariants: a decoded packet's fields build a packet
// that decodes to the same fields, a frame never exceeds the limit, and the
// player releases its handle whatever it read.
#include "fakeftdidriver.h"
#include "ftdiengine.h"
#include "tsrdevice.h"
#include "tsrpacket.h"
#include "usbconstants.h"
#include "usbsleeper.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {

void discardMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

FakeFtdiDriver *setUp()
{
    qInstallMessageHandler(discardMessages);
    UsbSleeper::setSleeper([](int) {});
    auto fake = std::make_unique<FakeFtdiDriver>();
    FakeFtdiDriver *driver = fake.get();
    FakeFtdiDevice device;
    device.description = "Tessor 3";
    device.userArea = QByteArray::fromHex("78563412");
    driver->addDevice(device);
    FTDIEngine::setDriver(std::move(fake));
    return driver;
}

void decodeFrames(const QByteArray &bytes)
{
    TsrFrameReader reader(UsbConstants::kTsrMaxFrameLength);
    for (char c : bytes) {
        const TsrFrameReader::Result result = reader.feed(uchar(c));
        check(reader.frame().size() <= UsbConstants::kTsrMaxFrameLength);
        if (result == TsrFrameReader::Overflow) {
            reader.reset();
        } else if (result == TsrFrameReader::Complete) {
            TsrPacket packet;
            if (TsrPacket::decode(reader.frame(), &packet)) {
                check(TsrPacket::checksumGood(reader.frame()));
                const QByteArray rebuilt = TsrPacket::build(packet.code, packet.sequence, packet.payload);
                TsrPacket again;
                check(TsrPacket::decode(rebuilt, &again));
                check(again.code == packet.code && again.sequence == packet.sequence && again.payload == packet.payload);
            }
            reader.reset();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static FakeFtdiDriver *driver = setUp();
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    decodeFrames(bytes);

    quint64 handle = 0;
    if (!driver->openByIndex(0, &handle))
        return 0;
    driver->inject(0, bytes);
    {
        TsrDevice device(handle);
        device.latitudeText();
        device.timeZoneText();
        device.dateTimeText();
        device.memoryInfo();
    }
    // The device released its handle whatever it read.
    check(driver->openHandleCount() == 0);
    QMutexLocker lock(&driver->mutex());
    driver->device(0).pending.clear();
    return 0;
}

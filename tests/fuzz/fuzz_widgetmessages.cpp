// Feeds arbitrary bytes, as the widget's answer, to EnttecDevice's receive
// side: receiveMessage for several labels and receivePacket. Invariants: a
// result never exceeds the capacity or 512 bytes, and the short read
// time-out is always restored.
#include "enttecdevice.h"
#include "fakeftdidriver.h"
#include "ftdiengine.h"
#include "usbsleeper.h"
#include "widgetemulator.h"

#include <QByteArray>
#include <QMutexLocker>

#include <cstddef>
#include <cstdint>

namespace {

void discardMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

struct Bench
{
    FakeFtdiDriver *driver = nullptr;
    EnttecDevice *device = nullptr;
};

Bench setUp()
{
    qInstallMessageHandler(discardMessages);
    UsbSleeper::setSleeper([](int) {});
    auto fake = std::make_unique<FakeFtdiDriver>();
    Bench bench;
    bench.driver = fake.get();
    FakeFtdiDevice widget;
    widget.description = "DMX USB PRO";
    widget.peer = std::make_shared<WidgetEmulator>();
    bench.driver->addDevice(widget);
    FTDIEngine::setDriver(std::move(fake));
    bench.device = new EnttecDevice(FTDIEngine::instance()->listDevices().value(0).first);
    QMutexLocker lock(&bench.driver->mutex());
    bench.driver->device(0).peer.reset();   // from now on only the input answers
    return bench;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Bench bench = setUp();
    check(bench.device->isOpen());
    bench.driver->inject(0, QByteArray(reinterpret_cast<const char *>(data), int(size)));
    uchar buffer[600];
    for (int label : {5, 3, 10}) {
        const int capacity = label == 5 ? 514 : 5;
        const int count = bench.device->receiveMessage(label, buffer, capacity, label == 5);
        check(count >= 0 && count <= capacity && count <= 512);
    }
    ushort length = 258;
    const int result = bench.device->receivePacket(buffer, &length);
    check(result >= 0 && result <= 2);
    QMutexLocker lock(&bench.driver->mutex());
    check(bench.driver->device(0).readTimeoutMs == 200);
    bench.driver->device(0).pending.clear();
    return 0;
}

// Feeds arbitrary bytes to the RDM readers: validateResponse against the
// widget's own UID and the discovery-response decoder. Invariants: a
// decoded UID encodes back to an answer that decodes to the same UID, and
// a packet that validates carries the checksum of its own bytes.
#include "enttecdevice.h"
#include "fakeftdidriver.h"
#include "ftdiengine.h"
#include "rdmhelper.h"
#include "usbsleeper.h"
#include "widgetemulator.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

void discardMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

EnttecDevice *setUp()
{
    qInstallMessageHandler(discardMessages);
    UsbSleeper::setSleeper([](int) {});
    auto fake = std::make_unique<FakeFtdiDriver>();
    FakeFtdiDevice widget;
    widget.description = "DMX USB PRO";
    widget.peer = std::make_shared<WidgetEmulator>();
    fake->addDevice(widget);
    FTDIEngine::setDriver(std::move(fake));
    return new EnttecDevice(FTDIEngine::instance()->listDevices().value(0).first);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static EnttecDevice *device = setUp();
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    quint64 uid = 0;
    if (RDMHelper::decodeDiscoveryResponse(bytes, &uid)) {
        check(uid <= Q_UINT64_C(0xFFFFFFFFFFFF));
        quint64 again = 0;
        check(RDMHelper::decodeDiscoveryResponse(WidgetEmulator::discoveryResponse(uid), &again) && again == uid);
    }
    RDMHelper *rdm = device->rdm();
    if (bytes.size() >= 26) {
        const quint64 source = quint64(uchar(bytes.at(9))) << 40 | quint64(uchar(bytes.at(10))) << 32 | quint64(uchar(bytes.at(11))) << 24
            | quint64(uchar(bytes.at(12))) << 16 | quint64(uchar(bytes.at(13))) << 8 | uchar(bytes.at(14));
        for (uchar commandClass : {uchar(0x11), uchar(0x21), uchar(0x31)}) {
            const quint16 pid = quint16(uchar(bytes.at(21)) << 8 | uchar(bytes.at(22)));
            if (rdm->validateResponse(bytes, source, commandClass, pid)) {
                const int length = uchar(bytes.at(2));
                quint16 sum = 0;
                for (int i = 0; i < length; ++i)
                    sum = quint16(sum + uchar(bytes.at(i)));
                check(bytes.size() >= length + 2 && uchar(bytes.at(length)) == (sum >> 8));
            }
        }
    }
    return 0;
}

// RDM discovery against the emulated widget: K = 1, 2, 8 and 32 responders
// under one manufacturer id with seeded random device ids. Reports the
// unique-branch and mute requests and the emulator's virtual line time, and
// compares the requests with the bound B = 4C + K + 6 of the binary search,
// where C is the number of search ranges holding two or more of the UIDs
// (computed by walking the same ranges).
#include "enttecdevice.h"
#include "fakeftdidriver.h"
#include "ftdiengine.h"
#include "rdmhelper.h"
#include "usbsleeper.h"
#include "widgetemulator.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSet>

#include <cstdio>

namespace {

constexpr quint64 kManufacturer = 0x7A70;
constexpr quint32 kSeed = 20240315;

int countCollisions(const QList<quint64> &uids, quint64 lower, quint64 upper)
{
    int inside = 0;
    for (quint64 uid : uids)
        inside += uid >= lower && uid <= upper;
    if (inside < 2 || lower >= upper)
        return 0;
    const quint64 mid = lower + (upper - lower) / 2;
    return 1 + countCollisions(uids, mid + 1, upper) + countCollisions(uids, lower, mid);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    UsbSleeper::setSleeper([](int) {});
    QRandomGenerator random(kSeed);
    int failures = 0;
    for (int k : {1, 2, 8, 32}) {
        auto fake = std::make_unique<FakeFtdiDriver>();
        FakeFtdiDriver *driver = fake.get();
        FTDIEngine::setDriver(std::move(fake));
        auto widget = std::make_shared<WidgetEmulator>();
        widget->parameters = QByteArray::fromHex("0402150328");
        QSet<quint64> chosen;
        while (chosen.size() < k)
            chosen.insert(kManufacturer << 32 | random.generate());
        const QList<quint64> uids = chosen.values();
        for (quint64 uid : uids) {
            RdmResponder r;
            r.uid = uid;
            widget->responders.append(r);
        }
        FakeFtdiDevice device;
        device.description = "DMX USB PRO";
        device.peer = widget;
        driver->addDevice(device);
        EnttecDevice enttec(FTDIEngine::instance()->listDevices().value(0).first);
        widget->lineTimeMs = 0;
        const QList<quint64> found = enttec.rdm()->discover();
        const int c = countCollisions(uids, 0, (Q_UINT64_C(1) << 47) - 1) + countCollisions(uids, Q_UINT64_C(1) << 47, Q_UINT64_C(0xFFFFFFFFFFFE));
        const int bound = 4 * c + k + 6;
        const bool complete = QSet<quint64>(found.cbegin(), found.cend()) == chosen;
        failures += !complete;
        std::printf("K=%2d found=%2d complete=%s unique-branch=%4d mutes=%3d C=%3d B=%4d requests/B=%.2f line time=%.1f s\n",
                    k, int(found.size()), complete ? "yes" : "NO", widget->uniqueBranchRequests, widget->muteRequests, c, bound,
                    double(widget->uniqueBranchRequests) / bound, widget->lineTimeMs / 1000.0);
    }
    FTDIEngine::setDriver(nullptr);
    return failures == 0 ? 0 : 1;
}

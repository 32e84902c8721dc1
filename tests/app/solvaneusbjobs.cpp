// The desktop program as it runs (the same start, window, event loop and
// tear-down as Solvane), with the scripted USB-serial driver in place of
// libftdi: one emulated DMX widget with many RDM responders at line speed
// (each message takes the real time the emulator's line gives it, and the
// USB layer's fixed waits are real). Once the window shows, it does
// what a user does with "USB Devices": discovers the USB devices, then the
// widget's fixtures, and writes a DMX address to many of them. When both the
// fixture discovery and the write are under way it prints "USB jobs running"
// on standard output; a test then sends SIGTERM or SIGINT
// (smoke_solvane_usbjobs.sh). After the program's own tear-down it checks
// that the jobs were cut short, not finished, and that the widget received
// only whole messages; it returns the program's result, or 3 when a check
// failed.
#include "fakeftdidriver.h"
#include "widgetemulator.h"

#include "brpengine.h"
#include "devicecontroltask.h"
#include "ftdiengine.h"
#include "mapbuilder.h"
#include "networkactivity.h"
#include "solvane.h"
#include "startup.h"
#include "usbinterface.h"
#include "vyrexidentifier.h"

#include <QMutexLocker>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

// Responders on the widget's line: their discovery and the reads of each
// one's properties take far longer than the test's bound.
constexpr int kResponders = 200;
// Fixtures the write goes to; each write holds half a second of fixed waits.
constexpr int kWrittenFixtures = 40;
constexpr int kWrittenAddress = 17;
// How often the window's thread looks at the widget.
constexpr int kWatchMs = 20;
constexpr int kCheckFailed = 3;

// The emulated widget at line speed: each message takes, in real time, the
// line time the emulator counts for it.
class LineSpeedWidget : public FakeFtdiPeer
{
public:
    explicit LineSpeedWidget(std::shared_ptr<WidgetEmulator> widget) : m_widget(std::move(widget)) {}

    QByteArray receive(const QByteArray &bytes) override
    {
        const qint64 before = m_widget->lineTimeMs;
        QByteArray answer = m_widget->receive(bytes);
        QThread::msleep(static_cast<unsigned long>(qMax<qint64>(0, m_widget->lineTimeMs - before)));
        return answer;
    }

private:
    std::shared_ptr<WidgetEmulator> m_widget;
};

class UsbJobs : public QObject
{
public:
    UsbJobs(FakeFtdiDriver *driver, std::shared_ptr<WidgetEmulator> widget)
        : m_driver(driver)
        , m_widget(std::move(widget))
    {
        connect(&m_watch, &QTimer::timeout, this, &UsbJobs::watch);
    }

    // The user's first step: the discovery of the USB devices.
    void start(Solvane &window)
    {
        m_builder = window.findChild<MapBuilder *>();
        if (!m_builder) {
            std::fputs("FAIL: the window has no map builder\n", stderr);
            return;
        }
        m_builder->discoverAndReadDevices({}, {}, 0, 0);
        m_watch.start(kWatchMs);
    }

    // The checks made after the program's tear-down.
    int report(int result) const
    {
        const QMutexLocker lock(&m_driver->mutex());
        int written = 0;
        int muted = 0;
        for (const RdmResponder &responder : std::as_const(m_widget->responders)) {
            written += responder.dmxAddress == kWrittenAddress ? 1 : 0;
            muted += responder.muted ? 1 : 0;
        }
        std::printf("widget: %d of %d fixtures written, %d of %d responders muted, %d branch requests\n", written,
                    kWrittenFixtures, muted, kResponders, m_widget->uniqueBranchRequests);
        std::fflush(stdout);
        if (!m_running) {
            std::puts("FAIL: the USB jobs never both ran");
            std::fflush(stdout);
            return kCheckFailed;
        }
        if (written >= kWrittenFixtures || muted >= kResponders) {
            std::puts("FAIL: a USB job finished: the quit did not cut it short");
            std::fflush(stdout);
            return kCheckFailed;
        }
        if (!m_widget->errors.isEmpty()) {
            std::printf("FAIL: the widget received broken messages: %s\n",
                        qPrintable(m_widget->errors.join(QStringLiteral("; "))));
            std::fflush(stdout);
            return kCheckFailed;
        }
        return result;
    }

private:
    // The write first; once it has written a fixture, the fixture discovery
    // (which then holds the widget for its whole search while the write
    // waits for it); then the word that both run.
    void watch()
    {
        if (!m_writeStarted) {
            const QList<quint64> keys = USBInterface::instance()->deviceKeys();
            if (!keys.isEmpty())
                startWrite(keys.constFirst());
            return;
        }
        bool discovering = false;
        bool writing = false;
        {
            const QMutexLocker lock(&m_driver->mutex());
            int muted = 0;
            for (const RdmResponder &responder : std::as_const(m_widget->responders))
                muted += responder.muted ? 1 : 0;
            discovering = m_widget->uniqueBranchRequests > 0 && muted < kResponders;
            for (int i = 0; i < kWrittenFixtures && !writing; ++i)
                writing = m_widget->responders.at(i).dmxAddress == kWrittenAddress;
        }
        if (writing && !m_discoveryStarted) {
            m_discoveryStarted = true;
            m_builder->discoverAndReadFixtures({DeviceControlTask::kUsbDeviceKey}, {}, 0);
        }
        if (discovering && writing) {
            m_watch.stop();
            m_running = true;
            std::puts("USB jobs running");
            std::fflush(stdout);
        }
    }

    // The write of a DMX address to fixtures of the widget, as the window
    // starts it.
    void startWrite(quint64 widgetKey)
    {
        m_writeStarted = true;
        QStringList fixtures;
        for (int i = 0; i < kWrittenFixtures; ++i)
            fixtures << serialNumberToString(WidgetEmulator::responderUid(i));
        NetworkActivity::instance()->addDeviceControlTask(
            {{serialNumberToString(widgetKey), fixtures}}, DeviceControlTask::USB_FIXTURE, DeviceControlTask::WRITE,
            {}, 0, {{QStringLiteral("DMX Address"), QString::number(kWrittenAddress)}}, {});
    }

    FakeFtdiDriver *m_driver;
    std::shared_ptr<WidgetEmulator> m_widget;
    MapBuilder *m_builder = nullptr;
    QTimer m_watch;
    bool m_writeStarted = false;
    bool m_discoveryStarted = false;
    bool m_running = false;
};

} // namespace

int main(int argc, char **argv)
{
    auto driver = std::make_unique<FakeFtdiDriver>();
    FakeFtdiDriver *fake = driver.get();
    std::shared_ptr<WidgetEmulator> widget = WidgetEmulator::withResponders(kResponders);
    FakeFtdiDevice device = WidgetEmulator::driverDevice(widget);
    device.peer = std::make_shared<LineSpeedWidget>(widget);
    fake->addDevice(device);
    FTDIEngine::setDriver(std::move(driver));
    // No show player on a serial port.
    BrpEngine::setPortSource([] { return QList<BrpPortRecord>(); });

    std::unique_ptr<UsbJobs> jobs;
    const int result = runSolvane(argc, argv, [&jobs, fake, widget](Solvane &window) {
        jobs = std::make_unique<UsbJobs>(fake, widget);
        jobs->start(window);
    });
    const int checked = jobs ? jobs->report(result) : kCheckFailed;
    jobs.reset();
    return checked;
}

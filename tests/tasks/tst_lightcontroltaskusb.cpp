// The light-control task on its own thread, sending every 25 ms to a
// network supply (recorded) and to an emulated DMX widget through the real
// USB interface, while another thread runs an RDM fixture discovery on that
// widget at line speed. The discovery holds the widget for its whole
// search; light output must not wait for it: the widget's frames are
// skipped while it is busy, and the network frames keep coming.
#include "fakeftdidriver.h"
#include "lightcontroltask.h"
#include "lightoutputrecorder.h"
#include "widgetemulator.h"

#include "brpengine.h"
#include "ftdiengine.h"
#include "usbinterface.h"
#include "usbsleeper.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

using Interface = LightControlTask::OutputInterface;

constexpr int kResponders = 20;
const QString kSupply = QStringLiteral("198.18.0.11");
constexpr int kWidgetDmxLabel = 6;
// Frames the network supply must get while the discovery holds the widget.
constexpr int kFramesDuringDiscovery = 20;
constexpr int kFramesTimeoutMs = 5000;
// A held wait gives up after this long even when the test does not release it.
constexpr int kHeldWaitSafetyMs = 20000;
constexpr int kHeldWaitPollMs = 2;

// Records the network sends and hands the USB frames to the USB interface,
// as the program's sender does.
class UsbForwardingRecorder : public LightOutputRecorder
{
public:
    void usbSendBufferByPortIndex(quint64 serialNumber, int port, uint startCode, const QByteArray &data,
                                  int length) override
    {
        LightOutputRecorder::usbSendBufferByPortIndex(serialNumber, port, startCode, data, length);
        USBInterface::instance()->sendBufferByPortIndex(serialNumber, port, startCode, data, length);
    }
};

int networkFrames(const LightOutputRecorder &recorder)
{
    int count = 0;
    for (const LightOutputRecorder::Call &call : recorder.calls())
        count += call.kind == LightOutputRecorder::PortOutFrame ? 1 : 0;
    return count;
}

} // namespace

class TestLightControlTaskUsb : public QObject
{
    Q_OBJECT

private:
    FakeFtdiDriver *m_driver = nullptr;
    std::shared_ptr<WidgetEmulator> m_widget;

    int widgetFrames()
    {
        QMutexLocker lock(&m_driver->mutex());
        int count = 0;
        for (const WidgetEmulator::Message &message : std::as_const(m_widget->messages))
            count += message.label == kWidgetDmxLabel ? 1 : 0;
        return count;
    }

private Q_SLOTS:
    void initTestCase()
    {
        BrpEngine::setPortSource([] { return QList<BrpPortRecord>(); });
        UsbSleeper::setSleeper([](int) {});
        auto fake = std::make_unique<FakeFtdiDriver>();
        m_driver = fake.get();
        m_widget = WidgetEmulator::withResponders(kResponders);
        fake->addDevice(WidgetEmulator::driverDevice(m_widget));
        FTDIEngine::setDriver(std::move(fake));
        USBInterface::instance()->discoverDevices();
    }
    void cleanupTestCase()
    {
        delete USBInterface::instance();
        FTDIEngine::setDriver(nullptr);
        UsbSleeper::setSleeper({});
        BrpEngine::setPortSource({});
    }

    void networkFramesKeepComingDuringADiscovery()
    {
        const quint64 widget = USBInterface::instance()->deviceKeys().value(0);
        QVERIFY(widget != 0);
        Interface network;
        network.address = kSupply;
        network.serialNumber = 0x1001;
        network.interfaceType = LightControlTask::ETHERNET;
        network.protocol = LightControlTask::Vyrex_v2;
        network.port = 1;
        Interface usb;
        usb.address = QString::number(widget);
        usb.serialNumber = widget;
        usb.interfaceType = LightControlTask::USB;
        usb.port = 1;

        auto recorder = std::make_shared<UsbForwardingRecorder>();
        auto *task = new LightControlTask(LightControlTask::SEND_LIGHT_DATA, recorder);
        QThread lightThread;
        task->moveToThread(&lightThread);
        connect(&lightThread, &QThread::started, task, &LightControlTask::start);
        lightThread.start();
        QMetaObject::invokeMethod(task, [task, network, usb] {
            task->handleOutputInterfaceForLightOutput({network, usb});
            task->handleFrameDataForLightOutput(QByteArray(512, '\x40'));
            // The page whose frames the task sends on its own 25 ms timer.
            task->handleActivePageIndex(2);
        });
        // Both outputs run.
        QTRY_VERIFY_WITH_TIMEOUT(networkFrames(*recorder) >= 5 && widgetFrames() >= 5, kFramesTimeoutMs);

        // The discovery's first wait (identify off, under the widget's lock)
        // is held until released; every later wait runs in real time.
        std::atomic<bool> release{false};
        std::atomic<bool> holding{false};
        std::atomic<bool> held{false};
        UsbSleeper::setSleeper([&](int ms) {
            if (held.exchange(true)) {
                QThread::msleep(static_cast<unsigned long>(ms));
                return;
            }
            holding = true;
            const QDeadlineTimer safety(kHeldWaitSafetyMs);
            while (!release.load() && !safety.hasExpired())
                QThread::msleep(kHeldWaitPollMs);
            holding = false;
        });
        std::unique_ptr<QThread> discovery(QThread::create([] { USBInterface::instance()->discoverFixtures(); }));
        discovery->start();
        QTRY_VERIFY(holding.load());

        const int before = networkFrames(*recorder);
        const int widgetBefore = widgetFrames();
        QTRY_VERIFY_WITH_TIMEOUT(networkFrames(*recorder) >= before + kFramesDuringDiscovery, kFramesTimeoutMs);
        // The widget got none of them: it was busy.
        QCOMPARE(widgetFrames(), widgetBefore);

        release = true;
        QVERIFY(discovery->wait(kFramesTimeoutMs * 4));
        UsbSleeper::setSleeper([](int) {});
        // The widget's frames come back once it is free.
        QTRY_VERIFY_WITH_TIMEOUT(widgetFrames() >= widgetBefore + 5, kFramesTimeoutMs);
        {
            QMutexLocker lock(&m_driver->mutex());
            QVERIFY2(m_widget->errors.isEmpty(), qPrintable(m_widget->errors.join(QStringLiteral("; "))));
        }

        QMetaObject::invokeMethod(task, [task] {
            task->stopTimers();
            QThread::currentThread()->quit();
        });
        QVERIFY(lightThread.wait(kFramesTimeoutMs));
        delete task;
    }
};

QTEST_GUILESS_MAIN(TestLightControlTaskUsb)
#include "tst_lightcontroltaskusb.moc"

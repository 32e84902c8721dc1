// The light-control task with a recording sender: black-out, frame, page-3
// pass-through, staggered identify on and off, and the shutdown path.
#include "devicedictionary.h"
#include "lightcontroltask.h"
#include "lightoutputrecorder.h"
#include "networkactivity.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

using Interface = LightControlTask::OutputInterface;
using Call = LightOutputRecorder::Call;

Interface ethernet(const QString &address, LightControlTask::InterfaceProtocol protocol, quint8 port = 1,
                   bool rdm = false)
{
    Interface result;
    result.address = address;
    result.serialNumber = 0x1000 + port;
    result.universe = 7;
    result.interfaceType = LightControlTask::ETHERNET;
    result.protocol = protocol;
    result.port = port;
    result.rdm = rdm;
    return result;
}

Interface usb(quint64 serial, quint8 port)
{
    Interface result;
    result.address = QString::number(serial);
    result.serialNumber = serial;
    result.interfaceType = LightControlTask::USB;
    result.protocol = LightControlTask::Vyrex_v2;
    result.port = port;
    return result;
}

const QString kFirst = QStringLiteral("198.18.0.11");
const QString kSecond = QStringLiteral("198.18.0.12");
const quint64 kUsbSerial = 4242;

QList<Call> ofKind(const QList<Call> &calls, QList<LightOutputRecorder::Kind> kinds)
{
    QList<Call> result;
    for (const Call &call : calls) {
        if (kinds.contains(call.kind))
            result << call;
    }
    return result;
}

// How far, in ms, the earliest of `calls` came before a repeating timer of
// `intervalMs` allows: the k-th call after the first, one per tick, cannot
// come before the first plus k - 1 intervals (a tick late by less than an
// interval keeps the next one on time, a later one starts the count anew),
// less 25 ms by which the first call may have been held up after its own
// tick. A loaded machine only makes ticks later, so this holds there as well;
// a burst of calls or a timer faster than asked shows as a positive value.
double aheadOfTheTimerMs(const QList<Call> &calls, int intervalMs)
{
    constexpr double kFirstCallHeldUpMs = 25;
    double ahead = -1e9;
    for (int k = 1; k < calls.size(); ++k) {
        const double due = double(calls.at(0).atNs) / 1e6 + (k - 1) * intervalMs - kFirstCallHeldUpMs;
        ahead = std::max(ahead, due - double(calls.at(k).atNs) / 1e6);
    }
    return ahead;
}

bool invoke(QObject *object, const char *slot)
{
    return QMetaObject::invokeMethod(object, slot, Qt::DirectConnection);
}

// A sender whose port frames block until released (a USB device that does not
// take its data), recording each call before it blocks.
class BlockingSender : public LightOutputRecorder
{
public:
    bool sendPortOutFrame(const QString &address, quint8 port, const QByteArray &data, quint8 flagsHigh,
                          quint8 flagBit2, bool alternateStartCode, quint8 flagBit1) override
    {
        LightOutputRecorder::sendPortOutFrame(address, port, data, flagsHigh, flagBit2, alternateStartCode, flagBit1);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_blocked = true;
        m_released.wait_for(lock, std::chrono::seconds(20), [this] { return m_release; });
        return true;
    }
    bool isBlocked()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_blocked;
    }
    void release()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_release = true;
        }
        m_released.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_blocked = false;
    bool m_release = false;
};

} // namespace

class TestLightControlTask : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<LightOutputRecorder> recorder;
    std::unique_ptr<LightControlTask> task;

    // A task driven in the test's thread.
    void makeTask()
    {
        recorder = std::make_shared<LightOutputRecorder>();
        task = std::make_unique<LightControlTask>(LightControlTask::SEND_LIGHT_DATA, recorder);
        LightOutputRecorder *rec = recorder.get();
        connect(task.get(), &LightControlTask::signalStop, task.get(),
                [rec](const QStringList &addresses) { rec->recordStop(addresses); });
        task->start();
    }

    // Page 3 with the given interfaces current, the first black-out and the
    // identify-off timer over.
    bool readyOnPageThree(const QList<Interface> &interfaces)
    {
        task->handleOutputInterfaceForLightOutput(interfaces);
        task->handleActivePageIndex(3);
        return QTest::qWaitFor([&] {
            return task->currentInterfaces() == interfaces && !task->isIdentifyOffTimerActive()
                   && task->blackFrameCounter() == 0 && task->blackOutInterfaces().isEmpty();
        }, 5000);
    }

    // Page 1 with the given interfaces and fixtures applied and the timers
    // stopped, so that the test drives each tick.
    void identifyOnPageOne(const QList<Interface> &interfaces, const QList<quint64> &fixtures)
    {
        task->handleOutputInterfaceForLightOutput(interfaces);
        task->handleSelectedFixturesForLightOutput(fixtures);
        task->handleActivePageIndex(1);
        task->stopTimers();
        invoke(task.get(), "debounceSelectedDevicesForLightOutput");
    }

    int sendAllRequests(const QString &address, quint64 serial)
    {
        const int before = recorder->count();
        const QByteArray data(12, '\x11');
        task->handleSendDmxFrame(address, 0, 0, data);
        task->handleSendPortOut(address, 9, 2, 0x40, 0, data);
        task->handleSendBufferByUSBPortIndex(serial, 2, data);
        return recorder->count() - before;
    }

private Q_SLOTS:
    void init() { makeTask(); }
    void cleanup()
    {
        task.reset();
        recorder.reset();
    }

    void interfaceEquality_data()
    {
        QTest::addColumn<Interface>("other");
        QTest::addColumn<bool>("equal");
        const Interface base = ethernet(kFirst, LightControlTask::Vyrex_v2, 2);
        Interface changed = base;
        changed.universe = 99;
        QTest::newRow("universe ignored") << changed << true;
        changed = base;
        changed.rdm = true;
        QTest::newRow("RDM flag ignored") << changed << true;
        changed = base;
        changed.address = kSecond;
        QTest::newRow("address") << changed << false;
        changed = base;
        changed.serialNumber += 1;
        QTest::newRow("serial number") << changed << false;
        changed = base;
        changed.interfaceType = LightControlTask::USB;
        QTest::newRow("interface type") << changed << false;
        changed = base;
        changed.protocol = LightControlTask::Vyrex_v1;
        QTest::newRow("protocol") << changed << false;
        changed = base;
        changed.port = 3;
        QTest::newRow("port") << changed << false;
    }
    void interfaceEquality()
    {
        QFETCH(Interface, other);
        QFETCH(bool, equal);
        QCOMPARE(ethernet(kFirst, LightControlTask::Vyrex_v2, 2) == other, equal);
    }

    // Page 3 to 2 on the task's own thread: five black frames to each
    // interface 25 ms apart, then signalStop with both addresses, then the
    // stored frame every 25 ms.
    void pageThreeToTwoBlacksOutThenSendsTheFrame()
    {
        NetworkActivity bus;
        bus.setLightOutputSender(recorder);
        bus.addLightControlTask();
        LightOutputRecorder *rec = recorder.get();
        connect(bus.lightControlTask(), &LightControlTask::signalStop, bus.lightControlTask(),
                [rec](const QStringList &addresses) { rec->recordStop(addresses); }, Qt::DirectConnection);
        const Interface v2 = ethernet(kFirst, LightControlTask::Vyrex_v2, 2);
        const Interface v1 = ethernet(kSecond, LightControlTask::Vyrex_v1);
        const QByteArray frame(512, '\x7f');
        Q_EMIT bus.forwardOutputInterfaceForLightOutput({v2, v1});
        Q_EMIT bus.forwardFrameDataForLightOutput(frame);
        Q_EMIT bus.forwardActivePageIndex(3);
        // Ready once a page-3 request goes through.
        QVERIFY(QTest::qWaitFor([&] {
            Q_EMIT bus.forwardSendPortOut(kFirst, 1, 2, 0, 0, QByteArray(4, '\1'));
            QTest::qWait(20);
            return !ofKind(rec->calls(), {LightOutputRecorder::PortOut}).isEmpty();
        }, 5000));
        rec->clear();

        Q_EMIT bus.forwardActivePageIndex(2);
        QVERIFY(QTest::qWaitFor([&] {
            const QList<Call> calls = rec->calls();
            const auto stop = std::find_if(calls.cbegin(), calls.cend(),
                                           [](const Call &c) { return c.kind == LightOutputRecorder::Stop; });
            return stop != calls.cend() && calls.cend() - stop > 20;
        }, 10000));
        bus.shutdownLightOutput();

        const QList<Call> calls = rec->calls();
        const int stopAt = int(std::find_if(calls.cbegin(), calls.cend(),
                                            [](const Call &c) { return c.kind == LightOutputRecorder::Stop; })
                               - calls.cbegin());
        QCOMPARE(stopAt, 10);
        QCOMPARE(calls.at(stopAt).stopped, (QStringList{kFirst, kSecond}));
        const QList<Call> black = calls.mid(0, 10);
        const QByteArray zeros(512, '\0');
        for (int i = 0; i < 10; ++i) {
            const Call &call = black.at(i);
            QCOMPARE(call.data, zeros);
            if (i % 2 == 0) {
                QCOMPARE(call.kind, LightOutputRecorder::PortOutFrame);
                QCOMPARE(call.address, kFirst);
                QCOMPARE(call.port, 2);
            } else {
                QCOMPARE(call.kind, LightOutputRecorder::DmxFrame);
                QCOMPARE(call.address, kSecond);
                QCOMPARE(call.universe, LightControlTask::kAllUniverses);
            }
        }
        const QList<Call> after = calls.mid(stopAt + 1);
        for (const Call &call : after)
            QCOMPARE(call.data, frame);
        QList<Call> blackToFirst;
        QList<Call> framesToFirst;
        for (const Call &call : black) {
            if (call.address == kFirst)
                blackToFirst << call;
        }
        for (const Call &call : after) {
            if (call.address == kFirst)
                framesToFirst << call;
        }
        QCOMPARE(blackToFirst.size(), 5);
        QVERIFY(framesToFirst.size() >= 10);
        // One per tick of a 25 ms timer (timersRunAtTheirIntervals), never
        // sooner, however busy the machine.
        QVERIFY2(aheadOfTheTimerMs(blackToFirst, 25) <= 0, qPrintable(QString::number(aheadOfTheTimerMs(blackToFirst, 25))));
        QVERIFY2(aheadOfTheTimerMs(framesToFirst, 25) <= 0, qPrintable(QString::number(aheadOfTheTimerMs(framesToFirst, 25))));
    }

    // Switching output off sends one black frame at once to every current
    // interface; the frame timer drives the other four, then signalStop.
    void toggleOffSendsOneBlackFrameAtOnce()
    {
        const Interface v2 = ethernet(kFirst, LightControlTask::Vyrex_v2, 3);
        const Interface device = usb(kUsbSerial, 2);
        QVERIFY(readyOnPageThree({v2, device}));
        recorder->clear();
        task->handleToggleLightOutput(false);
        QList<Call> calls = recorder->calls();
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls.at(0).kind, LightOutputRecorder::PortOutFrame);
        QCOMPARE(calls.at(0).port, 3);
        QCOMPARE(calls.at(1).kind, LightOutputRecorder::UsbBuffer);
        QCOMPARE(calls.at(1).serialNumber, kUsbSerial);
        QCOMPARE(calls.at(1).port, 2);
        QCOMPARE(calls.at(1).data, QByteArray(512, '\0'));

        QTRY_VERIFY(!ofKind(recorder->calls(), {LightOutputRecorder::Stop}).isEmpty());
        calls = recorder->calls();
        QCOMPARE(calls.size(), 11);
        QCOMPARE(calls.last().stopped, (QStringList{kFirst, QString::number(kUsbSerial)}));
        // Output stays off: page-3 requests are dropped.
        QCOMPARE(sendAllRequests(kFirst, kUsbSerial), 0);
    }

    void pageThreeRequestsPassOnlyWhenAllowed_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<int>("sent");
        QTest::newRow("allowed") << "allowed" << 3;
        QTest::newRow("output off") << "output off" << 0;
        QTest::newRow("black-out running") << "black-out" << 0;
        QTest::newRow("identify-off running") << "identify-off" << 0;
        QTest::newRow("address not selected") << "not selected" << 0;
        QTest::newRow("address paused") << "paused" << 0;
    }
    void pageThreeRequestsPassOnlyWhenAllowed()
    {
        QFETCH(QString, condition);
        QFETCH(int, sent);
        QVERIFY(readyOnPageThree({ethernet(kFirst, LightControlTask::Vyrex_v2), usb(kUsbSerial, 2)}));
        QString address = kFirst;
        quint64 serial = kUsbSerial;
        if (condition == QLatin1String("output off")) {
            task->handleToggleLightOutput(false);
            QTRY_VERIFY(task->blackOutInterfaces().isEmpty() && task->blackFrameCounter() == 0);
        } else if (condition == QLatin1String("black-out")) {
            task->handleToggleLightOutput(false);
            task->handleToggleLightOutput(true);
            QCOMPARE(task->blackFrameCounter(), 1);
        } else if (condition == QLatin1String("identify-off")) {
            task->handleActivePageIndex(2);
            task->handleActivePageIndex(3);
            QVERIFY(task->isIdentifyOffTimerActive());
            QCOMPARE(task->blackFrameCounter(), 0);
        } else if (condition == QLatin1String("not selected")) {
            address = kSecond;
            serial = kUsbSerial + 1;
        } else if (condition == QLatin1String("paused")) {
            task->pause({kFirst, QString::number(kUsbSerial)});
        }
        recorder->clear();
        QCOMPARE(sendAllRequests(address, serial), sent);
        if (sent) {
            const QList<Call> calls = recorder->calls();
            QCOMPARE(calls.at(0).kind, LightOutputRecorder::DmxFrame);
            QCOMPARE(calls.at(0).universe, LightControlTask::kAllUniverses);
            QCOMPARE(calls.at(0).flags, quint8(0));
            QCOMPARE(calls.at(1).kind, LightOutputRecorder::PortOut);
            QCOMPARE(calls.at(1).universe, 9u);
            QCOMPARE(calls.at(1).port, 2);
            QCOMPARE(calls.at(1).flags, quint8(0x40));
            QCOMPARE(calls.at(2).kind, LightOutputRecorder::UsbPortData);
            QCOMPARE(calls.at(2).serialNumber, kUsbSerial);
            QCOMPARE(calls.at(2).port, 2);
        }
        if (condition == QLatin1String("paused")) {
            task->resume({kFirst, QString::number(kUsbSerial)});
            QCOMPARE(sendAllRequests(address, serial), 3);
        }
    }

    // Page-3 requests report the running output at most once a frame period
    // while the selection stays the same.
    void requestsReportStartOncePerFramePeriod()
    {
        QVERIFY(readyOnPageThree({ethernet(kFirst, LightControlTask::Vyrex_v2)}));
        QTest::qWait(LightControlTask::kRequestStartIntervalMs + 5);
        QSignalSpy started(task.get(), &LightControlTask::signalStart);
        for (int i = 0; i < 50; ++i)
            task->handleSendPortOut(kFirst, 1, 1, 0, 0, QByteArray(4, '\1'));
        QCOMPARE(recorder->count() >= 50, true);
        QVERIFY(started.count() >= 1);
        QVERIFY(started.count() < 50);
        QCOMPARE(started.at(0).at(1).toStringList(), QStringList{kFirst});
        const int before = int(started.count());
        QTest::qWait(LightControlTask::kRequestStartIntervalMs + 5);
        task->handleSendPortOut(kFirst, 1, 1, 0, 0, QByteArray(4, '\1'));
        QCOMPARE(int(started.count()), before + 1);
    }

    // Requested flags and the byte the port output carries.
    void wideFlagsAreSent_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("sent");
        QTest::newRow("one byte") << 0x1B << 0x1B;
        QTest::newRow("nine bits") << 0x1FF << 0xFF;
        QTest::newRow("sixteen bits") << 0xABCD << 0xCD;
        QTest::newRow("high byte only") << 0x0100 << 0x00;
    }

    // A supply keeps 16 bits of port flags: a request with flags above one
    // byte is sent with the byte a port output carries.
    void wideFlagsAreSent()
    {
        QFETCH(int, flags);
        QFETCH(int, sent);
        QVERIFY(readyOnPageThree({ethernet(kFirst, LightControlTask::Vyrex_v2)}));
        recorder->clear();
        const QByteArray data(3, '\1');
        task->handleSendPortOut(kFirst, 7, 2, ushort(flags), 0xFFF0, data);
        const QList<LightOutputRecorder::Call> calls = recorder->calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().kind, LightOutputRecorder::PortOut);
        QCOMPARE(calls.first().address, kFirst);
        QCOMPARE(calls.first().universe, 7u);
        QCOMPARE(calls.first().port, 2);
        QCOMPARE(int(calls.first().flags), sent);
        QCOMPARE(calls.first().startCode, quint16(0xFFF0));
        QCOMPARE(calls.first().data, data);
    }

    void broadcastAndSyncAreDropped()
    {
        QVERIFY(readyOnPageThree({ethernet(kFirst, LightControlTask::Vyrex_v2)}));
        recorder->clear();
        task->handleSendBroadcastDmxFrame(1, 0, 0, QByteArray(8, '\1'));
        task->handleSendBroadcastPortOut(1, 1, 0, 0, QByteArray(8, '\1'));
        task->handleSendPortOutSync();
        QCOMPARE(recorder->count(), 0);
    }

    void identifyStaggers_data()
    {
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<bool>("rdmFlag");
        QTest::addColumn<bool>("viaUsb");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QList<int>>("identified"); // fixture indexes, in order
        const int plain = DeviceDictionary::FIXTURE;
        const int rdm = DeviceDictionary::RDM_FIXTURE;
        // At most one message a tick; the counters of the fixtures after the
        // one switched on stand still for that tick, so each comes round
        // after three to five ticks.
        QTest::newRow("three plain fixtures, each again after a few ticks")
            << QList<int>{plain, plain, plain} << false << false << 9 << QList<int>{0, 1, 2, 0, 1, 0, 2};
        QTest::newRow("RDM fixture without the RDM flag: once")
            << QList<int>{rdm} << false << false << 5 << QList<int>{0};
        QTest::newRow("RDM fixture with the RDM flag: highlight each round")
            << QList<int>{rdm} << true << false << 3 << QList<int>{0, 0, 0};
        QTest::newRow("Wvk device repeats") << QList<int>{int(DeviceDictionary::WVK_DEVICE)} << false << false << 3
                                            << QList<int>{0, 0, 0};
        QTest::newRow("unknown kinds are skipped")
            << QList<int>{int(DeviceDictionary::UNKNOWN), plain} << false << false << 4 << QList<int>{1, 1};
        QTest::newRow("plain and RDM mixed")
            << QList<int>{plain, rdm} << false << false << 5 << QList<int>{0, 1, 0, 0};
        QTest::newRow("USB interface") << QList<int>{plain, plain} << false << true << 4 << QList<int>{0, 1, 0};
    }
    // One identify message per interface per tick, by the counter rules.
    void identifyStaggers()
    {
        QFETCH(QList<int>, types);
        QFETCH(bool, rdmFlag);
        QFETCH(bool, viaUsb);
        QFETCH(int, ticks);
        QFETCH(QList<int>, identified);
        QList<quint64> fixtures;
        for (int i = 0; i < types.size(); ++i) {
            fixtures << 0x5000 + quint64(i);
            recorder->setDeviceType(fixtures.last(), types.at(i));
        }
        const Interface target = viaUsb ? usb(kUsbSerial, 3) : ethernet(kFirst, LightControlTask::Vyrex_v2, 1, rdmFlag);
        identifyOnPageOne({target}, fixtures);
        QCOMPARE(task->frameTimerInterval(), LightControlTask::kIdentifyFrameIntervalMs);
        QSignalSpy started(task.get(), &LightControlTask::signalStart);
        for (int i = 0; i < ticks; ++i)
            invoke(task.get(), "sendEnableIdentifyLightOutput");
        QList<int> got;
        for (const Call &call : recorder->calls()) {
            QVERIFY(call.on);
            if (viaUsb) {
                QCOMPARE(call.kind, LightOutputRecorder::UsbIdentify);
                QCOMPARE(call.serialNumber, kUsbSerial);
                QCOMPARE(call.port, 3);
            } else {
                QCOMPARE(call.kind, LightOutputRecorder::Identify);
                QCOMPARE(call.address, kFirst);
                // The RDM flag goes unchanged into setIdentify.
                QCOMPARE(call.highlight, rdmFlag);
            }
            got << int(fixtures.indexOf(call.fixture));
        }
        QCOMPARE(got, identified);
        QCOMPARE(started.count(), ticks);
        QCOMPARE(started.at(0).at(0).value<LightControlTask::LightControlType>(), LightControlTask::IDENTIFY_LIGHT);
    }

    // Two interfaces: one message each per tick; a paused one is skipped.
    void identifyOnePerInterfacePerTick()
    {
        const QList<quint64> fixtures{0x6001, 0x6002, 0x6003};
        identifyOnPageOne({ethernet(kFirst, LightControlTask::Vyrex_v2), ethernet(kSecond, LightControlTask::Vyrex_v2)},
                          fixtures);
        invoke(task.get(), "sendEnableIdentifyLightOutput");
        QList<Call> calls = recorder->calls();
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls.at(0).address, kFirst);
        QCOMPARE(calls.at(1).address, kSecond);
        task->pause({kFirst});
        recorder->clear();
        invoke(task.get(), "sendEnableIdentifyLightOutput");
        calls = recorder->calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.at(0).address, kSecond);
    }

    // On the real timers, identify messages go out one per 250 ms tick.
    void identifyRunsOnTheTimer()
    {
        task->handleOutputInterfaceForLightOutput({ethernet(kFirst, LightControlTask::Vyrex_v2)});
        task->handleSelectedFixturesForLightOutput({0x7001, 0x7002, 0x7003});
        task->handleActivePageIndex(1);
        QTRY_VERIFY_WITH_TIMEOUT(recorder->count() >= 5, 10000);
        const QList<Call> calls = recorder->calls();
        QList<quint64> order;
        for (const Call &call : calls)
            order << call.fixture;
        QCOMPARE(order.mid(0, 4), (QList<quint64>{0x7001, 0x7002, 0x7003, 0x7001}));
        QVERIFY2(aheadOfTheTimerMs(calls, 250) <= 0, qPrintable(QString::number(aheadOfTheTimerMs(calls, 250))));
    }

    // On the real timers, leaving page 1 switches the identified fixtures off
    // one per 250 ms.
    void identifyOffRunsOnTheTimer()
    {
        task->handleOutputInterfaceForLightOutput({ethernet(kFirst, LightControlTask::Vyrex_v2)});
        task->handleSelectedFixturesForLightOutput({0x7101, 0x7102, 0x7103});
        task->handleActivePageIndex(1);
        QTRY_VERIFY_WITH_TIMEOUT(recorder->count() >= 3, 10000);
        task->handleActivePageIndex(0);
        QTRY_VERIFY_WITH_TIMEOUT(!task->isIdentifyOffTimerActive(), 10000);
        const QList<Call> off = [&] {
            QList<Call> result;
            for (const Call &call : recorder->calls()) {
                if (call.kind == LightOutputRecorder::Identify && !call.on)
                    result << call;
            }
            return result;
        }();
        QList<quint64> fixtures;
        for (const Call &call : off)
            fixtures << call.fixture;
        std::sort(fixtures.begin(), fixtures.end());
        QCOMPARE(fixtures, (QList<quint64>{0x7101, 0x7102, 0x7103}));
        QVERIFY2(aheadOfTheTimerMs(off, 250) <= 0, qPrintable(QString::number(aheadOfTheTimerMs(off, 250))));
    }

    // A deselected fixture is queued under the first selected address at the
    // next debounce and switched off one per identify-off tick.
    void deselectedFixturesSwitchOffOnePerTick()
    {
        const QList<quint64> fixtures{0x8001, 0x8002, 0x8003};
        identifyOnPageOne({ethernet(kFirst, LightControlTask::Vyrex_v2)}, fixtures);
        for (int i = 0; i < 3; ++i)
            invoke(task.get(), "sendEnableIdentifyLightOutput");
        task->handleSelectedFixturesForLightOutput({0x8001});
        invoke(task.get(), "debounceSelectedDevicesForLightOutput");
        QCOMPARE(task->identifyOffQueue().value(kFirst), (QList<quint64>{0x8002, 0x8003}));
        QCOMPARE(task->identifyCounter(0x8002), -1);

        recorder->clear();
        invoke(task.get(), "sendDisableIdentifyLightOutput");
        QList<Call> calls = recorder->calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.at(0).fixture, quint64(0x8002));
        QVERIFY(!calls.at(0).on);
        invoke(task.get(), "sendDisableIdentifyLightOutput");
        invoke(task.get(), "sendDisableIdentifyLightOutput");
        calls = recorder->calls();
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls.at(1).fixture, quint64(0x8003));
        QVERIFY(task->identifyOffQueue().isEmpty());

        // Leaving page 1 queues every identified fixture for identify-off;
        // the timer ticks every 250 ms.
        task->handleActivePageIndex(0);
        QCOMPARE(task->identifyOffQueue().value(kFirst), QList<quint64>{0x8001});
        const QList<QTimer *> timers = task->findChildren<QTimer *>();
        QCOMPARE(timers.size(), 3);
        QCOMPARE(timers.at(2)->interval(), LightControlTask::kIdentifyOffIntervalMs);
    }

    // A queued fixture whose interface is gone leaves the queue, so the
    // identify-off timer (which holds back all light output) comes to an end.
    void unreachableFixtureLeavesTheQueue()
    {
        QVERIFY(readyOnPageThree({ethernet(kFirst, LightControlTask::Vyrex_v2)}));
        task->handleDeselectedFixturesForLightOutput({{kSecond, {0x9001}}});
        task->handleActivePageIndex(2);
        task->handleActivePageIndex(3);
        QTRY_VERIFY_WITH_TIMEOUT(!task->isIdentifyOffTimerActive(), 5000);
        QVERIFY(task->identifyOffQueue().isEmpty());
    }

    // While the pending list is empty every debounce queues the current
    // interfaces for black-out again: each one is held once.
    void blackOutListHoldsEachInterfaceOnce()
    {
        identifyOnPageOne({ethernet(kFirst, LightControlTask::Vyrex_v2), ethernet(kSecond, LightControlTask::Vyrex_v1)},
                          {0xA001});
        task->handleOutputInterfaceForLightOutput({});
        for (int i = 0; i < 50; ++i)
            invoke(task.get(), "debounceSelectedDevicesForLightOutput");
        QCOMPARE(task->blackOutInterfaces().size(), 2);
        QCOMPARE(task->currentInterfaces().size(), 2);
    }

    // The timers run at their intervals: on page 2 the black-out and frame
    // timers every 25 ms, the identify-off timer every 250 ms; on page 1 the
    // frame timer every 250 ms. (The tests on the real timers check that
    // nothing comes sooner than these allow.)
    void timersRunAtTheirIntervals()
    {
        const auto intervals = [this] {
            QList<int> list;
            for (const QTimer *timer : task->findChildren<QTimer *>())
                list << timer->interval();
            std::sort(list.begin(), list.end());
            return list;
        };
        task->handleActivePageIndex(2);
        QCOMPARE(intervals(), (QList<int>{25, 25, 250}));
        task->handleActivePageIndex(1);
        QCOMPARE(task->frameTimerInterval(), 250);
        task->stopTimers();
    }

    // However often the page changes, one frame tick sends one frame per interface.
    void timerConnectionsAreMadeOnce()
    {
        const Interface target = ethernet(kFirst, LightControlTask::Vyrex_v2);
        QVERIFY(readyOnPageThree({target}));
        task->handleFrameDataForLightOutput(QByteArray(16, '\x22'));
        for (int page : {2, 3, 2, 1, 3, 2})
            task->handleActivePageIndex(page);
        QTRY_VERIFY_WITH_TIMEOUT(task->blackOutInterfaces().isEmpty() && task->isFrameTimerActive()
                                     && !task->isIdentifyOffTimerActive(), 5000);
        task->stopTimers();
        recorder->clear();
        QTimer *frameTimer = task->findChildren<QTimer *>().at(0);
        // The lab tests count this timer's time-outs, finding it by its name.
        QCOMPARE(task->findChild<QTimer *>(LightControlTask::kFrameTimerName), frameTimer);
        QCOMPARE(frameTimer->interval(), LightControlTask::kFrameIntervalMs);
        QVERIFY(QMetaObject::invokeMethod(frameTimer, "timeout", Qt::DirectConnection));
        QCOMPARE(recorder->count(), 1);
    }

    // A send that blocks (a stuck device) holds the shutdown for at most its
    // bound, and nothing more is sent once the blocked call returns.
    void shutdownWaitsAtMostItsBound()
    {
        auto blocking = std::make_shared<BlockingSender>();
        NetworkActivity bus;
        bus.setLightOutputSender(blocking);
        bus.addLightControlTask();
        Q_EMIT bus.forwardOutputInterfaceForLightOutput({ethernet(kFirst, LightControlTask::Vyrex_v2)});
        Q_EMIT bus.forwardFrameDataForLightOutput(QByteArray(8, '\1'));
        Q_EMIT bus.forwardActivePageIndex(2);
        QTRY_VERIFY_WITH_TIMEOUT(blocking->isBlocked(), 10000);
        QElapsedTimer clock;
        clock.start();
        bus.shutdownLightOutput();
        const qint64 waited = clock.elapsed();
        QVERIFY2(waited >= NetworkActivity::kLightShutdownWaitMs - 100, qPrintable(QString::number(waited)));
        QVERIFY2(waited < NetworkActivity::kLightShutdownWaitMs + 1000, qPrintable(QString::number(waited)));
        const int calls = blocking->count();
        blocking->release();
        QTRY_VERIFY_WITH_TIMEOUT(bus.lightControlThread()->isFinished(), 10000);
        QTest::qWait(100);
        QCOMPARE(blocking->count(), calls);
    }

    // After the shutdown nothing is sent, and the thread has finished.
    void shutdownStopsOutput()
    {
        NetworkActivity bus;
        bus.setLightOutputSender(recorder);
        bus.addLightControlTask();
        bus.addLightControlTask(); // a second call does nothing
        Q_EMIT bus.forwardOutputInterfaceForLightOutput({ethernet(kFirst, LightControlTask::Vyrex_v2)});
        Q_EMIT bus.forwardFrameDataForLightOutput(QByteArray(8, '\1'));
        Q_EMIT bus.forwardActivePageIndex(2);
        QTRY_VERIFY(recorder->count() > 3);
        QElapsedTimer clock;
        clock.start();
        bus.shutdownLightOutput();
        QVERIFY(clock.elapsed() < NetworkActivity::kLightShutdownWaitMs + 500);
        QVERIFY(bus.lightControlThread()->isFinished());
        const int sent = recorder->count();
        Q_EMIT bus.forwardActivePageIndex(3);
        bus.lightControlTask()->handleToggleLightOutput(false);
        QTest::qWait(100);
        QCOMPARE(recorder->count(), sent);
    }
};

QTEST_MAIN(TestLightControlTask)
#include "tst_lightcontroltask.moc"

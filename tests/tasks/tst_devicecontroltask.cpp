// The device-control task's reply handlers, log lines, status texts and
// pause/resume/cancel, with the handlers called as the connections call them.
#include "tasktestsupport.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

using Task = DeviceControlTask;

namespace {

// Builds a task with empty maps and lists, a zero numeric argument and the offline services, so no
// reply handler can reach a real device. Each call takes the next value of the shared task-id
// counter, so the order of construction decides the ids that later checks compute with
// getTaskId().
std::unique_ptr<Task> makeTask(Task::DeviceControlType controlType = Task::DISCOVER_AND_READ,
                               Task::DeviceType deviceType = Task::ALL)
{
    return std::make_unique<Task>(QHash<QString, QStringList>(), QString(), deviceType, controlType, QStringList(), 0,
                                  QHash<QString, QString>(), offlineServices());
}

// Calls the private reply slot by name, the way a connected engine signal would, with the sequence
// number fixed at 1. With Qt::QueuedConnection the slot runs in the task's own thread once that
// thread's event loop picks it up. A failing QVERIFY returns only from this helper, so the
// caller's later comparisons then report the failure.
void discoverLights(Task *task, const QString &ip, quint8 port, quint32 count, const QString &serial,
                    const QString &name = QStringLiteral("unknown"), quint32 location = 0,
                    Qt::ConnectionType type = Qt::DirectConnection)
{
    QVERIFY(QMetaObject::invokeMethod(task, "handleDiscoverLightsReply", type, Q_ARG(quint32, 1), Q_ARG(QString, ip),
                                      Q_ARG(quint8, port), Q_ARG(quint32, count), Q_ARG(QString, serial),
                                      Q_ARG(QString, name), Q_ARG(quint32, location)));
}

} // namespace

class TestDeviceControlTask : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Declared first: the counter is process-wide and starts at 0.
    void taskIdsCountFromOne()
    {
        // Qt Test runs private slots in declaration order, so no other task exists yet. The two
        // constructions therefore take ids 1 and 2, which means the counter is incremented before
        // its value is handed out.
        auto first = makeTask();
        auto second = makeTask();
        QCOMPARE(first->getTaskId(), 1);
        QCOMPARE(second->getTaskId(), 2);
    }

    // The names checked here are the spellings that appear inside the log lines tested below.
    void enumNamesAreTheLogNames()
    {
        QCOMPARE(Task::controlTypeName(Task::DISCOVER_AND_READ), QStringLiteral("DISCOVER_AND_READ"));
        QCOMPARE(Task::controlTypeName(Task::WRITE_DATASUPPLY_IPADDRESS), QStringLiteral("WRITE_DATASUPPLY_IPADDRESS"));
        QCOMPARE(Task::deviceTypeName(Task::USB_FIXTURE), QStringLiteral("USB_FIXTURE"));
        // The enums must be registered metatypes because QSignalSpy stores signal arguments as
        // QVariant. The later value<Task::DeviceControlType>() reads and any queued emission of
        // these signals depend on that registration.
        QVERIFY(QMetaType::fromType<Task::DeviceControlType>().isRegistered());
        QVERIFY(QMetaType::fromType<Task::DeviceType>().isRegistered());
    }

    void startLogsTheStartedLine()
    {
        // The helper can return null, so the QVERIFY guards the dereferences that follow. A fixed
        // id of 7 keeps the expected log text literal.
        auto task = taskWithId(7, Task::DISCOVER_AND_READ, Task::ALL);
        QVERIFY(task);
        QSignalSpy start(task.get(), &Task::signalStart);
        QSignalSpy log(task.get(), &Task::signalLog);
        QSignalSpy status(task.get(), &Task::signalTaskStatus);
        task->start();
        QCOMPARE(start.count(), 1);
        QCOMPARE(start.first().at(0).toInt(), 7);
        QCOMPARE(start.first().at(1).value<Task::DeviceControlType>(), Task::DISCOVER_AND_READ);
        QCOMPARE(start.first().at(2).value<Task::DeviceType>(), Task::ALL);
        // Ordinary lifecycle lines take the form "[APP-TASK] id, control name, device name"
        // followed by the event word.
        QCOMPARE(logLines(log), QStringList{QStringLiteral("[APP-TASK] 7, DISCOVER_AND_READ, ALL Started")});
        // The first status text reports the first phase of a discover-and-read task, not the word
        // "Started".
        QCOMPARE(statusTexts(status), QStringList{QStringLiteral("Discovering Ethernet Devices")});

        // The paused-for line: every address followed by one blank.
        log.clear();
        QSignalSpy confirm(task.get(), &Task::signalPauseConfirmation);
        // Pausing for a list of addresses sends both a log line and one pause confirmation that
        // carries the task id. Its line has an [INTERNAL] prefix, which the id-based pauseTask
        // line in a later test does not.
        task->pause({QStringLiteral("a"), QStringLiteral("b")});
        QCOMPARE(logLines(log),
                 QStringList{QStringLiteral("[INTERNAL][APP-TASK] 7, DISCOVER_AND_READ, ALL Paused for IP Addresses [ a b  ]")});
        QCOMPARE(confirm.count(), 1);
        QCOMPARE(confirm.first().at(0).toInt(), 7);

        log.clear();
        // With an empty list only the fixed blanks are left, which gives "[  ]".
        task->resume({});
        QCOMPARE(logLines(log),
                 QStringList{QStringLiteral("[INTERNAL][APP-TASK] 7, DISCOVER_AND_READ, ALL Resumed for IP Addresses [  ]")});

        // A completion carrying another task's id does nothing; its own ends it.
        QSignalSpy end(task.get(), &Task::signalEnd);
        log.clear();
        status.clear();
        // An id of 8 belongs to another task, and "x" is not a number at all. Neither may emit
        // signalEnd or write any log line.
        QVERIFY(QMetaObject::invokeMethod(task.get(), "handleScanComplete", Q_ARG(QString, QStringLiteral("8"))));
        QVERIFY(QMetaObject::invokeMethod(task.get(), "handleScanComplete", Q_ARG(QString, QStringLiteral("x"))));
        QCOMPARE(end.count(), 0);
        QVERIFY(log.isEmpty());
        // Only the task's own id ends it. That single call gives one signalEnd, one "Ended" log
        // line and one "Ended" status.
        QVERIFY(QMetaObject::invokeMethod(task.get(), "handleScanComplete", Q_ARG(QString, QStringLiteral("7"))));
        QCOMPARE(end.count(), 1);
        QCOMPARE(logLines(log), QStringList{QStringLiteral("[APP-TASK] 7, DISCOVER_AND_READ, ALL Ended")});
        QCOMPARE(statusTexts(status), QStringList{QStringLiteral("Ended")});
    }

    // With the placeholder serial "00000000", the expected uids for port 0 are 0x101, 0x102 and
    // 0x103, for port 1 they are 0x201 and 0x202, and for port 2 they start at 0x301. In these
    // rows the high byte is the port plus one and the low byte counts the lights from one.
    void lightsOfAPlaceholderReply_data()
    {
        QTest::addColumn<quint8>("port");
        QTest::addColumn<quint32>("count");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QList<quint64>>("uids");
        QTest::newRow("port 0") << quint8(0) << quint32(3) << QStringLiteral("00000000")
                                << QList<quint64>{257, 258, 259};
        QTest::newRow("port 1") << quint8(1) << quint32(2) << QStringLiteral("00000000") << QList<quint64>{513, 514};
        QTest::newRow("port 2") << quint8(2) << quint32(3) << QStringLiteral("00000000")
                                << QList<quint64>{769, 770, 771};
        // A readable serial is taken as hexadecimal, and every light in that reply shares it as
        // its uid. Serial "00A1B2C3" therefore gives 0xA1B2C3 three times, while the unreadable
        // "zz" gives 0.
        QTest::newRow("real serial") << quint8(0) << quint32(3) << QStringLiteral("00A1B2C3")
                                     << QList<quint64>{0xA1B2C3, 0xA1B2C3, 0xA1B2C3};
        QTest::newRow("unreadable serial") << quint8(0) << quint32(2) << QStringLiteral("zz") << QList<quint64>{0, 0};
        // A count of zero still sends the status text and the fixtures signal, only with an empty
        // list.
        QTest::newRow("none") << quint8(0) << quint32(0) << QStringLiteral("00000000") << QList<quint64>{};
    }
    void lightsOfAPlaceholderReply()
    {
        QFETCH(quint8, port);
        QFETCH(quint32, count);
        QFETCH(QString, serial);
        QFETCH(QList<quint64>, uids);
        auto task = makeTask();
        QStringList order;
        // The status texts and the fixtures signal are appended to one list so that their order
        // can be checked: the "Discovered Lights" text has to come before the lights.
        connect(task.get(), &Task::signalTaskStatus, this, [&](int, const QString &s) { order << s; });
        QList<Light *> lights;
        QString address;
        connect(task.get(), &Task::signalDiscoveredFixtures, this, [&](const QString &ip, const QList<Light *> &list) {
            order << QStringLiteral("fixtures");
            address = ip;
            lights = list;
        });
        discoverLights(task.get(), QStringLiteral("198.18.0.5"), port, count, serial, QStringLiteral("Linear"), 4);
        QCOMPARE(order, (QStringList{QStringLiteral("Discovered Lights"), QStringLiteral("fixtures")}));
        QCOMPARE(address, QStringLiteral("198.18.0.5"));
        QCOMPARE(lights.size(), uids.size());
        for (int i = 0; i < lights.size(); ++i) {
            QCOMPARE(lights[i]->getUid(), uids[i]);
            QCOMPARE(lights[i]->getSerialNumber(), uids[i]);
            // Each light takes three channels, so light i starts at channel 3*i. For example, the
            // third light starts at 6.
            QCOMPARE(lights[i]->getChannel(), 3 * i);
            QCOMPARE(lights[i]->getPortNumber(), port);
            QCOMPARE(lights[i]->getName(), QStringLiteral("Linear"));
            QCOMPARE(lights[i]->getLocationIndex(), 4);
            QCOMPARE(lights[i]->getLedChemistry(), 0);
            QVERIFY(!lights[i]->parent());
        }
        qDeleteAll(lights);
    }

    void aDamagedLightCountIsRefused()
    {
        auto task = makeTask();
        QSignalSpy fixtures(task.get(), &Task::signalDiscoveredFixtures);
        // A count of 0xFFFFFFFF is refused before any light is built. No fixtures signal is sent,
        // and nothing is allocated that the test would have to free.
        discoverLights(task.get(), QStringLiteral("198.18.0.5"), 0, 0xFFFFFFFFu, QStringLiteral("00000000"));
        QCOMPARE(fixtures.count(), 0);
    }

    // Objects made in the task thread reach the receiver owned by the main thread.
    void createdObjectsBelongToTheMainThread()
    {
        // The task runs its slots in a worker thread. The lights and the supply it creates there
        // have to be handed to the main thread, or the receiver there could not safely own or
        // delete them.
        auto task = makeTask();
        QThread thread;
        task->moveToThread(&thread);
        thread.start();
        QList<Light *> lights;
        DataSupply *supply = nullptr;
        connect(task.get(), &Task::signalDiscoveredFixtures, this,
                [&](const QString &, const QList<Light *> &list) { lights = list; });
        connect(task.get(), &Task::signalDiscoveredNVU, this, [&](DataSupply *s) { supply = s; });
        // The queued calls run the handlers in the worker thread, where the objects get created.
        discoverLights(task.get(), QStringLiteral("198.18.0.5"), 0, 2, QStringLiteral("00000000"),
                       QStringLiteral("unknown"), 0, Qt::QueuedConnection);
        QVERIFY(QMetaObject::invokeMethod(task.get(), "handleUSBDiscoverReply", Qt::QueuedConnection,
                                          Q_ARG(QString, QStringLiteral("Tessor 3")), Q_ARG(quint64, 0x1234)));
        // QTRY_COMPARE runs the event loop while it waits, which lets the queued cross-thread
        // signals reach the lambdas in this thread.
        QTRY_COMPARE(lights.size(), 2);
        QTRY_VERIFY(supply);
        for (Light *light : lights)
            QCOMPARE(light->thread(), QCoreApplication::instance()->thread());
        QCOMPARE(supply->thread(), QCoreApplication::instance()->thread());
        QCOMPARE(supply->getPortCount(), 2);
        // The worker thread is stopped and waited for before the task is moved back. The
        // unique_ptr then destroys the task in the test thread with no other thread still using
        // it.
        thread.quit();
        thread.wait();
        task->moveToThread(QThread::currentThread());
        qDeleteAll(lights);
        delete supply;
    }

    void networkSupplyFromADiscoverReply()
    {
        auto task = makeTask();
        DataSupply *supply = nullptr;
        connect(task.get(), &Task::signalDiscoveredNVU, this, [&](DataSupply *s) { supply = s; });
        // The arguments are, in order: sequence, IP, serial, MAC, two numeric strings, a version
        // string and a name. The checks below show "3" ending up as the version and "12" as the
        // universe.
        QVERIFY(QMetaObject::invokeMethod(
            task.get(), "handleDiscoverReply", Q_ARG(quint32, 3), Q_ARG(QString, QStringLiteral("198.18.0.7")),
            Q_ARG(QString, QStringLiteral("00001A2B")), Q_ARG(QString, QStringLiteral("00:11:22:33:44:55")),
            Q_ARG(QString, QStringLiteral("3")), Q_ARG(QString, QStringLiteral("12")),
            Q_ARG(QString, QStringLiteral("1.2.3")), Q_ARG(QString, QStringLiteral("Lobby"))));
        QVERIFY(supply);
        // A network supply from a discover reply gets mode 2, one port and the family "Unknown
        // Device". Its uid and its serial number are both the hex serial, so "00001A2B" becomes
        // 0x1A2B.
        QCOMPARE(supply->getMode(), 2);
        QCOMPARE(supply->getName(), QStringLiteral("Lobby"));
        QCOMPARE(supply->getFamily(), QStringLiteral("Unknown Device"));
        QCOMPARE(supply->getUid(), quint64(0x1A2B));
        QCOMPARE(supply->getSerialNumber(), quint64(0x1A2B));
        QCOMPARE(supply->getUniverse(), 12);
        QCOMPARE(supply->getIpAddress(), QStringLiteral("198.18.0.7"));
        QCOMPARE(supply->getPortCount(), 1);
        QCOMPARE(supply->getMacAddress(), QStringLiteral("00:11:22:33:44:55"));
        QCOMPARE(supply->getVersion(), quint16(3));
        QCOMPARE(supply->getVersionString(), QStringLiteral("1.2.3"));
        delete supply;
    }

    // The names are compared without regard to letter case, so the mixed-case second row still
    // matches a one-port name. Both listed and unlisted other names give two ports.
    void usbSupplyFromItsName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("ports");
        QTest::newRow("Dravik Pro") << QStringLiteral("Dravik Pro") << 1;
        QTest::newRow("any case") << QStringLiteral("bRIVO pLAYER") << 1;
        QTest::newRow("Tessor 3") << QStringLiteral("Tessor 3") << 2;
        QTest::newRow("other") << QStringLiteral("Widget") << 2;
    }
    void usbSupplyFromItsName()
    {
        QFETCH(QString, name);
        QFETCH(int, ports);
        // A USB supply takes both its name and its family from the reported name, and its uid from
        // the number passed in. It always gets mode 8, the network name "USB Devices" and the
        // "Port" property "1", whatever the name is.
        auto task = makeTask(Task::DISCOVER, Task::CONTROLLER);
        DataSupply *supply = nullptr;
        connect(task.get(), &Task::signalDiscoveredNVU, this, [&](DataSupply *s) { supply = s; });
        QVERIFY(QMetaObject::invokeMethod(task.get(), "handleUSBDiscoverReply", Q_ARG(QString, name),
                                          Q_ARG(quint64, 0xABCDEF)));
        QVERIFY(supply);
        QCOMPARE(supply->getMode(), 8);
        QCOMPARE(supply->getName(), name);
        QCOMPARE(supply->getFamily(), name);
        QCOMPARE(supply->getUid(), quint64(0xABCDEF));
        QCOMPARE(supply->getPortCount(), ports);
        QCOMPARE(supply->getNetworkName(), QStringLiteral("USB Devices"));
        QCOMPARE(supply->getProperty(QStringLiteral("Port")), QStringLiteral("1"));
        delete supply;
    }

    void usbFixturesBecomeLights()
    {
        auto task = makeTask(Task::DISCOVER, Task::USB_FIXTURE);
        QSignalSpy fixtures(task.get(), &Task::signalDiscoveredUSBFixtures);
        // Each uid in the list becomes one light on the given port. The first argument, 77, comes
        // back as the first argument of the signal.
        QVERIFY(QMetaObject::invokeMethod(task.get(), "handleUSBFixturesDiscovered", Q_ARG(quint64, 77),
                                          Q_ARG(quint8, 1), Q_ARG(QList<quint64>, (QList<quint64>{0x10, 0x20}))));
        QCOMPARE(fixtures.count(), 1);
        QCOMPARE(fixtures.first().at(0).value<quint64>(), quint64(77));
        // The lights are the third signal argument. They have no parent here either, so the test
        // deletes them.
        const auto lights = fixtures.first().at(2).value<QList<Light *>>();
        QCOMPARE(lights.size(), 2);
        QCOMPARE(lights[1]->getUid(), quint64(0x20));
        QCOMPARE(lights[1]->getPortNumber(), quint8(1));
        qDeleteAll(lights);
    }

    // When the property name is null or empty, the relayed reply carries the property address in
    // its place. That keeps the name slot of the signal from being empty.
    void readRepliesAreRelayed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("relayed");
        QTest::newRow("named") << QStringLiteral("Brightness") << QStringLiteral("Brightness");
        QTest::newRow("empty name") << QString() << QStringLiteral("0x0042");
        QTest::newRow("empty text") << QStringLiteral("") << QStringLiteral("0x0042");
    }
    void readRepliesAreRelayed()
    {
        QFETCH(QString, name);
        QFETCH(QString, relayed);
        auto task = makeTask();
        QSignalSpy reply(task.get(), &Task::signalReadReply);
        QVERIFY(QMetaObject::invokeMethod(task.get(), "handleReadReply", Q_ARG(quint32, 9),
                                          Q_ARG(QString, QStringLiteral("198.18.0.5")),
                                          Q_ARG(QString, QStringLiteral("00001A2B")), Q_ARG(QString, name),
                                          Q_ARG(QString, QStringLiteral("0x0042")), Q_ARG(QString, QStringLiteral("7"))));
        QCOMPARE(reply.count(), 1);
        // The sequence number is dropped. The signal carries the IP, the serial, the name (or the
        // address standing in for it) and the value.
        QCOMPARE(reply.first(), (QList<QVariant>{QStringLiteral("198.18.0.5"), QStringLiteral("00001A2B"), relayed,
                                                 QStringLiteral("7")}));
    }

    void aFailedReadIsLogged()
    {
        auto task = makeTask();
        QSignalSpy log(task.get(), &Task::signalLog);
        QSignalSpy end(task.get(), &Task::signalEnd);
        QVERIFY(QMetaObject::invokeMethod(task.get(), "handleReadFailed", Q_ARG(quint32, 12),
                                          Q_ARG(QString, QStringLiteral("198.18.0.5")),
                                          Q_ARG(QString, QStringLiteral("00001A2B")),
                                          Q_ARG(QString, QStringLiteral("Brightness")),
                                          Q_ARG(QString, QStringLiteral("0x0042")), Q_ARG(QString, QStringLiteral("1"))));
        // All six arguments appear in the error line in the order they were passed. A failed read
        // of one property does not end the task.
        QCOMPARE(logLines(log), QStringList{QStringLiteral("[ERROR] Property Read Failed. Seq: 12 IP Address: 198.18.0.5 "
                                                           "SN: 00001A2B Property Info: Brightness 0x0042 1")});
        QCOMPARE(end.count(), 0);
    }

    void metricsAndReadStartCarryTheTaskId()
    {
        auto task = makeTask(Task::READ, Task::NVU);
        QSignalSpy metrics(task.get(), &Task::signalMetrics);
        QSignalSpy readStart(task.get(), &Task::signalReadDevicesStart);
        QSignalSpy status(task.get(), &Task::signalTaskStatus);
        QSignalSpy log(task.get(), &Task::signalLog);
        QVERIFY(QMetaObject::invokeMethod(task.get(), "handleMetrics", Q_ARG(int, 4), Q_ARG(int, 3), Q_ARG(int, 20),
                                          Q_ARG(int, 10)));
        QVERIFY(QMetaObject::invokeMethod(task.get(), "handleReadDevicesStart"));
        QVERIFY(QMetaObject::invokeMethod(task.get(), "handleLog", Q_ARG(QString, QStringLiteral("engine line"))));
        // Before the four metric values are relayed, the task id is put in front of them, so that
        // a receiver watching several tasks can tell them apart.
        QCOMPARE(metrics.first(), (QList<QVariant>{task->getTaskId(), 4, 3, 20, 10}));
        QCOMPARE(readStart.first().at(0).toInt(), task->getTaskId());
        // The read-start handler sets the status text "Read". The engine's own log lines pass
        // through unchanged and get no task prefix.
        QCOMPARE(statusTexts(status), QStringList{QStringLiteral("Read")});
        QCOMPARE(logLines(log), QStringList{QStringLiteral("engine line")});
    }

    void aFailedScanEndsWithError()
    {
        auto task = makeTask(Task::READ, Task::FIXTURE);
        const QString id = QString::number(task->getTaskId());
        QSignalSpy log(task.get(), &Task::signalLog);
        QSignalSpy status(task.get(), &Task::signalTaskStatus);
        QSignalSpy end(task.get(), &Task::signalEnd);
        QVERIFY(QMetaObject::invokeMethod(task.get(), "handleScanFailed"));
        // When a scan fails, the task ends at once. Its end line gets an [ERROR] prefix and its
        // status becomes "Ended ERROR".
        QCOMPARE(logLines(log), QStringList{QStringLiteral("[ERROR][APP-TASK] %1, READ, FIXTURE Ended").arg(id)});
        QCOMPARE(statusTexts(status), QStringList{QStringLiteral("Ended ERROR")});
        QCOMPARE(end.count(), 1);
    }

    // A read whose device answered none of its requests ends as an error
    // and names that device; one reply (in another letter case) or a
    // failure at another address leaves the read a success.
    void aReadOfASilentDeviceEndsWithError_data()
    {
        QTest::addColumn<bool>("replied");
        QTest::addColumn<QString>("replyPropertyAddress");
        QTest::addColumn<QString>("failedAddress");
        QTest::addColumn<bool>("silent");
        const QString device = QStringLiteral("198.18.0.5");
        QTest::newRow("every request failed") << false << QString() << device << true;
        QTest::newRow("one reply") << true << QStringLiteral("66") << device << false;
        QTest::newRow("failure of another device") << false << QString() << QStringLiteral("198.18.0.6") << false;
        // A value the device description holds is given without asking the
        // device (no property address): it is no answer of the device.
        QTest::newRow("only a described value") << true << QString() << device << true;
    }

    // The task is given a single address that maps to serial "00001A2B". That address is the
    // device whose replies the read follows.
    void aReadOfASilentDeviceEndsWithError()
    {
        QFETCH(bool, replied);
        QFETCH(QString, replyPropertyAddress);
        QFETCH(QString, failedAddress);
        QFETCH(bool, silent);
        Task task({{QStringLiteral("198.18.0.5"), {QStringLiteral("00001A2B")}}}, QString(), Task::ALL, Task::READ,
                  {}, 0, {}, offlineServices());
        const QString id = QString::number(task.getTaskId());
        QSignalSpy log(&task, &Task::signalLog);
        QSignalSpy status(&task, &Task::signalTaskStatus);
        QSignalSpy noReply(&task, &Task::signalReadDeviceNoReply);
        // Two failed reads arrive at the row's address. The serial is given in a shorter lowercase
        // form, yet the no-reply line still shows the serial from the task's own map.
        for (int i = 0; i < 2; ++i) {
            QVERIFY(QMetaObject::invokeMethod(&task, "handleReadFailed", Q_ARG(quint32, quint32(i + 1)),
                                              Q_ARG(QString, failedAddress), Q_ARG(QString, QStringLiteral("1a2b")),
                                              Q_ARG(QString, QStringLiteral("Brightness")),
                                              Q_ARG(QString, QStringLiteral("0x0042")), Q_ARG(QString, QString())));
        }
        // A reply counts as an answer only when it has a property address. The row with an empty
        // address still ends silent, even though the serial differs only in letter case.
        if (replied) {
            QVERIFY(QMetaObject::invokeMethod(&task, "handleReadReply", Q_ARG(quint32, 3),
                                              Q_ARG(QString, QStringLiteral("198.18.0.5")),
                                              Q_ARG(QString, QStringLiteral("00001a2b")),
                                              Q_ARG(QString, QStringLiteral("Name")),
                                              Q_ARG(QString, replyPropertyAddress),
                                              Q_ARG(QString, QStringLiteral("Wall"))));
        }
        // The log is cleared so that only the lines written when the task ends are compared. The
        // failed-read error lines are left out of the comparison.
        log.clear();
        // Called without a task id, the completion ends this task and checks which devices never
        // answered.
        QVERIFY(QMetaObject::invokeMethod(&task, "handleScanComplete"));
        if (silent) {
            // The no-reply error line comes before the end line, and signalReadDeviceNoReply
            // carries the serial from the task's map as its first argument.
            QCOMPARE(logLines(log),
                     (QStringList{QStringLiteral("[ERROR] No Reply. IP Address: 198.18.0.5 SN: 00001A2B"),
                                  QStringLiteral("[ERROR][APP-TASK] %1, READ, ALL Ended").arg(id)}));
            QCOMPARE(statusTexts(status), QStringList{QStringLiteral("Ended ERROR")});
            QCOMPARE(noReply.count(), 1);
            QCOMPARE(noReply.first().first().toString(), QStringLiteral("00001A2B"));
        } else {
            QCOMPARE(logLines(log), QStringList{QStringLiteral("[APP-TASK] %1, READ, ALL Ended").arg(id)});
            QCOMPARE(statusTexts(status), QStringList{QStringLiteral("Ended")});
            QCOMPARE(noReply.count(), 0);
        }
    }

    void pauseResumeAndCancelByTaskId()
    {
        auto task = makeTask(Task::READ, Task::ALL);
        const int id = task->getTaskId();
        QSignalSpy log(task.get(), &Task::signalLog);
        QSignalSpy confirm(task.get(), &Task::signalPauseConfirmation);
        // Calls that carry another task's id leave the task untouched. They write no log line and
        // send no confirmation.
        task->pauseTask(id + 1);
        task->resumeTask(id + 1);
        task->cancelTask(id + 1);
        QVERIFY(log.isEmpty());
        QCOMPARE(confirm.count(), 0);
        task->pauseTask(id);
        task->resumeTask(id);
        task->cancelTask(id);
        const QString prefix = QStringLiteral("[APP-TASK] %1, READ, ALL ").arg(id);
        // The id-based calls log without the [INTERNAL] prefix and without an address list. Of the
        // three calls, only pausing sends a confirmation.
        QCOMPARE(logLines(log), (QStringList{prefix + "Paused", prefix + "Resumed", prefix + "Cancelled"}));
        QCOMPARE(confirm.count(), 1);
    }

    void pauseDoesNothingForOtherKinds_data()
    {
        QTest::addColumn<int>("kind");
        // For these control types, pausing, resuming and cancelling by address list or by id all
        // do nothing: no log line appears and no confirmation is sent.
        QTest::newRow("write") << int(Task::WRITE);
        QTest::newRow("name write") << int(Task::WRITE_DATASUPPLY_NAME);
        QTest::newRow("firmware") << int(Task::FIRMWARE_UPDATE);
    }
    void pauseDoesNothingForOtherKinds()
    {
        QFETCH(int, kind);
        // The int column is cast back to the enum. The data rows store the kind as an int.
        auto task = makeTask(Task::DeviceControlType(kind), Task::ALL);
        QSignalSpy log(task.get(), &Task::signalLog);
        QSignalSpy confirm(task.get(), &Task::signalPauseConfirmation);
        task->pause({QStringLiteral("a")});
        task->pauseTask(task->getTaskId());
        task->resumeTask(task->getTaskId());
        task->cancelTask(task->getTaskId());
        QVERIFY(log.isEmpty());
        QCOMPARE(confirm.count(), 0);
    }
};

// QTEST_GUILESS_MAIN creates the QCoreApplication. Its thread is the main thread that the
// cross-thread test compares against, and its event loop is what QTRY_COMPARE spins while waiting.
QTEST_GUILESS_MAIN(TestDeviceControlTask)
#include "tst_devicecontroltask.moc"

// The write and firmware-update jobs of the device-control task, over a
// recording write path and a scripted firmware engine; a network write
// aborted inside its pauses over the real write interface on a manual clock.
#include "abortingclock.h"
#include "recordingtransport.h"
#include "tasktestsupport.h"

#include "devicedictionary.h"
#include "jobabort.h"
#include "propertymapper.h"
#include "vyrexwriteinterface.h"

#include <QSettings>
#include <QTest>

using Task = DeviceControlTask;

namespace {

// Records how it was started; completes when the test says so.
class ScriptedFirmwareEngine : public VyrexFirmwareUpdateInterface
{
public:
    // One line per start call, in the text form the tests compare against.
    QStringList calls;
    // Counts abortFirmwareUpdate calls. The engine never reports on its own: the test emits its
    // signals.
    int aborts = 0;

    void startFirmwareUpdate(const QString &address, bool discoverTargets, const QString &fileName) override
    {
        calls << QStringLiteral("address %1 %2 %3").arg(address).arg(discoverTargets).arg(fileName);
    }
    void startFirmwareUpdate(const QString &address, const QStringList &serialNumbers, const QString &productCode,
                             const QString &fileName) override
    {
        // Serials are comma-joined inside brackets, e.g. "[00A1B2C3,00A1B2C4]".
        calls << QStringLiteral("list %1 [%2] %3 %4").arg(address, serialNumbers.join(','), productCode, fileName);
    }
    void startFirmwareUpdate(const QList<QPair<QString, QString>> &, const QString &) override
    {
        calls << QStringLiteral("pairs");
    }
    void abortFirmwareUpdate() override { ++aborts; }
};

// State shared by the service lambdas and the test: what was asked for and what to answer.
struct Recorder
{
    QStringList requests;
    // Only this exact text counts as success, as the propertyWrite rows show.
    QString writeResult = QStringLiteral("Completed");
    // Returned by accepted identity and IP writes; a refused one returns 0 and gets no change
    // signal.
    quint32 sequence = 5;
    QSet<QString> refused;
    QList<quint64> methodSerials;
    QStringList methodCodes;
    // The method the lookup reports; 3 is within the 1 to 4 that get an engine.
    int method = 3;
    QList<int> createdFor;
    // The latest engine made, null until createFirmwareEngine is called with a supported method.
    ScriptedFirmwareEngine *engine = nullptr;
};

DeviceControlServices recordingServices(Recorder *r)
{
    DeviceControlServices services = offlineServices();
    services.writeProperties = [r](const QHash<QString, QStringList> &devices, const QHash<QString, QString> &properties) {
        // Keys are sorted so the request text does not depend on QHash order.
        QStringList keys = devices.keys();
        keys.sort();
        QStringList props = properties.keys();
        props.sort();
        r->requests << QStringLiteral("write %1 %2").arg(keys.join(','), props.join(','));
        return r->writeResult;
    };
    // Makes one recording setter per kind; name and universe share it and differ only in the word
    // recorded.
    const auto value = [r](const QString &kind) {
        return [r, kind](const QString &address, const QString &v) -> quint32 {
            r->requests << QStringLiteral("%1 %2 %3").arg(kind, address, v);
            // Name and universe writes are refused by target address, IP writes below by the new
            // address.
            return r->refused.contains(address) ? 0 : r->sequence;
        };
    };
    services.setIdString = value(QStringLiteral("name"));
    services.setUniverse = value(QStringLiteral("universe"));
    services.setIpAddress = [r](const QString &target, const QString &newAddress, const QString &mac) -> quint32 {
        r->requests << QStringLiteral("ip %1 %2 %3").arg(target, newAddress, mac);
        return r->refused.contains(newAddress) ? 0 : r->sequence;
    };
    services.firmwareUpdateMethod = [r](quint64 serial, const QString &code) {
        r->methodSerials << serial;
        r->methodCodes << code;
        return r->method;
    };
    services.createFirmwareEngine = [r](int method) -> VyrexFirmwareUpdateInterface * {
        r->createdFor << method;
        // Only methods 1 to 4 get an engine; any other gives null.
        if (method < 1 || method > 4)
            return nullptr;
        r->engine = new ScriptedFirmwareEngine;
        return r->engine;
    };
    return services;
}

std::unique_ptr<Task> makeTask(Recorder *r, Task::DeviceControlType kind, Task::DeviceType device,
                               const QHash<QString, QStringList> &addresses,
                               const QHash<QString, QString> &properties = {}, const QString &text = QString(),
                               const QStringList &categories = {})
{
    // For firmware tasks, text carries the product code and categories the image file name, as the
    // firmware tests pass them.
    return std::make_unique<Task>(addresses, text, device, kind, categories, 0, properties, recordingServices(r));
}

QString line(Task *task, const QString &end)
{
    // The expected log line is "[APP-TASK] id, control name, device name " followed by end; the
    // space before end is part of the format.
    return QStringLiteral("[APP-TASK] %1, %2, %3 ")
               .arg(QString::number(task->getTaskId()), Task::controlTypeName(task->getDeviceControlType()),
                    Task::deviceTypeName(task->getDeviceType()))
        + end;
}

QString errorLine(Task *task)
{
    // An error line is the Ended line with "[ERROR]" in front.
    return QStringLiteral("[ERROR]") + line(task, QStringLiteral("Ended"));
}

} // namespace

class TestDeviceControlJobs : public QObject
{
    Q_OBJECT

private:
    // Lives for the whole test case, so every QSettings write lands in it.
    QTemporaryDir m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        // The organization and application names are set before the settings path is redirected,
        // so QSettings() resolves its file inside the temporary folder.
        QCoreApplication::setOrganizationName(QStringLiteral("SolvaneTest"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_devicecontroljobs"));
        usePrivateSettings(m_settings.path());
    }

    void propertyWrite_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("success");
        QTest::newRow("completed") << QStringLiteral("Completed") << true;
        QTest::newRow("incomplete") << QStringLiteral("Incomplete") << false;
        QTest::newRow("failed") << QStringLiteral("Failed with Error <Unable to enter advanced mode>") << false;
        // The match is case-sensitive: lower case fails.
        QTest::newRow("lower case") << QStringLiteral("completed") << false;
        // A failed write's text quotes the value it tried: a value holding
        // the word does not make it a success.
        QTest::newRow("failed value holds the word")
            << VyrexWriteInterface::kStatusWriteFailed.arg(QStringLiteral("198.18.0.5"), QStringLiteral("0000AA01"),
                                                           QStringLiteral("Location"), QStringLiteral("Completed hall"))
            << false;
        // A trailing space fails too, so success needs the whole text to be equal, not just to
        // start with the word.
        QTest::newRow("completed with more text") << QStringLiteral("Completed ") << false;
    }
    void propertyWrite()
    {
        QFETCH(QString, result);
        QFETCH(bool, success);
        Recorder r;
        r.writeResult = result;
        const QHash<QString, QStringList> addresses{{QStringLiteral("198.18.0.5"), {QStringLiteral("0000AA01"), QStringLiteral("0000AA02")}},
                                                    {QStringLiteral("198.18.0.6"), {QStringLiteral("0000BB01")}}};
        // Two addresses with three serials between them, one property.
        auto task = makeTask(&r, Task::WRITE, Task::ALL, addresses, {{QStringLiteral("Brightness"), QStringLiteral("50")}});
        QSignalSpy deviceEnd(task.get(), &Task::signalWriteDeviceEnd);
        QSignalSpy end(task.get(), &Task::signalEnd);
        QSignalSpy status(task.get(), &Task::signalTaskStatus);
        QSignalSpy log(task.get(), &Task::signalLog);
        task->start();
        // A single write request covers both addresses, sorted, and the one property.
        QCOMPARE(r.requests, QStringList{QStringLiteral("write 198.18.0.5,198.18.0.6 Brightness")});
        QCOMPARE(end.count(), 1);
        QCOMPARE(logLines(log), (QStringList{line(task.get(), QStringLiteral("Started")),
                                             success ? line(task.get(), QStringLiteral("Ended")) : errorLine(task.get())}));
        // One status for the whole task; any failure gives "Ended ERROR".
        QCOMPARE(statusTexts(status), QStringList{success ? QStringLiteral("Ended") : QStringLiteral("Ended ERROR")});
        QStringList ended;
        for (const auto &call : deviceEnd)
            ended << call.at(0).toString();
        ended.sort();
        // On success there is one device end per serial over all addresses, three here; on failure
        // none.
        QCOMPARE(ended, success ? (QStringList{QStringLiteral("0000AA01"), QStringLiteral("0000AA02"), QStringLiteral("0000BB01")})
                                : QStringList());
    }

    void aWriteWithoutItsServiceFails()
    {
        Recorder r;
        DeviceControlServices services = recordingServices(&r);
        // With no write service the task still ends, as an error, and reports no device.
        services.writeProperties = nullptr;
        Task task({{QStringLiteral("198.18.0.5"), {QStringLiteral("0000AA01")}}}, QString(), Task::NVU, Task::WRITE, {}, 0,
                  {{QStringLiteral("Brightness"), QStringLiteral("50")}}, services);
        QSignalSpy status(&task, &Task::signalTaskStatus);
        QSignalSpy deviceEnd(&task, &Task::signalWriteDeviceEnd);
        task.start();
        QCOMPARE(statusTexts(status), QStringList{QStringLiteral("Ended ERROR")});
        QCOMPARE(deviceEnd.count(), 0);
    }

    void identityWrites_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("request");
        QTest::newRow("name") << int(Task::WRITE_DATASUPPLY_NAME) << QStringLiteral("name");
        QTest::newRow("universe") << int(Task::WRITE_DATASUPPLY_UNIVERSE) << QStringLiteral("universe");
    }
    void identityWrites()
    {
        QFETCH(int, kind);
        QFETCH(QString, request);
        Recorder r;
        // Writes to this address return sequence 0, that is, refused.
        r.refused = {QStringLiteral("198.18.0.9")};
        const QHash<QString, QString> values{{QStringLiteral("198.18.0.5"), QStringLiteral("7")},
                                             {QStringLiteral("198.18.0.6"), QStringLiteral("8")},
                                             {QStringLiteral("198.18.0.9"), QStringLiteral("9")}};
        // For identity writes the properties map each supply address to its new value, and the
        // address map stays empty.
        auto task = makeTask(&r, Task::DeviceControlType(kind), Task::NVU, {}, values);
        QSignalSpy nameChanged(task.get(), &Task::signalDataSupplyNameChanged);
        QSignalSpy universeChanged(task.get(), &Task::signalDataSupplyUniverseChanged);
        QSignalSpy end(task.get(), &Task::signalEnd);
        QSignalSpy log(task.get(), &Task::signalLog);
        QSignalSpy status(task.get(), &Task::signalTaskStatus);
        task->start();
        QSignalSpy &changed = kind == Task::WRITE_DATASUPPLY_NAME ? nameChanged : universeChanged;
        // The other kind's change signal never fires.
        QCOMPARE((kind == Task::WRITE_DATASUPPLY_NAME ? universeChanged : nameChanged).count(), 0);
        QCOMPARE(r.requests.size(), 3);
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            QVERIFY(r.requests.contains(QStringLiteral("%1 %2 %3").arg(request, it.key(), it.value())));
        // Two sent, one refused: two change signals, but an end for every entry.
        QCOMPARE(changed.count(), 2);
        for (const auto &call : changed)
            QCOMPARE(call.at(1).toString(), values.value(call.at(0).toString()));
        QCOMPARE(end.count(), 3);
        // Every entry's status is "Ended", the refused one included; only the log marks the
        // failure.
        QCOMPARE(statusTexts(status), QStringList(3, QStringLiteral("Ended")));
        const QStringList lines = logLines(log);
        // Two plain Ended lines for the accepted writes and one error line for the refused one.
        QCOMPARE(lines.count(line(task.get(), QStringLiteral("Ended"))), 2);
        QCOMPARE(lines.count(errorLine(task.get())), 1);
    }

    void ipAddressWrite_data()
    {
        QTest::addColumn<bool>("limited");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("request");
        QTest::newRow("limited broadcast") << true << QStringLiteral("172.31.250.20$00:11:22:33:44:55")
                                           << QStringLiteral("ip 255.255.255.255 172.31.250.20 00:11:22:33:44:55");
        QTest::newRow("directed") << false << QStringLiteral("172.31.250.20$00:11:22:33:44:55")
                                  << QStringLiteral("ip 198.18.0.5 172.31.250.20 00:11:22:33:44:55");
        // Without a '$' the mac is empty, so the recorded request ends in a space.
        QTest::newRow("no mac") << true << QStringLiteral("172.31.250.20")
                                << QStringLiteral("ip 255.255.255.255 172.31.250.20 ");
    }
    void ipAddressWrite()
    {
        QFETCH(bool, limited);
        QFETCH(QString, value);
        QFETCH(QString, request);
        // The task reads this setting; it is removed at the end so that later tests see the
        // default.
        QSettings().setValue(QStringLiteral("network/limited_broadcast_mode"), limited);
        Recorder r;
        auto task = makeTask(&r, Task::WRITE_DATASUPPLY_IPADDRESS, Task::NVU, {}, {{QStringLiteral("198.18.0.5"), value}});
        QSignalSpy changed(task.get(), &Task::signalDataSupplyIPChanged);
        QSignalSpy end(task.get(), &Task::signalEnd);
        task->start();
        QCOMPARE(r.requests, QStringList{request});
        QCOMPARE(changed.count(), 1);
        // The change signal carries the old address and the new one, without the mac.
        QCOMPARE(changed.first(), (QList<QVariant>{QStringLiteral("198.18.0.5"), QStringLiteral("172.31.250.20")}));
        QCOMPARE(end.count(), 1);
        QSettings().remove(QStringLiteral("network/limited_broadcast_mode"));
    }

    void firmwareUpdateForm_data()
    {
        QTest::addColumn<QStringList>("serials");
        QTest::addColumn<QString>("call");
        QTest::addColumn<quint64>("dictionarySerial");
        // With one empty serial or none, the task takes the address form with discovery on and
        // looks the method up with serial 0.
        QTest::newRow("one empty serial") << QStringList{QString()}
                                          << QStringLiteral("address 198.18.0.5 1 image.hex") << quint64(0);
        QTest::newRow("no serial") << QStringList() << QStringLiteral("address 198.18.0.5 1 image.hex") << quint64(0);
        // With fixture serials it takes the list form and looks the method up once, with the first
        // serial read as hex: "00A1B2C3" gives 0xA1B2C3.
        QTest::newRow("fixtures") << QStringList{QStringLiteral("00A1B2C3"), QStringLiteral("00A1B2C4")}
                                  << QStringLiteral("list 198.18.0.5 [00A1B2C3,00A1B2C4] P.0102 image.hex")
                                  << quint64(0xA1B2C3);
    }
    void firmwareUpdateForm()
    {
        QFETCH(QStringList, serials);
        QFETCH(QString, call);
        QFETCH(quint64, dictionarySerial);
        Recorder r;
        auto task = makeTask(&r, Task::FIRMWARE_UPDATE, Task::NVU, {{QStringLiteral("198.18.0.5"), serials}}, {},
                             QStringLiteral("P.0102"), {QStringLiteral("image.hex")});
        QSignalSpy status(task.get(), &Task::signalFirmwareUpdateStatus);
        QSignalSpy state(task.get(), &Task::signalUpdateFirmwareState);
        QSignalSpy updateEnd(task.get(), &Task::signalUpdateEnd);
        QSignalSpy end(task.get(), &Task::signalEnd);
        task->start();
        QCOMPARE(r.methodSerials, QList<quint64>{dictionarySerial});
        QCOMPARE(r.methodCodes, QStringList{QStringLiteral("P.0102")});
        // The engine is made for the method the lookup returned.
        QCOMPARE(r.createdFor, QList<int>{3});
        QVERIFY(r.engine);
        QCOMPARE(r.engine->calls, QStringList{call});

        // The engine's reports pass through unchanged.
        Q_EMIT r.engine->signalFirmwareUpdateStatus(QStringLiteral("Status: Running, State: Send, Details - x"));
        Q_EMIT r.engine->signalUpdateFirmwareState(VyrexFirmwareUpdateInterface::FIRMWARE_UPDATE_STARTED,
                                                 {QStringLiteral("00A1B2C3")});
        QCOMPARE(status.count(), 1);
        QCOMPARE(state.count(), 1);
        QCOMPARE(state.first().at(1).toStringList(), QStringList{QStringLiteral("00A1B2C3")});
        // Cancelling aborts the engine once and does not itself emit an update end.
        task->handleCancelFirmwareUpdate();
        QCOMPARE(r.engine->aborts, 1);
        QCOMPARE(updateEnd.count(), 0);
    }

    void firmwareCompletion_data()
    {
        QTest::addColumn<bool>("success");
        QTest::newRow("updated") << true;
        QTest::newRow("failed") << false;
    }
    void firmwareCompletion()
    {
        QFETCH(bool, success);
        Recorder r;
        auto task = makeTask(&r, Task::FIRMWARE_UPDATE, Task::NVU, {{QStringLiteral("198.18.0.5"), {QString()}}}, {},
                             QStringLiteral("P.0102"), {QStringLiteral("image.hex")});
        QSignalSpy complete(task.get(), &Task::signalFirmwareUpdateComplete);
        QSignalSpy updateEnd(task.get(), &Task::signalUpdateEnd);
        QSignalSpy end(task.get(), &Task::signalEnd);
        QSignalSpy log(task.get(), &Task::signalLog);
        QSignalSpy status(task.get(), &Task::signalTaskStatus);
        task->start();
        // The completion is forwarded and the task emits signalUpdateEnd with its id and the
        // result, but never signalEnd.
        Q_EMIT r.engine->signalFirmwareUpdateComplete(success);
        QCOMPARE(complete.count(), 1);
        QCOMPARE(updateEnd.count(), 1);
        QCOMPARE(updateEnd.first(), (QList<QVariant>{task->getTaskId(), success}));
        QCOMPARE(end.count(), 0);
        // Success or failure shows only in the last log line; the status is "Ended" either way.
        QCOMPARE(logLines(log).last(), success ? line(task.get(), QStringLiteral("Ended")) : errorLine(task.get()));
        QCOMPARE(statusTexts(status), QStringList{QStringLiteral("Ended")});
    }

    void firmwareWithoutAnUpdateMethodFailsAtOnce_data()
    {
        QTest::addColumn<int>("method");
        // Both 0 and 9 lie outside the 1 to 4 that get an engine.
        QTest::newRow("none") << 0;
        QTest::newRow("outside the table") << 9;
    }
    void firmwareWithoutAnUpdateMethodFailsAtOnce()
    {
        QFETCH(int, method);
        Recorder r;
        r.method = method;
        auto task = makeTask(&r, Task::FIRMWARE_UPDATE, Task::NVU, {{QStringLiteral("198.18.0.5"), {QStringLiteral("00A1B2C3")}}},
                             {}, QStringLiteral("P.0102"), {QStringLiteral("image.hex")});
        QSignalSpy status(task.get(), &Task::signalFirmwareUpdateStatus);
        QSignalSpy updateEnd(task.get(), &Task::signalUpdateEnd);
        QSignalSpy log(task.get(), &Task::signalLog);
        // The warning must appear during start(), or the test fails.
        QTest::ignoreMessage(QtWarningMsg, "Unsupported type.");
        task->start();
        // Within the same turn of the event loop: no waiting.
        QVERIFY(!r.engine);
        QCOMPARE(status.count(), 1);
        // The failure text is passed on as the status.
        QCOMPARE(status.first().at(0).toString(), QStringLiteral("Unsupported type."));
        QCOMPARE(updateEnd.count(), 1);
        QCOMPARE(updateEnd.first(), (QList<QVariant>{task->getTaskId(), false}));
        QCOMPARE(logLines(log).last(), errorLine(task.get()));
        task->handleCancelFirmwareUpdate(); // no engine: nothing happens
    }

    // The quit aborts a write to three RDM fixtures 400 ms into the first
    // fixture's 1000 ms pause: the task ends within one slice of the pause,
    // writes no other fixture and reports the write as failed.
    void networkWriteAbortedInItsPauseEndsAtOnceAsAnError()
    {
        Q_INIT_RESOURCE(writeinterface);
        DeviceDictionary dictionary(QStringLiteral(":/writeinterfacetest/DeviceConfigFiles"));
        PropertyMapper mapper(QStringLiteral(":/writeinterfacetest/PropertyMap/PropertyMap.json"),
                              QStringLiteral(":/writeinterfacetest/PropertyMap/KRDMPropertyMap.json"));
        // On the manual clock the abort comes 400 ms in, inside the first fixture's 1000 ms pause.
        constexpr qint64 kAbortAtMs = 400;
        Task *running = nullptr;
        // When the clock reaches 400 ms it calls abortJob on the running task; running is set once
        // the task exists, before start().
        AbortingClock clock(kAbortAtMs, [&running] { running->abortJob(); });
        RecordingTransport sent(&clock);
        // The transport records datagrams against the manual clock instead of sending them.
        VyrexWriteInterface write(nullptr, &dictionary, &mapper, &sent);
        write.setClock(&clock);
        DeviceControlServices services = offlineServices();
        services.writeProperties = [&write](const QHash<QString, QStringList> &devices,
                                            const QHash<QString, QString> &properties) {
            return write.writeProperties(devices, properties);
        };
        const QStringList fixtures{QStringLiteral("7A5140000001"), QStringLiteral("7A5140000002"),
                                   QStringLiteral("7A5140000003")};
        Task task({{QStringLiteral("198.18.0.5"), fixtures}}, QString(), Task::ALL, Task::WRITE, {}, 0,
                  {{QStringLiteral("Dimming Curve"), QStringLiteral("Tungsten")}}, services);
        running = &task;
        QSignalSpy deviceEnd(&task, &Task::signalWriteDeviceEnd);
        QSignalSpy end(&task, &Task::signalEnd);
        QSignalSpy status(&task, &Task::signalTaskStatus);
        QSignalSpy log(&task, &Task::signalLog);

        task.start();

        QCOMPARE(end.count(), 1);
        // The end came no later than one poll slice after the abort.
        QVERIFY2(clock.now() <= kAbortAtMs + JobAbort::kPollMs, qPrintable(QString::number(clock.now())));
        // Only the first fixture's datagram went out.
        QCOMPARE(sent.datagrams().size(), 1);
        QCOMPARE(statusTexts(status), QStringList{QStringLiteral("Ended ERROR")});
        QCOMPARE(logLines(log), (QStringList{line(&task, QStringLiteral("Started")), errorLine(&task)}));
        // An aborted write reports no device as ended.
        QCOMPARE(deviceEnd.count(), 0);
    }

    void dmxAddressWriteEndsAtOnce()
    {
        Recorder r;
        // With no addresses the DMX address write logs Started and Ended and calls no service.
        auto task = makeTask(&r, Task::WRITE_DMX_ADDRESS, Task::FIXTURE, {});
        QSignalSpy end(task.get(), &Task::signalEnd);
        QSignalSpy log(task.get(), &Task::signalLog);
        task->start();
        QCOMPARE(end.count(), 1);
        QCOMPARE(logLines(log), (QStringList{line(task.get(), QStringLiteral("Started")),
                                             line(task.get(), QStringLiteral("Ended"))}));
        QVERIFY(r.requests.isEmpty());
    }
};

// Builds a main with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestDeviceControlJobs)
#include "tst_devicecontroljobs.moc"

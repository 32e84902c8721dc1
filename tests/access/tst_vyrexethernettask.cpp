/*
 * Drives VyrexEthernetTask, which reads device properties for one address through a
 * FakeScanReadAccess, and checks the requests it sends and the signals it emits. Each test scripts
 * the fake with names per serial and category and picks how requests are answered: Synchronous
 * inside the request, Deferred from the event loop, or Manual through answer(i) or hand-emitted
 * replies. init makes a fresh fake before every test, while one PropertyMapper loaded in
 * initTestCase is shared by all. Tasks are built by makeTask and started with start(); pause,
 * resume, cancel and setClock act on them from outside.
 */
#include "deviceclock.h"
#include "fakescanreadaccess.h"
#include "manualclock.h"
#include "propertymapper.h"
#include "vyrexethernettask.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>

// The Ethernet device reader against a scripted read interface: queue order,
// one request at a time, extra lists, matching of replies and failures,
// pause, resume and cancel, and the reader on its own thread.

namespace {
const QString kAddress = QStringLiteral("198.18.0.2");
const QString kSupply = QStringLiteral("00100001");
const QString kLight = QStringLiteral("0A000001");
constexpr int kWaitMs = 5000;

// Flattens the fake's recorded requests into "serial/name" strings in send order, so a whole
// sequence can be compared in one QCOMPARE.
QStringList requestedNames(const FakeScanReadAccess &access)
{
    QStringList names;
    for (const auto &request : access.requests())
        names << request.serial + QLatin1Char('/') + request.name;
    return names;
}

// Collects argument 0 of each emission a spy caught, for example the serial of each
// signalReadDeviceEnd or the address of each signalEnd.
QStringList firstArguments(const QSignalSpy &spy)
{
    QStringList values;
    for (const QList<QVariant> &arguments : spy)
        values << arguments.at(0).toString();
    return values;
}
} // namespace

class tst_VyrexEthernetTask : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void readsCategoryMajorAndEndsEachDevice();
    void requestsSharedPropertyOnce();
    void appendsExtraListsOnDeviceInfo();
    void endsAtOnceWithNothingToRead_data();
    void endsAtOnceWithNothingToRead();
    void reportsMetrics();
    void takesReplyByNameInAnyCase();
    void ignoresRepliesOfOtherRequests_data();
    void ignoresRepliesOfOtherRequests();
    void logsFailureOfCurrentRequestAndMovesOn();
    void takesReplyBySerialValue_data();
    void takesReplyBySerialValue();
    void unansweredRequestEndsWithinItsBound();
    void skipsUnsendableRequestSilently();
    void pauseHoldsNextRequestUntilResume();
    void pauseOfAnotherAddressIsIgnored();
    void valueReadByOthersIsNotRequestedAgain();
    void cancelEndsReaderAndCurrentDevice();
    void readsOnItsOwnThreadOneRequestAtATime_data();
    void readsOnItsOwnThreadOneRequestAtATime();
    void answerBoundFollowsTheClock_data();
    void answerBoundFollowsTheClock();

private:
    std::unique_ptr<VyrexEthernetTask> makeTask(const QStringList &serials,
                                                const QStringList &categories);

    // Created once and reused by every test. m_access below is replaced in init, so no test sees
    // requests left by another.
    std::unique_ptr<PropertyMapper> m_mapper;
    std::unique_ptr<FakeScanReadAccess> m_access;
};

void tst_VyrexEthernetTask::initTestCase()
{
    m_mapper = std::make_unique<PropertyMapper>(
        QStringLiteral(":/scanenginetest/PropertyMap/PropertyMap.json"),
        QStringLiteral(":/scanenginetest/PropertyMap/KRDMPropertyMap.json"));
    // Guards the resource map, because appendsExtraListsOnDeviceInfo relies on "Extra Beta"
    // belonging to both output and settings.
    QCOMPARE(m_mapper->getCategory(QStringLiteral("Extra Beta")),
             QStringList({QStringLiteral("output"), QStringLiteral("settings")}));
}

void tst_VyrexEthernetTask::init()
{
    m_access = std::make_unique<FakeScanReadAccess>();
}

std::unique_ptr<VyrexEthernetTask> tst_VyrexEthernetTask::makeTask(const QStringList &serials,
                                                                   const QStringList &categories)
{
    // Every task reads kAddress, and the last argument is 0 in all tests.
    return std::make_unique<VyrexEthernetTask>(m_access.get(), m_mapper.get(), kAddress, serials,
                                               categories, 0);
}

void tst_VyrexEthernetTask::readsCategoryMajorAndEndsEachDevice()
{
    m_access->setReadAnswer(FakeScanReadAccess::ReadAnswer::Synchronous);
    m_access->setNames(kSupply, "output", {"Level"});
    m_access->setNames(kLight, "output", {"Red", "Green"});
    m_access->setNames(kSupply, "settings", {"Device Name"});
    m_access->setNames(kLight, "settings", {"DMX Address"});
    auto task = makeTask({kSupply, kLight}, {"output", "settings"});
    // Five properties: one plus two names in output, and one plus one in settings.
    QCOMPARE(task->getTotalProperties(), 5);
    QSignalSpy deviceEnds(task.get(), &VyrexEthernetTask::signalReadDeviceEnd);
    QSignalSpy ends(task.get(), &VyrexEthernetTask::signalEnd);
    QSignalSpy logs(task.get(), &VyrexEthernetTask::signalLog);

    task->start();
    QVERIFY(ends.wait(kWaitMs));

    // The order is category-major: every device's output names are sent before any settings name.
    QCOMPARE(requestedNames(*m_access),
             QStringList({"00100001/Level", "0A000001/Red", "0A000001/Green",
                          "00100001/Device Name", "0A000001/DMX Address"}));
    // Each device ends once, after its last list is read, so the supply ends before the light
    // here.
    QCOMPARE(firstArguments(deviceEnds), QStringList({kSupply, kLight}));
    QCOMPARE(firstArguments(ends), QStringList({kAddress}));
    const auto first = m_access->requests().constFirst();
    // The log line joins sequence number, address, serial, name and value. The fake's synchronous
    // answer value reads "value of <serial> <name>".
    QCOMPARE(logs.at(0).at(0).toString(),
             QStringLiteral("[NW-PKT] %1, Read, 198.18.0.2, 00100001, Level: value of 00100001 Level")
                 .arg(first.sequenceNumber));
    QCOMPARE(logs.size(), 5);
    // The fake records the largest number of requests pending for one address at any moment. A
    // value of 1 means the task waits for each answer before sending the next.
    QCOMPARE(m_access->maxOutstandingPerAddress(), 1);
}

void tst_VyrexEthernetTask::requestsSharedPropertyOnce()
{
    m_access->setReadAnswer(FakeScanReadAccess::ReadAnswer::Deferred);
    m_access->setNames(kSupply, "address", {"DMX Address"});
    m_access->setNames(kSupply, "settings", {"DMX Address", "Device Name"});
    auto task = makeTask({kSupply}, {"address", "settings"});
    // The total of three counts DMX Address in both lists, although only two requests go out.
    QCOMPARE(task->getTotalProperties(), 3);
    QSignalSpy ends(task.get(), &VyrexEthernetTask::signalEnd);

    task->start();
    QVERIFY(ends.wait(kWaitMs));

    // DMX Address is requested once, and its reply also serves the settings list.
    QCOMPARE(requestedNames(*m_access), QStringList({"00100001/DMX Address", "00100001/Device Name"}));
}

// "Device Info" of the supply appends one list per category after every
// regular list, names in descending order, names of unread categories dropped.
void tst_VyrexEthernetTask::appendsExtraListsOnDeviceInfo()
{
    m_access->setReadAnswer(FakeScanReadAccess::ReadAnswer::Deferred);
    m_access->setNames(kSupply, "output", {"Device Info"});
    m_access->setNames(kLight, "output", {"Red"});
    m_access->setNames(kSupply, "settings", {});
    m_access->setNames(kLight, "settings", {"DMX Address"});
    m_access->setVariantNames(kSupply, {"Extra Gamma", "Extra Other", "Extra Alpha", "Extra Beta"});
    auto task = makeTask({kSupply, kLight}, {"output", "settings"});
    QSignalSpy deviceEnds(task.get(), &VyrexEthernetTask::signalReadDeviceEnd);
    QSignalSpy ends(task.get(), &VyrexEthernetTask::signalEnd);

    task->start();
    QVERIFY(ends.wait(kWaitMs));

    // The light ends before the supply because the supply's extra lists are still queued after
    // every regular list.
    QCOMPARE(requestedNames(*m_access),
             QStringList({"00100001/Device Info", "0A000001/Red", "0A000001/DMX Address",
                          "00100001/Extra Gamma", "00100001/Extra Beta", "00100001/Extra Alpha"}));
    // Extra Beta belongs to "settings" too; its reply took it off that list.
    QCOMPARE(firstArguments(deviceEnds), QStringList({kLight, kSupply}));
}

void tst_VyrexEthernetTask::endsAtOnceWithNothingToRead_data()
{
    QTest::addColumn<QStringList>("serials");
    QTest::addColumn<QStringList>("categories");
    // An empty list on either side leaves nothing to read.
    QTest::newRow("no serial numbers") << QStringList() << QStringList({"output"});
    QTest::newRow("no categories") << QStringList({kSupply}) << QStringList();
}

void tst_VyrexEthernetTask::endsAtOnceWithNothingToRead()
{
    QFETCH(QStringList, serials);
    QFETCH(QStringList, categories);
    auto task = makeTask(serials, categories);
    QSignalSpy deviceEnds(task.get(), &VyrexEthernetTask::signalReadDeviceEnd);
    QSignalSpy ends(task.get(), &VyrexEthernetTask::signalEnd);

    task->start();

    // No wait is needed here: with nothing to read, signalEnd is emitted inside start itself, with
    // no device end and no request.
    QCOMPARE(firstArguments(ends), QStringList({kAddress}));
    QCOMPARE(deviceEnds.size(), 0);
    QCOMPARE(m_access->requests().size(), 0);
}

void tst_VyrexEthernetTask::reportsMetrics()
{
    m_access->setReadAnswer(FakeScanReadAccess::ReadAnswer::Manual);
    auto task = makeTask({kSupply, kLight}, {"output", "settings"}); // 2 names per list
    QSignalSpy metrics(task.get(), &VyrexEthernetTask::signalMetrics);

    task->start();
    // Three lists queued behind the current one: 1 device (3 / 2 categories),
    // 2 names of the current list plus 6 queued.
    QCOMPARE(metrics.size(), 1);
    // The arguments are address, device count and name count.
    QCOMPARE(metrics.at(0), QVariantList({kAddress, 1, 8}));
    // answer(0) answers the first recorded request, and metrics.wait waits for the emission that
    // follows.
    m_access->answer(0);
    QVERIFY(metrics.wait(kWaitMs));
    // After one answer the current list has one name left, so the name count drops from 8 to 7
    // while the device count stays 1.
    QCOMPARE(metrics.last(), QVariantList({kAddress, 1, 7}));
}

void tst_VyrexEthernetTask::takesReplyByNameInAnyCase()
{
    m_access->setReadAnswer(FakeScanReadAccess::ReadAnswer::Manual);
    m_access->setNames(kLight, "output", {"Red", "Green"});
    auto task = makeTask({kLight}, {"output"});
    QSignalSpy logs(task.get(), &VyrexEthernetTask::signalLog);
    task->start();
    QCOMPARE(m_access->requests().size(), 1);

    // Sequence 77 matches no request, and serial and name differ in letter case, yet the reply is
    // taken. The log echoes the reply's own text and sequence number.
    Q_EMIT m_access->signalReadReply(77, kAddress, "0a000001", "RED", "", "12");

    QTRY_COMPARE_WITH_TIMEOUT(m_access->requests().size(), 2, kWaitMs);
    QCOMPARE(logs.at(0).at(0).toString(),
             QStringLiteral("[NW-PKT] 77, Read, 198.18.0.2, 0a000001, RED: 12"));
    QCOMPARE(m_access->requests().at(1).name, QStringLiteral("Green"));
}

void tst_VyrexEthernetTask::ignoresRepliesOfOtherRequests_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("name");
    // Each row differs from the outstanding request (kAddress, kLight, Red) in exactly one of
    // address, serial or name.
    QTest::newRow("another address") << "198.18.0.3" << kLight << "Red";
    QTest::newRow("another device") << kAddress << "0A000002" << "Red";
    QTest::newRow("another property") << kAddress << kLight << "Blue";
}

void tst_VyrexEthernetTask::ignoresRepliesOfOtherRequests()
{
    QFETCH(QString, address);
    QFETCH(QString, serial);
    QFETCH(QString, name);
    m_access->setReadAnswer(FakeScanReadAccess::ReadAnswer::Manual);
    m_access->setNames(kLight, "output", {"Red", "Green"});
    auto task = makeTask({kLight}, {"output"});
    QSignalSpy logs(task.get(), &VyrexEthernetTask::signalLog);
    task->start();
    const quint32 sequence = m_access->requests().constFirst().sequenceNumber;

    // A reply and a failure are both sent with a sequence number that is not the request's.
    // Neither may be logged or cause the next request.
    Q_EMIT m_access->signalReadReply(sequence + 1, address, serial, name, "", "1");
    Q_EMIT m_access->signalReadFailed(sequence + 1, address, serial, name, "", "");
    // processEvents delivers the queued answers before the counts are checked.
    QCoreApplication::processEvents();

    QCOMPARE(m_access->requests().size(), 1);
    QCOMPARE(logs.size(), 0);
}

void tst_VyrexEthernetTask::logsFailureOfCurrentRequestAndMovesOn()
{
    m_access->setReadAnswer(FakeScanReadAccess::ReadAnswer::Manual);
    m_access->setNames(kLight, "output", {"Red", "Green"});
    auto task = makeTask({kLight}, {"output"});
    QSignalSpy logs(task.get(), &VyrexEthernetTask::signalLog);
    task->start();
    const quint32 sequence = m_access->requests().constFirst().sequenceNumber;

    // The failure matches the outstanding request. It is logged with an [ERROR] prefix and its
    // text, and Green is requested next.
    Q_EMIT m_access->signalReadFailed(sequence, kAddress, kLight, "Red", "", "timeout");

    QTRY_COMPARE_WITH_TIMEOUT(m_access->requests().size(), 2, kWaitMs);
    QCOMPARE(logs.at(0).at(0).toString(),
             QStringLiteral("[ERROR][NW-PKT] %1, Read, 198.18.0.2, 0A000001, Red: timeout").arg(sequence));
}

// A chained read is answered under the chain's last sequence number, so the
// reply is matched by address, serial and name; the serial in the reply may
// be written in another form than the one requested.
void tst_VyrexEthernetTask::takesReplyBySerialValue_data()
{
    QTest::addColumn<QString>("requested");
    QTest::addColumn<QString>("replied");
    // Serials compare as values: leading zeros, letter case and a colon inside the 48-bit form are
    // ignored.
    QTest::newRow("leading zeros requested") << "000E0001" << "E0001";
    QTest::newRow("leading zeros replied") << "E0001" << "000E0001";
    QTest::newRow("letter case") << "000E0001" << "e0001";
    QTest::newRow("48-bit colon form requested") << "7A51:30000011" << "7A5130000011";
    QTest::newRow("48-bit colon form replied") << "7A5130000011" << "7a51:30000011";
}

void tst_VyrexEthernetTask::takesReplyBySerialValue()
{
    QFETCH(QString, requested);
    QFETCH(QString, replied);
    m_access->setReadAnswer(FakeScanReadAccess::ReadAnswer::Manual);
    // Names are registered under the requested form, so only the reply uses the other form.
    m_access->setNames(requested, "output", {"DMX Address", "Red"});
    auto task = makeTask({requested}, {"output"});
    QSignalSpy failures(task.get(), &VyrexEthernetTask::signalReadFailed);
    task->start();
    const quint32 sequence = m_access->requests().constFirst().sequenceNumber;

    // sequence + 5 is not the request's number, so only address, serial value and name can make
    // this reply match.
    Q_EMIT m_access->signalReadReply(sequence + 5, kAddress, replied, "DMX Address", "", "12");

    QTRY_COMPARE_WITH_TIMEOUT(m_access->requests().size(), 2, kWaitMs);
    QCOMPARE(m_access->requests().at(1).name, QStringLiteral("Red"));
    // A matched reply must not raise signalReadFailed.
    QCOMPARE(failures.size(), 0);
}

// A read the interface accepted but never answers (no answer path, or an
// answer that matched nothing) ends after the interface's schedule plus the
// margin with the failure line; the reader goes on and ends.
void tst_VyrexEthernetTask::unansweredRequestEndsWithinItsBound()
{
    m_access->setReadAnswer(FakeScanReadAccess::ReadAnswer::Manual);
    // The short schedule keeps the real-clock wait brief. The bound is this schedule plus
    // kAnswerMarginMs.
    m_access->setReadScheduleMs(20);
    m_access->setNames(kSupply, "output", {"Level", "Mode"});
    auto task = makeTask({kSupply}, {"output"});
    QSignalSpy logs(task.get(), &VyrexEthernetTask::signalLog);
    QSignalSpy failures(task.get(), &VyrexEthernetTask::signalReadFailed);
    QSignalSpy ends(task.get(), &VyrexEthernetTask::signalEnd);
    task->start();
    const quint32 first = m_access->requests().constFirst().sequenceNumber;

    // No answer is ever given, so the second request appears only after the first runs past its
    // bound.
    QTRY_COMPARE_WITH_TIMEOUT(m_access->requests().size(), 2, kWaitMs);
    QCOMPARE(logs.at(0).at(0).toString(),
             QStringLiteral("[ERROR][NW-PKT] %1, Read, 198.18.0.2, 00100001, Level: no answer").arg(first));
    QVERIFY(ends.wait(kWaitMs));
    // signalReadFailed carries serial and name, once per unanswered request.
    QCOMPARE(failures.size(), 2);
    QCOMPARE(failures.at(0), (QList<QVariant>{kSupply, QStringLiteral("Level")}));
    QCOMPARE(failures.at(1), (QList<QVariant>{kSupply, QStringLiteral("Mode")}));
    // A late answer to an abandoned request changes nothing.
    Q_EMIT m_access->signalReadReply(first, kAddress, kSupply, "Level", "", "1");
    QCoreApplication::processEvents();
    // Level is no longer outstanding, so the late reply matches nothing: no new request and no
    // second signalEnd.
    QCOMPARE(m_access->requests().size(), 2);
    QCOMPARE(ends.size(), 1);
}

void tst_VyrexEthernetTask::skipsUnsendableRequestSilently()
{
    m_access->setReadAnswer(FakeScanReadAccess::ReadAnswer::Synchronous);
    m_access->setNames(kLight, "output", {"Red", "Green", "Blue"});
    // The fake refuses to send Red and Blue. The task skips them without a log line, so Green is
    // the only request and the only log line.
    m_access->setUnsendable({"Red", "Blue"});
    auto task = makeTask({kLight}, {"output"});
    QSignalSpy logs(task.get(), &VyrexEthernetTask::signalLog);
    QSignalSpy ends(task.get(), &VyrexEthernetTask::signalEnd);

    task->start();
    QVERIFY(ends.wait(kWaitMs));

    QCOMPARE(requestedNames(*m_access), QStringList({"0A000001/Green"}));
    QCOMPARE(logs.size(), 1);
}

// A paused reader lets its outstanding request be answered, holds the next
// one, and sends it once on resume.
void tst_VyrexEthernetTask::pauseHoldsNextRequestUntilResume()
{
    m_access->setReadAnswer(FakeScanReadAccess::ReadAnswer::Manual);
    m_access->setNames(kLight, "output", {"Red", "Green"});
    auto task = makeTask({kLight}, {"output"});
    QSignalSpy metrics(task.get(), &VyrexEthernetTask::signalMetrics);
    task->start();

    // pause takes a list of addresses, and kAddress names this task.
    task->pause({kAddress});
    m_access->answer(0);
    // The reply still advances the queue, as the metrics emission shows, but Green is held back.
    QVERIFY(metrics.wait(kWaitMs)); // the reply moved the reader on
    QCOMPARE(m_access->requests().size(), 1);

    // Resume sends the held request within the call itself, with no event processing.
    task->resume({kAddress});
    QCOMPARE(requestedNames(*m_access), QStringList({"0A000001/Red", "0A000001/Green"}));
    // A second resume with nothing held sends nothing more.
    task->resume({kAddress});
    QCOMPARE(m_access->requests().size(), 2);
}

void tst_VyrexEthernetTask::pauseOfAnotherAddressIsIgnored()
{
    m_access->setReadAnswer(FakeScanReadAccess::ReadAnswer::Manual);
    m_access->setNames(kLight, "output", {"Red", "Green"});
    auto task = makeTask({kLight}, {"output"});
    task->start();

    // A pause naming another address leaves the task running, so answering Red sends Green.
    task->pause({QStringLiteral("198.18.0.3")});
    m_access->answer(0);

    QTRY_COMPARE_WITH_TIMEOUT(m_access->requests().size(), 2, kWaitMs);
}

// A value of a queued property that reaches the reader through someone
// else's read takes it off the queue without sending a second request.
void tst_VyrexEthernetTask::valueReadByOthersIsNotRequestedAgain()
{
    m_access->setReadAnswer(FakeScanReadAccess::ReadAnswer::Manual);
    m_access->setNames(kLight, "output", {"Red", "Green", "Blue"});
    m_access->setNames(kLight, "settings", {"DMX Address"});
    auto task = makeTask({kLight}, {"output", "settings"});
    task->start();

    // This reply was never requested and arrives while Red is outstanding. The task takes DMX
    // Address off the settings list and sends nothing extra.
    Q_EMIT m_access->signalReadReply(5, kAddress, kLight, "DMX Address", "", "1");
    QCoreApplication::processEvents();
    QCOMPARE(m_access->requests().size(), 1); // Red still outstanding, nothing else sent

    m_access->answer(0);
    QTRY_COMPARE_WITH_TIMEOUT(m_access->requests().size(), 2, kWaitMs);
    m_access->answer(1);
    QTRY_COMPARE_WITH_TIMEOUT(m_access->requests().size(), 3, kWaitMs);
    QSignalSpy ends(task.get(), &VyrexEthernetTask::signalEnd);
    m_access->answer(2);
    QVERIFY(ends.wait(kWaitMs));
    // DMX Address never appears among the requests.
    QCOMPARE(requestedNames(*m_access),
             QStringList({"0A000001/Red", "0A000001/Green", "0A000001/Blue"}));
}

void tst_VyrexEthernetTask::cancelEndsReaderAndCurrentDevice()
{
    m_access->setReadAnswer(FakeScanReadAccess::ReadAnswer::Manual);
    auto task = makeTask({kSupply, kLight}, {"output"});
    QSignalSpy deviceEnds(task.get(), &VyrexEthernetTask::signalReadDeviceEnd);
    QSignalSpy ends(task.get(), &VyrexEthernetTask::signalEnd);
    task->start();

    // cancel at once emits the end of the current device only (the light was never started) and
    // signalEnd.
    task->cancel();
    QCOMPARE(firstArguments(deviceEnds), QStringList({kSupply}));
    QCOMPARE(firstArguments(ends), QStringList({kAddress}));

    // After cancel, neither an answer nor a resume sends a request, and the end is not repeated.
    m_access->answer(0);
    task->resume({kAddress});
    QCoreApplication::processEvents();
    QCOMPARE(m_access->requests().size(), 1);
    QCOMPARE(ends.size(), 1);
}

void tst_VyrexEthernetTask::readsOnItsOwnThreadOneRequestAtATime_data()
{
    QTest::addColumn<int>("answer");
    // The enum goes through int for the data column and is cast back when the fake is set up.
    QTest::newRow("answered inside the request") << int(FakeScanReadAccess::ReadAnswer::Synchronous);
    QTest::newRow("answered from the main thread") << int(FakeScanReadAccess::ReadAnswer::Deferred);
}

// As the engine runs it: moved to a thread of its own, paused and resumed
// from the main thread while replies arrive from both threads. Its signals
// reach the test queued, in the main thread.
void tst_VyrexEthernetTask::readsOnItsOwnThreadOneRequestAtATime()
{
    QFETCH(int, answer);
    // The expected count of 4 serials × 3 categories × 40 = 480 requests at the end relies on the
    // 40 given to this fake.
    m_access = std::make_unique<FakeScanReadAccess>(40);
    m_access->setReadAnswer(FakeScanReadAccess::ReadAnswer(answer));
    const QStringList serials{kSupply, "0A000001", "0A000002", "0A000003"};
    auto task = makeTask(serials, {"output", "settings", "statistics"});
    QThread thread;
    task->moveToThread(&thread);
    // start runs in the worker thread through the started signal. Later queued calls also run
    // there, because the task lives in that thread.
    connect(&thread, &QThread::started, task.get(), &VyrexEthernetTask::start);
    QStringList ends;
    QStringList deviceEnds;
    // With receiver this and a queued connection, these lambdas run in the main thread, so the
    // lists are touched only there.
    connect(task.get(), &VyrexEthernetTask::signalEnd, this,
            [&ends](const QString &address) { ends << address; }, Qt::QueuedConnection);
    connect(task.get(), &VyrexEthernetTask::signalReadDeviceEnd, this,
            [&deviceEnds](const QString &serial) { deviceEnds << serial; }, Qt::QueuedConnection);
    // A raw pointer for the queued lambdas; ownership stays with task, which outlives the thread.
    VyrexEthernetTask *reader = task.get();
    thread.start();
    // Twenty rounds of queued pause then resume, 1 ms apart, interleave with replies arriving from
    // both threads.
    for (int round = 0; round < 20; ++round) {
        QMetaObject::invokeMethod(reader, [reader] { reader->pause({kAddress}); },
                                  Qt::QueuedConnection);
        QMetaObject::invokeMethod(reader, [reader] { reader->resume({kAddress}); },
                                  Qt::QueuedConnection);
        QTest::qWait(1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, kWaitMs);
    thread.quit();
    QVERIFY(thread.wait(kWaitMs));

    // Every name is read exactly once despite the pauses, and no address ever has two requests
    // outstanding.
    QCOMPARE(m_access->requests().size(), 4 * 3 * 40);
    QCOMPARE(m_access->maxOutstandingPerAddress(), 1);
    // Devices end in the order their serials were given.
    QCOMPARE(deviceEnds, serials);
}

// An unanswered read ends at exactly the read interface's schedule plus the
// margin on the reader's clock, and the next request leaves at that moment;
// an answer just before the bound is taken.
void tst_VyrexEthernetTask::answerBoundFollowsTheClock_data()
{
    QTest::addColumn<int>("scheduleMs");
    QTest::addColumn<bool>("answeredJustBefore");
    QTest::newRow("short schedule, silent") << 20 << false;
    QTest::newRow("read interface's default schedule, silent") << ScanReadAccess::kDefaultReadScheduleMs << false;
    QTest::newRow("answered a millisecond before the bound") << 250 << true;
}

void tst_VyrexEthernetTask::answerBoundFollowsTheClock()
{
    QFETCH(int, scheduleMs);
    QFETCH(bool, answeredJustBefore);
    // ManualClock moves only on advance, so the bound is tested to the millisecond, apart from
    // wall time.
    ManualClock clock;
    m_access->setReadAnswer(FakeScanReadAccess::ReadAnswer::Manual);
    m_access->setReadScheduleMs(scheduleMs);
    m_access->setNames(kSupply, "output", {"Level", "Mode"});
    auto task = makeTask({kSupply}, {"output"});
    task->setClock(&clock);
    QCOMPARE(task->clock(), static_cast<DeviceClock *>(&clock));
    QSignalSpy failures(task.get(), &VyrexEthernetTask::signalReadFailed);
    // For example, a 20 ms schedule gives a bound of 20 + kAnswerMarginMs.
    const qint64 bound = scheduleMs + VyrexEthernetTask::kAnswerMarginMs;

    task->start();
    QCOMPARE(m_access->requests().size(), 1);
    // At one millisecond short of the bound, Level is still pending and nothing new is sent.
    clock.advance(bound - 1);
    QCOMPARE(failures.size(), 0);
    QCOMPARE(m_access->requests().size(), 1);
    if (answeredJustBefore) {
        m_access->answer(0);
        // The answer taken just before the bound also ends that bound: advancing past the old
        // moment afterwards must not fail Level.
        QTRY_COMPARE_WITH_TIMEOUT(m_access->requests().size(), 2, kWaitMs);
        clock.advance(1);
        QCOMPARE(failures.size(), 0);
        return;
    }
    // Reaching the bound exactly fails Level and sends Mode within the same advance call.
    clock.advance(1);
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures.at(0), (QList<QVariant>{kSupply, QStringLiteral("Level")}));
    QCOMPARE(m_access->requests().size(), 2);
    // The second request has its own bound, from the moment it left.
    clock.advance(bound - 1);
    QCOMPARE(failures.size(), 1);
    clock.advance(1);
    QCOMPARE(failures.size(), 2);
}

QTEST_GUILESS_MAIN(tst_VyrexEthernetTask)
#include "tst_vyrexethernettask.moc"

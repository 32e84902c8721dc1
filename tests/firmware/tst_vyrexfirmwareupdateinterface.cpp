/*
 * Unit tests of the firmware update base class, VyrexFirmwareUpdateInterface, run through
 * TestEngine. TestEngine is a subclass whose start slots emit a started state, one summary status
 * line and a finished state, then end the run through the base's completeRun. Receiver records
 * signals that were connected by text signature, including from an engine living in another
 * thread. The tests fix the enum values and their meta-type names, the status line format and the
 * full-success rule. They also check that a run completes only once even when a late reply or an
 * abort follows. Pauses must announce their scaled wait before running their step later, unless
 * cancelled, replaced or ended by completion.
 */
#include "vyrexfirmwareupdateinterface.h"
#include "statenames.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>

using Mark = VyrexFirmwareUpdateInterface::DetailsMark;
// Registers DetailsMark with the meta-type system so statusLine_data can add a column of that type
// and statusLine can QFETCH it.
Q_DECLARE_METATYPE(Mark)

// A minimal engine: each start "updates" the listed devices, of which those
// named in `failing` fail, then emits its summary and the completion.
class TestEngine : public VyrexFirmwareUpdateInterface
{
    Q_OBJECT

public:
    // Serials listed here are left out of the updated list, so each data row can choose the
    // summary count and, through completeRun, whether the run succeeds.
    QStringList failing;

public Q_SLOTS:
    // The bool-taking overload runs with no serials, so completeRun receives 0 targets; as the "no
    // target" rows show, that ends the run as a failure.
    void startFirmwareUpdate(const QString &address, bool, const QString &) override
    {
        run(address, {});
    }
    // Only the address and the serials are used; both string arguments after the serial list are
    // ignored.
    void startFirmwareUpdate(const QString &address, const QStringList &serialNumbers, const QString &,
                             const QString &) override
    {
        run(address, serialNumbers);
    }
    // Left empty, so calling this overload emits no signal and never ends a run.
    void startFirmwareUpdate(const QList<QPair<QString, QString>> &, const QString &) override {}
    // emitStatus is called every time, but the tests expect completeRun to ignore this call when
    // the run has already ended. As a result an abort after completion adds a status line but no
    // second completion.
    void abortFirmwareUpdate() override
    {
        emitStatus(QStringLiteral("Failed"), QStringLiteral("Abort"), QStringLiteral("Aborted by user"));
        completeRun(false);
    }

    // A reply that arrives after the run has ended.
    bool lateReply() { return completeRun(true); }

public:
    // The base's pauses, for the tests.
    using VyrexFirmwareUpdateInterface::cancelPause;
    using VyrexFirmwareUpdateInterface::completeRun;
    using VyrexFirmwareUpdateInterface::isPausing;
    using VyrexFirmwareUpdateInterface::pauseThen;
    using VyrexFirmwareUpdateInterface::setTimeScale;

private:
    // Signals go out in a fixed order: STARTED with every requested serial, the Finished/Summary
    // status, FINISHED with the serials not in `failing`, and then the completion. Example:
    // serials {00000001, 00000002} with 00000002 failing gives Updated:1 and completeRun(2, 1),
    // which completionAfterSummary expects to report false.
    void run(const QString &address, const QStringList &serials)
    {
        Q_EMIT signalUpdateFirmwareState(FIRMWARE_UPDATE_STARTED, serials);
        QStringList updated;
        for (const QString &serial : serials) {
            if (!failing.contains(serial))
                updated << serial;
        }
        emitStatus(QStringLiteral("Finished"), QStringLiteral("Summary"),
                   QStringLiteral("IP:%1 Updated:%2").arg(address).arg(updated.size()));
        Q_EMIT signalUpdateFirmwareState(FIRMWARE_UPDATE_FINISHED, updated);
        // The sizes are cast because QStringList::size returns qsizetype, while this completeRun
        // overload takes ints.
        completeRun(int(serials.size()), int(updated.size()));
    }
};

// Receives the signals by text signature, as the programs connect.
class Receiver : public QObject
{
    Q_OBJECT

public:
    // Both lists grow together, one entry per received state signal, so index i of each describes
    // the same emission.
    QList<VyrexFirmwareUpdateInterface::FirmwareUpdateState> states;
    QList<QStringList> serials;
    // Counts calls to onComplete, which is connected to the bool completion signal without its
    // argument.
    int plainCompletions = 0;

public Q_SLOTS:
    // The parameter types must match the signal's text signature exactly, or the SIGNAL/SLOT
    // connect in textSignatureConnectionAcrossThreads fails.
    void onState(VyrexFirmwareUpdateInterface::FirmwareUpdateState state, const QStringList &serialNumbers)
    {
        states << state;
        serials << serialNumbers;
    }
    // Takes no argument; Qt allows a slot to drop trailing signal arguments, which
    // argumentlessCompletionReceivesFalse relies on.
    void onComplete() { ++plainCompletions; }
};

class TestVyrexFirmwareUpdateInterface : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pauseAnnouncesItselfAndRunsTheNextStepLater();
    void droppedPausesNeverRunTheirStep_data();
    void droppedPausesNeverRunTheirStep();

    // The numeric values are compared directly because the state travels through QVariant and
    // queued connections. The engine is built before the name lookup, so the test also holds when
    // registration happens at construction.
    void stateValuesAndName()
    {
        QCOMPARE(int(VyrexFirmwareUpdateInterface::FIRMWARE_UPDATE_STARTED), 0);
        QCOMPARE(int(VyrexFirmwareUpdateInterface::FIRMWARE_UPDATE_FINISHED), 1);
        TestEngine engine;
        const QMetaType type = QMetaType::fromName("VyrexFirmwareUpdateInterface::FirmwareUpdateState");
        QVERIFY(type.isValid());
        QCOMPARE(type, QMetaType::fromType<VyrexFirmwareUpdateInterface::FirmwareUpdateState>());
        const QMetaEnum keys = QMetaEnum::fromType<VyrexFirmwareUpdateInterface::FirmwareUpdateState>();
        // valueToKey only finds this name if the enum is declared with Q_ENUM, so this checks the
        // key text as well as the value.
        QCOMPARE(QByteArray(keys.valueToKey(1)), QByteArray("FIRMWARE_UPDATE_FINISHED"));
    }

    // Each expected line has the form "Status: <status>, State: <state>, Details<mark><details>".
    // The mark is " - " for Dash, ": " for Colon and " -" for DashUnspaced.
    void statusLine_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("details");
        QTest::addColumn<Mark>("mark");
        QTest::addColumn<QString>("line");

        QTest::newRow("discovery") << "Complete" << "Discover Devices" << "Lights discovery complete" << Mark::Dash
                                   << "Status: Complete, State: Discover Devices, Details - Lights discovery complete";
        QTest::newRow("address and serial") << "In Progress" << "Image File" << "IP:198.18.0.2 Serial:00001A2B"
                                            << Mark::Dash
                                            << "Status: In Progress, State: Image File, Details - IP:198.18.0.2 "
                                               "Serial:00001A2B";
        // A "%1" inside the details must come out literally, so the details are not passed through
        // another QString::arg substitution.
        QTest::newRow("percent signs stay") << "Failed" << "Input Sanitation" << "File: a%1b.hex" << Mark::Dash
                                            << "Status: Failed, State: Input Sanitation, Details - File: a%1b.hex";
        QTest::newRow("colon") << "Success" << "Send Data" << "Entering state" << Mark::Colon
                               << "Status: Success, State: Send Data, Details: Entering state";
        QTest::newRow("unspaced dash") << "Failed" << "Input sanitization" << "Bad type" << Mark::DashUnspaced
                                       << "Status: Failed, State: Input sanitization, Details -Bad type";
    }

    void statusLine()
    {
        QFETCH(QString, status);
        QFETCH(QString, state);
        QFETCH(QString, details);
        QFETCH(Mark, mark);
        QFETCH(QString, line);
        QCOMPARE(VyrexFirmwareUpdateInterface::statusLine(status, state, details, mark), line);
    }

    // coversEveryState is checked at compile time. A repeated key leaves a state without a name:
    // in `twice`, Discover appears twice and SendData never does, so the check fails and looking
    // up SendData returns an empty QString.
    void stateNamesTable()
    {
        enum class Step { Discover, SendData, Summary };
        constexpr StateNames<Step, 3> steps {{{
            {Step::Discover, "Discover device"},
            {Step::SendData, "Send Data"},
            {Step::Summary, "FINISH SUMMARY"},
        }}};
        static_assert(steps.coversEveryState());
        constexpr StateNames<Step, 3> twice {{{
            {Step::Discover, "a"},
            {Step::Discover, "b"},
            {Step::Summary, "c"},
        }}};
        static_assert(!twice.coversEveryState());
        QCOMPARE(steps[Step::SendData], QStringLiteral("Send Data"));
        QCOMPARE(twice[Step::SendData], QString());
    }

    // Success needs at least one target, with every target verified: 2 of 2 is true, while 2 of 1,
    // 2 of 0 and 0 of 0 are all false.
    void fullSuccess_data()
    {
        QTest::addColumn<int>("targets");
        QTest::addColumn<int>("verified");
        QTest::addColumn<bool>("success");

        QTest::newRow("all verified") << 2 << 2 << true;
        QTest::newRow("one of two") << 2 << 1 << false;
        QTest::newRow("none verified") << 2 << 0 << false;
        QTest::newRow("no target") << 0 << 0 << false;
    }

    void fullSuccess()
    {
        QFETCH(int, targets);
        QFETCH(int, verified);
        QFETCH(bool, success);
        QCOMPARE(VyrexFirmwareUpdateInterface::isFullSuccess(targets, verified), success);
    }

    void completionAfterSummary_data()
    {
        QTest::addColumn<QStringList>("serials");
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<bool>("success");

        QTest::newRow("both updated") << QStringList {"00000001", "00000002"} << QStringList() << true;
        QTest::newRow("one fails") << QStringList {"00000001", "00000002"} << QStringList {"00000002"} << false;
        QTest::newRow("no target") << QStringList() << QStringList() << false;
    }

    // Status lines and completions are appended to one list so their relative order is checked:
    // the summary line must come before the completion, and no other status line may appear.
    void completionAfterSummary()
    {
        QFETCH(QStringList, serials);
        QFETCH(QStringList, failing);
        QFETCH(bool, success);

        TestEngine engine;
        engine.failing = failing;
        // One record of everything emitted, in order.
        QStringList events;
        connect(&engine, &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus, this,
                [&events](const QString &line) { events << line; });
        connect(&engine, &VyrexFirmwareUpdateInterface::signalFirmwareUpdateComplete, this,
                [&events](bool ok) { events << QStringLiteral("complete %1").arg(ok); });
        QSignalSpy states(&engine, &VyrexFirmwareUpdateInterface::signalUpdateFirmwareState);

        // The file and other strings are ignored by TestEngine; only the address and the serials
        // shape the signals.
        engine.startFirmwareUpdate(QStringLiteral("198.18.0.2"), serials, QString(), QStringLiteral("a.hex"));
        QCOMPARE(events.size(), 2);
        QVERIFY(events.at(0).startsWith(QStringLiteral("Status: Finished, State: Summary, Details - ")));
        QCOMPARE(events.at(1), QStringLiteral("complete %1").arg(success));
        QCOMPARE(states.size(), 2);
        QCOMPARE(states.at(0).at(0).value<VyrexFirmwareUpdateInterface::FirmwareUpdateState>(),
                 VyrexFirmwareUpdateInterface::FIRMWARE_UPDATE_STARTED);
        // The STARTED state carries the full requested list, including serials that later fail.
        QCOMPARE(states.at(0).at(1).toStringList(), serials);
        QCOMPARE(states.at(1).at(0).value<VyrexFirmwareUpdateInterface::FirmwareUpdateState>(),
                 VyrexFirmwareUpdateInterface::FIRMWARE_UPDATE_FINISHED);
        // hasCompleted stays true after the run, which completionIsEmittedOnce relies on when it
        // checks the value before a start.
        QVERIFY(engine.hasCompleted());
    }

    // The first run fails because its only serial is in `failing`. The later reply and abort must
    // then neither complete again nor turn the result into success.
    void completionIsEmittedOnce()
    {
        TestEngine engine;
        engine.failing = {QStringLiteral("00000001")};
        QSignalSpy complete(&engine, qOverload<bool>(&VyrexFirmwareUpdateInterface::signalFirmwareUpdateComplete));
        QVERIFY(!engine.hasCompleted());
        engine.startFirmwareUpdate(QStringLiteral("198.18.0.2"), QStringList {"00000001"}, QString(), QString());
        // A late reply and an abort after the end change nothing.
        QCOMPARE(engine.lateReply(), false);
        engine.abortFirmwareUpdate();
        QCOMPARE(complete.size(), 1);
        QCOMPARE(complete.at(0).at(0).toBool(), false);
    }

    // An abort with no start at all still counts as a run: it emits one status line and one false
    // completion, and a later reply is refused.
    void abortEndsRunAsFailure()
    {
        TestEngine engine;
        QSignalSpy status(&engine, &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus);
        QSignalSpy complete(&engine, qOverload<bool>(&VyrexFirmwareUpdateInterface::signalFirmwareUpdateComplete));
        engine.abortFirmwareUpdate();
        QCOMPARE(engine.lateReply(), false);
        QCOMPARE(status.size(), 1);
        QCOMPARE(complete.size(), 1);
        QCOMPARE(complete.at(0).at(0).toBool(), false);
    }

    // Two receivers that drop the bool are connected: a text-signature slot and a functor-based
    // lambda. Each must be called exactly once by the failing completion.
    void argumentlessCompletionReceivesFalse()
    {
        TestEngine engine;
        Receiver receiver;
        QVERIFY(connect(&engine, SIGNAL(signalFirmwareUpdateComplete()), &receiver, SLOT(onComplete())));
        int lambdaCalls = 0;
        connect(&engine, &VyrexFirmwareUpdateInterface::signalFirmwareUpdateComplete, this,
                [&lambdaCalls] { ++lambdaCalls; });
        engine.abortFirmwareUpdate(); // completes with false
        QCOMPARE(receiver.plainCompletions, 1);
        QCOMPARE(lambdaCalls, 1);
    }

    // Because the engine is moved to another thread, its signals reach the receiver through queued
    // connections. The state enum and QStringList must therefore be known to the meta-type system,
    // or the queued calls cannot copy their arguments.
    void textSignatureConnectionAcrossThreads()
    {
        // The engine lives in its own thread; the receiver, in this thread,
        // connects by text signature before anything was emitted.
        QThread thread;
        auto *engine = new TestEngine;
        engine->moveToThread(&thread);
        // deleteLater runs in the engine's thread as that thread finishes, so the engine is never
        // deleted from this thread.
        connect(&thread, &QThread::finished, engine, &QObject::deleteLater);
        Receiver receiver;
        QVERIFY(connect(engine,
                        SIGNAL(signalUpdateFirmwareState(VyrexFirmwareUpdateInterface::FirmwareUpdateState,
                                                         QStringList)),
                        &receiver,
                        SLOT(onState(VyrexFirmwareUpdateInterface::FirmwareUpdateState, QStringList))));
        QVERIFY(connect(engine, SIGNAL(signalFirmwareUpdateComplete()), &receiver, SLOT(onComplete())));
        thread.start();

        const QStringList serials {QStringLiteral("00000001"), QStringLiteral("00000002")};
        // A queued invokeMethod by name picks the overload whose parameter types match the four
        // Q_ARGs, which here is the address, serials and two strings.
        QVERIFY(QMetaObject::invokeMethod(engine, "startFirmwareUpdate", Qt::QueuedConnection,
                                          Q_ARG(QString, QStringLiteral("198.18.0.2")),
                                          Q_ARG(QStringList, serials), Q_ARG(QString, QString()),
                                          Q_ARG(QString, QStringLiteral("a.hex"))));
        // QTRY_COMPARE spins this thread's event loop so the queued signals are delivered; waiting
        // on the completion also makes sure both earlier state signals have arrived.
        QTRY_COMPARE(receiver.plainCompletions, 1);
        QCOMPARE(receiver.states,
                 (QList<VyrexFirmwareUpdateInterface::FirmwareUpdateState> {
                     VyrexFirmwareUpdateInterface::FIRMWARE_UPDATE_STARTED,
                     VyrexFirmwareUpdateInterface::FIRMWARE_UPDATE_FINISHED}));
        // Both entries equal the full list because TestEngine's failing list is empty, so every
        // serial counts as updated.
        QCOMPARE(receiver.serials, (QList<QStringList> {serials, serials}));
        thread.quit();
        // Bounds the wait for the thread's event loop to stop at 5000 ms, so a stuck thread fails
        // the test instead of hanging it.
        QVERIFY(thread.wait(5000));
    }

    void deviceListTypeIsRegistered()
    {
        // The third start operation's argument type is known by name.
        TestEngine engine;
        // The name is spelled without spaces after the commas, which is the form
        // QMetaType::fromName is given here.
        QVERIFY(QMetaType::fromName("QList<QPair<QString,QString>>").isValid());
    }
};

// With a time scale of 0.1, a 35000 ms pause becomes 3500 ms. signalQuietFor must carry that
// scaled value and be emitted at once, before the wait starts. The 10000 ms timeout leaves room
// above the 3500 ms.
void TestVyrexFirmwareUpdateInterface::pauseAnnouncesItselfAndRunsTheNextStepLater()
{
    TestEngine engine;
    engine.setTimeScale(0.1);
    QSignalSpy quiet(&engine, &VyrexFirmwareUpdateInterface::signalQuietFor);
    int steps = 0;
    engine.pauseThen(35000, [&] { ++steps; });
    // Said before the pause, as the engine's clock runs it.
    QCOMPARE(quiet.size(), 1);
    QCOMPARE(quiet.at(0).at(0).toInt(), 3500);
    QVERIFY(engine.isPausing());
    QCOMPARE(steps, 0);
    QTRY_COMPARE_WITH_TIMEOUT(steps, 1, 10000);
    QVERIFY(!engine.isPausing());
}

// The three rows end a pending pause in three ways: cancelling it, starting another pause, or
// ending the run.
void TestVyrexFirmwareUpdateInterface::droppedPausesNeverRunTheirStep_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("cancelled") << 0;
    QTest::newRow("replaced by a later pause") << 1;
    QTest::newRow("run completed") << 2;
}

// Waits 200 ms, longer than either requested pause of 20 or 40 ms, so any step that should not run
// would have had time to run.
void TestVyrexFirmwareUpdateInterface::droppedPausesNeverRunTheirStep()
{
    QFETCH(int, how);
    TestEngine engine;
    QStringList steps;
    engine.pauseThen(20, [&] { steps << QStringLiteral("first"); });
    if (how == 0)
        engine.cancelPause();
    else if (how == 1)
        engine.pauseThen(40, [&] { steps << QStringLiteral("second"); });
    else
        engine.completeRun(false);
    QTest::qWait(200);
    // Only the replacing pause's step may run, and only in row 1; a cancelled pause and a pause
    // dropped by completion leave no step.
    QCOMPARE(steps, how == 1 ? QStringList{QStringLiteral("second")} : QStringList());
    QVERIFY(!engine.isPausing());
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, whose event loop drives the pause timers and the
// queued cross-thread calls.
QTEST_GUILESS_MAIN(TestVyrexFirmwareUpdateInterface)
#include "tst_vyrexfirmwareupdateinterface.moc"

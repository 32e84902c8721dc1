#include "logfile.h"
#include "quitsignals.h"
#include "networkactivity.h"
#include "solvane.h"
#include "solvaneversion.h"
#include "splashscreen.h"
#include "startup.h"
#include "zvnetworkaccessmanager.h"

#include "testpreferences.h"
#include "manualclock.h"
#include "screenshot.h"
#include "scriptedprompter.h"

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QUdpSocket>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QPointer>
#include <QSettings>

#include <csignal>

namespace {

const QString kCloseTitle = QStringLiteral("Light are 'On'");
const QString kCloseText = QStringLiteral("Currently light data is being sent to fixtures.\nYou can navigate to "
                                          "'Settings' page to stop light data before exit.\nDo you want to exit ?");

void goToPage(Solvane *window, Qt::Key key)
{
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, key, Qt::AltModifier);
}

int currentPage(Solvane *window)
{
    return window->findChild<QStackedWidget *>(QStringLiteral("stackedWidgetPages"))->currentIndex();
}

// Child mode: holds UDP 6041 itself, then starts the program, whose keypad
// client cannot bind it. The box it shows is printed, answered with OK.
class PrintingPrompter : public ScriptedPrompter
{
public:
    PromptAnswer message(QWidget *parent, const PromptMessage &message) override
    {
        std::printf("PROMPT %s|%s\n", qPrintable(message.title), qPrintable(message.text));
        std::fflush(stdout);
        return ScriptedPrompter::message(parent, message);
    }
};

int runBindFailureChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    QUdpSocket holder;
    if (!holder.bind(QHostAddress::Any, 6041))
        return 3;
    PrintingPrompter prompter;
    prompter.answerMessage(QMessageBox::Ok);
    ManualClock clock;
    SolvaneStartup started = startSolvane(app, &clock);
    return 4; // not reached: the program ends with 1 while the window is built
}

constexpr int kPollMs = 20;
constexpr int kWatchdogMs = 30000;
// The exit code the sanitizers end a child test process with on a report.
constexpr int kSanitizerExitCode = 86;

// Ends a hung wait: after kWatchdogMs it closes any modal dialog and ends
// every event loop with an error, so a program that ignored a signal fails
// the test instead of hanging it.
class Watchdog
{
public:
    Watchdog()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_fired = true;
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
            QCoreApplication::exit(kHungExitCode);
        });
        m_timer.start(kWatchdogMs);
    }
    bool fired() const { return m_fired; }

private:
    static constexpr int kHungExitCode = 3;
    QTimer m_timer;
    bool m_fired = false;
};

// The keypad's HTTP client and its thread were ended on quitting.
bool keypadHttpEnded()
{
    return ZVNetworkAccessManager::instance() == nullptr;
}

} // namespace

// Closing the main window and quitting the program.
class TestClose : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(SolvaneVersion::kOrganisationName);
        QCoreApplication::setApplicationName(SolvaneVersion::kProductName);
    }

    void cleanup() { LogFile::resetForTest(); }

    // The keypad client cannot bind its port: the user is told and the
    // program ends with 1.
    void keypadPortTakenEndsWithOne()
    {
        TestPreferences preferences;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TST_CLOSE_BIND_FAILURE_CHILD"), QStringLiteral("1"));
        // A sanitizer report ends the child with its own code, not the 1
        // the program ends with here.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:exitcode=%1").arg(kSanitizerExitCode));
        env.insert(QStringLiteral("UBSAN_OPTIONS"), QStringLiteral("print_stacktrace=1:exitcode=%1").arg(kSanitizerExitCode));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        const QByteArray childErrors = child.readAllStandardError();
        QVERIFY2(child.exitCode() == 1, qPrintable(QStringLiteral("exit code %1; standard error:\n").arg(child.exitCode())
                                                   + QString::fromLocal8Bit(childErrors.right(12000))));
        QVERIFY2(child.readAllStandardOutput().contains(
                     "PROMPT Solvane|Failed to bind to port 6041. Close any application that may be using this port "
                     "and restart this program."),
                 "no bind-failure box");
    }

    void closesWithoutAQuestion_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("page");
        QTest::newRow("settings page") << int(Qt::Key_S) << 0;
        QTest::newRow("test page") << int(Qt::Key_T) << 2;
        QTest::newRow("address page, no fixture selected") << int(Qt::Key_A) << 1;
    }
    void closesWithoutAQuestion()
    {
        QFETCH(int, key);
        QFETCH(int, page);
        TestPreferences preferences;
        ScriptedPrompter prompter;
        Solvane window;
        window.show();
        goToPage(&window, Qt::Key(key));
        QCOMPARE(currentPage(&window), page);
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
        QVERIFY(prompter.asked().isEmpty());
        QVERIFY(prompter.unexpected().isEmpty());
    }

    void effectsPageAsks()
    {
        TestPreferences preferences;
        ScriptedPrompter prompter;
        Solvane window;
        window.show();
        goToPage(&window, Qt::Key_X);
        QCOMPARE(currentPage(&window), 3);
        saveShot(&window, QStringLiteral("effects-page-before-close"));

        prompter.answerMessage(QMessageBox::No);
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QCOMPARE(prompter.asked().size(), 1);
        const ScriptedPrompter::Asked asked = prompter.asked().first();
        QCOMPARE(asked.title, kCloseTitle);
        QCOMPARE(asked.text, kCloseText);
        QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(asked.defaultButton, QMessageBox::Yes);
        QCOMPARE(currentPage(&window), 3);

        // The File menu's Exit asks the same question; Yes closes.
        prompter.answerMessage(QMessageBox::Yes);
        clickMenuEntry(window.findChild<QMenu *>(QStringLiteral("menuFile")),
                       window.findChild<QAction *>(QStringLiteral("actionExit")));
        QCOMPARE(prompter.asked().size(), 2);
        QCOMPARE(prompter.asked().at(1).title, kCloseTitle);
        QVERIFY(!window.isVisible());
        QVERIFY(prompter.unexpected().isEmpty());
    }

    // The question as the user sees it (the real box, shown and shot; the
    // test's answer comes from the prompter, so this only draws it).
    void closeQuestionShot()
    {
        QMessageBox box(QMessageBox::Question, kCloseTitle, kCloseText, QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        saveShot(&box, QStringLiteral("close-question"));
    }

    // Closing the window while the splash still shows ends the program at
    // once; the splash's timer never fires.
    void closingDuringTheSplashEndsTheProgram()
    {
        TestPreferences preferences;
        ScriptedPrompter prompter;
        ManualClock clock;
        SolvaneStartup started = startSolvane(*qApp, &clock);
        QVERIFY(started.splash->isVisible());
        QCOMPARE(clock.pendingCount(), 1);
        Solvane *window = started.window.get();
        QMetaObject::invokeMethod(window, [window] { window->close(); }, Qt::QueuedConnection);
        // With the manual clock the splash's timer never fires by itself: the
        // loop ends only because the window's close ends it.
        QCOMPARE(qApp->exec(), 0);
        QCOMPARE(clock.pendingCount(), 1);
        started.window.reset();
        started.splash.reset();
        // The timer's splash is gone: advancing past it calls nothing.
        clock.advance(SplashScreen::kShowMilliseconds);
        QCOMPARE(clock.pendingCount(), 0);
        QVERIFY(prompter.asked().isEmpty());
    }

    // The whole ending: Exit on the effects page, Yes, the event loop
    // returns 0, the broadcast choice is stored and the light-control
    // thread has stopped.
    void quitEndsTheLoopWithZero_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("limited");
        QTest::newRow("directed") << "actionDirectedBroadcastMode" << false;
        QTest::newRow("limited") << "actionLimitedBroadcastMode" << true;
    }
    void quitEndsTheLoopWithZero()
    {
        QFETCH(QString, mode);
        QFETCH(bool, limited);
        TestPreferences preferences({{QStringLiteral("network/limited_broadcast_mode"), !limited}});
        ScriptedPrompter prompter;
        ManualClock clock;
        SolvaneStartup started = startSolvane(*qApp, &clock);
        Solvane *window = started.window.get();
        QThread *lightThread = NetworkActivity::instance()->lightControlThread();
        QVERIFY(lightThread);
        ZVNetworkAccessManager *keypadHttp = ZVNetworkAccessManager::instance();
        QPointer<QThread> keypadThread(keypadHttp ? keypadHttp->thread() : nullptr);
        clickMenuEntry(window->findChild<QMenu *>(QStringLiteral("menuBroadcastMode")),
                       window->findChild<QAction *>(mode));
        // Stored at once, then overwritten by quit from the check state.
        QCOMPARE(preferences.stored(QStringLiteral("network/limited_broadcast_mode")).toBool(), limited);
        goToPage(window, Qt::Key_X);
        prompter.answerMessage(QMessageBox::Yes);
        QMetaObject::invokeMethod(
            window,
            [window] {
                clickMenuEntry(window->findChild<QMenu *>(QStringLiteral("menuFile")),
                               window->findChild<QAction *>(QStringLiteral("actionExit")));
            },
            Qt::QueuedConnection);
        const int result = qApp->exec();
        QCOMPARE(result, 0);
        QCOMPARE(prompter.asked().size(), 1);
        QVERIFY(prompter.unexpected().isEmpty());
        QCOMPARE(preferences.stored(QStringLiteral("network/limited_broadcast_mode")).toBool(), limited);
        QVERIFY(lightThread->isFinished());
        // The keypad's HTTP thread ended too, before any static destruction.
        QVERIFY(!keypadThread);
        QVERIFY(keypadHttpEnded());
        started.window.reset();
        started.splash.reset();
        qApp->setStyleSheet(QString());
    }

    // SIGTERM and SIGINT on the effects page end the program with 0 without
    // the close question; the preferences are stored, the light-control and
    // keypad HTTP threads have ended.
    void signalOnTheEffectsPageQuitsWithoutAsking_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void signalOnTheEffectsPageQuitsWithoutAsking()
    {
        QFETCH(int, signal);
        TestPreferences preferences({{QStringLiteral("network/limited_broadcast_mode"), false}});
        ScriptedPrompter prompter;
        ManualClock clock;
        SolvaneStartup started = startSolvane(*qApp, &clock);
        Solvane *window = started.window.get();
        QPointer<QThread> lightThread = NetworkActivity::instance()->lightControlThread();
        QVERIFY(lightThread);
        goToPage(window, Qt::Key_X);
        QCOMPARE(currentPage(window), 3);
        clickMenuEntry(window->findChild<QMenu *>(QStringLiteral("menuBroadcastMode")),
                       window->findChild<QAction *>(QStringLiteral("actionLimitedBroadcastMode")));
        // Stored at once by the menu; put back so that only quitting can store it.
        QSettings(preferences.storeFile(), QSettings::IniFormat)
            .setValue(QStringLiteral("network/limited_broadcast_mode"), false);
        QMetaObject::invokeMethod(qApp, [signal] { std::raise(signal); }, Qt::QueuedConnection);
        Watchdog watchdog;
        QCOMPARE(runQuittableEventLoop(), 0);
        QVERIFY(!watchdog.fired());
        QVERIFY(prompter.asked().isEmpty());
        QVERIFY(prompter.unexpected().isEmpty());
        // Written again on quitting from the menu's check state.
        QCOMPARE(preferences.stored(QStringLiteral("network/limited_broadcast_mode")).toBool(), true);
        QVERIFY(!lightThread || lightThread->isFinished());
        QVERIFY(keypadHttpEnded());
        started.window.reset();
        started.splash.reset();
        qApp->setStyleSheet(QString());
    }

    // A fresh home folder shows the start-up question inside the window's
    // constructor, before the main event loop runs: a signal then ends the
    // question and the program with 0, preferences written, without asking.
    void signalDuringTheStartupQuestionQuits()
    {
        TestPreferences preferences({{QStringLiteral("startup_behavior/query_startup_behavor"), true}});
        ScriptedPrompter prompter;
        ManualClock clock;
        QString questionShown;
        QTimer poll;
        poll.setInterval(kPollMs);
        connect(&poll, &QTimer::timeout, this, [&poll, &questionShown] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            questionShown = QString::fromLatin1(modal->metaObject()->className());
            poll.stop();
            std::raise(SIGTERM);
        });
        poll.start();
        Watchdog watchdog;
        SolvaneStartup started = startSolvane(*qApp, &clock);
        QCOMPARE(questionShown, QStringLiteral("StartupBehaviorDialog"));
        QVERIFY(!watchdog.fired());
        QCOMPARE(runQuittableEventLoop(), 0);
        QVERIFY(!watchdog.fired());
        QVERIFY(prompter.asked().isEmpty());
        QVERIFY(prompter.unexpected().isEmpty());
        // Unanswered: the question stays on; the quit stored the broadcast mode.
        QCOMPARE(preferences.stored(QStringLiteral("startup_behavior/query_startup_behavor")).toBool(), true);
        QVERIFY(preferences.has(QStringLiteral("network/limited_broadcast_mode")));
        QVERIFY(keypadHttpEnded());
        started.window.reset();
        started.splash.reset();
        qApp->setStyleSheet(QString());
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("TST_CLOSE_BIND_FAILURE_CHILD"))
        return runBindFailureChild(argc, argv);
    QApplication app(argc, argv);
    TestClose test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_close.moc"

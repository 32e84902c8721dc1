#include "logfile.h"
#include "networkactivity.h"
#include "solvane.h"
#include "solvaneversion.h"
#include "splashscreen.h"
#include "startup.h"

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
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 1);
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

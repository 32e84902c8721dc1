/*
 * Brings the program up: startSolvane runs the set-up steps in a fixed order on an existing
 * application object, then shows the splash and the main window and hands both to the caller, who
 * owns them. runSolvane adds the application object, the event loop and a tear-down that destroys
 * window, splash and application in that order. The helpers send keypad and colour-library
 * failures to the user through the prompt seam.
 */
#include "startup.h"

#include "applog.h"
#include "colorprofiledatabase.h"
#include "deviceclock.h"
#include "dictionaryresources.h"
#include "keypadseams.h"
#include "pickerimages.h"
#include "prompter.h"
#include "quitsignals.h"
#include "solvane.h"
#include "solvaneresources.h"
#include "solvaneversion.h"
#include "splashscreen.h"
#include "zvcolorlibrary.h"
#include "zvnetworkaccessmanager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>

#include <cstdlib>

namespace {

void identifyApplication()
{
    QCoreApplication::setOrganizationName(SolvaneVersion::kOrganisationName);
    QCoreApplication::setOrganizationDomain(SolvaneVersion::kOrganisationDomain);
    QCoreApplication::setApplicationName(SolvaneVersion::kProductName);
    QCoreApplication::setApplicationVersion(SolvaneVersion::applicationVersion());
}

// The keypad client's boxes go through the prompt seam like every other box.
void installKeypadPrompts()
{
    KeypadSeams::setBindFailureHandler([](const QString &text) {
        Prompt::critical(nullptr, SolvaneVersion::kProductName, text);
        // A bind failure is fatal: after the box returns, the process ends with status 1.
        std::exit(1);
    });
    KeypadSeams::setWarningHandler(
        [](const QString &title, const QString &text) { Prompt::warning(nullptr, title, text); });
}

} // namespace

void installColorLibraryPrompts()
{
    // Once per process, however often the program is started in it (tests).
    static QMetaObject::Connection connection;
    // On the first call the stored connection is empty and disconnect does nothing.
    QObject::disconnect(connection);
    connection = QObject::connect(ZVColorLibrary::instance(), &ZVColorLibrary::userFileNotSaved, qApp,
                                  [](const QString &text) { Prompt::warning(nullptr, kColorsNotSavedTitle, text); });
}

int loadApplicationFonts(const QString &folder)
{
    int added = 0;
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Unsorted);
    for (const QString &name : names) {
        // The path is plain concatenation, so `folder` must end in a separator: folder "fonts" and
        // name "a.ttf" would give "fontsa.ttf".
        if (QFontDatabase::addApplicationFont(folder + name) < 0)
            qCDebug(lcApp).noquote() << "Failed to add font " + name;
        else
            ++added;
    }
    return added;
}

bool applyStyleSheet(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QString sheet = QString::fromLatin1(file.readAll());
    // An empty file leaves any style sheet already set in place.
    if (sheet.isEmpty())
        return false;
    qApp->setStyleSheet(sheet);
    return true;
}

SolvaneStartup startSolvane(QApplication &app, DeviceClock *clock)
{
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, &QCoreApplication::quit);
    // Called only for its effect; the returned instance is not kept.
    ColorProfileDatabase::instance();
    identifyApplication();
    registerSolvaneResources();
    loadApplicationFonts(AppResources::kFontFolder);
    registerPickerImageResources();
    registerDeviceDescriptionResources();
    registerProfileResources();
    registerPropertyMapResources();
    applyStyleSheet(AppResources::kStyleSheet);
    installKeypadPrompts();
    installColorLibraryPrompts();
    installQuitOnSignals(&app);

    SolvaneStartup started;
    started.splash = std::make_unique<SplashScreen>();
    started.splash->show();
    SplashScreen *splash = started.splash.get();
    clock->singleShot(SplashScreen::kShowMilliseconds, splash, [splash] { splash->killSplash(); });
    // The window is built after the splash is shown, so the splash is on screen while the window
    // is constructed.
    started.window = std::make_unique<Solvane>();
    started.window->show();
    // After the window's own quit handling: the keypad's HTTP thread ends
    // like the task threads, within a bound.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [] { ZVNetworkAccessManager::shutdown(); });
    // Stay-on-top needs a window manager; without one the window shown last
    // would cover the splash.
    if (started.splash->isVisible())
        started.splash->raise();
    return started;
}

int runSolvane(int argc, char **argv, const std::function<void(Solvane &)> &started)
{
#ifdef Q_OS_WIN
    // The platform plug-in reads this when the application object is made.
    qputenv("QT_QPA_PLATFORM", "windows:darkmode=0");
#endif
    // Held by pointer so it can be destroyed explicitly after the widgets below.
    auto app = std::make_unique<QApplication>(argc, argv);
    installQuitOnSignals(app.get());
    SolvaneStartup startup = startSolvane(*app, DeviceClock::system());
    // An empty function object tests false, so nothing is called.
    if (started)
        started(*startup.window);
    const int result = runQuittableEventLoop();
    // Widgets go before the application object they depend on; the window goes before the splash
    // as SolvaneStartup requires.
    startup.window.reset();
    startup.splash.reset();
    app.reset();
    return result;
}

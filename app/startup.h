#pragma once

#include <QString>

#include <functional>
#include <memory>

class DeviceClock;
class QApplication;
class Solvane;
class SplashScreen;

// What the program's start leaves running: the splash screen (closed by its
// timer) and the main window. Destroy the window first, then the splash.
struct SolvaneStartup
{
    std::unique_ptr<SplashScreen> splash;
    std::unique_ptr<Solvane> window;
};

// The title of the box that tells that the user colour file was not saved.
inline const QString kColorsNotSavedTitle = QStringLiteral("Colors Not Saved");

// Tells the user in a box (through the prompt seam) when the colour
// library's user file could not be saved and was kept as it was. Calling it
// again replaces the earlier connection.
void installColorLibraryPrompts();

// Adds every font of the built-in font folder; a refused one gives the
// debug message "Failed to add font <name>". Returns how many were added.
int loadApplicationFonts(const QString &folder);

// Reads a style sheet as Latin-1 and applies it to the application when it
// is not empty. Returns whether it was applied; nothing is reported.
bool applyStyleSheet(const QString &path);

// The start of Solvane on an existing application object, in order: quit
// when the last window closes, the colour-profile database, the identity
// and version, the window resources and their fonts, the resource trees,
// the style sheet, the colour library's save-failure box, the splash
// (closed after 2000 ms on `clock`) and the shown main window. SIGTERM and
// SIGINT end every event loop from then on, start-up dialogs included, and
// never ask the window's close question; quitting ends the keypad's HTTP
// thread after the window's own quit handling.
SolvaneStartup startSolvane(QApplication &app, DeviceClock *clock);

// The whole program: environment, application object, start, event loop,
// ordered tear-down. Returns the event loop's value. `started`, when given,
// is called with the shown window just before the event loop runs (tests
// that drive the whole program begin their work there).
int runSolvane(int argc, char **argv, const std::function<void(Solvane &)> &started = {});

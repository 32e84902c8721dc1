#pragma once

#include <QString>

// Registers the resources every window draws with: the style sheet
// ":/SLVStyleSheet.qss", the built-in fonts under ":/fonts/Resources/" and
// the images under ":/Resources/". Linking the target registers them at
// start already; a test or program calls this to say so, and calling it
// again is harmless. Returns 1.
int registerSolvaneResources();

// Names of the program's built-in resources and the font families that stand
// in for the ones the window design names.
namespace AppResources {

inline const QString kResourcePrefix = QStringLiteral(":/Resources/");
// Joined as written, with a double slash, which the resource system accepts.
inline const QString kSplashImage = kResourcePrefix + QStringLiteral("/splash.png");
inline const QString kWindowIcon = kResourcePrefix + QStringLiteral("/Solvane.ico");
inline const QString kFontFolder = QStringLiteral(":/fonts/Resources/");
inline const QString kStyleSheet = QStringLiteral(":/SLVStyleSheet.qss");

// Verdana is not packaged for Debian: the splash and about box use
// DejaVu Sans, which is built in.
inline const QString kVerdanaFamily = QStringLiteral("DejaVu Sans");
// Arial likewise becomes Liberation Sans.
inline const QString kArialFamily = QStringLiteral("Liberation Sans");
constexpr int kNoticePointSize = 8;

} // namespace AppResources

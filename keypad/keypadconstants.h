#pragma once

#include <QtGlobal>

// Every number of the keypad subsystem in one place: ports, time budgets,
// setting ranges, ramp steps and the initial values this program chooses.
namespace KeypadConstants {

// Keypad network ports (defaults; tests inject others through KeypadSeams).
constexpr quint16 kHttpPort = 80;
constexpr quint16 kQueryPort = 6041;
constexpr quint16 kHeartbeatPort = 6045;

// HTTP client budgets: connecting, and reading the whole answer.
constexpr int kHttpConnectTimeoutMs = 10000;
constexpr int kHttpReadTimeoutMs = 10000;
// The most of one answer (header and body) the HTTP client keeps; a longer
// answer, or one announcing a longer body, fails the transaction.
constexpr qint64 kHttpMaxAnswerBytes = 1024 * 1024;
// How often a blocked transaction looks at the client's stop request, and
// how long quitting waits for the client's thread to end.
constexpr int kHttpStopPollMs = 50;
constexpr int kHttpStopWaitMs = 2000;
// Path under which a failed HTTP transaction is reported.
inline constexpr char kFailedRequestPath[] = "ERROR";

// Keypad communication: the send queue's pace, the coalescing of scene
// parameter posts, the waits after replies and posts, and the documents' paths.
constexpr int kSendIntervalMs = 100;
constexpr int kSceneUpdateMs = 100;
constexpr int kEnabledSceneWaitMs = 400;
constexpr int kIfconfigPostWaitMs = 500;
constexpr int kButtonPostWaitMs = 300;
constexpr int kResetDelayEntries = 70;
constexpr int kQueryMinBytes = 14;
constexpr int kLightStateMinBytes = 17;
constexpr int kQuerySceneByte = 13;
constexpr int kLightStateBrightnessByte = 13;
constexpr int kLightStateLockByte = 16;
constexpr int kMaxQueryScene = 6;
constexpr int kReplaceableQueueLength = 3;   // entries waiting before a trailing one is replaced
inline constexpr char kIfconfigPath[] = "/api/v1/ifconfig.js";
inline constexpr char kStatusPath[] = "/api/v1/status.js";
inline constexpr char kAmbientPath[] = "/api/v1/ambient.js";
inline constexpr char kSupportPath[] = "/api/v1/support.js";
inline constexpr char kResetPath[] = "/api/v1/reset.js";
inline constexpr char kButtonPathPrefix[] = "/api/v1/button";

// Setting ranges.
constexpr int kUniverseMin = 0;
constexpr int kUniverseMax = 255;
constexpr int kVyrexModeMin = 1;
constexpr int kVyrexModeMax = 2;
constexpr int kLightsPerPortMin = 1;
constexpr int kLightsPerPortMax = 170;
constexpr int kPortsMin = 1;
constexpr int kPortsMax = 16;
constexpr int kBrightnessMin = 5;
constexpr int kBrightnessMax = 255;
constexpr int kButtonModeMin = 1;
constexpr int kButtonModeMax = 3;
constexpr int kLevelMin = 0;           // backlight and night-light levels and thresholds
constexpr int kLevelMax = 255;
constexpr int kStartupButtonMin = 1;
constexpr int kStartupButtonMax = 7;
constexpr int kFixtureClassMax = 54;
constexpr int kSceneButtons = 6;
constexpr int kDownButtonIndex = 4;
constexpr int kUpButtonIndex = 5;

// Initial values the keypad does not fix: backlight thresholds and the
// start-up button (the keypad's first button).
constexpr int kInitialBacklightOnThreshold = 0;
constexpr int kInitialBacklightOffThreshold = 0;
constexpr int kInitialStartupButton = 1;
constexpr int kInitialNightLightBrightness = 15;
constexpr int kInitialNightLightOnThreshold = 9;
constexpr int kInitialNightLightOffThreshold = 15;

// Scenes and keypad effects.
constexpr int kSceneRows = 8;
constexpr int kKeypadHueMax = 1536;    // keypad hue steps over the colour circle
constexpr int kDurationMin = 1;
constexpr int kDurationMax = 86399;
constexpr int kWidthMin = 1;
constexpr int kWidthMax = 512;
constexpr int kMaxCustomColors = 6;
constexpr double kChromaticityScale = 10000.0;  // x and y travel in 1/10000

// Control-panel brightness ramp.
constexpr int kRampFirstStepMs = 500;
constexpr int kRampRepeatMs = 125;
constexpr int kRampStep = 5;
// Bound of a brightness change handed to the settings object's thread.
constexpr int kBrightnessHandOverMs = 5000;

} // namespace KeypadConstants

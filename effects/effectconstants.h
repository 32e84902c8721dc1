#pragma once

#include <QtGlobal>

// Fixed numbers of the effect engine and its effects, in one place.
namespace EffectConstants {

// Effect id of an effect that has none yet; a meta effect hands out ids.
constexpr quint32 kNoEffectId = 0xFFFFFFFFu;

// Type numbers the effects report through getType().
constexpr int kTypeFixedColor = 0;
constexpr int kTypeCustomRainbow = 3;
constexpr int kTypeMeta = 7;
constexpr int kTypeStreak = 11;
constexpr int kTypeSweep = 12;

// Start and end rule types.
constexpr int kStartFixed = 0;
constexpr int kStartLinked = 1;
constexpr int kEndFixed = 0;
constexpr int kEndLinked = 1;
constexpr int kEndCycles = 2;

// Frame loop: the accumulated lateness is bounded to 0 .. kErrorLimitFrames
// nominal intervals and discarded when it passes kErrorResetFrames of them;
// a fifth of the last frame's lateness and of the accumulated one is fed
// back into the next interval, which stays within n / 4 .. 2 n.
constexpr qint64 kErrorLimitFrames = 100;
constexpr qint64 kErrorResetFrames = 2 * kErrorLimitFrames;
constexpr qint64 kFeedbackDivisor = 5;
constexpr int kShortestIntervalDivisor = 4;
constexpr int kLongestIntervalFactor = 2;
// A nominal interval outside this range is brought into it: 0 ms would spin
// the event loop, and larger values would overflow the error bounds.
constexpr int kMinNominalInterval = 1;
constexpr int kMaxNominalInterval = 60 * 60 * 1000;

// Lists of at most this many effects keep effects of equal priority in the
// order they were added (an insertion sort); longer lists are sorted by a
// merge sort, which is stable too.
constexpr int kInsertionSortLimit = 32;

// Defaults of the standard effects.
constexpr quint32 kFixedColorCycleMs = 1000;
constexpr double kDefaultCycleSeconds = 10.0;
constexpr quint32 kDefaultStreakWidth = 4;
constexpr double kDefaultGroupOffsetSeconds = 1.0;
constexpr double kDefaultEntryDurationSeconds = 1.0;
constexpr double kDefaultEntryFadeSeconds = 0.5;

} // namespace EffectConstants

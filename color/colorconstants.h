#pragma once

#include <QtGlobal>

// Numbers of the colour engine kept in one place.
namespace ColorConstants {

// An 8-bit value replicated into all four bytes of a word, a 16-bit value
// into both halves.
constexpr quint32 kReplicate8 = 16843009u;
constexpr quint32 kReplicate16 = 65537u;

// Hue is stored in hundredths of a degree.
constexpr double kHueScale = 36000.0;
constexpr qint32 kHueScaleInt = 36000;

// Longest text the hex colour parser accepts ("#" and 16 digits).
constexpr int kMaxHexColorLength = 17;

// Number of fields in front of the levels of an "aNchannel" text (kind,
// layout, profile, alpha) and behind them (origin, Tonalock flag).
constexpr int kNchannelLeadingFields = 4;
constexpr int kNchannelTrailingFields = 2;

// Display colours of whites kept per generation of the renderer's display
// cache; the cache holds at most two generations.
constexpr int kDisplayCacheGeneration = 4096;

} // namespace ColorConstants

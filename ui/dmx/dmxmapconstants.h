#pragma once

#include <QColor>
#include <QGraphicsItem>

// The numbers and colours of the DMX map, in one place.
namespace DmxMap {

// One universe: channels 0..511.
inline constexpr int kUniverseSize = 512;
inline constexpr int kLastChannel = kUniverseSize - 1;
// A programmed channel of 999 or below 0 means "not programmed".
inline constexpr int kNoChannel = 999;
inline constexpr bool isNoChannel(int channel) { return channel == kNoChannel || channel < 0; }

// A cell at scale 1.0.
inline constexpr double kCellWidth = 100.0;
inline constexpr double kCellHeight = 50.0;
// Below this scale cells draw neither numbers, conflict marks nor labels.
inline constexpr double kDetailScale = 0.5;
// Channels per grid group on the test page.
inline constexpr int kMaxGroupWidth = 12;
inline constexpr int kFullLevel = 255;
// The cell item type: every piece of the map recognises cells by it.
inline constexpr int kChannelItemType = QGraphicsItem::UserType + 1;

inline const QColor kSelectedFill{44, 148, 247};
inline const QColor kInnerEdge{229, 242, 254};
inline const QColor kBorder{216, 216, 217};
inline const QColor kFill{255, 255, 255};
inline const QColor kNumberText{99, 99, 103};
inline const QColor kSerialText{99, 99, 103};
inline const QColor kConflictPen{255, 64, 64};
inline const QColor kUserValueText{0x1D, 0x4C, 0x84};
inline const QColor kViewBackground{245, 245, 245};
inline const QColor kDropHighlight{229, 242, 254};

} // namespace DmxMap

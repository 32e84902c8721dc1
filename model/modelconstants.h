#pragma once

#include <QtGlobal>

// Numbers of the installation model: table sizes, port and buffer sizes,
// the byte cache, uids with a fixed meaning and the values the frame output
// sends with. One place, so a reader finds every fixed value of the model.
namespace ModelConstants {

// Room reserved in each of the model's three tables.
constexpr qsizetype kTableReserve = 15000;
// Supplies a frame lists without allocating; more take the heap.
constexpr qsizetype kFrameSuppliesInline = 128;

// Uid of the effects page's selection group; never handed out as a new uid.
constexpr quint64 kSelectionGroupUid = 21317;
inline constexpr char kSelectionGroupName[] = "SLV Selection Group";
// Type of a light's own group: it holds the light whose uid is its own.
constexpr int kSingleLightGroupType = 3;

// A serial number or uid that was not read from a device.
constexpr quint64 kUnreadId = 0xFFFFFFFFu;

// DMX port buffers.
constexpr int kDmxBufferBytes = 512;
constexpr int kDefaultDmxBufSize = 12;
// The 0-based channels the model gives a light: -1 for no address (a "DMX
// Address" of 0), and up to past the buffer, where a light writes nothing (a
// 16-bit base light number times the channel stride of 3 plus a 16-bit
// offset stays below the last). A map file's "ch" outside them is refused.
constexpr int kNoChannel = -1;
constexpr int kLastChannel = 4 * 65536 - 1;
// A computed port send size: at least this many bytes ...
constexpr int kMinPortSendSize = 24;
// ... else the last channel plus this margin, never more than the buffer.
constexpr int kPortSendMargin = 16;
constexpr int kMaxPortSendSize = kDmxBufferBytes;

// A supply has at most this many ports (the count is 8 bits).
constexpr int kMaxPorts = 255;

// Port types and their start codes.
constexpr quint8 kPortTypeDefault = 1;
constexpr quint8 kPortTypeOther = 2;
constexpr quint8 kPortTypeAlternate = 3;
constexpr quint8 kPortTypeSacn = 6;
constexpr quint8 kPortTypeArtNet = 7;
constexpr quint16 kAlternateStartCode = 0xFFF0;

// Universe of every port output of a frame; an immediate fill sends 0.
constexpr quint32 kFramePortOutUniverse = 0xFFFFFFFFu;
constexpr quint32 kFillPortOutUniverse = 0;
constexpr quint8 kFillOff = 0;
constexpr quint8 kFillOn = 255;

// Protocol version 0: no Vyrex light data (a USB supply's buffers go over
// USB, a network supply sends only its sACN and Art-Net ports). A network
// supply with only plain ports whose device reports it, and any network
// supply given a text that is no version, keeps the version it has; any
// other reported version is taken (one above 3 sends nothing).
constexpr quint16 kNoVyrexVersion = 0;

// Supply modes (map file "t").
constexpr int kModeVyrexUnicast = 2;
constexpr int kModeVyrexBroadcast = 3;
constexpr int kModeSacn = 6;
constexpr int kModeArtNet = 7;
constexpr int kModeUsb = 8;

// Light layout.
constexpr int kMaxColorChannels = 5;
constexpr int kMinColorChannels = 1;
constexpr int kByteImageSize = 20; // 5 colour channels x 2 bytes x 2 (half/full)
// How many lights ahead a frame's pass over lights asks for their fields.
constexpr qsizetype kFramePrefetchAhead = 8;
// The processor's cache line: a light's prefetches step by one.
constexpr size_t kCacheLineBytes = 64;
constexpr int kHighestStartupChannel = 7;
constexpr int kTonalockIoProfile = 40;
constexpr int kTonalockIoModeDirect = 22;
constexpr int kTonalockIoModeCct = 23;
constexpr int kInputModeOffIoMode = 16;
constexpr int kChemistryZeroLastA = 251;
constexpr int kChemistryZeroLastB = 252;
constexpr int kChemistryCopyThird = 254;
constexpr int kCompositionCode = 24;

// The process-wide DMX byte cache: total cost limit; an entry costs the
// number of entries already held divided by this.
constexpr int kByteCacheMaxCost = 10000;
constexpr int kByteCacheCostDivisor = 10;

// Progress: one update per this many parts of the whole.
constexpr int kProgressSteps = 100;

} // namespace ModelConstants

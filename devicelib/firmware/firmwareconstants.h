#pragma once

#include <QtGlobal>

// Numbers of the firmware image formats and the limits the readers apply.
namespace Firmware {

// Chunk size of UU and binary readers until an engine sets its own.
constexpr unsigned kDefaultChunkSize = 64;

// Largest image file a reader loads, and the largest target memory
// (word size x word count) an Intel HEX reader lays out. Device flash is a
// few MiB at most; anything far above that is a wrong file or description.
constexpr qint64 kMaxImageFileSize = 256 * 1024 * 1024;
constexpr quint64 kMaxImageSize = 64 * 1024 * 1024;
// Readers take files in blocks of this size.
constexpr qint64 kReadBlockSize = 1024 * 1024;

// Intel HEX: the address buffer is written only while the data seen so far
// is at most this many bytes (the boot loader's window).
constexpr quint32 kBootLoaderWindowLimit = 0x1FFFF;
// Without an explicit location, the version and SFT number sit this many
// bytes before the end of the image data.
constexpr qsizetype kVersionTrailerOffset = 252;
constexpr qsizetype kSftTrailerOffset = 248;

// Intel HEX record layout: ':' LL AAAA TT data CC, two characters per byte.
constexpr qsizetype kHexRecordOverhead = 11;
constexpr qsizetype kHexDataStart = 9;
// Longest Intel HEX line a reader accepts: a full record is 11 + 2 x 255
// characters; anything far longer is not a record.
constexpr qsizetype kHexMaxLineLength = 1024;
enum HexRecordType : quint8 {
    kHexData = 0,
    kHexEndOfFile = 1,
    kHexExtendedLinearAddress = 4,
    kHexStartLinearAddress = 5,
};

// UU image header: tags and their fixed offsets; numbers are big-endian.
constexpr qsizetype kUuSftTagOffset = 64;
constexpr quint8 kUuSftTag = 0x06;
constexpr qsizetype kUuImageLengthTagOffset = 163;
constexpr quint8 kUuImageLengthTag = 0x20;
constexpr qsizetype kUuVersionTagOffset = 193;
constexpr quint8 kUuVersionTag = 0x24;
constexpr qsizetype kUuImageSizeTagOffset = 202;
constexpr quint8 kUuImageSizeTag = 0x2F;
// Tag byte, then a 4-byte length of the value.
constexpr qsizetype kUuTagHeaderSize = 5;
// Widest value a length-prefixed header field may hold (32 bits).
constexpr quint32 kUuMaxFieldLength = 4;
// Bytes the header occupies up to the end of the firmware image size.
constexpr qsizetype kUuHeaderSize = 207;

} // namespace Firmware

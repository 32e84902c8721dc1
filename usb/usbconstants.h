// Every protocol number, wait, retry count and limit of the USB layer, in
// one place. Values marked "our choice" are fixed by this program, not by a
// device: changing them changes only this program's behaviour.
#pragma once

#include <QtGlobal>

#include <array>

namespace UsbConstants {

// ---- Configuration messages carried in DMX packets (all device kinds) ----
inline constexpr uint kAddressModeStartCode = 0x7A;
inline constexpr uint kLeaveAddressModeStartCode = 0x82;
inline constexpr uint kRegisterWriteStartCode = 0x8B;
inline constexpr uint kFixtureLevelsStartCode = 0xDE;
// The unlock pattern that puts every listening fixture into address mode,
// and the pattern that ends it (the fixtures expect these exact bytes).
inline constexpr std::array<uchar, 6> kAddressModeUnlock = {0x5A, 0xA5, 0x3C, 0xC3, 0x69, 0x96};
inline constexpr std::array<uchar, 2> kLeaveAddressModePattern = {0xA5, 0x5A};
// The eleven bytes of a register write sum (mod 256) to this value.
inline constexpr uchar kRegisterCheckValue = 0x5A;
inline constexpr uchar kRegisterMessageTag = 0x03;
inline constexpr quint16 kRegisterDmxAddressHigh = 0x40;
inline constexpr quint16 kRegisterDmxAddressLow = 0x41;
inline constexpr int kRegisterMessageLength = 11;
inline constexpr int kConfigurationWaitMs = 500;

// ---- USB-serial (FTDI) engine ----
inline constexpr int kFtdiListTimeoutMs = 200;
inline constexpr quint8 kFtdiLatencyMs = 2;
inline constexpr int kFtdiPurgeRxTx = 3;
inline constexpr int kFtdiUserAreaBytes = 4;
inline constexpr int kFtdiKindTessor = 0;
inline constexpr int kFtdiKindWidget = 1;

// ---- Device kinds (USBDevice::kind) ----
inline constexpr int kKindTessor = 1;
inline constexpr int kKindWidget = 2;
inline constexpr int kKindBrivo = 3;

// ---- Fault ids of USBDevice::deviceFault ----
inline constexpr uint kFaultTessorOpen = 1;
inline constexpr uint kFaultWidget = 17;
inline constexpr uint kFaultBrivoNoPort = 51;

// ---- Tessor show player ----
inline constexpr quint32 kTsrMagic = 0x5A6F6C6B;       // "Zolk", bytes 6B 6C 6F 5A on the wire
inline constexpr int kTsrHeaderLength = 16;
inline constexpr uchar kTsrEscape = 0xBC;
inline constexpr uchar kTsrStuffed = 0x00;
inline constexpr int kTsrMaxFrameLength = 1024;        // our choice: longest decoded frame accepted
inline constexpr int kTsrMaxDiscardBytes = 65536;      // our choice: bytes skipped after an over-long frame
inline constexpr int kTsrMaxPortData = 512;            // our choice: one DMX universe per packet
inline constexpr quint16 kTsrAck = 0x0101;
inline constexpr quint16 kTsrReplyBase = 0x0100;
inline constexpr quint16 kTsrOpen = 0x01;
inline constexpr quint16 kTsrClose = 0x09;
inline constexpr quint16 kTsrSetClock = 0x0C;
inline constexpr quint16 kTsrGetClock = 0x0D;
inline constexpr quint16 kTsrGetFirmware = 0x0E;
inline constexpr quint16 kTsrSetParameter = 0x12;
inline constexpr quint16 kTsrGetParameter = 0x13;
inline constexpr quint16 kTsrGetMemory = 0x18;
inline constexpr quint16 kTsrPortData = 0x1A;
inline constexpr int kTsrParamLatitude = 3;
inline constexpr int kTsrParamLatitudeHundredths = 4;
inline constexpr int kTsrParamLongitude = 5;
inline constexpr int kTsrParamLongitudeHundredths = 6;
inline constexpr int kTsrParamTimeZone = 7;
inline constexpr int kTsrOpenTries = 10;
inline constexpr int kTsrSendTries = 3;
inline constexpr int kTsrAckSkipLimit = 10;
inline constexpr int kTsrReplySkipLimit = 10;
inline constexpr int kTsrReplySkipWaitMs = 100;
inline constexpr int kTsrMemorySkipLimit = 1000;
inline constexpr int kTsrMemoryWaitMs = 1000;
inline constexpr quint32 kTsrSignedLocationFirmware = 0x010030;   // 1.0.48
// Result codes of the player's exchanges.
inline constexpr int kTsrOk = 0;
inline constexpr int kTsrNotConnected = 1;
inline constexpr int kTsrNoAck = 3;
inline constexpr int kTsrBadParameter = 21;
inline constexpr int kTsrBadMemory = 22;
inline constexpr int kTsrBadDate = 31;

// ---- Brivo player ----
inline constexpr quint16 kBrpVendorId = 0x0471;
inline constexpr quint16 kBrpProductId = 0x2124;
inline constexpr int kBrpBaudRate = 115200;
inline constexpr quint16 kBrpRequestMarker = 0x0050;
inline constexpr int kBrpHeaderLength = 8;
inline constexpr int kBrpMaxRequestChars = 1024;
inline constexpr int kBrpMaxPassThroughData = 512;
inline constexpr int kBrpMaxPassThroughBody = 1024;
inline constexpr int kBrpAttempts = 4;
inline constexpr int kBrpWriteWaitMs = 100;
inline constexpr int kBrpReadWindowMs = 1000;
inline constexpr int kBrpReadStepMs = 40;
inline constexpr int kBrpBreakHoldMs = 10;             // our choice: line break between attempts
inline constexpr int kBrpMaxReplyFrames = 64;          // our choice: bound of one reply
inline constexpr int kBrpMaxReplyBytes = 256 * 1024;   // our choice: bound of one reply
inline constexpr char kBrpHostName[] = "player.local"; // our choice: the Host line's value
inline constexpr char kBrpUserAgent[] = "Frescal/3.0";

} // namespace UsbConstants

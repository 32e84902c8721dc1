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

// ---- DMX USB widget (message protocol 0x7E label length data 0xE7) ----
inline constexpr uchar kWidgetStart = 0x7E;
inline constexpr uchar kWidgetEnd = 0xE7;
inline constexpr int kWidgetLabelGetParams = 3;
inline constexpr int kWidgetLabelSetParams = 4;
inline constexpr int kWidgetLabelReceived = 5;
inline constexpr int kWidgetLabelDmx = 6;
inline constexpr int kWidgetLabelRdm = 7;
inline constexpr int kWidgetLabelSerial = 10;
inline constexpr int kWidgetLabelDiscovery = 11;
inline constexpr int kWidgetMaxMessage = 1024;          // length + 5 must stay below
inline constexpr int kWidgetMaxReplyLength = 512;
inline constexpr int kWidgetMaxScanBytes = 65536;       // our choice: bytes skipped looking for a reply
inline constexpr int kWidgetTimeoutMs = 200;
inline constexpr int kWidgetShortReadTimeoutMs = 20;
inline constexpr int kWidgetCloseWaitMs = 100;
inline constexpr int kWidgetRdmFirmware = 2;
inline constexpr int kWidgetBreakMin = 17;
inline constexpr int kWidgetBreakMax = 32;
inline constexpr int kWidgetMabMin = 2;
inline constexpr int kWidgetMabMax = 8;
inline constexpr uchar kWidgetBreakRepair = 21;
inline constexpr uchar kWidgetMabRepair = 3;
inline constexpr quint64 kWidgetManufacturer = 0x454E;  // "EN"
inline constexpr int kWidgetReceiveCapacity = 514;
// Our choice: the label-4 message sent when a widget is closed after a
// failed opening (user size 0, break 9, mark-after-break 1, 40 frames/s).
inline constexpr std::array<uchar, 5> kWidgetCloseParams = {0x00, 0x00, 0x09, 0x01, 0x28};
inline constexpr int kIdentifyWaitMs = 500;
inline constexpr int kIdentifyFailWaitMs = 50;
inline constexpr int kFixtureWriteWaitMs = 500;
inline constexpr quint64 kRdmUidLimit32 = Q_UINT64_C(1) << 32;

// ---- RDM over the widget ----
inline constexpr quint64 kRdmBroadcast = Q_UINT64_C(0xFFFFFFFFFFFF);
inline constexpr uchar kRdmStartCode = 0xCC;
inline constexpr uchar kRdmSubStartCode = 0x01;
inline constexpr int kRdmHeaderLength = 24;
inline constexpr int kRdmMaxParameterData = 231;
inline constexpr int kRdmReplyCapacity = 258;
inline constexpr uchar kRdmDiscovery = 0x10;
inline constexpr uchar kRdmDiscoveryResponse = 0x11;
inline constexpr uchar kRdmGet = 0x20;
inline constexpr uchar kRdmGetResponse = 0x21;
inline constexpr uchar kRdmSet = 0x30;
inline constexpr uchar kRdmSetResponse = 0x31;
inline constexpr uchar kRdmAck = 0;
inline constexpr uchar kRdmAckTimer = 1;
inline constexpr uchar kRdmNack = 2;
inline constexpr quint16 kPidDiscUniqueBranch = 0x0001;
inline constexpr quint16 kPidDiscMute = 0x0002;
inline constexpr quint16 kPidDiscUnMute = 0x0003;
inline constexpr quint16 kPidModelDescription = 0x0080;
inline constexpr quint16 kPidSoftwareVersionLabel = 0x00C0;
inline constexpr quint16 kPidPersonality = 0x00E0;
inline constexpr quint16 kPidDmxStartAddress = 0x00F0;
inline constexpr quint16 kPidCurve = 0x0343;
inline constexpr quint16 kPidIdentify = 0x1000;
inline constexpr quint16 kPidLedChemistry = 0x9F02;
inline constexpr quint16 kPidStartupChannels = 0xA021;
inline constexpr int kRdmGetWaitMs = 10;
inline constexpr int kRdmSetWaitMs = 20;
inline constexpr int kRdmUnMuteWaitMs = 100;
inline constexpr int kRdmBranchTries = 3;
inline constexpr int kRdmMuteTries = 10;
inline constexpr int kRdmMaxMuteRounds = 16;            // our choice: a responder that never stays muted
inline constexpr int kRdmMaxDiscoveryRequests = 100000; // our choice: bound of one discovery
inline constexpr int kRdmMaxDiscoveryMs = 600000;       // our choice: ten minutes of discovery at most

} // namespace UsbConstants

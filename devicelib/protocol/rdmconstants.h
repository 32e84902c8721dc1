#pragma once

#include <QtGlobal>

// Numbers of ANSI E1.20 RDM as this system uses them, and the fixed values of
// the packets the controller sends.
namespace Rdm {
constexpr quint8 kStartCode = 0xCC;
constexpr quint8 kSubStartCode = 0x01;

// The fixed part of a packet from the start code up to the parameter data
// length, and the trailing 16-bit checksum.
constexpr int kFixedLength = 24;
constexpr int kChecksumLength = 2;
// Largest parameter data a packet may carry: the 8-bit message length field
// must stay within 255, and E1.20 caps it at 231.
constexpr int kMaxParameterDataLength = 231;

constexpr quint8 kGetCommand = 0x20;
constexpr quint8 kGetCommandResponse = 0x21;
constexpr quint8 kSetCommand = 0x30;
constexpr quint8 kSetCommandResponse = 0x31;

constexpr quint8 kResponseAck = 0;
constexpr quint8 kResponseAckTimer = 1;
constexpr quint8 kResponseNackReason = 2;

// Port ids the controller puts into its requests: the general get and set
// requests use 1, the fixed-parameter sets (boot load, identify) 0.
constexpr quint8 kPortIdDefault = 1;
constexpr quint8 kPortIdFixedParameter = 0;

// The controller's own UID: the maker's ESTA id and a fixed device id.
constexpr char kControllerManufacturerUid[] = "7A51";
constexpr char kControllerDeviceUid[] = "00005357";

// Parameter ids: E1.20 standard ones, then the maker's own.
namespace Pid {
constexpr quint16 kDeviceInfo = 0x0060;
constexpr quint16 kDeviceModelDescription = 0x0080;
constexpr quint16 kSoftwareVersionLabel = 0x00C0;
constexpr quint16 kBootSoftwareVersionId = 0x00C1;
constexpr quint16 kDmxPersonality = 0x00E0;
constexpr quint16 kDmxStartAddress = 0x00F0;
constexpr quint16 kIdentifyDevice = 0x1000;
constexpr quint16 kBootloaderBank = 0x6789;
constexpr quint16 kBootloaderBankAlternate = 0x789A;
constexpr quint16 kBootloaderSerialNumberList = 0xF000;
constexpr quint16 kBootloaderImageInfo = 0xF003;
constexpr quint16 kBootloaderImageFile = 0xF004;
constexpr quint16 kFirmwareUpdateBegin = 0xF006;
constexpr quint16 kBootloaderStatus = 0xF007;
constexpr quint16 kBootloaderEntry = 0xF008;
constexpr quint16 kManufacturerUploadParam = 0xA00C;
} // namespace Pid
} // namespace Rdm

namespace Rdm {
// The word a Wvk node expects before it enters its boot loader: four ASCII
// letters, sent as the data of the boot-load entry set.
constexpr char kWvkBootloadEntryWord[] = "WVBL";
constexpr int kWvkBootloadEntryWordLength = 4;
} // namespace Rdm

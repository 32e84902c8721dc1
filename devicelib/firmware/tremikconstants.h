#pragma once

#include <QtGlobal>

// Numbers of the Tremik firmware upload, carried over RDM to fixtures behind
// a supply. The simulated fixtures (tests/peers/vyrexsim/tremik.py) use the
// same values.
namespace Tremik {

// Parameter ids besides the E1.20 ones of rdmconstants.h.
constexpr quint16 kUnlockPid = 0xA000;
constexpr quint16 kUploadParameterPid = 0xA00C;
constexpr quint16 kPageWritePid = 0xA00D;
// E1.20 QUEUED_MESSAGE, asked with status type STATUS_ERROR.
constexpr quint16 kQueuedMessagePid = 0x0020;
constexpr quint8 kQueuedMessageStatusType = 0x04;

// The one-byte code a fixture wants before it accepts an erase.
constexpr quint8 kUnlockCode = 0xA5;

// Parameters of the upload-parameter PID.
enum UploadParameter : quint8 {
    kResetParameter = 0,
    kChecksumParameter = 1,
    kPageSizeParameter = 2,
    kEraseParameter = 3,
    kPageCountParameter = 4,
};

// E1.20 DEVICE_INFO: offsets of the fields the configuration checks read.
constexpr int kDeviceInfoModelIdOffset = 2;
constexpr int kDeviceInfoSoftwareVersionOffset = 6;

// Device models that must be the only light on their supply port.
constexpr quint16 kSingleOnPortModelA = 97;
constexpr quint16 kSingleOnPortModelB = 98;

// Page counts travel in 16 bits.
constexpr int kMaxPageCount = 0xFFFF;

} // namespace Tremik

#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QJsonObject>
#include <QString>
#include <QtGlobal>

#include <array>

// Fixed values of the light-data messages and of the command frames that
// travel as DMX data (header type 0x0101), in one place. The guard values
// (advanced-mode entry payload, checksum bias) are this implementation's own
// choice; a device and the simulated devices must agree on them.
namespace VyrexFrame {

// Light data.
constexpr int kMaxDmxSlots = 512;                       // slot values in one DMX universe
constexpr int kMaxDmxOutData = kMaxDmxSlots + 1;        // start code plus 512 slots
constexpr int kMaxPortOutData = kMaxDmxSlots;           // slot values of one port-out
constexpr qint64 kDmxOutFixedBodySize = 8;              // port, flags, timer, universe
constexpr qint64 kPortOutFixedBodySize = 12;            // universe .. start code
constexpr qint64 kPortOutSyncBodySize = 4;

// The frame every command shares: temp IP word, universe, start code.
constexpr quint32 kCommandTempIp = 0;
constexpr quint32 kBootloaderTempIp = 0x00000001;       // bytes 01 00 00 00: DMX port 1
constexpr quint32 kCommandUniverse = 0xFFFFFFFF;
constexpr qint64 kCommandFrameHeadSize = 9;             // temp IP, universe, start code

// Start codes naming each command.
constexpr quint8 kStartCodeAdvancedMode = 0x7A;
constexpr quint8 kStartCodeResetFixture = 0x82;
constexpr quint8 kStartCodeAdvSave = 0x83;
constexpr quint8 kStartCodeEEWrite = 0x8B;
constexpr quint8 kStartCodeEEHighlight = 0xDE;
constexpr quint8 kStartCodeBootloader = 0x66;

// Guard values of the advanced-mode group.
constexpr std::array<quint8, 6> kAdvancedModeEntryPayload = {0x41, 0x44, 0x56, 0x4D, 0x4F, 0x44};
constexpr quint8 kCommandChecksumBias = 0xA5;

// Reset: the byte before the checksum bias.
constexpr quint8 kResetFixtureFirstByte = 0x00;

// EEPROM write.
constexpr quint8 kEEWriteParamCode = 0x03;
constexpr quint16 kEEWriteCount = 1;

// Highlight payload pieces.
constexpr quint32 kHighlightMask = 0xFFFFFFFF;
constexpr quint8 kHighlightOn = 0xFF;
constexpr quint8 kHighlightOff = 0x00;
constexpr int kHighlightTrailingZeros = 4;

// Advanced-mode save.
constexpr quint8 kAdvSaveCommandType = 0x0A;
constexpr quint8 kAdvSaveSector = 0x00;
constexpr int kAdvSaveReportedLength = 131;

// Boot loader.
constexpr quint8 kBootloaderCommandInit = 1;
constexpr quint8 kBootloaderCommandWrite = 2;
constexpr quint8 kBootloaderCommandDone = 3;
constexpr int kBootloaderPageSize = 256;
constexpr int kBootloaderChecksumSize = 2;
constexpr int kBootloaderPayloadSize = 265;             // serial, command, 258 zero bytes, checksum

// Checksum of the EEPROM-write command: bias minus the sum of the parameter
// code and the nine address, count, serial and value bytes, modulo 256.
quint8 eeWriteChecksum(quint16 address, quint16 count, quint32 serial, quint8 value);

// Boot-loader checksum: the bytes of `payload` except its last two, summed as
// signed 8-bit values in 16 bits, negated.
quint16 bootloaderChecksum(const QByteArray &payload);
// Writes bootloaderChecksum(payload) big-endian into its last two bytes.
void placeBootloaderChecksum(QByteArray &payload);

// The 265-byte payload of the boot-loader init and done frames: serial
// (big-endian), command, zeros, checksum in place.
QByteArray bootloaderControlPayload(quint32 serial, quint8 command);
// The payload of a boot-loader page write: the page zero-padded to 256 bytes
// (longer pages stay whole), then the checksum over the page.
QByteArray bootloaderPagePayload(const QByteArray &page);

// Every byte as two lower-case hex digits followed by one blank.
QString dataDump(const QByteArray &data);

// The frame head every command starts with, written in the stream's order.
void writeCommandHead(QDataStream &stream, quint32 tempIp, quint32 universe, quint8 startCode);
// Text and JSON forms shared by the advanced-mode entry and the reset frame.
QString advancedFrameText(quint32 tempIp, quint32 universe, quint8 startCode,
                          const QByteArray &payload);
void addAdvancedFrameJson(QJsonObject &json, quint32 tempIp, quint32 universe, quint8 startCode);
// "label: value\r\n", the separator following the label even when the label
// itself ends in " : ".
QString labelLine(const QString &label, const QString &value);

} // namespace VyrexFrame

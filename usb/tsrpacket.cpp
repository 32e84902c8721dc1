/*
 * Builds, checksums, frames and decodes Tessor player packets, and reassembles received frames
 * byte by byte. build writes the header at fixed offsets and fills in the checksum last, and frame
 * byte-stuffs the result for the wire. TsrFrameReader undoes the stuffing until the end marker,
 * and decode checks the length and checksum before splitting out the fields.
 */
#include "tsrpacket.h"

#include "usbconstants.h"

#include <QtEndian>

using namespace UsbConstants;

namespace {

// Offsets into the 16-byte header; bytes 10 and 11 stay 0.
constexpr int kLengthOffset = 4;
constexpr int kCodeOffset = 6;
constexpr int kChecksumOffset = 8;
constexpr int kSequenceOffset = 12;

void putLe16(QByteArray *bytes, int offset, quint16 value)
{
    qToLittleEndian<quint16>(value, bytes->data() + offset);
}

} // namespace

// Adds little-endian 16-bit words into 32 bits, then folds the carries back in until the sum fits
// in 16 bits: FF FF 02 00 sums to 0x10001, which folds to 0x0002.
quint16 TsrPacket::foldedSum(const QByteArray &bytes)
{
    quint32 sum = 0;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const int size = int(bytes.size());
    for (int i = 0; i + 1 < size; i += 2)
        sum += quint32(data[i]) | quint32(data[i + 1]) << 8;
    if (size % 2)
        sum += data[size - 1];
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(sum);
}

QByteArray TsrPacket::build(quint16 command, quint32 sequence, const QByteArray &payload)
{
    QByteArray packet(kTsrHeaderLength, '\0');
    qToLittleEndian<quint32>(kTsrMagic, packet.data());
    putLe16(&packet, kLengthOffset, quint16(payload.size()));
    putLe16(&packet, kCodeOffset, command);
    qToLittleEndian<quint32>(sequence, packet.data() + kSequenceOffset);
    packet.append(payload);
    // The sum is taken while the checksum field still holds the header's zero fill; storing its
    // complement makes the whole packet sum to 0xFFFF.
    putLe16(&packet, kChecksumOffset, quint16(~foldedSum(packet)));
    return packet;
}

bool TsrPacket::checksumGood(const QByteArray &packet)
{
    return foldedSum(packet) == 0xFFFF;
}

QByteArray TsrPacket::frame(const QByteArray &packet)
{
    QByteArray wire;
    wire.reserve(packet.size() * 2 + 2);
    // Packet bytes 01 BC 02 become 01 BC 00 02 BC BC on the wire.
    for (char byte : packet) {
        wire.append(byte);
        if (uchar(byte) == kTsrEscape)
            wire.append(char(kTsrStuffed));
    }
    wire.append(char(kTsrEscape));
    wire.append(char(kTsrEscape));
    return wire;
}

bool TsrPacket::decode(const QByteArray &packet, TsrPacket *out)
{
    if (packet.size() < kTsrHeaderLength)
        return false;
    const auto *data = reinterpret_cast<const uchar *>(packet.constData());
    const quint16 length = qFromLittleEndian<quint16>(data + kLengthOffset);
    // The length must match exactly, so a frame with extra or missing bytes fails before any field
    // is read.
    if (length != packet.size() - kTsrHeaderLength || !checksumGood(packet))
        return false;
    out->magic = qFromLittleEndian<quint32>(data);
    out->code = qFromLittleEndian<quint16>(data + kCodeOffset);
    out->checksum = qFromLittleEndian<quint16>(data + kChecksumOffset);
    out->sequence = qFromLittleEndian<quint32>(data + kSequenceOffset);
    out->payload = packet.mid(kTsrHeaderLength);
    return true;
}

TsrFrameReader::TsrFrameReader(int maxLength)
    : m_maxLength(maxLength)
{
}

void TsrFrameReader::reset()
{
    m_frame.clear();
    m_escape = false;
}

// Reverses frame: BC 00 yields one BC, and BC BC ends the frame without storing either byte.
TsrFrameReader::Result TsrFrameReader::feed(uchar byte)
{
    uchar data = byte;
    if (m_escape) {
        m_escape = false;
        if (byte == kTsrEscape)
            return Complete;
        // 0xBC followed by anything else stands for one 0xBC.
        data = kTsrEscape;
    } else if (byte == kTsrEscape) {
        m_escape = true;
        return More;
    }
    // The limit is checked before storing, so at most m_maxLength bytes are kept; with a limit of
    // 0, every data byte reports Overflow.
    if (m_frame.size() >= m_maxLength)
        return Overflow;
    m_frame.append(char(data));
    return More;
}

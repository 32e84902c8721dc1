// The Tessor player's packet and its wire framing.
//
// Packet (little-endian): magic (4), payload length n (2), command or reply
// code (2), checksum (2), 0 (2), sequence number (4), payload (n). The
// checksum is the one's complement of the folded 16-bit word sum of the
// packet with the checksum field 0; a good packet sums to 0xFFFF as received.
// On the wire every 0xBC byte is followed by 0x00, and the frame ends with
// 0xBC 0xBC.
#pragma once

#include <QByteArray>
#include <QtGlobal>

struct TsrPacket
{
    quint32 magic = 0;
    quint16 code = 0;
    quint16 checksum = 0;
    quint32 sequence = 0;
    QByteArray payload;

    // The packet bytes (16 + n) with their checksum filled in.
    static QByteArray build(quint16 command, quint32 sequence, const QByteArray &payload);
    // The folded one's-complement sum of bytes (an odd tail counts as its low byte).
    static quint16 foldedSum(const QByteArray &bytes);
    static bool checksumGood(const QByteArray &packet);
    // Wire form of packet bytes: stuffed, ending with BC BC.
    static QByteArray frame(const QByteArray &packet);
    // Decodes packet bytes. False when they are shorter than a header, when
    // the length field disagrees with the bytes, or when the checksum fails.
    static bool decode(const QByteArray &packet, TsrPacket *out);
};

// Reads a frame byte by byte. feed() returns Complete when the frame's end
// marker arrived (the decoded bytes are in frame()), Overflow once the frame
// exceeds the longest frame accepted (the caller drops it), else More.
class TsrFrameReader
{
public:
    enum Result { More, Complete, Overflow };

    explicit TsrFrameReader(int maxLength);
    Result feed(uchar byte);
    const QByteArray &frame() const { return m_frame; }
    void reset();

private:
    QByteArray m_frame;
    int m_maxLength;
    bool m_escape = false;
};

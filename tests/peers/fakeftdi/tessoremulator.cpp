/*
 * Emulates the player's side of the link. receive unstuffs the host's bytes into frames, and
 * handleFrame with checkPayload turns each frame into a Request. answer then builds the replies,
 * and send and wire turn them back into stuffed bytes. The decoder state (m_frame, m_wire,
 * m_escape) lasts across calls, so a frame may arrive split over several writes, and
 * m_lastSequence links consecutive frames for the sequence check. Problems go to errors, but only
 * some of them drop the frame; each fault counter is used up one reply at a time.
 */
#include "tessoremulator.h"

#include <QtEndian>

namespace {

constexpr uchar kEscape = 0xBC;
constexpr quint16 kAck = 0x0101;
constexpr int kHeader = 16;
constexpr int kOversizePayload = 1100;

// One's-complement sum of the bytes read as little-endian 16-bit words. An odd last byte is taken
// as a low byte whose high byte is 0. Carries are folded back in: 0x1FFFE becomes 0xFFFE + 1 =
// 0xFFFF.
quint16 fold(const QByteArray &bytes)
{
    quint64 sum = 0;
    for (int i = 0; i < bytes.size(); i += 2) {
        const quint16 low = uchar(bytes.at(i));
        const quint16 high = i + 1 < bytes.size() ? uchar(bytes.at(i + 1)) : 0;
        sum += quint16(low | high << 8);
    }
    while (sum > 0xFFFF)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(sum);
}

} // namespace

QByteArray TessorEmulator::packet(quint16 code, quint32 sequence, const QByteArray &payload)
{
    // Header layout: magic at 0, payload length (LE16) at 4, code (LE16) at 6, checksum at 8 and a
    // reserved word at 10 (both zeroed here), sequence (LE32) at 12, and the payload from 16.
    QByteArray p = QByteArray::fromHex("6b6c6f5a");
    p.append(char(payload.size() & 0xFF)).append(char(payload.size() >> 8));
    p.append(char(code & 0xFF)).append(char(code >> 8));
    p.append(4, '\0');
    for (int shift = 0; shift < 32; shift += 8)
        p.append(char((sequence >> shift) & 0xFF));
    p.append(payload);
    // The checksum is taken while its own field is still zero. Storing its complement makes fold
    // of the finished packet 0xFFFF, which is what handleFrame checks.
    const quint16 checksum = quint16(~fold(p));
    p[8] = char(checksum & 0xFF);
    p[9] = char(checksum >> 8);
    return p;
}

// Every escape byte in the data is followed by 0x00, so a doubled escape can only be the end
// marker appended last.
QByteArray TessorEmulator::wire(const QByteArray &packet)
{
    QByteArray w;
    for (char c : packet) {
        w.append(c);
        if (uchar(c) == kEscape)
            w.append('\0');
    }
    return w.append(char(kEscape)).append(char(kEscape));
}

QByteArray TessorEmulator::receive(const QByteArray &bytes)
{
    QByteArray out;
    for (char c : bytes) {
        const uchar b = uchar(c);
        m_wire.append(c);
        if (m_escape) {
            m_escape = false;
            if (b == kEscape) {
                const QByteArray frame = m_frame;
                const QByteArray frameWire = m_wire;
                m_frame.clear();
                m_wire.clear();
                // Only an accepted frame is answered; handleFrame has just appended it, so
                // requests.last() is this frame.
                if (handleFrame(frame, frameWire))
                    out.append(answer(requests.last()));
                continue;
            }
            if (b != 0x00)
                errors << QStringLiteral("escape followed by %1").arg(b, 2, 16, QLatin1Char('0'));
            m_frame.append(char(kEscape));
        } else if (b == kEscape) {
            m_escape = true;
        } else {
            m_frame.append(c);
        }
    }
    return out;
}

bool TessorEmulator::handleFrame(const QByteArray &p, const QByteArray &frameWire)
{
    // A frame shorter than the 16-byte header is dropped before any field is read.
    if (p.size() < kHeader) {
        errors << QStringLiteral("short frame of %1 bytes").arg(p.size());
        return false;
    }
    Request r;
    r.packet = p;
    r.wire = frameWire;
    r.command = qFromLittleEndian<quint16>(p.constData() + 6);
    r.sequence = qFromLittleEndian<quint32>(p.constData() + 12);
    r.payload = p.mid(kHeader);
    // These checks only record errors; the frame is still accepted and answered.
    if (p.left(4) != QByteArray::fromHex("6b6c6f5a"))
        errors << QStringLiteral("bad magic");
    if (qFromLittleEndian<quint16>(p.constData() + 4) != r.payload.size())
        errors << QStringLiteral("length field disagrees");
    if (fold(p) != 0xFFFF)
        errors << QStringLiteral("bad checksum in request %1").arg(r.sequence);
    if (qFromLittleEndian<quint16>(p.constData() + 10) != 0)
        errors << QStringLiteral("reserved field not 0");
    // m_lastSequence starts at -1, so the first request must carry 0. It takes the received number
    // even after a mismatch, so one gap is reported once.
    if (qint64(r.sequence) != m_lastSequence + 1)
        errors << QStringLiteral("sequence %1 after %2").arg(r.sequence).arg(m_lastSequence);
    m_lastSequence = r.sequence;
    if (!checkPayload(r))
        return false;
    requests.append(r);
    return true;
}

bool TessorEmulator::checkPayload(const Request &r)
{
    int expected = -1;
    switch (r.command) {
    case 0x01: case 0x12: case 0x13: expected = 4; break;
    case 0x09: case 0x0D: case 0x0E: case 0x18: expected = 0; break;
    case 0x0C: expected = 8; break;
    case 0x1A: {
        if (r.payload.size() < 4) {
            errors << QStringLiteral("port data without header");
            return false;
        }
        // The length at payload offset 2 counts the data after the 4-byte header, and an odd
        // length adds one zero pad byte: length 3 gives 4 + 3 + 1 = 8.
        const int length = qFromLittleEndian<quint16>(r.payload.constData() + 2);
        expected = 4 + length + (length % 2);
        if (length % 2 && r.payload.size() == expected && r.payload.back() != '\0')
            errors << QStringLiteral("port data padding not 0");
        break;
    }
    default:
        errors << QStringLiteral("unknown command %1").arg(r.command);
        return false;
    }
    if (r.payload.size() != expected) {
        errors << QStringLiteral("command %1 with %2 payload bytes").arg(r.command).arg(r.payload.size());
        return false;
    }
    if (r.command == 0x01 && r.payload != QByteArray(4, '\0'))
        errors << QStringLiteral("open payload not zero");
    return true;
}

QByteArray TessorEmulator::send(quint16 code, quint32 sequence, const QByteArray &payload)
{
    QByteArray p = packet(code, sequence, payload);
    // Flips bits in the low checksum byte, so only the checksum test fails on the host.
    if (badChecksumFrames > 0) {
        --badChecksumFrames;
        p[8] = char(p.at(8) ^ 0x5A);
    }
    return wire(p);
}

QByteArray TessorEmulator::answer(const Request &r)
{
    // Silence and unanswered opens return before any state change or acknowledgement.
    if (silent)
        return QByteArray();
    if (r.command == 0x01 && unansweredOpens > 0) {
        --unansweredOpens;
        return QByteArray();
    }
    QByteArray out;
    QByteArray data;
    bool hasData = true;
    switch (r.command) {
    case 0x0D: data = clock; break;
    case 0x0E:
        data.resize(4);
        qToLittleEndian<quint32>(firmware, data.data());
        break;
    case 0x13: {
        // An index never set reads as 0, the QHash default.
        const int index = uchar(r.payload.at(0));
        data = QByteArray(4, '\0');
        data[0] = char(index);
        qToLittleEndian<qint16>(parameters.value(index), data.data() + 2);
        break;
    }
    case 0x18:
        data.resize(8);
        qToLittleEndian<quint32>(memoryTotal, data.data());
        qToLittleEndian<quint32>(memoryFree, data.data() + 4);
        break;
    default:
        hasData = false;
        break;
    }
    // State changes come after the reply data is taken, and 0x0C, 0x12 and 0x1A get only the
    // acknowledgement.
    if (r.command == 0x0C)
        clock = r.payload;
    if (r.command == 0x12)
        parameters.insert(uchar(r.payload.at(0)), qFromLittleEndian<qint16>(r.payload.constData() + 2));
    if (r.command == 0x1A)
        portData.append({uchar(r.payload.at(0)), r.payload.mid(1, 1) + r.payload.mid(4, qFromLittleEndian<quint16>(r.payload.constData() + 2))});
    if (hasData) {
        if (oversizeFrames > 0) {
            --oversizeFrames;
            data.append(QByteArray(kOversizePayload, '\x11'));
        }
        // A reply's code is 0x0100 plus the request's command, and it carries the request's
        // sequence; wrongFirmwareCode sends the bare 0x0100 for 0x0E.
        const quint16 code = (r.command == 0x0E && wrongFirmwareCode) ? 0x0100 : quint16(0x0100 + r.command);
        out.append(send(code, r.sequence, data));
    }
    // A dropped acknowledgement still lets the data reply out.
    if (dropAcks > 0) {
        --dropAcks;
        return out;
    }
    // Wrong acknowledgements come first, counted from 1000 past the request: sequence 5 with two
    // gives 1005, 1006, then 5.
    for (int i = 0; i < wrongSequenceAcks; ++i)
        out.append(send(kAck, r.sequence + 1000 + quint32(i), QByteArray()));
    out.append(send(kAck, r.sequence, QByteArray()));
    return out;
}

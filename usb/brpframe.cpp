/*
 * Builds and checks the player's binary frames, reads fields from their header and scans the text
 * of its replies. build fills the header, appends the body and stores the checksum last, because
 * checksum covers every byte with the checksum field zeroed. checksumMatches recomputes it the
 * same way over a received frame.
 */
#include "brpframe.h"

#include "usbconstants.h"

#include <QtEndian>

using namespace UsbConstants;

namespace {

constexpr int kLengthOffset = 4;
constexpr int kChecksumOffset = 6;

quint16 addWithCarry(quint16 sum, quint16 word)
{
    const quint32 total = quint32(sum) + word;
    // Folds the carry back in: 0x0001 + 0xFFFF is 0x10000, giving 0x0000 + 1 = 0x0001.
    return quint16((total & 0xFFFF) + (total >> 16));
}

quint16 normalised(quint16 checksum)
{
    // In one's complement 0xFFFF and 0 both mean zero, so either stored value matches either
    // computed one.
    return checksum == 0xFFFF ? 0 : checksum;
}

} // namespace

namespace BrpFrame {

quint16 checksum(const QByteArray &frame)
{
    // The copy keeps the caller's stored checksum intact; a frame shorter than the header is
    // summed as it is.
    QByteArray copy = frame;
    if (copy.size() >= kBrpHeaderLength)
        qToLittleEndian<quint16>(0, copy.data() + kChecksumOffset);
    const auto *data = reinterpret_cast<const uchar *>(copy.constData());
    const int size = int(copy.size());
    quint16 sum = 0;
    for (int i = 0; i + 1 < size; i += 2)
        sum = addWithCarry(sum, quint16(data[i] | data[i + 1] << 8));
    if (size % 2)
        sum = addWithCarry(sum, quint16(data[size - 1] << 8));
    return quint16(~sum);
}

QByteArray build(quint16 kind, const QByteArray &body)
{
    QByteArray frame(kBrpHeaderLength, '\0');
    qToLittleEndian<quint16>(kind, frame.data());
    qToLittleEndian<quint16>(kBrpRequestMarker, frame.data() + 2);
    // The length field counts the header too: a 4-byte body gives 4 plus the header length.
    qToLittleEndian<quint16>(quint16(body.size() + kBrpHeaderLength), frame.data() + kLengthOffset);
    frame.append(body);
    qToLittleEndian<quint16>(checksum(frame), frame.data() + kChecksumOffset);
    return frame;
}

quint16 kind(const QByteArray &frame)
{
    return frame.size() >= 2 ? qFromLittleEndian<quint16>(frame.constData()) : 0;
}

int length(const QByteArray &frame)
{
    return frame.size() >= kBrpHeaderLength ? qFromLittleEndian<quint16>(frame.constData() + kLengthOffset) : 0;
}

bool checksumMatches(const QByteArray &frame)
{
    if (frame.size() < kBrpHeaderLength)
        return false;
    const quint16 stored = qFromLittleEndian<quint16>(frame.constData() + kChecksumOffset);
    return normalised(stored) == normalised(checksum(frame));
}

QString jsonValue(const QString &key, const QByteArray &reply)
{
    const qsizetype a = reply.indexOf(key.toUtf8());
    if (key.isEmpty() || a < 0)
        return QString();
    const qsizetype b = reply.indexOf(':', a);
    if (b < 0)
        return QString();
    // Quoted value: in {"a":"x"} it is the text between the quotes, here x; without a closing
    // quote, the rest of the reply.
    if (b + 1 < reply.size() && reply.at(b + 1) == '"') {
        const qsizetype close = reply.indexOf('"', b + 2);
        return QString::fromUtf8(close < 0 ? reply.mid(b + 2) : reply.mid(b + 2, close - b - 2));
    }
    // Bare value: in {"a":5,"b":1} key a gives 5, the text before the comma that precedes the next
    // quote; with no later quote it runs to the closing brace or the reply's end.
    const qsizetype q = reply.indexOf('"', b + 1);
    const qsizetype c = reply.indexOf('}', b + 1);
    const qsizetype end = c < 0 ? reply.size() : c;
    if (q - 1 >= 0 && q - 1 < end + 1)
        return QString::fromUtf8(reply.mid(b + 1, q - 1 - (b + 1)));
    return QString::fromUtf8(reply.mid(b + 1, end - (b + 1)));
}

bool isSuccessReply(const QByteArray &reply)
{
    constexpr int kStatusOffset = 9;   // after "HTTP/1.1 "
    constexpr int kStatusDigits = 3;
    if (!reply.startsWith("HTTP/") || reply.size() < kStatusOffset + kStatusDigits
        || reply.at(kStatusOffset - 1) != ' ')
        return false;
    // Exactly three digits, then the reason phrase or the line's end.
    for (int i = kStatusOffset; i < kStatusOffset + kStatusDigits; ++i) {
        if (reply.at(i) < '0' || reply.at(i) > '9')
            return false;
    }
    const int after = kStatusOffset + kStatusDigits;
    if (after < reply.size() && reply.at(after) != ' ' && reply.at(after) != '\r')
        return false;
    // "HTTP/1.1 204 No Content" passes; "HTTP/1.1 2000" fails at the fourth digit, and "HTTP/1.1
    // 404" fails here.
    return reply.at(kStatusOffset) == '2';
}

} // namespace BrpFrame

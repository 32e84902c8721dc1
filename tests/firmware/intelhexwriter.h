#pragma once

#include <QByteArray>
#include <QRandomGenerator>
#include <QtGlobal>

#include <algorithm>

// Writes Intel HEX text for test and benchmark images: data records of at
// most `bytesPerRecord` bytes that never cross a 64 KiB boundary, an
// extended linear address record wherever the upper address changes, and an
// end-of-file record. Kept apart from the reader so that one cannot hide a
// mistake of the other.
namespace IntelHexWriter {

inline QByteArray recordLine(quint8 type, quint16 address, const char *data, int length)
{
    QByteArray body;
    body.append(char(length));
    body.append(char(address >> 8));
    body.append(char(address & 0xFF));
    body.append(char(type));
    body.append(data, length);
    quint8 sum = 0;
    for (const char c : body)
        sum = quint8(sum + quint8(c));
    body.append(char(quint8(0x100 - sum)));
    return ':' + body.toHex().toUpper() + '\n';
}

inline QByteArray write(const QByteArray &data, quint32 startAddress, int bytesPerRecord)
{
    QByteArray text;
    text.reserve(data.size() * 2 + data.size() / bytesPerRecord * 16 + 64);
    qint64 upper = -1;
    qsizetype pos = 0;
    while (pos < data.size()) {
        const quint32 address = startAddress + quint32(pos);
        if (qint64(address >> 16) != upper) {
            upper = address >> 16;
            const char upperBytes[2] = {char(upper >> 8), char(upper & 0xFF)};
            text += recordLine(4, 0, upperBytes, 2);
        }
        const int toBoundary = int(0x10000 - (address & 0xFFFF));
        const int length = int(std::min({qsizetype(bytesPerRecord), qsizetype(toBoundary), data.size() - pos}));
        text += recordLine(0, quint16(address & 0xFFFF), data.constData() + pos, length);
        pos += length;
    }
    text += recordLine(1, 0, nullptr, 0);
    return text;
}

inline QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(generator.bounded(256));
    return bytes;
}

} // namespace IntelHexWriter

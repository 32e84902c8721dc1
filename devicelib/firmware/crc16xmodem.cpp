/*
 * Table-driven CRC: a 256-entry table is built at compile time by passing each byte value through
 * eight polynomial steps, then each input byte costs one lookup.
 */
#include "crc16xmodem.h"

#include <array>

namespace {

constexpr quint16 kPolynomial = 0x1021;

constexpr std::array<quint16, 256> makeTable()
{
    std::array<quint16, 256> table {};
    for (unsigned byte = 0; byte < 256; ++byte) {
        quint16 crc = quint16(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ kPolynomial) : quint16(crc << 1);
        table[byte] = crc;
    }
    return table;
}

constexpr std::array<quint16, 256> kTable = makeTable();

} // namespace

quint16 crc16Xmodem(QByteArrayView data)
{
    quint16 crc = 0;
    for (const char c : data)
        crc = quint16((crc << 8) ^ kTable[((crc >> 8) ^ quint8(c)) & 0xFF]);
    return crc;
}

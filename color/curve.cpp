/*
 * Expands 256 base points into the byte and word lookup tables of a gamma curve, once per curve.
 */
#include "curve.h"

void Curve::expandBasePoints(const quint16 *points)
{
    if (m_wordTable)
        return;
    auto words = std::make_unique<quint16[]>(kWordEntries);
    for (int i = 0; i < kBasePoints; ++i) {
        for (int j = 0; j < kBasePoints; ++j) {
            const int v = i * kBasePoints + j;
            // The last base point has no successor, so all 256 of its word entries hold that
            // point.
            if (i == kBasePoints - 1) {
                words[v] = points[i];
                continue;
            }
            const int diff = int(points[i + 1]) - int(points[i]);
            // Each entry steps j/256 of the way to the next point: i = 10, j = 128 gives entry
            // 2688, halfway between points 10 and 11.
            words[v] = quint16(points[i] + diff * (j / 256.0));
        }
    }
    auto bytes = std::make_unique<quint8[]>(kBasePoints);
    for (int i = 0; i < kBasePoints; ++i) {
        // Rounds to the nearest byte using the 0x80 bit: 0x1280 gives 0x13, while 0xFF80 stays
        // 255.
        int byte = points[i] >> 8;
        if ((points[i] & 0x80) && byte < 255)
            ++byte;
        bytes[i] = quint8(byte);
    }
    m_byteTable = std::move(bytes);
    // The word table is stored last because it is what the early return and hasTables() test.
    m_wordTable = std::move(words);
}

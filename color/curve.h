#pragma once

#include <QtGlobal>

#include <memory>

// A dimming curve: maps a channel level to an 8-bit or 16-bit output value.
// The base class is the linear curve and has no tables; the gamma curves
// derived from it expand 256 base points into a 256-entry byte table and a
// 65536-entry word table once, so that applying a curve is one lookup.
class Curve
{
public:
    static constexpr int kBasePoints = 256;
    static constexpr int kWordEntries = 65536;

    Curve() = default;
    virtual ~Curve() = default;
    Q_DISABLE_COPY(Curve)

    // Builds both tables when the word table is still absent. The linear
    // curve has nothing to build.
    virtual void buildTables() {}

    // The byte table entry at the index, or the low 8 bits of the index
    // without a table. An index past the byte table reads its last entry.
    void toByte(quint16 index, quint8 *out) const
    {
        if (m_byteTable)
            *out = m_byteTable[index < kBasePoints ? index : kBasePoints - 1];
        else
            *out = quint8(index);
    }

    // The word table entry at the index, or the index itself without a table.
    void toWord(quint16 index, quint16 *out) const { *out = m_wordTable ? m_wordTable[index] : index; }

    bool hasTables() const { return m_wordTable != nullptr; }

protected:
    // Linear interpolation between consecutive base points for the word
    // table, each point rounded to a byte for the byte table.
    void expandBasePoints(const quint16 *points);

private:
    std::unique_ptr<quint8[]> m_byteTable;
    std::unique_ptr<quint16[]> m_wordTable;
};

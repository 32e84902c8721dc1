/*
 * Converts colour levels to DMX bytes. levelsToDmx clamps each level and applies a registered
 * curve's lookup tables, except for Yxy colours, whose linear-light levels become 16-bit words
 * that are solved back through the curve's quadratic pieces. ZVColor::toDmxBytes gathers a
 * colour's levels, per channel or from its RGB form, and hands them to levelsToDmx.
 */
#include "dmxoutput.h"

#include "curveregistry.h"

#include <cmath>

namespace {

constexpr int kMaxByte = 255;
constexpr int kMaxWord = 65535;

// Quadratic pieces of the gamma curves, for an 8-bit input and for a 16-bit
// input (the 8-bit coefficients rescaled: a / 257^2, b / 257).
struct Quadratic { float a, b, c; };
constexpr Quadratic kNormal8 {0.941203f, 16.936f, -0.065865f};
constexpr Quadratic kNormal16 {1.425e-5f, 0.065898f, -0.065865f};
constexpr Quadratic kTungstenLow8 {0.221829f, -1.002f, 4.339f};
constexpr Quadratic kTungstenLow16 {3.359e-6f, -0.0039f, 4.339f};
constexpr Quadratic kTungstenHigh8 {1.31f, -83.603f, 1573.0f};
constexpr Quadratic kTungstenHigh16 {1.9829e-5f, -0.325303f, 1573.0f};
constexpr int kTungstenLinearTop = 4;   // words up to this pass through
constexpr int kTungstenLowTop = 321;    // last word of the low piece

double clampLevel(double level)
{
    if (!(level >= 0.0))
        return 0.0; // also NaN
    return level > 1.0 ? 1.0 : level;
}

void writeWord(quint8 *dest, int i, int word)
{
    // Big-endian: word 0x1234 becomes 0x12 at position 2i and 0x34 at 2i+1.
    dest[2 * i] = quint8(word >> 8);
    dest[2 * i + 1] = quint8(word & 0xff);
}

int solveFor(const Quadratic &q, int word, float max)
{
    return solveQuadraticLevel(q.a, q.b, q.c, float(word), max);
}

// Output of one linear-light word W under the inverse of curve `curveId`;
// -1 for a curve without an inverse.
int invertCurve(int curveId, int word, bool wide)
{
    const float max = wide ? float(kMaxWord) : float(kMaxByte);
    switch (curveId) {
    case CurveRegistry::Linear:
        // Narrow linear output scales the word back to a byte: 32896 / 257 = 128.
        return wide ? word : int(std::floor(word / 257.0 + 0.5));
    case CurveRegistry::Normal:
        // A zero word maps to 0 directly rather than through the quadratic.
        return word == 0 ? 0 : solveFor(wide ? kNormal16 : kNormal8, word, max);
    case CurveRegistry::Tungsten:
        if (word <= kTungstenLinearTop)
            return word;
        // Words 5..321 use the low quadratic piece, higher words the high piece.
        if (word <= kTungstenLowTop)
            return solveFor(wide ? kTungstenLow16 : kTungstenLow8, word, max);
        return solveFor(wide ? kTungstenHigh16 : kTungstenHigh8, word, max);
    default:
        return -1;
    }
}

void yxyLevelsToDmx(int count, int byteWidth, const double *levels, quint8 *dest, int curveId)
{
    const bool wide = byteWidth == 2;
    for (int i = 0; i < count; ++i) {
        // Each level becomes a 16-bit word whatever the output width; the 8-bit coefficients map a
        // byte input to a word output, so solving them yields a byte.
        const int word = int(std::floor(clampLevel(levels[i]) * kMaxWord + 0.5));
        const int out = invertCurve(curveId, word, wide);
        // An unknown curve ends the whole conversion at the first channel, so dest is left
        // untouched.
        if (out < 0)
            return;
        if (wide)
            writeWord(dest, i, out);
        else
            dest[i] = quint8(qMin(out, kMaxByte));
    }
}

} // namespace

int channelCountForLayout(int layout)
{
    switch (layout) {
    // Layout 2 gives 5 channels and layout 4 a single one; unknown codes give 0, and toDmxBytes
    // then writes nothing.
    case 1: case 8: case 9:
        return 3;
    case 2: case 5:
        return 5;
    case 3: case 6: case 11:
        return 4;
    case 4:
        return 1;
    case 7: case 10:
        return 2;
    default:
        return 0;
    }
}

int solveQuadraticLevel(float a, float b, float c, float y, float max)
{
    // Solves a x^2 + b x + (c - y) = 0; a zero a returns 0 instead of dividing by zero.
    const float d = b * b - 4.0f * a * (c - y);
    if (d < 0.0f || a == 0.0f)
        return 0;
    const float s = std::sqrt(d);
    float x = (s - b) / (2.0f * a);
    // The larger root is preferred; a non-positive or NaN result falls back to the other root,
    // then to 0. The normal 8-bit piece with y = 65535 and max 255 gives about 255.03, clamped to
    // 255.
    if (!(x > 0.0f)) {
        x = (-b - s) / (2.0f * a);
        if (!(x > 0.0f))
            x = 0.0f;
    }
    x = std::min(std::max(x, 0.0f), max);
    return int(std::floor(x + 0.5f));
}

void levelsToDmx(int count, int byteWidth, const double *levels, quint8 *dest, int curveId,
                 ZVColor::Spec mode)
{
    if (byteWidth != 1 && byteWidth != 2)
        return;
    if (mode == ZVColor::Yxy) {
        yxyLevelsToDmx(count, byteWidth, levels, dest, curveId);
        return;
    }
    const Curve &curve = CurveRegistry::instance().curve(curveId);
    for (int i = 0; i < count; ++i) {
        const double level = clampLevel(levels[i]);
        if (byteWidth == 1) {
            // Bytes round level * 255, so 0.5 gives index 128; words truncate level * 65535, so
            // 0.5 gives 32767.
            curve.toByte(quint16(level * kMaxByte + 0.5), &dest[i]);
        } else {
            quint16 word = 0;
            curve.toWord(quint16(level * kMaxWord), &word);
            writeWord(dest, i, word);
        }
    }
}

void ZVColor::toDmxBytes(quint8 *dest, int byteWidth, int curveId) const
{
    Q_UNUSED(curveId) // the output always goes through the linear curve
    const int n = channelCountForLayout(m_layoutCode);
    if (n == 0)
        return;
    // Zero-filled, so channels past the first three of a non-channel colour go out as 0: layout 2
    // with an RGB colour sends two zero channels.
    double levels[kMaxLevels] = {};
    if (m_spec == Nchannel) {
        for (int i = 0; i < n; ++i)
            levels[i] = level32(i) / double(kFull);
    } else {
        const ZVColor rgb = rgbForm();
        for (int i = 0; i < n && i < 3; ++i)
            levels[i] = rgb.m_store[size_t(i)] / double(kFull);
    }
    levelsToDmx(n, byteWidth, levels, dest, CurveRegistry::Linear, m_spec);
}

#pragma once

#include <QColor>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <cstring>

class QDataStream;
class QDebug;

namespace ColorUtils {
// Index of a fixture colour profile, 0 to 54; 0 is "Generic RGB".
using TonalockProfileID = int;
}

// The program-wide colour value. One colour in one of four forms (RGB, HSV,
// CIE 1931 xyY or the channel levels of a fixture profile), plus the layout
// code and profile index it refers to, the Tonalock flag and a 32-bit alpha.
// It is a plain fixed-size value without heap storage, copied by value into
// lights, effects and models, and it has a text form that colour-library,
// map and effect files store.
//
// Components are 32-bit words: an 8-bit input is replicated into all four
// bytes, a 16-bit input into both halves, a fraction f becomes
// int(f * 4294967295 + 0.5). Range failures log a warning and leave the
// colour invalid; an invalid colour never compares equal, not even to itself.
class ZVColor
{
public:
    enum Spec { Invalid = 0, Rgb = 1, Hsv = 2, Yxy = 3, Nchannel = 4 };

    static constexpr int kMaxLevels = 8;
    static constexpr quint32 kFull = 4294967295u;

    ZVColor() = default;
    ZVColor(const QColor &color);           // NOLINT: implicit like QColor
    ZVColor(QRgb rgb);                      // NOLINT
    ZVColor(int red16, int green16, int blue16, int alpha16);
    ZVColor(double x, double y);
    ZVColor(Qt::GlobalColor color);         // NOLINT
    explicit ZVColor(const QString &text);

    // Makers; on a range failure they log and return the invalid colour.
    static ZVColor fromRgb(uint red, uint green, uint blue, uint alpha = 255,
                           ColorUtils::TonalockProfileID profile = 0);
    static ZVColor fromRgbF(double red, double green, double blue, double alpha = 1.0,
                            ColorUtils::TonalockProfileID profile = 0);
    static ZVColor fromHsv(int hue, uint saturation, uint value, uint alpha = 255,
                           ColorUtils::TonalockProfileID profile = 0);
    static ZVColor fromHsvF(double hue, double saturation, double value, double alpha = 1.0,
                            ColorUtils::TonalockProfileID profile = 0);
    static ZVColor fromxyY(double x, double y, double Y, ColorUtils::TonalockProfileID profile = 0);
    static ZVColor fromNchannelF(const QList<double> &alphaAndLevels, int layout,
                                 ColorUtils::TonalockProfileID profile, bool tonalock);

    // Setters.
    void setRgb8(uint red, uint green, uint blue, uint alpha = 255, int profile = 0);
    void setRgb16(uint red, uint green, uint blue, uint alpha = 65535, int profile = 0);
    void setRgbF(double red, double green, double blue, double alpha = 1.0, int profile = 0);
    void setHsv8(int hue, uint saturation, uint value, uint alpha = 255, int profile = 0);
    void setHsv16(int hue, uint saturation, uint value, uint alpha = 65535, int profile = 0);
    void setHsvF(double hue, double saturation, double value, double alpha = 1.0, int profile = 0);
    void setAlpha8(uint alpha);
    void setAlpha16(uint alpha);
    void setAlphaF(double alpha);
    void setYxy16(double Y, double x, double y, uint alpha16 = 65535, int profile = 0);
    void setYxyF(double Y, double x, double y, double alpha = 1.0, int profile = 0);
    void setLuminance(double Y);
    void setCieX(double x);
    void setCieY(double y);
    void setNchannel16(const QList<uint> &alphaAndLevels, int layout, int profile, bool tonalock);
    void setNchannelF(const QList<double> &alphaAndLevels, int layout, int profile, bool tonalock);
    // The same from `count` values (alpha first) in an array.
    void setNchannelF(const double *alphaAndLevels, int count, int layout, int profile, bool tonalock);
    void setNamedColor(const QString &text);
    void setOrigin(quint32 origin);

    // Plain fields.
    Spec spec() const { return m_spec; }
    bool isValid() const { return m_spec != Invalid; }
    int layoutCode() const { return m_layoutCode; }
    void setLayoutCode(int layout) { m_layoutCode = layout; }
    ColorUtils::TonalockProfileID profileIndex() const { return m_profileIndex; }
    void setProfileIndex(ColorUtils::TonalockProfileID profile) { m_profileIndex = profile; }
    bool tonalockFlag() const { return m_tonalock; }
    void setTonalockFlag(bool flag) { m_tonalock = flag; }

    // Getters of the Rgb form.
    int red() const;
    int green() const;
    int blue() const;
    int red16() const;
    int green16() const;
    int blue16() const;
    double redF() const;
    double greenF() const;
    double blueF() const;
    void getRgbF(double *red, double *green, double *blue, double *alpha = nullptr) const;
    QColor toQColor() const;
    QString name() const;

    // Alpha.
    int alpha() const { return int(m_alpha >> 24); }
    int alpha16() const { return int(m_alpha >> 16); }
    double alphaF() const { return m_alpha / double(kFull); }
    quint32 alpha32() const { return m_alpha; }

    // Getters of the Hsv form.
    int hue() const;
    double hueF() const;
    int saturation() const;
    int value() const;
    double saturationF() const;
    double valueF() const;
    void getHsv16(int *hue, int *saturation, int *value, int *alpha = nullptr) const;
    void getHsvF(double *hue, double *saturation, double *value, double *alpha = nullptr) const;

    // Getters of the Yxy form.
    double luminance() const;
    double cieX() const;
    double cieY() const;
    void getYxy(double *Y, double *x, double *y, int *alpha16 = nullptr) const;
    void getYxyF(double *Y, double *x, double *y, double *alpha = nullptr) const;

    // Nchannel form.
    quint32 levelCount() const { return m_spec == Nchannel ? m_store[0] : 0; }
    quint32 origin() const { return m_spec == Nchannel ? m_store[1] : 0; }
    quint32 level32(int channel) const;
    void nchannelLevels8(QList<int> &out) const;
    void nchannelLevelsF(QList<double> &out) const;
    void getNchannelF(double out[kMaxLevels + 1]) const;
    // The values nchannelLevelsF gives (alpha first) into an array; returns
    // their number.
    int nchannelLevelsF(double out[kMaxLevels + 1]) const;
    QString nchannelText() const;

    bool isBlack() const;

    // Conversions; the source stays unchanged.
    ZVColor toRgb() const;
    ZVColor toHsv() const;
    ZVColor toYxy(int layout = 0, int profile = -1) const;

    // Channel levels of `layout` in `profile`; variant 0 Tonalock, 1 plain.
    ZVColor toNchannel(int layout, int profile, int variant) const;
    // Conversion to the representation `spec`; layouts 7 to 11 always give
    // their white channel levels.
    ZVColor convertTo(Spec spec, int layout, int profile, int variant) const;
    // `layer` over `base` with opacity t, in the base's representation.
    static ZVColor compose(const ZVColor &layer, const ZVColor &base, int code, double t);
    static ZVColor blend(const ZVColor &base, const ZVColor &layer, double t);

    // (level, x, y) of the colour: Y and chromaticity of a Yxy colour, else
    // the largest channel level and the chromaticity of its emitter mix.
    void toLevelAndChromaticity(double out[3]) const;

    // Channel levels of this colour for its layout as DMX data (curve 0;
    // the curve id is accepted for callers that pass one).
    void toDmxBytes(quint8 *dest, int byteWidth, int curveId = 0) const;

    // DMX bytes for another fixture (profile, Tonalock flag, 8-bit for
    // width 1 else 16-bit, dimming curve, channel count) through the channel
    // mix solver; returns the number of values written. `dest` holds at least
    // max(3, targetChannels, 8) values of the width.
    int toFixtureDmx(quint8 *dest, int targetProfile, bool targetTonalock, int byteWidth, int targetCurve,
                     int targetChannels) const;

    QString toString() const;

    // Every field the same, bit for bit (unlike operator==, invalid colours
    // and -0.0 against 0.0 included): a function of the colour gives the
    // same result for both.
    static bool sameFields(const ZVColor &a, const ZVColor &b)
    {
        if (a.m_tonalock != b.m_tonalock)
            return false;
        // The other fields as 64-bit words folded together rather than
        // compared one by one or through a call: the caches of a frame
        // compare thousands of colours. Layout and profile are one word,
        // spec and alpha another, the store five.
        static_assert(sizeof(Spec) == sizeof(quint32));
        static_assert(offsetof(ZVColor, m_profileIndex) == offsetof(ZVColor, m_layoutCode) + sizeof(qint32));
        static_assert(offsetof(ZVColor, m_alpha) == offsetof(ZVColor, m_spec) + sizeof(qint32));
        static_assert(std::tuple_size_v<decltype(m_store)> % 2 == 0);
        quint64 diff = pairAt(&a.m_layoutCode) ^ pairAt(&b.m_layoutCode);
        diff |= pairAt(&a.m_spec) ^ pairAt(&b.m_spec);
        for (size_t i = 0; i < a.m_store.size(); i += 2)
            diff |= pairAt(&a.m_store[i]) ^ pairAt(&b.m_store[i]);
        return diff == 0;
    }

    // A hash of the fields as sameFields compares them: colours that
    // sameFields finds alike hash alike (operator== equal ones need not).
    static quint64 fieldsHash(const ZVColor &c, quint64 seed)
    {
        // Each word times an odd constant of its own, summed: the products do
        // not wait for each other. The fold at the end brings the high bits,
        // which every bit of a word reaches, down to the low ones.
        constexpr std::array<quint64, 8> kMultipliers {
            0x9e3779b97f4a7c15ULL, 0xc2b2ae3d27d4eb4fULL, 0x165667b19e3779f9ULL, 0xd6e8feb86659fd93ULL,
            0xff51afd7ed558ccdULL, 0xc4ceb9fe1a85ec53ULL, 0x94d049bb133111ebULL, 0xbf58476d1ce4e5b9ULL};
        static_assert(std::tuple_size_v<decltype(m_store)> / 2 + 3 <= kMultipliers.size());
        quint64 h = seed + pairAt(&c.m_layoutCode) * kMultipliers[0]
            + (pairAt(&c.m_spec) ^ quint64(c.m_tonalock)) * kMultipliers[1];
        for (size_t i = 0; i < c.m_store.size(); i += 2)
            h += pairAt(&c.m_store[i]) * kMultipliers[2 + i / 2];
        h ^= h >> 32;
        h *= kMultipliers[7];
        return h ^ (h >> 29);
    }

    // The form and the values alike (see sameFields for every bit). RGB and
    // HSV colours, what a frame compares thousands of, inline.
    bool operator==(const ZVColor &other) const
    {
        if (m_spec != other.m_spec || m_profileIndex != other.m_profileIndex
            || m_layoutCode != other.m_layoutCode || m_tonalock != other.m_tonalock)
            return false;
        if (m_spec == Rgb || m_spec == Hsv)
            return m_store[0] == other.m_store[0] && m_store[1] == other.m_store[1]
                && m_store[2] == other.m_store[2] && m_alpha == other.m_alpha;
        return sameValues(other);
    }
    bool operator!=(const ZVColor &other) const { return !(*this == other); }

    // Raw component word i of the store (0..9), for hashing, streams and tests.
    quint32 word(int i) const { return m_store[size_t(i)]; }

private:
    friend QDataStream &operator<<(QDataStream &, const ZVColor &);
    friend QDataStream &operator>>(QDataStream &, ZVColor &);

    void invalidate();
    // operator== of two Yxy, Nchannel or invalid colours of one form.
    bool sameValues(const ZVColor &other) const;
    void setRgbWords(quint32 r, quint32 g, quint32 b, quint32 alpha, int profile);
    void setHsvWords(qint32 hue, quint32 s, quint32 v, quint32 alpha, int profile);
    void setNchannelWords(const quint32 *levels, int count, quint32 alpha, bool alphaOk,
                          int layout, int profile, bool tonalock);
    void setYxyValues(double Y, double x, double y);
    double yxyValue(int i) const;
    ZVColor rgbForm() const;
    ZVColor hsvForm() const;
    ZVColor yxyForm() const;
    ZVColor hsvToRgb() const;
    bool readNchannelText(const QStringList &fields);
    ZVColor whiteLayoutLevels(int layout, int profile) const;
    ZVColor fourWhiteLevels(int profile) const;
    static const QList<double> &levelsInLayoutOf(const ZVColor &layer, const ZVColor &base);
    static ZVColor composeLevels(const ZVColor &layer, const ZVColor &base, double e);
    static ZVColor composeRgb(const ZVColor &layer, const ZVColor &base, double e);
    static ZVColor composeYxy(const ZVColor &layer, const ZVColor &base, double e);
    void readHexText(const QString &text);

    // Two adjacent 32-bit fields, from `first` on, as one word.
    template <typename T>
    static quint64 pairAt(const T *first)
    {
        static_assert(sizeof(T) == sizeof(quint32));
        quint64 word;
        std::memcpy(&word, first, sizeof word);
        return word;
    }

    qint32 m_layoutCode = 1;
    qint32 m_profileIndex = 0;
    bool m_tonalock = false;
    Spec m_spec = Invalid;
    quint32 m_alpha = kFull;
    std::array<quint32, 10> m_store {};
};

Q_DECLARE_METATYPE(ZVColor)

size_t qHash(const ZVColor &color, size_t seed = 0);
// A hash that spreads every field that operator== compares over all bits,
// for the caches of the frame path (qHash keeps alpha in its low byte, so
// opaque colours would share buckets). Equal colours hash equally.
size_t spreadHash(const ZVColor &color, size_t seed = 0);
QDataStream &operator<<(QDataStream &stream, const ZVColor &color);
QDataStream &operator>>(QDataStream &stream, ZVColor &color);
QDebug operator<<(QDebug debug, const ZVColor &color);

// Parses "#RRGGBB", "#AARRGGBB", "#RRRRGGGGBBBB" or "#AAAARRRRGGGGBBBB" into
// 16-bit values; false (values untouched) for a text longer than 17
// characters. Bad digits or lengths give negative values that the caller's
// range check refuses.
bool parseHexColor(const QString &text, int *red, int *green, int *blue, int *alpha);

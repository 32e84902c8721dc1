// Conversions of ZVColor that go through the emitters of a fixture profile:
// Yxy and Nchannel colours to RGB, any colour to Yxy or to channel levels,
// the white layouts, and the composition of one colour over another.

#include "zvcolor.h"

#include "cctmath.h"
#include "colorlog.h"
#include "colorprofilecatalog.h"
#include "colorprofiledatabase.h"
#include "dmxoutput.h"
#include "levelsolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr int kRgbLayout = 1;
constexpr int kTwoChannelCount = 2;
constexpr int kFirstWhiteLayout = 7;
constexpr int kLastWhiteLayout = 11;
constexpr int kFourWhiteLayout = 11;
constexpr int kWhiteTemperatures[4] = {2200, 3000, 4000, 6500};

int variantOf(bool tonalock)
{
    return tonalock ? ColorProfileDatabase::kTonalockVariant : ColorProfileDatabase::kPlainVariant;
}

// Compositions each thread keeps, in sets of two filed by a hash of their
// inputs: a frame lays a few colours over a few bases on thousands of
// lights, and a fade across an installation gives its lights some hundreds
// of colours over the blacks of their few layouts. The table (about 400 KB)
// is made at a thread's first composition that the last one does not answer.
constexpr size_t kCompositionSets = 1024;
constexpr size_t kCompositionWays = 2;

double clampFraction(double v)
{
    return (v >= 0.0) ? std::min(v, 1.0) : 0.0; // NaN -> 0
}

// The alpha of a composition: the base's, covered by the layer's share e
// (the layer's alpha times the opacity). The layer's alpha counts once, in
// e, whatever the base's representation.
double composedAlpha(const ZVColor &base, double e)
{
    return clampFraction((1.0 - e) * base.alphaF() + e);
}

} // namespace

void ZVColor::toLevelAndChromaticity(double out[3]) const
{
    out[0] = out[1] = out[2] = 0.0;
    if (m_spec == Yxy) {
        out[0] = yxyValue(0);
        out[1] = yxyValue(1);
        out[2] = yxyValue(2);
        return;
    }
    QList<double> levels;
    if (m_spec == Rgb || m_spec == Hsv) {
        const ZVColor rgb = rgbForm();
        for (int i = 0; i < 3; ++i)
            levels.append(rgb.m_store[size_t(i)] / double(kFull));
    } else if (m_spec == Nchannel) {
        const int n = std::min(channelCountForLayout(m_layoutCode), kMaxLevels);
        for (int i = 0; i < n; ++i)
            levels.append(level32(i) / double(kFull));
        if (n == kTwoChannelCount)
            levels = {levels[0], 0.0, levels[1]};
    }
    if (std::all_of(levels.begin(), levels.end(), [](double v) { return v == 0.0; }))
        return; // black (and an invalid colour)

    const ColorProfile *profile =
        ColorProfileDatabase::instance()->profile(m_profileIndex, m_layoutCode, variantOf(m_tonalock));
    const int curve = ColorProfileCatalog::responseCurve(m_profileIndex);
    const int n = std::min(int(levels.size()), profile->primaryCount());
    double X = 0.0, Y = 0.0, Z = 0.0, peak = 0.0;
    for (int k = 0; k < n; ++k) {
        const double f = correctLevel(levels[k], curve);
        X += f * profile->primariesX()[k];
        Y += f * profile->primariesY()[k];
        Z += f * profile->primariesZ()[k];
        peak = std::max(peak, f);
    }
    const double sum = X + Y + Z;
    if (!(sum > 0.0))
        return;
    out[0] = peak;
    out[1] = X / sum;
    out[2] = Y / sum;
}

ZVColor ZVColor::toRgb() const
{
    if (m_spec == Invalid || m_spec == Rgb)
        return *this;
    if (m_spec == Hsv)
        return hsvToRgb();
    double triple[3];
    toLevelAndChromaticity(triple);
    QList<double> levels(3, 0.0);
    solveChannelLevels(triple, levels, kRgbLayout, 0, ColorProfileDatabase::kTonalockVariant,
                       m_spec == Nchannel, PrimaryProximity {});
    ZVColor out;
    out.setRgbF(levels[0], levels[1], levels[2], alphaF(), 0);
    if (out.isValid()) {
        out.m_profileIndex = m_profileIndex;
        out.m_alpha = m_alpha;
    }
    return out;
}

ZVColor ZVColor::toYxy(int layout, int profile) const
{
    if (m_spec == Invalid || m_spec == Yxy)
        return *this;
    double triple[3];
    toLevelAndChromaticity(triple);
    ZVColor out;
    out.m_spec = Yxy;
    out.setYxyValues(triple[0], triple[1], triple[2]);
    out.m_layoutCode = layout == 0 ? m_layoutCode : layout;
    out.m_profileIndex = profile == -1 ? m_profileIndex : profile;
    out.m_alpha = m_alpha;
    return out;
}

ZVColor ZVColor::toNchannel(int layout, int profile, int variant) const
{
    if (m_spec == Nchannel && m_layoutCode == layout && m_profileIndex == profile
        && variantOf(m_tonalock) == variant)
        return *this;

    ZVColor out;
    out.m_spec = Nchannel;
    out.m_layoutCode = layout;
    out.m_profileIndex = profile;
    out.m_alpha = m_alpha;
    if (m_spec == Invalid)
        return out;

    double triple[3];
    toLevelAndChromaticity(triple);
    PrimaryProximity hint;
    if (m_spec == Rgb || m_spec == Nchannel)
        hint = primaryProximity(triple, m_layoutCode, m_profileIndex, variantOf(m_tonalock));
    QList<double> levels(std::min(channelCountForLayout(layout), int(kMaxLevels)), 0.0);
    solveChannelLevels(triple, levels, layout, profile, variant, m_spec != Yxy, hint);

    // The solved mix of light is stored as the channel levels: on a fixture
    // with a response curve the levels sent are that mix, so the curve acts
    // as the fixture's dimming correction (reading the colour back applies
    // it once more; the conversion is no round trip there).
    QList<double> values {alphaF()};
    for (double level : levels)
        values.append(clampFraction(level));
    const bool tonalock = m_spec == Yxy ? m_tonalock : variant == ColorProfileDatabase::kTonalockVariant;
    out.setNchannelF(values, layout, profile, tonalock);
    if (m_spec == Yxy)
        out.setOrigin(1);
    return out;
}

ZVColor ZVColor::convertTo(Spec spec, int layout, int profile, int variant) const
{
    if (spec == m_spec && spec != Nchannel)
        return *this;
    if (layout >= kFirstWhiteLayout && layout <= kLastWhiteLayout)
        return whiteLayoutLevels(layout, profile);
    switch (spec) {
    case Rgb: return toRgb();
    case Hsv: return toHsv();
    case Yxy: return toYxy(layout, profile);
    case Nchannel: return toNchannel(layout, profile, variant);
    default: return ZVColor();
    }
}

// Layouts 7 to 10: levels from the 8-bit RGB form in integer arithmetic.
ZVColor ZVColor::whiteLayoutLevels(int layout, int profile) const
{
    if (layout == kFourWhiteLayout)
        return fourWhiteLevels(profile);
    const ZVColor rgb = rgbForm();
    const int r = int(rgb.m_store[0] >> 24);
    const int g = int(rgb.m_store[1] >> 24);
    const int b = int(rgb.m_store[2] >> 24);
    QList<double> values {alphaF()};
    if (layout == 9 || layout == 10) {
        const int w = (r * 11 + g * 16 + b * 5) / 32;
        values << w / 255.0 << w / 255.0 << w / 255.0;
    } else if (layout == 7) {
        const int half = g / 2;
        values << std::max(r, half) / 255.0 << std::max(b, half) / 255.0 << 0.0;
    } else {
        values << r / 255.0 << g / 255.0 << b / 255.0;
    }
    ZVColor out;
    out.setNchannelF(values, layout, profile, true);
    out.setOrigin(0);
    out.m_alpha = m_alpha;
    return out;
}

// Layout 11: four whites of 2200, 3000, 4000 and 6500 K; the two whites
// around the colour's temperature share the light.
ZVColor ZVColor::fourWhiteLevels(int profile) const
{
    const ZVColor yxy = (m_spec == Yxy) ? *this : toYxy(kFourWhiteLayout, profile);
    int cct = 0, tint = 0;
    if (!cctTintFromXy(yxy.yxyValue(1), yxy.yxyValue(2), &cct, &tint))
        cct = tint = 0;
    float levels[4] = {0, 0, 0, 0};
    int lower = 0, upper = 0;
    for (int i = 0; i < 4; ++i) {
        upper = i;
        if (cct < kWhiteTemperatures[i])
            break;
        lower = i;
    }
    levels[lower] = 1.0f;
    levels[upper] = 1.0f;
    if (lower != upper) {
        const int half = (kWhiteTemperatures[upper] - kWhiteTemperatures[lower]) / 2;
        if (cct < kWhiteTemperatures[lower] + half)
            levels[upper] = float(cct - kWhiteTemperatures[lower]) / float(half);
        else
            levels[lower] = float(kWhiteTemperatures[upper] - cct) / float(half);
    }
    if (tint < Cct::kMinimumTint && cct > Cct::kMaximumCct) {
        levels[0] = levels[3];
        levels[3] = 0.0f;
        lower = 0;
        upper = 3;
    }
    const double Y = yxy.yxyValue(0);
    QList<double> values {alphaF()};
    for (int i = 0; i < 4; ++i) {
        const bool active = i == lower || i == upper;
        values.append(clampFraction(active ? levels[i] * Y : levels[i]));
    }
    ZVColor out;
    out.setNchannelF(values, kFourWhiteLayout, profile, true);
    out.setOrigin(1); // levels derived from the colour's white point
    out.m_alpha = m_alpha;
    return out;
}

ZVColor ZVColor::compose(const ZVColor &layer, const ZVColor &base, int code, double t)
{
    Q_UNUSED(code) // every caller lays colours over each other the same way
    // Compositions are kept per thread, and a repeated input gives the very
    // same colour without computing it again. The last one returned is
    // tried first: a run of lights usually repeats it.
    struct Composition
    {
        bool valid = false;
        ZVColor layer;
        ZVColor base;
        double t = 0;
        ZVColor result;
    };
    struct CompositionSet
    {
        std::array<Composition, kCompositionWays> ways;
        size_t next = 0; // the way the next new composition takes
    };
    // The thread's table. Once the thread's end has freed it, a composition
    // (from a destructor that runs later) is computed and kept nowhere.
    struct Table
    {
        std::unique_ptr<CompositionSet[]> sets;
        const Composition *lastHit = nullptr;
        bool *gone = nullptr;
        ~Table()
        {
            lastHit = nullptr;
            sets.reset();
            *gone = true;
        }
    };
    thread_local bool tableGone = false;
    const auto compute = [&] {
        const double e = layer.alphaF() * t;
        switch (base.m_spec) {
        case Nchannel: return composeLevels(layer, base, e);
        case Rgb:
        case Hsv: return composeRgb(layer, base, e);
        case Yxy: return composeYxy(layer, base, e);
        default: return ZVColor();
        }
    };
    if (tableGone)
        return compute();
    thread_local Table table {nullptr, nullptr, &tableGone};
    // t is compared bit for bit: -0.0 and 0.0 are kept apart.
    const auto matches = [&](const Composition &c) {
        return c.valid && std::memcmp(&c.t, &t, sizeof t) == 0 && sameFields(c.layer, layer)
            && sameFields(c.base, base);
    };
    if (table.lastHit && matches(*table.lastHit))
        return table.lastHit->result;
    if (!table.sets)
        table.sets.reset(new CompositionSet[kCompositionSets]);
    quint64 tBits = 0;
    std::memcpy(&tBits, &t, sizeof t);
    // The base's hash shifted, so that two colours laid over each other the
    // other way round are filed apart.
    const quint64 hash = fieldsHash(layer, tBits) ^ (fieldsHash(base, ~tBits) >> 1);
    CompositionSet &set = table.sets[size_t(hash ^ (hash >> 32)) % kCompositionSets];
    for (const Composition &c : set.ways) {
        if (matches(c)) {
            table.lastHit = &c;
            return c.result;
        }
    }
    const quint64 refusalsBefore = colorRefusalsOnThisThread();
    const ZVColor result = compute();
    // Only a valid result computed without a refusal on the way is kept: a
    // refused input logs each time.
    if (result.isValid() && colorRefusalsOnThisThread() == refusalsBefore) {
        Composition &kept = set.ways[set.next];
        kept = {true, layer, base, t, result};
        set.next = (set.next + 1) % kCompositionWays;
        table.lastHit = &kept;
    }
    return result;
}

ZVColor ZVColor::blend(const ZVColor &base, const ZVColor &layer, double t)
{
    return compose(layer, base, 24, t);
}

// The levels of `layer` in the layout, profile and variant of `base`. A
// frame lays the same colour over many lights of one layout, and solving a
// Tonalock mix is the dearest step of a frame, so the last conversion of
// each thread is kept: a repeated input gives the very same levels.
const QList<double> &ZVColor::levelsInLayoutOf(const ZVColor &layer, const ZVColor &base)
{
    struct LastConversion
    {
        bool valid = false;
        ZVColor layer;
        qint32 layout = 0;
        qint32 profile = 0;
        bool tonalock = false;
        QList<double> levels;
    };
    thread_local LastConversion last;
    if (last.valid && sameFields(last.layer, layer) && last.layout == base.m_layoutCode
        && last.profile == base.m_profileIndex && last.tonalock == base.m_tonalock)
        return last.levels;
    last.valid = false;
    last.levels.clear();
    const quint64 refusalsBefore = colorRefusalsOnThisThread();
    layer.convertTo(Nchannel, base.m_layoutCode, base.m_profileIndex, variantOf(base.m_tonalock))
        .nchannelLevelsF(last.levels);
    last.layer = layer;
    last.layout = base.m_layoutCode;
    last.profile = base.m_profileIndex;
    last.tonalock = base.m_tonalock;
    // A conversion refused on the way is done again next time, so it logs.
    last.valid = colorRefusalsOnThisThread() == refusalsBefore;
    return last.levels;
}

ZVColor ZVColor::composeLevels(const ZVColor &layer, const ZVColor &base, double e)
{
    const double f = 1.0 - e;
    double ownLevels[kMaxLevels + 1];
    const double *layerLevels = ownLevels;
    int layerCount = 0;
    if (layer.m_spec == Nchannel && layer.m_profileIndex == base.m_profileIndex && layer.m_tonalock == base.m_tonalock) {
        layerCount = layer.nchannelLevelsF(ownLevels);
    } else {
        const QList<double> &converted = levelsInLayoutOf(layer, base);
        layerLevels = converted.constData();
        layerCount = int(converted.size());
    }
    double baseLevels[kMaxLevels + 1];
    const int baseCount = base.nchannelLevelsF(baseLevels);
    // Both lists hold the alpha first, then the levels. Level lists of
    // different lengths mix over the shorter one.
    const int n = std::min(layerCount, baseCount);
    double values[kMaxLevels + 1];
    values[0] = composedAlpha(base, e);
    for (int i = 1; i < n; ++i)
        values[i] = clampFraction(e * layerLevels[i] + f * baseLevels[i]);
    ZVColor out;
    out.setNchannelF(values, n, base.m_layoutCode, base.m_profileIndex, base.m_tonalock);
    return out;
}

ZVColor ZVColor::composeRgb(const ZVColor &layer, const ZVColor &base, double e)
{
    const double f = 1.0 - e;
    const ZVColor layerRgb = (layer.m_spec == Rgb && layer.m_profileIndex == base.m_profileIndex)
        ? layer
        : layer.convertTo(base.m_spec, base.m_layoutCode, base.m_profileIndex, variantOf(base.m_tonalock)).rgbForm();
    const ZVColor baseRgb = base.rgbForm();
    double lc[3], bc[3];
    layerRgb.getRgbF(&lc[0], &lc[1], &lc[2]);
    baseRgb.getRgbF(&bc[0], &bc[1], &bc[2]);
    ZVColor out;
    out.setRgbF(clampFraction(e * lc[0] + f * bc[0]), clampFraction(e * lc[1] + f * bc[1]),
                clampFraction(e * lc[2] + f * bc[2]), composedAlpha(base, e), base.m_profileIndex);
    out.m_tonalock = base.m_tonalock;
    return out;
}

ZVColor ZVColor::composeYxy(const ZVColor &layer, const ZVColor &base, double e)
{
    const double f = 1.0 - e;
    const ZVColor l = layer.yxyForm();
    ZVColor out;
    out.setYxyF(e * l.yxyValue(0) + f * base.yxyValue(0), e * l.yxyValue(1) + f * base.yxyValue(1),
                e * l.yxyValue(2) + f * base.yxyValue(2), composedAlpha(base, e), base.m_profileIndex);
    out.m_layoutCode = 1;
    out.m_tonalock = base.m_tonalock;
    return out;
}

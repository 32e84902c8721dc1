// Conversions of ZVColor between its forms that go through emitter
// primaries: Yxy and Nchannel colours to RGB, any colour to Yxy.

#include "zvcolor.h"

#include "channellevels.h"
#include "dmxoutput.h"

namespace {

constexpr int kRgbLayout = 1;
constexpr int kTwoChannelCount = 2;

// The primaries a colour's levels refer to.
const PrimarySet &primariesFor(int /*profile*/, int /*layout*/, bool /*tonalock*/)
{
    return defaultPrimaries();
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
    levelAndChromaticityFromLevels(levels, primariesFor(m_profileIndex, m_layoutCode, m_tonalock), out);
}

ZVColor ZVColor::toRgb() const
{
    if (m_spec == Invalid || m_spec == Rgb)
        return *this;
    if (m_spec == Hsv)
        return hsvToRgb();
    double triple[3];
    toLevelAndChromaticity(triple);
    const PrimarySet &primaries = primariesFor(0, kRgbLayout, true);
    if (m_spec == Nchannel)
        clampToTriangle(primaries.gamutTriangle(), &triple[1], &triple[2]);
    QList<double> levels(3, 0.0);
    solveLevelsForPrimaries(triple[0], triple[1], triple[2], primaries, levels);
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

// ZVColor::toFixtureDmx: a colour as DMX levels of a target fixture.

#include "zvcolor.h"

#include "channelmixsolver.h"
#include "colorprofiledatabase.h"
#include "dmxoutput.h"

namespace {

// A profile index of 0 is handed to the solver as kUniversalProfile instead, for both the source
// and the target fixture.
constexpr int kUniversalProfile = 48;
constexpr int kMinimumChannels = 3;

int orUniversal(int profile)
{
    return profile == 0 ? kUniversalProfile : profile;
}

} // namespace

int ZVColor::toFixtureDmx(quint8 *dest, int targetProfile, bool targetTonalock, int byteWidth, int targetCurve,
                          int targetChannels) const
{
    // At least three levels, so the RGB path has room, and at most kMaxLevels; for example, a
    // two-channel layout still gets three entries.
    const int count = std::min(std::max(kMinimumChannels, channelCountForLayout(m_layoutCode)), int(kMaxLevels));
    QList<quint16> levels(count, 0);
    bool sourceTonalock = false;
    // The top 8 bits of each 32-bit store word give a 0..255 level; any levels past the third stay
    // 0.
    if (m_spec == Rgb) {
        for (int k = 0; k < 3; ++k)
            levels[k] = quint16(m_store[size_t(k)] >> 24);
    } else {
        // Other specs are converted in the colour's own layout and profile with the plain variant,
        // so only a colour that is already Nchannel passes its Tonalock flag to the solver as the
        // source.
        const ZVColor n = m_spec == Nchannel
            ? *this
            : toNchannel(m_layoutCode, m_profileIndex, ColorProfileDatabase::kPlainVariant);
        sourceTonalock = m_spec == Nchannel && m_tonalock;
        for (int k = 0; k < count; ++k)
            levels[k] = quint16(n.level32(k) >> 24);
    }
    const ChannelMixSolver::Fixture source {orUniversal(m_profileIndex), sourceTonalock, false, 0, count};
    const ChannelMixSolver::Fixture target {orUniversal(targetProfile), targetTonalock, byteWidth != 1, targetCurve,
                                            targetChannels};
    const QList<quint16> values = ChannelMixSolver::solve(levels, source, target, true, true);
    const int written = std::min(int(values.size()), int(kMaxLevels));
    // With a byte width of 1 only the low byte of each value is written. Otherwise each value
    // takes two bytes, high byte first, so 0x1234 becomes 0x12, 0x34 and dest must hold twice as
    // many bytes as values.
    for (int k = 0; k < written; ++k) {
        if (byteWidth == 1) {
            dest[k] = quint8(values[k] & 0xff);
        } else {
            dest[2 * k] = quint8(values[k] >> 8);
            dest[2 * k + 1] = quint8(values[k] & 0xff);
        }
    }
    // The count is of values, not of bytes.
    return written;
}

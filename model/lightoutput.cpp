// The light's part of a frame: mixing the effects' colours by priority and
// writing the channel bytes into a port buffer.

#include "light.h"

#include "colorlog.h"
#include "displaycolor.h"

#include <array>
#include <cstring>

using namespace ModelConstants;

namespace {

quint64 conversions = 0;

// Brightness scalings each thread keeps, by colour.
constexpr size_t kKeptScalings = 256;

// A frame starts every light's display colour from black.
constexpr QColor kDisplayBlack(0, 0, 0);

// The same colour to the bit: its colour model and its five 16-bit components, the
// whole of a QColor but its padding. Out-of-line operator== was a tenth of a
// frame; colours whose bits differ but compare equal are only mixed again.
constexpr size_t kColorFieldBytes = sizeof(QColor::Spec) + 5 * sizeof(ushort);
static_assert(sizeof(QColor) >= kColorFieldBytes && sizeof(QColor) < kColorFieldBytes + sizeof(int));
bool sameDisplayColor(const QColor &a, const QColor &b)
{
    return std::memcmp(&a, &b, kColorFieldBytes) == 0;
}

// Weight of the n-th colour of one priority: a running mean.
double runningMeanWeight(int alreadyMixed)
{
    return 1.0 - double(alreadyMixed) / double(alreadyMixed + 1);
}

// The display colour of `color` laid over `base`. A row of lights mixes the
// same display colour over the same base: the last mix of the thread is
// kept, and a repeated input gives the very same colour.
QColor displayMix(const QColor &color, const QColor &base, double weight)
{
    struct LastMix
    {
        bool valid = false;
        QColor color;
        QColor base;
        double weight = 0;
        QColor result;
    };
    thread_local LastMix last;
    if (last.valid && std::memcmp(&last.weight, &weight, sizeof weight) == 0
        && sameDisplayColor(last.color, color) && sameDisplayColor(last.base, base))
        return last.result;
    const ZVColor mixed = ZVColor::compose(ZVColor(color), ZVColor(base), kCompositionCode, weight);
    last = {true, color, base, weight, modelDisplayColor(mixed)};
    return last.result;
}

} // namespace

quint64 Light::dmxConversionCount()
{
    return conversions;
}

void Light::mixColor(const ZVColor &color, int priority)
{
    double weight = 1.0;
    if (m_mix.outputFirstWrite) {
        m_mix.outputFirstWrite = false;
        m_mix.mixCount = 1;
    } else if (priority > m_mix.outputPriority) {
        // replaces what lower priorities mixed; the count stays
    } else if (priority == m_mix.outputPriority) {
        weight = runningMeanWeight(m_mix.mixCount);
        ++m_mix.mixCount;
    } else {
        return;
    }
    m_mix.outputColor = ZVColor::compose(color, m_mix.outputColor, kCompositionCode, weight);
    m_mix.outputPriority = priority;
}

inline bool Light::MixState::sameAs(const MixState &other) const
{
    return outputFirstWrite == other.outputFirstWrite && displayFirstWrite == other.displayFirstWrite
        && mixCount == other.mixCount && outputPriority == other.outputPriority
        && displayPriority == other.displayPriority && ZVColor::sameFields(outputColor, other.outputColor)
        && sameDisplayColor(displayColor, other.displayColor);
}

void Light::mixRow(const QList<Light *> &row, const ZVColor &color, const QColor &display, int priority)
{
    // The lights of a row mostly begin the mix alike (reset to one black, or
    // given the same colours by the effects before): a light that begins it
    // in the state the last light mixed in full began it in takes that
    // light's result instead of composing the same colours again. A mix that
    // met a refusal is not passed on, so each light mixes (and logs) it.
    // The result is read from the light mixed in full: it holds it until it
    // is mixed again, and then it is that light that is mixed in full.
    const Light *mixed = nullptr;
    MixState before;
    const qsizetype count = row.size();
    for (qsizetype i = 0; i < count; ++i) {
        prefetchAhead(row, i);
        Light *light = row[i];
        if (!light)
            continue;
        if (mixed && light->m_mix.sameAs(before)) {
            light->m_mix = mixed->m_mix;
            continue;
        }
        before = light->m_mix;
        const quint64 refusalsBefore = colorRefusalsOnThisThread();
        light->mixColor(color, priority);
        light->mixDisplayColor(display, priority);
        mixed = colorRefusalsOnThisThread() == refusalsBefore ? light : nullptr;
    }
}

void Light::mixDisplayColor(const QColor &color, int priority)
{
    // Same cases as mixColor, which has already counted this colour.
    double weight = 1.0;
    if (m_mix.displayFirstWrite) {
        m_mix.displayFirstWrite = false;
    } else if (priority > m_mix.displayPriority) {
    } else if (priority == m_mix.displayPriority) {
        if (m_mix.mixCount > 0)
            weight = runningMeanWeight(m_mix.mixCount - 1);
    } else {
        return;
    }
    m_mix.displayColor = displayMix(color, m_mix.displayColor, weight);
    m_mix.displayPriority = priority;
}

void Light::scaleBrightness(double factor)
{
    // A frame scales the same few colours on many lights, in no particular
    // order, and scaling a colour of levels converts it: each thread keeps
    // recent scalings in a small table by colour, and a repeated input
    // gives the very same colour without converting again.
    struct Scaling
    {
        bool valid = false;
        ZVColor input;
        double factor = 0;
        ZVColor output;
    };
    thread_local std::array<Scaling, kKeptScalings> kept;
    // Lights walked in the order they lie in memory mostly carry their
    // neighbour's colour: the slot used last is tried before hashing.
    thread_local const Scaling *lastUsed = nullptr;
    if (lastUsed && std::memcmp(&lastUsed->factor, &factor, sizeof factor) == 0
        && ZVColor::sameFields(lastUsed->input, m_mix.outputColor)) {
        m_mix.outputColor = lastUsed->output;
        return;
    }
    Scaling &slot = kept[spreadHash(m_mix.outputColor) % kept.size()];
    if (slot.valid && std::memcmp(&slot.factor, &factor, sizeof factor) == 0
        && ZVColor::sameFields(slot.input, m_mix.outputColor)) {
        m_mix.outputColor = slot.output;
        lastUsed = &slot;
        return;
    }
    const ZVColor input = m_mix.outputColor;
    double hue = 0.0, saturation = 0.0, value = 0.0, alpha = 0.0;
    m_mix.outputColor.getHsvF(&hue, &saturation, &value, &alpha);
    m_mix.outputColor.setHsvF(hue, saturation, value * factor, alpha, m_mix.outputColor.profileIndex());
    // Only a valid result is kept: a refused value logs each time.
    if (m_mix.outputColor.isValid()) {
        slot = {true, input, factor, m_mix.outputColor};
        lastUsed = &slot;
    }
}

void Light::setIntensity(double level)
{
    m_mix.outputColor.setAlphaF(level);
}

void Light::resetFrame()
{
    m_mix.outputColor = m_blackColor;
    m_mix.outputFirstWrite = true;
    m_mix.displayFirstWrite = true;
    m_mix.outputPriority = 0;
    m_mix.displayPriority = 0;
    m_mix.displayColor = kDisplayBlack;
}

void Light::computeBytes()
{
    ++conversions;
    m_byteImage.fill(0);
    m_mix.outputColor.toDmxBytes(m_byteImage.data(), m_bytesPerChannel);
    const int block = m_colorChannelCount * m_bytesPerChannel;
    if (m_ledChemistry == kChemistryZeroLastA || m_ledChemistry == kChemistryZeroLastB) {
        m_byteImage[size_t(block - 1)] = 0;
        if (m_bytesPerChannel == 2)
            m_byteImage[size_t(block - 2)] = 0;
    }
    if (m_halfFull) {
        if (m_ledChemistry == kChemistryCopyThird) {
            // Channels 4 and 5 repeat channel 3 (0-based), the rest of the
            // second block stays unwritten.
            constexpr int kSource = 3;
            for (const int target : {4, 5})
                std::memcpy(m_byteImage.data() + target * m_bytesPerChannel,
                            m_byteImage.data() + kSource * m_bytesPerChannel, size_t(m_bytesPerChannel));
        } else {
            std::memcpy(m_byteImage.data() + block, m_byteImage.data(), size_t(block));
        }
    }
}

void Light::writeDmx(char *buffer, int length)
{
    const int count = byteImageSize();
    // The byte image may be longer than the recorded channel count after a
    // "Device Info" count; neither may reach outside the buffer. The room
    // left after the channel is compared, so no sum can overflow.
    if (!m_mix.outputColor.isValid() || m_channel < 0 || m_channel > length || count > kByteImageSize)
        return;
    const int room = length - m_channel;
    if (m_channelCount > room || count > room)
        return;
    if (!m_bytesCurrent || !(m_mix.outputColor == m_cacheKey.color)) {
        m_bytesCurrent = true;
        m_cacheKey.color = m_mix.outputColor;
        DmxByteCache *cache = DmxByteCache::acquire();
        const size_t hash = DmxByteCache::hashOf(m_cacheKey, m_cacheLayoutHash);
        if (const DmxBytes *cached = cache->object(m_cacheKey, hash); cached && cached->size == count) {
            std::memcpy(m_byteImage.data(), cached->bytes.data(), size_t(count));
        } else {
            computeBytes();
            cache->insert(m_cacheKey, hash, m_byteImage.data(), count);
        }
    }
    std::memcpy(buffer + m_channel, m_byteImage.data(), size_t(count));
}

#include "dmxbytecache.h"

#include <algorithm>
#include <atomic>

namespace {

// Lights are made in device tasks' threads too (the lights a discovery
// finds), so the pointer is atomic and only one cache is ever made: a second
// one made at the same time would be dropped with its entries. The entries
// themselves are used by the GUI thread alone.
std::atomic<DmxByteCache *> theCache {nullptr};

} // namespace

bool DmxCacheKey::operator==(const DmxCacheKey &other) const
{
    // The layout values first: they are cheaper to compare than the colour.
    return tonalock == other.tonalock && colorChannels == other.colorChannels
        && bytesPerChannel == other.bytesPerChannel && dimmingCurve == other.dimmingCurve
        && profileId == other.profileId && ioMode == other.ioMode && halfFull == other.halfFull
        && ledChemistry == other.ledChemistry && color == other.color;
}

size_t qHash(const DmxCacheKey &key, size_t seed)
{
    // By the colour alone, through the hash that spreads all its fields
    // (hash tables pick buckets by the low bits).
    return spreadHash(key.color, seed);
}

size_t DmxByteCache::layoutHashOf(const DmxCacheKey &key)
{
    // Computed once per layout; hashOf mixes it with the colour.
    return qHashMulti(0, key.tonalock, key.colorChannels, key.bytesPerChannel, key.dimmingCurve, key.profileId,
                      key.ioMode, key.halfFull, key.ledChemistry);
}

size_t DmxByteCache::hashOf(const DmxCacheKey &key, size_t layoutHash)
{
    const ZVColor &color = key.color;
    if (color.spec() != ZVColor::Rgb && color.spec() != ZVColor::Hsv)
        return spreadHash(color, layoutHash);
    // The common case inline: the fields that operator== compares for RGB
    // and HSV colours, multiplied in and folded so the low bits (the slot)
    // depend on every one.
    constexpr quint64 kMulA = 0x9e3779b97f4a7c15ULL;
    constexpr quint64 kMulB = 0xff51afd7ed558ccdULL;
    constexpr quint64 kMulC = 0xc4ceb9fe1a85ec53ULL;
    constexpr int kHighWord = 32;
    constexpr int kFinalFold = 29;
    constexpr int kFlagShift = 8;
    constexpr int kLayoutShift = 16;

    const quint64 form = quint64(color.spec()) ^ (quint64(color.tonalockFlag()) << kFlagShift)
        ^ (quint64(quint32(color.layoutCode())) << kLayoutShift)
        ^ (quint64(quint32(color.profileIndex())) << kHighWord);
    quint64 h = (quint64(layoutHash) ^ form) * kMulA;
    h = (h ^ (quint64(color.word(0)) << kHighWord | color.word(1))) * kMulB;
    h = (h ^ (quint64(color.word(2)) << kHighWord | color.alpha32())) * kMulC;
    h ^= h >> kHighWord;
    h *= kMulA;
    h ^= h >> kFinalFold;
    return size_t(h);
}

DmxByteCache::DmxByteCache()
    : m_entries(new Entry[kMaxEntries])
{
    m_table.fill(kNone);
    for (int i = 0; i < kMaxEntries; ++i)
        m_entries[i].older = qint16(i + 1 < kMaxEntries ? i + 1 : kNone);
    m_free = 0;
}

DmxByteCache *DmxByteCache::acquire()
{
    DmxByteCache *cache = theCache.load(std::memory_order_acquire);
    if (cache)
        return cache;
    auto fresh = std::unique_ptr<DmxByteCache>(new DmxByteCache);
    if (!theCache.compare_exchange_strong(cache, fresh.get(), std::memory_order_acq_rel))
        return cache; // another thread made it first
    return fresh.release();
}

DmxByteCache *DmxByteCache::current()
{
    return theCache.load(std::memory_order_acquire);
}

void DmxByteCache::release(const DmxCacheKey &key)
{
    DmxByteCache *cache = theCache.load(std::memory_order_acquire);
    if (!cache)
        return;
    cache->remove(key);
    if (cache->isEmpty() && theCache.compare_exchange_strong(cache, nullptr, std::memory_order_acq_rel))
        delete cache;
}

int DmxByteCache::findBucket(const DmxCacheKey &key, size_t hash) const
{
    constexpr size_t kMask = kTableSize - 1;
    for (size_t bucket = hash & kMask;; bucket = (bucket + 1) & kMask) {
        const qint16 index = m_table[bucket];
        if (index == kNone)
            return -1;
        const Entry &entry = m_entries[index];
        if (entry.hash == hash && entry.key == key)
            return int(bucket);
    }
}

int DmxByteCache::bucketOf(int index) const
{
    constexpr size_t kMask = kTableSize - 1;
    size_t bucket = m_entries[index].hash & kMask;
    while (m_table[bucket] != index)
        bucket = (bucket + 1) & kMask;
    return int(bucket);
}

void DmxByteCache::eraseBucket(int bucket)
{
    // Linear probing without tombstones: each later entry of the run moves
    // back into the hole unless its home slot lies between the hole and it.
    constexpr int kMask = kTableSize - 1;
    int hole = bucket;
    for (int next = (hole + 1) & kMask; m_table[size_t(next)] != kNone; next = (next + 1) & kMask) {
        const int home = int(m_entries[m_table[size_t(next)]].hash & kMask);
        const bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (stays)
            continue;
        m_table[size_t(hole)] = m_table[size_t(next)];
        hole = next;
    }
    m_table[size_t(hole)] = kNone;
}

void DmxByteCache::unlink(int index)
{
    Entry &entry = m_entries[index];
    if (entry.newer != kNone)
        m_entries[entry.newer].older = entry.older;
    else
        m_newest = entry.older;
    if (entry.older != kNone)
        m_entries[entry.older].newer = entry.newer;
    else
        m_oldest = entry.newer;
}

void DmxByteCache::linkFirst(int index)
{
    Entry &entry = m_entries[index];
    entry.newer = kNone;
    entry.older = m_newest;
    if (m_newest != kNone)
        m_entries[m_newest].newer = qint16(index);
    else
        m_oldest = qint16(index);
    m_newest = qint16(index);
}

void DmxByteCache::removeEntry(int bucket)
{
    const qint16 index = m_table[size_t(bucket)];
    eraseBucket(bucket);
    unlink(index);
    Entry &entry = m_entries[index];
    m_totalCost -= entry.cost;
    entry.older = m_free;
    m_free = index;
    --m_count;
}

void DmxByteCache::trim(qsizetype maxTotal)
{
    while (m_oldest != kNone && m_totalCost > maxTotal)
        removeEntry(bucketOf(m_oldest));
}

const DmxBytes *DmxByteCache::object(const DmxCacheKey &key, size_t hash)
{
    const int bucket = findBucket(key, hash);
    if (bucket < 0)
        return nullptr;
    const qint16 index = m_table[size_t(bucket)];
    if (m_newest != index) {
        unlink(index);
        linkFirst(index);
    }
    return &m_entries[index].bytes;
}

void DmxByteCache::insert(const DmxCacheKey &key, size_t hash, const quint8 *bytes, int size)
{
    const qsizetype cost = m_count / ModelConstants::kByteCacheCostDivisor;
    if (cost > maxCost()) {
        remove(key);
        return;
    }
    trim(maxCost() - cost);
    int index = kNone;
    if (const int bucket = findBucket(key, hash); bucket >= 0) {
        index = m_table[size_t(bucket)];
        m_totalCost -= m_entries[index].cost;
        if (m_newest != index) {
            unlink(index);
            linkFirst(index);
        }
    } else {
        // The cost rule keeps the count within the entries (kMaxEntries);
        // the oldest entry would make room otherwise.
        Q_ASSERT(m_free != kNone);
        if (m_free == kNone)
            removeEntry(bucketOf(m_oldest));
        index = m_free;
        m_free = m_entries[index].older;
        constexpr size_t kMask = kTableSize - 1;
        size_t slot = hash & kMask;
        while (m_table[slot] != kNone)
            slot = (slot + 1) & kMask;
        m_table[slot] = qint16(index);
        m_entries[index].key = key;
        m_entries[index].hash = hash;
        linkFirst(index);
        ++m_count;
    }
    Entry &entry = m_entries[index];
    entry.cost = cost;
    entry.bytes = DmxBytes();
    entry.bytes.size = qBound(0, size, DmxBytes::kCapacity);
    std::copy(bytes, bytes + entry.bytes.size, entry.bytes.bytes.begin());
    m_totalCost += cost;
}

bool DmxByteCache::remove(const DmxCacheKey &key)
{
    const int bucket = findBucket(key, hashOf(key));
    if (bucket < 0)
        return false;
    removeEntry(bucket);
    return true;
}

bool DmxByteCache::contains(const DmxCacheKey &key) const
{
    return findBucket(key, hashOf(key)) >= 0;
}

QList<DmxCacheKey> DmxByteCache::keysByUse() const
{
    QList<DmxCacheKey> keys;
    keys.reserve(m_count);
    for (qint16 index = m_newest; index != kNone; index = m_entries[index].older)
        keys.append(m_entries[index].key);
    return keys;
}

#include "dmxbytecache.h"

#include "modelconstants.h"

#include <algorithm>

namespace {

QCache<DmxCacheKey, DmxBytes> *theCache = nullptr;

} // namespace

bool DmxCacheKey::operator==(const DmxCacheKey &other) const
{
    return color == other.color && tonalock == other.tonalock && colorChannels == other.colorChannels
        && bytesPerChannel == other.bytesPerChannel && dimmingCurve == other.dimmingCurve
        && profileId == other.profileId && ioMode == other.ioMode && halfFull == other.halfFull
        && ledChemistry == other.ledChemistry;
}

size_t qHash(const DmxCacheKey &key, size_t seed)
{
    // The colour's own hash keeps its alpha in the low byte, and QHash picks
    // buckets by the low bits: opaque colours would all probe one cluster.
    // The bits are spread (a 64-bit finaliser); the key still hashes by its
    // colour alone.
    quint64 h = qHash(key.color, 0);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return size_t(h) ^ seed;
}

QCache<DmxCacheKey, DmxBytes> *DmxByteCache::acquire()
{
    if (!theCache)
        theCache = new QCache<DmxCacheKey, DmxBytes>(ModelConstants::kByteCacheMaxCost);
    return theCache;
}

QCache<DmxCacheKey, DmxBytes> *DmxByteCache::current()
{
    return theCache;
}

void DmxByteCache::release(const DmxCacheKey &key)
{
    if (!theCache)
        return;
    theCache->remove(key);
    if (theCache->isEmpty()) {
        delete theCache;
        theCache = nullptr;
    }
}

void DmxByteCache::insert(const DmxCacheKey &key, const quint8 *bytes, int size)
{
    QCache<DmxCacheKey, DmxBytes> *cache = acquire();
    auto *entry = new DmxBytes;
    entry->size = qBound(0, size, DmxBytes::kCapacity);
    std::copy(bytes, bytes + entry->size, entry->bytes.begin());
    const qsizetype cost = cache->count() / ModelConstants::kByteCacheCostDivisor;
    cache->insert(key, entry, cost);
}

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
    // By the colour alone, through the hash that spreads all its fields
    // (hash tables pick buckets by the low bits).
    return spreadHash(key.color, seed);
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

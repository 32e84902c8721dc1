#pragma once

#include "modelconstants.h"
#include "zvcolor.h"

#include <QList>

#include <array>
#include <memory>

// Key of a light's channel bytes in the process-wide DMX byte cache: the
// colour and every layout value that changes the bytes. Keys are equal when
// the colours are equal (ZVColor::operator==) and every other member is;
// qHash is that of the colour alone (spreadHash); the cache's table hashes
// the layout values too (DmxByteCache::hashOf).
struct DmxCacheKey
{
    ZVColor color;
    bool tonalock = false;
    int colorChannels = 3;
    int bytesPerChannel = 1;
    int dimmingCurve = 0;
    int profileId = 0;
    int ioMode = 0;
    bool halfFull = false;
    int ledChemistry = 0;

    bool operator==(const DmxCacheKey &other) const;
};

size_t qHash(const DmxCacheKey &key, size_t seed = 0);

// The channel bytes of one key: at most 5 colour channels x 2 bytes x 2.
struct DmxBytes
{
    static constexpr int kCapacity = 20;
    std::array<quint8, kCapacity> bytes {};
    int size = 0;
};

// The most entries a cache of the given maximum cost and cost divisor holds
// at once: ordered by their last insertion, the i-th entry was inserted while
// at least i others were held, so it costs at least i / divisor.
constexpr int dmxByteCacheMaxEntries(qsizetype maxCost, int divisor)
{
    int entries = 0;
    qsizetype total = 0;
    while (total + entries / divisor <= maxCost) {
        total += entries / divisor;
        ++entries;
    }
    return entries;
}

// The channel bytes that lights computed, shared by every light of the
// process, least recently used first out. An entry costs the number of
// entries already held divided by ten, and the total cost stays at most
// 10000, so the cache keeps a few hundred distinct (colour, layout) pairs.
// The first light creates it and the last light that leaves it empty
// deletes it. Its entries are used by the GUI thread only; a light made in
// a device task's thread may create it (acquire() is safe from any thread).
//
// The entries live in one array made with the cache: an open-addressing
// table (linear probing, removal by shifting back) of entry indices finds a
// key, and links inside the entries keep the order of use. Nothing is
// allocated per entry.
class DmxByteCache
{
public:
    // The most entries the cost rule lets the cache hold at once.
    static constexpr int kMaxEntries =
        dmxByteCacheMaxEntries(ModelConstants::kByteCacheMaxCost, ModelConstants::kByteCacheCostDivisor);
    // The table's size: a power of two, at most half full.
    static constexpr int kTableSize = 1024;
    static_assert(kMaxEntries * 2 <= kTableSize && (kTableSize & (kTableSize - 1)) == 0);
    static_assert(kTableSize <= 32767, "entry indices are 16-bit");

    // The cache, created when there is none.
    static DmxByteCache *acquire();
    // The cache, or null when none exists.
    static DmxByteCache *current();
    // Removes the key's entry; deletes the cache when it is then empty.
    static void release(const DmxCacheKey &key);

    // The hash the table files a key under, from the colour and the hash of
    // the key's layout values (which a light keeps while its layout holds).
    static size_t layoutHashOf(const DmxCacheKey &key);
    static size_t hashOf(const DmxCacheKey &key, size_t layoutHash);
    static size_t hashOf(const DmxCacheKey &key) { return hashOf(key, layoutHashOf(key)); }

    // The key's bytes, made the most recently used entry; null when absent.
    // hash is hashOf(key).
    const DmxBytes *object(const DmxCacheKey &key, size_t hash);
    const DmxBytes *object(const DmxCacheKey &key) { return object(key, hashOf(key)); }
    // Inserts bytes at the cost the cache's size gives (entries ÷ divisor):
    // least recently used entries leave first until the total cost and the
    // new one fit the maximum; an entry costing more than the maximum alone
    // is not kept. hash is hashOf(key).
    void insert(const DmxCacheKey &key, size_t hash, const quint8 *bytes, int size);
    void insert(const DmxCacheKey &key, const quint8 *bytes, int size) { insert(key, hashOf(key), bytes, size); }
    bool remove(const DmxCacheKey &key);
    bool contains(const DmxCacheKey &key) const;

    int count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    qsizetype totalCost() const { return m_totalCost; }
    static constexpr qsizetype maxCost() { return ModelConstants::kByteCacheMaxCost; }
    // The keys from the most to the least recently used.
    QList<DmxCacheKey> keysByUse() const;

private:
    static constexpr qint16 kNone = -1;

    struct Entry
    {
        DmxCacheKey key;
        size_t hash = 0;
        DmxBytes bytes;
        qsizetype cost = 0;
        qint16 newer = kNone; // towards the most recently used
        qint16 older = kNone; // towards the least recently used
    };

    DmxByteCache();
    int findBucket(const DmxCacheKey &key, size_t hash) const;
    int bucketOf(int index) const;
    void eraseBucket(int bucket);
    void unlink(int entry);
    void linkFirst(int entry);
    void removeEntry(int bucket);
    void trim(qsizetype maxTotal);

    std::unique_ptr<Entry[]> m_entries;
    std::array<qint16, kTableSize> m_table;
    qint16 m_free = kNone;   // chain of unused entries through `older`
    qint16 m_newest = kNone;
    qint16 m_oldest = kNone;
    int m_count = 0;
    qsizetype m_totalCost = 0;
};

/*
 * Checks the process-wide DMX byte cache against two models given the same calls. The first model
 * is a QCache where each entry's cost is the number of entries held before the insert divided by
 * kByteCacheCostDivisor. The second is ReferenceLru, a vector kept most recently used first under
 * the same cost and eviction rule. Each test that acquires the cache goes through CacheScope,
 * whose destructor releases keys until DmxByteCache::current() is null, so the next test starts
 * with no cache. The random test compares count and total cost after every step and the whole use
 * order at intervals; the others check layout separation, the hash's slot spread and probe runs
 * that wrap.
 */
#include "dmxbytecache.h"
#include "modelconstants.h"

#include <QCache>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <numeric>
#include <vector>

// The DMX byte cache's table: the entries it keeps and evicts, its count and
// its cost, against a plain least-recently-used list with the same cost rule
// and against a QCache given the same calls.
namespace {

using ModelConstants::kByteCacheCostDivisor;
using ModelConstants::kByteCacheMaxCost;

// Even and odd n share colour n / 2 and differ in bytesPerChannel; for example n = 7 gives colour
// 3 with two bytes per channel, halfFull false (3 % 5 is 3) and ledChemistry 0 (3 % 3).
DmxCacheKey keyNumber(int n)
{
    // Each number its own key; numbers 2k and 2k + 1 share a colour on two
    // layouts.
    constexpr uint kByte = 0xFF;
    const uint colour = uint(n / 2);
    DmxCacheKey key;
    key.color = ZVColor::fromRgb(colour & kByte, (colour >> 8) & kByte, (colour >> 16) & kByte);
    key.bytesPerChannel = 1 + n % 2;
    key.halfFull = colour % 5 == 0;
    key.ledChemistry = int(colour % 3);
    return key;
}

// Size runs from 1 to kCapacity as n grows, and each byte is n * 7 + i cut to eight bits, so a
// re-insert under a different n changes both size and contents.
DmxBytes bytesOf(int n)
{
    DmxBytes bytes;
    bytes.size = 1 + n % DmxBytes::kCapacity;
    for (int i = 0; i < bytes.size; ++i)
        bytes.bytes[size_t(i)] = quint8(n * 7 + i);
    return bytes;
}

// The cache as a list, most recently used first, each entry with its cost.
class ReferenceLru
{
public:
    struct Entry
    {
        int key;
        qsizetype cost;
    };

    // A hit moves the entry to the front, as a look-up refreshes its use; a miss leaves the order
    // untouched and returns false.
    bool object(int key)
    {
        const auto it = find(key);
        if (it == m_entries.end())
            return false;
        const Entry entry = *it;
        m_entries.erase(it);
        m_entries.insert(m_entries.begin(), entry);
        return true;
    }

    // The cost comes from the size before anything is removed, so re-inserting a held key counts
    // that key too. An entry dearer than the whole budget only drops the old entry. Otherwise the
    // least recent entries go from the back until the new cost fits, and only then is the old
    // entry for the key removed, so it may already have been evicted.
    void insert(int key)
    {
        const qsizetype cost = qsizetype(m_entries.size()) / kByteCacheCostDivisor;
        if (cost > kByteCacheMaxCost) {
            remove(key);
            return;
        }
        while (!m_entries.empty() && total() > kByteCacheMaxCost - cost)
            m_entries.pop_back();
        remove(key);
        m_entries.insert(m_entries.begin(), Entry {key, cost});
    }

    void remove(int key)
    {
        const auto it = find(key);
        if (it != m_entries.end())
            m_entries.erase(it);
    }

    // Recomputed on each call; compared with the cache's totalCost after every random step.
    qsizetype total() const
    {
        qsizetype sum = 0;
        for (const Entry &entry : m_entries)
            sum += entry.cost;
        return sum;
    }

    const std::vector<Entry> &entries() const { return m_entries; }

private:
    // A linear search that finds the one entry per key, because insert takes out any old entry
    // before adding the new one.
    std::vector<Entry>::iterator find(int key)
    {
        return std::find_if(m_entries.begin(), m_entries.end(), [key](const Entry &e) { return e.key == key; });
    }

    std::vector<Entry> m_entries;
};

// Releases the process-wide cache a test acquired.
struct CacheScope
{
    // Acquire returns the same cache while one exists, as releaseDeletesTheEmptyCache checks.
    DmxByteCache *cache = DmxByteCache::acquire();
    ~CacheScope()
    {
        // Each pass releases the most recently used key until no cache is current; an empty cache
        // is released with a default key.
        while (DmxByteCache::current()) {
            const QList<DmxCacheKey> keys = DmxByteCache::current()->keysByUse();
            DmxByteCache::release(keys.isEmpty() ? DmxCacheKey() : keys.first());
        }
    }
};

} // namespace

class TestDmxByteCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The i-th insert costs i / kByteCacheCostDivisor in both caches, with QCache's count read
    // before its insert. The count of 452 shows that kMaxEntries inserts reach the total of 9990
    // with nothing evicted.
    void freshFillReachesTheMostEntriesTheCostAllows()
    {
        CacheScope scope;
        QCache<DmxCacheKey, DmxBytes> reference(kByteCacheMaxCost);
        int n = 0;
        for (; n < DmxByteCache::kMaxEntries; ++n) {
            const DmxBytes bytes = bytesOf(n);
            scope.cache->insert(keyNumber(n), bytes.bytes.data(), bytes.size);
            reference.insert(keyNumber(n), new DmxBytes(bytes), reference.count() / kByteCacheCostDivisor);
        }
        QCOMPARE(DmxByteCache::kMaxEntries, 452);
        QCOMPARE(scope.cache->count(), 452);
        QCOMPARE(reference.count(), 452);
        QCOMPARE(scope.cache->totalCost(), reference.totalCost());
        QCOMPARE(scope.cache->totalCost(), qsizetype(9990));
        // One more evicts the oldest entries until the new one's cost fits.
        const DmxBytes bytes = bytesOf(n);
        scope.cache->insert(keyNumber(n), bytes.bytes.data(), bytes.size);
        reference.insert(keyNumber(n), new DmxBytes(bytes), reference.count() / kByteCacheCostDivisor);
        QCOMPARE(scope.cache->count(), reference.count());
        QCOMPARE(scope.cache->totalCost(), reference.totalCost());
        // The first key inserted is the least recently used, so it is the first to go.
        QVERIFY(!scope.cache->contains(keyNumber(0)));
        QVERIFY(scope.cache->contains(keyNumber(n)));
        // The entry just inserted heads keysByUse.
        QCOMPARE(scope.cache->keysByUse().first(), keyNumber(n));
    }

    // keyCount bounds the random key numbers: 300 is below kMaxEntries, while 1500 and 20000
    // exceed it.
    void randomUseMatchesTheReference_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("keyCount");
        QTest::newRow("few keys, mostly hits") << 7u << 300;
        QTest::newRow("more keys than entries") << 11u << 1500;
        QTest::newRow("many keys, mostly misses") << 23u << 20000;
    }

    // Each of 60000 steps picks a key below keyCount and one of 20 actions: 0 removes, 1
    // re-inserts with other bytes, and the other 18 look up and insert on a miss.
    void randomUseMatchesTheReference()
    {
        QFETCH(quint32, seed);
        QFETCH(int, keyCount);
        constexpr int kSteps = 60000;
        constexpr int kFullCheckEvery = 997;
        CacheScope scope;
        DmxByteCache &cache = *scope.cache;
        ReferenceLru lru;
        QCache<DmxCacheKey, DmxBytes> qcache(kByteCacheMaxCost);
        QRandomGenerator random(seed);
        for (int step = 0; step < kSteps; ++step) {
            const int n = int(random.bounded(quint32(keyCount)));
            const DmxCacheKey key = keyNumber(n);
            const quint32 action = random.bounded(20u);
            if (action == 0) {
                // A light leaving removes its key.
                QCOMPARE(cache.remove(key), qcache.remove(key));
                lru.remove(n);
            } else if (action == 1) {
                // An insert of a key already held replaces it at the new cost.
                const DmxBytes bytes = bytesOf(n + step);
                cache.insert(key, bytes.bytes.data(), bytes.size);
                // QCache's count is read before its insert, matching the cost ReferenceLru
                // computes from its size.
                qcache.insert(key, new DmxBytes(bytes), qcache.count() / kByteCacheCostDivisor);
                lru.insert(n);
            } else {
                // A light's write: a look-up, and an insert on a miss.
                const DmxBytes *found = cache.object(key);
                const DmxBytes *expected = qcache.object(key);
                // All three must agree on hit or miss, and a hit must give the bytes QCache holds.
                QCOMPARE(found != nullptr, expected != nullptr);
                QCOMPARE(lru.object(n), expected != nullptr);
                if (found) {
                    QCOMPARE(found->size, expected->size);
                    QVERIFY(std::equal(found->bytes.begin(), found->bytes.end(), expected->bytes.begin()));
                } else {
                    const DmxBytes bytes = bytesOf(n);
                    cache.insert(key, bytes.bytes.data(), bytes.size);
                    qcache.insert(key, new DmxBytes(bytes), qcache.count() / kByteCacheCostDivisor);
                    lru.insert(n);
                }
            }
            QCOMPARE(cache.count(), int(qcache.count()));
            QCOMPARE(cache.totalCost(), qcache.totalCost());
            QCOMPARE(cache.totalCost(), lru.total());
            QVERIFY(cache.count() <= DmxByteCache::kMaxEntries);
            // The full use order is compared at step 0, every 997th step and the last step.
            if (step % kFullCheckEvery == 0 || step == kSteps - 1)
                compareOrder(cache, lru);
        }
    }

    // Runs without CacheScope and checks that releasing the last held key deletes the cache and
    // leaves current() null.
    void releaseDeletesTheEmptyCache()
    {
        QVERIFY(DmxByteCache::current() == nullptr);
        DmxByteCache *cache = DmxByteCache::acquire();
        QCOMPARE(DmxByteCache::acquire(), cache);
        const DmxBytes bytes = bytesOf(3);
        cache->insert(keyNumber(1), bytes.bytes.data(), bytes.size);
        cache->insert(keyNumber(2), bytes.bytes.data(), bytes.size);
        // Releasing a held key removes it; the cache stays while keyNumber(2) is held.
        DmxByteCache::release(keyNumber(1));
        QCOMPARE(DmxByteCache::current(), cache);
        QCOMPARE(cache->count(), 1);
        DmxByteCache::release(keyNumber(5)); // not held: the cache stays
        QCOMPARE(DmxByteCache::current(), cache);
        DmxByteCache::release(keyNumber(2));
        QVERIFY(DmxByteCache::current() == nullptr);
    }

    // Same colour differing only in bytesPerChannel: the two keys must be separate entries holding
    // 3 and 6 bytes.
    void keysDifferingOnlyInLayoutAreApart()
    {
        CacheScope scope;
        DmxCacheKey narrow;
        narrow.color = ZVColor::fromRgb(10, 20, 30);
        DmxCacheKey wide = narrow;
        wide.bytesPerChannel = 2;
        const quint8 one[3] = {10, 20, 30};
        const quint8 two[6] = {10, 10, 20, 20, 30, 30};
        scope.cache->insert(narrow, one, 3);
        scope.cache->insert(wide, two, 6);
        QCOMPARE(scope.cache->count(), 2);
        QCOMPARE(scope.cache->object(narrow)->size, 3);
        QCOMPARE(scope.cache->object(wide)->size, 6);
        QCOMPARE(scope.cache->object(wide)->bytes[1], quint8(10));
    }

    void tableHashSpreadsColourAndLayout()
    {
        // The table picks a slot by the low bits of the hash.
        QSet<size_t> slots;
        // 256 colours along one line through RGB; more than 200 of them must land in distinct
        // slots modulo kTableSize.
        for (uint level = 0; level < 256; ++level) {
            DmxCacheKey key;
            key.color = ZVColor::fromRgb(level, level, 255 - level);
            slots.insert(DmxByteCache::hashOf(key) % DmxByteCache::kTableSize);
        }
        QVERIFY2(slots.size() > 200, qPrintable(QString::number(slots.size())));
        DmxCacheKey a, b;
        a.color = b.color = ZVColor::fromRgb(1, 2, 3);
        b.bytesPerChannel = 2;
        // bytesPerChannel must change the hash, and a copied key must hash the same.
        QVERIFY(DmxByteCache::hashOf(a) != DmxByteCache::hashOf(b));
        b = a;
        QCOMPARE(DmxByteCache::hashOf(a), DmxByteCache::hashOf(b));
    }

    // Each row names home slots. The second and third rows put homes at both ends of the table, so
    // probe runs cross its end.
    void clusteredKeysSurviveRemovalInAnyOrder_data()
    {
        QTest::addColumn<QList<int>>("homes");
        QTest::addColumn<quint32>("seed");
        const int last = DmxByteCache::kTableSize - 1;
        QTest::newRow("one slot") << QList<int> {5} << 3u;
        QTest::newRow("across the table's end") << QList<int> {last - 1, last, 0, 1} << 5u;
        QTest::newRow("neighbouring runs") << QList<int> {last, 2, 0, last - 2} << 9u;
    }

    void clusteredKeysSurviveRemovalInAnyOrder()
    {
        // Keys whose hashes share the few slots named: long probe runs that
        // wrap past the table's end, emptied in a random order and refilled.
        QFETCH(QList<int>, homes);
        QFETCH(quint32, seed);
        constexpr int kKeysPerHome = 24;
        constexpr int kRounds = 3;
        QList<DmxCacheKey> keys;
        QList<int> found(homes.size(), 0);
        // Scans colours upward until each home slot has 24 keys hashing to it. found counts per
        // position in homes, so with homes {5} the first 24 colours landing on slot 5 are kept.
        for (uint colour = 0; keys.size() < homes.size() * kKeysPerHome; ++colour) {
            DmxCacheKey key;
            key.color = ZVColor::fromRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
            const int home = homes.indexOf(int(DmxByteCache::hashOf(key) % DmxByteCache::kTableSize));
            if (home >= 0 && found[home] < kKeysPerHome) {
                ++found[home];
                keys.append(key);
            }
        }
        CacheScope scope;
        DmxByteCache &cache = *scope.cache;
        QRandomGenerator random(seed);
        // Three rounds refill the table after it was emptied, so slots freed by removals are used
        // again.
        for (int round = 0; round < kRounds; ++round) {
            for (int i = 0; i < keys.size(); ++i) {
                // Each key's byte is its index, at most 95 with four homes of 24 keys, so a
                // look-up that lands on the wrong entry shows a wrong byte.
                const quint8 level = quint8(i);
                cache.insert(keys[i], &level, 1);
            }
            QCOMPARE(cache.count(), keys.size());
            QList<int> held(keys.size());
            std::iota(held.begin(), held.end(), 0);
            // Keys are removed in random order. After each removal every key still held must be
            // found with its own byte, so a removal that cut a probe run shows up as a lost key.
            while (!held.isEmpty()) {
                const int index = held.takeAt(qsizetype(random.bounded(quint32(held.size()))));
                QVERIFY(cache.remove(keys[index]));
                QVERIFY(!cache.contains(keys[index]));
                QCOMPARE(cache.count(), held.size());
                for (const int other : std::as_const(held)) {
                    const DmxBytes *bytes = cache.object(keys[other]);
                    QVERIFY2(bytes, qPrintable(QStringLiteral("key %1 lost").arg(other)));
                    QCOMPARE(bytes->bytes[0], quint8(other));
                }
            }
        }
    }

private:
    // keysByUse must list keys most recent first, in the same order as ReferenceLru's vector.
    static void compareOrder(const DmxByteCache &cache, const ReferenceLru &lru)
    {
        const QList<DmxCacheKey> keys = cache.keysByUse();
        QCOMPARE(keys.size(), qsizetype(lru.entries().size()));
        for (qsizetype i = 0; i < keys.size(); ++i)
            QCOMPARE(keys[i], keyNumber(lru.entries()[size_t(i)].key));
    }
};

QTEST_GUILESS_MAIN(TestDmxByteCache)
#include "tst_dmxbytecache.moc"

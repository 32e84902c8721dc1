#pragma once

#include "zvcolor.h"

#include <QCache>

#include <array>

// Key of a light's channel bytes in the process-wide DMX byte cache: the
// colour and every layout value that changes the bytes. Keys are equal when
// the colours are equal (ZVColor::operator==) and every other member is;
// the hash is that of the colour alone (spreadHash).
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

// The channel bytes that lights computed, shared by every light of the
// process, least recently used first out. An entry costs the number of
// entries already held divided by ten, and the total cost stays at most
// 10000, so the cache keeps a few hundred distinct (colour, layout) pairs.
// The first light creates it and the last light that leaves it empty
// deletes it. GUI thread only, like the lights.
class DmxByteCache
{
public:
    // The cache, created when there is none.
    static QCache<DmxCacheKey, DmxBytes> *acquire();
    // The cache, or null when none exists.
    static QCache<DmxCacheKey, DmxBytes> *current();
    // Removes the key's entry; deletes the cache when it is then empty.
    static void release(const DmxCacheKey &key);
    // Inserts bytes at the cost the cache's size gives.
    static void insert(const DmxCacheKey &key, const quint8 *bytes, int size);
};

#pragma once

#include <QtGlobal>

#include <cstddef>
#include <mutex>
#include <vector>

// AddressSanitizer announces itself in gcc by a macro, in clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define SLOTSTORE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SLOTSTORE_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef SLOTSTORE_ADDRESS_SANITIZER
#define SLOTSTORE_ADDRESS_SANITIZER 0
#endif

// Fixed-size slots for the objects a frame walks by the thousand (the
// lights). Each effect's pass over an installation touches every light, and
// lights taken one by one from the heap lie a kilobyte or more apart: 15,000
// of them cover thousands of 4 KiB pages, and every pass missed the TLB
// about once a light. Slots are cut from 2 MiB chunks that the kernel is
// asked to back with huge pages, each slot starting on a cache line.
//
// Freed slots are reused; chunks stay with the process (a map of 15,000
// lights keeps about 10 MiB). A request larger than a slot goes to the
// global allocator, and so does its release. Safe from any thread.
//
// Built with AddressSanitizer, free and unused slots are poisoned and freed
// slots never reused (the store's own checks); its users should then take
// their objects from the heap instead (kAddressSanitizer), where the
// sanitizer also sees overflows between objects and leaked objects.
class SlotStore
{
public:
    explicit SlotStore(size_t objectBytes);
    // Frees the chunks: every object taken from the store must be gone.
    ~SlotStore();
    Q_DISABLE_COPY_MOVE(SlotStore)

    void *allocate(size_t bytes);
    void deallocate(void *object, size_t bytes) noexcept;

    size_t slotBytes() const { return m_slotBytes; }
    // Chunks taken so far.
    size_t chunkCount() const;

    static constexpr size_t kChunkBytes = size_t(2) << 20;
    // Whether this build runs under AddressSanitizer (gcc and clang alike).
    static constexpr bool kAddressSanitizer = SLOTSTORE_ADDRESS_SANITIZER;

private:
    void addChunk();

    const size_t m_slotBytes;
    mutable std::mutex m_mutex;
    std::vector<void *> m_chunks;
    void *m_free = nullptr; // freed slots, each holding the address of the next
    char *m_next = nullptr;
    char *m_end = nullptr;
};

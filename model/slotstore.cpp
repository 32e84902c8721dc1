/*
 * Hands out fixed-size slots cut from 2 MiB chunks aligned to their own size, so every slot, a
 * multiple of 64 bytes, starts on a cache line. allocate reuses a freed slot from the intrusive
 * free list first, else advances m_next through the newest chunk; larger requests go to global new
 * and delete. The list, cursor and chunks change only under m_mutex.
 */
#include "slotstore.h"

#include "modelconstants.h"

#include <cstdlib>
#include <new>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

#if SLOTSTORE_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr size_t kSlotAlignment = ModelConstants::kCacheLineBytes;

constexpr size_t roundUp(size_t bytes, size_t step)
{
    return (bytes + step - 1) / step * step;
}

void poison(void *memory, size_t bytes)
{
#if SLOTSTORE_ADDRESS_SANITIZER
    ASAN_POISON_MEMORY_REGION(memory, bytes);
#else
    Q_UNUSED(memory)
    Q_UNUSED(bytes)
#endif
}

void unpoison(void *memory, size_t bytes)
{
#if SLOTSTORE_ADDRESS_SANITIZER
    ASAN_UNPOISON_MEMORY_REGION(memory, bytes);
#else
    Q_UNUSED(memory)
    Q_UNUSED(bytes)
#endif
}

} // namespace

// At least a pointer, since a freed slot holds the next free slot's address, then rounded up to a
// cache line: 1000 bytes give 1024, and 8 give 64.
SlotStore::SlotStore(size_t objectBytes)
    : m_slotBytes(roundUp(qMax(objectBytes, sizeof(void *)), kSlotAlignment))
{
    Q_ASSERT(m_slotBytes <= kChunkBytes);
}

SlotStore::~SlotStore()
{
    for (void *chunk : m_chunks) {
        unpoison(chunk, kChunkBytes);
        std::free(chunk);
    }
}

void *SlotStore::allocate(size_t bytes)
{
    if (bytes > m_slotBytes)
        return ::operator new(bytes);
    const std::lock_guard lock(m_mutex);
    void *slot = nullptr;
    if (m_free) {
        slot = m_free;
        unpoison(slot, m_slotBytes);
        m_free = *static_cast<void **>(slot);
    } else {
        // No chunk yet, or fewer bytes left than a slot: the tail of the current chunk is
        // abandoned and a new chunk started.
        if (m_next == nullptr || size_t(m_end - m_next) < m_slotBytes)
            addChunk();
        slot = m_next;
        m_next += m_slotBytes;
        unpoison(slot, m_slotBytes);
    }
    return slot;
}

void SlotStore::deallocate(void *object, size_t bytes) noexcept
{
    if (!object)
        return;
    if (bytes > m_slotBytes) {
        ::operator delete(object);
        return;
    }
    const std::lock_guard lock(m_mutex);
#if SLOTSTORE_ADDRESS_SANITIZER
    poison(object, m_slotBytes); // never handed out again
#else
    *static_cast<void **>(object) = m_free;
    m_free = object;
#endif
}

size_t SlotStore::chunkCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_chunks.size();
}

void SlotStore::addChunk()
{
    m_chunks.reserve(m_chunks.size() + 1); // a chunk once taken is never lost
    // Alignment equal to the size puts each chunk on a 2 MiB boundary, which a huge page needs.
    void *chunk = std::aligned_alloc(kChunkBytes, kChunkBytes);
    if (!chunk)
        throw std::bad_alloc();
#ifdef Q_OS_LINUX
    // Only advice: without transparent huge pages the chunk stays in small pages.
    madvise(chunk, kChunkBytes, MADV_HUGEPAGE);
#endif
    poison(chunk, kChunkBytes);
    m_chunks.push_back(chunk);
    m_next = static_cast<char *>(chunk);
    m_end = m_next + kChunkBytes;
}

#include "light.h"
#include "modelconstants.h"
#include "slotstore.h"

#include <QPointer>
#include <QTest>

#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr size_t kObjectBytes = 100;

bool onCacheLine(const void *memory)
{
    return reinterpret_cast<quintptr>(memory) % ModelConstants::kCacheLineBytes == 0;
}

// Fills a slot with a pattern of its own and tells whether it still holds it.
void mark(void *slot, size_t bytes, int owner)
{
    std::memset(slot, owner & 0xFF, bytes);
}

bool marked(const void *slot, size_t bytes, int owner)
{
    const auto *data = static_cast<const unsigned char *>(slot);
    for (size_t i = 0; i < bytes; ++i) {
        if (data[i] != (owner & 0xFF))
            return false;
    }
    return true;
}

} // namespace

// The lights' store: slots on cache lines cut from huge-page chunks, freed
// slots reused, larger requests left to the heap, safe from several threads.
class TestSlotStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void slotsLieOnCacheLinesAndKeepTheirBytes()
    {
        SlotStore store(kObjectBytes);
        QCOMPARE(store.slotBytes(), size_t(128));
        const size_t perChunk = SlotStore::kChunkBytes / store.slotBytes();
        const size_t count = 2 * perChunk + 5; // into a third chunk
        std::vector<void *> slots;
        for (size_t i = 0; i < count; ++i) {
            slots.push_back(store.allocate(kObjectBytes));
            QVERIFY(onCacheLine(slots.back()));
            mark(slots.back(), kObjectBytes, int(i));
        }
        QCOMPARE(store.chunkCount(), size_t(3));
        for (size_t i = 0; i < count; ++i)
            QVERIFY2(marked(slots[i], kObjectBytes, int(i)), qPrintable(QString::number(i)));
        for (void *slot : slots)
            store.deallocate(slot, kObjectBytes);
    }

    void freedSlotIsTakenAgainOnlyOnceFree()
    {
        SlotStore store(kObjectBytes);
        void *first = store.allocate(kObjectBytes);
        void *second = store.allocate(kObjectBytes);
        QVERIFY(first != second);
        mark(second, kObjectBytes, 2);
        store.deallocate(first, kObjectBytes);
        void *third = store.allocate(kObjectBytes);
        if (SlotStore::kAddressSanitizer)
            QVERIFY(third != first); // a freed slot stays poisoned
        else
            QCOMPARE(third, first);
        QVERIFY(third != second);
        QVERIFY(marked(second, kObjectBytes, 2));
        store.deallocate(second, kObjectBytes);
        store.deallocate(third, kObjectBytes);
        store.deallocate(nullptr, kObjectBytes);
    }

    void largerRequestsGoToTheHeap()
    {
        SlotStore store(kObjectBytes);
        const size_t larger = store.slotBytes() + 1;
        void *memory = store.allocate(larger);
        QVERIFY(memory);
        mark(memory, larger, 7);
        QVERIFY(marked(memory, larger, 7));
        QCOMPARE(store.chunkCount(), size_t(0));
        store.deallocate(memory, larger);
    }

    void threadsTakeAndFreeSlotsAtOnce()
    {
        // Each thread keeps a set of slots marked with its own pattern,
        // freeing and taking them again; no slot is ever given to two.
        SlotStore store(kObjectBytes);
        constexpr int kThreads = 4;
        constexpr int kRounds = 2000;
        constexpr int kHeld = 50;
        std::vector<std::thread> threads;
        std::vector<int> failures(kThreads, 0);
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&store, &failures, t] {
                std::vector<void *> held;
                for (int round = 0; round < kRounds; ++round) {
                    if (int(held.size()) == kHeld) {
                        for (void *slot : held) {
                            if (!marked(slot, kObjectBytes, t + 1))
                                ++failures[size_t(t)];
                            store.deallocate(slot, kObjectBytes);
                        }
                        held.clear();
                    }
                    void *slot = store.allocate(kObjectBytes);
                    mark(slot, kObjectBytes, t + 1);
                    held.push_back(slot);
                }
                for (void *slot : held)
                    store.deallocate(slot, kObjectBytes);
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(failures, std::vector<int>(kThreads, 0));
    }

    void lightsComeFromTheStore()
    {
        // Made and deleted through every path a light takes: new and delete,
        // delete through QObject, deleteLater.
        std::vector<Light *> lights;
        for (int i = 0; i < 100; ++i) {
            lights.push_back(new Light());
            // Under AddressSanitizer lights come from the heap instead.
            QVERIFY(SlotStore::kAddressSanitizer || onCacheLine(lights.back()));
            lights.back()->setUid(quint64(i));
        }
        for (int i = 0; i < 100; ++i)
            QCOMPARE(lights[size_t(i)]->getUid(), quint64(i));
        QObject *asObject = lights.back();
        lights.pop_back();
        delete asObject;
        QPointer<Light> later = lights.back();
        lights.pop_back();
        later->deleteLater();
        QTRY_VERIFY(later.isNull());
        for (Light *light : lights)
            delete light;
    }
};

QTEST_GUILESS_MAIN(TestSlotStore)
#include "tst_slotstore.moc"

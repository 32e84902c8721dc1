/*
 * Backs the trace table. start builds a power-of-two array of slots and switches the global flag
 * on. open claims the slot of a sequence number, and marks store a time only while that slot still
 * holds the same number. stop switches the flag off and collects every slot that holds a number
 * and a Sent time.
 */
#include "readtrace.h"

#include "vyrexmessagetype.h"

#include <QtEndian>

#include <ctime>
#include <memory>

namespace ReadTrace {

namespace detail {
std::atomic<bool> g_on{false};
}

namespace {

// Where the sequence number sits in a datagram's header.
constexpr int kSequenceOffset = 8;

struct Slot
{
    std::atomic<quint32> sequenceNumber{0};
    std::array<std::atomic<qint64>, MarkCount> at{};
};

std::unique_ptr<Slot[]> g_slots;
quint32 g_mask = 0;

// Numbers that share a slot displace each other: with mask 3, numbers 5 and 9 both use slot 1, and
// after open(9) marks for 5 are dropped.
Slot *slotOf(quint32 sequenceNumber)
{
    Slot *slot = &g_slots[sequenceNumber & g_mask];
    return slot->sequenceNumber.load(std::memory_order_acquire) == sequenceNumber ? slot : nullptr;
}

} // namespace

qint64 now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void start(int capacity)
{
    detail::g_on.store(false);
    // Rounds up to a power of two so a mask can pick the slot: capacity 100 gives 128 slots and
    // mask 127. A capacity of 0 or below gives one slot.
    quint32 size = 1;
    while (size < quint32(qMax(capacity, 1)))
        size <<= 1;
    g_slots = std::make_unique<Slot[]>(size);
    g_mask = size - 1;
    detail::g_on.store(true);
}

QList<Record> stop()
{
    detail::g_on.store(false);
    QList<Record> records;
    if (!g_slots)
        return records;
    for (quint32 i = 0; i <= g_mask; ++i) {
        const Slot &slot = g_slots[i];
        Record record;
        record.sequenceNumber = slot.sequenceNumber.load(std::memory_order_acquire);
        // Number 0 marks a slot that was never opened.
        if (record.sequenceNumber == 0)
            continue;
        for (int m = 0; m < MarkCount; ++m)
            record.at[m] = slot.at[m].load(std::memory_order_relaxed);
        if (record.at[Sent] != 0)
            records.append(record);
    }
    return records;
}

void open(quint32 sequenceNumber)
{
    if (!isOn() || sequenceNumber == 0)
        return;
    Slot &slot = g_slots[sequenceNumber & g_mask];
    // The number is cleared first so that, while the moments are being reset, slotOf finds no
    // match. Publishing the new number last with release makes the cleared moments visible before
    // it.
    slot.sequenceNumber.store(0, std::memory_order_release);
    for (auto &moment : slot.at)
        moment.store(0, std::memory_order_relaxed);
    slot.sequenceNumber.store(sequenceNumber, std::memory_order_release);
}

void markAt(quint32 sequenceNumber, Mark moment, qint64 nanoseconds)
{
    if (!isOn() || sequenceNumber == 0)
        return;
    if (Slot *slot = slotOf(sequenceNumber))
        slot->at[moment].store(nanoseconds, std::memory_order_relaxed);
}

void mark(quint32 sequenceNumber, Mark moment)
{
    if (isOn())
        markAt(sequenceNumber, moment, now());
}

void markDatagram(const QByteArray &datagram, Mark moment)
{
    if (!isOn() || datagram.size() < Vyrex::kHeaderSize)
        return;
    // The sequence number is read little-endian from header bytes 8 to 11.
    mark(qFromLittleEndian<quint32>(datagram.constData() + kSequenceOffset), moment);
}

} // namespace ReadTrace

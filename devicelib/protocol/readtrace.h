#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <array>
#include <atomic>

// A trace of where a property read's time goes, request by request, for the
// scan benchmark: the moments a request is made and sent, its reply arrives
// on the socket, is taken by the main thread, is parsed, is handed to its
// reader and handled there, and the reader makes its next request.
//
// Off unless start() was called. Every marking place asks isOn() first: one
// atomic load (a plain load on x86), so a process that never traces neither reads the
// clock nor allocates on the request path. While on, marks go to a fixed
// table that start() allocated, one slot per sequence number modulo its
// size; a mark for a number whose slot holds another request is dropped.
namespace ReadTrace {

// The moments of one request, in the order they happen.
enum Mark {
    Requested,     // the reader asks for the property
    Sent,          // the request's datagram was written to the socket
    Arrived,       // the reply was read from the socket (socket thread)
    Received,      // the main thread takes the reply from its queue
    Parsed,        // the reply, parsed, reaches the read interface
    HandedOver,    // the answer is posted to the reader's thread
    Handled,       // the reader's thread runs the answer
    NextRequested, // the reader asks for its next property
    MarkCount
};

// One request's moments in nanoseconds of the monotonic clock, 0 when not
// marked.
struct Record
{
    quint32 sequenceNumber = 0;
    std::array<qint64, MarkCount> at{};
};

namespace detail {
extern std::atomic<bool> g_on;
}

inline bool isOn()
{
    return detail::g_on.load(std::memory_order_acquire);
}

// Nanoseconds of the monotonic clock.
qint64 now();

// Starts a fresh trace with room for `capacity` requests (rounded up to a
// power of two). Call it while no request is under way.
void start(int capacity);
// Stops marking and returns every request that was sent, in table order.
// The table itself stays until the next start(), so a mark still under way
// in another thread never meets freed memory.
QList<Record> stop();

// Opens the slot of a request about to be sent (clears an older one).
void open(quint32 sequenceNumber);
// Marks the moment now, or at `nanoseconds`.
void mark(quint32 sequenceNumber, Mark moment);
void markAt(quint32 sequenceNumber, Mark moment, qint64 nanoseconds);
// Marks the arrival of a device-protocol datagram by the sequence number in
// its header (datagrams too short to hold one are passed over).
void markDatagram(const QByteArray &datagram, Mark moment);

} // namespace ReadTrace

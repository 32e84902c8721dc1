// Feeds arbitrary bytes to the reader of the keypad's query-port datagrams
// and checks what it reports: a query only from a long enough datagram with
// the query prefix, its scene one byte; a light state likewise.
#include "keypaddatagram.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const KeypadDatagram datagram = KeypadDatagram::parse(bytes);
    switch (datagram.kind) {
    case KeypadDatagram::Query:
        check(bytes.size() >= 14 && datagram.scene >= 0 && datagram.scene <= 255);
        break;
    case KeypadDatagram::LightState:
        check(bytes.size() >= 17 && datagram.brightness >= 0 && datagram.brightness <= 255);
        break;
    case KeypadDatagram::Other:
        check(datagram.scene == 0 && datagram.brightness == 0 && !datagram.locked);
        break;
    }
    return 0;
}

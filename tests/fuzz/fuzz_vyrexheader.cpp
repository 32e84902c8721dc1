// Feeds arbitrary bytes to the bare message header: parse, text and JSON forms.
#include "vyrexheader.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const VyrexHeader header(datagram);
    (void)header.toJson();
    (void)header.headerToString();
    (void)header.bodyToString();
    (void)header.toByteArray();
    return 0;
}

// Feeds arbitrary bytes to the reader of a building-control device's mDNS
// answer, both from a byte array and from a stream positioned after the header.
#include "dnsheader.h"
#include "dnsserviceanswer.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray message(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)DnsServiceAnswer(message, 12).values();

    QBuffer buffer(&message);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);
    stream.setByteOrder(QDataStream::BigEndian);
    DnsHeader header;
    header.read(stream);
    (void)DnsServiceAnswer(stream).values();
    return 0;
}

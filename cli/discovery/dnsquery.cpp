/*
 * Serialises the discovery question as a DNS message: a 12-byte header, the service name written
 * label by label, then the question's type and class, all big-endian.
 */
#include "dnsquery.h"

#include "dnsconstants.h"

#include <QDataStream>
#include <QIODevice>

namespace {
const char *const kServiceLabels[] = {"_corvo", "_tcp", "local"};
}

QByteArray DnsQuery::toByteArray() const
{
    QByteArray datagram;
    QDataStream stream(&datagram, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::BigEndian);
    const quint16 id = 0;
    const quint16 flags = 0;
    const quint16 questionCount = 1;
    // One zero quint32 stands for both 16-bit counts, answers and authorities.
    const quint32 answerAndAuthorityCounts = 0;
    const quint16 additionalCount = 0;
    stream << id << flags << questionCount << answerAndAuthorityCounts << additionalCount;
    for (const char *label : kServiceLabels) {
        const QByteArray text(label);
        // Each label is a length byte followed by its text, for example 6 followed by "_corvo".
        stream << static_cast<quint8>(text.size());
        stream.writeRawData(text.constData(), int(text.size()));
    }
    // The zero byte is the empty root label that ends the name.
    stream << quint8(0) << Dns::kTypePtr << Dns::kClassIn;
    return datagram;
}

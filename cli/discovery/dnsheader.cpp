/*
 * Reads the six header fields in order, in the stream's byte order.
 */
#include "dnsheader.h"

#include <QDataStream>

void DnsHeader::read(QDataStream &stream)
{
    stream >> m_id >> m_flags >> m_questionCount >> m_answerCount >> m_authorityCount >> m_additionalCount;
}

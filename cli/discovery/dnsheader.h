#pragma once

#include <QtGlobal>

class QDataStream;

// The six 16-bit fields at the start of every DNS message, in their standard
// order. A message shorter than the header reads zeros for what is missing.
class DnsHeader
{
public:
    void read(QDataStream &stream);

    quint16 id() const { return m_id; }
    quint16 flags() const { return m_flags; }
    quint16 questionCount() const { return m_questionCount; }
    quint16 answerCount() const { return m_answerCount; }
    quint16 authorityCount() const { return m_authorityCount; }
    quint16 additionalCount() const { return m_additionalCount; }

private:
    quint16 m_id = 0;
    quint16 m_flags = 0;
    quint16 m_questionCount = 0;
    quint16 m_answerCount = 0;
    quint16 m_authorityCount = 0;
    quint16 m_additionalCount = 0;
};

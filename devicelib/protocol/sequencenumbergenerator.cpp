#include "sequencenumbergenerator.h"

#include <QTime>
#include <cstdlib>

SequenceNumberGenerator::SequenceNumberGenerator()
{
    // Some callers draw random values from the C library; seed it once.
    std::srand(static_cast<unsigned>(QTime::currentTime().msec()));
}

SequenceNumberGenerator &SequenceNumberGenerator::instance()
{
    // A function-local static is initialised once, safely against a
    // concurrent first call.
    static SequenceNumberGenerator generator;
    return generator;
}

quint32 SequenceNumberGenerator::next()
{
    quint32 value = m_counter.fetch_add(1, std::memory_order_relaxed);
    while (value == 0)
        value = m_counter.fetch_add(1, std::memory_order_relaxed);
    return value;
}

#pragma once

#include <QtGlobal>
#include <atomic>

// The process-wide counter that tags every protocol request. It starts at 1;
// when it wraps it skips 0, because 0 means "nothing was sent" to callers.
class SequenceNumberGenerator
{
public:
    static SequenceNumberGenerator &instance();

    quint32 next();

    // Test seam: sets the value the next call returns.
    void resetForTest(quint32 value) { m_counter.store(value); }

private:
    SequenceNumberGenerator();
    Q_DISABLE_COPY(SequenceNumberGenerator)

    std::atomic<quint32> m_counter{1};
};

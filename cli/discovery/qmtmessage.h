#pragma once

#include <QByteArray>

// Root of the Qmt controller messages: one line of text over UDP. The
// discover line is broadcast on the selected interface's subnet; every
// controller answers with a line that holds its own address and port.
class QmtMessage
{
public:
    virtual ~QmtMessage() = default;
    // The datagram to send; empty for a message that is only received.
    virtual QByteArray toByteArray() const { return {}; }
};

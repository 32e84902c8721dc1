#pragma once

#include "qmtmessage.h"

#include <QString>

// A controller's answer: four fields separated by ":" (line feeds dropped);
// the third is the controller's address, the fourth its port as an unsigned
// decimal number (white space around it ignored). Any other shape, or a port
// that is not such a number, leaves the address empty and the port 0.
class QmtDiscoverReply : public QmtMessage
{
public:
    explicit QmtDiscoverReply(const QByteArray &datagram);

    quint32 port() const { return m_port; }
    QString address() const { return m_address; }

private:
    quint32 m_port = 0;
    QString m_address;
};

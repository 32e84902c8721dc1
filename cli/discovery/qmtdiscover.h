#pragma once

#include "qmtmessage.h"

#include <QString>

// The discover line: marker 3166485691 (0xBCBCBCBB), code 1, the sender's
// local IPv4 address and the port answers are received on (8081), separated
// by ":" and ended by one line feed, in Latin-1.
class QmtDiscover : public QmtMessage
{
public:
    explicit QmtDiscover(const QString &address) : m_address(address) {}
    QByteArray toByteArray() const override;

private:
    QString m_address;
};

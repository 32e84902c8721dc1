#pragma once

#include <QByteArray>

// The multicast DNS question that building-control devices answer: one PTR
// question of class IN for the service _corvo._tcp.local, with ID and flags 0.
class DnsQuery
{
public:
    QByteArray toByteArray() const;
};

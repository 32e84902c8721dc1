#pragma once

#include <QtGlobal>

// One 8-byte port entry of a port-discovery reply: the port number as the
// device counts it, its port type code and six bytes not interpreted.
class VyrexDiscoverPortsReplyEntry
{
public:
    static constexpr qint64 kWireSize = 8;

    virtual ~VyrexDiscoverPortsReplyEntry() = default;

    quint8 portNumber = 0;
    quint8 portType = 0;
    quint16 reserved16 = 0;
    quint32 reserved32 = 0;
};

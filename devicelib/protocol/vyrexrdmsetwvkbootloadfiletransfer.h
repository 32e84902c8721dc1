#pragma once

#include "vyrexrdmset.h"

// One block of the firmware image for a Wvk node in boot-load mode: block
// number (16 bits), byte count (8 bits), then the bytes. A block too large
// for one RDM packet is refused and the message holds no packet.
class VyrexRdmSetWvkBootloadFileTransfer : public VyrexRdmSet
{
public:
    VyrexRdmSetWvkBootloadFileTransfer(quint32 sequence, const QString &destinationUid,
                                       quint16 block, quint8 length, const QByteArray &bytes);

private:
    static QByteArray blockData(quint16 block, quint8 length, const QByteArray &bytes);
};

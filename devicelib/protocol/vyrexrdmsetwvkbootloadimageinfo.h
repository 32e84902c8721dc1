#pragma once

#include "vyrexrdmset.h"

// Describes the firmware image to a Wvk node in boot-load mode: four 64-bit
// values, big-endian, in the order given (the engine passes image length,
// CRC-16, version and SFT number).
class VyrexRdmSetWvkBootloadImageInfo : public VyrexRdmSet
{
public:
    VyrexRdmSetWvkBootloadImageInfo(quint32 sequence, const QString &destinationUid,
                                    quint64 first, quint64 second, quint64 third, quint64 fourth);

private:
    static QByteArray imageInfoData(quint64 first, quint64 second, quint64 third, quint64 fourth);
};

#pragma once

#include "vyrexrdmset.h"

// Tells a Wvk node that has received the whole image to start writing it to
// the fixtures of its serial list. No parameter data.
class VyrexRdmSetWvkFirmwareUpdateBegin : public VyrexRdmSet
{
public:
    VyrexRdmSetWvkFirmwareUpdateBegin(quint32 sequence, const QString &destinationUid);
};

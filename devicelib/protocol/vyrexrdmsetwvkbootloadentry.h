#pragma once

#include "vyrexrdmset.h"

// Asks a Wvk node to enter its boot loader: the first step of a Wvk
// firmware update. The node answers with a set reply; the engine then sends
// the serial list, the image description and the image blocks.
class VyrexRdmSetWvkBootloadEntry : public VyrexRdmSet
{
public:
    VyrexRdmSetWvkBootloadEntry(quint32 sequence, const QString &destinationUid);
};

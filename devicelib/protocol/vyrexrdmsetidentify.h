#pragma once

#include "vyrexrdmset.h"

// Switches a fixture's E1.20 identify mode on or off (one data byte, 1 or 0),
// so that the installer can find it on site.
class VyrexRdmSetIdentify : public VyrexRdmSet
{
public:
    VyrexRdmSetIdentify(quint32 sequence, const QString &destinationUid, bool on);
};

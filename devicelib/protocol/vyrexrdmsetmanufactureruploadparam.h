#pragma once

#include "vyrexrdmset.h"

// Writes one of the maker's upload parameters of a fixture (parameter 0xA00C):
// the parameter data is a 16-bit value, then the 8-bit parameter number.
class VyrexRdmSetManufacturerUploadParam : public VyrexRdmSet
{
public:
    VyrexRdmSetManufacturerUploadParam(quint32 sequence, const QString &destinationUid,
                                       quint8 parameter, quint16 value);
};

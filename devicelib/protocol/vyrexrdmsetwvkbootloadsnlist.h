#pragma once

#include "vyrexrdmset.h"

#include <QStringList>

// One chunk of the list of fixture serial numbers a Wvk node is to update.
// Parameter data: chunk index, serial count, then six bytes per serial
// (bits 47..32 as a 16-bit word, bits 31..0 as a 32-bit word), big-endian.
class VyrexRdmSetWvkBootloadSNList : public VyrexRdmSet
{
public:
    VyrexRdmSetWvkBootloadSNList(quint32 sequence, const QString &destinationUid, quint8 chunk,
                                 quint8 count, const QStringList &serials);

private:
    static QByteArray serialListData(quint8 chunk, quint8 count, const QStringList &serials);
};

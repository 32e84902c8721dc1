/*
 * Builds an RDM get for the manufacturer upload parameter on the default port id: the base starts
 * with empty parameter data, and the three-byte body is swapped in afterwards.
 */
#include "vyrexrdmgetmanufactureruploadparam.h"

#include "rdmconstants.h"

VyrexRdmGetManufacturerUploadParam::VyrexRdmGetManufacturerUploadParam(
    quint32 sequence, const QString &destinationUid, quint8 parameter, quint16 value)
    : VyrexRdmGet(sequence, destinationUid, Rdm::Pid::kManufacturerUploadParam, QByteArray(),
                  Rdm::kPortIdDefault)
{
    // Value high byte first, then low byte, then the parameter number: value 0x1234 with parameter
    // 7 gives 12 34 07.
    const char data[] = {char(value >> 8), char(value & 0xFF), char(parameter)};
    replaceParameterData(QByteArray(data, sizeof(data)));
}

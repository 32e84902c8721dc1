/*
 * Builds the firmware-update-begin set with empty parameter data on the fixed-parameter port id.
 */
#include "vyrexrdmsetwvkfirmwareupdatebegin.h"

#include "rdmconstants.h"

VyrexRdmSetWvkFirmwareUpdateBegin::VyrexRdmSetWvkFirmwareUpdateBegin(quint32 sequence,
                                                                     const QString &destinationUid)
    : VyrexRdmSet(sequence, destinationUid, Rdm::Pid::kFirmwareUpdateBegin, QByteArray(),
                  Rdm::kPortIdFixedParameter)
{
}

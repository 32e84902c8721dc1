/*
 * Builds the identify set: one data byte, 0x01 for on and 0x00 for off, sent on the
 * fixed-parameter port id.
 */
#include "vyrexrdmsetidentify.h"

#include "rdmconstants.h"

VyrexRdmSetIdentify::VyrexRdmSetIdentify(quint32 sequence, const QString &destinationUid, bool on)
    : VyrexRdmSet(sequence, destinationUid, Rdm::Pid::kIdentifyDevice,
                  QByteArray(1, on ? '\x01' : '\x00'), Rdm::kPortIdFixedParameter)
{
}

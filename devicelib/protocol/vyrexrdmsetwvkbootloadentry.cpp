/*
 * Builds the boot-loader entry set; its data is the fixed entry word taken with its declared
 * length, so the byte array holds exactly that many bytes even if the word contains zero bytes.
 */
#include "vyrexrdmsetwvkbootloadentry.h"

#include "rdmconstants.h"

VyrexRdmSetWvkBootloadEntry::VyrexRdmSetWvkBootloadEntry(quint32 sequence,
                                                         const QString &destinationUid)
    : VyrexRdmSet(sequence, destinationUid, Rdm::Pid::kBootloaderEntry,
                  QByteArray(Rdm::kWvkBootloadEntryWord, Rdm::kWvkBootloadEntryWordLength),
                  Rdm::kPortIdFixedParameter)
{
}

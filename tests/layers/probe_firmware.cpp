// Layer probe: a source of the firmware layer's users.
#include "vyrexfirmwareupdateinterface.h"

int layerProbeFirmware()
{
    return sizeof(VyrexFirmwareUpdateInterface) > 0 ? 1 : 0;
}

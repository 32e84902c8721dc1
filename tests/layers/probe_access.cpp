// Layer probe: a source of the device access layer's users.
#include "vyrexreadinterface.h"

int layerProbeAccess()
{
    return VyrexReadInterface::kReadTimeoutMs;
}

#pragma once

#include <QtGlobal>

// What the RDM DEVICE_INFO answer of one light behind a supply says, as far
// as the Tremik engine's configuration checks need it, with the supply port
// the light was found on.
struct TremikDeviceInfo
{
    quint8 port = 0;
    quint16 deviceModelId = 0;
    quint32 softwareVersionId = 0;
};

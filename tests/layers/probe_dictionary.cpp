// Layer probe: a source of the dictionary layer's users.
#include "devicedictionary.h"

int layerProbeDictionary()
{
    return DeviceDictionary::instance() != nullptr ? 1 : 0;
}

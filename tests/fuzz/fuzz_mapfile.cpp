// libFuzzer target for the map file: every input is written to a file,
// opened into a fresh model, then one frame is output and every group's grid
// is built and walked. Seeded with small maps like those of the map-file tests.

#include "fuzzinputfile.h"
#include "group.h"
#include "light.h"
#include "mapmodel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzinput::writeInputFile(data, size);
    if (path.isEmpty())
        return 0;

    MapModel model;
    if (!model.openMap(path, {}))
        return 0;
    model.updateLights();
    for (Group *group : model.getGroups()) {
        group->getRowCount();
        for (const QList<Light *> &row : group->getLightGrid()->rows) {
            for (const Light *light : row)
                light->getChannel();
        }
    }
    return 0;
}

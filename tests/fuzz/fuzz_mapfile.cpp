// libFuzzer target for the map file: every input is written to a file,
// opened into a fresh model, then one frame is output and every group's grid
// is built and walked. Seeded with small maps like those of the map-file tests.

#include "dictionaryresources.h"
#include "group.h"
#include "light.h"
#include "mapmodel.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("input.map"));
    static const bool ready = (qInstallMessageHandler(dropMessages), registerDeviceDescriptionResources(),
                               registerPropertyMapResources(), true);
    Q_UNUSED(ready);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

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

// libFuzzer target for the console's map reader: every input is written to a
// file and read by a fresh map processor, every published record parsed back
// as JSON. Seeded with small maps like those of the map-reader tests.

#include "fuzzinputfile.h"
#include "zvmapprocessor.h"

#include <QJsonDocument>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzinput::writeInputFile(data, size);
    if (path.isEmpty())
        return 0;

    ZvMapProcessor processor;
    int published = 0;
    QObject::connect(&processor, &ZvMapProcessor::publish, [&published](const QString &record) {
        // Every record is a JSON object, whatever the file held.
        if (!QJsonDocument::fromJson(record.toUtf8()).isObject())
            std::abort();
        ++published;
    });
    const bool read = processor.processMap(path);
    // A refused file publishes nothing and says why.
    if (!read && (published != 0 || processor.errorString().isEmpty()))
        std::abort();
    return 0;
}

#pragma once

// For fuzz targets whose parser reads a file: Qt messages are dropped, the
// built-in device data is registered once, and every input is written over
// one file in a temporary folder of the process.

#include "dictionaryresources.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace fuzzinput {

inline void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

// The path the input was written to, or empty when it could not be written.
inline QString writeInputFile(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("input.map"));
    static const bool ready = (qInstallMessageHandler(dropMessages), registerDeviceDescriptionResources(),
                               registerPropertyMapResources(), true);
    Q_UNUSED(ready);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    if (file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        return QString();
    file.close();
    return path;
}

} // namespace fuzzinput

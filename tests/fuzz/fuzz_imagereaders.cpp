// libFuzzer target for the firmware image readers: every input is written to
// a file and read as Intel HEX (both constructor forms), UU and binary image,
// and every answer of each reader is asked for. Seeded with the small fixtures of the reader tests.

#include "binfile.h"
#include "intelhex.h"
#include "uufile.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

void exercise(AbstractFileParser &reader)
{
    for (int i = -1; i <= reader.getChunkCount(); ++i)
        reader.getChunk(i);
    reader.setChunkSize(0);
    reader.setChunkSize(7);
    reader.getChunk(reader.getChunkCount() - 1);
}

void exercise(AbstractUUandHexParser &reader)
{
    exercise(static_cast<AbstractFileParser &>(reader));
    reader.getVersion();
    reader.getSftNumber();
    reader.getCrc();
    reader.getImageSize();
    reader.getImage();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("input"));
    static const bool quiet = (qInstallMessageHandler(dropMessages), true);
    Q_UNUSED(quiet);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    IntelHex hex(path, 2, 0x800, 16);
    exercise(hex);
    for (quint32 i = 0; i < 0x802; i += 0x101)
        hex.getWord(i);
    IntelHex located(path, 1, 0x1000, 32, 8, 4);
    exercise(located);
    UUFile uu(path);
    exercise(uu);
    BinFile bin(path);
    exercise(bin);
    return 0;
}

// libFuzzer target for colour library files: every input is written to a
// file and loaded into a fresh colour library as an import, then the lists
// it made are exported and resolved again. Seeded with a user file, a
// preset with lists at several depths and an export file.

#include "zvcolorlibrary.h"

#include <QCoreApplication>
#include <QFile>
#include <QMimeData>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

QCoreApplication &application()
{
    static int argc = 1;
    static char name[] = "fuzz_colorlibraryfile";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = [] {
        qInstallMessageHandler(dropMessages);
        QStandardPaths::setTestModeEnabled(true); // never the real user folder
        application();
        return true;
    }();
    Q_UNUSED(ready);
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("input.xml"));

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    ZVColorLibrary library;
    library.loadFile(path);
    const QModelIndex root = library.rootIndex();
    for (int row = 0; row < library.rowCount(root); ++row) {
        const QModelIndex list = library.index(row, 0, root);
        QModelIndexList colours;
        for (int c = 0; c < library.rowCount(list); ++c) {
            const QModelIndex colour = library.index(c, 0, list);
            colours << colour;
            library.colorForReference(library.data(colour, ZVColorLibraryRoles::UidRole).toString());
            library.displayNameForReference(library.data(colour, Qt::EditRole).toString(), 2);
        }
        library.exportDocument(colours, library.data(list, Qt::EditRole).toString()).toByteArray(1);
        delete library.mimeData(colours);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

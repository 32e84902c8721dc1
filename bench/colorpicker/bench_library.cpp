// Loading a colour library file of 5,000 colours in 50 user lists into the
// library (parsing, unique names, key tables, one user-file write at the
// end) beside QDomDocument::setContent of the same file alone.
// Goal: the load at most 3x the parse, and exactly one user-file write.
//
//   cmake -B build-bench -G Ninja -DSOLVANE_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench -j2 --target bench_library && ./build-bench/bench/colorpicker/bench_library

#include "zvcolorlibrary.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kLists = 50;
constexpr int kColoursPerList = 100;
constexpr int kRounds = 10;

QByteArray generatedFile()
{
    QByteArray xml = "<ColorLibraryList>\n";
    for (int list = 0; list < kLists; ++list) {
        // Every tenth list shares its name with the one before: numbered lists.
        xml += " <ColorLibrary name=\"Group " + QByteArray::number(list - (list % 10 == 9 ? 1 : 0))
            + "\" isUserLibrary=\"1\">\n";
        for (int c = 0; c < kColoursPerList; ++c) {
            // Half the colours share one name, so naming has to number them.
            const QByteArray name = c % 2 ? "Shared" : "Colour " + QByteArray::number(c);
            xml += "  <Color name=\"" + name + "\" uid=\"\" value=\""
                + ZVColor::fromRgb(c * 2, list * 5, 255 - c).toString().toLatin1()
                + "\" originatingPreset=\"\" colorId=\"V" + QByteArray::number(c) + "\"/>\n";
        }
        xml += " </ColorLibrary>\n";
    }
    return xml + "</ColorLibraryList>\n";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    const QString path = home.filePath(QStringLiteral("generated.xml"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write(generatedFile());
    out.close();

    double parseMs = 1e30, loadMs = 1e30;
    int writes = -1, colours = 0;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        timer.start();
        QDomDocument document;
        document.setContent(&in, true);
        parseMs = std::min(parseMs, timer.nsecsElapsed() / 1e6);

        QFile::remove(ZVColorLibrary::userFilePath());
        ZVColorLibrary library;
        library.loadFile(QString()); // no user file yet: saving is live
        const int before = library.userFileWrites();
        timer.restart();
        library.loadFile(path);
        loadMs = std::min(loadMs, timer.nsecsElapsed() / 1e6);
        writes = library.userFileWrites() - before;
        colours = 0;
        for (int row = 0; row < library.rowCount(library.rootIndex()); ++row)
            colours += library.rowCount(library.index(row, 0, library.rootIndex()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::printf("%d colours in %d lists: setContent %.1f ms, library load %.1f ms, ratio %.2f (goal <= 3)\n", colours,
                kLists, parseMs, loadMs, loadMs / parseMs);
    std::printf("user-file writes during the load: %d (goal 1)\n", writes);
    return writes == 1 ? 0 : 1;
}

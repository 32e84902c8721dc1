// CSV exchange on a generated installation of 80 supplies with 188 fixtures
// each (15,040 fixture lines), beside Python's csv module on the same file:
//   - validating every line of the exported file against a model that holds
//     the devices, against csv.reader over the file (target: at most 5x);
//   - the cost per line at 1,500 and at 15,000 lines (target: ratio at most
//     1.5, so no per-line scan of the supplies);
//   - a full import into a model holding only the supplies, every fixture
//     added and its DMX address written to a recording transport, waits on
//     the manual clock (target: under 2 s);
//   - exporting the 15,040 fixtures, against csv.writer writing the same
//     rows (target: at most 3x).
// Each figure is the best of several runs. Run it on a quiet machine:
//   ./build-bench/bench/ui/bench_csv
#include "csvformat.h"
#include "csvhandler.h"
#include "csvvalidator.h"
#include "datasupply.h"
#include "devicedictionary.h"
#include "dictionaryresources.h"
#include "light.h"
#include "manualclock.h"
#include "mapmodel.h"
#include "modelconstants.h"
#include "propertymapper.h"
#include "recordingtransport.h"
#include "vyrexreadinterface.h"
#include "vyrexwriteinterface.h"

#include "../../tests/gui/scriptedprompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kSupplies = 80;
constexpr int kFixturesPerSupply = 188;
constexpr int kShortLines = 1500;
constexpr int kRuns = 5;
constexpr quint64 kFirstSupplySerial = 0x00100001; // Halden NVU 2
constexpr quint64 kFirstFixtureSerial = 0x000E0001; // Vantor Cove RGBW
constexpr quint64 kFirstSupplyUid = 1000;

QString supplyAddress(int i)
{
    return QStringLiteral("10.1.%1.%2").arg(i / 200).arg(i % 200 + 1);
}

// The supplies, and with `fixtures` their fixtures at consecutive channels.
void fill(MapModel &model, bool fixtures)
{
    for (int i = 0; i < kSupplies; ++i) {
        auto *supply = new DataSupply(ModelConstants::kModeVyrexUnicast);
        supply->setUid(kFirstSupplyUid + quint64(i));
        supply->setSerialNumber(kFirstSupplySerial + quint64(i));
        supply->setName(QStringLiteral("Supply %1").arg(i));
        supply->setIpAddress(QHostAddress(supplyAddress(i)));
        model.addDataSupply(supply);
        if (!fixtures)
            continue;
        for (int j = 0; j < kFixturesPerSupply; ++j) {
            const quint64 serial = kFirstFixtureSerial + quint64(i * kFixturesPerSupply + j);
            auto *light = new Light();
            light->setUid(serial);
            light->setSerialNumber(serial);
            light->setName(QStringLiteral("Fixture %1-%2").arg(i).arg(j));
            light->setDataSupplyUid(supply->getUid());
            model.addLight(light);
            supply->addLight(serial);
            light->setProperty(QStringLiteral("DMX Address"), QString::number(j + 1));
        }
    }
}

double bestMs(const std::function<void()> &run)
{
    double best = 1e12;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

// Reads the file, splits it and checks every line, deleting what the
// validator builds; returns the number of lines checked.
int validateFile(CsvValidator &validator, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<CsvFormat::Record> records = CsvFormat::splitRecords(file.readAll());
    validator.validateHeader(records.first().text);
    for (qsizetype i = 1; i < records.size(); ++i)
        validator.validateRow(records.at(i).text, records.at(i).line);
    return int(records.size() - 1);
}

// Best-of-runs milliseconds of csv.reader over the file and of csv.writer
// writing its rows (CR LF line ends), from python3.
bool pythonFigures(const QString &path, const QString &out, double *readMs, double *writeMs)
{
    static const char *script = R"(
import csv, sys, time
src, dst, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
def read():
    with open(src, newline='', encoding='utf-8') as f:
        return list(csv.reader(f))
def write(rows):
    with open(dst, 'w', newline='', encoding='utf-8') as f:
        csv.writer(f, lineterminator='\r\n').writerows(rows)
best_read = best_write = 1e9
rows = read()
for _ in range(runs):
    t = time.perf_counter(); read(); best_read = min(best_read, time.perf_counter() - t)
    t = time.perf_counter(); write(rows); best_write = min(best_write, time.perf_counter() - t)
print('%f %f' % (best_read * 1000, best_write * 1000))
)";
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path, out,
                                             QString::number(kRuns)});
    if (!python.waitForFinished(120000) || python.exitCode() != 0)
        return false;
    const QStringList figures = QString::fromLatin1(python.readAllStandardOutput()).split(QLatin1Char(' '));
    *readMs = figures.value(0).toDouble();
    *writeMs = figures.value(1).toDouble();
    return figures.size() == 2;
}

void writeFirstLines(const QString &from, const QString &to, int lines)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return;
    for (int i = 0; i <= lines && !in.atEnd(); ++i)
        out.write(in.readLine());
}

double importMs(const QString &path)
{
    double best = 1e12;
    for (int run = 0; run < kRuns; ++run) {
        ManualClock clock;
        RecordingTransport sent(&clock);
        VyrexReadInterface reader(DeviceDictionary::instance(), PropertyMapper::instance(), &sent);
        VyrexWriteInterface writer(&reader, DeviceDictionary::instance(), PropertyMapper::instance(), &sent);
        reader.setClock(&clock);
        writer.setClock(&clock);
        MapModel model;
        fill(model, false);
        CsvHandler handler(&model, &writer);
        ScriptedPrompter prompter;
        prompter.answerMessage(QMessageBox::Ok);
        QElapsedTimer timer;
        timer.start();
        const bool imported = handler.importCsv(path);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!imported || model.getLights().size() != kSupplies * kFixturesPerSupply) {
            std::printf("import failed (%lld fixtures)\n", qlonglong(model.getLights().size()));
            return -1;
        }
        if (run == 0)
            std::printf("  import: %lld datagrams recorded, manual clock at %.0f s\n",
                        qlonglong(sent.entries().size()), double(clock.now()) / 1000.0);
        best = std::min(best, ms);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Per-write debug lines would measure the log, not the import.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    registerDeviceDescriptionResources();
    registerPropertyMapResources();
    QTemporaryDir dir;
    const QString full = dir.filePath(QStringLiteral("full.csv"));
    const QString part = dir.filePath(QStringLiteral("part.csv"));

    MapModel model;
    fill(model, true);
    CsvHandler exporter(&model, nullptr);
    const double exportMs = bestMs([&] { exporter.exportCsv(full); });
    writeFirstLines(full, part, kShortLines);

    CsvValidator validator(&model);
    int counted = 0;
    QObject::connect(&validator, &CsvValidator::validLight, [&counted](Light *light, QString) {
        delete light;
        ++counted;
    });
    QObject::connect(&validator, &CsvValidator::validDataSupply, [](DataSupply *supply, QString) { delete supply; });
    QObject::connect(&validator, &CsvValidator::invalidEntry, [](quint32 row, QList<QString> errors) {
        std::printf("unexpected error in line %u: %s\n", row, qPrintable(errors.join(QStringLiteral(", "))));
    });
    int fullLines = 0;
    int partLines = 0;
    const double validateMs = bestMs([&] { fullLines = validateFile(validator, full); });
    const double validatePartMs = bestMs([&] { partLines = validateFile(validator, part); });
    const double importFullMs = importMs(full);

    double pythonReadMs = 0;
    double pythonWriteMs = 0;
    const bool python = pythonFigures(full, dir.filePath(QStringLiteral("python.csv")), &pythonReadMs, &pythonWriteMs);

    const double perLineFull = validateMs / fullLines;
    const double perLinePart = validatePartMs / partLines;
    std::printf("CSV on %d supplies x %d fixtures (%d lines), best of %d runs\n", kSupplies, kFixturesPerSupply,
                fullLines, kRuns);
    std::printf("  export: %.1f ms; Python csv.writer: %.1f ms; ratio %.2f (target <= 3)\n", exportMs,
                pythonWriteMs, python ? exportMs / pythonWriteMs : 0.0);
    std::printf("  validate: %.1f ms; Python csv.reader: %.1f ms; ratio %.2f (target <= 5)\n", validateMs,
                pythonReadMs, python ? validateMs / pythonReadMs : 0.0);
    std::printf("  per line: %.2f us at %d lines, %.2f us at %d lines; ratio %.2f (target <= 1.5)\n",
                perLinePart * 1000, partLines, perLineFull * 1000, fullLines, perLineFull / perLinePart);
    std::printf("  full import into the supplies: %.0f ms (target < 2000)\n", importFullMs);
    if (!python)
        std::printf("  python3 did not run: no comparison\n");
    return python && importFullMs >= 0 ? 0 : 1;
}

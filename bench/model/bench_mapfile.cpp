// Map file of a whole installation: 88 supplies, 15,000 lights with eight
// properties each, and 15,088 groups (the single-light group of each light,
// plus one flat group of each supply's lights).
//
// Times MapModel::saveMap of the generated model and MapModel::openMap of
// the written file into an empty model. Beside them, the bare work on the
// same file: QDomDocument::setContent of it, and toString(1) of an
// equivalent tree built node by node with createElement / createTextNode
// (no model objects involved). Prints the peak RSS of each operation (the
// peak is reset before it), the number of progress signals it emitted, and
// the time to free the parsed document (which openMap's figure includes).
// Also times the console's map reader (ZvMapProcessor::processMap, what
// "VyrexCli load-map" does before it prints) on the same file.
//
// Then runs setContent, openMap and processMap once each in a process of
// their own (this program started again with --peak), so that each peak RSS
// is that operation's alone, without the generated model of this process.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSOLVANE_BUILD_BENCH=ON -DSOLVANE_BUILD_TESTS=OFF
//   cmake --build build-bench -j3 --target bench_mapfile
//   ./build-bench/bench/model/bench_mapfile [runs] [map file to write]
//   ./build-bench/bench/model/bench_mapfile --peak setContent|openMap|processMap FILE

#include "datasupply.h"
#include "dictionaryresources.h"
#include "group.h"
#include "light.h"
#include "mapmodel.h"
#include "networkinfo.h"
#include "zvmapprocessor.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int kSupplies = 88;
constexpr int kLights = 15000;
// addLight gives every light its own single-light group; one flat group
// per supply comes on top.
constexpr int kGroups = kLights + kSupplies;
constexpr int kPortsPerSupply = 4;
constexpr int kChannelStride = 3;
constexpr int kFlatGroupType = 2;
constexpr int kModeVyrexUnicast = 2;
constexpr quint64 kSupplyUidBase = 0x10000000u;
constexpr quint64 kFlatGroupUidBase = 0x20000000u;
constexpr quint64 kSerialBase = 0x00A10000u;
constexpr int kIndent = 1;
constexpr int kDefaultRuns = 3;
const char *const kPeakOperations[] = {"setContent", "openMap", "processMap"};

// Eight properties a commissioned light typically carries.
void setProperties(Light *light, int index)
{
    light->setProperty(QStringLiteral("DMX Address"), QString::number(1 + (index % 170) * kChannelStride));
    light->setProperty(QStringLiteral("Resolution"), QStringLiteral("8 bit"));
    light->setProperty(QStringLiteral("Dimming Curve"), QStringLiteral("Square Law"));
    light->setProperty(QStringLiteral("Color Control Mode"), QStringLiteral("RGB"));
    light->setProperty(QStringLiteral("LED Chemistry"), QStringLiteral("RGB"));
    light->setProperty(QStringLiteral("Half / Full Mode"), QStringLiteral("Full"));
    light->setProperty(QStringLiteral("Device Info"), QStringLiteral("F.%1").arg(0x0100 + index % 16, 4, 16, QLatin1Char('0')));
    light->setProperty(QStringLiteral("Pixel Cell Count"), QStringLiteral("1"));
}

struct Generated
{
    QList<quint64> supplyUids;
    QList<quint64> lightUids;
};

Generated build(MapModel &model)
{
    Generated generated;
    QList<QList<quint64>> lightsOfSupply(kSupplies);
    for (int s = 0; s < kSupplies; ++s) {
        auto *supply = new DataSupply(kModeVyrexUnicast);
        supply->setUid(kSupplyUidBase + quint64(s));
        supply->setIpAddress(QHostAddress(QStringLiteral("198.18.%1.%2").arg(1 + s / 200).arg(1 + s % 200)));
        supply->setVersion(2);
        supply->setPortCount(kPortsPerSupply);
        model.addDataSupply(supply);
        generated.supplyUids.append(supply->getUid());
    }
    for (int i = 0; i < kLights; ++i) {
        const int s = i % kSupplies;
        const int onSupply = i / kSupplies;
        DataSupply *supply = model.getDataSupply(kSupplyUidBase + quint64(s));
        auto *light = new Light();
        const quint64 uid = quint64(i + 1);
        light->setUid(uid);
        light->setSerialNumber(kSerialBase + uid);
        light->setName(QStringLiteral("Light %1").arg(i + 1));
        light->setDataSupplyUid(supply->getUid());
        light->setPortNumber(quint8(onSupply % kPortsPerSupply));
        light->setChannel((onSupply / kPortsPerSupply) * kChannelStride);
        setProperties(light, i);
        model.addLight(light);
        supply->addLight(uid);
        generated.lightUids.append(uid);
        lightsOfSupply[s].append(uid);
    }
    for (DataSupply *supply : model.getDataSupplies())
        supply->computePortSizes();
    for (int s = 0; s < kSupplies; ++s) {
        auto *group = new Group(kFlatGroupType, kFlatGroupUidBase + quint64(s), QStringLiteral("Supply %1").arg(s + 1));
        for (const quint64 child : std::as_const(lightsOfSupply[s]))
            group->addChild(child);
        model.addGroup(group);
    }
    return generated;
}

// Peak resident set since the last reset, in MiB. Writing 5 to clear_refs
// resets the kernel's high-water mark to the current RSS.
void resetPeakRss(bool trim)
{
    if (trim)
        malloc_trim(0); // hand freed memory back first, so the mark starts low
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

double peakRssMiB()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

struct ProgressCount
{
    int started = 0;
    int updated = 0;
    int text = 0;
    int total() const { return started + updated + text; }
};

void countProgress(MapModel &model, ProgressCount &count)
{
    QObject::connect(&model, &MapModel::progressStarted, &model, [&count](int, int, QString) { ++count.started; });
    QObject::connect(&model, &MapModel::progressUpdated, &model, [&count](int) { ++count.updated; });
    QObject::connect(&model, &MapModel::progressTextChanged, &model, [&count](QString) { ++count.text; });
}

// Rebuilds the tree under source in target, element by element.
void copyTree(QDomDocument &target, QDomNode targetParent, const QDomNode &source)
{
    for (QDomNode node = source.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.isElement()) {
            const QDomElement element = node.toElement();
            QDomElement copy = target.createElement(element.tagName());
            const QDomNamedNodeMap attributes = element.attributes();
            for (int a = 0; a < attributes.count(); ++a) {
                const QDomAttr attribute = attributes.item(a).toAttr();
                copy.setAttribute(attribute.name(), attribute.value());
            }
            targetParent.appendChild(copy);
            copyTree(target, copy, node);
            // The map writes most empty values as an empty text node
            // ("<vs></vs>"); the parser keeps no node for it.
            if (!node.hasChildNodes())
                copy.appendChild(target.createTextNode(QString()));
        } else if (node.isText()) {
            targetParent.appendChild(target.createTextNode(node.nodeValue()));
        }
    }
}

QString collapseEmpty(const QString &text)
{
    static const QRegularExpression empty(QStringLiteral("<([A-Za-z_][\\w.-]*)></\\1>"));
    return QString(text).replace(empty, QStringLiteral("<\\1/>"));
}

double residentMiB(const char *field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

NetworkInfo benchNetwork()
{
    NetworkInfo network;
    network.name = QStringLiteral("bench0");
    network.ipAddress = QStringLiteral("198.18.0.1");
    network.subnetMask = QStringLiteral("255.254.0.0");
    return network;
}

// The console's reading of the map: every record built, none printed.
int processMap(const QString &fileName)
{
    ZvMapProcessor processor;
    int records = 0;
    QObject::connect(&processor, &ZvMapProcessor::publish, &processor, [&records](const QString &) { ++records; });
    return processor.processMap(fileName) ? records : -1;
}

// One operation in this fresh process: prints its peak RSS, the RSS it
// started from and its time.
int runPeak(const QString &operation, const QString &fileName)
{
    const double start = residentMiB("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    bool done = false;
    if (operation == QLatin1String("setContent")) {
        QDomDocument document;
        QFile file(fileName);
        done = file.open(QIODevice::ReadOnly) && document.setContent(&file, false);
    } else if (operation == QLatin1String("openMap")) {
        MapModel model;
        done = model.openMap(fileName, benchNetwork()) && model.getLights().size() == kLights;
    } else if (operation == QLatin1String("processMap")) {
        done = processMap(fileName) > 0;
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    std::printf("%.1f %.1f %.1f\n", residentMiB("VmHWM:"), start, ms);
    return done ? 0 : 1;
}

struct Peak
{
    std::vector<double> peak, start, ms;
};

// Each operation in a process of its own, runs times.
void measurePeaks(const QString &fileName, int runs)
{
    std::printf("each operation in its own process "
                "(peak RSS of the process; above = peak less the RSS at its start):\n");
    double setContentPeak = 0;
    for (const char *operation : kPeakOperations) {
        Peak figures;
        for (int run = 0; run < runs; ++run) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--peak"), QString::fromLatin1(operation), fileName});
            if (!child.waitForFinished(-1) || child.exitCode() != 0) {
                std::fprintf(stderr, "bench_mapfile: --peak %s failed\n", operation);
                std::exit(1);
            }
            const QList<QByteArray> values = child.readAllStandardOutput().trimmed().split(' ');
            figures.peak.push_back(values.value(0).toDouble());
            figures.start.push_back(values.value(1).toDouble());
            figures.ms.push_back(values.value(2).toDouble());
        }
        const auto [low, high] = std::minmax_element(figures.peak.begin(), figures.peak.end());
        const auto [fast, slow] = std::minmax_element(figures.ms.begin(), figures.ms.end());
        std::printf("  %-11s peak RSS %6.1f to %6.1f MiB (%6.1f above start)  %7.1f to %7.1f ms", operation, *low,
                    *high, *low - figures.start.front(), *fast, *slow);
        if (setContentPeak == 0)
            setContentPeak = *low;
        else
            std::printf("  peak / setContent's = %.2f (target <= 2)", *low / setContentPeak);
        std::printf("\n");
    }
}

struct Figures
{
    std::vector<double> save, load, parse, serialise, teardown, console;
    double saveRss = 0, loadRss = 0, parseRss = 0, serialiseRss = 0;
    ProgressCount saveProgress, loadProgress;
};

// The first run measures peak RSS (freed memory handed back before each
// operation); later runs keep the allocator warm and only time.
double timeMs(const std::function<void()> &work, double &rss, bool first)
{
    resetPeakRss(first);
    QElapsedTimer timer;
    timer.start();
    work();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (first)
        rss = peakRssMiB();
    return ms;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QByteArray allRuns(const std::vector<double> &values)
{
    QByteArray text;
    for (const double value : values)
        text += QByteArray::number(value, 'f', 0) + ' ';
    return text.trimmed();
}

void fail(const char *what)
{
    std::fprintf(stderr, "bench_mapfile: %s\n", what);
    std::exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    registerDeviceDescriptionResources();
    registerPropertyMapResources();
    if (argc == 4 && qstrcmp(argv[1], "--peak") == 0)
        return runPeak(QString::fromLatin1(argv[2]), QString::fromLocal8Bit(argv[3]));
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRuns;
    const QString fileName = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                      : QDir::temp().filePath(QStringLiteral("bench_mapfile.xml"));

    MapModel source;
    const Generated generated = build(source);
    Figures figures;
    ProgressCount saveProgress;
    countProgress(source, saveProgress);
    const NetworkInfo network = benchNetwork();

    for (int run = 0; run < runs; ++run) {
        saveProgress = ProgressCount();
        bool saved = false;
        figures.save.push_back(timeMs([&] { saved = source.saveMap(fileName, generated.supplyUids, generated.lightUids); },
                                      figures.saveRss, run == 0));
        if (!saved)
            fail("saveMap failed");
        figures.saveProgress = saveProgress;

        QDomDocument parsed;
        figures.parse.push_back(timeMs([&] {
            QFile file(fileName);
            if (!file.open(QIODevice::ReadOnly) || !parsed.setContent(&file, false))
                fail("setContent failed");
        }, figures.parseRss, run == 0));

        // A new document is a null node until it creates its first node.
        QDomDocument equivalent;
        QDomElement root = equivalent.createElement(parsed.documentElement().tagName());
        equivalent.appendChild(root);
        copyTree(equivalent, root, parsed.documentElement());
        // openMap frees its document before it returns; time the peer's too.
        QElapsedTimer teardown;
        teardown.start();
        parsed.clear();
        figures.teardown.push_back(double(teardown.nsecsElapsed()) / 1e6);
        QString text;
        figures.serialise.push_back(timeMs([&] { text = equivalent.toString(kIndent); }, figures.serialiseRss, run == 0));
        // Same text as the saved file, up to "<x></x>" written as "<x/>".
        QFile written(fileName);
        if (!written.open(QIODevice::ReadOnly)
            || collapseEmpty(QString::fromUtf8(written.readAll())) != collapseEmpty(text))
            fail("the equivalent tree does not serialise to the saved file");
        text.clear();
        equivalent.clear();

        MapModel target;
        ProgressCount loadProgress;
        countProgress(target, loadProgress);
        bool opened = false;
        figures.load.push_back(timeMs([&] { opened = target.openMap(fileName, network); }, figures.loadRss, run == 0));
        if (!opened || target.getLights().size() != kLights || target.getGroups().size() != kGroups
            || target.getDataSupplies().size() != kSupplies) {
            std::fprintf(stderr, "read %d supplies, %d lights, %d groups\n", int(target.getDataSupplies().size()),
                         int(target.getLights().size()), int(target.getGroups().size()));
            fail("openMap did not read the whole map");
        }
        figures.loadProgress = loadProgress;

        double unused = 0;
        int records = 0;
        figures.console.push_back(timeMs([&] { records = processMap(fileName); }, unused, false));
        if (records <= 0)
            fail("processMap published no record");
    }

    const double save = median(figures.save);
    const double load = median(figures.load);
    const double parse = median(figures.parse);
    const double serialise = median(figures.serialise);
    std::printf("map: %d supplies, %d lights x 8 properties, %d groups; %s, %.1f MiB\n", kSupplies, kLights, kGroups,
                qPrintable(fileName), double(QFileInfo(fileName).size()) / (1024.0 * 1024.0));
    std::printf("runs: %d (median ms; run 1 starts each operation with freed memory handed back)\n", runs);
    std::printf("saveMap            %9.1f ms  peak RSS %7.1f MiB  progress signals %d (%d started, %d updated, %d text)\n",
                save, figures.saveRss, figures.saveProgress.total(), figures.saveProgress.started,
                figures.saveProgress.updated, figures.saveProgress.text);
    std::printf("toString(1) peer   %9.1f ms  peak RSS %7.1f MiB  save / peer = %.2f (target <= 3)\n", serialise,
                figures.serialiseRss, save / serialise);
    std::printf("openMap (empty)    %9.1f ms  peak RSS %7.1f MiB  progress signals %d (%d started, %d updated, %d text)\n",
                load, figures.loadRss, figures.loadProgress.total(), figures.loadProgress.started,
                figures.loadProgress.updated, figures.loadProgress.text);
    std::printf("setContent peer    %9.1f ms  peak RSS %7.1f MiB  load / peer = %.2f (target <= 2.5)\n", parse,
                figures.parseRss, load / parse);
    const double console = median(figures.console);
    std::printf("processMap (console)%8.1f ms  console / peer = %.2f (target <= 2)\n", console, console / parse);
    const double teardown = median(figures.teardown);
    std::printf("peer document freed %9.1f ms  load / (peer + freeing) = %.2f\n", teardown, load / (parse + teardown));
    std::printf("every run (ms): save [%s] peer [%s]; load [%s] peer [%s]\n", allRuns(figures.save).constData(),
                allRuns(figures.serialise).constData(), allRuns(figures.load).constData(),
                allRuns(figures.parse).constData());
    std::printf("peak RSS: the whole process's high-water mark during the operation in run 1 (the generated model stays alive)\n");
    std::printf("progress target <= 102 per operation: save %s, load %s\n",
                figures.saveProgress.total() <= 102 ? "met" : "MISSED",
                figures.loadProgress.total() <= 102 ? "met" : "MISSED");
    measurePeaks(fileName, runs);
    return 0;
}

// bench_selection [runs]: the main window following the device tree's
// selection on the installation benchmark's map: 15,040 lights (80 supplies
// x 4 ports x 47 lights; two ports of RGB, one of Tonalock RGBW and one of
// 16-bit RGB per supply), in the real main window, the settings page
// current, the tree expanded. Measured, each as the median of `runs` (default
// 15; 5 for the select-all), from the mouse press to the window being idle
// again (the click, then every event it posted):
//   - a click on one fixture (two fixtures of different supplies, taken in
//     turn, so that every click changes the selection);
//   - a click on one supply (two supplies in turn);
//   - selecting all 15,040 fixtures in one action: a click on the first
//     fixture (not timed), then Shift+click on the last one, which selects
//     every row between them.
// The figures go with the machine's load: the machine may be shared.
//
// Run it inside the lab (the main window binds the keypad's UDP ports), on a
// Release build:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSOLVANE_BUILD_BENCH=ON -DSOLVANE_BUILD_TESTS=OFF
//   cmake --build build-bench -j3 --target bench_selection
//   sudo tests/lab/labrun.sh --nets 1 -- build-bench/bench/app/bench_selection [runs]
#include "datasupply.h"
#include "devicemanagementwidget.h"
#include "devicemodel.h"
#include "devicesortfilterproxymodel.h"
#include "deviceclock.h"
#include "light.h"
#include "mapmodel.h"
#include "mixedinstallation.h"
#include "solvane.h"
#include "splashscreen.h"
#include "startup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kSupplies = 80;
constexpr int kLightsPerPort = 47;
constexpr int kDefaultRuns = 15;
constexpr int kSelectAllRuns = 5;
const QString kNetwork = QStringLiteral("Offline mapping");

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

// The installation of the installation benchmark, on the "Offline mapping"
// entry (the supplies' network), announced through the map model's own
// signals as a map load does.
void buildInstallation(MapModel &model)
{
    quint64 uid = 1;
    for (int s = 0; s < kSupplies; ++s) {
        auto *supply = new DataSupply(ModelConstants::kModeVyrexUnicast);
        supply->setUid(MixedInstallation::kFirstSupplyUid + quint64(s));
        supply->setSerialNumber(MixedInstallation::kFirstSupplyUid + quint64(s));
        supply->setName(QStringLiteral("Supply %1").arg(s + 1));
        supply->setIpAddress(QHostAddress(QStringLiteral("172.31.250.%1").arg(s + 10)));
        supply->setNetworkName(kNetwork);
        supply->setVersion(2);
        supply->setPortCount(MixedInstallation::kPorts);
        model.addDataSupply(supply);
        for (int port = 0; port < MixedInstallation::kPorts; ++port) {
            for (int i = 0; i < kLightsPerPort; ++i, ++uid) {
                Light *light = MixedInstallation::makeLight(uid, supply, port, i);
                if (light->getSerialNumber() == 0)
                    light->setSerialNumber(0x00100000 + uid);
                light->setName(QStringLiteral("Light %1").arg(uid));
                model.addLight(light);
                supply->addLight(uid);
            }
        }
        supply->computePortSizes();
    }
}

class Bench
{
public:
    explicit Bench(Solvane &window)
        : m_window(window)
        , m_tree(window.devicePanel()->getTreeView())
    {
    }

    QModelIndex rowOf(quint64 uid) const
    {
        return m_window.devicePanel()->getProxyModel()->mapFromSource(
            m_window.devicePanel()->getDeviceModel()->findIndexById(uid));
    }

    // The time from pressing on `row` to the window being idle again.
    double click(const QModelIndex &row, Qt::KeyboardModifiers modifiers = {})
    {
        m_tree->scrollTo(row);
        QCoreApplication::processEvents();
        const QPoint at = m_tree->visualRect(row).center();
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, modifiers, at);
        QCoreApplication::processEvents();
        return double(timer.nsecsElapsed()) / 1e6;
    }

    // Clicks on the rows in turn, `runs` times; the median.
    double clicks(const QList<QModelIndex> &rows, int runs)
    {
        QList<double> times;
        for (int i = 0; i < runs; ++i)
            times << click(rows.at(i % rows.size()));
        return median(times);
    }

private:
    Solvane &m_window;
    QTreeView *m_tree;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fresh preferences that do not ask the start-up question.
    QTemporaryDir home;
    QDir().mkpath(home.filePath(QStringLiteral("config/Kestrune")));
    QFile conf(home.filePath(QStringLiteral("config/Kestrune/Solvane.conf")));
    if (conf.open(QIODevice::WriteOnly))
        conf.write("[startup_behavior]\nquery_startup_behavor=false\n");
    conf.close();
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());

    QApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : kDefaultRuns;
    SolvaneStartup started = startSolvane(app, DeviceClock::system());
    Solvane &window = *started.window;
    started.splash->killSplash();

    QElapsedTimer filling;
    filling.start();
    buildInstallation(*window.mapModel());
    window.devicePanel()->expandAll();
    QCoreApplication::processEvents();
    std::printf("installation: %d supplies, %lld lights, in the tree in %.0f ms\n", kSupplies,
                static_cast<long long>(window.mapModel()->getLights().size()), double(filling.elapsed()));

    Bench bench(window);
    const quint64 firstSupply = MixedInstallation::kFirstSupplyUid;
    const quint64 lights = quint64(kSupplies) * MixedInstallation::kPorts * kLightsPerPort;
    // Two fixtures and two supplies far apart; the first and the last
    // fixture of the installation as the tree shows it.
    const QList<QModelIndex> fixtures = {bench.rowOf(5), bench.rowOf(lights / 2 + 7)};
    const QList<QModelIndex> supplies = {bench.rowOf(firstSupply + 3), bench.rowOf(firstSupply + kSupplies / 2)};
    const QAbstractItemModel *proxy = window.devicePanel()->getTreeView()->model();
    QModelIndex network;
    for (int row = 0; row < proxy->rowCount(); ++row) {
        if (proxy->index(row, 0).data().toString() == kNetwork)
            network = proxy->index(row, 0);
    }
    const auto lastChild = [proxy](const QModelIndex &parent) {
        return proxy->index(proxy->rowCount(parent) - 1, 0, parent);
    };
    const QModelIndex firstFixture = proxy->index(0, 0, proxy->index(0, 0, proxy->index(0, 0, network)));
    const QModelIndex lastFixture = lastChild(lastChild(lastChild(network)));
    for (const QModelIndex &row : {fixtures.first(), fixtures.last(), supplies.first(), supplies.last(), firstFixture,
                                   lastFixture}) {
        if (!row.isValid()) {
            std::fprintf(stderr, "a row of the installation is missing from the tree\n");
            return 2;
        }
    }

    // One click each first, so that every page has built what it builds
    // once.
    bench.click(fixtures.first());
    bench.click(supplies.first());
    const QString loadBefore = loadAverage();
    const double fixture = bench.clicks(fixtures, runs);
    const double supply = bench.clicks(supplies, runs);
    QList<double> all;
    qsizetype selected = 0;
    for (int i = 0; i < std::min(runs, kSelectAllRuns); ++i) {
        bench.click(firstFixture);
        all << bench.click(lastFixture, Qt::ShiftModifier);
        selected = window.selectedLights().size();
    }
    std::printf("load average before: %s, after: %s\n", qPrintable(loadBefore), qPrintable(loadAverage()));
    std::printf("click on one fixture:            %8.2f ms (median of %d)\n", fixture, runs);
    std::printf("click on one supply:             %8.2f ms (median of %d)\n", supply, runs);
    std::printf("select all fixtures (%lld):    %8.2f ms (median of %lld)\n", static_cast<long long>(selected),
                median(all), static_cast<long long>(all.size()));
    started.window.reset();
    started.splash.reset();
    return selected == qsizetype(lights) ? 0 : 1;
}

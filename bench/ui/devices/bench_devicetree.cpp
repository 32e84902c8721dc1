// The device tree on a large installation, side by side in one run with the
// plain Qt pieces it stands for: QSortFilterProxyModel over a
// QStandardItemModel of the same shape and texts.
//
//   20 supplies x 4 ports x 188 fixtures = 15,040 lights, announced through
//   the map model's own signals (newDataSupply, newLight).
//
// Measured (median of several runs each, milliseconds, and the ratio to the
// baseline):
//   - filling the tree;
//   - a two-character search to the final result count, without a view and
//     with an expanded 376-px QTreeView;
//   - sorting fixtures by DMX address, without and with the view;
//   - one updatedLightProperty at 1,504 and at 15,040 lights (the ratio of
//     the two shows whether a change costs more on a bigger tree);
//   - painting one 20-row viewport, against the same view painted by
//     QStyledItemDelegate.
//
//   cmake -B build-bench -G Ninja -DSOLVANE_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench -j2 --target bench_devicetree
//   ./build-bench/bench/ui/devices/bench_devicetree
#include "../../benchsupport.h"

#include "deviceitem.h"
#include "devicemodel.h"
#include "deviceresultcounter.h"
#include "devicesortfilterproxymodel.h"
#include "devicetreeviewdelegate.h"

#include "datasupply.h"
#include "dictionaryresources.h"
#include "light.h"
#include "mapmodel.h"
#include "modelconstants.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kSupplies = 20;
constexpr int kSmallSupplies = 2;
constexpr int kPorts = 4;
constexpr int kFixturesPerPort = 188;
constexpr int kRuns = 5;
constexpr int kViewRuns = 3;
constexpr int kPaintRuns = 200;
constexpr int kViewWidth = 376;
constexpr int kViewportRows = 20;
constexpr int kPropertyRounds = 9;
constexpr quint64 kFirstSupplyUid = 0x120000;
constexpr quint64 kFirstLightUid = 100000;
const QString kNetwork = QStringLiteral("eth0");
const QString kSearch = QStringLiteral("co");

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

double milliseconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    return bench::percentile(std::move(values), 0.5);
}

QString fixtureName(int n)
{
    static const QStringList kinds{QStringLiteral("Cove"), QStringLiteral("Wash"), QStringLiteral("Beam")};
    return kinds.at(n % kinds.size()) + QLatin1Char(' ') + QString::number(n);
}

// The installation, in a map model that nothing listens to yet.
struct Installation
{
    MapModel map;
    QList<quint64> supplies;
    QList<quint64> lights;

    explicit Installation(int supplyCount)
    {
        int n = 0;
        for (int s = 0; s < supplyCount; ++s) {
            auto *supply = new DataSupply(ModelConstants::kModeVyrexUnicast);
            const quint64 uid = kFirstSupplyUid + quint64(s);
            supply->setUid(uid);
            supply->setSerialNumber(uid);
            supply->setNetworkName(kNetwork);
            supply->setInterfaceAddress(QStringLiteral("10.0.0.1"));
            supply->setName(QStringLiteral("Orvane Max 3 #%1").arg(s));
            supply->setIpAddress(QHostAddress(QStringLiteral("10.0.%1.%2").arg(s / 200).arg(s % 200 + 2)));
            map.loadDataSupply(supply);
            supplies << uid;
            for (int p = 0; p < kPorts; ++p) {
                for (int f = 0; f < kFixturesPerPort; ++f, ++n) {
                    auto *light = new Light();
                    const quint64 lid = kFirstLightUid + quint64(n);
                    light->setUid(lid);
                    light->setDataSupplyUid(uid);
                    light->setPortNumber(quint8(p));
                    light->setChannel((f * 7919) % 510);
                    light->setSerialNumber(0x00300000 + quint64(n));
                    light->setName(fixtureName(n));
                    map.loadLight(light);
                    lights << lid;
                }
            }
        }
    }

    // The signals a discovery of the whole installation gives.
    void announce()
    {
        for (quint64 uid : std::as_const(supplies))
            Q_EMIT map.newDataSupply(uid);
        for (quint64 uid : std::as_const(lights))
            Q_EMIT map.newLight(uid);
    }
};

// The same tree as plain Qt items: network / supply / port / fixture with
// the same display texts and the roles the search and sort read.
std::unique_ptr<QStandardItemModel> buildStandardModel(Installation &installation)
{
    auto model = std::make_unique<QStandardItemModel>();
    auto *network = new QStandardItem(kNetwork);
    network->setData(QStringLiteral("10.0.0.1"), IpAddressRole);
    model->appendRow(network);
    QHash<quint64, QList<QStandardItem *>> ports;
    for (quint64 uid : std::as_const(installation.supplies)) {
        DataSupply *supply = installation.map.getDataSupply(uid);
        auto *row = new QStandardItem(supply->getName());
        row->setData(supply->getIpAddress(), IpAddressRole);
        row->setData(supply->getSerialNumberText(), SerialNumberRole);
        for (int p = 0; p < kPorts; ++p) {
            auto *port = new QStandardItem(DeviceModel::kPortName.arg(p + 1));
            row->appendRow(port);
            ports[uid] << port;
        }
        network->appendRow(row);
    }
    for (quint64 lid : std::as_const(installation.lights)) {
        Light *light = installation.map.getLight(lid);
        auto *row = new QStandardItem(light->getName());
        row->setData(light->getSerialNumberText(), SerialNumberRole);
        row->setData(light->getChannel() + 1, DmxAddressRole);
        ports[light->getDataSupplyUid()].at(light->getPortNumber())->appendRow(row);
    }
    return model;
}

// Rows of a proxy whose own display text, serial or address the expression
// finds: the count the panel shows.
int countMatches(const QSortFilterProxyModel &proxy, const QModelIndex &parent, const QRegularExpression &re)
{
    int count = 0;
    for (int row = 0; row < proxy.rowCount(parent); ++row) {
        const QModelIndex index = proxy.index(row, 0, parent);
        for (int role : {int(Qt::DisplayRole), int(SerialNumberRole), int(IpAddressRole)}) {
            if (re.match(index.data(role).toString()).hasMatch()) {
                ++count;
                break;
            }
        }
        count += countMatches(proxy, index, re);
    }
    return count;
}

// Reads every row's place, as a view scrolled through the whole tree would:
// a proxy sorts the rows below a parent only when they are first asked for.
int readAll(const QAbstractItemModel &model, const QModelIndex &parent)
{
    int rows = model.rowCount(parent);
    for (int row = 0; row < model.rowCount(parent); ++row)
        rows += readAll(model, model.index(row, 0, parent));
    return rows;
}

QRegularExpression searchExpression(const QString &text)
{
    return QRegularExpression(text, QRegularExpression::CaseInsensitiveOption);
}

// The device tree as the panel builds it.
struct DeviceTree
{
    DeviceModel model;
    DeviceSortFilterProxyModel proxy;
    DeviceResultCounter counter{&proxy};

    DeviceTree()
    {
        proxy.setRecursiveFilteringEnabled(true);
        proxy.setDynamicSortFilter(true);
        proxy.setSourceModel(&model);
        proxy.setKindSortRole(2, IpAddressRole);
        proxy.setKindSortRole(4, DmxAddressRole);
    }
};

struct PlainTree
{
    std::unique_ptr<QStandardItemModel> model;
    QSortFilterProxyModel proxy;

    explicit PlainTree(Installation &installation)
        : model(buildStandardModel(installation))
    {
        proxy.setRecursiveFilteringEnabled(true);
        proxy.setDynamicSortFilter(true);
        proxy.setSourceModel(model.get());
        proxy.setSortRole(DmxAddressRole);
        proxy.sort(0);
    }
};

void newView(QTreeView &view, QAbstractItemModel *model, QAbstractItemDelegate *delegate)
{
    view.setIndentation(0);
    view.setHeaderHidden(true);
    if (delegate)
        view.setItemDelegate(delegate);
    view.setModel(model);
    view.resize(kViewWidth, 900);
    view.show();
    view.expandAll();
    view.visualRect(model->index(0, 0));
}

// Lays the view out and returns the first row's place (forces the layout
// the view would do before its next paint).
void settle(QTreeView *view)
{
    QCoreApplication::processEvents();
    if (view)
        view->visualRect(view->model()->index(0, 0));
}

void report(const char *name, double mine, double base, double limit)
{
    const double ratio = base > 0 ? mine / base : 0;
    std::printf("%-44s %10.2f %10.2f %7.2f  (limit %.1f) %s\n", name, mine, base, ratio, limit,
                ratio <= limit ? "ok" : "OVER");
}

// ------------------------------------------------------------------ measures

void measureFill(Installation &installation)
{
    std::vector<double> mine;
    std::vector<double> base;
    for (int run = 0; run < kRuns; ++run) {
        DeviceModel model;
        model.setMapModel(&installation.map);
        mine.push_back(milliseconds([&] { installation.announce(); }));
        base.push_back(milliseconds([&] { buildStandardModel(installation); }));
    }
    report("fill (model only)", median(mine), median(base), 3.0);
    mine.clear();
    base.clear();
    for (int run = 0; run < kViewRuns; ++run) {
        DeviceTree tree;
        tree.model.setMapModel(&installation.map);
        mine.push_back(milliseconds([&] {
            installation.announce();
            settle(nullptr);
        }));
        base.push_back(milliseconds([&] { PlainTree plain(installation); }));
    }
    report("fill (with proxy and counter)", median(mine), median(base), 3.0);
}

// Both trees over the whole installation, each with its expanded 376-px
// view when asked for.
struct SideBySide
{
    DeviceTree tree;
    std::unique_ptr<PlainTree> plain;
    QTreeView mineView;
    QTreeView baseView;
    bool withView;

    SideBySide(Installation &installation, bool views)
        : withView(views)
    {
        tree.model.setMapModel(&installation.map);
        installation.announce();
        plain = std::make_unique<PlainTree>(installation);
        if (withView) {
            newView(mineView, &tree.proxy, new DeviceTreeViewDelegate(&mineView));
            newView(baseView, &plain->proxy, nullptr);
        }
    }

    QTreeView *mine() { return withView ? &mineView : nullptr; }
    QTreeView *base() { return withView ? &baseView : nullptr; }
    void settleBoth()
    {
        settle(mine());
        settle(base());
    }
};

void measureSearch(Installation &installation, bool withView)
{
    SideBySide trees(installation, withView);
    std::vector<double> mine;
    std::vector<double> base;
    int mineCount = 0;
    int baseCount = 0;
    for (int run = 0; run < (withView ? kViewRuns : kRuns); ++run) {
        trees.tree.proxy.setFilterRegularExpression(QRegularExpression());
        trees.plain->proxy.setFilterRegularExpression(QRegularExpression());
        if (withView) {
            trees.mineView.expandAll();
            trees.baseView.expandAll();
        }
        trees.settleBoth();
        mine.push_back(milliseconds([&] {
            trees.tree.proxy.setFilterRegularExpression(searchExpression(kSearch));
            settle(trees.mine());
            mineCount = trees.tree.counter.resultCount();
        }));
        base.push_back(milliseconds([&] {
            trees.plain->proxy.setFilterRegularExpression(searchExpression(kSearch));
            settle(trees.base());
            baseCount = countMatches(trees.plain->proxy, {}, searchExpression(kSearch));
        }));
    }
    std::printf("  (results: %d, baseline %d)\n", mineCount, baseCount);
    report(withView ? "search \"co\" to count, expanded view" : "search \"co\" to count, no view", median(mine),
           median(base), 1.5);
}

void measureSort(Installation &installation, bool withView)
{
    SideBySide trees(installation, withView);
    std::vector<double> mine;
    std::vector<double> base;
    for (int run = 0; run < kRuns; ++run) {
        trees.tree.proxy.setKindSortRole(4, 0);
        trees.plain->proxy.setSortRole(Qt::DisplayRole);
        trees.settleBoth();
        readAll(trees.tree.proxy, {});
        readAll(trees.plain->proxy, {});
        mine.push_back(milliseconds([&] {
            trees.tree.proxy.setKindSortRole(4, DmxAddressRole);
            settle(trees.mine());
            readAll(trees.tree.proxy, {});
        }));
        base.push_back(milliseconds([&] {
            trees.plain->proxy.setSortRole(DmxAddressRole);
            settle(trees.base());
            readAll(trees.plain->proxy, {});
        }));
    }
    report(withView ? "sort by DMX, expanded view" : "sort by DMX, no view", median(mine), median(base), 1.5);
}

// Microseconds per updatedLightProperty: one round over every light of the
// installation, each with a new DMX address.
double propertyRound(Installation &installation, int round)
{
    const QString name = QStringLiteral("DMX Address");
    const double ms = milliseconds([&] {
        int n = round;
        for (quint64 uid : std::as_const(installation.lights))
            Q_EMIT installation.map.updatedLightProperty(uid, name, QString::number(++n % 512 + 1));
    });
    return ms * 1000.0 / double(installation.lights.size());
}

void measureProperty(Installation &large)
{
    Installation small(kSmallSupplies);
    DeviceTree smallTree;
    smallTree.model.setMapModel(&small.map);
    small.announce();
    DeviceTree largeTree;
    largeTree.model.setMapModel(&large.map);
    large.announce();
    settle(nullptr);
    // Rounds alternate between the two trees, so a change of the machine's
    // load falls on both.
    std::vector<double> smallCost;
    std::vector<double> largeCost;
    for (int round = 0; round < kPropertyRounds; ++round) {
        smallCost.push_back(propertyRound(small, round));
        largeCost.push_back(propertyRound(large, round));
    }
    std::printf("updatedLightProperty: %.2f us at %lld lights, %.2f us at %lld lights\n", median(smallCost),
                qlonglong(small.lights.size()), median(largeCost), qlonglong(large.lights.size()));
    report("updatedLightProperty, 15,040 vs 1,504 (us)", median(largeCost), median(smallCost), 1.5);
}

double paintCost(QTreeView &view, int rowHeight)
{
    view.resize(kViewWidth, kViewportRows * rowHeight + 2 * view.frameWidth());
    settle(&view);
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times;
    for (int run = 0; run < kPaintRuns; ++run) {
        times.push_back(milliseconds([&] {
            QPainter painter(&image);
            view.viewport()->render(&painter);
        }));
    }
    return median(times);
}

void measurePaint(Installation &installation)
{
    DeviceTree tree;
    tree.model.setMapModel(&installation.map);
    installation.announce();
    QTreeView mineView;
    newView(mineView, &tree.proxy, new DeviceTreeViewDelegate(&mineView));
    const double mine = paintCost(mineView, DeviceTreeViewDelegate::kRowHeight);
    QTreeView baseView;
    newView(baseView, &tree.proxy, new QStyledItemDelegate(&baseView));
    const double base = paintCost(baseView, baseView.sizeHintForRow(0));
    report("paint one 20-row viewport", mine, base, 3.0);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerDeviceDescriptionResources();
    registerPropertyMapResources();
    QLoggingCategory::setFilterRules(QStringLiteral("solvane.ui.devices.info=false"));
    std::printf("load average at start: %s\n", qPrintable(loadAverage()));
    Installation installation(kSupplies);
    std::printf("%lld lights in %lld supplies\n", qlonglong(installation.lights.size()),
                qlonglong(installation.supplies.size()));
    std::printf("%-44s %10s %10s %7s\n", "measure", "tree ms", "Qt ms", "ratio");
    measureFill(installation);
    measureSearch(installation, false);
    measureSearch(installation, true);
    measureSort(installation, false);
    measureSort(installation, true);
    measureProperty(installation);
    measurePaint(installation);
    std::printf("load average at end: %s\n", qPrintable(loadAverage()));
    return 0;
}

// Measures the light simulation's recolouring: 10,000 lights of one supply
// shown as marks in the simulation window, the recolouring frame (every
// fifth call of updateLights) timed beside setBrush on 10,000 plain
// QGraphicsEllipseItems of the same size and places, in a view of the same
// size. Between rounds the lights get the other of two colour sets, so every
// brush really changes; painting the lights and repainting the scenes stay
// outside the timing. The two sides run in alternate rounds, so a change in
// the machine's load falls on both.
// Run: QT_QPA_PLATFORM=offscreen ./build-bench/bench/ui/bench_lightsim
#include "benchsupport.h"
#include "datasupply.h"
#include "light.h"
#include "lightsim.h"
#include "mapmodel.h"
#include "modelconstants.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QGraphicsView>

#include <cstdio>
#include <vector>

namespace {

constexpr int kLights = 10000;
constexpr int kPerRow = 100;
constexpr double kSpacing = 12.0;
constexpr int kRounds = 200;
constexpr int kWarmUpRounds = 10;
constexpr quint64 kSupplyUid = 0x00120001;
constexpr quint64 kFirstLightUid = 0x00400000;
constexpr double kMarkSize = 10.0;
constexpr double kMarkOffset = 10.0;
constexpr QSize kViewSize{302, 308};
constexpr int kOtherSetShift = 97;

QColor colourOf(int index, int round)
{
    const int shift = round % 2 == 0 ? 0 : kOtherSetShift;
    return QColor((index * 7 + shift) % 256, (index * 13 + shift) % 256, (index * 29 + shift) % 256);
}

QPointF placeOf(int index)
{
    return QPointF((index % kPerRow) * kSpacing, (index / kPerRow) * kSpacing);
}

void buildInstallation(MapModel &model)
{
    auto *supply = new DataSupply(ModelConstants::kModeVyrexUnicast);
    supply->setUid(kSupplyUid);
    supply->setSerialNumber(kSupplyUid);
    model.addDataSupply(supply);
    for (int i = 0; i < kLights; ++i) {
        auto *light = new Light();
        const quint64 uid = kFirstLightUid + quint64(i);
        light->setUid(uid);
        light->setSerialNumber(uid);
        light->setDataSupplyUid(kSupplyUid);
        LightPosition position;
        position.x = placeOf(i).x();
        position.y = placeOf(i).y();
        light->setPosition(position);
        model.addLight(light);
        supply->addLight(uid);
    }
}

void paintLights(MapModel &model, int round)
{
    for (int i = 0; i < kLights; ++i) {
        Light *light = model.getLight(kFirstLightUid + quint64(i));
        light->resetFrame();
        light->mixDisplayColor(colourOf(i, round), 1);
    }
}

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The simulation window's side: one round is the four counting frames and
// the recolouring frame.
struct SimulationSide
{
    MapModel &model;
    LightSim sim;
    std::vector<double> recolourMs;
    std::vector<double> countingMs;

    explicit SimulationSide(MapModel &m)
        : model(m)
        , sim(&m, nullptr, QStringLiteral("Light Simulation"), false)
    {
        sim.setAttribute(Qt::WA_DeleteOnClose, false);
        sim.handleSelectedDevicesChanged({}, {{kSupplyUid, -1}}, {});
        sim.show();
    }

    void round(int number, bool record)
    {
        paintLights(model, number);
        sim.setRefreshCount(LightSim::kRefreshCount); // count afresh
        QElapsedTimer timer;
        timer.start();
        for (int call = 0; call < LightSim::kRefreshCount; ++call)
            sim.updateLights();
        const double counting = elapsedMs(timer);
        timer.start();
        sim.updateLights();
        const double recolour = elapsedMs(timer);
        QApplication::processEvents();
        if (record) {
            recolourMs.push_back(recolour);
            countingMs.push_back(counting);
        }
    }
};

// The plain side: setBrush on ellipse items from a table of colours.
struct PlainSide
{
    QGraphicsScene scene;
    QGraphicsView view{&scene};
    std::vector<QGraphicsEllipseItem *> items;
    std::vector<QColor> colours = std::vector<QColor>(kLights);
    std::vector<double> ms;

    PlainSide()
    {
        for (int i = 0; i < kLights; ++i) {
            auto *item = scene.addEllipse(0, 0, kMarkSize, kMarkSize, QPen(Qt::black), QBrush(Qt::black));
            item->setPos(placeOf(i) + QPointF(kMarkOffset, kMarkOffset));
            items.push_back(item);
        }
        view.resize(kViewSize);
        view.show();
    }

    void round(int number, bool record)
    {
        for (int i = 0; i < kLights; ++i)
            colours[size_t(i)] = colourOf(i, number);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kLights; ++i)
            items[size_t(i)]->setBrush(QBrush(colours[size_t(i)], Qt::SolidPattern));
        const double spent = elapsedMs(timer);
        QApplication::processEvents();
        if (record)
            ms.push_back(spent);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    MapModel model;
    buildInstallation(model);
    PlainSide plain;
    SimulationSide simulation(model);
    QApplication::processEvents();
    for (int round = 0; round < kRounds + kWarmUpRounds; ++round) {
        const bool record = round >= kWarmUpRounds;
        simulation.round(round, record);
        plain.round(round, record);
    }
    const double simMedian = bench::percentile(simulation.recolourMs, 0.5);
    const double plainMedian = bench::percentile(plain.ms, 0.5);
    std::printf("lights: %d, rounds: %d (alternating)\n", kLights, kRounds);
    std::printf("simulation recolouring frame: median %.3f ms, p90 %.3f ms\n", simMedian,
                bench::percentile(simulation.recolourMs, 0.9));
    std::printf("simulation, the four counting frames before it together: median %.4f ms\n",
                bench::percentile(simulation.countingMs, 0.5));
    std::printf("plain setBrush on %d ellipses: median %.3f ms, p90 %.3f ms\n", kLights, plainMedian,
                bench::percentile(plain.ms, 0.9));
    std::printf("ratio simulation / plain (medians): %.2f (goal at most 2.00)\n",
                plainMedian > 0 ? simMedian / plainMedian : 0.0);
    return 0;
}

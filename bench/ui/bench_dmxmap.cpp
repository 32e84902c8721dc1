// Measures the DMX map of the channel test page: rendering the test-mode
// scene (512 cells, 100 typed values, two overlapping fixtures) into a
// 1002 x 2601 image at zoom 1.0 and 2.0 beside a plain QGraphicsScene of 512
// rectangles and number texts of the same geometry, building the 512-byte
// frame, and a reflow of 512 grid cells plus 500 fixture cells.
// Run: QT_QPA_PLATFORM=offscreen ./build-bench/bench/ui/bench_dmxmap
#include "benchsupport.h"
#include "dmxmapchannel.h"
#include "dmxmapfixture.h"
#include "dmxmapscene.h"
#include "dmxmapview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QPainter>

#include <array>
#include <cstdio>

namespace {

constexpr int kRenderRounds = 20;
constexpr int kFrameRounds = 20000;
constexpr int kReflowRounds = 50;
// The plain scene's geometry sets these sizes: at scale 1.0 its cells are 100 x 50 with 10 per
// row, so 512 cells fill 52 rows, or 2600 pixels down; at 2.0 only the top-left part of the scene
// falls inside the image.
constexpr QSize kImage{1002, 2601};
constexpr int kViewportWidth = 1000;

// Returns the mean milliseconds per render, fill included; source and target rectangles are equal,
// so scene units map one to one onto pixels.
double renderMs(QGraphicsScene &scene)
{
    QImage image(kImage, QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kRenderRounds; ++i) {
        image.fill(Qt::white);
        // The painter lives inside the loop, so it ends before the next round's fill.
        QPainter painter(&image);
        scene.render(&painter, QRectF(image.rect()), QRectF(image.rect()));
    }
    return double(timer.nsecsElapsed()) / 1e6 / kRenderRounds;
}

// Lays out the reference cells as many per row as fit in the viewport width; at s = 1.0, cell 511
// lands at (100, 2550).
void plainScene(QGraphicsScene &scene, double s)
{
    const int cw = int(100 * s);
    const int ch = int(50 * s);
    // Keeps at least one cell per row once a cell grows wider than the viewport.
    const int perRow = std::max(1, kViewportWidth / cw);
    QFont font;
    font.setPointSize(int(9 * s));
    for (int c = 0; c < 512; ++c) {
        const QPointF at(cw * (c % perRow), ch * (c / perRow));
        scene.addRect(QRectF(at, QSizeF(100 * s, 50 * s)), QPen(QColor(216, 216, 217)), Qt::white);
        QGraphicsSimpleTextItem *text = scene.addSimpleText(QString::number(c + 1), font);
        text->setPos(at + QPointF(2 * s, 2 * s));
    }
}

// Gives every fifth grid cell (0, 5, …, 495) a user value equal to its turn, 0 to 99, then adds
// both fixtures' cells; the fixtures belong to `owner`.
void fillTestScene(DmxMapScene &scene, QObject &owner)
{
    scene.buildGrid(1);
    scene.handleBrightnessChanged(1.0);
    scene.setAllChannelsSelected(true);
    for (int c = 0; c < 100; ++c) {
        DmxMapChannel *cell = scene.gridCell(c * 5);
        cell->setHasUserValue(true);
        cell->setUserValue(c);
        cell->refreshValue();
    }
    auto *a = new DmxMapFixture(&owner, QStringLiteral("Cove"), 1, 0x300001, 4, 20);
    auto *b = new DmxMapFixture(&owner, QStringLiteral("Wash"), 2, 0x300002, 4, 22);
    for (DmxMapFixture *f : {a, b}) {
        for (DmxMapChannel *cell : f->cells())
            scene.addChannel(cell);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QObject owner;
    DmxMapScene scene(true);
    DmxMapView view;
    view.setFrameShape(QFrame::NoFrame);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setScene(&scene);
    view.resize(kViewportWidth + 2, 600);
    view.show();
    // Lets showing the view take effect before the scene is filled.
    QApplication::processEvents();
    fillTestScene(scene, owner);

    for (const double s : {1.0, 2.0}) {
        scene.setScale(s);
        const double map = renderMs(scene);
        // Built afresh for each scale, so its cells match that scale.
        QGraphicsScene plain;
        plainScene(plain, s);
        const double reference = renderMs(plain);
        std::printf("render at %.1f: map %.2f ms, plain scene %.2f ms, ratio %.2f (target <= 3)\n", s, map,
                    reference, map / reference);
    }
    // fillFrame is then timed at the base scale.
    scene.setScale(1.0);

    // One byte per cell; the printed figure is the mean of 20,000 fills.
    std::array<uchar, 512> frame{};
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kFrameRounds; ++i)
        scene.fillFrame(frame.data());
    std::printf("fillFrame: %.4f ms (target < 0.1)\n", double(timer.nsecsElapsed()) / 1e6 / kFrameRounds);

    DmxMapScene address(false);
    DmxMapView addressView;
    addressView.setScene(&address);
    addressView.resize(kViewportWidth + 2, 600);
    address.buildGrid(1);
    for (int i = 0; i < 100; ++i) {
        // Starts run 0, 5, …, 495, all below 508, so the modulo never wraps here and 100 fixtures
        // give 500 cells.
        auto *f = new DmxMapFixture(&owner, QStringLiteral("F%1").arg(i), quint64(100 + i), 0x300100 + quint64(i), 5,
                                    (i * 5) % 508);
        for (DmxMapChannel *cell : f->cells())
            address.addChannel(cell);
    }
    addressView.show();
    qint64 reflowNs = 0;
    for (int i = 0; i < kReflowRounds; ++i) {
        // Every round a new width, so every cell really moves.
        addressView.resize(i % 2 ? 602 : kViewportWidth + 2, 600);
        QApplication::processEvents();
        // Restarted after processEvents, so only reflowAllItems is counted and not the view's own
        // handling of the resize.
        timer.restart();
        address.reflowAllItems();
        reflowNs += timer.nsecsElapsed();
    }
    std::printf("reflow of 512 + 500 cells: %.2f ms (target < 20)\n", double(reflowNs) / 1e6 / kReflowRounds);
    return 0;
}

// Resizing the White page's black-body curve (the prepared diagram scaled
// smoothly to the new size, then painted with overlay and marker) beside a
// smooth QImage::scaled of the 1600 x 1206 diagram to the same size alone.
// Goal: the resize at most 1.5x the plain scaling.
//
//   cmake -B build-bench -G Ninja -DSOLVANE_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench -j2 --target bench_blackbodycurve
//   QT_QPA_PLATFORM=offscreen ./build-bench/bench/colorpicker/bench_blackbodycurve

#include "benchsupport.h"
#include "blackbodycurvewidget.h"
#include "chromaticityrenderer.h"
#include "pickerimages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 20;
constexpr double kGoal = 1.5;
const QList<QSize> kSizes = {{300, 226}, {480, 362}, {640, 482}, {800, 603}, {1000, 754}, {1200, 904}};

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readLine()).section(QLatin1Char(' '), 0, 2);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    registerPickerImageResources();
    ZVColorPickerLib::BlackBodyCurveWidget widget;
    widget.resize(kSizes.first());
    widget.show();
    const QImage &diagram = widget.diagram();

    std::vector<double> resizeMs;
    std::vector<double> scaleMs;
    QElapsedTimer timer;
    for (int round = 0; round < kRounds; ++round) {
        for (const QSize &size : kSizes) {
            timer.start();
            widget.resize(size);
            widget.repaint();
            resizeMs.push_back(timer.nsecsElapsed() / 1e6);
            timer.start();
            const QImage scaled = diagram.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            scaleMs.push_back(timer.nsecsElapsed() / 1e6);
            if (scaled.isNull())
                return 1;
        }
    }
    double resizeTotal = 0;
    double scaleTotal = 0;
    for (double ms : resizeMs)
        resizeTotal += ms;
    for (double ms : scaleMs)
        scaleTotal += ms;
    const double ratio = resizeTotal / scaleTotal;
    const double medianRatio = bench::percentile(resizeMs, 0.5) / bench::percentile(scaleMs, 0.5);
    std::printf("black-body curve resize: %d resizes over %lld sizes, load average %s\n", int(resizeMs.size()),
                qsizetype(kSizes.size()), qPrintable(loadAverage()));
    std::printf("  resize + paint: median %.2f ms, p90 %.2f ms\n", bench::percentile(resizeMs, 0.5),
                bench::percentile(resizeMs, 0.9));
    std::printf("  QImage::scaled: median %.2f ms, p90 %.2f ms\n", bench::percentile(scaleMs, 0.5),
                bench::percentile(scaleMs, 0.9));
    std::printf("  ratio of the totals %.2f, of the medians %.2f (goal at most %.1f): %s\n", ratio, medianRatio,
                kGoal, ratio <= kGoal ? "met" : "NOT met");
    return 0;
}

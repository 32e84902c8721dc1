#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>

#include <array>

// Colour temperature (CCT) and tint of white light, by a table of
// isotemperature segments in the CIE 1976 u'v' plane, plus the small plane
// geometry and diagram pixel mappings built on it. Tint 0 lies on the
// black-body locus and +-32767 on the table's full-tint line; positive tints
// lie away from the row's tint centre (towards green).

namespace Cct {
constexpr int kMinimumCct = 1900;
constexpr int kMaximumCct = 11000;
constexpr int kMinimumTint = -32767;
constexpr int kMaximumTint = 32767;
}

struct IsotemperatureRow
{
    int low;           // K
    int high;          // K
    int step;          // K
    QPointF locusLow;  // u'v' of the black-body locus at `low`
    QPointF locusHigh;
    QPointF tintLow;   // u'v' of the full-tint line at `low`
    QPointF tintHigh;
    QPointF centre;    // the row's tint centre
};

// The 22 rows between 1900 K and 12500 K.
struct IsotemperatureTable
{
    static constexpr int kRows = 22;
    static const std::array<IsotemperatureRow, kRows> &rows();
    static const IsotemperatureRow &row(int index);
};

QPointF xyToUv(double x, double y);
QPointF uvToXy(const QPointF &uv);

bool cctTintFromXy(double x, double y, int *cct, int *tint);
void cctTintFromUv(double u, double v, int *cct, int *tint);
bool uvFromCctTint(int cct, int tint, double *u, double *v);
bool xyFromCctTint(int cct, int tint, double *x, double *y);
bool xyFromCct(int cct, double *x, double *y);
void applyTint(int row, int tint, QPointF *point);
double isotemperatureFraction(const QPointF &point, int row);
double uvDistance(double x1, double y1, double x2, double y2);
double pointDistance(const QPointF &a, const QPointF &b);
bool linesIntersect(const QPointF &a1, const QPointF &a2, const QPointF &b1, const QPointF &b2,
                    QPointF *crossing);
double closestPointOnSegment(const QPointF &start, const QPointF &end, const QPointF &point,
                             QPointF *nearest);
QPoint mapXyToPixel(double x, double y, const QRectF &view, const QRect &pixels);
QPointF mapPixelToXy(const QPoint &pixel, const QRectF &view, const QRect &pixels);
QPoint mapCctToPixel(int cct, const QRectF &view, const QRect &pixels);
QPoint mapCctTintToPixel(int cct, int tint, const QRectF &view, const QRect &pixels);
QPoint mapCctTintToPixelUnclamped(int cct, int tint, const QRectF &view, const QRect &pixels);

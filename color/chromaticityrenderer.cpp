/*
 * Builds and serves a chromaticity diagram for white light. Construction runs on a pool thread. It
 * fills a tint-limit table, crops a picture of the gamut to the view rectangle, and paints a CCT
 * gradient bar. It then paints two images with coloured strips along the black-body locus, a
 * saturated one for display and a pale one for lookup, and traces a polygon around the reachable
 * CCT/tint region in xy and in pixels. After that, the mapping methods convert between CCT/tint,
 * xy and pixels, and the gamut methods clamp colours into the polygon. The display methods turn
 * white colours into screen colours by sampling the lookup image, with a two-generation cache used
 * only on the application thread.
 */
#include "chromaticityrenderer.h"

#include "cctmath.h"
#include "colorconstants.h"
#include "colorlog.h"

#include <QCoreApplication>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// Q_INIT_RESOURCE cannot be expanded inside a namespace, so the call sits in a global static
// function.
static void initGamutResources()
{
    Q_INIT_RESOURCE(rgbgamut);
}

void registerGamutResources()
{
    initGamutResources();
}

namespace {

// View rectangle in xy: x from 0.235 to 0.54, y from 0.475 down to 0.245.
constexpr int kImageWidth = 1600;
constexpr double kViewLeft = 0.235;
constexpr double kViewTop = 0.475;
constexpr double kViewWidth = 0.305;
constexpr double kViewHeight = 0.23;

// Qt resource path of the diagram picture.
constexpr char kGamutPicture[] = ":/RGBGamut.png";
// The view rectangle inside the picture (x 0.1..0.7, y 0..0.65), as
// fractions of the picture's size.
constexpr double kPictureLeft = 0.225;
// 0.475 / 0.65: y grows upward, so the top is given from the picture's bottom, and
// paintGamutBackground turns it into a row.
constexpr double kPictureTopFromBottom = 0.7307692307692307;
constexpr double kPictureWidth = 0.5083333333333334;
constexpr double kPictureHeight = 0.3538461538461538;

// Tint-limit table: one entry per 10 K from 2000 K to 3040 K.
constexpr int kTintTableEntries = 105;
// The downward search step of buildTintLimitTable.
constexpr int kTintSearchStep = 50;
constexpr int kTintMargin = 1638;        // 5 % of 32767, truncated
constexpr int kStripTintOverhang = 983;  // 3 % of 32767, truncated
constexpr int kStripLowerTint = -33750;  // -32767 - 983
constexpr int kStripOverlap = 12;        // 10 K x 1.2
// From 3050 K to 3100 K the tint limit rises linearly to the full tint; at and above 3100 K it is
// full.
constexpr int kRampStart = 3050;
constexpr int kRampEnd = 3100;
constexpr double kRampSlope = 1.1;

// Height of the gradient bar and the row sampled from it.
constexpr int kGradientBarHeight = 10;
constexpr int kGradientBarRow = 5;
// Points per half side on the CCT edges of the gamut polygon.
constexpr int kEdgeSteps = 50;

// The uv distance within which a colour counts as being at its clamped point.
constexpr double kInGamutUvDistance = 0.001;

// CCT ranges and saturation factors of the locus strips. Painting runs downward and stops at the
// end value.
constexpr int kDiagramStripStart = 10000;
constexpr int kDiagramStripEnd = 2020;
constexpr double kDiagramSaturation = 0.85;
constexpr int kLookupStripStart = 10500;
constexpr int kLookupStripEnd = 1960;
constexpr double kLookupSaturation = 0.25;

// Returned by cctMark by index, in rising CCT.
constexpr ChromaticityRenderer::CctMark kMarks[10] = {
    {2000, 1.0, true, true, false, 0, 5},  {2700, 1.0, true, true, true, -95, -35},
    {3000, 0.5, true, true, true, 0, 0},   {3500, 0.5, true, true, false, 0, 5},
    {4000, 1.0, true, true, true, 0, 0},   {4500, 0.5, true, true, true, 0, 0},
    {5000, 0.5, true, true, false, 20, 5}, {5700, 0.5, true, true, true, -10, 0},
    {6500, 1.0, true, true, true, 0, 0},   {10000, 1.0, true, true, true, 0, 0},
};

QRect pixelsOf(const QImage &image)
{
    return QRect(0, 0, image.width(), image.height());
}

// std::lround rounds halves away from zero.
QPoint roundedMidpoint(const QPoint &a, const QPoint &b)
{
    return QPoint(int(std::lround((a.x() + b.x()) / 2.0)), int(std::lround((a.y() + b.y()) / 2.0)));
}

// The image picture is read once per process; both renderers paint from it.
const QImage &gamutPicture()
{
    // A function-local static is initialised once, even with concurrent callers. A missing picture
    // yields a null image, which paintGamutBackground replaces with transparency.
    static const QImage picture = [] {
        registerGamutResources();
        QImage image(QString::fromLatin1(kGamutPicture));
        if (image.isNull())
            qCWarning(lcColor, "ChromaticityRenderer: the diagram picture %s is missing", kGamutPicture);
        return image;
    }();
    return picture;
}

// The raster engine hands the spans of every large fill to the global thread
// pool unless it already runs on one of the pool's threads. For the
// thousands of small strip fills of the images that hand-over costs more
// than the filling, so the images are painted on a pool thread while the
// caller waits; when no pool thread is free they are painted here.
template<typename Work>
void runInsideGlobalPool(Work &&work)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    // On a pool thread the fills already stay on this thread, so the work runs directly.
    if (pool->contains(QThread::currentThread())) {
        work();
        return;
    }
    QSemaphore done;
    // tryStart fails when no pool thread is free, and the work then runs here.
    if (!pool->tryStart([&] {
            work();
            done.release();
        })) {
        work();
        return;
    }
    // Blocks until the task releases, so the by-reference captures stay valid while it runs.
    done.acquire();
}

// True without an application object or on the application's thread.
bool onOwnThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// The vertex with the smallest Euclidean distance to `point`; the first of
// equal vertices wins; `point` itself for an empty polygon.
template<typename Polygon, typename Point>
Point nearestPolygonVertex(const Polygon &polygon, const Point &point)
{
    Point best = point;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const Point &v : polygon) {
        const double d = std::hypot(double(v.x() - point.x()), double(v.y() - point.y()));
        if (d < bestDistance) {
            bestDistance = d;
            best = v;
        }
    }
    return best;
}

} // namespace

// The seed is mixed with the spec first, and then the colour is folded in.
size_t qHash(const ChromaticityRenderer::DisplayKey &key, size_t seed)
{
    return spreadHash(key.color, qHashMulti(seed, key.spec));
}

// Each instance builds its own images on its first call.
ChromaticityRenderer &ChromaticityRenderer::instance()
{
    static ChromaticityRenderer renderer;
    return renderer;
}

ChromaticityRenderer &ChromaticityRenderer::secondInstance()
{
    static ChromaticityRenderer renderer;
    return renderer;
}

// The cache gets room for one full generation.
ChromaticityRenderer::ChromaticityRenderer()
{
    runInsideGlobalPool([this] { build(); });
    m_displayCache.reserve(ColorConstants::kDisplayCacheGeneration);
}

// Order matters. The tint table must exist before strips and polygon read tintLimitForCct, and
// m_viewRect before any pixel mapping. The gradient bar takes the diagram image's width and is
// sampled by the strips, and the polygon's pixels map onto the diagram image.
void ChromaticityRenderer::build()
{
    buildTintLimitTable();
    m_viewRect = viewRect();
    // Both images start as the same scaled picture: painted once per
    // process, each image gets its own deep copy.
    static const QImage background = [] {
        QImage image = newDiagramImage();
        paintGamutBackground(&image);
        return image;
    }();
    m_diagramImage = background.copy();
    buildGradientImage();
    paintLocusStrips(&m_diagramImage, kDiagramStripStart, kDiagramStripEnd, kDiagramSaturation);
    m_lookupImage = background.copy();
    paintLocusStrips(&m_lookupImage, kLookupStripStart, kLookupStripEnd, kLookupSaturation);
    buildGamutPolygon();
}

// ---------------------------------------------------------------- building

void ChromaticityRenderer::buildTintLimitTable()
{
    // For each entry, the search walks down from maximumTint in steps of 50 to the first tint
    // whose display colour is not black, and stores it minus 1638. A hit at 30017 stores 28379;
    // with no hit, the loop's first negative value is stored.
    for (int entry = 0; entry < kTintTableEntries; ++entry) {
        const int cct = minimumCct + entry * cctStep;
        int t = maximumTint;
        for (; t >= 0; t -= kTintSearchStep) {
            double x = 0.0, y = 0.0;
            xyFromCctTint(cct, t, &x, &y);
            const QColor shown = ZVColor::fromxyY(x, y, 1.0, 0).toQColor();
            if (shown != QColor(Qt::black))
                break;
        }
        m_tintLimits[size_t(entry)] = t >= 0 ? t - kTintMargin : t;
    }
}

QImage ChromaticityRenderer::newDiagramImage()
{
    // 1600 * 0.23 / 0.305 = 1206.56, truncated to 1206 rows.
    const int height = int(kImageWidth * kViewHeight / kViewWidth);
    return QImage(kImageWidth, height, QImage::Format_ARGB32_Premultiplied);
}

void ChromaticityRenderer::paintGamutBackground(QImage *image)
{
    const QImage &picture = gamutPicture();
    if (picture.isNull()) {
        image->fill(Qt::transparent);
        return;
    }
    const double w = picture.width();
    const double h = picture.height();
    // Source crop in picture pixels: for a 1000-pixel-high picture, the top is at row 269.2 and
    // the height is 353.8 rows.
    const QRectF source(kPictureLeft * w, h - kPictureTopFromBottom * h, kPictureWidth * w, kPictureHeight * h);
    QPainter painter(image);
    // Source mode: the picture replaces every pixel, transparent ones too.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF(image->rect()), picture, source);
}

void ChromaticityRenderer::buildGradientImage()
{
    // Only the first build paints the bar; later builds keep it.
    if (!m_gradientBar.isNull())
        return;
    m_gradient = QLinearGradient(0.0, 0.0, 1.0, 0.0);
    m_gradient.setCoordinateMode(QGradient::StretchToDeviceMode);
    const auto stop = [this](int cct, int r, int g, int b) {
        // Stops run from maximumCct at the left to minimumCct at the right.
        m_gradient.setColorAt(double(maximumCct - cct) / (maximumCct - minimumCct), QColor(r, g, b));
    };
    stop(10000, 204, 229, 255);
    stop(4000, 255, 255, 255);
    stop(2700, 255, 229, 202);
    stop(2000, 255, 175, 102);
    m_gradientBar = QImage(m_diagramImage.width(), kGradientBarHeight, QImage::Format_ARGB32_Premultiplied);
    m_gradientBar.fill(Qt::transparent);
    QPainter painter(&m_gradientBar);
    painter.fillRect(m_gradientBar.rect(), QBrush(m_gradient));
}

void ChromaticityRenderer::paintLocusStrips(QImage *image, int startCct, int endCct,
                                            double saturationFactor) const
{
    QPainter painter(image);
    painter.setPen(Qt::NoPen);
    // Each step paints two strips from cct to cct - 12, so neighbouring strips overlap. One strip
    // reaches above the locus to the tint limit plus overhang, the other below it to -33750.
    for (int cct = startCct; cct > endCct; cct -= cctStep) {
        const int c2 = cct - kStripOverlap;
        paintLocusStrip(&painter, cct, c2, tintLimitForCct(cct) + kStripTintOverhang, saturationFactor, *image);
        paintLocusStrip(&painter, cct, c2, kStripLowerTint, saturationFactor, *image);
    }
}

void ChromaticityRenderer::paintLocusStrip(QPainter *painter, int cct1, int cct2, int endTint,
                                           double saturationFactor, const QImage &image) const
{
    const QRect pixels = pixelsOf(image);
    // p1 and p3 lie on the locus and p2 and p4 at endTint. Mapping is unclamped so that strips
    // reaching beyond the view still draw.
    const QPoint p1 = mapCctTintToPixelUnclamped(cct1, 0, m_viewRect, pixels);
    const QPoint p2 = mapCctTintToPixelUnclamped(cct1, endTint, m_viewRect, pixels);
    const QPoint p4 = mapCctTintToPixelUnclamped(cct2, endTint, m_viewRect, pixels);
    const QPoint p3 = mapCctTintToPixelUnclamped(cct2, 0, m_viewRect, pixels);

    double x = 0.0, y = 0.0;
    xyFromCctTint(cct1, endTint, &x, &y);
    // The outer colour is the display colour at the strip's far end, with its saturation scaled.
    const QColor shown = displayColorForXy(x, y);
    const QColor outer = QColor::fromHsv(shown.hsvHue(), int(shown.hsvSaturation() * saturationFactor),
                                         shown.value(), 255);

    const int c = std::clamp(cct2, minimumCct, maximumCct);
    const int barWidth = m_gradientBar.width();
    // Samples the bar at cct2, kept at least 2 pixels from either end.
    const int barX = std::max(2, std::min(barWidth - 2, int(double(maximumCct - c) / (maximumCct - minimumCct)
                                                             * barWidth)));
    const QColor locus = m_gradientBar.pixelColor(std::min(barX, barWidth - 1), kGradientBarRow);

    // The fill runs from the far-end midpoint (outer colour) to the locus midpoint (bar colour).
    QLinearGradient fill(roundedMidpoint(p2, p4), roundedMidpoint(p1, p3));
    fill.setColorAt(0.0, outer);
    fill.setColorAt(1.0, locus);
    painter->setBrush(fill);
    const QPolygon strip({p1, p2, p4, p3, p1});
    painter->drawPolygon(strip, Qt::OddEvenFill);
}

void ChromaticityRenderer::buildGamutPolygon()
{
    // The edges are appended in boundary order: the upper tint edge (high to low CCT), then the
    // low-CCT side down to minimumTint, the lower edge (low to high CCT), and the high-CCT side
    // back up to maximumTint.
    m_gamutXy.clear();
    upperTintEdge();
    lowCctEdge();
    lowerTintEdge();
    highCctEdge();
    // Records which view the pixel polygon was mapped with.
    m_pixelPolygonView = m_viewRect;
    m_gamutPixels = gamutPixelPolygon();
}

void ChromaticityRenderer::appendGamutPoint(int cct, int tint)
{
    double x = 0.0, y = 0.0;
    xyFromCctTint(cct, tint, &x, &y);
    m_gamutXy.append(QPointF(x, y));
}

void ChromaticityRenderer::upperTintEdge()
{
    for (int cct = maximumCct; cct >= minimumCct; cct -= cctStep)
        appendGamutPoint(cct, tintLimitForCct(cct));
}

void ChromaticityRenderer::lowCctEdge()
{
    const int limit = tintLimitForCct(minimumCct);
    for (int n = kEdgeSteps; n >= 0; --n)
        appendGamutPoint(minimumCct, int(double(n) / kEdgeSteps * limit));
    for (int i = 0; i <= kEdgeSteps; ++i)
        appendGamutPoint(minimumCct, int(double(minimumTint) * i / kEdgeSteps));
}

void ChromaticityRenderer::lowerTintEdge()
{
    for (int cct = minimumCct; cct <= maximumCct; cct += cctStep)
        appendGamutPoint(cct, minimumTint);
}

void ChromaticityRenderer::highCctEdge()
{
    for (int n = kEdgeSteps; n >= 0; --n)
        appendGamutPoint(maximumCct, int(double(minimumTint) * n / kEdgeSteps));
    for (int i = 0; i <= kEdgeSteps; ++i)
        appendGamutPoint(maximumCct, int(double(maximumTint) * i / kEdgeSteps));
}

QPolygon ChromaticityRenderer::gamutPixelPolygon() const
{
    QPolygon pixels;
    pixels.reserve(m_gamutXy.size());
    for (const QPointF &p : m_gamutXy)
        pixels.append(pixelForXy(p.x(), p.y(), m_diagramImage));
    return pixels;
}

// ---------------------------------------------------------------- mappings

QRectF ChromaticityRenderer::viewRect()
{
    return QRectF(kViewLeft, kViewTop, kViewWidth, -kViewHeight);
}

QPoint ChromaticityRenderer::pixelForCct(int cct, const QImage &image)
{
    return mapCctToPixel(cct, viewRect(), pixelsOf(image));
}

QPoint ChromaticityRenderer::pixelForCctTint(int cct, int tint, const QImage &image)
{
    return mapCctTintToPixel(cct, tint, viewRect(), pixelsOf(image));
}

QPoint ChromaticityRenderer::pixelForXy(double x, double y, const QImage &image)
{
    return mapXyToPixel(x, y, viewRect(), pixelsOf(image));
}

QPointF ChromaticityRenderer::xyForPixel(const QPoint &pixel, const QImage &image)
{
    return mapPixelToXy(pixel, viewRect(), pixelsOf(image));
}

void ChromaticityRenderer::xyForCctTint(int cct, int tint, double *x, double *y)
{
    xyFromCctTint(cct, tint, x, y);
}

// Below 3050 K the CCT is clamped up to minimumCct and indexes the table. Between the two limits
// it ramps; at 3075 K the limit is 32767 - 1638 * 0.5 * 1.1, which truncates to 31866.
int ChromaticityRenderer::tintLimitForCct(int cct) const
{
    if (cct >= kRampEnd)
        return maximumTint;
    if (cct < kRampStart)
        return m_tintLimits[size_t((std::max(cct, minimumCct) - minimumCct) / cctStep)];
    return int(maximumTint - kTintMargin * (double(kRampEnd - cct) / (kRampEnd - kRampStart) * kRampSlope));
}

ChromaticityRenderer::CctMark ChromaticityRenderer::cctMark(int index)
{
    // An out-of-range index gives an all-zero mark with every flag off.
    if (index < 0 || index >= int(std::size(kMarks)))
        return CctMark {0, 0.0, false, false, false, 0, 0};
    return kMarks[index];
}

ZVColor ChromaticityRenderer::defaultRgbColor()
{
    return ZVColor::fromRgb(255, 255, 255, 255, 0);
}

// The locus point at 4000 K with Y 1, alpha 1 and layout code 1.
ZVColor ChromaticityRenderer::defaultWhite()
{
    double x = 0.0, y = 0.0;
    xyFromCct(4000, &x, &y);
    ZVColor white;
    white.setYxyF(1.0, x, y, 1.0, 0);
    white.setLayoutCode(1);
    return white;
}

// ---------------------------------------------------------------- gamut

QPointF ChromaticityRenderer::clampXyToGamut(const QPointF &xy) const
{
    // A point outside the polygon snaps to its nearest vertex, not to a point on an edge.
    if (m_gamutXy.containsPoint(xy, Qt::OddEvenFill))
        return xy;
    return nearestPolygonVertex(m_gamutXy, xy);
}

QPoint ChromaticityRenderer::nearestGamutPixel(const QPoint &pixel) const
{
    return nearestPolygonVertex(m_gamutPixels, pixel);
}

bool ChromaticityRenderer::containsPixel(const QPoint &pixel) const
{
    return m_gamutPixels.containsPoint(pixel, Qt::OddEvenFill);
}

// A point inside the gamut is its own clamped point, with distance 0.
bool ChromaticityRenderer::nearClampedPoint(const ZVColor &color) const
{
    const double x = color.cieX();
    const double y = color.cieY();
    const QPointF clamped = clampXyToGamut(QPointF(x, y));
    return uvDistance(x, y, clamped.x(), clamped.y()) < kInGamutUvDistance;
}

bool ChromaticityRenderer::isInGamut(const ZVColor &color) const
{
    return color.isBlack() || nearClampedPoint(color);
}

// Keeps Y, clamps alpha to 0..1 and replaces only the chromaticity.
ZVColor ChromaticityRenderer::clampToGamut(const ZVColor &color) const
{
    double Y = 0.0, x = 0.0, y = 0.0, alpha = 1.0;
    color.getYxyF(&Y, &x, &y, &alpha);
    const QPointF clamped = clampXyToGamut(QPointF(x, y));
    ZVColor out;
    out.setYxyF(Y, clamped.x(), clamped.y(), std::clamp(alpha, 0.0, 1.0), 0);
    out.setLayoutCode(1);
    return out;
}

QColor ChromaticityRenderer::colorAtCctTint(int cct, int tint) const
{
    // The pixel is clamped into the image, and the alpha is forced opaque.
    const QPoint p = pixelForCctTint(cct, tint, m_lookupImage);
    QColor c = m_lookupImage.pixelColor(std::clamp(p.x(), 0, m_lookupImage.width() - 1),
                                        std::clamp(p.y(), 0, m_lookupImage.height() - 1));
    c.setAlpha(255);
    return c;
}

// ---------------------------------------------------------------- display

QColor ChromaticityRenderer::displayColorForXy(double x, double y)
{
    // Converts at Y = 1, so the brightness of the input does not matter.
    return ZVColor::fromxyY(x, y, 1.0, 0).toRgb().toQColor();
}

QColor ChromaticityRenderer::displayColor(const ZVColor &color)
{
    return displayColorForMode(color, color.spec());
}

QColor ChromaticityRenderer::displayColorForMode(const ZVColor &color, ZVColor::Spec spec)
{
    // Only Yxy colours, and Nchannel colours with origin 1, use the lookup and the cache; all
    // others convert directly.
    const bool whitePath = spec == ZVColor::Yxy || (spec == ZVColor::Nchannel && color.origin() == 1);
    if (!whitePath)
        return color.toQColor();
    return cachedDisplayColor({color, int(spec)}, [&] {
        // Black counts as white only for Nchannel colours; Yxy colours need to be near the gamut.
        const bool white = spec == ZVColor::Yxy ? nearClampedPoint(color)
                                                : (color.isBlack() || nearClampedPoint(color));
        return white ? whiteFromLookup(color) : color.toQColor();
    });
}

QColor ChromaticityRenderer::displayColorForWhite(const ZVColor &color)
{
    // kWhiteKey keeps these results apart from the same colour cached under a real spec.
    return cachedDisplayColor({color, kWhiteKey}, [&] { return whiteFromLookup(color); });
}

// Two generations. A hit in the previous generation is copied into the current one without
// recomputing. When the current one is full it becomes the previous one, and the older one is
// dropped.
template<typename Compute>
QColor ChromaticityRenderer::cachedDisplayColor(const DisplayKey &key, Compute &&compute)
{
    // An invalid colour never equals itself, so it is never looked up; off
    // the GUI thread the cache is left alone.
    if (!key.color.isValid() || !onOwnThread())
        return compute();
    if (auto it = m_displayCache.constFind(key); it != m_displayCache.cend())
        return it.value();
    QColor shown;
    if (auto old = m_previousCache.constFind(key); old != m_previousCache.cend())
        shown = old.value();
    else
        shown = compute();
    if (m_displayCache.size() >= ColorConstants::kDisplayCacheGeneration) {
        m_previousCache = std::move(m_displayCache);
        m_displayCache = QHash<DisplayKey, QColor>();
        m_displayCache.reserve(ColorConstants::kDisplayCacheGeneration);
    }
    m_displayCache.insert(key, shown);
    return shown;
}

QColor ChromaticityRenderer::whiteFromLookup(const ZVColor &color) const
{
    double Y = 0.0, x = 0.0, y = 0.0, alpha = 1.0;
    color.getYxyF(&Y, &x, &y, &alpha);
    int cct = 0, tint = 0;
    // If no CCT/tint is found, CCT 0 and tint 0 are used, and tintLimitForCct reads the table's
    // first entry.
    if (!cctTintFromXy(x, y, &cct, &tint)) {
        cct = 0;
        tint = 0;
    }
    const int limit = tintLimitForCct(cct);
    // The tint is capped at the limit so that the sample lands on a painted strip.
    const QPoint p = pixelForCctTint(cct, std::min(tint, limit), m_lookupImage);
    const QColor pixel = m_lookupImage.pixelColor(std::clamp(p.x(), 0, m_lookupImage.width() - 1),
                                                  std::clamp(p.y(), 0, m_lookupImage.height() - 1));
    const auto fraction = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
    // Hue and saturation come from the lookup pixel, while value and alpha come from Y and alpha,
    // clamped to 0..1 with NaN as 0. Y of 1.7 gives full value.
    return QColor::fromHsvF(pixel.hsvHueF(), pixel.hsvSaturationF(), float(fraction(Y)), float(fraction(alpha)));
}

#pragma once

#include "zvcolor.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPoint>
#include <QPointF>
#include <QPolygon>
#include <QPolygonF>
#include <QRectF>

#include <array>

// Makes the ":/RGBGamut.png" diagram picture of the colour library
// available (resources of a static library must be initialised explicitly).
void registerGamutResources();

// Turns colours into screen colours and gives the white pickers their
// picture of the CIE 1931 xy chromaticity diagram around the black-body
// locus.
//
// On first use it renders, once, two 1600 x 1206 images of the view
// rectangle (x 0.235..0.54, y 0.245..0.475): the diagram, with the locus
// drawn as colour-temperature strips over the ":/RGBGamut.png" picture, and
// a lookup image with paler strips from which whites take their hue and
// saturation. It holds the gamut polygon of the white picker (2000 K to
// 10000 K, lowest tint to a temperature-dependent tint limit) and maps
// between xy, (cct, tint) and image pixels.
//
// Threads: the renderer belongs to the GUI thread. Building it is safe from
// any thread (function-local statics; the images are painted on a thread of
// the global pool while the caller waits), the images, table and polygon
// never change afterwards, and only the display cache is mutable: it is used
// on the GUI thread only, and a call from another thread computes its answer
// without touching the cache.
class ChromaticityRenderer
{
public:
    static constexpr int minimumCct = 2000;
    static constexpr int maximumCct = 10000;
    static constexpr int minimumTint = -32767;
    static constexpr int maximumTint = 32767;
    static constexpr int cctStep = 10;

    // One scale mark of the picker's black-body curve.
    struct CctMark
    {
        int cct;
        double tickLength;  // fraction of the tint span covered on each side
        bool showTick;
        bool showLabel;
        bool labelAbove;
        int labelDx;
        int labelDy;
    };

    static ChromaticityRenderer &instance();
    // The separately built renderer of the effect colour list.
    static ChromaticityRenderer &secondInstance();

    // Display colour by the colour's own representation.
    QColor displayColor(const ZVColor &color);
    QColor displayColorForMode(const ZVColor &color, ZVColor::Spec spec);
    // Whites: hue and saturation of the lookup image at their place, value
    // of their luminance (held to 0..1), alpha of their own.
    QColor displayColorForWhite(const ZVColor &color);
    // Screen colour of the Yxy colour (Y 1) at x, y through its Rgb form.
    static QColor displayColorForXy(double x, double y);

    bool isInGamut(const ZVColor &color) const;
    ZVColor clampToGamut(const ZVColor &color) const;
    QPointF clampXyToGamut(const QPointF &xy) const;
    int tintLimitForCct(int cct) const;
    QColor colorAtCctTint(int cct, int tint) const;

    // Pixel mappings; only the image's width and height matter.
    static QPoint pixelForCct(int cct, const QImage &image);
    static QPoint pixelForCctTint(int cct, int tint, const QImage &image);
    static QPoint pixelForXy(double x, double y, const QImage &image);
    static QPointF xyForPixel(const QPoint &pixel, const QImage &image);
    static void xyForCctTint(int cct, int tint, double *x, double *y);

    QPoint nearestGamutPixel(const QPoint &pixel) const;
    bool containsPixel(const QPoint &pixel) const;

    static CctMark cctMark(int index);
    static QRectF viewRect();
    static ZVColor defaultRgbColor();
    static ZVColor defaultWhite();

    const QImage &diagramImage() const { return m_diagramImage; }
    const QImage &lookupImage() const { return m_lookupImage; }
    const QImage &gradientBar() const { return m_gradientBar; }
    QLinearGradient gradient() const { return m_gradient; }
    const QPolygonF &gamutXy() const { return m_gamutXy; }
    const QPolygon &gamutPixels() const { return m_gamutPixels; }

    // Entries in the display cache now (bounded; see kDisplayCacheGeneration).
    int displayCacheSize() const { return int(m_displayCache.size() + m_previousCache.size()); }

    ChromaticityRenderer(const ChromaticityRenderer &) = delete;
    ChromaticityRenderer &operator=(const ChromaticityRenderer &) = delete;

private:
    ChromaticityRenderer();

    // Cache key: the colour value (operator== of ZVColor) and the
    // representation it is displayed as.
    struct DisplayKey
    {
        ZVColor color;
        int spec;
        bool operator==(const DisplayKey &other) const { return spec == other.spec && color == other.color; }
    };
    friend size_t qHash(const DisplayKey &key, size_t seed);

    void build();
    void buildTintLimitTable();
    static QImage newDiagramImage();
    static void paintGamutBackground(QImage *image);
    void buildGradientImage();
    void paintLocusStrips(QImage *image, int startCct, int endCct, double saturationFactor) const;
    void paintLocusStrip(QPainter *painter, int cct1, int cct2, int endTint, double saturationFactor,
                         const QImage &image) const;
    void buildGamutPolygon();
    void upperTintEdge();
    void lowCctEdge();
    void lowerTintEdge();
    void highCctEdge();
    void appendGamutPoint(int cct, int tint);
    QPolygon gamutPixelPolygon() const;
    bool nearClampedPoint(const ZVColor &color) const;
    // Key of displayColorForWhite's entries (no representation has it).
    static constexpr int kWhiteKey = -1;
    template<typename Compute>
    QColor cachedDisplayColor(const DisplayKey &key, Compute &&compute);
    QColor whiteFromLookup(const ZVColor &color) const;

    QPolygon m_gamutPixels;
    QPolygonF m_gamutXy;
    QRectF m_pixelPolygonView;
    std::array<int, 106> m_tintLimits {};
    QRectF m_viewRect;
    QImage m_diagramImage;
    QImage m_lookupImage;
    QLinearGradient m_gradient;
    QImage m_gradientBar;
    // Two generations of display colours: a hit in the previous one moves
    // the entry into the current one; a full current generation replaces
    // the previous one. At most 2 x kDisplayCacheGeneration entries.
    QHash<DisplayKey, QColor> m_displayCache;
    QHash<DisplayKey, QColor> m_previousCache;
};

/*
 * Shows the White page's chromaticity picture and the white picked on it. The full-size picture is
 * built once: a premultiplied copy of the renderer's diagram, with the red-green cut-off, the
 * locus and the temperature ticks drawn in. It is then rescaled to the widget on every resize and
 * centred by offset(). The current white is kept as m_x, m_y in xy. Clicks, drags, arrow keys and
 * nudges all go through pickAt, which pulls the point into the gamut and emits colorChanged.
 * setColor and setCctTint move the point without emitting. The picture must exist before rescale,
 * and both before any point is mapped.
 */
#include "blackbodycurvewidget.h"

#include "cctmath.h"
#include "chromaticityrenderer.h"
#include "solvaneresources.h"

#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ZVColorPickerLib {

namespace {

// Primaries of ITU-R BT.709 in CIE 1931 xy.
const QPointF kRedPrimary(0.64, 0.33);
// The red-green line is the edge whitened by paintGamutEdge, and the green primary is the target
// of nudgeTowardGreen.
const QPointF kGreenPrimary(0.30, 0.60);
const QPointF kBluePrimary(0.15, 0.06);
// Far targets of the arrow keys, beyond every edge of the view.
constexpr double kLeftTargetX = 0.0;
constexpr double kRightTargetX = 0.8;
constexpr double kUpTargetY = 0.9;
constexpr double kDownTargetY = 0.0;

constexpr int kEdgePenWidth = 4;
constexpr int kLocusPenWidth = 6;
constexpr int kLabelPointSize = 32;
constexpr int kWarningPointSize = 10;
constexpr double kWarningTextWidthFactor = 1.15;
constexpr int kWarningIconDx = 24;
constexpr int kWarningIconDy = 14;
constexpr int kMarkerPenGrey = 48;
constexpr int kMarkerAlpha = 220;
// The marker's diameter is the on-screen locus distance between these two temperatures, so the
// marker grows and shrinks with the picture.
constexpr int kMarkerLowCct = 2700;
constexpr int kMarkerHighCct = 2800;
// paintIsoTemperatureLines asks cctMark for indices 0 to 9; a mark may still hide its tick or its
// label.
constexpr int kCctMarks = 10;
// Overlay alpha is 0.7 × (1 − intensity): intensity 1 gives 0, so nothing is drawn; 0.5 gives
// 0.35; 0 gives the darkest, 0.7.
constexpr double kDarkestOverlay = 0.7;
// When disabled the overlay uses this fixed intensity: 0.7 × (1 − 100/255) ≈ 0.43 alpha.
constexpr double kDisabledIntensity = 100.0 / 255.0;
// The focus rings grow outward by up to 3 pixels from a rect inset by 3. The outermost black ring
// therefore lands exactly on imageRect(), where the unfocused grey frame is drawn.
constexpr int kFocusInset = 3;
// The white shown right after construction: 4000 K at tint 0, on the locus.
constexpr int kInitialCct = 4000;

// The four edges of the view, in xy.
struct ViewEdges
{
    QPointF topLeft, topRight, bottomRight, bottomLeft;
};

// The corners of the renderer's view rectangle in xy, used as the edges that arrow steps and
// nudges aim at.
ViewEdges viewEdges()
{
    const QRectF view = ChromaticityRenderer::viewRect();
    // The view's height is negative: top() is the larger y.
    return {QPointF(view.left(), view.top()), QPointF(view.right(), view.top()),
            QPointF(view.right(), view.bottom()), QPointF(view.left(), view.bottom())};
}

// Builds a colour from an xy point by setting only CIE x and y on a default ZVColor.
ZVColor whiteAt(double x, double y)
{
    ZVColor colour;
    colour.setCieX(x);
    colour.setCieY(y);
    return colour;
}

} // namespace

BlackBodyCurveWidget::BlackBodyCurveWidget(QWidget *parent)
    : ColorSelectorWidget(parent)
{
    // Mouse moves arrive even with no button held, so mouseMoveEvent checks for the left button
    // itself.
    setMouseTracking(true);
    m_warningIcon = std::make_unique<QImage>(QImage(QStringLiteral(":/images/WarningIndication.png"))
                                                 .scaled(kWarningIconSize, kWarningIconSize, Qt::KeepAspectRatio,
                                                         Qt::SmoothTransformation));
    // prepareDiagram must run before rescale, which scales m_diagram. Both must run before
    // setColor, which maps through m_scaledImage and m_diagram.
    prepareDiagram();
    rescale();
    double x = 0.0;
    double y = 0.0;
    xyFromCctTint(kInitialCct, 0, &x, &y);
    const ZVColor initial = whiteAt(x, y);
    setColor(initial, true);
}

BlackBodyCurveWidget::~BlackBodyCurveWidget() = default;

// ---------------------------------------------------------------- the picture

void BlackBodyCurveWidget::prepareDiagram()
{
    // Premultiplied, the format the smooth scaling and the window's backing
    // store work in: neither a resize nor a repaint converts the picture.
    m_diagram = std::make_unique<QImage>(ChromaticityRenderer::instance().diagramImage().convertToFormat(
        QImage::Format_ARGB32_Premultiplied));
    // The cut-off edge, the locus and the ticks are painted once into the full-resolution picture,
    // so a resize only rescales.
    QPainter painter(m_diagram.get());
    paintGamutEdge(&painter);
    paintLocus(&painter);
    paintIsoTemperatureLines(&painter);
}

// Whitens the triangle beyond the red-green line: from the picture's top-right pixel to where that
// line crosses the view's top edge and right edge. If linesIntersect reports no crossing with
// either edge, nothing is drawn.
void BlackBodyCurveWidget::paintGamutEdge(QPainter *painter)
{
    const ViewEdges edges = viewEdges();
    QPointF top;
    QPointF right;
    if (!linesIntersect(kRedPrimary, kGreenPrimary, edges.topLeft, edges.topRight, &top)
        || !linesIntersect(kRedPrimary, kGreenPrimary, edges.topRight, edges.bottomRight, &right))
        return;
    // Pixel row 0 is the view's top, the larger y, so this is the top-right corner of the picture.
    const QPoint corner(m_diagram->width() - 1, 0);
    const QPolygon polygon({corner, ChromaticityRenderer::pixelForXy(top.x(), top.y(), *m_diagram),
                            ChromaticityRenderer::pixelForXy(right.x(), right.y(), *m_diagram), corner});
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::white);
    painter->setPen(QPen(Qt::black, kEdgePenWidth, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    painter->drawPolygon(polygon);
}

void BlackBodyCurveWidget::paintLocus(QPainter *painter)
{
    QPolygon locus;
    // Samples tint 0 every cctStep kelvin from minimumCct up to maximumCct. If the range is not a
    // whole number of steps, the last sample falls short of maximumCct.
    for (int cct = ChromaticityRenderer::minimumCct; cct <= ChromaticityRenderer::maximumCct;
         cct += ChromaticityRenderer::cctStep)
        locus.append(ChromaticityRenderer::pixelForCctTint(cct, 0, *m_diagram));
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(Qt::black, kLocusPenWidth, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    painter->drawPolyline(locus);
}

void BlackBodyCurveWidget::paintIsoTemperatureLines(QPainter *painter)
{
    const ChromaticityRenderer &renderer = ChromaticityRenderer::instance();
    QFont font(AppResources::kArialFamily, kLabelPointSize);
    font.setWeight(QFont::Light);
    const QFontMetrics metrics(font);
    const QPen linePen(Qt::black, kLocusPenWidth, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin);
    for (int index = 0; index < kCctMarks; ++index) {
        const ChromaticityRenderer::CctMark mark = ChromaticityRenderer::cctMark(index);
        if (!mark.showTick)
            continue;
        // Each tick runs at one temperature from tickLength × minimumTint to tickLength × that
        // temperature's tint limit; int() truncates toward zero.
        const QPoint low =
            ChromaticityRenderer::pixelForCctTint(mark.cct, int(ChromaticityRenderer::minimumTint * mark.tickLength),
                                                  *m_diagram);
        const QPoint high = ChromaticityRenderer::pixelForCctTint(
            mark.cct, int(renderer.tintLimitForCct(mark.cct) * mark.tickLength), *m_diagram);
        painter->setPen(linePen);
        painter->drawLine(low, high);
        if (!mark.showLabel)
            continue;
        const QString text = QStringLiteral("%1 K").arg(mark.cct);
        // drawText places the baseline at the anchor. A label above the tick sits labelDy plus
        // half a line height over the high end; a label below sits labelDy plus a full line height
        // under the low end.
        QPointF anchor = mark.labelAbove ? QPointF(high) - QPointF(0, mark.labelDy + metrics.height() / 2.0)
                                         : QPointF(low) + QPointF(0, mark.labelDy + metrics.height());
        // Centres the text horizontally on the tick, then shifts it by the mark's labelDx.
        anchor += QPointF(mark.labelDx - metrics.horizontalAdvance(text) / 2.0, 0);
        painter->setPen(Qt::black);
        painter->setBrush(Qt::black);
        painter->setFont(font);
        painter->drawText(anchor, text);
    }
}

void BlackBodyCurveWidget::rescale()
{
    // Keeping the aspect ratio can leave the picture narrower or shorter than the widget; offset()
    // centres it in the spare space.
    m_scaledImage = m_diagram->scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void BlackBodyCurveWidget::resizeEvent(QResizeEvent *event)
{
    ColorSelectorWidget::resizeEvent(event);
    rescale();
    update();
}

// ---------------------------------------------------------------- geometry

QPoint BlackBodyCurveWidget::offset() const
{
    // Example: a 300×200 widget with a 200×200 picture gives an offset of (50, 0); odd gaps lose
    // their half pixel to integer division.
    return QPoint((width() - m_scaledImage.width()) / 2, (height() - m_scaledImage.height()) / 2);
}

QPoint BlackBodyCurveWidget::widgetPointForXy(double x, double y) const
{
    return ChromaticityRenderer::pixelForXy(x, y, m_scaledImage) + offset();
}

QPointF BlackBodyCurveWidget::xyForWidgetPoint(const QPoint &point) const
{
    return ChromaticityRenderer::xyForPixel(point - offset(), m_scaledImage);
}

// Goes through xy back to the full-size picture, because the renderer's gamut tests work on pixels
// of that image.
QPoint BlackBodyCurveWidget::diagramPixelForWidgetPoint(const QPoint &point) const
{
    const QPointF xy = xyForWidgetPoint(point);
    return ChromaticityRenderer::pixelForXy(xy.x(), xy.y(), *m_diagram);
}

bool BlackBodyCurveWidget::containsWidgetPoint(const QPoint &point) const
{
    return QRect(offset(), m_scaledImage.size()).contains(point);
}

QRect BlackBodyCurveWidget::imageRect() const
{
    // The −1 on the right and bottom offsets the extra pixel a 1-pixel pen adds to a QRect
    // outline, keeping the frame on the picture.
    return QRect(offset(), m_scaledImage.size()).adjusted(0, 0, -1, -1);
}

int BlackBodyCurveWidget::markerDiameter() const
{
    // The Manhattan length of the pixel gap between 2700 K and 2800 K on the scaled picture.
    return (ChromaticityRenderer::pixelForCct(kMarkerLowCct, m_scaledImage)
            - ChromaticityRenderer::pixelForCct(kMarkerHighCct, m_scaledImage))
        .manhattanLength();
}

// ---------------------------------------------------------------- showing and picking

void BlackBodyCurveWidget::moveIntoGamut(const QPoint &widgetPoint)
{
    const ChromaticityRenderer &renderer = ChromaticityRenderer::instance();
    // Finds the nearest in-gamut pixel of the full-size picture, then converts it back to xy.
    const QPoint nearest = renderer.nearestGamutPixel(diagramPixelForWidgetPoint(widgetPoint));
    const QPointF xy = ChromaticityRenderer::xyForPixel(nearest, *m_diagram);
    // The round trip through a widget point snaps the white to a pixel of the scaled picture, so
    // it matches what a click there would give.
    const QPointF onGrid = xyForWidgetPoint(widgetPointForXy(xy.x(), xy.y()));
    m_x = onGrid.x();
    m_y = onGrid.y();
}

// Keeps inRange as given, so an out-of-range white still shows the warning after being moved into
// the gamut.
void BlackBodyCurveWidget::setColor(const ZVColor &color, bool inRange)
{
    m_x = color.cieX();
    m_y = color.cieY();
    m_inRange = inRange;
    const QPoint point = widgetPointForXy(m_x, m_y);
    if (!containsWidgetPoint(point)
        || !ChromaticityRenderer::instance().containsPixel(diagramPixelForWidgetPoint(point)))
        moveIntoGamut(point);
    update();
}

void BlackBodyCurveWidget::setCctTint(int cct, int tint)
{
    m_inRange = true;
    const int limit = ChromaticityRenderer::instance().tintLimitForCct(cct);
    // Only the upper end of the tint is capped at the renderer's limit. The point is used without
    // the gamut test that setColor applies.
    ChromaticityRenderer::xyForCctTint(cct, std::min(tint, limit), &m_x, &m_y);
    update();
}

void BlackBodyCurveWidget::setIntensity(double intensity)
{
    m_intensity = intensity;
    update();
}

void BlackBodyCurveWidget::pickAt(const QPoint &point)
{
    // A point inside the picture and the gamut is taken exactly; anything else is pulled to the
    // nearest gamut point.
    if (containsWidgetPoint(point)
        && ChromaticityRenderer::instance().containsPixel(diagramPixelForWidgetPoint(point))) {
        const QPointF xy = xyForWidgetPoint(point);
        m_x = xy.x();
        m_y = xy.y();
    } else {
        moveIntoGamut(point);
    }
    update();
    // A pick always clears the out-of-range warning. update() only schedules the repaint, so the
    // repaint already sees the cleared flag.
    m_inRange = true;
    Q_EMIT colorChanged(whiteAt(m_x, m_y));
}

void BlackBodyCurveWidget::mousePressEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    // Remembers whether the press began on the picture. Drags and the release-arming apply only
    // then, so a drag started in the margin picks nothing.
    m_dragging = containsWidgetPoint(position);
    if (canPick() && m_dragging)
        pickAt(position);
    event->ignore();
}

void BlackBodyCurveWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (canPick() && event->buttons() == Qt::LeftButton && m_dragging)
        pickAt(event->position().toPoint());
    event->ignore();
}

void BlackBodyCurveWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (containsWidgetPoint(event->position().toPoint()) && m_dragging)
        setPickArmed(true);
    event->ignore();
}

bool BlackBodyCurveWidget::stepToward(const QPointF &target, const QPointF &edgeStart, const QPointF &edgeEnd,
                                      double distance)
{
    const QPointF current(m_x, m_y);
    QPointF crossing;
    if (!linesIntersect(current, target, edgeStart, edgeEnd, &crossing))
        return false;
    // Moves `distance` in xy from the current point along the direction of the crossing. Example:
    // (0.31, 0.33) stepping right by 0.002 aims at (0.312, 0.33), before pickAt snaps it to a
    // pixel.
    QLineF line(current, crossing);
    line.setLength(distance);
    pickAt(widgetPointForXy(line.p2().x(), line.p2().y()));
    return true;
}

void BlackBodyCurveWidget::arrowStep(const QPointF &target, const QPointF &edgeStart, const QPointF &edgeEnd)
{
    const double x = m_x;
    const double y = m_y;
    // If the 0.002 step lands back on the same pixel, leaving m_x and m_y unchanged, the step is
    // retried with the larger 0.005.
    if (stepToward(target, edgeStart, edgeEnd, kKeyStep) && m_x == x && m_y == y)
        stepToward(target, edgeStart, edgeEnd, kRetryStep);
}

void BlackBodyCurveWidget::keyPressEvent(QKeyEvent *event)
{
    const ViewEdges edges = viewEdges();
    switch (event->key()) {
    case Qt::Key_Left:
        // Each target lies beyond the view at the current y, or the current x for Up and Down, so
        // the step is purely horizontal or vertical toward that edge.
        arrowStep(QPointF(kLeftTargetX, m_y), edges.topLeft, edges.bottomLeft);
        break;
    case Qt::Key_Right:
        arrowStep(QPointF(kRightTargetX, m_y), edges.topRight, edges.bottomRight);
        break;
    case Qt::Key_Up:
        arrowStep(QPointF(m_x, kUpTargetY), edges.topLeft, edges.topRight);
        break;
    case Qt::Key_Down:
        arrowStep(QPointF(m_x, kDownTargetY), edges.bottomLeft, edges.bottomRight);
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
}

void BlackBodyCurveWidget::nudgeTowardRed(double distance)
{
    const ViewEdges edges = viewEdges();
    stepToward(kRedPrimary, edges.topRight, edges.bottomRight, distance);
}

void BlackBodyCurveWidget::nudgeTowardGreen(double distance)
{
    const ViewEdges edges = viewEdges();
    stepToward(kGreenPrimary, edges.topLeft, edges.topRight, distance);
}

void BlackBodyCurveWidget::nudgeTowardBlue(double distance)
{
    const ViewEdges edges = viewEdges();
    QPointF edgeStart = edges.bottomLeft;
    QPointF edgeEnd = edges.bottomRight;
    QPointF crossing;
    // A line toward blue usually leaves through the bottom edge; when it does not cross the
    // bottom, the left edge is used instead.
    if (!linesIntersect(QPointF(m_x, m_y), kBluePrimary, edgeStart, edgeEnd, &crossing)) {
        edgeStart = edges.topLeft;
        edgeEnd = edges.bottomLeft;
    }
    const double x = m_x;
    const double y = m_y;
    // As with the arrow keys, an unchanged point is retried with twice the distance.
    if (stepToward(kBluePrimary, edgeStart, edgeEnd, distance) && m_x == x && m_y == y)
        stepToward(kBluePrimary, edgeStart, edgeEnd, 2 * distance);
}

// ---------------------------------------------------------------- painting

void BlackBodyCurveWidget::drawFocusFrame(QPainter *painter, const QRect &rect)
{
    if (!focusFrameEnabled())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    const struct
    {
        QColor colour;
        int grow;
    } rings[] = {{Qt::darkGray, 0}, {Qt::white, 1}, {Qt::darkGray, 2}, {Qt::black, 3}};
    for (const auto &ring : rings) {
        painter->setPen(QPen(ring.colour, 1));
        painter->drawRect(rect.adjusted(-ring.grow, -ring.grow, ring.grow - 1, ring.grow - 1));
    }
    painter->restore();
}

void BlackBodyCurveWidget::paintOverlay(QPainter *painter, double intensity)
{
    // Antialiasing is off so the fill stops exactly at the picture's pixel edges.
    painter->setRenderHint(QPainter::Antialiasing, false);
    QColor shade(Qt::black);
    shade.setAlphaF(float(1.0 - (kDarkestOverlay * intensity + (1.0 - kDarkestOverlay))));
    if (shade.alpha() > 0) // at full intensity there is nothing to darken
        painter->fillRect(imageRect(), shade);
}

void BlackBodyCurveWidget::paintWarning(QPainter *painter)
{
    QFont font(AppResources::kArialFamily, kWarningPointSize);
    font.setWeight(QFont::Light);
    const QFontMetrics metrics(font);
    const QString text = QStringLiteral("Outside White Range");
    const QPoint origin = offset();
    // Right-aligns the text at the picture's bottom, with 15% of its width as extra room; the icon
    // then sits further left and higher by fixed pixel amounts.
    const int textX = origin.x() + m_scaledImage.width() - int(kWarningTextWidthFactor * metrics.horizontalAdvance(text));
    const int textY = origin.y() + m_scaledImage.height() - metrics.height();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::yellow);
    painter->setBrush(Qt::yellow);
    painter->setFont(font);
    painter->drawText(QPoint(textX, textY), text);
    painter->drawImage(QPoint(textX - kWarningIconDx, textY - kWarningIconDy), *m_warningIcon);
}

void BlackBodyCurveWidget::paintMarker(QPainter *painter)
{
    const int diameter = markerDiameter();
    const QPoint centre = widgetPointForXy(m_x, m_y);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QColor(kMarkerPenGrey, kMarkerPenGrey, kMarkerPenGrey));
    painter->setBrush(QColor(255, 255, 255, kMarkerAlpha));
    // A translucent white circle centred on the current white.
    painter->drawEllipse(QRect(centre - QPoint(diameter / 2, diameter / 2), QSize(diameter, diameter)));
}

void BlackBodyCurveWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(offset(), m_scaledImage);
    if (hasFocus()) {
        drawFocusFrame(&painter, QRect(offset(), m_scaledImage.size())
                                     .adjusted(kFocusInset, kFocusInset, -kFocusInset, -kFocusInset));
    } else {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::darkGray, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(imageRect());
    }
    // When enabled, the overlay goes under the marker so the marker stays bright. When disabled,
    // the marker is drawn first so the fixed overlay dims it too, and no warning is shown.
    if (isEnabled()) {
        paintOverlay(&painter, m_intensity);
        if (!m_inRange)
            paintWarning(&painter);
        paintMarker(&painter);
    } else {
        paintMarker(&painter);
        paintOverlay(&painter, kDisabledIntensity);
    }
}

} // namespace ZVColorPickerLib

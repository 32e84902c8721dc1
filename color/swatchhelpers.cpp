/*
 * Helpers shared by colour widgets fall into three groups. Decoding turns colour MIME data into
 * ZVColors, uids and name lists, and the foreign type is preferred over kColor wherever both could
 * apply. Dragging builds a copy drag whose payload is a reference and whose pixmap is a painted
 * swatch. Painting draws a swatch as a grey/white background, a dark border and the colour itself,
 * then adds a corner triangle and a double bar according to flags. swatchIcon picks those flags
 * from the colour's spec and origin.
 */
#include "swatchhelpers.h"

#include "chromaticityrenderer.h"
#include "colorreferenceresolver.h"

#include <QDrag>
#include <QMimeData>
#include <QPainter>
#include <QPolygon>

namespace {

// Side of the square drag pixmap, in pixels.
constexpr int kDragSide = 22;
// The drag cursor's hot spot within that pixmap.
constexpr QPoint kDragHotSpot {16, 16};
constexpr int kIconSide = 13;
constexpr int kCornerTriangleSize = 6;
// Each bar of the channel mark is 1 pixel wide and 4 tall.
constexpr QSize kSwatchBar {1, 4};
// The luminance at which the channel mark may turn grey instead of white.
constexpr double kBrightMarkLuminance = 0.7;
constexpr double kSaturatedMark = 0.5;
constexpr int kWarmHueBelow = 25;
constexpr int kCoolHueAbove = 200;
// The bar colour used on bright colours that are not strongly warm or cool.
const QColor kGreyMark(96, 96, 96);

QStringList fieldsOf(const QMimeData *data, const char *type)
{
    // Splitting an empty payload still gives one empty field, so constFirst below always has an
    // element.
    return QString::fromUtf8(data->data(QString::fromLatin1(type))).split(QLatin1Char(','));
}

bool has(const QMimeData *data, const char *type)
{
    // A null pointer counts as "type absent".
    return data && data->hasFormat(QString::fromLatin1(type));
}

// A field of the older program's type: a known colour only when the library
// knows it under a name other than the field itself.
ZVColor foreignColor(const QString &field)
{
    ColorReferenceResolver &resolver = colorReferenceResolver();
    // An empty field, or one the resolver names with the field itself, gives
    // unresolvedReferenceColor.
    if (field.isEmpty() || resolver.displayNameForReference(field, 0) == field)
        return unresolvedReferenceColor();
    return resolver.colorForReference(field);
}

} // namespace

QColor swatchColor(const ZVColor &color)
{
    return ChromaticityRenderer::instance().displayColor(color);
}

bool canDecodeColor(const QMimeData *data)
{
    // Plain Qt colour data (hasColor) counts as decodable, but decodeColor does not read it and
    // returns unresolvedReferenceColor for such data.
    return data && (data->hasColor() || has(data, ColorMime::kForeignColor) || has(data, ColorMime::kColor));
}

ZVColor decodeColor(const QMimeData *data)
{
    if (has(data, ColorMime::kForeignColor))
        return foreignColor(fieldsOf(data, ColorMime::kForeignColor).constFirst());
    if (has(data, ColorMime::kColor))
        return colorReferenceResolver().colorForReference(fieldsOf(data, ColorMime::kColor).constFirst());
    return unresolvedReferenceColor();
}

QList<ZVColor> decodeColors(const QMimeData *data)
{
    QList<ZVColor> colors;
    // Foreign fields are kept even when empty (each becomes the unresolved colour), whereas kColor
    // fields skip empties. The two types can therefore yield lists of different lengths for the
    // same field count.
    if (has(data, ColorMime::kForeignColor)) {
        for (const QString &field : fieldsOf(data, ColorMime::kForeignColor))
            colors.append(foreignColor(field));
    } else if (has(data, ColorMime::kColor)) {
        for (const QString &field : fieldsOf(data, ColorMime::kColor)) {
            if (!field.isEmpty())
                colors.append(colorReferenceResolver().colorForReference(field));
        }
    }
    return colors;
}

QStringList decodeColorNames(const QMimeData *data)
{
    return has(data, ColorMime::kName) ? fieldsOf(data, ColorMime::kName) : QStringList();
}

QStringList decodeColorVendorIds(const QMimeData *data)
{
    return has(data, ColorMime::kVendorId) ? fieldsOf(data, ColorMime::kVendorId) : QStringList();
}

QString decodeColorUid(const QMimeData *data)
{
    // The foreign field is returned as is, while a kColor field goes through
    // uidFromColorReference.
    if (has(data, ColorMime::kForeignColor))
        return fieldsOf(data, ColorMime::kForeignColor).constFirst();
    if (has(data, ColorMime::kColor))
        return uidFromColorReference(fieldsOf(data, ColorMime::kColor).constFirst());
    return QString();
}

QStringList decodeColorUids(const QMimeData *data)
{
    // Same precedence as decoding: the foreign type first, then kColor, else nothing.
    const char *type = has(data, ColorMime::kForeignColor) ? ColorMime::kForeignColor
                       : has(data, ColorMime::kColor)      ? ColorMime::kColor
                                                           : nullptr;
    QStringList uids;
    if (!type)
        return uids;
    for (const QString &field : fieldsOf(data, type)) {
        if (!field.isEmpty())
            uids.append(uidFromColorReference(field));
    }
    return uids;
}

QByteArray encodeColorFields(const QStringList &fields)
{
    return fields.join(QLatin1Char(',')).toUtf8();
}

// ---------------------------------------------------------------- dragging

QMimeData *colorDragMimeData(const QString &reference)
{
    // Only the kColor type is set. Ownership passes to the QDrag in startColorDragWithSpec.
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(ColorMime::kColor), reference.toUtf8());
    return data;
}

ZVColor::Spec colorDragSpec(const QString &reference)
{
    // The reference is parsed as colour text, and only its representation is kept.
    return ZVColor(reference).spec();
}

QPixmap colorDragPixmap(const QString &reference, ZVColor::Spec spec)
{
    const ZVColor color = colorReferenceResolver().colorForReference(reference);
    QPixmap pixmap(kDragSide, kDragSide);
    pixmap.fill(Qt::transparent);
    // The reference is resolved and converted to its display colour for that spec, then painted
    // without marks.
    paintColorSwatch(&pixmap, ZVColor(ChromaticityRenderer::instance().displayColorForMode(color, spec)), kDragSide,
                     0);
    return pixmap;
}

void startColorDrag(QObject *source, const QString &reference)
{
    startColorDragWithSpec(source, reference, colorDragSpec(reference));
}

void startColorDragWithSpec(QObject *source, const QString &reference, ZVColor::Spec spec)
{
    // exec blocks until the drop finishes; the drag object is parented to source.
    auto *drag = new QDrag(source); // a child of the source
    drag->setMimeData(colorDragMimeData(reference));
    drag->setPixmap(colorDragPixmap(reference, spec));
    drag->setHotSpot(kDragHotSpot);
    drag->exec(Qt::CopyAction);
}

// ---------------------------------------------------------------- painting

void paintColorSwatch(QPaintDevice *device, const ZVColor &color, int side, int flags)
{
    QPainter painter(device);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int half = side / 2;
    // White ground, then light grey top-right and bottom-left quadrants. At side 13, half is 6, so
    // grey covers x from 6 for y 0..5, and x 0..5 for y from 6.
    painter.fillRect(0, 0, side, side, Qt::white);
    painter.fillRect(half, 0, side, half, Qt::lightGray);
    painter.fillRect(0, half, half, side, Qt::lightGray);
    painter.setPen(Qt::darkGray);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, side - 1, side - 1);
    // The fill sits one pixel inside the border and keeps the colour's alpha, so a translucent
    // colour shows the checker beneath.
    painter.fillRect(1, 1, side - 2, side - 2, color.toQColor());
    if (flags & SwatchWhiteMark)
        paintCornerTriangle(&painter, kCornerTriangleSize, side, 0);
    if (flags & SwatchChannelMark)
        paintDoubleBarMark(&painter, QSize(side, side), 0, kSwatchBar, color);
}

QPixmap swatchIcon(const ZVColor &color)
{
    int flags = 0;
    // Yxy gets the white corner. Nchannel gets the channel bars, plus the corner when origin() is
    // 1. Other specs get no mark.
    if (color.spec() == ZVColor::Yxy)
        flags = SwatchWhiteMark;
    else if (color.spec() == ZVColor::Nchannel)
        flags = color.origin() == 1 ? SwatchWhiteMark | SwatchChannelMark : SwatchChannelMark;
    QPixmap pixmap(kIconSide, kIconSide);
    pixmap.fill(Qt::transparent);
    paintColorSwatch(&pixmap, ZVColor(swatchColor(color)), kIconSide, flags);
    return pixmap;
}

void paintCornerTriangle(QPainter *painter, int size, int side, int inset)
{
    // Top-right right triangle. At side 13, size 6 and inset 0, its points are (7,0), (12,0) and
    // (12,5).
    const QPolygon triangle({QPoint(side - inset - size, inset), QPoint(side - inset - 1, inset),
                             QPoint(side - inset - 1, inset + size - 1)});
    painter->save();
    painter->setPen(Qt::darkGray);
    painter->setBrush(Qt::white);
    painter->drawPolygon(triangle, Qt::OddEvenFill);
    painter->restore();
}

void paintDoubleBarMark(QPainter *painter, const QSize &area, int margin, const QSize &bar, const ZVColor &color)
{
    QColor mark = Qt::white;
    // The mark stays white unless the colour is bright and not (saturated above 0.5 with hue below
    // 25 or above 200). Bright yellow at hue 60 therefore gets grey. A hue of -1 counts as below
    // 25.
    if (color.luminance() >= kBrightMarkLuminance) {
        const int hue = color.hue();
        const bool warmOrCool = hue < kWarmHueBelow || hue > kCoolHueAbove;
        if (!(color.saturationF() > kSaturatedMark && warmOrCool))
            mark = kGreyMark;
    }
    painter->save();
    painter->setPen(mark);
    // The right bar's bottom-right pixel is 3 in from the area's corner, less the margin.
    const int x = area.width() - margin - 3;
    const int y = area.height() - margin - 3;
    paintMarkBar(painter, QPoint(x, y), bar);
    // The second bar sits one pixel-wide gap left of the first.
    paintMarkBar(painter, QPoint(x - bar.width() - 1, y), bar);
    painter->restore();
}

void paintMarkBar(QPainter *painter, const QPoint &bottomRight, const QSize &bar)
{
    // Draws bar.width() vertical lines leftward, each bar.height() pixels tall upward. A 1x4 bar
    // at (10,10) is the line from (10,10) to (10,7).
    for (int i = 0; i < bar.width(); ++i)
        painter->drawLine(bottomRight.x() - i, bottomRight.y(), bottomRight.x() - i, bottomRight.y() - bar.height() + 1);
}

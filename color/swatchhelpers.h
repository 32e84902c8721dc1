#pragma once

#include "zvcolor.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

class QMimeData;
class QObject;
class QPaintDevice;
class QPainter;

// Helpers that every colour widget shares: the screen colour of a colour,
// swatch painting with the marks that tell whites and channel colours apart,
// and colour drag-and-drop. Drag data is text, fields joined with ",", in
// UTF-8 on both sides; references resolve through colorReferenceResolver().
// GUI thread only (they paint, and they use the chromaticity renderer).

namespace ColorMime {
constexpr char kColor[] = "data/x-zvcolor";
constexpr char kName[] = "data/x-zvcolor-name";
constexpr char kVendorId[] = "data/x-zvcolor-vendorid";
constexpr char kOriginatingPreset[] = "data/x-zvcolor-originatingPreset";
// From the older authoring program; wins over kColor when both are present.
constexpr char kForeignColor[] = "x-frescal3/color";
} // namespace ColorMime

// Swatch flags of paintColorSwatch.
enum SwatchFlag { SwatchWhiteMark = 1, SwatchChannelMark = 2 };

// The colour to paint a colour with: its display colour.
QColor swatchColor(const ZVColor &color);

bool canDecodeColor(const QMimeData *data);
ZVColor decodeColor(const QMimeData *data);
QList<ZVColor> decodeColors(const QMimeData *data);
QStringList decodeColorNames(const QMimeData *data);
QString decodeColorUid(const QMimeData *data);
QStringList decodeColorUids(const QMimeData *data);
QStringList decodeColorVendorIds(const QMimeData *data);

// Fields of one MIME type joined with "," as UTF-8, ready for setData.
QByteArray encodeColorFields(const QStringList &fields);

// What a colour drag carries and shows; startColorDrag uses both.
QMimeData *colorDragMimeData(const QString &reference);
QPixmap colorDragPixmap(const QString &reference, ZVColor::Spec spec);
// The representation a drag shows a reference in: that of the reference
// read as a colour text (Invalid for a reference with a uid).
ZVColor::Spec colorDragSpec(const QString &reference);

// Runs a copy drag of `reference` from `source` (a widget), returning when
// the drop is over.
void startColorDrag(QObject *source, const QString &reference);
void startColorDragWithSpec(QObject *source, const QString &reference, ZVColor::Spec spec);

void paintColorSwatch(QPaintDevice *device, const ZVColor &color, int side, int flags);
// The 13 x 13 swatch icon of lists and menus.
QPixmap swatchIcon(const ZVColor &color);
void paintCornerTriangle(QPainter *painter, int size, int side, int inset);
void paintDoubleBarMark(QPainter *painter, const QSize &area, int margin, const QSize &bar, const ZVColor &color);
void paintMarkBar(QPainter *painter, const QPoint &bottomRight, const QSize &bar);

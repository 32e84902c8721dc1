/*
 * Holds one `ZVColor` and, optionally, a library uid, and paints them as a framed swatch over a
 * background image. Every incoming colour passes through `converted`: alpha is forced to 255 when
 * the swatch is opaque-only, and the colour is converted to the display spec unless it is
 * N-channel. `store` then keeps the uid only if the library still contains it. A left press
 * followed by a release emits `selected`, and moving past the drag distance starts a drag whose
 * text is the colour, prefixed by its uid. Drops are screened at drag-enter against the display
 * spec, and only `onReset` emits `colorChanged`.
 */
#include "colorviewwidget.h"

#include "chromaticityrenderer.h"
#include "colordrop.h"
#include "pickerimages.h"
#include "swatchhelpers.h"
#include "zvcolorlibrary.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>

#include <algorithm>

namespace ZVColorPickerLib {

namespace {
const QColor kFramePen(128, 128, 128);
constexpr int kInset = 4;
constexpr int kMainTriangle = 12;
constexpr int kTriangle = 8;
constexpr int kTriangleInset = 2;
constexpr int kBarMargin = 3;
const QSize kMainBar(2, 8);
const QSize kBar(1, 5);
} // namespace

ColorViewWidget::ColorViewWidget(QWidget *parent)
    : QWidget(parent)
    , m_color(ChromaticityRenderer::defaultRgbColor())
    , m_background(PickerImages::kTransparentBackground)
{
    // Without this, Qt sends no drag-enter or drop events to the widget.
    setAcceptDrops(true);
}

void ColorViewWidget::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void ColorViewWidget::setDisplaySpec(int mode)
{
    m_displaySpec = mode;
    update();
}

ZVColor ColorViewWidget::converted(const ZVColor &color) const
{
    ZVColor result = color;
    if (m_opaqueOnly)
        result.setAlpha8(255);
    // N-channel colours keep their own spec. Others are converted, and Yxy results are clamped to
    // the renderer's gamut.
    if (result.spec() != m_displaySpec && result.spec() != ZVColor::Nchannel) {
        result = m_displaySpec == ZVColor::Yxy ? ChromaticityRenderer::instance().clampToGamut(result.toYxy())
                                               : result.toRgb();
    }
    return result;
}

void ColorViewWidget::store(const ZVColor &color, const QString &uid)
{
    m_color = converted(color);
    // A uid the library no longer contains is dropped, so the swatch never carries a stale uid.
    m_uidText = ZVColorLibrary::instance()->containsUid(uid) ? uid : QString();
    update();
}

void ColorViewWidget::setColor(const ZVColor &color, const QString &uid)
{
    store(color, uid);
}

void ColorViewWidget::setOpacity(int opacity)
{
    // The opacity is clamped into 0..255 first, so for example 300 becomes 255 and -5 becomes 0.
    m_color.setAlpha8(uint(std::clamp(opacity, 0, 255)));
    // The uid text is replaced by the colour's string form. `mouseMoveEvent` prepends it only if
    // the library contains it.
    m_uidText = m_color.toString();
    update();
}

QColor ColorViewWidget::screenColor() const
{
    ZVColor shown;
    if (m_displaySpec == ZVColor::Yxy)
        shown = m_color.spec() == ZVColor::Nchannel ? m_color : m_color.toYxy(0, -1);
    else
        shown = m_color.toRgb();
    QColor screen = ChromaticityRenderer::instance().displayColor(shown);
    if (!isEnabled()) {
        // A disabled swatch keeps hue and saturation but scales value by 0.4 and is fully opaque.
        // For example, value 200 becomes 80.
        screen = QColor::fromHsv(screen.hsvHue(), screen.hsvSaturation(), int(screen.value() * kDisabledValueFactor),
                                 255);
    }
    return screen;
}

void ColorViewWidget::paintEvent(QPaintEvent *)
{
    const int w = width();
    const int h = height();
    // Centres a rectangle 4 pixels smaller than the widget. For w = 30: x = 15 - 13 = 2 and width
    // 26.
    const QRect inner(w / 2 - (w - kInset) / 2, h / 2 - (h - kInset) / 2, w - kInset, h - kInset);
    // Shrunk by one pixel, so the 1-pixel frame pen stays inside the inset rectangle.
    const QRect shrunk = inner.adjusted(0, 0, -1, -1);
    QPainter painter(this);
    painter.setPen(QPen(kFramePen, 1));
    painter.setBrush(QBrush(m_background));
    // The background is drawn first, so a translucent colour shows it through. The frame is drawn
    // with both fills.
    painter.drawRect(shrunk);
    const QColor screen = screenColor();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(screen);
    painter.drawRect(shrunk);
    if (m_displaySpec == ZVColor::Yxy)
        paintCornerTriangle(&painter, m_mainSwatch ? kMainTriangle : kTriangle, w, kTriangleInset);
    if (m_color.spec() == ZVColor::Nchannel)
        paintDoubleBarMark(&painter, QSize(w, h), kBarMargin, m_mainSwatch ? kMainBar : kBar, ZVColor(screen));
}

void ColorViewWidget::mousePressEvent(QMouseEvent *event)
{
    // All buttons held at the press are recorded; the release checks whether the left one was
    // among them.
    m_pressButtons = event->buttons();
    if (event->button() == Qt::LeftButton)
        m_pressPosition = event->position().toPoint();
}

void ColorViewWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // Emitted whenever the press included the left button, wherever the release happens.
    if (m_pressButtons.testFlag(Qt::LeftButton))
        Q_EMIT selected();
    m_pressButtons = event->buttons();
}

void ColorViewWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!event->buttons().testFlag(Qt::LeftButton))
        return;
    const QPoint distance = event->position().toPoint() - m_pressPosition;
    // No drag until the pointer has moved at least the platform's start-drag distance from the
    // left-button press.
    if (distance.manhattanLength() < QApplication::startDragDistance())
        return;
    QString text = m_color.toString();
    // A uid is prepended only while the library still contains it.
    if (!m_uidText.isEmpty() && ZVColorLibrary::instance()->containsUid(m_uidText))
        text.prepend(m_uidText);
    startColorDragWithSpec(this, text, m_color.spec());
}

QMenu *ColorViewWidget::createContextMenu()
{
    auto *menu = new QMenu(this);
    connect(menu->addAction(tr("Add to Project Swatches")), &QAction::triggered, this,
            &ColorViewWidget::onAddToFavorites);
    // Reset is offered only on non-main swatches.
    if (!m_mainSwatch)
        connect(menu->addAction(tr("Reset")), &QAction::triggered, this, &ColorViewWidget::onReset);
    return menu;
}

void ColorViewWidget::contextMenuEvent(QContextMenuEvent *event)
{
    // Menus are shown only for positions inside the widget.
    if (!rect().contains(event->pos()))
        return;
    QMenu *menu = createContextMenu();
    menu->exec(event->globalPos());
    // `exec` blocks until the menu closes, so any triggered action has already run; the menu is
    // then freed later on the event loop.
    menu->deleteLater();
}

void ColorViewWidget::onAddToFavorites()
{
    Q_EMIT addToFavorites(m_color);
}

void ColorViewWidget::onCopyToMainColor()
{
    Q_EMIT copyToMainColor(m_color, m_uidText);
}

void ColorViewWidget::onReset()
{
    // Resets to default white in Yxy mode and to the default RGB colour otherwise. It is the only
    // path here that emits `colorChanged`, with an empty uid.
    m_color = m_displaySpec == ZVColor::Yxy ? ChromaticityRenderer::defaultWhite()
                                            : ChromaticityRenderer::defaultRgbColor();
    m_uidText.clear();
    Q_EMIT colorChanged(m_color, QString());
    update();
}

bool ColorViewWidget::fitsDisplaySpec(const ZVColor &color) const
{
    return colorFitsDisplaySpec(color, m_displaySpec);
}

void ColorViewWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // Colours that do not fit the display spec are refused here. `dropEvent` checks only
    // decodability, so this is where the spec is enforced.
    if (!canDecodeColor(event->mimeData()) || !fitsDisplaySpec(decodeColor(event->mimeData()))) {
        event->ignore();
        return;
    }
    acceptColorDrop(event, this);
}

void ColorViewWidget::dropEvent(QDropEvent *event)
{
    if (!canDecodeColor(event->mimeData())) {
        event->ignore();
        return;
    }
    acceptColorDrop(event, this);
    // Goes through `store`, so the dropped colour is converted and its uid filtered like
    // `setColor`.
    store(decodeColor(event->mimeData()), decodeColorUid(event->mimeData()));
    // A drop on the main swatch also reports a selection, as a click would.
    if (m_mainSwatch)
        Q_EMIT selected();
}

} // namespace ZVColorPickerLib

/*
 * Builds the HSB/RGB page and keeps its five colour controls in step. A pick in any control
 * reaches picked(), which stores the colour, pushes it through showIn into every other control,
 * moves the spectrum's zoom rectangle to the grid's area and emits colorChanged once. setColor
 * follows the same path into all five controls without emitting. Shortcuts and the wheel go
 * through the zoom control, whose zoomLevelChanged signal sets the grid's level. The grid is
 * linked to its zoom control and given its zoom range only in restoreSettings, and saveSettings
 * writes the splitter state and zoom level back.
 */
#include "rgbpickerwidget.h"

#include "colordrop.h"
#include "colorsliderswidget.h"
#include "colorzoomwidget.h"
#include "hsbspectrumwidget.h"
#include "hsbtintsandshadeswidget.h"
#include "swatchhelpers.h"
#include "zoomcontrolwidget.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMimeData>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace ZVColorPickerLib {

namespace {
// QSettings keys shared by restoreSettings and saveSettings; renaming one loses the stored
// splitter layout or zoom level.
const QString kSplitterStateKey = QStringLiteral("colorPickerTopSplitterState");
const QString kZoomLevelKey = QStringLiteral("colorPickerZoomLevel");
constexpr int kFormWidth = 1055;
constexpr int kFormHeight = 381;
constexpr int kAreaMinimum = 40;
constexpr int kZoomControlWidth = 30;
constexpr int kSplitterHandle = 5;
constexpr int kControlsHeight = 93;
constexpr int kControlsSpacing = 4;
// Qt reports wheel angles in eighths of a degree, so a delta of 8 or more upward (one degree)
// counts as zooming in.
constexpr int kWheelEighths = 8;

// Creates one of the three picture areas inside the splitter. The 40 x 40 minimum keeps it visible
// in the non-collapsible splitter, and strong focus lets it take keys by Tab or click.
template<typename Area>
Area *area(const char *name, QWidget *parent)
{
    auto *widget = new Area(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setMinimumSize(kAreaMinimum, kAreaMinimum);
    widget->setFocusPolicy(Qt::StrongFocus);
    return widget;
}

// A slider group gets the same fixed height as the controls frame that holds it, and never takes
// focus itself.
template<typename Group>
Group *sliderGroup(const char *name, QWidget *parent)
{
    auto *group = new Group(parent);
    group->setObjectName(QString::fromLatin1(name));
    group->setFixedHeight(kControlsHeight);
    group->setFocusPolicy(Qt::NoFocus);
    return group;
}
} // namespace

RgbPickerWidget::RgbPickerWidget(QWidget *parent)
    : QWidget(parent)
{
    // Must come first: every control pointer used below stays null until buildForm runs.
    buildForm();
    setAcceptDrops(true);
    // Each area is marked shown. Showing the zoom grid also shows the zoom control and the
    // spectrum's zoom rectangle and aligns the gradients. Once all three are shown, focus frames
    // are on.
    showArea(m_spectrum, &m_spectrumShown);
    showArea(m_zoomGrid, &m_zoomShown);
    showArea(m_tints, &m_tintsShown);

    connect(m_spectrum, &HsbSpectrumWidget::colorChanged, this, &RgbPickerWidget::onSpectrumColorChanged);
    connect(m_tints, &HsbTintsAndShadesWidget::colorChanged, this, &RgbPickerWidget::onTintsAndShadesColorChanged);
    connect(m_zoomGrid, &HsbSpectrumZoomWidget::colorChanged, this, &RgbPickerWidget::onSpectrumZoomColorChanged);
    connect(m_zoomControl, &ZoomControlWidget::zoomLevelChanged, this, &RgbPickerWidget::onSpectrumZoomLevelChanged);
    connect(m_rgbSliders, &RgbSlidersWidget::colorChanged, this, &RgbPickerWidget::onRgbSlidersChanged);
    connect(m_hsbSliders, &HsbSlidersWidget::colorChanged, this, &RgbPickerWidget::onHsbSlidersChanged);
    // Besides updateZoomArea after each colour or level change, the grid's own area changes also
    // reach the spectrum directly.
    connect(m_zoomGrid, &HsbSpectrumZoomWidget::zoomAreaChanged, m_spectrum, &HsbSpectrumWidget::setZoomArea);

    // Ctrl+= zooms in as well as Ctrl++; on layouts where + shares the = key, the first can be
    // typed without Shift.
    m_zoomInShortcut = new QShortcut(QKeySequence(tr("CTRL+=")), this);
    m_zoomInPlusShortcut = new QShortcut(QKeySequence(tr("CTRL++")), this);
    m_zoomOutShortcut = new QShortcut(QKeySequence(tr("CTRL+-")), this);
    connect(m_zoomInShortcut, &QShortcut::activated, this, &RgbPickerWidget::zoomIn);
    connect(m_zoomInPlusShortcut, &QShortcut::activated, this, &RgbPickerWidget::zoomIn);
    connect(m_zoomOutShortcut, &QShortcut::activated, this, &RgbPickerWidget::zoomOut);

    // Starts on red so every control shows a colour; setColor emits nothing, so no colorChanged
    // leaves during construction.
    setColor(ZVColor(Qt::red));
}

// Lays out the page: a row with the fixed-width zoom control at the left and the splitter holding
// spectrum, zoom grid and tints in that order, then a fixed-height frame with the RGB and HSB
// slider groups side by side.
void RgbPickerWidget::buildForm()
{
    setWindowTitle(QStringLiteral("RgbPickerWidget"));
    resize(kFormWidth, kFormHeight);
    auto *page = new QVBoxLayout(this);
    page->setObjectName(QStringLiteral("verticalLayout_2"));
    page->setSpacing(0);
    page->setContentsMargins(0, 0, 0, 0);

    auto *top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("horizontalLayout_6"));
    top->setSpacing(0);
    m_zoomControl = new ZoomControlWidget(this);
    m_zoomControl->setObjectName(QStringLiteral("zoomControlWidget"));
    m_zoomControl->setMinimumSize(kZoomControlWidth, kAreaMinimum);
    m_zoomControl->setMaximumWidth(kZoomControlWidth);
    m_zoomControl->setFocusPolicy(Qt::NoFocus);
    auto *splitterRow = new QHBoxLayout;
    splitterRow->setObjectName(QStringLiteral("horizontalLayout_7"));
    splitterRow->setSpacing(0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_splitter->setHandleWidth(kSplitterHandle);
    // Dragging a handle can't shrink an area to nothing; each stops at its 40 x 40 minimum.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_spectrum = area<HsbSpectrumWidget>("hsbSpectrumWidget", m_splitter);
    m_zoomGrid = area<HsbSpectrumZoomWidget>("hsbSpectrumZoomWidget", m_splitter);
    m_tints = area<HsbTintsAndShadesWidget>("hsbTintsAndShadesWidget", m_splitter);
    splitterRow->addWidget(m_splitter);
    top->addWidget(m_zoomControl);
    top->addLayout(splitterRow);
    page->addLayout(top);

    m_controlsFrame = new QFrame(this);
    m_controlsFrame->setObjectName(QStringLiteral("rgbControlsFrame"));
    m_controlsFrame->setFixedHeight(kControlsHeight);
    m_controlsFrame->setFrameShape(QFrame::NoFrame);
    m_controlsFrame->setFrameShadow(QFrame::Plain);
    m_controlsFrame->setLineWidth(0);
    auto *frameLayout = new QVBoxLayout(m_controlsFrame);
    frameLayout->setObjectName(QStringLiteral("verticalLayout"));
    frameLayout->setSpacing(0);
    frameLayout->setContentsMargins(0, 0, 0, 2);
    auto *sliders = new QHBoxLayout;
    sliders->setObjectName(QStringLiteral("horizontalLayout_5"));
    sliders->setSpacing(kControlsSpacing);
    // Only the left and right margins are replaced; top and bottom keep what the style gave the
    // layout.
    const QMargins styleMargins = sliders->contentsMargins();
    sliders->setContentsMargins(kControlsSpacing, styleMargins.top(), kControlsSpacing, styleMargins.bottom());
    m_rgbSliders = sliderGroup<RgbSlidersWidget>("rgbSlidersWidget", m_controlsFrame);
    m_hsbSliders = sliderGroup<HsbSlidersWidget>("hsbSlidersWidget", m_controlsFrame);
    sliders->addWidget(m_rgbSliders);
    sliders->addWidget(m_hsbSliders);
    frameLayout->addLayout(sliders);
    page->addWidget(m_controlsFrame);
}

// Sets the area's shown flag and makes the area and the splitter visible. The focus-frame rule is
// applied again after every change in what is shown.
void RgbPickerWidget::showArea(QWidget *shownArea, bool *flag)
{
    *flag = true;
    m_splitter->setVisible(true);
    shownArea->setVisible(true);
    if (shownArea == m_zoomGrid) {
        m_zoomControl->setVisible(true);
        m_spectrum->setZoomAreaVisible(true);
        alignAreas();
    }
    applyFocusFrameRule();
}

void RgbPickerWidget::applyFocusFrameRule()
{
    // Focus frames only serve to tell areas apart. With one area shown none is drawn, and with
    // none shown the splitter is hidden. For example, with all three flags true, shown is 3 and
    // all three areas draw frames.
    const int shown = int(m_spectrumShown) + int(m_tintsShown) + int(m_zoomShown);
    if (shown == 0) {
        m_splitter->setVisible(false);
        return;
    }
    m_spectrum->setFocusFrameEnabled(shown > 1);
    m_zoomGrid->setFocusFrameEnabled(shown > 1);
    m_tints->setFocusFrameEnabled(shown > 1);
}

void RgbPickerWidget::alignAreas()
{
    // Spectrum and tints get the same gradient step (14) and margin (6). This runs when the zoom
    // grid is shown and again after settings are restored.
    for (GradientColorSelectorWidget *gradient : {static_cast<GradientColorSelectorWidget *>(m_spectrum),
                                                  static_cast<GradientColorSelectorWidget *>(m_tints)}) {
        gradient->setGradientStep(kAlignedStep);
        gradient->setGradientMargin(kAlignedMargin);
    }
}

// controls is a bit mask of Control values, and each set bit pushes the colour into that control:
// AllControls & ~Zoom = 27 updates all but the grid. The spectrum's zoom rectangle is refreshed
// from the grid whatever the mask.
void RgbPickerWidget::showIn(int controls, const ZVColor &color)
{
    if (controls & Spectrum)
        m_spectrum->setColor(color);
    if (controls & Tints)
        m_tints->setColor(color);
    if (controls & Zoom)
        m_zoomGrid->setCenterColor(color);
    if (controls & RgbSliders)
        m_rgbSliders->setColor(color);
    if (controls & HsbSliders)
        m_hsbSliders->setColor(color);
    updateZoomArea();
}

void RgbPickerWidget::updateZoomArea()
{
    m_spectrum->setZoomArea(m_zoomGrid->zoomArea());
}

void RgbPickerWidget::setColor(const ZVColor &color)
{
    m_currentColour = color;
    // Both copies are made opaque whatever alpha the caller passed. m_currentColour keeps the
    // given colour's spec, while m_shownColour is its toRgb result.
    m_currentColour.setAlpha8(255);
    m_shownColour = m_currentColour.toRgb();
    m_shownColour.setAlpha8(255);
    showIn(AllControls, m_shownColour);
}

// The source control is left out of the mask so the control the user is moving isn't reset by its
// own colour. Unlike setColor, alpha is kept as picked, and the uid is always empty here; only a
// drop passes one on.
void RgbPickerWidget::picked(Control source, const ZVColor &color)
{
    m_currentColour = color;
    m_shownColour = color;
    showIn(AllControls & ~source, color);
    Q_EMIT colorChanged(m_shownColour, QString());
}

void RgbPickerWidget::onSpectrumColorChanged(ZVColor color)
{
    picked(Spectrum, color);
}

void RgbPickerWidget::onTintsAndShadesColorChanged(ZVColor color)
{
    picked(Tints, color);
}

void RgbPickerWidget::onSpectrumZoomColorChanged(ZVColor color)
{
    picked(Zoom, color); // the grid keeps its centre and selection
}

void RgbPickerWidget::onRgbSlidersChanged(ZVColor color)
{
    picked(RgbSliders, color);
}

void RgbPickerWidget::onHsbSlidersChanged(ZVColor color)
{
    picked(HsbSliders, color);
}

// The grid's level is set before updateZoomArea reads the grid's area, so the spectrum's rectangle
// matches the new level.
void RgbPickerWidget::onSpectrumZoomLevelChanged(int level)
{
    m_zoomGrid->setZoomLevel(level);
    updateZoomArea();
}

void RgbPickerWidget::zoomIn()
{
    m_zoomControl->zoomIn();
}

void RgbPickerWidget::zoomOut()
{
    m_zoomControl->zoomOut();
}

// Order matters: the control is linked to the grid and given the grid's range before any level is
// set. A missing key falls back to the minimum level, and the value is clamped so both get the
// same level; with a range of 1..8, a stored 12 would become 8.
void RgbPickerWidget::restoreSettings()
{
    QSettings settings;
    // An absent key gives an empty byte array, which restoreState rejects, leaving the splitter as
    // buildForm laid it out.
    m_splitter->restoreState(settings.value(kSplitterStateKey).toByteArray());
    m_zoomGrid->setCompanion(m_zoomControl);
    m_zoomControl->setZoomRange(m_zoomGrid->minimumZoomLevel(), m_zoomGrid->maximumZoomLevel());
    // A stored level outside the range (an edited settings file) is brought into it.
    const int level = std::clamp(settings.value(kZoomLevelKey, m_zoomGrid->minimumZoomLevel()).toInt(),
                                 m_zoomGrid->minimumZoomLevel(), m_zoomGrid->maximumZoomLevel());
    m_zoomControl->setZoomLevel(level);
    m_zoomGrid->setZoomLevel(level);
    updateZoomArea();
    alignAreas();
}

void RgbPickerWidget::saveSettings()
{
    QSettings settings;
    settings.setValue(kSplitterStateKey, m_splitter->saveState());
    // The level stored is the grid's, which restoreSettings later clamps to the grid's range.
    settings.setValue(kZoomLevelKey, m_zoomGrid->zoomLevel());
}

void RgbPickerWidget::wheelEvent(QWheelEvent *event)
{
    const int dy = event->angleDelta().y();
    // Only whole 120-unit notches count, with integer division. For dy = 240, steps is 2 and dy/8
    // is 30, so zoomIn runs twice; for dy = -240 zoomOut runs twice; for dy = 60 nothing happens
    // and the event is not accepted here.
    const int steps = std::abs(dy / kWheelNotch);
    if (steps < 1)
        return;
    for (int i = 0; i < steps; ++i) {
        if (dy / kWheelEighths >= 1)
            zoomIn();
        else
            zoomOut();
    }
    event->accept();
}

bool RgbPickerWidget::acceptsDrag(QDropEvent *event) const
{
    const QMimeData *data = event->mimeData();
    if (!canDecodeColor(data))
        return false;
    const ZVColor color = decodeColor(data);
    // Accepts RGB and HSV colours, and N-channel colours whose origin is 0. Any other spec, or
    // data that can't be decoded as a colour, is refused.
    return color.spec() == ZVColor::Rgb || color.spec() == ZVColor::Hsv
        || (color.spec() == ZVColor::Nchannel && color.origin() == 0);
}

void RgbPickerWidget::dragEnterEvent(QDragEnterEvent *event)
{
    acceptColorDropIf(event, this, acceptsDrag(event));
}

void RgbPickerWidget::dropEvent(QDropEvent *event)
{
    // The drop of a colour of the White page is refused here too, not only
    // on entering: a drop without a preceding accepted enter changes nothing.
    if (!acceptColorDropIf(event, this, acceptsDrag(event)))
        return;
    const ZVColor color = decodeColor(event->mimeData());
    const QString uid = decodeColorUid(event->mimeData());
    // setColor shows the dropped colour, made opaque, in every control. The emitted colour is the
    // dropped one as decoded, with its alpha and its uid, unlike a pick, which emits an empty uid.
    setColor(color);
    Q_EMIT colorChanged(color, uid);
}

} // namespace ZVColorPickerLib

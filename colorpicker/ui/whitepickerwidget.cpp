/*
 * Builds the white page: a colour-temperature strip on top, then a tint strip and a black-body
 * curve, all kept on one white point and one held intensity. Strip changes go through emitWhite,
 * which turns temperature and tint into CIE x,y and emits. A curve pick keeps the page's
 * intensity, updates the strips and emits, and shortcuts nudge the curve toward red, green or
 * blue. setColor shows a colour without emitting; a drop shows it, then emits the new intensity
 * and the dropped colour with its uid.
 */
#include "whitepickerwidget.h"

#include "blackbodycurvewidget.h"
#include "cctmath.h"
#include "chromaticityrenderer.h"
#include "colordrop.h"
#include "colortempsliderwidget.h"
#include "colortintsliderwidget.h"
#include "swatchhelpers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMimeData>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ZVColorPickerLib {

namespace {
constexpr int kCurveMinimumWidth = 150;
constexpr int kCurveMinimumHeight = 131;
constexpr int kFrameMinimumWidth = 110;
constexpr int kTintGap = 10;

// The intensity the page holds and stamps on every white it emits: a
// luminance outside 0..1 (or not a number) from a given or dropped colour
// would make each later pick an invalid colour, so it is held in range and
// a non-finite one counts as dark.
double heldIntensity(double luminance)
{
    // For example, 1.4 becomes 1.0, -0.2 becomes 0.0 and NaN becomes 0.0.
    return std::isfinite(luminance) ? std::clamp(luminance, 0.0, 1.0) : 0.0;
}
} // namespace

WhitePickerWidget::WhitePickerWidget(QWidget *parent)
    : QWidget(parent)
{
    buildForm();
    setAcceptDrops(true);
    m_tintSlider->setTintRange(-kTintPositions, kTintPositions);
    connect(m_curve, &BlackBodyCurveWidget::colorChanged, this, &WhitePickerWidget::onBlackBodyCurveColorChanged);
    connect(m_cctSlider, &ColorTempSliderWidget::colorTempChanged, this, &WhitePickerWidget::onColorTempChanged);
    connect(m_tintSlider, &ColorTintSliderWidget::colorTintChanged, this, &WhitePickerWidget::onColorTintChanged);
    // QT_TR_NOOP only marks the key strings for translation; addShortcut translates them with tr
    // when it builds each key sequence.
    addShortcut(QT_TR_NOOP("Ctrl+R"), &WhitePickerWidget::onIncreaseRed);
    addShortcut(QT_TR_NOOP("Ctrl+Shift+R"), &WhitePickerWidget::onDecreaseRed);
    addShortcut(QT_TR_NOOP("Ctrl+G"), &WhitePickerWidget::onIncreaseGreen);
    addShortcut(QT_TR_NOOP("Ctrl+Shift+G"), &WhitePickerWidget::onDecreaseGreen);
    addShortcut(QT_TR_NOOP("Ctrl+B"), &WhitePickerWidget::onIncreaseBlue);
    addShortcut(QT_TR_NOOP("Ctrl+Shift+B"), &WhitePickerWidget::onDecreaseBlue);
    // Starts on the renderer's default white, marked in range, without emitting.
    setColor(ChromaticityRenderer::defaultWhite(), true);
}

void WhitePickerWidget::buildForm()
{
    setObjectName(QStringLiteral("WhitePickerWidget"));
    setWindowTitle(QStringLiteral("WhitePickerWidget"));
    resize(728, 352);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(0, 0, 0, 3);
    m_cctSlider = new ColorTempSliderWidget(this);
    m_cctSlider->setObjectName(QStringLiteral("cctSliderWidget"));
    m_cctSlider->setMinimumHeight(20);
    // The strips take focus only by click, so of the three controls only the curve is reached by
    // Tab.
    m_cctSlider->setFocusPolicy(Qt::ClickFocus);
    layout->addWidget(m_cctSlider);

    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    m_tintSlider = new ColorTintSliderWidget(this);
    m_tintSlider->setObjectName(QStringLiteral("tintSliderWidget"));
    m_tintSlider->setFocusPolicy(Qt::ClickFocus);
    row->addWidget(m_tintSlider);
    row->addSpacing(kTintGap);
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setMinimumWidth(kFrameMinimumWidth);
    frame->setFrameShape(QFrame::NoFrame);
    frame->setFrameShadow(QFrame::Plain);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    frameLayout->setContentsMargins(0, 0, 0, 0);
    m_curve = new BlackBodyCurveWidget(frame);
    m_curve->setObjectName(QStringLiteral("blackBodyCurveWidget"));
    m_curve->setMinimumSize(kCurveMinimumWidth, kCurveMinimumHeight);
    m_curve->setFocusPolicy(Qt::StrongFocus);
    m_curve->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    frameLayout->addWidget(m_curve);
    row->addWidget(frame);
    row->addStretch();
    layout->addLayout(row);
}

void WhitePickerWidget::addShortcut(const char *keys, void (WhitePickerWidget::*slot)())
{
    // Each shortcut is a child of the page, so it lives as long as the page and, by Qt's default
    // context, works anywhere in the page's window.
    auto *shortcut = new QShortcut(QKeySequence(tr(keys)), this);
    connect(shortcut, &QShortcut::activated, this, slot);
}

// The curve and the strips get the colour clamped to the renderer's gamut, while m_currentColour
// keeps it unclamped. The held intensity comes from the unclamped colour's luminance, and inRange
// is passed to the curve only.
void WhitePickerWidget::setColor(const ZVColor &color, bool inRange)
{
    m_currentColour = color;
    m_shownColour = ChromaticityRenderer::instance().clampToGamut(color);
    m_intensity = heldIntensity(color.luminance());
    syncStrips(m_shownColour);
    m_curve->setColor(m_shownColour, inRange);
    m_curve->setIntensity(m_intensity);
}

void WhitePickerWidget::syncStrips(const ZVColor &color)
{
    int cct = 0;
    int tint = 0;
    // When no temperature and tint can be found for the point, both strips show 0, whatever a
    // failed call left in the outputs.
    if (!cctTintFromXy(color.cieX(), color.cieY(), &cct, &tint)) {
        cct = 0;
        tint = 0;
    }
    // The strips get the luminance of the colour passed in, not m_intensity.
    const double Y = color.luminance();
    m_cctSlider->setColorTemp(cct);
    m_cctSlider->setIntensity(Y);
    m_tintSlider->setTint(tint);
    m_tintSlider->setCctAndIntensity(cct, Y);
}

void WhitePickerWidget::emitWhite(int cct, int tint, double Y)
{
    // Caps the tint only from above at the renderer's limit for this temperature: with a limit of
    // 30, tint 45 emits tint 30's point, while a tint below the limit passes unchanged. A failed
    // conversion emits x = y = 0.
    const int limit = ChromaticityRenderer::instance().tintLimitForCct(cct);
    double x = 0.0;
    double y = 0.0;
    if (!xyFromCctTint(cct, std::min(tint, limit), &x, &y)) {
        x = 0.0;
        y = 0.0;
    }
    // Only luminance and chromaticity are written, so the rest of m_currentColour carries over
    // from the last colour set or picked.
    m_currentColour.setLuminance(Y);
    m_currentColour.setCieX(x);
    m_currentColour.setCieY(y);
    m_shownColour = m_currentColour;
    Q_EMIT colorChanged(m_shownColour, QString());
}

void WhitePickerWidget::onIntensityChanged(double intensity)
{
    // Holds the intensity in range, passes it to all three controls and emits the white again at
    // the strips' current temperature and tint.
    m_intensity = heldIntensity(intensity);
    m_cctSlider->setIntensity(m_intensity);
    m_tintSlider->setIntensity(m_intensity);
    m_curve->setIntensity(m_intensity);
    emitWhite(m_cctSlider->cct(), m_tintSlider->tint(), m_intensity);
}

void WhitePickerWidget::onColorTempChanged(int cct)
{
    m_curve->setCctTint(cct, m_tintSlider->tint());
    // emitWhite reads the tint after setColorTemp, so it gets whatever tint the strip holds for
    // the new temperature.
    m_tintSlider->setColorTemp(cct);
    emitWhite(cct, m_tintSlider->tint(), m_intensity);
}

void WhitePickerWidget::onColorTintChanged(int colorTint)
{
    // A tint change leaves the temperature strip alone; only the curve and the emitted white
    // follow it.
    m_curve->setCctTint(m_cctSlider->cct(), colorTint);
    emitWhite(m_cctSlider->cct(), colorTint, m_intensity);
}

void WhitePickerWidget::onBlackBodyCurveColorChanged(ZVColor color)
{
    // The curve's own luminance is replaced by the held intensity, so moving along the curve never
    // changes brightness. Unlike setColor, no gamut clamp is applied here.
    color.setLuminance(m_intensity);
    m_currentColour = color;
    m_shownColour = m_currentColour;
    syncStrips(m_currentColour);
    Q_EMIT colorChanged(m_shownColour, QString());
}

// Each pair moves the curve by plus or minus kNudge toward one primary, and the Shift variant
// reverses the direction.
void WhitePickerWidget::onIncreaseRed() { m_curve->nudgeTowardRed(kNudge); }
void WhitePickerWidget::onDecreaseRed() { m_curve->nudgeTowardRed(-kNudge); }
void WhitePickerWidget::onIncreaseGreen() { m_curve->nudgeTowardGreen(kNudge); }
void WhitePickerWidget::onDecreaseGreen() { m_curve->nudgeTowardGreen(-kNudge); }
void WhitePickerWidget::onIncreaseBlue() { m_curve->nudgeTowardBlue(kNudge); }
void WhitePickerWidget::onDecreaseBlue() { m_curve->nudgeTowardBlue(-kNudge); }

bool WhitePickerWidget::acceptsDrag(QDropEvent *event) const
{
    const QMimeData *data = event->mimeData();
    // Only decodable colours that colorFitsDisplaySpec accepts for Yxy are taken.
    return canDecodeColor(data) && colorFitsDisplaySpec(decodeColor(data), ZVColor::Yxy);
}

void WhitePickerWidget::dragEnterEvent(QDragEnterEvent *event)
{
    acceptColorDropIf(event, this, acceptsDrag(event));
}

void WhitePickerWidget::dropEvent(QDropEvent *event)
{
    // Refused here as well as on entering: a drop without an accepted enter
    // changes nothing.
    if (!acceptColorDropIf(event, this, acceptsDrag(event)))
        return;
    const ZVColor color = decodeColor(event->mimeData());
    const QString uid = decodeColorUid(event->mimeData());
    // Clamped here and again inside setColor, so m_currentColour holds the clamped colour. The
    // intensity setColor took from the clamped colour is then replaced by the dropped colour's own
    // luminance, emitted before the dropped colour itself, which is sent unclamped.
    setColor(ChromaticityRenderer::instance().clampToGamut(color), true);
    m_intensity = heldIntensity(color.luminance());
    Q_EMIT intensityChanged(m_intensity);
    Q_EMIT colorChanged(color, uid);
}

} // namespace ZVColorPickerLib

/*
 * Holds the picker body: an RGB page and a White page in one stack, the channel panels in a second
 * stack kept on the same page, opacity and intensity sliders, and a main swatch above a row of
 * comparison swatches. Colours arrive through setColor or onNChannelPickerColorChanged, which show
 * the colour on a page, write it to the target swatch and report it as mainColorChanged or
 * comparisonColorChanged. Each page keeps its own swatch colours in m_store, saved when the page
 * is left and restored when it is entered. A process-wide store seeds new bodies, and
 * refreshPickers publishes a body's store back to it.
 */
#include "zvcolorpickerwidget.h"

#include "chromaticityrenderer.h"
#include "colorviewwidget.h"
#include "nchannelpickerwidget.h"
#include "percentsliderwidgets.h"
#include "rgbpickerwidget.h"
#include "whitepickerwidget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace ZVColorPickerLib {

namespace {

// The top of the 8-bit range, used for alpha and for the intensity slider's levels.
constexpr int kMaximumLevel = 255;
constexpr int kPanelHeight = 150;
constexpr int kRgbPageMinimumHeight = 229;

// The swatches shared by every picker body of the process.
struct SharedSwatches
{
    // Copied whole into each body by initializeSwatches and replaced whole by refreshPickers.
    ZVColorPickerWidget::SwatchStore store;
    // False until the first initializeSwatches, and again after resetSharedSwatches, which makes
    // the next body seed the store afresh.
    bool seeded = false;
};

SharedSwatches &shared()
{
    // Built on the first call and shared by every body in the process.
    static SharedSwatches swatches;
    return swatches;
}

// A fraction outside 0..1, or not a number (a colour text can carry one),
// gives the nearest end of the slider: converting it unclamped is undefined.
int levelOf(double fraction)
{
    if (!(fraction > 0.0))
        return 0;
    if (fraction >= 1.0)
        return kMaximumLevel;
    // Rounds half up: 0.5 * 255 = 127.5, plus 0.5 floors to 128. A NaN fails the first test and
    // gives 0; 1.2 gives 255.
    return int(std::floor(fraction * kMaximumLevel + 0.5));
}

bool belongsToRgbPage(const ZVColor &color)
{
    // Rgb, Hsv and channel colours of origin 0 go to the RGB page. Every other spec, including Yxy
    // and channel colours of any other origin, goes to the White page.
    return color.spec() == ZVColor::Rgb || color.spec() == ZVColor::Hsv
        || (color.spec() == ZVColor::Nchannel && color.origin() == 0);
}

} // namespace

ZVColorPickerWidget::ZVColorPickerWidget(QWidget *parent)
    : QWidget(parent)
    , m_currentColour(ZVColor::fromRgb(255, 0, 0))
{
    // The form is built first and initializeSwatches runs last, because it reads the pages'
    // colours and writes the swatches built here.
    buildForm();
    setAcceptDrops(false);
    setMouseTracking(true);
    // A page number serves as an index into both stacks, m_panels and panelNames, and is the value
    // placeOnPage sends, which the button row reads as 0 for RGB. Pages are added in the order
    // kRgbPage, kWhitePage, so all of these agree only when kRgbPage is 0 and kWhitePage is 1.
    m_pages->setCurrentIndex(kRgbPage);
    m_panelStack->setCurrentIndex(kRgbPage);
    m_intensity->setRange(0, kMaximumLevel);
    m_comparisonVisible = true;
    // The main swatch starts as the marked one, so the first setColor writes it and reports
    // mainColorChanged.
    selectMainSwatch();
    m_comparisonFrame->show();
    connectSwatches();
    // Each shortcut marks no swatch itself; it reloads one comparison swatch's colour through
    // selectSwatch while the window is active.
    addShortcut(QT_TR_NOOP("Ctrl+1"), &ZVColorPickerWidget::onComparisonSwatch1Selected);
    addShortcut(QT_TR_NOOP("CTRL+2"), &ZVColorPickerWidget::onComparisonSwatch2Selected);
    addShortcut(QT_TR_NOOP("Ctrl+3"), &ZVColorPickerWidget::onComparisonSwatch3Selected);
    m_panels[kRgbPage]->setDisplaySpec(NChannelPickerWidget::kRgbDisplay);
    m_panels[kWhitePage]->setDisplaySpec(NChannelPickerWidget::kWhiteDisplay);
    initializeSwatches();
}

void ZVColorPickerWidget::buildForm()
{
    setObjectName(QStringLiteral("ZVColorPickerWidget"));
    resize(849, 396);
    setMinimumSize(600, 290);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("mainLayout"));
    layout->setSpacing(3);
    layout->setContentsMargins(0, 0, 0, 0);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("stackedWidget"));
    m_rgbPage = new RgbPickerWidget(m_pages);
    m_rgbPage->setObjectName(QStringLiteral("rgbPickerWidget"));
    m_rgbPage->setMinimumHeight(kRgbPageMinimumHeight);
    m_whitePage = new WhitePickerWidget(m_pages);
    m_whitePage->setObjectName(QStringLiteral("whitePickerWidget"));
    m_pages->addWidget(m_rgbPage);
    m_pages->addWidget(m_whitePage);
    // Stretch factors 6, 3 and 1 share spare height among the page stack, the main swatch and the
    // comparison row.
    layout->addWidget(m_pages, 6);

    m_commonSliders = new QFrame(this);
    m_commonSliders->setObjectName(QStringLiteral("commonSlidersFrame"));
    m_commonSliders->setFrameShape(QFrame::NoFrame);
    m_commonSliders->setLineWidth(0);
    m_commonSliders->setMaximumHeight(34);
    auto *sliders = new QHBoxLayout(m_commonSliders);
    sliders->setSpacing(0);
    m_opacity = new OpacitySliderWidget(m_commonSliders);
    m_opacity->setObjectName(QStringLiteral("opacitySliderWidget"));
    m_opacity->setFixedHeight(30);
    m_opacity->setFocusPolicy(Qt::NoFocus);
    m_intensity = new IntensitySliderWidget(m_commonSliders);
    m_intensity->setObjectName(QStringLiteral("intensitySliderWidget"));
    sliders->addWidget(m_opacity);
    sliders->addWidget(m_intensity);
    layout->addWidget(m_commonSliders);

    m_panelStack = new QStackedWidget(this);
    m_panelStack->setObjectName(QStringLiteral("nChannelPickerStackedWidget"));
    // Indexed by page number, which relies on the page numbering described in the constructor.
    const char *panelNames[] = {"rgbNChannelPickerWidget", "whiteNChannelPickerWidget"};
    for (int page : {kRgbPage, kWhitePage}) {
        m_panels[page] = new NChannelPickerWidget(m_panelStack);
        m_panels[page]->setObjectName(QString::fromLatin1(panelNames[page]));
        m_panels[page]->setFixedHeight(kPanelHeight);
        m_panels[page]->setStyleSheet(QStringLiteral("QWidget#nChannelWidget{background-color: rgb(215, 215, 215);}"));
        m_panelStack->addWidget(m_panels[page]);
    }
    layout->addWidget(m_panelStack);

    m_swatches[0] = new ColorViewWidget(this);
    m_swatches[0]->setObjectName(QStringLiteral("mainColorView"));
    m_swatches[0]->setMinimumSize(30, 30);
    m_swatches[0]->setMaximumHeight(64);
    m_swatches[0]->setAcceptDrops(true);
    layout->addWidget(m_swatches[0], 3);

    m_comparisonFrame = new QFrame(this);
    m_comparisonFrame->setObjectName(QStringLiteral("colorComparisonFrame"));
    m_comparisonFrame->setFrameShape(QFrame::NoFrame);
    m_comparisonFrame->setLineWidth(0);
    m_comparisonFrame->setMinimumSize(32, 21);
    m_comparisonFrame->setMaximumHeight(40);
    auto *comparisons = new QHBoxLayout(m_comparisonFrame);
    comparisons->setSpacing(2);
    comparisons->setContentsMargins(0, 0, 0, 0);
    // Index 0 is the main swatch built above; the comparison swatches take indices 1 onward in
    // this row.
    for (int i = 1; i < kSwatches; ++i) {
        m_swatches[i] = new ColorViewWidget(m_comparisonFrame);
        m_swatches[i]->setObjectName(QStringLiteral("colorComparison%1").arg(i));
        m_swatches[i]->setMinimumSize(30, 21);
        m_swatches[i]->setMaximumHeight(40);
        m_swatches[i]->setAcceptDrops(true);
        comparisons->addWidget(m_swatches[i]);
    }
    layout->addWidget(m_comparisonFrame, 1);
}

void ZVColorPickerWidget::connectSwatches()
{
    connect(m_rgbPage, &RgbPickerWidget::colorChanged, this, &ZVColorPickerWidget::onRgbPickerColorChanged);
    connect(m_whitePage, &WhitePickerWidget::colorChanged, this, &ZVColorPickerWidget::onWhitePickerColorChanged);
    connect(m_whitePage, &WhitePickerWidget::intensityChanged, this, &ZVColorPickerWidget::setIntensity);
    connect(m_opacity, &OpacitySliderWidget::opacityChanged, this, &ZVColorPickerWidget::onOpacityChanged);
    connect(m_intensity, &IntensitySliderWidget::intensityChanged, this, &ZVColorPickerWidget::onIntensityChanged);
    for (NChannelPickerWidget *panel : m_panels)
        connect(panel, &NChannelPickerWidget::colorChanged, this, &ZVColorPickerWidget::onNChannelPickerColorChanged);
    using SetColor = void (ZVColorPickerWidget::*)(const ZVColor &, const QString &);
    // setColor is overloaded, so the two-argument form is picked through an explicit
    // member-pointer type.
    const SetColor setColorSlot = &ZVColorPickerWidget::setColor;
    for (ColorViewWidget *swatch : m_swatches) {
        connect(swatch, &ColorViewWidget::addToFavorites, this, &ZVColorPickerWidget::onAddColorToFavorites);
        // Both open requests land in the same setColor, so the colour's spec, not the request,
        // decides which page shows it.
        connect(swatch, &ColorViewWidget::openInRGBPicker, this, setColorSlot);
        connect(swatch, &ColorViewWidget::openInWhitePicker, this, setColorSlot);
    }
    connect(m_swatches[0], &ColorViewWidget::selected, this, &ZVColorPickerWidget::onMainSwatchSelected);
    const std::array<void (ZVColorPickerWidget::*)(), 3> selected = {
        &ZVColorPickerWidget::onComparisonSwatch1Selected, &ZVColorPickerWidget::onComparisonSwatch2Selected,
        &ZVColorPickerWidget::onComparisonSwatch3Selected};
    const std::array<void (ZVColorPickerWidget::*)(ZVColor, const QString &), 3> changed = {
        &ZVColorPickerWidget::onComparisonSwatch1Changed, &ZVColorPickerWidget::onComparisonSwatch2Changed,
        &ZVColorPickerWidget::onComparisonSwatch3Changed};
    // i runs over the comparison swatches only, and each takes the slot at i - 1, so swatch 1 uses
    // the Swatch1 slots. kSwatches - 1 must not exceed the 3 entries of each array.
    for (int i = 1; i < kSwatches; ++i) {
        connect(m_swatches[i], &ColorViewWidget::copyToMainColor, this, &ZVColorPickerWidget::onCopyColorToMainSwatch);
        connect(m_swatches[i], &ColorViewWidget::selected, this, selected[i - 1]);
        connect(m_swatches[i], &ColorViewWidget::colorChanged, this, changed[i - 1]);
    }
}

void ZVColorPickerWidget::addShortcut(const char *keys, void (ZVColorPickerWidget::*slot)())
{
    // The text marked with QT_TR_NOOP is translated here, when the shortcut is made.
    auto *shortcut = new QShortcut(QKeySequence(tr(keys)), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, slot);
}

int ZVColorPickerWidget::currentPage() const
{
    return m_pages->currentIndex();
}

void ZVColorPickerWidget::resetSharedSwatches()
{
    // Clears seeded so the next initializeSwatches seeds from defaults. Bodies already built keep
    // their own m_store.
    shared() = SharedSwatches();
}

// ---------------------------------------------------------------- setting and placing colours

void ZVColorPickerWidget::setColor(const ZVColor &color, const QString &uid)
{
    setColor(color, uid, false);
}

void ZVColorPickerWidget::setColor(const ZVColor &color, const QString &uid, bool isLocalColorChange)
{
    // The colour is stored and placed on its page as given; the alpha rule below shapes only what
    // reaches the swatch.
    m_currentColour = color;
    m_currentUid = uid;
    // A change raised by a page itself (isLocalColorChange) is not written back to that page; the
    // page is only switched to if needed.
    placeOnPage(m_currentColour, !isLocalColorChange);
    // Opaque-only forces alpha 255. A page's own change without a uid takes the slider's value.
    // Anything else keeps its alpha and moves the slider to it.
    if (m_opaqueOnly)
        m_currentColour.setAlpha8(kMaximumLevel);
    else if (isLocalColorChange && uid.isEmpty())
        m_currentColour.setAlpha8(uint(m_opacity->value()));
    else
        m_opacity->setValue(m_currentColour.alpha());
    // The channel panel of the colour's own page receives the unadjusted colour.
    m_panels[belongsToRgbPage(color) ? kRgbPage : kWhitePage]->setColor(color);
    applyAndReport(m_currentColour, m_currentUid);
}

void ZVColorPickerWidget::showOnWhitePage(const ZVColor &color)
{
    // The page receives the Yxy form. A channel colour counts as out of range when the renderer
    // finds it outside its gamut; every other spec counts as in range.
    const ZVColor white = color.toYxy(0, -1);
    const bool inRange = color.spec() != ZVColor::Nchannel || ChromaticityRenderer::instance().isInGamut(color);
    m_whitePage->setColor(white, inRange);
    setDisplaySpec(ZVColor::Yxy);
    // Luminance drives the intensity slider: 0.5 gives level 128, and a value above 1 or NaN is
    // clamped by levelOf.
    m_intensity->setValue(levelOf(white.luminance()));
}

void ZVColorPickerWidget::placeOnPage(const ZVColor &color, bool updatePage)
{
    // An invalid colour is ignored entirely: no page switch and no pickerSetOnSetColor.
    if (!color.isValid())
        return;
    const bool nchannel = color.spec() == ZVColor::Nchannel;
    const int page = belongsToRgbPage(color) ? kRgbPage : kWhitePage;
    // switchToPage saves the swatches of the page being left before loading those of the new one.
    if (currentPage() != page)
        switchToPage(page);
    if (updatePage && page == kRgbPage) {
        m_rgbPage->setColor(color);
        setDisplaySpec(ZVColor::Rgb);
    } else if (updatePage) {
        showOnWhitePage(color);
    }
    // The flag tells the button row to check the channel toggle. It is true when the panels are
    // showing or the colour is a channel colour, so placing a channel colour turns the panels on
    // through the row. isVisible is false while the body is not shown, leaving the spec alone to
    // decide.
    Q_EMIT pickerSetOnSetColor(page, m_panels[page]->isVisible() || nchannel);
}

void ZVColorPickerWidget::setDisplaySpec(int spec)
{
    for (ColorViewWidget *swatch : m_swatches)
        swatch->setDisplaySpec(spec);
}

// ---------------------------------------------------------------- swatches

ColorViewWidget *ZVColorPickerWidget::firstMarkedSwatch() const
{
    // Falls back to the main swatch when none is marked, so a swatch is always returned.
    for (ColorViewWidget *swatch : m_swatches)
        if (swatch->isSelected())
            return swatch;
    return m_swatches[0];
}

ColorViewWidget *ZVColorPickerWidget::targetSwatch() const
{
    // With the comparison row hidden, every write goes to the main swatch whatever is marked.
    return m_comparisonVisible ? firstMarkedSwatch() : m_swatches[0];
}

void ZVColorPickerWidget::applyAndReport(const ZVColor &color, const QString &uid)
{
    targetSwatch()->setColor(color, uid);
    report();
}

// The signal is chosen by the marked swatch: the main swatch gives mainColorChanged, a comparison
// swatch gives comparisonColorChanged. Colour and uid are read back from that swatch.
void ZVColorPickerWidget::report()
{
    ColorViewWidget *marked = firstMarkedSwatch();
    if (marked == m_swatches[0])
        Q_EMIT mainColorChanged(marked->color(), marked->uidText());
    else
        Q_EMIT comparisonColorChanged(marked->color(), marked->uidText());
}

void ZVColorPickerWidget::selectMainSwatch()
{
    for (int i = 0; i < kSwatches; ++i)
        m_swatches[i]->setSelected(i == 0);
}

// Snapshots every swatch's colour and uid text under the given page in this body's m_store.
void ZVColorPickerWidget::storePage(int page)
{
    for (int i = 0; i < kSwatches; ++i) {
        m_store[page].colours[i] = m_swatches[i]->color();
        m_store[page].texts[i] = m_swatches[i]->uidText();
    }
}

void ZVColorPickerWidget::restorePage(int page)
{
    for (int i = 0; i < kSwatches; ++i)
        m_swatches[i]->setColor(m_store[page].colours[i], m_store[page].texts[i]);
    // The opacity slider follows the restored main swatch's alpha.
    m_opacity->setValue(m_store[page].colours[0].alpha());
}

void ZVColorPickerWidget::switchToPage(int page)
{
    // Must run before the index changes; otherwise the old page's swatches would be saved under
    // the new page.
    storePage(currentPage());
    m_pages->setCurrentIndex(page);
    m_panelStack->setCurrentIndex(page);
    setDisplaySpec(page == kRgbPage ? ZVColor::Rgb : ZVColor::Yxy);
    restorePage(page);
    // The intensity slider is shown on the White page only.
    m_intensity->setVisible(page == kWhitePage);
}

void ZVColorPickerWidget::showRgbPage()
{
    // Already on this page: only the intensity slider is hidden, with no restore and no report.
    if (currentPage() == kRgbPage) {
        m_intensity->hide();
        return;
    }
    switchToPage(kRgbPage);
    m_panels[kRgbPage]->setColor(m_rgbPage->color());
    report();
}

void ZVColorPickerWidget::showWhitePage()
{
    if (currentPage() == kWhitePage) {
        m_intensity->show();
        return;
    }
    switchToPage(kWhitePage);
    m_panels[kWhitePage]->setColor(m_whitePage->color());
    report();
}

void ZVColorPickerWidget::selectSwatch(int index)
{
    // Sends the swatch's colour through setColor as an outside change, so the page shows it and
    // the target swatch is rewritten with it.
    setColor(m_swatches[index]->color(), m_swatches[index]->uidText(), false);
}

void ZVColorPickerWidget::onMainSwatchSelected() { selectSwatch(0); }
void ZVColorPickerWidget::onComparisonSwatch1Selected() { selectSwatch(1); }
void ZVColorPickerWidget::onComparisonSwatch2Selected() { selectSwatch(2); }
void ZVColorPickerWidget::onComparisonSwatch3Selected() { selectSwatch(3); }

void ZVColorPickerWidget::comparisonChanged(int index, const ZVColor &color, const QString &uid)
{
    // A comparison swatch that is not marked changes silently; only the marked one reaches the
    // pages and the host.
    if (m_swatches[index]->isSelected())
        setColor(color, uid, false);
}

void ZVColorPickerWidget::onComparisonSwatch1Changed(ZVColor color, const QString &uid)
{
    comparisonChanged(1, color, uid);
}

void ZVColorPickerWidget::onComparisonSwatch2Changed(ZVColor color, const QString &uid)
{
    comparisonChanged(2, color, uid);
}

void ZVColorPickerWidget::onComparisonSwatch3Changed(ZVColor color, const QString &uid)
{
    comparisonChanged(3, color, uid);
}

void ZVColorPickerWidget::onCopyColorToMainSwatch(ZVColor color, const QString &uid)
{
    // With the main swatch marked, the copy takes the full setColor path. Otherwise only the main
    // swatch changes, and the page and the marked swatch stay as they are. mainColorChanged is
    // emitted below in both cases.
    if (m_swatches[0]->isSelected()) {
        setColor(color, uid, false);
    } else {
        m_swatches[0]->setColor(color, uid);
        m_swatches[0]->setOpacity(color.alpha());
    }
    Q_EMIT mainColorChanged(color, uid);
}

void ZVColorPickerWidget::onAddColorToFavorites(ZVColor color)
{
    Q_EMIT colorAddedToFavorites(color);
}

void ZVColorPickerWidget::addSelectedColorToFavorites()
{
    // Sends the marked swatch's colour, or the main swatch's when none is marked.
    Q_EMIT colorAddedToFavorites(firstMarkedSwatch()->color());
}

// ---------------------------------------------------------------- opacity, intensity, page colours

void ZVColorPickerWidget::onOpacityChanged(int opacity)
{
    // Only the target swatch's opacity changes; m_currentColour keeps its alpha until the next
    // colour arrives.
    targetSwatch()->setOpacity(opacity);
    report();
}

void ZVColorPickerWidget::onIntensityChanged(int intensity)
{
    // The RGB page has no intensity. On the White page, level 128 becomes 128 / 255 ≈ 0.502.
    if (currentPage() == kWhitePage)
        m_whitePage->onIntensityChanged(double(intensity) / kMaximumLevel);
}

void ZVColorPickerWidget::setIntensity(qreal value)
{
    // The inverse mapping for the White page's own intensity changes: 0.502 rounds back to 128.
    m_intensity->setValue(levelOf(value));
}

void ZVColorPickerWidget::onRgbPickerColorChanged(ZVColor color, const QString &uid)
{
    // true keeps the page from being written back with the colour it just produced. The host's
    // previous selection is cleared after the report.
    setColor(color, uid, true);
    Q_EMIT clearPreviousSelection();
}

void ZVColorPickerWidget::onWhitePickerColorChanged(ZVColor color, const QString &uid)
{
    setColor(color, uid, true);
    Q_EMIT clearPreviousSelection();
}

void ZVColorPickerWidget::onNChannelPickerColorChanged(ZVColor &color, QString &uid)
{
    // Unlike setColor, this never switches pages: the panel's colour is shown on the current page.
    // Its alpha always comes from the slider, or is forced to 255.
    m_currentColour = color;
    m_currentColour.setAlpha8(uint(m_opaqueOnly ? kMaximumLevel : m_opacity->value()));
    m_currentUid = uid;
    if (currentPage() == kRgbPage) {
        m_rgbPage->setColor(m_currentColour);
        setDisplaySpec(ZVColor::Rgb);
    } else {
        showOnWhitePage(m_currentColour);
    }
    applyAndReport(m_currentColour, m_currentUid);
    Q_EMIT clearPreviousSelection();
}

// ---------------------------------------------------------------- host operations

void ZVColorPickerWidget::setColorAndSelectMainPreview(const ZVColor &color, const QString &uid)
{
    // Marking the main swatch first makes the following setColor write it and report
    // mainColorChanged.
    selectMainSwatch();
    setColor(color, uid, false);
}

void ZVColorPickerWidget::setComparisonVisible(bool visible)
{
    m_comparisonVisible = visible;
    selectMainSwatch();
    m_comparisonFrame->setVisible(visible);
    // Hiding the row reloads the main swatch's colour so the pages show it again; showing the row
    // only resets the mark to the main swatch.
    if (!visible)
        setColor(m_swatches[0]->color(), m_swatches[0]->uidText(), false);
}

void ZVColorPickerWidget::setOpaqueOnly(bool on)
{
    m_opaqueOnly = on;
    for (ColorViewWidget *swatch : m_swatches)
        swatch->setOpaqueOnly(on);
}

void ZVColorPickerWidget::setNChannelPickerVisible(bool visible)
{
    for (NChannelPickerWidget *panel : m_panels)
        panel->setVisible(visible);
    m_panelStack->setVisible(visible);
    // The channel panels and the RGB page's own sliders replace each other. If no child named
    // rgbSlidersWidget exists, only the panels change.
    if (QWidget *rgbSliders = m_rgbPage->findChild<QWidget *>(QStringLiteral("rgbSlidersWidget")))
        rgbSliders->setVisible(!visible);
}

void ZVColorPickerWidget::setOpacitySliderVisible(bool visible)
{
    m_opacity->setVisible(visible);
}

// ---------------------------------------------------------------- swatch stores

void ZVColorPickerWidget::initializeSwatches()
{
    SharedSwatches &swatches = shared();
    // The first body seeds the shared store: each page's main slot takes that page's current
    // colour, and the comparison slots take the renderer's defaults.
    if (!swatches.seeded) {
        swatches.seeded = true;
        swatches.store[kRgbPage].colours = {m_rgbPage->color(), ChromaticityRenderer::defaultRgbColor(),
                                            ChromaticityRenderer::defaultRgbColor(),
                                            ChromaticityRenderer::defaultRgbColor()};
        swatches.store[kWhitePage].colours = {m_whitePage->color(), ChromaticityRenderer::defaultWhite(),
                                              ChromaticityRenderer::defaultWhite(),
                                              ChromaticityRenderer::defaultWhite()};
        m_store = swatches.store;
        restorePage(kRgbPage);
    } else {
        m_store = swatches.store;
        restorePage(currentPage());
        m_rgbPage->setColor(m_store[kRgbPage].colours[0]);
        m_whitePage->setColor(m_store[kWhitePage].colours[0], true);
    }
    // Done in both branches, once the swatches hold their colours.
    m_swatches[0]->setMainSwatch(true);
    m_rgbPage->restoreSettings();
}

void ZVColorPickerWidget::refreshPickers()
{
    // Publishes this body's state. The current page is snapshotted first so the store holds what
    // is on screen; then the whole store replaces the shared one for bodies initialized later.
    m_rgbPage->saveSettings();
    storePage(currentPage());
    shared().store = m_store;
}

} // namespace ZVColorPickerLib

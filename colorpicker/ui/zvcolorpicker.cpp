/*
 * Builds the built-in swatch list and the picker frame. The constructor hands fillBuiltInSwatches
 * to the library's startup loading, then wraps a single ZVColorPickerWidget body in a margin-free
 * layout and re-emits its five signals as its own. Every other public call forwards to the body
 * unchanged. The one exception is setColorAndSelectMainPreview, which announces
 * clearPreviousSelection first.
 */
#include "zvcolorpicker.h"

#include "zvcolorlibrary.h"
#include "zvcolorpickerwidget.h"

#include <QVBoxLayout>

namespace ZVColorPickerLib {

namespace {

// Every built-in colour is filed under this list name.
const QString kBuiltInList = QStringLiteral("OZV Swatches");

struct NamedHue
{
    const char *name;
    uint red, green, blue;
};

struct NamedWhite
{
    const char *name;
    int kelvin; // 0 for the named whites proper
    double x, y;
};

// Twelve hues given as 8-bit channels, passed to ZVColor::fromRgb as they stand.
constexpr NamedHue kHues[] = {
    {"Red", 255, 0, 0},       {"Orange", 255, 127, 0},   {"Yellow", 255, 255, 0},   {"Green", 0, 255, 0},
    {"Cyan", 0, 255, 255},    {"Blue", 0, 0, 255},       {"Violet", 139, 0, 255},   {"Magenta", 255, 0, 255},
    {"White", 255, 255, 255}, {"Silver", 192, 192, 192}, {"Gray", 128, 128, 128}, {"Black", 0, 0, 0},
};

// Chromaticity pairs passed as x and y to ZVColor::fromxyY with luminance 1.0. The kelvin value is
// read only to build the name of an entry whose name is null.
constexpr NamedWhite kWhites[] = {
    {nullptr, 2700, 0.45766, 0.40983},
    {nullptr, 3000, 0.43387, 0.40319},
    {nullptr, 3500, 0.40775, 0.39292},
    {nullptr, 4000, 0.38177, 0.37959},
    {nullptr, 4500, 0.36128, 0.36686},
    {nullptr, 5000, 0.34464, 0.35506},
    {nullptr, 5700, 0.32867, 0.34246},
    {nullptr, 6500, 0.31230, 0.32825},
    {"Candle", 0, 0.50563, 0.41520},
    {"Incandescent", 0, 0.44757, 0.40745},
    {"Afternoon Daylight", 0, 0.33242, 0.34743},
    {"Noon Daylight", 0, 0.31271, 0.32902},
    {"North Sky Daylight", 0, 0.29902, 0.31485},
    {"Overcast Sky", 0, 0.28063, 0.28829},
    {"Spring White", 0, 0.34724, 0.38528},
    {"Summer White", 0, 0.41848, 0.42916},
    {"Fall White", 0, 0.50459, 0.40021},
    {"Winter White", 0, 0.28972, 0.31094},
    {"Rose White", 0, 0.38549, 0.34874},
    {"Violet White", 0, 0.31789, 0.29164},
};

// Makes 12 calls for the hues and then 20 for the whites, 32 calls to addNamedColor in all, which
// matches ZVColorPicker::kBuiltInSwatchCount. All hues are added before any white.
void fillBuiltInSwatches(ZVColorLibrary *library)
{
    for (const NamedHue &hue : kHues)
        library->addNamedColor(ZVColor::fromRgb(hue.red, hue.green, hue.blue), QString::fromLatin1(hue.name),
                               QString(), kBuiltInList, QString(), QString());
    for (const NamedWhite &white : kWhites) {
        // A null name is built from the kelvin value, so 2700 gives "2700 K / center of ANSI bin".
        // Named whites keep their own text.
        const QString name = white.name ? QString::fromLatin1(white.name)
                                        : QStringLiteral("%1 K %2").arg(white.kelvin).arg(
                                              QStringLiteral("/ center of ANSI bin"));
        library->addNamedColor(ZVColor::fromxyY(white.x, white.y, 1.0), name, QString(), kBuiltInList, QString(),
                               QString());
    }
}

} // namespace

ZVColorPicker::ZVColorPicker(QWidget *parent)
    : QWidget(parent)
{
    // Passed as a callback, fillBuiltInSwatches runs only when and as often as loadStartupLists
    // calls it.
    ZVColorLibrary::instance()->loadStartupLists(&fillBuiltInSwatches);
    m_body = new ZVColorPickerWidget;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_body);
    // Signal-to-signal connections: each body signal is re-emitted by the picker with the same
    // arguments.
    connect(m_body, &ZVColorPickerWidget::mainColorChanged, this, &ZVColorPicker::mainColorChanged);
    connect(m_body, &ZVColorPickerWidget::comparisonColorChanged, this, &ZVColorPicker::comparisonColorChanged);
    connect(m_body, &ZVColorPickerWidget::colorAddedToFavorites, this, &ZVColorPicker::colorAddedToFavorites);
    connect(m_body, &ZVColorPickerWidget::pickerSetOnSetColor, this, &ZVColorPicker::pickerSetOnSetColor);
    connect(m_body, &ZVColorPickerWidget::clearPreviousSelection, this, &ZVColorPicker::clearPreviousSelection);
}

// The body lives in the layout and goes with the picker's children.
ZVColorPicker::~ZVColorPicker() = default;

void ZVColorPicker::setColor(const ZVColor &color, const QString &uid)
{
    // false marks the colour as coming from outside the pages. The body then rewrites the page and
    // takes the alpha from the colour rather than from the opacity slider.
    m_body->setColor(color, uid, false);
}

void ZVColorPicker::setColorAndSelectMainPreview(const ZVColor &color, const QString &uid)
{
    // Emitted before the body places the colour, so listeners clear their old selection before the
    // placement reports the new colour.
    Q_EMIT clearPreviousSelection();
    m_body->setColorAndSelectMainPreview(color, uid);
}

void ZVColorPicker::showRgbPage() { m_body->showRgbPage(); }
void ZVColorPicker::showWhitePage() { m_body->showWhitePage(); }
void ZVColorPicker::addSelectedColorToFavorites() { m_body->addSelectedColorToFavorites(); }
void ZVColorPicker::initializeSwatches() { m_body->initializeSwatches(); }
void ZVColorPicker::refreshPickers() { m_body->refreshPickers(); }
void ZVColorPicker::setComparisonVisible(bool visible) { m_body->setComparisonVisible(visible); }
void ZVColorPicker::setOpaqueOnly(bool on) { m_body->setOpaqueOnly(on); }
void ZVColorPicker::setNChannelPickerVisible(bool visible) { m_body->setNChannelPickerVisible(visible); }
void ZVColorPicker::setOpacitySliderVisible(bool visible) { m_body->setOpacitySliderVisible(visible); }

} // namespace ZVColorPickerLib

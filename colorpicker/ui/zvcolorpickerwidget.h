#pragma once

#include "zvcolor.h"

#include <QWidget>

#include <array>

class QFrame;
class QShortcut;
class QStackedWidget;

namespace ZVColorPickerLib {

class ColorViewWidget;
class IntensitySliderWidget;
class NChannelPickerWidget;
class OpacitySliderWidget;
class RgbPickerWidget;
class WhitePickerWidget;

// The body of the colour picker: the RGB and White pages, opacity and
// intensity, a channel-control panel under each page, the main swatch and
// three comparison swatches. Every colour change meets here: the body keeps
// one current colour, shows it on its page, writes it into the selected
// swatch and reports it (mainColorChanged or comparisonColorChanged). Each
// page keeps its own four swatches; a process-wide store lets pickers share
// them (initializeSwatches / refreshPickers).
class ZVColorPickerWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kRgbPage = 0;
    static constexpr int kWhitePage = 1;
    static constexpr int kSwatches = 4;

    // The four swatches of one page: main, comparison 1, 2, 3.
    struct PageSwatches
    {
        std::array<ZVColor, kSwatches> colours;
        std::array<QString, kSwatches> texts;
    };
    using SwatchStore = std::array<PageSwatches, 2>;

    explicit ZVColorPickerWidget(QWidget *parent = nullptr);

    void showRgbPage();
    void showWhitePage();
    void addSelectedColorToFavorites();
    void initializeSwatches();
    void refreshPickers();
    void setColorAndSelectMainPreview(const ZVColor &color, const QString &uid);
    void setComparisonVisible(bool visible);
    void setOpaqueOnly(bool on);
    void setNChannelPickerVisible(bool visible);
    void setOpacitySliderVisible(bool visible);

    int currentPage() const;
    ZVColor currentColor() const { return m_currentColour; }
    ColorViewWidget *swatch(int index) const { return m_swatches.at(index); }
    const SwatchStore &swatchStore() const { return m_store; }
    RgbPickerWidget *rgbPage() const { return m_rgbPage; }
    WhitePickerWidget *whitePage() const { return m_whitePage; }
    NChannelPickerWidget *nChannelPanel(int page) const { return m_panels.at(page); }
    OpacitySliderWidget *opacitySlider() const { return m_opacity; }
    IntensitySliderWidget *intensitySlider() const { return m_intensity; }
    // Forgets the process-wide swatch store (tests start each case afresh).
    static void resetSharedSwatches();

Q_SIGNALS:
    void mainColorChanged(ZVColor color, const QString &uid);
    void comparisonColorChanged(ZVColor color, const QString &uid);
    void colorAddedToFavorites(ZVColor color);
    void pickerSetOnSetColor(int index, bool isNChannel);
    void clearPreviousSelection();

public Q_SLOTS:
    void setColor(const ZVColor &color, const QString &uid, bool isLocalColorChange);
    void setColor(const ZVColor &color, const QString &uid);
    void onOpacityChanged(int opacity);
    void onIntensityChanged(int intensity);
    void setIntensity(qreal value);
    void onMainSwatchSelected();
    void onComparisonSwatch1Selected();
    void onComparisonSwatch2Selected();
    void onComparisonSwatch3Selected();
    void onComparisonSwatch1Changed(ZVColor color, const QString &uid);
    void onComparisonSwatch2Changed(ZVColor color, const QString &uid);
    void onComparisonSwatch3Changed(ZVColor color, const QString &uid);
    void onCopyColorToMainSwatch(ZVColor color, const QString &uid);
    void onAddColorToFavorites(ZVColor color);
    void onRgbPickerColorChanged(ZVColor color, const QString &uid);
    void onWhitePickerColorChanged(ZVColor color, const QString &uid);
    void onNChannelPickerColorChanged(ZVColor &color, QString &uid);

private:
    void buildForm();
    void connectSwatches();
    void addShortcut(const char *keys, void (ZVColorPickerWidget::*slot)());
    void placeOnPage(const ZVColor &color, bool updatePage);
    void showOnWhitePage(const ZVColor &color);
    void switchToPage(int page);
    void storePage(int page);
    void restorePage(int page);
    void setDisplaySpec(int spec);
    void selectMainSwatch();
    ColorViewWidget *targetSwatch() const;
    ColorViewWidget *firstMarkedSwatch() const;
    void applyAndReport(const ZVColor &color, const QString &uid);
    void report();
    void selectSwatch(int index);
    void comparisonChanged(int index, const ZVColor &color, const QString &uid);

    QStackedWidget *m_pages = nullptr;
    RgbPickerWidget *m_rgbPage = nullptr;
    WhitePickerWidget *m_whitePage = nullptr;
    QFrame *m_commonSliders = nullptr;
    OpacitySliderWidget *m_opacity = nullptr;
    IntensitySliderWidget *m_intensity = nullptr;
    QStackedWidget *m_panelStack = nullptr;
    std::array<NChannelPickerWidget *, 2> m_panels {};
    QFrame *m_comparisonFrame = nullptr;
    std::array<ColorViewWidget *, kSwatches> m_swatches {};
    ZVColor m_currentColour;
    QString m_currentUid;
    SwatchStore m_store;
    bool m_comparisonVisible = true;
    bool m_opaqueOnly = false;
};

} // namespace ZVColorPickerLib

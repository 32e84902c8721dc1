#pragma once

#include "zvcolor.h"

#include <QWidget>

class QFrame;
class QShortcut;
class QSplitter;

namespace ZVColorPickerLib {

class HsbSlidersWidget;
class HsbSpectrumWidget;
class HsbSpectrumZoomWidget;
class HsbTintsAndShadesWidget;
class RgbSlidersWidget;
class ZoomControlWidget;

// The colour picker's page for choosing a colour by hue, saturation and
// brightness or by red, green and blue: the zoom control and a splitter with
// the spectrum, the zoom grid and the tints-and-shades area on top, the RGB
// and HSB slider groups below. A pick in one control is shown in all the
// others and emitted once; the page zooms the grid by shortcut, wheel and
// buttons, keeps its splitter and zoom level in the settings and takes
// colours of the RGB page dropped on it. setColor emits nothing.
class RgbPickerWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWheelNotch = 120;
    static constexpr int kAlignedStep = 14;
    static constexpr int kAlignedMargin = 6;

    explicit RgbPickerWidget(QWidget *parent = nullptr);

    void setColor(const ZVColor &color);
    ZVColor color() const { return m_currentColour; }
    ZVColor shownColor() const { return m_shownColour; }
    void restoreSettings();
    void saveSettings();

Q_SIGNALS:
    void colorChanged(ZVColor color, QString uid);

public Q_SLOTS:
    void onSpectrumColorChanged(ZVColor color);
    void onTintsAndShadesColorChanged(ZVColor color);
    void onSpectrumZoomColorChanged(ZVColor color);
    void onSpectrumZoomLevelChanged(int level);
    void onRgbSlidersChanged(ZVColor color);
    void onHsbSlidersChanged(ZVColor color);
    void zoomOut();
    void zoomIn();

protected:
    void wheelEvent(QWheelEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Which controls a pick shows the colour in.
    enum Control { Spectrum = 1, Tints = 2, Zoom = 4, RgbSliders = 8, HsbSliders = 16, AllControls = 31 };
    void buildForm();
    void showIn(int controls, const ZVColor &color);
    void picked(Control source, const ZVColor &color);
    void updateZoomArea();
    void alignAreas();
    void showArea(QWidget *area, bool *flag);
    void applyFocusFrameRule();
    bool acceptsDrag(QDropEvent *event) const;

    QWidget *m_zoomControlBox = nullptr;
    ZoomControlWidget *m_zoomControl = nullptr;
    QSplitter *m_splitter = nullptr;
    HsbSpectrumWidget *m_spectrum = nullptr;
    HsbSpectrumZoomWidget *m_zoomGrid = nullptr;
    HsbTintsAndShadesWidget *m_tints = nullptr;
    QFrame *m_controlsFrame = nullptr;
    RgbSlidersWidget *m_rgbSliders = nullptr;
    HsbSlidersWidget *m_hsbSliders = nullptr;
    bool m_spectrumShown = true;
    bool m_tintsShown = true;
    bool m_zoomShown = true;
    ZVColor m_currentColour;
    ZVColor m_shownColour;
    QShortcut *m_zoomInShortcut = nullptr;
    QShortcut *m_zoomInPlusShortcut = nullptr;
    QShortcut *m_zoomOutShortcut = nullptr;
};

} // namespace ZVColorPickerLib

#pragma once

#include "zvcolor.h"

#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QToolButton;

namespace ZVColorPickerLib {

class DmxSlidersWidget;
class ProfileSelector;

// The channel-control panel under a picker page: the colour of the page as
// the channel levels a chosen fixture profile needs, with "+ Tonalock" for
// fixtures that run calibrated. Moving a level, toggling Tonalock, choosing a
// profile or dropping a colour of the page emits the panel's colour, an
// Nchannel colour made on this page (origin 0 under the RGB page, 1 under
// the White page). setColor emits nothing.
class NChannelPickerWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kRgbDisplay = 1;
    static constexpr int kWhiteDisplay = 3;

    explicit NChannelPickerWidget(QWidget *parent = nullptr);

    void setColor(const ZVColor &color);
    ZVColor color() const { return m_color; }
    void setDisplaySpec(int displaySpec);
    int displaySpec() const { return m_displaySpec; }
    // Whether a profile runs only in the plain variant (no Tonalock).
    static bool isPlainOnlyProfile(int profile);

    ProfileSelector *profileSelector() const { return m_selector; }
    QCheckBox *tonalockCheckBox() const { return m_tonalock; }
    DmxSlidersWidget *sliders() const { return m_sliders; }
    QToolButton *infoButton() const { return m_infoButton; }

Q_SIGNALS:
    void colorChanged(ZVColor &color, QString &uid);

public Q_SLOTS:
    void onTonalockProfileChanged(ColorUtils::TonalockProfileID tonalockProfileID);
    void onDmxChanged(QList<int> dmx);
    void onInfoButton();
    void onTonalockCheckBoxStateChanged(bool checked);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildForm();
    void showColor(const ZVColor &color);
    void showSource();
    void updateSliders();
    void emitColor(const QString &uid = QString());
    void setTonalockAllowed(bool allowed);
    bool acceptsDrag(QDropEvent *event) const;

    QFrame *m_background = nullptr;
    QLabel *m_modeLabel = nullptr;
    ProfileSelector *m_selector = nullptr;
    QCheckBox *m_tonalock = nullptr;
    DmxSlidersWidget *m_sliders = nullptr;
    QToolButton *m_infoButton = nullptr;
    int m_displaySpec = kRgbDisplay;
    ZVColor m_color;
    // The colour the panel's levels are solved from: the colour last shown
    // or the levels last set by hand. Toggling Tonalock or choosing another
    // profile solves it again, so going back shows the same levels.
    ZVColor m_source;
};

} // namespace ZVColorPickerLib

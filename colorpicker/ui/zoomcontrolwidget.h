#pragma once

#include <QWidget>

class QSlider;
class QToolButton;

namespace ZVColorPickerLib {

// The zoom level control beside the zoom grid: a plus button, a vertical
// slider (maximum at the top) and a minus button. The buttons zoom when
// they go down; every change of level emits zoomLevelChanged, except a
// level given with setZoomLevel.
class ZoomControlWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kButtonSide = 24;
    static constexpr int kIconSide = 14;

    explicit ZoomControlWidget(QWidget *parent = nullptr);

    void setZoomRange(int minimum, int maximum);
    // Shows a level without emitting zoomLevelChanged.
    void setZoomLevel(int level);
    int zoomLevel() const { return m_zoomLevel; }
    int minimumLevel() const { return m_minimumLevel; }
    int maximumLevel() const { return m_maximumLevel; }

Q_SIGNALS:
    void zoomLevelChanged(int level);

public Q_SLOTS:
    void zoomIn();
    void zoomOut();
    void onZoomSliderChanged(int value);

private:
    QToolButton *m_zoomInButton = nullptr;
    QSlider *m_zoomSlider = nullptr;
    QToolButton *m_zoomOutButton = nullptr;
    int m_zoomLevel = 0;
    int m_minimumLevel = 0;
    int m_maximumLevel = 4;
    int m_singleStep = 1;
};

} // namespace ZVColorPickerLib

#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QLabel;
class QSlider;
class QSpinBox;

namespace ZVColorPickerLib {

// One labelled channel level, 0..255: a vertical slider over a spin box that
// follow each other. setValue shows a level silently.
class DmxSliderWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaximumLevel = 255;

    explicit DmxSliderWidget(QWidget *parent = nullptr);

    void setLabel(const QString &text);
    QString label() const;
    void setValue(int value);
    int value() const;
    void refreshStyle();
    QSlider *slider() const { return m_slider; }
    QSpinBox *spinBox() const { return m_spinBox; }

Q_SIGNALS:
    void valueChanged(int value);

public Q_SLOTS:
    void onSliderChanged(int value);
    void onSpinBoxChanged(int value);

private:
    QLabel *m_label = nullptr;
    QSlider *m_slider = nullptr;
    QSpinBox *m_spinBox = nullptr;
};

// The channel sliders of the channel-control panel: five, of which as many
// show as the fixture profile has channels, each labelled with its channel's
// name. Moving one reports the levels of all shown sliders.
class DmxSlidersWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSliderCount = 5;

    explicit DmxSlidersWidget(QWidget *parent = nullptr);

    void setChannelNames(const QStringList &names);
    void setValues(const QList<int> &levels);
    QList<int> values() const;
    DmxSliderWidget *slider(int index) const { return m_sliders.at(index); }

Q_SIGNALS:
    void dmxChanged(QList<int> dmx);

public Q_SLOTS:
    void onSliderChanged();

private:
    QList<DmxSliderWidget *> m_sliders;
};

} // namespace ZVColorPickerLib

#include "dmxmapchannelspinbox.h"

#include <QTimerEvent>

DmxMapChannelSpinBox::DmxMapChannelSpinBox(QWidget *parent) : QSpinBox(parent) {}

void DmxMapChannelSpinBox::timerEvent(QTimerEvent *e)
{
    // The auto-repeat of the step buttons runs on this timer: taking its
    // ticks leaves one step per press.
    e->accept();
}

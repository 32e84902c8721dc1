#pragma once

#include <QSpinBox>

// A level box of the channel test page. It knows which position within a
// channel group it sets, and a held step button steps once instead of
// repeating, so a level never races past the value the user wanted.
class DmxMapChannelSpinBox : public QSpinBox
{
    Q_OBJECT
    Q_DISABLE_COPY(DmxMapChannelSpinBox)

public:
    explicit DmxMapChannelSpinBox(QWidget *parent = nullptr);

    int getChannelIndex() const { return m_channelIndex; }
    void setChannelIndex(int index) { m_channelIndex = index; }

protected Q_SLOTS:
    void timerEvent(QTimerEvent *e) override;

private:
    int m_channelIndex = 1;
};

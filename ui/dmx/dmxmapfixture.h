#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <utility>

class DmxMapChannel;

// The run of channel cells one fixture occupies on the DMX map: a light
// placed on the address page, or one of the scene's own grid groups (uid and
// serial number 0). It remembers the channel the device is programmed to
// (originalChannel; 999 or -1 when none) and where it stands on the map
// (startChannel), numbers and moves its cells, keeps their selection in step
// (selecting one cell selects them all) and reports drags.
class DmxMapFixture : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(DmxMapFixture)

public:
    // Serial texts of this many digits get a colon after the fourth.
    static constexpr int kLongSerialDigits = 12;
    static constexpr int kSerialColonAt = 4;

    DmxMapFixture(QObject *parent, const QString &name, quint64 uid, quint64 serialNumber, int channelCount,
                  int channel);
    ~DmxMapFixture() override;

    static QString serialTextOf(quint64 serialNumber);

    void setChannelCount(int count);
    void setOriginalChannel(int channel);
    void setStartChannel(int channel);
    void moveBy(int delta);
    void restoreOriginalChannel();
    void setOnMap(bool onMap);
    void setRaiseWhenSelected(bool raise) { m_raiseWhenSelected = raise; }
    void setSortKey(int key) { m_sortKey = key; }
    void setSelected(bool selected);
    bool isSelected() const;
    virtual bool lessThan(const DmxMapFixture *other) const;

    QString name() const { return m_name; }
    quint64 uid() const { return m_uid; }
    quint64 serialNumber() const { return m_serialNumber; }
    QString serialText() const { return m_serialText; }
    int channelCount() const { return m_channelCount; }
    int originalChannel() const { return m_originalChannel; }
    int startChannel() const { return m_startChannel; }
    bool onMap() const { return m_onMap; }
    bool raiseWhenSelected() const { return m_raiseWhenSelected; }
    QList<DmxMapChannel *> cells() const { return m_cells; }
    int sortKey() const { return m_sortKey; }
    // The cells that carry the fixture's label, as (first index, count): the
    // longest run on one row of the map that no other fixture covers; all
    // cells when every one is covered. Worked out once per layout of the map
    // (DmxMapChannel::layoutGeneration) and kept until the map changes, as
    // every cell asks for it on every repaint.
    std::pair<int, int> labelRun() const;
    // How often labelRun was worked out rather than taken from the kept one.
    int labelRunComputations() const { return m_labelRunComputations; }

Q_SIGNALS:
    void fixtureDataChanged(quint64 outSerialNum);
    void fixtureSelectionChanged(quint64 serialNum, bool inSelect);
    void signalDeviceItemDropped(QSet<quint64> lights, bool changedDMXAddress);

public Q_SLOTS:
    void handleChannelDragged(DmxMapChannel *inChannel, int inNewChannel);

private:
    void deleteCells();
    // Gives cell i the channel startChannel + i; moved cells in a map report
    // the move as a drag, as a dragged cell does.
    void renumberCells();
    std::pair<int, int> computeLabelRun() const;
    void forgetLabelRun() { m_labelRunGeneration = 0; }

    QString m_name;
    quint64 m_uid = 0;
    quint64 m_serialNumber = 0;
    QString m_serialText;
    int m_channelCount = 0;
    int m_originalChannel = 0;
    int m_startChannel = 0;
    bool m_onMap = false;
    bool m_raiseWhenSelected = false;
    QList<DmxMapChannel *> m_cells;
    int m_sortKey = 0;
    // The label run and the map layout it was worked out for (0: none).
    mutable std::pair<int, int> m_labelRun{0, 0};
    mutable quint64 m_labelRunGeneration = 0;
    mutable int m_labelRunComputations = 0;
};

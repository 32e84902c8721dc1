#pragma once

#include <QGraphicsScene>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSet>

class DmxMapChannel;
class DmxMapFixture;

// The graphics scene of the DMX map: the 512 channels of one universe as
// grid cells, laid out row by row to fit the width of the first view's
// viewport (P = W / int(100 s) cells per row, at least one), grouped in
// grid groups of a channel width. In address mode the page adds fixture
// cells over the grid; in test mode the grid cells carry editable output
// values and fillFrame turns them into a 512-byte DMX frame.
//
// The scene also owns keyboard navigation (".", Ctrl+A, Escape, Left/PgUp,
// Right/PgDown), the selection report to the address page, and the levels,
// brightness and user values of the test page. Without a view it lays its
// cells out one per row. GUI thread only.
class DmxMapScene : public QGraphicsScene
{
    Q_OBJECT
    Q_DISABLE_COPY(DmxMapScene)

public:
    explicit DmxMapScene(bool testMode, QObject *parent = nullptr);
    ~DmxMapScene() override;

    void buildGrid(int channelWidth);
    void setGridCellsSelectable(bool selectable);
    void updateGridSelectability();
    // Adds a fixture cell (address mode); the scene remembers its fixture
    // for the remapping of fillFrame.
    void addChannel(DmxMapChannel *cell);
    void setAllChannelsSelected(bool selected);
    void setAllFixturesSelected(bool selected);
    void clearSelectedItems();
    void selectFixture(DmxMapFixture *fixture);
    QSet<quint64> selectedFixtureIds() const;
    void countFixtureCells(int &total, int &selected) const;
    int fixtureCellCount() const;
    bool hasFixtureCells() const;
    // Writes the 512-byte frame of the grid cells' output values.
    void fillFrame(uchar *frame) const;
    double scale() const { return m_scale; }

    // Geometry, in scene coordinates.
    int channelAt(const QPoint &point) const;
    QPoint cellOrigin(int channel) const;
    QRect cellRectOf(int channel) const;
    QPointF positionChannel(DmxMapChannel *cell);

    // State for the pages and tests.
    bool isTestMode() const { return m_testMode; }
    int channelWidth() const { return m_channelWidth; }
    double outputScale() const { return m_outputScale; }
    double level(int index) const { return m_levels.value(index); }
    DmxMapChannel *gridCell(int channel) const { return m_gridCells.value(quint32(channel)); }
    QList<DmxMapFixture *> gridGroups() const { return m_gridGroups; }
    QSet<quint32> userValueChannels() const { return m_userValueChannels; }
    int cellsPerRow() const;

Q_SIGNALS:
    void deleteChannelsRequested(QList<DmxMapChannel *> &channels);
    void zoomInRequested();
    void zoomOutRequested();
    void zoom100Requested();
    void signalFixtureSelectionChanged(QSet<quint64> fixtures);
    void signalChannelOutputScaleChanged(double scale);
    void signalEnableResetButton(bool enable);
    void signalUpdateLightData();

public Q_SLOTS:
    void setScale(double inNewScale);
    void reflowAllItems();
    void handleSelectionStateChanged();
    void handleChannelOutputValueChanged(quint32 index, quint32 value);
    void handleChannelWidthChanged(int width);
    void handleResetAllChannelsClicked();
    void handleBrightnessChanged(double brightness);
    void handleResetUserValue(quint32 channel);
    void handleHasUserValue(quint32 channel);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class Kind { Grid, Fixture };
    enum class Selection { Selected, Unselected };

    void buildGroup(int index, int start, int count);
    void carryOver(const QHash<quint32, DmxMapChannel *> &oldCells);
    QList<DmxMapChannel *> allCells() const;
    QList<DmxMapChannel *> cellsOf(Kind kind) const;
    void updateSceneRect(int maxX, int maxY);
    int viewportWidth() const;
    int cellWidth() const;
    int cellHeight() const;
    int levelFor(int channel, int missing) const;
    bool moveSelection(int step, Qt::KeyboardModifiers modifiers);
    DmxMapChannel *neighbourChannel(Kind kind, int step) const;
    DmxMapChannel *firstChannelAtOrAfter(Kind kind, int channel, Selection state) const;
    DmxMapChannel *lastChannelAtOrBefore(Kind kind, int channel, Selection state) const;

    QHash<quint32, DmxMapChannel *> m_gridCells;
    QHash<int, QSet<DmxMapChannel *>> m_slotCells;
    QSet<quint32> m_userValueChannels;
    double m_scale = 1.0;
    bool m_testMode = false;
    QHash<int, double> m_levels;
    int m_channelWidth = 1;
    double m_outputScale = 1.0;
    QList<DmxMapFixture *> m_gridGroups;
    // Fixtures whose cells the page added, for the remapping of fillFrame.
    QList<QPointer<DmxMapFixture>> m_placedFixtures;
};

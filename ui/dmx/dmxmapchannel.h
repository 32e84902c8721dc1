#pragma once

#include "dmxmapconstants.h"

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QObject>
#include <QPixmap>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <functional>
#include <utility>

class DmxMapChannelTextItem;
class DmxMapFixture;
class DmxMapScene;
class QAction;
class QMenu;

// One cell of the DMX map: a rectangle for one of the 512 channels. Grid
// cells are the scene's background cells (channel number, and on the test
// page an editable output value); fixture cells lie over them, show their
// fixture's name and serial number and can be dragged along the channels.
// Every cell belongs to a DmxMapFixture, its QObject parent.
//
// Two cells collide exactly when they stand on the same channel: a grid cell
// under two fixture cells draws a red marker whose menu selects one of them.
// On the test page a cell outputs its user value when it has one, else its
// full value while selected, else 0.
class DmxMapChannel : public QObject, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
    Q_DISABLE_COPY(DmxMapChannel)

public:
    enum { Type = DmxMap::kChannelItemType };

    // Runs a menu of the DMX map (a cell's context or conflict menu, the
    // address page's action menu) at a screen position and returns the
    // chosen entry (null when none). Tests replace it; null restores QMenu::exec.
    using MenuRunner = std::function<QAction *(QMenu &menu, const QPoint &screenPos)>;
    static void setMenuRunner(MenuRunner runner);
    static QAction *runMenu(QMenu &menu, const QPoint &screenPos);

    static inline const char *const kContext = "DmxMapChannel";
    static inline const QString kResetChannelText = QStringLiteral("Reset Channel");
    static constexpr int kInitialValue = 255;
    static constexpr double kFontPoints = 9.0;
    static constexpr int kNumberWeight = 700;

    DmxMapChannel(DmxMapFixture *fixture, int channel, int indexInFixture, bool valueEditing);
    ~DmxMapChannel() override;

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    bool collidesWithItem(const QGraphicsItem *other, Qt::ItemSelectionMode mode) const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void setChannel(int channel);
    // Moves the cell to a scene position without treating it as a drag.
    void placeAt(const QPointF &position);
    void setScale(double scale);
    void updateLabel();
    void setBorderColor(const QColor &color);
    void setFillColor(const QColor &color);
    void setValueEditing(bool valueEditing);
    void setHasUserValue(bool hasUserValue);
    void setFullValue(int value);
    void setUserValue(int value);
    void refreshValue();
    int outputValue() const { return m_outputValue; }
    int fullValue() const { return m_fullValue; }
    uint userValue() const;
    bool hasUserValue() const;
    void showConflictMenu(const QPoint &screenPos);

    int channel() const { return m_channel; }
    QString numberText() const { return m_numberText; }
    int indexInFixture() const { return m_indexInFixture; }
    bool gridCell() const { return m_gridCell; }
    void setGridCell(bool gridCell) { m_gridCell = gridCell; }
    bool firstInFixture() const { return m_firstInFixture; }
    bool lastInFixture() const { return m_lastInFixture; }
    void setFirstInFixture(bool first) { m_firstInFixture = first; }
    void setLastInFixture(bool last) { m_lastInFixture = last; }
    bool suppressSync() const { return m_suppressSync; }
    void setSuppressSync(bool suppress) { m_suppressSync = suppress; }
    DmxMapFixture *fixture() const { return m_fixture; }
    DmxMapChannelTextItem *textItem() const { return m_textItem; }
    double cellScale() const { return m_scale; }
    bool markerShown() const { return m_markerShown; }
    QPolygonF conflictMarker() const { return m_conflictMarker; }
    QRectF labelRect() const { return m_labelRect; }
    // The fixture cells standing on this cell's channel.
    QList<DmxMapChannel *> collidingCells() const;
    // The cells of the fixture that carry its label, as (first index, count):
    // the longest run on one row of the map that no other fixture covers
    // (DmxMapFixture::labelRun, kept per fixture).
    std::pair<int, int> labelRun() const;
    // Counts the changes of the maps' layout: a cell placed, moved, added to
    // or taken from a scene, or deleted. Whatever depends on where cells
    // stand (which cells another covers) is worked out again when it moved on.
    static quint64 layoutGeneration();

Q_SIGNALS:
    void channelDragged(DmxMapChannel *channel, int newChannel);
    void signalResetUserValue(quint32 channel);
    void signalHasUserValue(quint32 channel);
    void signalUpdateLightData();

private Q_SLOTS:
    void handleUserInputChanged(QString valueText);
    void handleTextItemClicked();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    DmxMapScene *dmxScene() const;
    static void noteLayoutChanged();
    // Lets the scene place the cell at its channel, when it is in a DmxMapScene.
    void place();
    void applySelection(bool selected);
    QVariant dragTo(const QPointF &proposed);
    void paintEdges(QPainter *painter, const QColor &innerColor) const;
    void paintDetails(QPainter *painter);
    bool drawsLabel() const;

    QRectF m_cellRect{0, 0, DmxMap::kCellWidth, DmxMap::kCellHeight};
    QRectF m_labelRect;
    QPolygonF m_conflictMarker;
    double m_scale = 1.0;
    QFont m_font;
    int m_channel = 0;
    QString m_numberText;
    bool m_gridCell = false;
    bool m_suppressSync = false;
    int m_indexInFixture = 0;
    bool m_firstInFixture = false;
    bool m_lastInFixture = false;
    QRectF m_bodyRect;
    QRectF m_bodyTarget;
    QPixmap m_labelPixmap;
    QString m_labelKey;
    bool m_markerShown = false;
    QColor m_borderColor = DmxMap::kBorder;
    QColor m_fillColor = DmxMap::kFill;
    DmxMapFixture *m_fixture = nullptr;
    DmxMapChannelTextItem *m_textItem = nullptr;
    bool m_valueEditing = false;
    int m_fullValue = kInitialValue;
    int m_outputValue = kInitialValue;
    // Set while the scene places the cell: a placement is not a drag.
    bool m_placing = false;
    bool m_menuPress = false;
};

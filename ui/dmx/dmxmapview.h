#pragma once

#include <QGraphicsView>
#include <QList>
#include <QRegion>

class DmxMapScene;
class QMimeData;

// The graphics view of a DMX map. It takes fixtures dragged from the device
// tree ("fixture/x-fixture": per fixture its serial number, uid and channel
// count), previews where they will land and reports each dropped fixture
// with its start channel, the fixtures laid end to end. Preview and drop
// share one bound, 512 - the channels dragged, so a drop lands exactly
// where the preview showed it. A right-click never changes the selection.
class DmxMapView : public QGraphicsView
{
    Q_OBJECT
    Q_DISABLE_COPY(DmxMapView)

public:
    static inline const QString kFixtureMimeType = QStringLiteral("fixture/x-fixture");

    struct FixtureRecord
    {
        quint64 serialNumber = 0;
        quint64 uid = 0;
        int channelCount = 0;
    };
    // The records of the drag data, in order, until the stream ends; a
    // channel count outside 0..512 is held at its bound.
    static QList<FixtureRecord> readFixtureRecords(const QMimeData *data);

    explicit DmxMapView(QWidget *parent = nullptr);

    QRegion dropHighlight() const { return m_dropHighlight; }
    int dragChannelCount() const { return m_dragChannelCount; }
    // The preview of a drop at a viewport point.
    QRegion highlightRegion(const QPoint &viewportPoint) const;
    // The channel a drop of the dragged fixtures at a viewport point starts on.
    int dropChannel(const QPoint &viewportPoint) const;

Q_SIGNALS:
    void mapViewResized();
    void fixtureDropped(quint64 serialNum, quint64 uid, int dmxAddress);
    void clearFixtureTableSelection();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    DmxMapScene *mapScene() const;

    QRegion m_dropHighlight;
    int m_dragChannelCount = 0;
};

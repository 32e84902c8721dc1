#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QStringList>

#include <utility>
#include <vector>

class Light;
class MapModel;
class QFrame;
class QGraphicsPixmapItem;
class QGraphicsScene;
class QGraphicsView;
class QToolButton;
class QVBoxLayout;
class SimLight;

// The light simulation: a dialog that draws the lights selected in the
// device tree as small coloured marks at their map positions, so the user can
// watch the effects' output without the installation. It is fed the tree's
// selection and one call per rendered effect frame, and recolours the marks on
// every fifth frame. The view zooms with its "+" and "-" buttons or Ctrl and
// the wheel, and fits the lights once, when it is first shown.
//
// The dialog holds the selection as uids and its marks' lights weakly. A light
// the model deletes loses its mark at once; when the model's structure moved
// (a map load, a deleted supply) the selection is looked up again before the
// marks are used. It deletes itself when closed.
class LightSim : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(LightSim)

public:
    static constexpr int kRefreshCount = 4;
    static constexpr double kMarkSize = 10.0;
    static constexpr double kZoomStep = 0.1;
    static constexpr double kMinScale = 0.1;
    static constexpr double kMaxScale = 20.0;
    static constexpr int kZoomButtonSize = 24;
    // The zoom-in button's top-left corner, up and left of the frame's
    // bottom-right corner.
    static constexpr int kZoomButtonInset = 34;

    LightSim(MapModel *model, QWidget *parent, const QString &title, bool modal);
    ~LightSim() override;

    void showLights(const QList<Light *> &lights);

    // State for tests.
    double scale() const { return m_scale; }
    QGraphicsScene *scene() const { return m_scene; }
    QGraphicsView *view() const { return m_view; }
    QList<quint64> shownLights() const { return m_simLights.keys(); }
    SimLight *simLight(quint64 uid) const { return m_simLights.value(uid); }
    QToolButton *zoomInButton() const { return m_zoomInButton; }
    QToolButton *zoomOutButton() const { return m_zoomOutButton; }

public Q_SLOTS:
    void updateLights();
    void zoomIn();
    void zoomOut();
    void zoomFit();
    void setRefreshCount(int c);
    void handleSelectedDevicesChanged(QList<quint64> lights, QList<std::pair<quint64, int>> ports,
                                      QStringList networks);

Q_SIGNALS:
    void simStateChanged(bool b);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public Q_SLOTS:
    void done(int result) override;

private:
    struct Selection
    {
        QList<quint64> lights;
        QList<std::pair<quint64, int>> ports;
        QStringList networks;
    };

    void buildForm(const QString &title, bool modal);
    void buildZoomButtons();
    void placeZoomButtons();
    void applyScale();
    bool zoomByWheel(QWheelEvent *event);
    void updateSceneRect();
    void refreshImage();
    QList<Light *> selectedLights() const;
    void syncLights(const QList<Light *> &lights);
    void rebuildIfStructureMoved();
    void handleDeletedLight(quint64 uid);
    void removeSimLight(quint64 uid);
    const std::vector<SimLight *> &recolourOrder();

    int m_refreshCount = kRefreshCount;
    int m_updateCount = 0;
    QFrame *m_simFrame = nullptr;
    QGraphicsScene *m_scene = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QGraphicsView *m_view = nullptr;
    QPointer<MapModel> m_mapModel;
    QHash<quint64, SimLight *> m_simLights;
    // The same lights in memory order, rebuilt after a change: recolouring
    // 10,000 marks walks them far faster than in hash order.
    std::vector<SimLight *> m_recolourOrder;
    bool m_recolourOrderStale = false;
    double m_scale = 1.0;
    bool m_fitted = false;
    bool m_done = false;
    double m_minX;
    double m_maxX;
    double m_minY;
    double m_maxY;
    QToolButton *m_zoomInButton = nullptr;
    QToolButton *m_zoomOutButton = nullptr;
    Selection m_selection;
    quint64 m_structureGeneration = 0;
    QString m_imageFile;
    QPixmap m_image;
    QGraphicsPixmapItem *m_imageItem = nullptr;
};

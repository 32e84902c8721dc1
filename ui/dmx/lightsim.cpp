#include "lightsim.h"

#include "datasupply.h"
#include "dmxlog.h"
#include "light.h"
#include "mapmodel.h"
#include "simlight.h"

#include <QFileInfo>
#include <QFrame>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr QSize kDialogSize{302, 308};
constexpr QSize kFrameMinimum{300, 300};
const QString kFormTitle = QStringLiteral("Simulation");
const QString kZoomButtonStyle = QStringLiteral("QToolButton { border: 1px solid black;}");
// Extents before any light is shown: the minima start high, the maxima at 0.
constexpr double kExtentMinStart = 10000000.0;
constexpr double kExtentMaxStart = 0.0;
// Room right of and below the farthest light: its mark's offset and size.
constexpr int kSceneMargin = 20;
// A wheel notch is 120 eighths of a degree, 15 degrees a step.
constexpr int kEighthsPerDegree = 8;
constexpr double kDegreesPerStep = 15.0;
// The background image lies under the marks; files without a suffix and
// JPEG files only size the scene.
constexpr double kImageZ = -1.0;
const QString kUndrawnSuffix = QStringLiteral("jpg");
// How many marks ahead the recolouring fetches the lights.
constexpr size_t kPrefetchAhead = 8;
// The largest scene extent: positions come from the map file, and one far
// out (or not a number) must not overflow the whole-unit extents.
constexpr double kMaxSceneExtent = 1000000.0;

// An extent in whole scene units, truncated, within the largest extent
// either way; not a number counts as 0.
int sceneExtent(double value)
{
    return std::isnan(value) ? 0 : int(std::clamp(value, -kMaxSceneExtent, kMaxSceneExtent));
}

bool drawsImage(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : fileName.mid(dot + 1);
    return !suffix.isEmpty() && suffix != kUndrawnSuffix;
}

} // namespace

LightSim::LightSim(MapModel *model, QWidget *parent, const QString &title, bool modal)
    : QDialog(parent)
    , m_mapModel(model)
    , m_minX(kExtentMinStart)
    , m_maxX(kExtentMaxStart)
    , m_minY(kExtentMinStart)
    , m_maxY(kExtentMaxStart)
{
    buildForm(title, modal);
    refreshImage();
    m_scene = new QGraphicsScene(this);
    updateSceneRect();
    m_layout = new QVBoxLayout(m_simFrame);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QGraphicsView(m_scene, m_simFrame);
    m_view->setObjectName(QStringLiteral("simView"));
    m_view->viewport()->installEventFilter(this);
    m_layout->addWidget(m_view);
    buildZoomButtons();
    if (m_mapModel) {
        m_structureGeneration = m_mapModel->structureGeneration();
        connect(m_mapModel, &MapModel::deletedLight, this, &LightSim::handleDeletedLight);
    }
    updateLights();
    m_scene->update();
}

LightSim::~LightSim()
{
    // The marks leave the scene before it goes.
    qDeleteAll(m_simLights);
    m_simLights.clear();
    m_recolourOrder.clear();
}

void LightSim::buildForm(const QString &title, bool modal)
{
    setObjectName(QStringLiteral("LightSim"));
    resize(kDialogSize);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    setSizeGripEnabled(false);
    setWindowTitle(kFormTitle);
    auto *vboxLayout = new QVBoxLayout(this);
    vboxLayout->setObjectName(QStringLiteral("vboxLayout"));
    vboxLayout->setSpacing(0);
    vboxLayout->setContentsMargins(0, 0, 0, 0);
    m_simFrame = new QFrame(this);
    m_simFrame->setObjectName(QStringLiteral("m_simFrame"));
    m_simFrame->setMinimumSize(kFrameMinimum);
    m_simFrame->setFrameShape(QFrame::StyledPanel);
    m_simFrame->setFrameShadow(QFrame::Raised);
    vboxLayout->addWidget(m_simFrame);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(modal);
    setWindowTitle(title);
}

void LightSim::buildZoomButtons()
{
    m_zoomInButton = new QToolButton(this);
    m_zoomInButton->setObjectName(QStringLiteral("zoomInButton"));
    m_zoomInButton->setText(QStringLiteral("+"));
    m_zoomOutButton = new QToolButton(this);
    m_zoomOutButton->setObjectName(QStringLiteral("zoomOutButton"));
    m_zoomOutButton->setText(QStringLiteral("-"));
    for (QToolButton *button : {m_zoomInButton, m_zoomOutButton}) {
        button->setAutoRepeat(true);
        button->setStyleSheet(kZoomButtonStyle);
        button->raise();
    }
    placeZoomButtons();
    connect(m_zoomInButton, &QToolButton::clicked, this, &LightSim::zoomIn);
    connect(m_zoomOutButton, &QToolButton::clicked, this, &LightSim::zoomOut);
}

void LightSim::placeZoomButtons()
{
    const QRect frame = m_simFrame->geometry();
    const QRect zoomIn(frame.right() - kZoomButtonInset, frame.bottom() - kZoomButtonInset, kZoomButtonSize,
                       kZoomButtonSize);
    m_zoomInButton->setGeometry(zoomIn);
    m_zoomOutButton->setGeometry(zoomIn.translated(-kZoomButtonSize, 0));
}

// ------------------------------------------------------------------ selection

void LightSim::handleSelectedDevicesChanged(QList<quint64> lights, QList<std::pair<quint64, int>> ports,
                                            QStringList networks)
{
    m_selection = {lights, ports, networks};
    showLights(selectedLights());
}

QList<Light *> LightSim::selectedLights() const
{
    QList<Light *> found;
    if (!m_mapModel)
        return found;
    QSet<Light *> seen;
    const auto take = [&](const QList<Light *> &lights) {
        for (Light *light : lights) {
            if (light && !seen.contains(light)) {
                seen.insert(light);
                found.append(light);
            }
        }
    };
    const auto takeAllPorts = [&](const DataSupply *supply) {
        for (int i = 0; i < supply->getPortCount(); ++i)
            take(supply->getLightsOnPort(supply->getPortNumber(i)));
    };
    for (const quint64 uid : m_selection.lights) {
        if (Light *light = m_mapModel->getLight(uid))
            take({light});
    }
    for (const auto &[supplyUid, port] : m_selection.ports) {
        const DataSupply *supply = m_mapModel->getDataSupply(supplyUid);
        if (!supply)
            continue;
        if (port < 0)
            takeAllPorts(supply);
        else
            take(supply->getLightsOnPort(quint8(port + 1)));
    }
    for (const QString &network : m_selection.networks) {
        QList<DataSupply *> supplies = m_mapModel->getDataSuppliesOnInterface(network).values();
        std::sort(supplies.begin(), supplies.end(),
                  [](const DataSupply *a, const DataSupply *b) { return a->getUid() < b->getUid(); });
        for (const DataSupply *supply : std::as_const(supplies))
            takeAllPorts(supply);
    }
    return found;
}

void LightSim::showLights(const QList<Light *> &lights)
{
    syncLights(lights);
    updateLights();
    m_scene->update();
}

void LightSim::syncLights(const QList<Light *> &lights)
{
    if (m_mapModel)
        m_structureGeneration = m_mapModel->structureGeneration();
    QSet<quint64> wanted;
    for (Light *light : lights) {
        if (!light || !light->isDeviceInfoValid())
            continue;
        const quint64 uid = light->getUid();
        wanted.insert(uid);
        SimLight *shown = m_simLights.value(uid);
        if (shown && shown->light() == light)
            continue;
        removeSimLight(uid);
        const LightPosition position = light->getPosition();
        m_maxX = std::max(m_maxX, position.x);
        m_maxY = std::max(m_maxY, position.y);
        m_minX = std::min(m_minX, position.x);
        m_minY = std::min(m_minY, position.y);
        m_simLights.insert(uid, new SimLight(light, m_scene, kMarkSize, kMarkSize));
        m_recolourOrderStale = true;
    }
    const QList<quint64> shown = m_simLights.keys();
    for (const quint64 uid : shown) {
        if (!wanted.contains(uid))
            removeSimLight(uid);
    }
    updateSceneRect();
}

void LightSim::removeSimLight(quint64 uid)
{
    if (SimLight *shown = m_simLights.take(uid)) {
        delete shown;
        m_recolourOrderStale = true;
    }
}

const std::vector<SimLight *> &LightSim::recolourOrder()
{
    if (m_recolourOrderStale) {
        m_recolourOrder.assign(m_simLights.cbegin(), m_simLights.cend());
        std::sort(m_recolourOrder.begin(), m_recolourOrder.end(),
                  [](const SimLight *a, const SimLight *b) { return std::less<Light *>()(a->light(), b->light()); });
        m_recolourOrderStale = false;
    }
    return m_recolourOrder;
}

void LightSim::handleDeletedLight(quint64 uid)
{
    // The model announces the deletion before it frees the light.
    removeSimLight(uid);
}

void LightSim::rebuildIfStructureMoved()
{
    if (m_mapModel && m_mapModel->structureGeneration() != m_structureGeneration) {
        qCDebug(lcDmx) << "light simulation: model structure moved, selection looked up again";
        syncLights(selectedLights());
    }
}

// ------------------------------------------------------------------ scene

void LightSim::refreshImage()
{
    const QString file = m_mapModel ? m_mapModel->getImageFile() : QString();
    if (file == m_imageFile)
        return;
    m_imageFile = file;
    // Only a plain file is read: a pipe or a device named by the map would
    // block the read for good.
    m_image = QFileInfo(file).isFile() ? QPixmap(file) : QPixmap();
    if (!file.isEmpty() && m_image.isNull())
        qCWarning(lcDmx) << "light simulation: background image" << file << "cannot be read";
}

void LightSim::updateSceneRect()
{
    refreshImage();
    const double imageWidth = m_image.width();
    const double imageHeight = m_image.height();
    const int w = sceneExtent(m_maxX < imageWidth ? imageWidth : m_maxX + kSceneMargin);
    const int h = sceneExtent(m_maxY < imageHeight ? imageHeight : m_maxY + kSceneMargin);
    m_scene->setSceneRect(0, 0, w, h);
    const bool draw = !m_image.isNull() && drawsImage(m_imageFile);
    if (draw && !m_imageItem) {
        m_imageItem = m_scene->addPixmap(m_image);
        m_imageItem->setZValue(kImageZ);
    } else if (draw) {
        m_imageItem->setPixmap(m_image);
    } else if (m_imageItem) {
        delete m_imageItem;
        m_imageItem = nullptr;
    }
}

void LightSim::updateLights()
{
    rebuildIfStructureMoved();
    const int counted = m_updateCount++;
    if (counted < m_refreshCount)
        return;
    m_updateCount = 0;
    // Memory-bound over many lights: the lights a few marks ahead are fetched
    // while this one is recoloured.
    const std::vector<SimLight *> &order = recolourOrder();
    const size_t count = order.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + 2 * kPrefetchAhead < count)
            __builtin_prefetch(order[i + 2 * kPrefetchAhead]);
        if (i + kPrefetchAhead < count)
            order[i + kPrefetchAhead]->prefetch();
        order[i]->updateColor();
    }
}

void LightSim::setRefreshCount(int c)
{
    m_refreshCount = std::max(1, c);
    m_updateCount = 0;
}

// ------------------------------------------------------------------ zoom

void LightSim::applyScale()
{
    m_view->setTransform(QTransform::fromScale(m_scale, m_scale));
    m_scene->update();
}

void LightSim::zoomIn()
{
    m_scale = std::min(m_scale + kZoomStep, kMaxScale);
    applyScale();
}

void LightSim::zoomOut()
{
    // A scale of 0 would leave a singular transform and an empty view. A fit
    // below the floor is kept rather than zoomed in.
    const double next = m_scale - kZoomStep;
    m_scale = next < kMinScale ? std::min(m_scale, kMinScale) : next;
    applyScale();
}

void LightSim::zoomFit()
{
    if (m_fitted)
        return;
    // With nothing shown the extents are still their start values: the fit
    // would shrink the view to nothing.
    if (m_simLights.isEmpty())
        return;
    // Inside the view's frame: the frame is no room for the scene, and fitting
    // it in would push the last marks under a scroll bar.
    const int frame = m_view->frameWidth();
    const QRect visible =
        m_view->visibleRegion().boundingRect().marginsRemoved(QMargins(frame, frame, frame, frame));
    const int x = sceneExtent(m_maxX + m_minX + kSceneMargin);
    const int y = sceneExtent(m_maxY + m_minY + kSceneMargin);
    // No room to fit into (a frame as wide as the view) or no positive extent
    // (lights far left or above): two negatives would make a positive scale.
    if (visible.width() <= 0 || visible.height() <= 0 || x <= 0 || y <= 0)
        return;
    const double scale = std::min(double(visible.height()) / y, double(visible.width()) / x);
    if (!std::isfinite(scale) || scale <= 0.0)
        return;
    m_scale = scale;
    applyScale();
    m_fitted = true;
}

bool LightSim::zoomByWheel(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier))
        return false;
    const double steps = (event->angleDelta().y() / kEighthsPerDegree) / kDegreesPerStep;
    if (steps > 0)
        zoomIn();
    else
        zoomOut();
    event->accept();
    return true;
}

// ------------------------------------------------------------------ events

bool LightSim::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl and the wheel over the view zoom instead of scrolling it.
    if (watched == m_view->viewport() && event->type() == QEvent::Wheel)
        return zoomByWheel(static_cast<QWheelEvent *>(event));
    return QDialog::eventFilter(watched, event);
}

void LightSim::wheelEvent(QWheelEvent *event)
{
    if (!zoomByWheel(event))
        QDialog::wheelEvent(event);
}

void LightSim::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placeZoomButtons();
}

void LightSim::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    zoomFit();
}

void LightSim::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    Q_EMIT simStateChanged(false);
    // Hidden is finished: a dialog that is already finishing (closed, or
    // accepted) is not finished twice.
    if (!m_done)
        accept();
}

void LightSim::done(int result)
{
    m_done = true;
    QDialog::done(result);
}

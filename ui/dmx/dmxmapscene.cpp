/*
 * Lays out the 512-channel map as a grid of cells and hosts the fixture cells placed on top of it.
 * Grid cells belong to generated groups of m_channelWidth channels and are indexed by channel and
 * by slot within a group. Fixture cells come from m_placedFixtures. Cell positions, the scene rect
 * and keyboard navigation all derive from the scale and the viewport width. In test mode, slot
 * levels from m_levels times the brightness factor set the cells' outputs unless a user value
 * overrides them. fillFrame turns the grid cells into a DMX frame and redirects the values of
 * fixtures that were moved but not reprogrammed to the channels they still listen on.
 */
#include "dmxmapscene.h"

#include "dmxlog.h"
#include "dmxmapchannel.h"
#include "dmxmapchanneltextitem.h"
#include "dmxmapconstants.h"
#include "dmxmapfixture.h"

#include <QGraphicsView>
#include <QKeyEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// How far the view scrolls past a cell the keys moved the selection to.
constexpr int kEnsureVisibleMargin = 50;

bool isEditingText(QGraphicsItem *item)
{
    // Only a text item with TextEditable set counts as being edited.
    auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(item);
    return text && (text->textInteractionFlags() & Qt::TextEditable);
}

} // namespace

DmxMapScene::DmxMapScene(bool testMode, QObject *parent) : QGraphicsScene(parent), m_testMode(testMode)
{
    // In test mode each of the 12 slot positions starts at full level.
    if (testMode) {
        for (int i = 0; i < DmxMap::kMaxGroupWidth; ++i)
            m_levels.insert(i, double(DmxMap::kFullLevel));
    }
    connect(this, &QGraphicsScene::selectionChanged, this, &DmxMapScene::handleSelectionStateChanged);
}

DmxMapScene::~DmxMapScene()
{
    // The scene deletes its items when it goes; the selection report must
    // not run on a half-destroyed scene.
    disconnect(this, &QGraphicsScene::selectionChanged, this, &DmxMapScene::handleSelectionStateChanged);
}

// ---- Geometry -------------------------------------------------------------

int DmxMapScene::cellWidth() const
{
    // At least 1, so the divisions in cellsPerRow and channelAt never divide by zero; at scale
    // 0.005, 100 * 0.005 truncates to 0 and becomes 1.
    return std::max(1, int(DmxMap::kCellWidth * m_scale));
}

int DmxMapScene::cellHeight() const
{
    return std::max(1, int(DmxMap::kCellHeight * m_scale));
}

int DmxMapScene::viewportWidth() const
{
    const QList<QGraphicsView *> attached = views();
    // Without a view the cells stand one per row.
    return attached.isEmpty() ? cellWidth() : attached.first()->viewport()->width();
}

int DmxMapScene::cellsPerRow() const
{
    // Worked example: a 1050-pixel viewport with 100-pixel cells gives 10 per row; any viewport
    // narrower than a cell still gives 1.
    return std::max(1, viewportWidth() / cellWidth());
}

int DmxMapScene::channelAt(const QPoint &point) const
{
    // The same row width as placement, so a narrow viewport still finds rows.
    const int channel = cellsPerRow() * (point.y() / cellHeight()) + point.x() / cellWidth();
    return std::clamp(channel, 0, DmxMap::kLastChannel);
}

QPoint DmxMapScene::cellOrigin(int channel) const
{
    const int perRow = cellsPerRow();
    // Worked example: channel 22 with 10 per row has its origin at (200, 100).
    return {cellWidth() * (channel % perRow), cellHeight() * (channel / perRow)};
}

QRect DmxMapScene::cellRectOf(int channel) const
{
    const QPoint origin = cellOrigin(channel);
    // The rectangle sits one pixel inside the cell's origin to stay clear of the border.
    return {origin.x() + 1, origin.y() + 1, int(DmxMap::kCellWidth * m_scale - 1),
            int(DmxMap::kCellHeight * m_scale - 1)};
}

QPointF DmxMapScene::positionChannel(DmxMapChannel *cell)
{
    // A channel past the universe is drawn at channel 0's place.
    const int channel = cell->channel() >= DmxMap::kUniverseSize ? 0 : cell->channel();
    const QPointF position(cellOrigin(channel));
    cell->placeAt(position);
    return position;
}

void DmxMapScene::updateSceneRect(int maxX, int maxY)
{
    // The rect reaches one cell past the farthest cell origin, plus a small margin.
    setSceneRect(0, 0, DmxMap::kCellWidth * m_scale + maxX + 2, DmxMap::kCellHeight * m_scale + maxY + 1);
}

QList<DmxMapChannel *> DmxMapScene::allCells() const
{
    // Grid cells come first, in channel order, followed by fixture cells.
    return cellsOf(Kind::Grid) + cellsOf(Kind::Fixture);
}

QList<DmxMapChannel *> DmxMapScene::cellsOf(Kind kind) const
{
    QList<DmxMapChannel *> cells;
    if (kind == Kind::Grid) {
        cells.reserve(m_gridCells.size());
        // Walking channel numbers rather than the hash gives channel order.
        for (int channel = 0; channel < DmxMap::kUniverseSize; ++channel) {
            if (DmxMapChannel *cell = m_gridCells.value(quint32(channel)))
                cells.append(cell);
        }
        return cells;
    }
    for (const QPointer<DmxMapFixture> &fixture : m_placedFixtures) {
        if (!fixture)
            continue;
        for (DmxMapChannel *cell : fixture->cells()) {
            // A fixture's cells that are not in this scene are left out, and null fixture pointers
            // are skipped.
            if (cell->scene() == this)
                cells.append(cell);
        }
    }
    return cells;
}

void DmxMapScene::reflowAllItems()
{
    int maxX = 0;
    int maxY = 0;
    for (DmxMapChannel *cell : allCells()) {
        const QPointF p = positionChannel(cell);
        maxX = std::max(maxX, int(p.x()));
        maxY = std::max(maxY, int(p.y()));
    }
    updateSceneRect(maxX, maxY);
}

void DmxMapScene::setScale(double inNewScale)
{
    // The negated comparison also rejects NaN.
    if (!(inNewScale > 0)) {
        qCWarning(lcDmx) << "Ignored map scale" << inNewScale;
        return;
    }
    m_scale = inNewScale;
    for (DmxMapChannel *cell : allCells())
        cell->setScale(inNewScale);
    reflowAllItems();
}

// ---- The grid -------------------------------------------------------------

void DmxMapScene::buildGrid(int channelWidth)
{
    // Worked example: width 12 gives 42 full groups covering 0..503 and one group of 8 starting at
    // 504.
    const int width = std::clamp(channelWidth, 1, DmxMap::kUniverseSize);
    // A value being typed is committed to its cell before the cells are replaced.
    if (isEditingText(focusItem()))
        setFocusItem(nullptr);
    // Copies are kept so carryOver can read the old cells' values after the indexes are rebuilt.
    const QHash<quint32, DmxMapChannel *> oldCells = m_gridCells;
    const QList<DmxMapFixture *> oldGroups = m_gridGroups;
    m_gridCells.clear();
    m_slotCells.clear();
    m_gridGroups.clear();
    const int fullGroups = DmxMap::kUniverseSize / width;
    for (int k = 0; k < fullGroups; ++k)
        buildGroup(k, k * width, width);
    if (DmxMap::kUniverseSize % width != 0)
        buildGroup(fullGroups, width * fullGroups, DmxMap::kUniverseSize % width);
    // Carrying values over before the old cells leave the scene keeps user values and levels
    // across a width change.
    carryOver(oldCells);
    // The old cells leave the map now and are deleted with their groups on
    // the next turn of the event loop (a cell's own signal may be running).
    for (DmxMapChannel *cell : oldCells) {
        if (cell->scene() == this)
            removeItem(cell);
    }
    for (DmxMapFixture *group : oldGroups)
        group->deleteLater();
    reflowAllItems();
}

void DmxMapScene::buildGroup(int index, int start, int count)
{
    // Grid groups have uid and serial number 0, so selectedFixtureIds never reports them.
    auto *group = new DmxMapFixture(this, tr("Fixture %1").arg(index + 1), 0, 0, count, start);
    m_gridGroups.append(group);
    for (DmxMapChannel *cell : group->cells()) {
        connect(cell, &DmxMapChannel::signalResetUserValue, this, &DmxMapScene::handleResetUserValue);
        connect(cell, &DmxMapChannel::signalHasUserValue, this, &DmxMapScene::handleHasUserValue);
        connect(cell, &DmxMapChannel::signalUpdateLightData, this, &DmxMapScene::signalUpdateLightData);
        cell->setGridCell(true);
        cell->setValueEditing(m_testMode);
        cell->setScale(m_scale);
        // Grid cells stay fixed at z 0 so placed fixture cells draw above them.
        cell->setFlag(QGraphicsItem::ItemIsMovable, false);
        cell->setZValue(0);
        m_gridCells.insert(quint32(cell->channel()), cell);
        // The slot is the channel's position within its group: with width 12, channel 25 falls in
        // slot 1.
        m_slotCells[cell->channel() % m_channelWidth].insert(cell);
        addItem(cell);
    }
}

void DmxMapScene::carryOver(const QHash<quint32, DmxMapChannel *> &oldCells)
{
    // Old and new cells are matched by channel number.
    for (auto it = oldCells.cbegin(); it != oldCells.cend(); ++it) {
        DmxMapChannel *cell = m_gridCells.value(it.key());
        if (!cell)
            continue;
        const DmxMapChannel *old = it.value();
        // Outside a kept user value, a cell takes its slot's level times the output scale, using 0
        // when the slot has no level.
        if (m_testMode && old->hasUserValue()) {
            cell->setHasUserValue(true);
            cell->setUserValue(int(old->userValue()));
        } else {
            cell->setFullValue(int(levelFor(int(it.key()), 0) * m_outputScale));
        }
        cell->refreshValue();
    }
}

int DmxMapScene::levelFor(int channel, int missing) const
{
    // The slot index is channel % m_channelWidth; the missing value is used when that slot has no
    // level.
    return int(m_levels.value(channel % m_channelWidth, double(missing)));
}

void DmxMapScene::addChannel(DmxMapChannel *cell)
{
    if (!cell)
        return;
    if (DmxMapFixture *fixture = cell->fixture()) {
        // A fixture is recorded once, however many of its cells are added.
        const bool known = std::any_of(m_placedFixtures.cbegin(), m_placedFixtures.cend(),
                                       [fixture](const QPointer<DmxMapFixture> &f) { return f == fixture; });
        if (!known)
            m_placedFixtures.append(fixture);
    }
    if (cell->scene() != this)
        addItem(cell);
    positionChannel(cell);
}

// ---- Selection ------------------------------------------------------------

void DmxMapScene::setGridCellsSelectable(bool selectable)
{
    for (DmxMapChannel *cell : std::as_const(m_gridCells))
        cell->setFlag(QGraphicsItem::ItemIsSelectable, selectable);
}

void DmxMapScene::updateGridSelectability()
{
    // Worked example: a fixture cell at channel 40 makes only grid cell 40 selectable, on top of
    // any other covered channel.
    setGridCellsSelectable(false);
    for (DmxMapChannel *cell : cellsOf(Kind::Fixture)) {
        if (DmxMapChannel *grid = m_gridCells.value(quint32(cell->channel())))
            grid->setFlag(QGraphicsItem::ItemIsSelectable, true);
    }
}

void DmxMapScene::setAllChannelsSelected(bool selected)
{
    for (DmxMapChannel *cell : cellsOf(Kind::Grid))
        cell->setSelected(selected);
}

void DmxMapScene::setAllFixturesSelected(bool selected)
{
    for (DmxMapChannel *cell : cellsOf(Kind::Fixture))
        cell->setSelected(selected);
}

void DmxMapScene::clearSelectedItems()
{
    // The list is copied first because deselecting changes the scene's selection.
    const QList<QGraphicsItem *> selected = selectedItems();
    for (QGraphicsItem *item : selected)
        item->setSelected(false);
}

void DmxMapScene::selectFixture(DmxMapFixture *fixture)
{
    if (!fixture)
        return;
    // Other fixtures' cells overlapping this fixture are deselected, so only the chosen fixture
    // ends up selected where they overlap.
    for (DmxMapChannel *cell : fixture->cells()) {
        for (QGraphicsItem *item : collidingItems(cell)) {
            auto *other = qgraphicsitem_cast<DmxMapChannel *>(item);
            if (other && !other->gridCell() && other->fixture() != fixture)
                other->setSelected(false);
        }
        cell->setSelected(true);
    }
}

QSet<quint64> DmxMapScene::selectedFixtureIds() const
{
    QSet<quint64> ids;
    for (QGraphicsItem *item : selectedItems()) {
        auto *cell = qgraphicsitem_cast<DmxMapChannel *>(item);
        const DmxMapFixture *fixture = cell ? cell->fixture() : nullptr;
        // Grid groups have serial number and uid 0 and are skipped; the set holds each fixture
        // once.
        if (fixture && fixture->serialNumber() != 0 && fixture->uid() != 0)
            ids.insert(fixture->uid());
    }
    return ids;
}

void DmxMapScene::handleSelectionStateChanged()
{
    Q_EMIT signalFixtureSelectionChanged(selectedFixtureIds());
}

void DmxMapScene::countFixtureCells(int &total, int &selected) const
{
    total = 0;
    selected = 0;
    // Both counts are reset first and cover only fixture cells in this scene.
    for (const DmxMapChannel *cell : cellsOf(Kind::Fixture)) {
        ++total;
        if (cell->isSelected())
            ++selected;
    }
}

int DmxMapScene::fixtureCellCount() const
{
    return int(cellsOf(Kind::Fixture).size());
}

bool DmxMapScene::hasFixtureCells() const
{
    // Stops at the first fixture that still has a cell in this scene.
    for (const QPointer<DmxMapFixture> &fixture : m_placedFixtures) {
        if (!fixture)
            continue;
        const QList<DmxMapChannel *> cells = fixture->cells();
        if (std::any_of(cells.cbegin(), cells.cend(), [this](DmxMapChannel *c) { return c->scene() == this; }))
            return true;
    }
    return false;
}

// ---- Keys -----------------------------------------------------------------

void DmxMapScene::keyPressEvent(QKeyEvent *event)
{
    // A value being typed takes every key.
    if (isEditingText(focusItem())) {
        QGraphicsScene::keyPressEvent(event);
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Period:
        // Period selects every grid cell when nothing is selected and clears them otherwise.
        setAllChannelsSelected(selectedItems().isEmpty());
        event->accept();
        return;
    case Qt::Key_A:
        if (!ctrl)
            break;
        // Ctrl+A and Escape act on grid cells in test mode and on fixture cells otherwise.
        m_testMode ? setAllChannelsSelected(true) : setAllFixturesSelected(true);
        event->accept();
        return;
    case Qt::Key_Escape:
        m_testMode ? setAllChannelsSelected(false) : setAllFixturesSelected(false);
        event->accept();
        return;
    case Qt::Key_Left:
    case Qt::Key_PageUp:
        if (moveSelection(-1, event->modifiers())) {
            event->accept();
            return;
        }
        break;
    case Qt::Key_Right:
    case Qt::Key_PageDown:
        if (moveSelection(1, event->modifiers())) {
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QGraphicsScene::keyPressEvent(event);
}

bool DmxMapScene::moveSelection(int step, Qt::KeyboardModifiers modifiers)
{
    // Search order: a neighbour among grid cells, then among fixture cells, then the first
    // unselected grid cell when stepping forward. Without Shift the old selection is cleared
    // first.
    DmxMapChannel *target = neighbourChannel(Kind::Grid, step);
    if (!target)
        target = neighbourChannel(Kind::Fixture, step);
    if (!target && step == 1)
        target = firstChannelAtOrAfter(Kind::Grid, 0, Selection::Unselected);
    if (!target)
        return false;
    if (!(modifiers & Qt::ShiftModifier))
        clearSelectedItems();
    target->setSelected(true);
    if (!views().isEmpty()) {
        views().first()->ensureVisible(QRectF(cellRectOf(target->channel())), kEnsureVisibleMargin,
                                       kEnsureVisibleMargin);
    }
    return true;
}

// Worked example: with 10..12 selected and step 1, the result is the first unselected selectable
// cell at 13 or later, or 12 itself if there is none; step -1 looks at 9 or earlier. With nothing
// selected, grid cells give null and fixture cells give the first unselected one.
DmxMapChannel *DmxMapScene::neighbourChannel(Kind kind, int step) const
{
    DmxMapChannel *lowest = nullptr;
    DmxMapChannel *highest = nullptr;
    for (DmxMapChannel *cell : cellsOf(kind)) {
        if (!cell->isSelected())
            continue;
        if (!lowest || cell->channel() < lowest->channel())
            lowest = cell;
        if (!highest || cell->channel() > highest->channel())
            highest = cell;
    }
    if (!lowest)
        return kind == Kind::Grid ? nullptr : firstChannelAtOrAfter(Kind::Fixture, 0, Selection::Unselected);
    if (step < 1) {
        DmxMapChannel *target =
            lastChannelAtOrBefore(kind, std::max(lowest->channel() + step, 0), Selection::Unselected);
        return target ? target : lowest;
    }
    DmxMapChannel *target = firstChannelAtOrAfter(kind, std::min(highest->channel() + step, DmxMap::kLastChannel),
                                                  Selection::Unselected);
    return target ? target : highest;
}

DmxMapChannel *DmxMapScene::firstChannelAtOrAfter(Kind kind, int channel, Selection state) const
{
    DmxMapChannel *found = nullptr;
    for (DmxMapChannel *cell : cellsOf(kind)) {
        // Only selectable cells count, so grid cells turned off by updateGridSelectability are
        // passed over.
        const bool matches = (cell->flags() & QGraphicsItem::ItemIsSelectable)
                             && cell->isSelected() == (state == Selection::Selected);
        if (matches && cell->channel() >= channel && (!found || cell->channel() < found->channel()))
            found = cell;
    }
    return found;
}

DmxMapChannel *DmxMapScene::lastChannelAtOrBefore(Kind kind, int channel, Selection state) const
{
    DmxMapChannel *found = nullptr;
    for (DmxMapChannel *cell : cellsOf(kind)) {
        const bool matches = (cell->flags() & QGraphicsItem::ItemIsSelectable)
                             && cell->isSelected() == (state == Selection::Selected);
        if (matches && cell->channel() <= channel && (!found || cell->channel() > found->channel()))
            found = cell;
    }
    return found;
}

// ---- Test values ----------------------------------------------------------

void DmxMapScene::handleChannelOutputValueChanged(quint32 index, quint32 value)
{
    // A level is a DMX byte: larger values are held at full.
    const double level = double(std::min<quint32>(value, DmxMap::kFullLevel));
    // Levels are kept by slot index, so a single change affects that slot in every group.
    m_levels.insert(int(index), level);
    for (DmxMapChannel *cell : m_slotCells.value(int(index))) {
        cell->setFullValue(int(level * m_outputScale));
        cell->refreshValue();
    }
}

void DmxMapScene::handleBrightnessChanged(double brightness)
{
    // A factor outside 0..1 would push bytes past 255.
    m_outputScale = std::clamp(brightness, 0.0, 1.0);
    for (DmxMapChannel *cell : std::as_const(m_gridCells)) {
        // Worked example: slot level 200 at brightness 0.5 outputs trunc(100.0) = 100; a slot
        // without a level counts as 255.
        const double level = std::trunc(double(levelFor(cell->channel(), DmxMap::kFullLevel)));
        cell->setFullValue(m_outputScale == 0.0 ? 0 : int(std::trunc(level * m_outputScale)));
        cell->refreshValue();
    }
}

void DmxMapScene::handleChannelWidthChanged(int width)
{
    // The width is stored before buildGrid because buildGroup and levelFor index slots by
    // m_channelWidth.
    m_channelWidth = std::clamp(width, 1, DmxMap::kUniverseSize);
    buildGrid(m_channelWidth);
}

void DmxMapScene::handleHasUserValue(quint32 channel)
{
    // The set of channels with user values decides whether the reset button stays enabled.
    m_userValueChannels.insert(channel);
    Q_EMIT signalEnableResetButton(true);
}

void DmxMapScene::handleResetUserValue(quint32 channel)
{
    if (DmxMapChannel *cell = m_gridCells.value(channel)) {
        cell->setHasUserValue(false);
        // A reset cell goes back to its slot level times the brightness factor.
        cell->setFullValue(int(levelFor(int(channel), DmxMap::kFullLevel) * m_outputScale));
        cell->refreshValue();
    }
    m_userValueChannels.remove(channel);
    Q_EMIT signalEnableResetButton(!m_userValueChannels.isEmpty());
    Q_EMIT signalUpdateLightData();
}

void DmxMapScene::handleResetAllChannelsClicked()
{
    // The set is copied because handleResetUserValue removes entries from it while the loop runs.
    const QSet<quint32> channels = m_userValueChannels;
    for (quint32 channel : channels)
        handleResetUserValue(channel);
    Q_EMIT signalEnableResetButton(false);
}

// ---- The frame ------------------------------------------------------------

void DmxMapScene::fillFrame(uchar *frame) const
{
    // The frame must hold at least 512 bytes, and channels no cell writes stay 0.
    std::memset(frame, 0, DmxMap::kUniverseSize);
    // remap starts as the identity; then each position a moved fixture covers points to the
    // channel it is programmed on.
    std::array<int, DmxMap::kUniverseSize> remap{};
    for (int c = 0; c < DmxMap::kUniverseSize; ++c)
        remap[size_t(c)] = c;
    // A fixture moved on the map but not yet programmed still listens on
    // its programmed channels; one programmed past the universe listens on none.
    for (const QPointer<DmxMapFixture> &fixture : m_placedFixtures) {
        // Fixtures without a programmed channel, programmed past 511, or standing on their
        // programmed channel keep the identity.
        if (!fixture || DmxMap::isNoChannel(fixture->originalChannel())
            || fixture->originalChannel() > DmxMap::kLastChannel
            || fixture->originalChannel() == fixture->startChannel())
            continue;
        const QList<DmxMapChannel *> cells = fixture->cells();
        if (std::none_of(cells.cbegin(), cells.cend(), [this](DmxMapChannel *c) { return c->scene() == this; }))
            continue;
        // Worked example: a 3-channel fixture programmed at 10 and moved to 20 gives remap[20..22]
        // = 10..12.
        for (int i = 0; i < fixture->channelCount(); ++i) {
            const int from = fixture->startChannel() + i;
            if (from >= 0 && from < DmxMap::kUniverseSize)
                remap[size_t(from)] = fixture->originalChannel() + i;
        }
    }
    // Cells standing under a moved fixture are written last, so the
    // channels that fixture listens on carry its values.
    for (const bool remappedPass : {false, true}) {
        for (int channel = 0; channel < DmxMap::kUniverseSize; ++channel) {
            const DmxMapChannel *cell = m_gridCells.value(quint32(channel));
            const DmxMapFixture *group = cell ? cell->fixture() : nullptr;
            if (!group || DmxMap::isNoChannel(group->originalChannel()))
                continue;
            // A grid group's original channel is its start, so programmed is usually the cell's
            // own channel.
            const int programmed = group->originalChannel() + cell->indexInFixture();
            // Channels past 511 are skipped, and so are cells that do not belong to the current
            // pass.
            if (programmed > DmxMap::kLastChannel || (remap[size_t(programmed)] != programmed) != remappedPass)
                continue;
            const int target = remap[size_t(programmed)];
            // A programmed run past the universe has no byte to land in.
            if (target > DmxMap::kLastChannel)
                continue;
            // Only the low byte of the output value is written.
            frame[target] = uchar(cell->outputValue() & 0xFF);
        }
    }
}

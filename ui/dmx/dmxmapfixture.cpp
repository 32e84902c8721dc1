/*
 * Builds and manages the channel cells of one fixture, derives their channel numbers from a start
 * channel, and keeps a map of where the fixture stands against where it is programmed.
 * setChannelCount creates all cells at once and clamps the run into the universe. The channel
 * setters renumber the cells, and cells whose number changed in a scene re-emit channelDragged.
 * That signal comes back to handleChannelDragged, which reads the start channel from the first
 * cell and reports the drop and the data change. labelRun caches its result per map layout
 * generation, and any cell destroyed outside the fixture is dropped from the list and invalidates
 * that cache.
 */
#include "dmxmapfixture.h"

#include "dmxmapchannel.h"
#include "dmxmapconstants.h"
#include "dmxmapscene.h"

#include <QGraphicsScene>

#include <algorithm>
#include <limits>

DmxMapFixture::DmxMapFixture(QObject *parent, const QString &name, quint64 uid, quint64 serialNumber,
                             int channelCount, int channel)
    : QObject(parent),
      m_name(name),
      m_uid(uid),
      m_serialNumber(serialNumber),
      m_serialText(serialTextOf(serialNumber)),
      m_originalChannel(channel),
      m_startChannel(DmxMap::isNoChannel(channel) ? 0 : channel)
{
    setChannelCount(channelCount);
}

DmxMapFixture::~DmxMapFixture()
{
    // The cells are children and go with the fixture; nothing may reach
    // them through the list while they do.
    const QList<DmxMapChannel *> cells = m_cells;
    m_cells.clear();
    qDeleteAll(cells);
}

// Worked example: serial 0x123456789ABC becomes "123456789ABC", which has 12 digits and so becomes
// "1234:56789ABC"; 0xABC stays "ABC".
QString DmxMapFixture::serialTextOf(quint64 serialNumber)
{
    QString text = QString::number(serialNumber, 16).toUpper();
    if (text.size() == kLongSerialDigits)
        text.insert(kSerialColonAt, QLatin1Char(':'));
    return text;
}

void DmxMapFixture::deleteCells()
{
    // The list is emptied before deleting, so each cell's destroyed handler finds nothing to
    // remove.
    const QList<DmxMapChannel *> cells = m_cells;
    m_cells.clear();
    for (DmxMapChannel *cell : cells) {
        if (QGraphicsScene *scene = cell->scene())
            scene->removeItem(cell);
        delete cell;
    }
}

// Every call replaces all cells, so the old cells' selection and values are lost. Worked example:
// count 20 with start 500 gives 520 > 512, so the start becomes 492 and the cells cover 492..511.
void DmxMapFixture::setChannelCount(int count)
{
    // A fixture never holds more cells than the universe has channels.
    count = std::clamp(count, 0, DmxMap::kUniverseSize);
    m_channelCount = count;
    deleteCells();
    if (count + m_startChannel > DmxMap::kUniverseSize)
        m_startChannel = DmxMap::kUniverseSize - count;
    for (int i = 0; i < count; ++i) {
        // Cell i gets channel m_startChannel + i and index i within the fixture.
        auto *cell = new DmxMapChannel(this, m_startChannel + i, i, false);
        connect(cell, &DmxMapChannel::channelDragged, this, &DmxMapFixture::handleChannelDragged);
        // A cell a scene deletes (the scene going first) leaves the list.
        connect(cell, &QObject::destroyed, this, [this, cell] {
            m_cells.removeOne(cell);
            forgetLabelRun();
        });
        cell->setFirstInFixture(i == 0);
        cell->setLastInFixture(i == count - 1);
        m_cells.append(cell);
    }
    // Each new cell drew its label while the list was still filling.
    forgetLabelRun();
    for (DmxMapChannel *cell : std::as_const(m_cells))
        cell->updateLabel();
}

void DmxMapFixture::renumberCells()
{
    // The old channels are recorded first so only cells whose number actually changed report a
    // move.
    QList<int> before;
    for (DmxMapChannel *cell : std::as_const(m_cells))
        before.append(cell->channel());
    for (int i = 0; i < m_cells.size(); ++i)
        m_cells.at(i)->setChannel(m_startChannel + i);
    // Copy: a drag report may lead the owner to change the fixture.
    const QList<DmxMapChannel *> cells = m_cells;
    for (int i = 1; i < cells.size(); ++i) {
        DmxMapChannel *cell = cells.at(i);
        if (qobject_cast<DmxMapScene *>(cell->scene()) && cell->channel() != before.value(i))
            Q_EMIT cell->channelDragged(cell, cell->channel());
    }
}

void DmxMapFixture::setOriginalChannel(int channel)
{
    // A missing original channel keeps the current start; a run that would pass channel 511
    // restarts at 0.
    m_originalChannel = channel;
    if (!DmxMap::isNoChannel(channel))
        m_startChannel = channel;
    if (m_startChannel + m_channelCount > DmxMap::kUniverseSize)
        m_startChannel = 0;
    renumberCells();
    Q_EMIT fixtureDataChanged(m_serialNumber);
    Q_EMIT fixtureDataChanged(m_serialNumber);
}

void DmxMapFixture::restoreOriginalChannel()
{
    // Worked example: original 505 with 10 channels gives 515 > 512, so the fixture goes back to
    // 0.
    if (!DmxMap::isNoChannel(m_originalChannel))
        m_startChannel = m_originalChannel;
    if (m_startChannel + m_channelCount > DmxMap::kUniverseSize)
        m_startChannel = 0;
    renumberCells();
    Q_EMIT fixtureDataChanged(m_serialNumber);
}

void DmxMapFixture::setStartChannel(int channel)
{
    m_startChannel = channel;
    renumberCells();
    Q_EMIT fixtureDataChanged(m_serialNumber);
}

// Only the cells move here; m_startChannel keeps its value until a drag report rereads it from the
// first cell.
void DmxMapFixture::moveBy(int delta)
{
    for (DmxMapChannel *cell : std::as_const(m_cells)) {
        cell->setSuppressSync(true);
        cell->setChannel(cell->channel() + delta);
        cell->setSuppressSync(false);
    }
}

void DmxMapFixture::setOnMap(bool onMap)
{
    m_onMap = onMap;
    Q_EMIT fixtureDataChanged(m_serialNumber);
}

bool DmxMapFixture::isSelected() const
{
    for (int i = 0; i + 1 < m_cells.size(); ++i) {
        if (m_cells.at(i)->isSelected())
            return true;
    }
    return false;
}

void DmxMapFixture::setSelected(bool selected)
{
    // Returning early when nothing changes avoids a redundant selection report.
    if (isSelected() == selected)
        return;
    for (DmxMapChannel *cell : std::as_const(m_cells)) {
        cell->setSuppressSync(true);
        cell->setSelected(selected);
        // Fixture cells stack by serial number and jump above everything while selected if raising
        // is on; grid cells keep their z value.
        if (!cell->gridCell()) {
            cell->setZValue(selected && m_raiseWhenSelected ? std::numeric_limits<double>::max()
                                                            : double(m_serialNumber));
        }
        cell->setSuppressSync(false);
    }
    Q_EMIT fixtureSelectionChanged(m_serialNumber, selected);
}

// A generation of 0 is never current, so forgetLabelRun forces the next call to recompute.
std::pair<int, int> DmxMapFixture::labelRun() const
{
    const quint64 generation = DmxMapChannel::layoutGeneration();
    if (m_labelRunGeneration != generation) {
        m_labelRun = computeLabelRun();
        m_labelRunGeneration = generation;
        ++m_labelRunComputations;
    }
    return m_labelRun;
}

// Worked example: six cells on one row with cell 2 covered by another fixture. Cells 0..1 give a
// run of 2, the reset at 2 starts a new one, and 3..5 give 3, so the result is (3, 3). A change of
// y between neighbours starts a new run as well.
std::pair<int, int> DmxMapFixture::computeLabelRun() const
{
    const auto covered = [this](const DmxMapChannel *cell) {
        const QList<DmxMapChannel *> others = cell->collidingCells();
        return std::any_of(others.cbegin(), others.cend(),
                           [this](const DmxMapChannel *other) { return other->fixture() != this; });
    };
    int bestStart = 0;
    int bestCount = 0;
    int start = 0;
    int count = 0;
    for (int i = 0; i < m_cells.size(); ++i) {
        if (covered(m_cells.at(i))) {
            count = 0;
            continue;
        }
        // The count == 0 test comes first, so m_cells.at(i - 1) is never read for i = 0.
        if (count == 0 || m_cells.at(i)->scenePos().y() != m_cells.at(i - 1)->scenePos().y()) {
            start = i;
            count = 0;
        }
        if (++count > bestCount) {
            bestStart = start;
            bestCount = count;
        }
    }
    // A fixture covered everywhere keeps its label across all its cells.
    return bestCount > 0 ? std::pair(bestStart, bestCount) : std::pair(0, int(m_cells.size()));
}

bool DmxMapFixture::lessThan(const DmxMapFixture *other) const
{
    // A null other compares as not less.
    return other && m_sortKey < other->m_sortKey;
}

void DmxMapFixture::handleChannelDragged(DmxMapChannel *inChannel, int inNewChannel)
{
    Q_UNUSED(inChannel)
    Q_UNUSED(inNewChannel)
    if (!m_cells.isEmpty())
        m_startChannel = m_cells.first()->channel();
    Q_EMIT signalDeviceItemDropped(QSet<quint64>{m_uid}, m_originalChannel != m_startChannel);
    Q_EMIT fixtureDataChanged(m_serialNumber);
}

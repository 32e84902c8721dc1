// The placement operations of the address page: fixtures made for lights,
// placed at their programmed channel, at the next free channel or where they
// were dropped, laid out, moved together and taken off the map again. No
// start channel handed to a fixture ever lies past the universe: fixtures
// that would run past channel 511 wrap to channel 0 (with a warning) or are
// refused.
#include "addresspage.h"

#include "datasupply.h"
#include "dmxlog.h"
#include "dmxmapchannel.h"
#include "dmxmapconstants.h"
#include "dmxmapfixture.h"
#include "dmxmapscene.h"
#include "light.h"
#include "mapmodel.h"
#include "movefixturedialog.h"
#include "prompter.h"

#include <QApplication>
#include <QCursor>
#include <QScopeGuard>

#include <algorithm>

namespace {

const QString kNoChannelTitle = QStringLiteral("No Available Channel");
const QString kNoChannelText = QStringLiteral("No available channel in the universe.  Addressing will start at 1.");
const QString kOverflowTitle = QStringLiteral("Overflow");
const QString kWrappedText = QStringLiteral("Next available channel was past the end of the universe.  Remaining "
                                            "fixtures wrapped around to the beginning of the universe.");
const QString kDistributeWrappedText =
    QStringLiteral("A DMX buffer holds 512 channels and these fixtures occupy %1 channels, so some fixtures "
                   "wrapped around to the beginning of the buffer.");
const QString kNotMovedTitle = QStringLiteral("Error");
const QString kNotMovedText =
    QStringLiteral("%1 fixtures were not moved because they would have gone past the end of the map.");
const QString kSwitchTitle = QStringLiteral("Warning");
const QString kSwitchText = QStringLiteral("Are you sure you want to switch controller/port?");

// A decimal property text; 0 when it is not a number.
int decimalProperty(const Light *light, const QString &name)
{
    // toInt without a base reads decimal only, so text such as a hexadecimal value fails and gives
    // 0; trimming lets padded device text still parse.
    bool ok = false;
    const int value = light->getProperty(name).trimmed().toInt(&ok);
    return ok ? value : 0;
}

// The start channel a fixture of count channels may take: within the
// universe and, where it fits, with its last channel at 511 at the latest.
int fittingStart(int start, int count)
{
    // The highest start that keeps the whole fixture inside the universe, never below 0 and never
    // past the last channel. With a 512-channel universe and a 20-channel fixture, last is
    // min(511, 492) = 492, so a start of 500 becomes 492; a fixture of 512 channels or more can
    // only start at 0.
    const int last = std::max(0, std::min(DmxMap::kLastChannel, DmxMap::kUniverseSize - count));
    return std::clamp(start, 0, last);
}

// The wait cursor while lights are placed, restored on every way out.
auto waitCursor()
{
    // The returned guard restores the cursor when it is destroyed, so callers must hold it in a
    // named variable for the whole placement; a discarded result would restore the cursor at once.
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    return qScopeGuard([] { QApplication::restoreOverrideCursor(); });
}

} // namespace

int AddressPage::mapChannelCount(const Light *light)
{
    // A pixel fixture with no node id covers whole cells: pixels divided by cells (integer
    // division) times the channels per cell, e.g. 50 pixels in 4 cells at 3 channels gives 50 / 4
    // * 3 = 36. A cell count below 1 keeps the plain channel count.
    int count = light->getChannelCount();
    if (light->hasProperty(kPixelCellCount) && light->hasNoNodeId()) {
        const int cells = decimalProperty(light, kPixelCellCount);
        const int pixels = light->hasProperty(kPhysicalPixelCount) ? decimalProperty(light, kPhysicalPixelCount) : 1;
        if (cells >= 1)
            count = std::max(pixels, 0) / cells * light->getChannelCount();
    }
    // Counts come from the device: a fixture never covers more than a universe.
    return std::clamp(count, 0, DmxMap::kUniverseSize);
}

DmxMapFixture *AddressPage::createMapFixture(Light *light)
{
    // Nothing is made without a model or when the light's supply is not in the model.
    if (!light || !m_model || !m_model->getDataSupply(light->getDataSupplyUid()))
        return nullptr;
    // The fixture starts at the light's programmed channel; that channel stays its original one
    // for the moved check and for restoring when it is taken off.
    auto *fixture = new DmxMapFixture(this, light->getName(), light->getUid(), light->getSerialNumber(),
                                      mapChannelCount(light), light->getChannel());
    // A drop on a fixture is both passed on to the main window and handled here as a change on the
    // map.
    connect(fixture, &DmxMapFixture::signalDeviceItemDropped, this, &AddressPage::signalDeviceItemDropped);
    connect(fixture, &DmxMapFixture::signalDeviceItemDropped, this, &AddressPage::handleFixtureChangeOnDMXMap);
    fixture->setSortKey(light->getLocationIndex());
    // The hash is keyed by light uid, so later lookups by light find this fixture.
    m_mapFixtures.insert(light->getUid(), fixture);
    // A new fixture is placed at once unless it already reports being on the map.
    if (!fixture->onMap())
        placeFixtureOnMap(fixture);
    return fixture;
}

void AddressPage::placeFixtureOnMap(DmxMapFixture *fixture)
{
    for (DmxMapChannel *cell : fixture->cells()) {
        cell->setScale(m_scene->scale());
        // Stacking follows the serial number, so where fixtures overlap the one with the higher
        // serial is drawn on top.
        cell->setZValue(double(fixture->serialNumber()));
        cell->setBorderColor(kFixtureBorder);
        cell->setFillColor(kFixtureFill);
        cell->updateLabel();
        m_scene->addChannel(cell);
    }
    // The uid joins the placed set before grid selectability is recomputed, and the fixture is
    // marked on the map before the reflow, so both see the new fixture.
    m_placedFixtures.insert(fixture->uid());
    m_scene->updateGridSelectability();
    fixture->setOnMap(true);
    fixture->setRaiseWhenSelected(true);
    m_scene->reflowAllItems();
    repaintScene();
    updateFixturesCountLabel();
}

void AddressPage::repaintScene()
{
    // The whole scene rectangle is invalidated, not only the changed cells.
    m_scene->update(m_scene->sceneRect());
}

void AddressPage::placeLightAtItsChannel(Light *light)
{
    // Lights that carry a node id get no fixture of their own.
    if (!light->hasNoNodeId())
        return;
    if (DmxMapFixture *fixture = m_mapFixtures.value(light->getUid())) {
        // A fixture off the map is reset to the light's current channel, so it comes back where
        // the device is programmed, not where it last sat.
        if (!fixture->onMap())
            fixture->setOriginalChannel(light->getChannel());
        placeFixtureOnMap(fixture);
        return;
    }
    createMapFixture(light);
}

// Only lights of the port shown are placed: a light of another port would
// be programmed through this supply.
QList<Light *> AddressPage::orderedLights(const QSet<quint64> &uids) const
{
    QList<Light *> lights;
    const DataSupply *supply = currentDataSupply();
    for (quint64 uid : uids) {
        Light *light = m_model ? m_model->getLight(uid) : nullptr;
        // Lights keep zero-based port numbers while the page keeps one-based ones, hence the +1.
        if (light && supply && light->getDataSupplyUid() == supply->getUid()
            && quint8(light->getPortNumber() + 1) == m_currentPort)
            lights.append(light);
    }
    // Location index then uid gives a fixed order for a set whose own order is arbitrary.
    std::sort(lights.begin(), lights.end(), [](const Light *a, const Light *b) {
        if (a->getLocationIndex() != b->getLocationIndex())
            return a->getLocationIndex() < b->getLocationIndex();
        return a->getUid() < b->getUid();
    });
    return lights;
}

void AddressPage::addAllFixturesToMap()
{
    DataSupply *supply = currentDataSupply();
    if (!supply)
        return;
    const auto cursor = waitCursor();
    // Every light of the port is passed; those with a node id are skipped in
    // placeLightAtItsChannel.
    for (Light *light : supply->getLightsOnPort(m_currentPort))
        placeLightAtItsChannel(light);
}

void AddressPage::addSelectedFixturesToMap()
{
    // A selection with no light of this port counts as no selection.
    const QList<Light *> selected = orderedLights(m_selectedLights);
    if (selected.isEmpty()) {
        addAllFixturesToMap();
        return;
    }
    const auto cursor = waitCursor();
    for (Light *light : selected)
        placeLightAtItsChannel(light);
}

QList<DmxMapFixture *> AddressPage::fixturesByStartChannel() const
{
    QList<DmxMapFixture *> fixtures = m_mapFixtures.values();
    std::sort(fixtures.begin(), fixtures.end(), [](const DmxMapFixture *a, const DmxMapFixture *b) {
        if (a->startChannel() != b->startChannel())
            return a->startChannel() < b->startChannel();
        return a->uid() < b->uid();
    });
    return fixtures;
}

QList<DmxMapFixture *> AddressPage::fixturesBySortKey() const
{
    QList<DmxMapFixture *> fixtures = m_mapFixtures.values();
    std::sort(fixtures.begin(), fixtures.end(), [](const DmxMapFixture *a, const DmxMapFixture *b) {
        // When neither key is less the keys are equal and the uid decides, keeping the sort
        // strict.
        if (a->lessThan(b) || b->lessThan(a))
            return a->lessThan(b);
        return a->uid() < b->uid();
    });
    return fixtures;
}

// Where the first gap of the map begins; 0 with noneLeft set when the
// fixtures reach the end of the universe without a gap.
int AddressPage::nextFreeChannel(bool *noneLeft) const
{
    *noneLeft = false;
    int next = 0;
    // Fixtures are walked by start channel and the covered end is extended while each starts
    // inside it; at 0 (10 channels), 10 (5) and 20 the walk stops at 20 and returns 15. The max
    // keeps a short fixture overlapping a longer one from pulling the end back.
    for (const DmxMapFixture *fixture : fixturesByStartChannel()) {
        if (!fixture->onMap())
            continue;
        if (fixture->startChannel() > next)
            break;
        next = std::max(next, fixture->startChannel() + fixture->channelCount());
        if (next >= DmxMap::kUniverseSize) {
            *noneLeft = true;
            return 0;
        }
    }
    return next;
}

void AddressPage::addSelectedFixturesAtNextAvailable()
{
    bool noneLeft = false;
    // When no channel is left, next is 0 and placement proceeds from the start after the warning.
    int next = nextFreeChannel(&noneLeft);
    if (noneLeft)
        Prompt::warning(this, kNoChannelTitle, kNoChannelText);
    if (!currentDataSupply())
        return;
    QSet<quint64> added;
    bool wrapped = false;
    for (Light *light : orderedLights(m_selectedLights)) {
        // Node-id lights and lights that already have a fixture are left as they are.
        if (!light->hasNoNodeId() || m_mapFixtures.contains(light->getUid()))
            continue;
        // A fixture that would run past the universe starts again at 0.
        if (next > DmxMap::kLastChannel || next + mapChannelCount(light) > DmxMap::kUniverseSize) {
            wrapped = true;
            next = 0;
        }
        // The fixture is created at its light's channel and then moved to the packed position, and
        // the following light goes right after it.
        if (DmxMapFixture *fixture = createMapFixture(light)) {
            added.insert(light->getUid());
            fixture->setStartChannel(next);
            next += fixture->channelCount();
        }
    }
    if (wrapped)
        Prompt::warning(this, kOverflowTitle, kWrappedText);
    // Emitted even when nothing was added, with the empty set.
    Q_EMIT signalDeviceItemDropped(added, true);
}

void AddressPage::fixtureDroppedOnMap(quint64, quint64 uid, int inDmxAddress)
{
    Light *light = m_model ? m_model->getLight(uid) : nullptr;
    if (!light)
        return;
    DataSupply *supply = m_model->getDataSupply(light->getDataSupplyUid());
    const quint8 port = quint8(light->getPortNumber() + 1);
    // A supply whose ports are all of type 3 takes no drops; a supply with no ports is not refused
    // by this test.
    if (!supply || (supply->getPortCount() > 0 && supply->allPortsType3()))
        return;
    const DataSupply *current = currentDataSupply();
    // An empty map, or no current supply, switches to the dropped light's supply and port without
    // asking.
    if (m_placedFixtures.isEmpty() || !current) {
        setAddressablePort(supply, port);
    } else if (supply != current || port != m_currentPort) {
        // No is the default answer; any answer but Yes leaves map and port untouched.
        if (Prompt::question(this, kSwitchTitle, kSwitchText, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
            return;
        clearDmxMap();
        setAddressablePort(supply, port);
    }
    DmxMapFixture *fixture = m_mapFixtures.value(uid);
    if (fixture)
        placeFixtureOnMap(fixture);
    else
        fixture = createMapFixture(light);
    if (!fixture)
        return;
    // The drop position is pulled back so the fixture fits, e.g. a drop at 500 of 20 channels
    // starts at 492.
    fixture->setStartChannel(fittingStart(inDmxAddress, fixture->channelCount()));
    // The flag reports whether the drop left the fixture off its programmed channel.
    Q_EMIT signalDeviceItemDropped({uid}, fixture->startChannel() != fixture->originalChannel());
}

void AddressPage::distributeAllFixtures()
{
    int next = 0;
    int total = 0;
    bool wrapped = false;
    // Fixtures are packed end to end in sort-key order; one that would cross the end restarts at 0
    // and the packing continues after it. The total counts every placed fixture, including any
    // that did not wrap.
    for (DmxMapFixture *fixture : fixturesBySortKey()) {
        if (!fixture->onMap())
            continue;
        int start = next;
        if (next > DmxMap::kLastChannel || next + fixture->channelCount() > DmxMap::kUniverseSize) {
            start = 0;
            wrapped = true;
        }
        fixture->setStartChannel(start);
        next = start + fixture->channelCount();
        total += fixture->channelCount();
    }
    if (wrapped)
        Prompt::warning(this, kOverflowTitle, kDistributeWrappedText.arg(total));
}

void AddressPage::handleMoveAllFixturesActionTriggered()
{
    MoveFixtureDialog dialog;
    if (dialog.exec() == QDialog::Accepted)
        moveAllFixturesTo(dialog.dmxChannel());
}

void AddressPage::moveAllFixturesTo(int inDmxAddress)
{
    // Every fixture that fits gets this same start channel, so they stack; one that would cross
    // the end keeps its place and is counted.
    const int channel = std::clamp(inDmxAddress, 0, DmxMap::kLastChannel);
    int notMoved = 0;
    for (DmxMapFixture *fixture : fixturesByStartChannel()) {
        if (!fixture->onMap())
            continue;
        if (channel + fixture->channelCount() > DmxMap::kUniverseSize)
            ++notMoved;
        else
            fixture->setStartChannel(channel);
    }
    if (notMoved > 0)
        Prompt::warning(this, kNotMovedTitle, kNotMovedText.arg(notMoved));
}

bool AddressPage::removeFixtureFromMap(DmxMapFixture *fixture)
{
    // Null or off-map fixtures give false, which lets callers pass a fixture whose cells were
    // already handled.
    if (!fixture || !fixture->onMap())
        return false;
    fixture->setSelected(false);
    for (DmxMapChannel *cell : fixture->cells()) {
        // A cell may already be out of its scene when the scene itself removed it.
        if (cell->scene())
            cell->scene()->removeItem(cell);
    }
    fixture->setOnMap(false);
    // The fixture goes back to its programmed channel before it leaves the table.
    fixture->restoreOriginalChannel();
    m_scene->updateGridSelectability();
    m_scene->reflowAllItems();
    repaintScene();
    const quint64 uid = fixture->uid();
    m_placedFixtures.remove(uid);
    m_mapFixtures.remove(uid);
    // Off the map the fixture serves nothing more; placing its light again
    // makes a new one at the light's channel.
    fixture->deleteLater();
    handleFixtureChangeOnDMXMap({uid}, false);
    Q_EMIT signalDeviceItemDropped({uid}, false);
    return true;
}

void AddressPage::removeSelectedFixturesFromMap()
{
    // The list is a snapshot, so removing fixtures from the hash during the walk does not disturb
    // it.
    for (DmxMapFixture *fixture : fixturesByStartChannel()) {
        if (fixture->isSelected())
            removeFixtureFromMap(fixture);
    }
}

void AddressPage::removeAllFixturesFromMap()
{
    for (DmxMapFixture *fixture : fixturesByStartChannel()) {
        {
            // The scene's signals are blocked only while the fixture is deselected, so the scene
            // reports no selection change for each fixture.
            const QSignalBlocker blocker(m_scene);
            fixture->setSelected(false);
        }
        // A fixture taken off leaves the table, so it no longer counts as
        // moved whatever its light's programmed channel was.
        removeFixtureFromMap(fixture);
    }
}

void AddressPage::handleDMXSceneChannelsRemoved(QList<DmxMapChannel *> &inChannelList)
{
    for (DmxMapChannel *cell : inChannelList) {
        // Several cells of one fixture reach here; only the first removes it, as later ones find
        // it already off the map.
        removeFixtureFromMap(cell->fixture());
        if (cell->scene() == m_scene)
            m_scene->removeItem(cell);
    }
    // One reflow after the whole list lays out what the removals left.
    m_scene->reflowAllItems();
}

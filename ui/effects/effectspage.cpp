/*
 * Hosts the effect editors and previews the chosen effect live on the selected devices. The page
 * stacks a standard editor page and a keypad page in a scroll area under a notification banner.
 * setMapModel, taken once, builds an effect engine whose meta effect holds at most one preview
 * (fixed colour, custom rainbow, sweep or streak) running on a selection group. Selected networks,
 * controllers and lights are resolved into that group's lights and into supply ports, whose
 * addresses get device control paused and light output driven or held while the page is active.
 * The model's light-data requests are forwarded only while the selection is ready, has ports and
 * no discovery runs, and port-out and USB requests must also match a selected port.
 */
#include "effectspage.h"

#include "comm.h"
#include "customrainboweffect.h"
#include "datasupply.h"
#include "devicedictionary.h"
#include "effectconstants.h"
#include "effectengine.h"
#include "fixedcoloreffect.h"
#include "group.h"
#include "kalveraeffectspage.h"
#include "light.h"
#include "mapmodel.h"
#include "metaeffect.h"
#include "networkactivity.h"
#include "notificationbanner.h"
#include "standardeffectspage.h"
#include "streakeffect.h"
#include "sweepeffect.h"
#include "uieffectslog.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLoggingCategory>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr QSize kPageSize{629, 865};
constexpr QSize kPageMaximum{7000, 7000};
// The engine interval is this divided by the frame rate using integer division: at 30 frames per
// second it is 33 ms.
constexpr int kMillisecondsPerSecond = 1000;
// The custom rainbow's width at which the group offset is half a cycle.
constexpr double kFullWidth = 200.0;
// This is the fixed colour preview's colour until the editor sends one.
const QString kFixedColorDefault = QStringLiteral("#ff0000");

// Copies the (supply uid, zero-based port) pairs into a list sorted by uid, then by port. Signals
// and address lists built from it therefore come out in the same order, whatever order the set
// iterates in.
QList<std::pair<quint64, int>> sortedPorts(const EffectsPage::PortSet &ports)
{
    QList<std::pair<quint64, int>> list;
    list.reserve(ports.size());
    for (const auto &port : ports)
        list.append({port.first, port.second});
    std::sort(list.begin(), list.end());
    return list;
}

// Keeps the list free of duplicates while preserving the order in which entries were first seen.
void appendOnce(QStringList &list, const QString &text)
{
    if (!list.contains(text))
        list.append(text);
}

} // namespace

// The banner is created after buildForm because setBannerText puts it into m_bannerRow, which
// buildForm creates. It stays hidden until updateBannerAndStack shows it.
EffectsPage::EffectsPage(QWidget *parent) : QWidget(parent), m_activity(NetworkActivity::instance())
{
    buildForm();
    m_banner = new NotificationBanner(this);
    m_banner->hide();
    setBannerText(kIncompleteText, kReadAllText);
    connectStandardPage();
    connect(m_banner, &NotificationBanner::clicked, this, &EffectsPage::onStatusClicked);
}

EffectsPage::~EffectsPage()
{
    // The engine goes first: no frame may run into half-destroyed previews.
    delete m_engine;
    m_engine = nullptr;
}

void EffectsPage::buildForm()
{
    setObjectName(QStringLiteral("EffectsPage"));
    resize(kPageSize);
    setMinimumSize(0, 0);
    setMaximumSize(kPageMaximum);
    setAcceptDrops(true);
    setWindowTitle(QStringLiteral("Form"));
    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout_4"));
    m_verticalLayout->setSpacing(0);
    m_verticalLayout->setContentsMargins(0, 0, 0, 0);
    m_bannerRow = new QHBoxLayout();
    m_bannerRow->setObjectName(QStringLiteral("horizontalLayoutNotificationBanner"));
    m_bannerRow->setSpacing(0);
    m_verticalLayout->addLayout(m_bannerRow);
    m_effectsPageStack = new QStackedWidget(this);
    m_effectsPageStack->setObjectName(QStringLiteral("m_effectsPageStack"));
    m_standardEffects = new StandardEffectsPage(m_effectsPageStack);
    m_standardEffects->setObjectName(QStringLiteral("StandardEffects"));
    m_kalveraEffects = new KalveraEffectsPage(m_effectsPageStack);
    m_kalveraEffects->setObjectName(QStringLiteral("KalveraEffects"));
    m_effectsPageStack->addWidget(m_standardEffects);
    m_effectsPageStack->addWidget(m_kalveraEffects);
    // The standard editors show first. updateBannerAndStack switches to the keypad page only while
    // the page is active and a keypad is selected.
    m_effectsPageStack->setCurrentIndex(kStandardPage);
    // The editors are taller than the page at the window's default size (and
    // on a small screen maximised): they scroll instead of being cut off.
    auto *scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("scrollAreaEffects"));
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setWidgetResizable(true);
    // The area itself is no stop of the Tab chain: focus goes to the editors
    // it holds, never to a frame the user cannot see.
    scrollArea->setFocusPolicy(Qt::NoFocus);
    scrollArea->setWidget(m_effectsPageStack);
    m_verticalLayout->addWidget(scrollArea);
}

void EffectsPage::connectStandardPage()
{
    // Every editor change on the standard page arrives here: the index picks the preview, and the
    // other signals set its parameters.
    StandardEffectsPage *page = m_standardEffects;
    connect(page, &StandardEffectsPage::signalEffectIndexChanged, this,
            &EffectsPage::handleStandardEffectIndexChanged);
    connect(page, &StandardEffectsPage::signalFixedColorChanged, this, &EffectsPage::handleFixedColorChanged);
    connect(page, &StandardEffectsPage::signalCustomRainbowChanged, this, &EffectsPage::handleCustomRainbowChanged);
    connect(page, &StandardEffectsPage::signalSweepChanged, this, &EffectsPage::handleSweepChanged);
    connect(page, &StandardEffectsPage::signalStreakChanged, this, &EffectsPage::handleStreakChanged);
}

Group *EffectsPage::selectionGroup() const
{
    return m_selectionGroup.data();
}

void EffectsPage::setActivity(NetworkActivity *activity)
{
    // A null activity is ignored, so the current one (NetworkActivity::instance() from the
    // constructor) stays.
    if (activity)
        m_activity = activity;
}

void EffectsPage::setBannerText(const QString &text, const QString &detail)
{
    // The banner is added to its row only on the first call; later calls just change the text.
    if (m_bannerRow->indexOf(m_banner) < 0)
        m_bannerRow->addWidget(m_banner);
    m_banner->setText(text, detail);
}

void EffectsPage::onStatusClicked()
{
    // A driven selection with dark lights keeps saying why they are dark.
    if (m_ready && m_lightsOutsideUniverse + m_lightsOnSilentSupplies > 0)
        return;
    // Otherwise the banner goes back to kIncompleteText alone, without a detail.
    m_banner->setText(kIncompleteText);
}

// ---- The engine and the previews -------------------------------------------

void EffectsPage::setMapModel(MapModel *model)
{
    // Only the first non-null model is taken. Later calls return, so the forwarding connections
    // and the engine are made only once.
    if (!model || m_model)
        return;
    m_model = model;
    for (const FrameRequest::Kind kind : FrameRequest::kForwardedKinds)
        forwardRequestsOf(kind);
    connect(model, &MapModel::clearedMap, this, &EffectsPage::handleClearedMap);
    // Deleted lights: the group and the previews are rebuilt before the
    // next frame. A supply's new address or ports change what is forwarded.
    connect(model, &MapModel::deletedLight, this, &EffectsPage::scheduleStructureCheck);
    // Supply changes only mark the forward keys stale; rebuildForwardKeys recomputes them at the
    // next forwarded request.
    const auto staleKeys = [this] { m_forwardKeysStale = true; };
    connect(model, &MapModel::newDataSupply, this, staleKeys);
    connect(model, &MapModel::updatedDataSupply, this, staleKeys);
    // The engine is built last, since it and the group need m_model.
    buildEffectEngine();
}

// The page forwards the model's requests of exactly the kinds the model
// counts as reaching a device, so the dark-fixture banner and the light
// simulation (Light::darkReason) say what the wire does.
void EffectsPage::forwardRequestsOf(FrameRequest::Kind kind)
{
    using Kind = FrameRequest::Kind;
    // Each forwarded kind gets one connection. The broadcast, sACN and Art-Net kinds fall through
    // to the warning below.
    switch (kind) {
    case Kind::DmxFrame:
        connect(m_model, &MapModel::signalSendDmxFrame, this, &EffectsPage::handleSendDmxFrame);
        return;
    case Kind::PortOut:
        connect(m_model, &MapModel::signalSendPortOut, this, &EffectsPage::handleSendPortOut);
        return;
    case Kind::UsbBuffer:
        connect(m_model, &MapModel::signalSendBufferByUSBPortIndex, this, &EffectsPage::handleSendBufferByUSBPortIndex);
        return;
    case Kind::BroadcastDmxFrame:
    case Kind::BroadcastPortOut:
    case Kind::SacnData:
    case Kind::ArtNetData:
        break;
    }
    qCWarning(lcUiEffects) << "light-data requests of kind" << int(kind) << "have no receiver to forward to";
}

void EffectsPage::buildEffectEngine()
{
    // Without a model no engine is built, and every handler that checks m_engine stays idle.
    if (!m_model)
        return;
    QList<Effect *> none;
    // The interval is 1000 / m_frameRate ms, and setFrameRate keeps the divisor from being zero.
    // The engine starts stopped and stays so until stopEffectEngine(false) or an effect index
    // change restarts it.
    m_engine = new EffectEngine(m_model, &none, kMillisecondsPerSecond / m_frameRate, m_clock);
    m_engine->setParent(this);
    connect(m_engine, &EffectEngine::propertiesCompiled, this, &EffectsPage::handleEngineFrame);
    m_engine->setStopped(true);

    // The meta effect is the engine's only effect here. Previews are swapped in and out of the
    // meta effect, never of the engine.
    m_metaEffect = new MetaEffect(m_model, 0);
    m_metaEffect->setParent(this);
    m_metaEffect->setEnabled(true);
    m_metaEffect->compile();
    m_engine->addEffect(m_metaEffect);

    createSelectionGroup();
    createPreviews();
    m_standardEffects->refreshEditors();
    // The fixed colour preview is current at start, matching index 0 of the previews in
    // handleStandardEffectIndexChanged.
    m_currentPreview = m_fixedColorPreview;
    m_metaEffect->addEffect(m_fixedColorPreview);
    m_metaEffect->updateEffectTimes();
}

void EffectsPage::createSelectionGroup()
{
    auto *group = new Group(kSelectionGroupType, kSelectionGroupUid, kSelectionGroupName);
    group->setMapModel(m_model);
    if (!m_model->addGroup(group)) {
        // The uid is the page's own; a group already holding it is taken over.
        qCWarning(lcUiEffects) << "the selection group exists already; it is used as it is";
        delete group;
        group = m_model->getGroup(kSelectionGroupUid);
    }
    m_selectionGroup = group;
    // handleEngineFrame and ensureCurrentStructure compare the model's generation against this
    // value to notice deleted lights.
    m_builtGeneration = m_model->structureGeneration();
}

void EffectsPage::createPreviews()
{
    m_fixedColorPreview = new FixedColorEffect(m_model, kSelectionGroupUid);
    m_sweepPreview = new SweepEffect(m_model, kSelectionGroupUid);
    m_streakPreview = new StreakEffect(m_model, kSelectionGroupUid);
    m_customRainbowPreview = new CustomRainbowEffect(m_model, kSelectionGroupUid);
    m_fixedColorPreview->setColor(ZVColor(kFixedColorDefault));
    // Each preview plays from a fixed start at time 0 and ends after one cycle.
    for (Effect *effect : std::initializer_list<Effect *>{m_fixedColorPreview, m_customRainbowPreview,
                                                           m_sweepPreview, m_streakPreview}) {
        effect->setParent(this);
        effect->compile();
        effect->startType = EffectConstants::kStartFixed;
        effect->startFixedTime = 0;
        effect->endType = EffectConstants::kEndCycles;
        effect->endCycleCount = 1;
    }
    // The sweep and streak previews show green on black until their editor sends its colours.
    for (MovingEffect *effect : std::initializer_list<MovingEffect *>{m_sweepPreview, m_streakPreview}) {
        effect->setBgColor(ZVColor(QColor(Qt::black)));
        effect->setFgColor(ZVColor(QColor(Qt::green)));
    }
}

void EffectsPage::compilePreviews()
{
    for (Effect *effect : std::initializer_list<Effect *>{m_fixedColorPreview, m_sweepPreview, m_streakPreview,
                                                           m_customRainbowPreview}) {
        // A preview that does not exist yet is skipped, so calling this before createPreviews does
        // nothing.
        if (effect)
            effect->compile();
    }
}

void EffectsPage::setFrameRate(quint8 framesPerSecond)
{
    // A rate of zero would make the engine interval 1000 / 0.
    if (framesPerSecond == 0) {
        qCWarning(lcUiEffects) << "frame rate 0 refused; it stays" << m_frameRate;
        return;
    }
    // Taken when the engine is built: an engine that exists keeps its interval.
    m_frameRate = framesPerSecond;
}

void EffectsPage::stopEffectEngine(bool stop)
{
    if (m_engine)
        m_engine->setStopped(stop);
}

void EffectsPage::handleEngineFrame()
{
    // Listeners get every compiled frame first; the structure check then runs at most once per
    // frame.
    Q_EMIT signalPropertiesCompiled();
    // A deletion since the last frame: the next frame renders into the
    // selection as it is now.
    if (m_model && m_model->structureGeneration() != m_builtGeneration)
        ensureCurrentStructure();
}

void EffectsPage::scheduleStructureCheck()
{
    // Several deletions in one pass of the event loop queue a single check, which the zero-delay
    // timer runs once control returns to the loop. The flag is cleared before the check, so a
    // deletion during it can queue another.
    if (m_structureCheckQueued)
        return;
    m_structureCheckQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_structureCheckQueued = false;
        ensureCurrentStructure();
    });
}

void EffectsPage::ensureCurrentStructure()
{
    if (!m_model || !m_engine)
        return;
    // Forward keys are marked stale on every call, because a deletion may have removed a supply
    // the keys were built from.
    m_forwardKeysStale = true;
    // If the group has gone, it is made again and the previews are recompiled against it.
    if (!m_selectionGroup) {
        createSelectionGroup();
        compilePreviews();
    }
    if (m_model->structureGeneration() == m_builtGeneration)
        return;
    // The selection is resolved again from the stored uids, so deleted lights drop out.
    // setGroupLights records the new generation, which stops the next frame from repeating this
    // work.
    setGroupLights(resolveSelection().lights);
    if (m_active)
        refreshCurrentPage();
}

void EffectsPage::handleClearedMap()
{
    if (!m_engine)
        return;
    // The engine stays stopped until stopEffectEngine(false) or an effect index change restarts
    // it. The group is emptied, or created when none exists, and then the previews are recompiled.
    m_engine->setStopped(true);
    if (m_selectionGroup)
        setGroupLights({});
    else
        createSelectionGroup();
    compilePreviews();
}

// ---- Choosing the effect and its parameters ----------------------------------

void EffectsPage::handleStandardEffectIndexChanged(int index)
{
    // The steps run in order: the engine stops, the old preview leaves the meta effect, the new
    // one is compiled and added, then the engine resumes. That way no frame runs with two previews
    // or a half-set one. Index 0 is fixed colour, 1 custom rainbow, 2 sweep and 3 streak.
    if (!m_engine)
        return;
    m_engine->setStopped(true);
    if (m_metaEffect && m_currentPreview)
        m_metaEffect->removeEffect(m_currentPreview);
    m_currentPreview = nullptr;
    Effect *const previews[] = {m_fixedColorPreview, m_customRainbowPreview, m_sweepPreview, m_streakPreview};
    // An index outside 0 to 3, for example -1, leaves the meta effect empty while the engine runs
    // again.
    if (index < 0 || index >= int(std::size(previews))) {
        m_engine->setStopped(false);
        return;
    }
    Effect *preview = previews[index];
    preview->compile();
    m_metaEffect->addEffect(preview);
    m_currentPreview = preview;
    m_standardEffects->emitCurrentEffect();
    m_metaEffect->updateEffectTimes();
    m_engine->setStopped(false);
}

void EffectsPage::handleFixedColorChanged(ZVColor color)
{
    // The colour is stored even while another preview is current, so the fixed colour preview
    // already has it when chosen.
    if (m_fixedColorPreview && m_fixedColorPreview->getType() == EffectConstants::kTypeFixedColor)
        m_fixedColorPreview->setColor(color);
}

void EffectsPage::handleCustomRainbowChanged(QString palette, int speed, int width)
{
    // Unlike the other handlers, this one acts only while the rainbow preview is current; rainbow
    // changes made while another preview runs are dropped.
    auto *effect = qobject_cast<CustomRainbowEffect *>(m_currentPreview);
    if (!effect || effect->getType() != EffectConstants::kTypeCustomRainbow)
        return;
    // The split keeps empty parts, so n is at least 1 (an empty text gives one part) and speed / n
    // never divides by zero.
    const QStringList parts = palette.split(QLatin1Char('|'), Qt::KeepEmptyParts);
    const int n = int(parts.size());
    // The palette is trimmed from the front, or padded with red entries, until it has exactly n
    // entries. The loop below overwrites a new entry's colour, duration and fade, but not its
    // transparency or white.
    while (effect->getPalette().size() > n)
        effect->removePaletteEntry(0);
    while (effect->getPalette().size() < n) {
        auto *entry = new colorEntry;
        entry->color = ZVColor(QColor(Qt::red));
        entry->transparency = 0.0;
        entry->white = 0;
        entry->duration = 0.0;
        entry->fade = n;
        effect->addPaletteEntry(entry);
    }
    // Every entry gets its colour from the text, no hold time and an equal share of the speed as
    // fade: speed 8 with four colours gives each a fade of 2.
    for (int j = 0; j < n; ++j) {
        effect->setPaletteColor(j, ZVColor(parts.at(j)));
        effect->setPaletteDuration(j, 0.0);
        effect->setPaletteFade(j, double(speed) / n);
    }
    double offset = 0.0;
    // Width 0 means no offset. Otherwise the cycle time in whole seconds (integer division, so
    // 2500 ms gives 2) is scaled by 1 - width / 200. With a 10 s cycle, width 100 gives 5 and
    // width 20 gives 9.
    if (width != 0) {
        const quint32 cycleSeconds = effect->getCycleTime() / quint32(kMillisecondsPerSecond);
        offset = cycleSeconds * (1.0 - width / kFullWidth);
    }
    effect->setGroupOffset(offset);
}

void EffectsPage::handleSweepChanged(ZVColor foreground, ZVColor background, int duration, bool reverse)
{
    if (!m_sweepPreview || m_sweepPreview->getType() != EffectConstants::kTypeSweep)
        return;
    // These values are applied whether or not the sweep is current, so they are in place when it
    // is chosen. The duration becomes the cycle time as given.
    m_sweepPreview->setFgColor(foreground);
    m_sweepPreview->setBgColor(background);
    m_sweepPreview->setCycleTime(duration);
    m_sweepPreview->setDirection(reverse);
}

void EffectsPage::handleStreakChanged(ZVColor background, ZVColor pulse, int duration, int pulseWidth,
                                      int forwardTailWidth, int reverseTailWidth, bool reverse, bool wrap)
{
    if (!m_streakPreview || m_streakPreview->getType() != EffectConstants::kTypeStreak)
        return;
    m_streakPreview->setFgColor(pulse);
    m_streakPreview->setBgColor(background);
    m_streakPreview->setWrap(wrap);
    // Widths are row counts: a negative one counts as none.
    m_streakPreview->setWidth(quint32(qMax(0, pulseWidth)));
    m_streakPreview->setForwardTail(quint32(qMax(0, forwardTailWidth)));
    m_streakPreview->setReverseTail(quint32(qMax(0, reverseTailWidth)));
    m_streakPreview->setCycleTime(duration);
    m_streakPreview->setReverse(reverse);
}

// ---- The selection ------------------------------------------------------------

void EffectsPage::addSupply(quint64 uid, int portIndex, Resolved &resolved) const
{
    // An unknown supply uid adds nothing. Ports are stored zero-based while the supply numbers
    // them from 1, so port index 2 reads the lights of port 3.
    const DataSupply *supply = m_model->getDataSupply(uid);
    if (!supply)
        return;
    if (portIndex >= 0) {
        resolved.ports.insert({uid, portIndex});
        for (Light *each : supply->getLightsOnPort(quint8(portIndex + 1)))
            resolved.lights.insert(each);
        return;
    }
    // A port index of -1 means the whole supply: each port numbered 1 or higher is stored as
    // number - 1, and all of the supply's lights are added.
    for (int i = 0; i < supply->getPortCount(); ++i) {
        const int number = supply->getPortNumber(i);
        if (number >= 1)
            resolved.ports.insert({uid, number - 1});
    }
    for (Light *each : supply->getLights())
        resolved.lights.insert(each);
}

EffectsPage::Resolved EffectsPage::resolveSelection() const
{
    // Networks, controllers and lights are merged into sets, so a light or port selected several
    // ways counts once. Without a model the result is empty.
    Resolved resolved;
    if (!m_model)
        return resolved;
    for (const QString &network : m_selectedNetworks) {
        for (const DataSupply *supply : m_model->getDataSuppliesOnInterface(network))
            addSupply(supply->getUid(), -1, resolved);
    }
    for (const auto &[uid, portIndex] : m_selectedControllers)
        addSupply(uid, portIndex, resolved);
    for (quint64 uid : m_selectedLights) {
        // A light selected on its own adds itself and its supply with its port number. A uid the
        // model no longer knows is skipped.
        if (Light *light = m_model->getLight(uid)) {
            resolved.lights.insert(light);
            resolved.ports.insert({light->getDataSupplyUid(), int(light->getPortNumber())});
        }
    }
    return resolved;
}

bool EffectsPage::selectionReady(const QSet<Light *> &lights) const
{
    // An empty set counts as ready. Lights on non-USB supplies need every property category read,
    // while USB supplies are exempt.
    for (const Light *light : lights) {
        const DataSupply *supply = m_model->getDataSupply(light->getDataSupplyUid());
        // A light without its supply cannot be addressed: it is not ready.
        if (!supply)
            return false;
        if (!supply->isUsb() && !light->hasAllProperties(m_propertyCategories))
            return false;
    }
    return true;
}

void EffectsPage::rebuildSelection()
{
    // The keypad flag is cleared on every rebuild. It is set only when exactly one controller
    // entry is selected and its supply's serial number is a keypad's, and then Comm is given that
    // supply's address.
    m_keypadSelected = false;
    if (!m_model)
        return;
    const Resolved resolved = resolveSelection();
    if (m_selectedControllers.size() == 1) {
        const DataSupply *supply = m_model->getDataSupply(m_selectedControllers.first().first);
        if (supply && DeviceDictionary::isKeypadSerialNumber(supply->getSerialNumber())) {
            m_keypadSelected = true;
            Comm::instance()->setKeypadAddress(supply->getIpAddress());
        }
    }
    // Counters and banner are reset first. A selection that is not ready therefore leaves the
    // incomplete text, or the no-output text when there are no lights, with zero dark counts.
    m_hasLights = !resolved.lights.isEmpty();
    m_lightsOutsideUniverse = 0;
    m_lightsOnSilentSupplies = 0;
    setBannerText(m_hasLights ? kIncompleteText : kNoOutputText, QString());
    if (!selectionReady(resolved.lights)) {
        // The group keeps its lights until the selection can be driven.
        m_ready = false;
        return;
    }
    // With no lights, m_ready keeps its previous value. With lights that are all ready, it becomes
    // true.
    if (m_hasLights)
        m_ready = true;
    // Lights that are driven but get no data (outside the universe, on a
    // supply that sends nothing for them) stay dark: the banner says so
    // rather than let the preview suggest a colour.
    for (const Light *light : std::as_const(resolved.lights)) {
        const Light::DarkReason reason = light->darkReason();
        m_lightsOutsideUniverse += reason == Light::DarkReason::OutsideUniverse ? 1 : 0;
        m_lightsOnSilentSupplies += reason == Light::DarkReason::SupplySendsNothing ? 1 : 0;
    }
    // Both counts can appear at once, joined with a space, for example 3 lights outside the
    // universe and 2 on silent supplies.
    QStringList dark;
    if (m_lightsOutsideUniverse > 0)
        dark.append(kOutsideUniverseText.arg(m_lightsOutsideUniverse));
    if (m_lightsOnSilentSupplies > 0)
        dark.append(kSupplySendsNothingText.arg(m_lightsOnSilentSupplies));
    if (!dark.isEmpty())
        setBannerText(dark.join(QLatin1Char(' ')), QString());
    setGroupLights(resolved.lights);
}

void EffectsPage::setGroupLights(const QSet<Light *> &lights)
{
    // Lights are sorted by uid, then stable-sorted by lessThan. Lights that lessThan ranks equal
    // stay in uid order, so the group's order does not depend on set iteration.
    QList<Light *> sorted(lights.cbegin(), lights.cend());
    std::sort(sorted.begin(), sorted.end(), [](Light *a, Light *b) { return a->getUid() < b->getUid(); });
    std::stable_sort(sorted.begin(), sorted.end(), [](Light *a, Light *b) { return a->lessThan(b); });
    // Without a group only the previews are recompiled. The generation is recorded either way, so
    // the frame check sees the lights as current.
    if (m_selectionGroup) {
        m_selectionGroup->setLights(sorted);
        m_selectionGroup->buildLightGrid();
    }
    compilePreviews();
    if (m_model)
        m_builtGeneration = m_model->structureGeneration();
}

void EffectsPage::updateBannerAndStack()
{
    // Driven means ready, with lights, and none of them dark. The banner hides when the selection
    // is driven or when a keypad is selected.
    const bool driven = m_ready && m_hasLights && m_lightsOutsideUniverse + m_lightsOnSilentSupplies == 0;
    m_banner->setVisible(!(driven || m_keypadSelected));
    // The keypad page is shown only while this page is active. Its scene is reloaded on each call,
    // except while a discovery runs on the selection.
    if (m_active && m_keypadSelected) {
        if (m_effectsPageStack->currentIndex() != kKeypadPage)
            m_effectsPageStack->setCurrentIndex(kKeypadPage);
        if (!m_discoveryActive)
            m_kalveraEffects->reloadActiveScene();
        return;
    }
    if (m_effectsPageStack->currentIndex() != kStandardPage)
        m_effectsPageStack->setCurrentIndex(kStandardPage);
}

void EffectsPage::handleSelectedDevicesChanged(QList<quint64> lights, QList<std::pair<quint64, int>> controllers,
                                               QStringList networks)
{
    // The selection is stored even while the page is inactive; setActive rebuilds from it when the
    // page becomes active again.
    m_selectedLights = lights;
    m_selectedControllers = controllers;
    m_selectedNetworks = networks;
    if (m_active)
        rebuildSelection();
    updateBannerAndStack();
    if (m_active)
        applySelectionChange();
}

void EffectsPage::applySelectionChange()
{
    if (!m_model)
        return;
    // Say the old ports were on supplies at addresses A and B and the new ones are at B and C.
    // Then A is resumed, and B and C are driven or held. An address stays kept while any of its
    // ports remains selected.
    const PortSet oldPorts = m_selectedPorts;
    const Resolved resolved = resolveSelection();
    m_selectedPorts = resolved.ports;
    m_forwardKeysStale = true;
    announceAddressablePorts();
    // The union includes ports just dropped, so their addresses can be found for resuming.
    m_previousAndCurrentPorts = oldPorts | m_selectedPorts;
    const QStringList newAddresses = addressesOf(m_selectedPorts);
    QStringList resume;
    for (const QString &address : addressesOf(m_previousAndCurrentPorts)) {
        if (!newAddresses.contains(address))
            resume.append(address);
    }
    resumeWhatWasPaused(resume);
    driveOrPause(newAddresses);
    // The group follows the new ports, so the preview renders onto the new lights.
    setGroupLights(resolved.lights);
}

void EffectsPage::announceAddressablePorts()
{
    // Listeners clear their state before the per-supply signals. Each supply then sends one signal
    // with its 1-based port numbers, supplies in uid order. For example, ports {(7,0),(7,2),(3,1)}
    // give uid 3 with [2], then uid 7 with [1,3].
    Q_EMIT signalClearAddressableState();
    QList<quint64> order;
    QHash<quint64, QList<quint8>> bySupply;
    for (const auto &[uid, port] : sortedPorts(m_selectedPorts)) {
        if (!bySupply.contains(uid))
            order.append(uid);
        bySupply[uid].append(quint8(port + 1));
    }
    for (quint64 uid : order)
        Q_EMIT signalAddressablePortChanged(uid, bySupply.value(uid));
}

QStringList EffectsPage::addressesOf(const PortSet &ports) const
{
    // There is one entry per address, in sorted port order; ports of supplies the model no longer
    // has are skipped.
    QStringList addresses;
    if (!m_model)
        return addresses;
    for (const auto &[uid, port] : sortedPorts(ports)) {
        if (const DataSupply *supply = m_model->getDataSupply(uid))
            appendOnce(addresses, supply->getIpAddress());
    }
    return addresses;
}

void EffectsPage::emitPauseDevice(const QStringList &addresses)
{
    // Each address is recorded once so that setActive and resumeWhatWasPaused can hand it back;
    // the signal gets the list as passed.
    for (const QString &address : addresses)
        appendOnce(m_deviceControlPaused, address);
    Q_EMIT signalPauseDeviceControl(addresses);
}

void EffectsPage::emitPauseLight(const QStringList &addresses)
{
    for (const QString &address : addresses)
        appendOnce(m_lightControlPaused, address);
    Q_EMIT signalPauseLightControl(addresses);
}

// Drives the addresses when the selection is ready and no discovery runs,
// otherwise holds their light output. An empty list sends nothing: on the
// task bus it would mean every device.
void EffectsPage::driveOrPause(const QStringList &addresses)
{
    // Driving pauses device control and resumes light output, taking the addresses off
    // m_lightControlPaused because the page no longer holds them.
    if (addresses.isEmpty())
        return;
    if (m_ready && !m_discoveryActive) {
        emitPauseDevice(addresses);
        for (const QString &address : addresses)
            m_lightControlPaused.removeAll(address);
        Q_EMIT signalResumeLightControl(addresses);
        return;
    }
    emitPauseLight(addresses);
}

// Device control goes back to the tasks for every address given; light
// output only where this page held it.
void EffectsPage::resumeWhatWasPaused(const QStringList &addresses)
{
    // Suppose A is paused for device control only and B for both. Device control resumes for A and
    // B, but light output only for B.
    if (addresses.isEmpty())
        return;
    Q_EMIT signalResumeDeviceControl(addresses);
    QStringList light;
    for (const QString &address : addresses) {
        m_deviceControlPaused.removeAll(address);
        if (m_lightControlPaused.removeAll(address) > 0)
            light.append(address);
    }
    if (!light.isEmpty())
        Q_EMIT signalResumeLightControl(light);
}

void EffectsPage::setActive(bool active)
{
    // Leaving acts only on a real change of state, so a second setActive(false) resumes nothing.
    // The union of both paused lists is handed back, with each address once.
    const bool wasActive = m_active;
    m_active = active;
    if (!active) {
        // Leaving hands back what the page paused, whichever page comes next.
        if (wasActive) {
            QStringList paused = m_deviceControlPaused;
            for (const QString &address : std::as_const(m_lightControlPaused))
                appendOnce(paused, address);
            resumeWhatWasPaused(paused);
        }
        return;
    }
    // On becoming active with a model, the previous ports are set equal to the current ones, so
    // nothing is resumed on entry.
    if (!wasActive && m_model) {
        // The selection may have changed while another page was current.
        rebuildSelection();
        updateBannerAndStack();
        const Resolved resolved = resolveSelection();
        m_selectedPorts = resolved.ports;
        m_previousAndCurrentPorts = m_selectedPorts;
        m_forwardKeysStale = true;
        announceAddressablePorts();
        setGroupLights(resolved.lights);
    }
    // One address per selected port, as the device-control tasks count them.
    QStringList perPort;
    // Device control is paused once per port: a supply with ports 1 and 2 selected puts its
    // address in twice, while the light pause below gets it once.
    for (const auto &[uid, port] : sortedPorts(m_selectedPorts)) {
        if (const DataSupply *supply = m_model ? m_model->getDataSupply(uid) : nullptr)
            perPort.append(supply->getIpAddress());
    }
    if (perPort.isEmpty())
        return;
    // A ready selection with no discovery running pauses device control only; otherwise light
    // output is held, once per address.
    if (m_ready && !m_discoveryActive) {
        emitPauseDevice(perPort);
        return;
    }
    QStringList addresses;
    for (const QString &address : std::as_const(perPort))
        appendOnce(addresses, address);
    emitPauseLight(addresses);
}

void EffectsPage::refreshCurrentPage()
{
    // This is captured before the rebuild, so a selection that becomes ready during the rebuild is
    // noticed below.
    const bool couldDrive = m_ready && !m_discoveryActive;
    if (m_active)
        rebuildSelection();
    updateBannerAndStack();
    // Ports found since the selection was applied (a selected supply's ports
    // reply, a supply discovered on a selected network) are driven and
    // forwarded like the others, and ports gone are handed back.
    if (m_active && m_model && resolveSelection().ports != m_selectedPorts) {
        applySelectionChange();
        return;
    }
    // The last properties were read: the selection is driven from now on.
    if (m_active && !couldDrive && m_ready && !m_discoveryActive)
        driveOrPause(addressesOf(m_selectedPorts));
}

void EffectsPage::handleDiscoveryOnSelectedEnd(bool active)
{
    // Only the end of a discovery (true to false), while the page is active and ready, drives the
    // selected addresses again.
    const bool wasActive = m_discoveryActive;
    m_discoveryActive = active;
    if (wasActive && !active && m_active && m_ready)
        driveOrPause(addressesOf(m_selectedPorts));
}

// ---- Forwarding light data ----------------------------------------------------

bool EffectsPage::canForward() const
{
    // Every forwarded kind needs selected ports, a ready selection and no discovery running.
    return !m_selectedPorts.isEmpty() && !m_discoveryActive && m_ready;
}

void EffectsPage::rebuildForwardKeys() const
{
    // The method is const but rebuilds mutable caches. It does so only when the keys are marked
    // stale or the structure generation has moved; without a model, the generation counts as 0.
    const quint64 generation = m_model ? m_model->structureGeneration() : 0;
    if (!m_forwardKeysStale && generation == m_forwardKeysGeneration)
        return;
    m_portOutKeys.clear();
    m_usbKeys.clear();
    for (const auto &[uid, index] : std::as_const(m_selectedPorts)) {
        const DataSupply *supply = m_model ? m_model->getDataSupply(uid) : nullptr;
        if (!supply)
            continue;
        // Port-out keys are (address, 1-based port) and USB keys are (serial, 0-based index).
        // Index 0 on a supply gives (its address, 1) and (its serial, 0).
        m_portOutKeys.insert({supply->getIpAddress(), index + 1});
        m_usbKeys.insert({supply->getSerialNumber(), index});
    }
    m_forwardKeysStale = false;
    m_forwardKeysGeneration = generation;
}

void EffectsPage::handleSendDmxFrame(const QString &ip, quint16 startCode, quint16 timerVal,
                                     const QByteArray &dmxData)
{
    // DMX frames are matched to no port, so any address passes while forwarding is allowed.
    if (canForward())
        Q_EMIT m_activity->forwardSendDmxFrame(ip, startCode, timerVal, dmxData);
}

// Forwarded once when the sending supply's port is selected: two selected
// supplies sharing a port number do not double each other's frames.
void EffectsPage::handleSendPortOut(const QString &ip, quint32 universe, quint8 port, quint16 flags,
                                    quint16 startCode, const QByteArray &dmxData)
{
    if (!canForward())
        return;
    rebuildForwardKeys();
    // The frame's port is matched, as sent, against the 1-based port-out keys.
    if (m_portOutKeys.contains({ip, int(port)}))
        Q_EMIT m_activity->forwardSendPortOut(ip, universe, port, flags, startCode, dmxData);
}

void EffectsPage::handleSendBufferByUSBPortIndex(quint64 serialNumber, int portIndex, const QByteArray &buffer)
{
    // USB buffers also need the page to be active.
    if (!m_active || !canForward())
        return;
    rebuildForwardKeys();
    if (m_usbKeys.contains({serialNumber, portIndex}))
        Q_EMIT m_activity->forwardSendBufferByUSBPortIndex(serialNumber, portIndex, buffer);
}

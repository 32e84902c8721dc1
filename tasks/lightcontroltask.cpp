/*
 * Sends light output to Ethernet and USB output interfaces through a LightOutputSender: full
 * frames, black-out frames, and identify on and off for fixtures. It also passes on outside DMX
 * and port-out requests for the selected addresses. The handlers only store pending interfaces,
 * fixtures, deselected fixtures and frame data. handleActivePageIndex creates the three timers
 * through start() and wires them for the page, and on each frame tick the debounce moves the
 * pending selection into the current one, queuing dropped interfaces for black-out. Black-out
 * sends zero frames for a fixed count, then emits signalStop and restarts the frame timer. Every
 * send runs under m_sendLock in withSender, so stopSending can wait for one in flight.
 */
#include "lightcontroltask.h"

#include "devicedictionary.h"
#include "taskslog.h"
#include "vyrexidentifier.h"

#include <QDebug>
#include <QMutexLocker>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>

// Universe and rdm are not compared, so contains() in the black-out queue and the debounce treats
// interfaces differing only in those as the same; isSameInEveryField adds them.
bool LightControlTask::OutputInterface::operator==(const OutputInterface &other) const
{
    return address == other.address && serialNumber == other.serialNumber && interfaceType == other.interfaceType
           && protocol == other.protocol && port == other.port;
}

LightControlTask::LightControlTask(LightControlType controlType, QObject *parent)
    : LightControlTask(controlType, std::make_shared<DeviceLightOutputSender>(), parent)
{
}

// The sender is shared and may be null: withSender then sends nothing and identifyOnInterface sees
// every fixture as UNKNOWN.
LightControlTask::LightControlTask(LightControlType controlType, std::shared_ptr<LightOutputSender> sender,
                                   QObject *parent)
    : QObject(parent)
    , m_controlType(controlType)
    , m_sender(std::move(sender))
{
}

LightControlTask::~LightControlTask() = default;

template<typename Call>
void LightControlTask::withSender(Call call)
{
    // The lock is held for the whole call, which is what stopSending's try_lock detects as a send
    // under way.
    const std::lock_guard<std::mutex> lock(m_sendLock);
    if (m_sendingStopped.load() || !m_sender)
        return;
    call(*m_sender);
}

bool LightControlTask::stopSending(int timeoutMs)
{
    // The flag first: a send that starts after it sees it; the lock then
    // shows whether one is still under way, polled up to the time-out.
    m_sendingStopped.store(true);
    // A negative time-out counts as zero; the do-while still tries the lock once, then retries
    // every kStopPollMs until the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    do {
        if (m_sendLock.try_lock()) {
            m_sendLock.unlock();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kStopPollMs));
    } while (std::chrono::steady_clock::now() < deadline);
    // A send was still holding the lock at the deadline; the stop flag stays set all the same.
    return false;
}

// Returns a copy taken under the lock, so the caller's list does not change under it.
QStringList LightControlTask::pausedAddresses() const
{
    const QMutexLocker lock(&m_pausedLock);
    return m_pausedAddresses;
}

bool LightControlTask::isFrameTimerActive() const
{
    return m_frameTimer && m_frameTimer->isActive();
}

bool LightControlTask::isBlackOutTimerActive() const
{
    return m_blackOutTimer && m_blackOutTimer->isActive();
}

bool LightControlTask::isIdentifyOffTimerActive() const
{
    return m_identifyOffTimer && m_identifyOffTimer->isActive();
}

int LightControlTask::frameTimerInterval() const
{
    return m_frameTimer ? m_frameTimer->interval() : 0;
}

// -1 marks a fixture outside the identify set, apart from 0, which is a fixture waiting for its
// turn.
int LightControlTask::identifyCounter(quint64 fixture) const
{
    return m_identifyCounters.value(fixture, -1);
}

// Runs once: later calls return at once. The timers belong to the task and are not started here;
// connectPageTimers and sendBlackDataLightOutput start them. Until then the accessors report
// inactive and interval 0.
void LightControlTask::start()
{
    if (m_frameTimer)
        return;
    auto makeTimer = [this](int interval, const QString &name) {
        auto *timer = new QTimer(this);
        timer->setObjectName(name);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(interval);
        return timer;
    };
    m_frameTimer = makeTimer(kFrameIntervalMs, kFrameTimerName);
    m_blackOutTimer = makeTimer(kBlackOutIntervalMs, kBlackOutTimerName);
    m_identifyOffTimer = makeTimer(kIdentifyOffIntervalMs, kIdentifyOffTimerName);
}

void LightControlTask::stopTimers()
{
    for (QTimer *timer : {m_frameTimer, m_blackOutTimer, m_identifyOffTimer}) {
        if (timer)
            timer->stop();
    }
}

// Each address is added once, so one resume removes it.
void LightControlTask::pause(const QStringList &ipAddressList)
{
    const QMutexLocker lock(&m_pausedLock);
    for (const QString &address : ipAddressList) {
        if (!m_pausedAddresses.contains(address))
            m_pausedAddresses.append(address);
    }
}

void LightControlTask::pause()
{
}

void LightControlTask::resume(const QStringList &ipAddressList)
{
    const QMutexLocker lock(&m_pausedLock);
    for (const QString &address : ipAddressList)
        m_pausedAddresses.removeAll(address);
}

void LightControlTask::resume()
{
}

// Only Ethernet identify and the pass-through requests check this; frame and black-out sends go to
// paused addresses too.
bool LightControlTask::isPaused(const QString &address) const
{
    const QMutexLocker lock(&m_pausedLock);
    return std::find(m_pausedAddresses.cbegin(), m_pausedAddresses.cend(), address) != m_pausedAddresses.cend();
}

// Switching off queues the current interfaces and sends one black frame at once; that call already
// counts as the first black-out tick. Switching on only sets the flag, and output resumes on the
// next tick.
void LightControlTask::handleToggleLightOutput(bool onOff)
{
    m_outputOn = onOff;
    if (!onOff) {
        queueForBlackOut(m_currentInterfaces);
        sendBlackDataLightOutput();
    }
}

void LightControlTask::queueForBlackOut(const OutputInterface &outputInterface)
{
    // Each interface once: a repeated debounce must not grow the list.
    if (!m_blackOutInterfaces.contains(outputInterface))
        m_blackOutInterfaces.append(outputInterface);
}

void LightControlTask::queueForBlackOut(const QList<OutputInterface> &interfaces)
{
    for (const OutputInterface &outputInterface : interfaces)
        queueForBlackOut(outputInterface);
}

void LightControlTask::handleActivePageIndex(int activePageIndex)
{
    // Makes sure the timers exist before any connect or disconnect below.
    start();
    if (activePageIndex != m_activePage) {
        // The frame timer's page handlers go, so the new page connects only its own.
        disconnect(m_frameTimer, &QTimer::timeout, this, &LightControlTask::sendFrameDataLightOutput);
        disconnect(m_frameTimer, &QTimer::timeout, this, &LightControlTask::sendBlackDataLightOutput);
        disconnect(m_frameTimer, &QTimer::timeout, this, &LightControlTask::sendEnableIdentifyLightOutput);
        disconnect(m_identifyOffTimer, &QTimer::timeout, this, &LightControlTask::sendDisableIdentifyLightOutput);
        // The frame timer stays stopped until the black-out queue drains, when
        // sendBlackDataLightOutput restarts it on any page but 0.
        m_frameTimer->stop();
        Q_EMIT signalLog(m_taskId, kEndedLog);
        Q_EMIT signalTaskStatus(m_taskId, kEndedStatus);
        // Leaving the identify page queues all identified fixtures to be switched off at the first
        // selected address; insert replaces a list already queued there.
        if (m_activePage == 1 && !m_selectedAddresses.isEmpty())
            m_identifyOffQueue.insert(m_selectedAddresses.first(), m_identifyOrder);
        // Pages 0 to 3 black out what the old page was driving.
        if (activePageIndex >= 0 && activePageIndex <= 3)
            queueForBlackOut(m_currentInterfaces);
        connectPageTimers(activePageIndex, m_activePage);
    }
    // Set after connectPageTimers, which may have changed m_controlType.
    m_frameTimer->setInterval(m_controlType == SEND_LIGHT_DATA ? kFrameIntervalMs : kIdentifyFrameIntervalMs);
    // A new page starts its black-out from a zero count, which also blocks pass-through requests
    // until it is done.
    m_blackFrameCounter = 0;
    // Updated last: connectPageTimers needs the old page as previousPage, and timer handlers run
    // only later from the event loop, so they see the new page.
    m_activePage = activePageIndex;
}

void LightControlTask::connectPageTimers(int page, int previousPage)
{
    // UniqueConnection keeps repeated page changes from connecting a handler twice.
    const auto unique = Qt::UniqueConnection;
    auto blackOutToBlack = [&] {
        connect(m_blackOutTimer, &QTimer::timeout, this, &LightControlTask::sendBlackDataLightOutput, unique);
    };
    auto identifyOffToDisable = [&] {
        connect(m_identifyOffTimer, &QTimer::timeout, this, &LightControlTask::sendDisableIdentifyLightOutput,
                unique);
    };
    auto frameTo = [&](void (LightControlTask::*handler)()) {
        connect(m_frameTimer, &QTimer::timeout, this, handler, unique);
    };
    switch (page) {
    // Page 2: each frame tick sends black-out frames, the frame data and the debounce. The
    // black-out timer drains the queue first and then starts the frame timer.
    case 2:
        m_controlType = SEND_LIGHT_DATA;
        blackOutToBlack();
        frameTo(&LightControlTask::sendBlackDataLightOutput);
        frameTo(&LightControlTask::sendFrameDataLightOutput);
        frameTo(&LightControlTask::debounceSelectedDevicesForLightOutput);
        identifyOffToDisable();
        m_blackOutTimer->start();
        break;
    // Page 3 sends no frame data from the timer; its output comes from the pass-through requests.
    // The identify-off timer runs so that the fixtures queued when the page changed get switched
    // off.
    case 3:
        m_controlType = SEND_LIGHT_DATA;
        blackOutToBlack();
        frameTo(&LightControlTask::sendBlackDataLightOutput);
        frameTo(&LightControlTask::debounceSelectedDevicesForLightOutput);
        identifyOffToDisable();
        m_blackOutTimer->start();
        m_identifyOffTimer->start();
        break;
    // Page 1 identifies: the frame timer debounces and switches one fixture on per interface per
    // tick.
    case 1:
        m_controlType = IDENTIFY_LIGHT;
        blackOutToBlack();
        frameTo(&LightControlTask::debounceSelectedDevicesForLightOutput);
        frameTo(&LightControlTask::sendEnableIdentifyLightOutput);
        identifyOffToDisable();
        m_blackOutTimer->start();
        m_identifyOffTimer->start();
        break;
    // Page 0 drives nothing of its own and only finishes the previous page: identify-off after
    // page 1 (its timer keeps running), black-out after pages 2 and 3.
    case 0:
        if (previousPage == 1) {
            identifyOffToDisable();
        } else if (previousPage == 2 || previousPage == 3) {
            blackOutToBlack();
            m_blackOutTimer->start();
        }
        break;
    // Other pages connect nothing, and the frame timer stays stopped.
    default:
        break;
    }
}

void LightControlTask::handleOutputInterfaceForLightOutput(
    const QList<LightControlTask::OutputInterface> &outputInterfaceList)
{
    // Applied on the next frame tick by debounceSelectedInterfacesForLightOutput, not here.
    m_pendingInterfaces = outputInterfaceList;
}

void LightControlTask::handleSelectedFixturesForLightOutput(const QList<quint64> &fixtureList)
{
    m_pendingFixtures = fixtureList;
}

void LightControlTask::handleDeselectedFixturesForLightOutput(const QHash<QString, QList<quint64>> &fixtureList)
{
    // Replaces the whole identify-off queue, including fixtures still waiting to be switched off.
    m_identifyOffQueue = fixtureList;
}

void LightControlTask::handleFrameDataForLightOutput(const QByteArray &lightData)
{
    m_frameData = lightData;
}

void LightControlTask::sendToInterface(const OutputInterface &outputInterface, const QByteArray &data)
{
    switch (outputInterface.interfaceType) {
    case ETHERNET:
        // Vyrex_v1 devices get the whole frame as one DMX frame for all universes; other protocols
        // get a port output on the interface's port. Other interface types send nothing.
        if (outputInterface.protocol == Vyrex_v1) {
            withSender([&](LightOutputSender &sender) {
                sender.sendDmxFrame(outputInterface.address, data, 0, 0, 0, kAllUniverses);
            });
        } else {
            withSender([&](LightOutputSender &sender) {
                sender.sendPortOutFrame(outputInterface.address, outputInterface.port, data, 0, 0, false, 0);
            });
        }
        break;
    case USB:
        withSender([&](LightOutputSender &sender) {
            sender.usbSendBufferByPortIndex(outputInterface.serialNumber, outputInterface.port, 0, data,
                                            int(data.size()));
        });
        break;
    }
}

void LightControlTask::switchIdentify(const OutputInterface &outputInterface, quint64 fixture, bool on)
{
    // Ethernet addresses the fixture by its serial string and the interface's rdm flag; USB uses
    // the numeric serial on the USB device's port.
    if (outputInterface.interfaceType == ETHERNET) {
        withSender([&](LightOutputSender &sender) {
            sender.setIdentify(outputInterface.address, serialNumberToString(fixture), on, outputInterface.rdm);
        });
    } else if (outputInterface.interfaceType == USB) {
        withSender([&](LightOutputSender &sender) {
            sender.usbIdentifyFixture(outputInterface.serialNumber, outputInterface.port, fixture, on);
        });
    }
}

void LightControlTask::sendBlackDataLightOutput()
{
    // Nothing to black out: the black-out timer stops and the frame timer takes over, except on
    // page 0.
    if (m_blackOutInterfaces.isEmpty()) {
        m_blackFrameCounter = 0;
        m_blackOutTimer->stop();
        if (m_activePage != 0 && !m_frameTimer->isActive())
            m_frameTimer->start();
        return;
    }
    ++m_blackFrameCounter;
    // Ticks 1 to kBlackFrameCount send black frames and the next one ends the black-out; with a
    // count of 3, ticks 1 to 3 send and tick 4 reports the stop.
    if (m_blackFrameCounter > kBlackFrameCount) {
        m_blackFrameCounter = 0;
        m_blackOutTimer->stop();
        if (m_activePage != 0 && !m_frameTimer->isActive())
            m_frameTimer->start();
        // Each address is reported once, even when several of its ports were blacked out.
        QStringList addresses;
        for (const OutputInterface &outputInterface : std::as_const(m_blackOutInterfaces)) {
            if (!addresses.contains(outputInterface.address))
                addresses.append(outputInterface.address);
        }
        m_blackOutInterfaces.clear();
        Q_EMIT signalStop(addresses);
        return;
    }
    // The black frame has a fixed size of zero bytes, whatever the size of the frame data.
    const QByteArray black(kBlackFrameSize, '\0');
    for (const OutputInterface &outputInterface : std::as_const(m_blackOutInterfaces))
        sendToInterface(outputInterface, black);
}

void LightControlTask::sendFrameDataLightOutput()
{
    // No frame while identify-off is running or nothing is selected; paused addresses are not
    // checked.
    if (!m_outputOn || m_identifyOffTimer->isActive() || m_currentInterfaces.isEmpty())
        return;
    for (const OutputInterface &outputInterface : std::as_const(m_currentInterfaces))
        sendToInterface(outputInterface, m_frameData);
    Q_EMIT signalStart(m_controlType, m_selectedAddresses);
}

void LightControlTask::debounceSelectedDevicesForLightOutput()
{
    debounceSelectedInterfacesForLightOutput();
    debounceSelectedFixturesForLightOutput();
}

void LightControlTask::debounceSelectedInterfacesForLightOutput()
{
    // The first selection is taken over without any black-out.
    if (m_currentInterfaces.isEmpty()) {
        for (const OutputInterface &outputInterface : std::as_const(m_pendingInterfaces))
            m_currentInterfaces.append(outputInterface);
        setSelectedAddresses();
        return;
    }
    // The usual case on every frame tick: nothing changed since the last
    // debounce (every field alike, so refilling would change nothing).
    if (isSameInEveryField(m_currentInterfaces, m_pendingInterfaces))
        return;
    // Only interfaces missing by operator== are blacked out, so one whose universe or rdm changed
    // is replaced without going dark.
    for (const OutputInterface &outputInterface : std::as_const(m_currentInterfaces)) {
        if (!m_pendingInterfaces.contains(outputInterface))
            queueForBlackOut(outputInterface);
    }
    // An empty pending list leaves the current interfaces in place; they are queued again on each
    // later tick, and queueForBlackOut's check keeps the list from growing.
    if (m_pendingInterfaces.isEmpty())
        return;
    m_currentInterfaces = m_pendingInterfaces;
    setSelectedAddresses();
}

void LightControlTask::setSelectedAddresses()
{
    m_selectedAddresses.clear();
    for (const OutputInterface &outputInterface : std::as_const(m_currentInterfaces))
        m_selectedAddresses.append(outputInterface.address);
    m_selectedAddressSet = QSet<QString>(m_selectedAddresses.cbegin(), m_selectedAddresses.cend());
    // A new generation lets emitRequestStart report the changed selection at once.
    ++m_selectedGeneration;
}

bool LightControlTask::isSameInEveryField(const QList<OutputInterface> &a, const QList<OutputInterface> &b)
{
    // The comparison keeps order, so the same interfaces in another order count as a change.
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const OutputInterface &x, const OutputInterface &y) {
                          return x == y && x.universe == y.universe && x.rdm == y.rdm;
                      });
}

void LightControlTask::debounceSelectedFixturesForLightOutput()
{
    // A copy, since the loop removes fixtures from m_identifyOrder.
    const QList<quint64> identified = m_identifyOrder;
    for (quint64 fixture : identified) {
        if (m_pendingFixtures.contains(fixture))
            continue;
        // A counter above 0 means the fixture has been switched on at least once, so it is queued
        // for switching off at the first selected address; with no selected address it is only
        // forgotten.
        if (m_identifyCounters.value(fixture) > 0 && !m_selectedAddresses.isEmpty()) {
            QList<quint64> &offList = m_identifyOffQueue[m_selectedAddresses.first()];
            if (!offList.contains(fixture))
                offList.append(fixture);
        }
        m_identifyCounters.remove(fixture);
        m_identifyOrder.removeAll(fixture);
    }
    // New fixtures join at the end with counter 0; fixtures already identified keep their counters
    // and places.
    for (quint64 fixture : std::as_const(m_pendingFixtures)) {
        if (!m_identifyCounters.contains(fixture)) {
            m_identifyCounters.insert(fixture, 0);
            m_identifyOrder.append(fixture);
        }
    }
}

void LightControlTask::sendEnableIdentifyLightOutput()
{
    if (!m_outputOn || m_currentInterfaces.isEmpty())
        return;
    const QList<OutputInterface> interfaces = m_currentInterfaces;
    for (const OutputInterface &outputInterface : interfaces) {
        const bool knownType = outputInterface.interfaceType == ETHERNET || outputInterface.interfaceType == USB;
        // Pausing affects only Ethernet; a USB interface is identified whatever is paused.
        const bool paused = outputInterface.interfaceType == ETHERNET && isPaused(outputInterface.address);
        if (knownType && !paused)
            identifyOnInterface(outputInterface);
        // Emitted once per interface in the loop, skipped interfaces included, while any fixture
        // is identified.
        if (!m_identifyCounters.isEmpty())
            Q_EMIT signalStart(m_controlType, m_selectedAddresses);
    }
}

// One identify step on one interface: every counter moves on, and the first
// fixture whose counter comes round to 0 is switched on. A plain fixture
// (or any fixture with the highlight form) comes round again after about n
// steps; an RDM fixture identified by the latched RDM command stays at 1 and
// is sent once.
void LightControlTask::identifyOnInterface(const OutputInterface &outputInterface)
{
    const bool rdm = outputInterface.interfaceType == ETHERNET && outputInterface.rdm;
    // Never 0 inside the loop, which runs only while m_identifyOrder has entries.
    const int n = int(m_identifyOrder.size());
    for (quint64 fixture : std::as_const(m_identifyOrder)) {
        const int type = m_sender ? m_sender->fixtureDeviceType(fixture) : DeviceDictionary::UNKNOWN;
        const bool latchedRdm = type == DeviceDictionary::RDM_FIXTURE && !rdm;
        int &counter = m_identifyCounters[fixture];
        // Example with n = 3 plain fixtures A, B, C at 0. Step 1 switches A on (A = 1). Step 2
        // moves A to 2 and switches B on. Step 3 moves A to 3 and B to 2 and switches C on. Step 4
        // finds 3 % 3 == 0, so A goes to 0 and is switched on again.
        if (counter % n != 0) {
            if (!latchedRdm)
                counter += 1;
        } else {
            counter = (latchedRdm && counter == 1) ? 1 : 0;
        }
        // Fixtures after the one switched on are not advanced in that step; any other type stays
        // at 0 and is skipped for good.
        if (counter != 0)
            continue;
        if (type == DeviceDictionary::FIXTURE || (type == DeviceDictionary::RDM_FIXTURE && rdm)) {
            switchIdentify(outputInterface, fixture, true);
            counter += 1;
            return;
        }
        if (type == DeviceDictionary::RDM_FIXTURE || type == DeviceDictionary::WVK_DEVICE) {
            switchIdentify(outputInterface, fixture, true);
            counter = 1;
            return;
        }
    }
}

// Switches off at most one fixture per tick.
void LightControlTask::sendDisableIdentifyLightOutput()
{
    if (!m_outputOn)
        return;
    QStringList stopped;
    for (auto it = m_identifyOffQueue.begin(); it != m_identifyOffQueue.end();) {
        const QString address = it.key();
        // At the first address with fixtures left, any stops collected so far are reported first.
        // One fixture is then switched off through the current interfaces if the address is still
        // selected, or through the black-out list if not. The entry stays until its list is empty.
        if (!it.value().isEmpty()) {
            if (!stopped.isEmpty())
                Q_EMIT signalStop(stopped);
            processDisableIdentifyLightOutput(
                address, m_selectedAddresses.contains(address) ? m_currentInterfaces : m_blackOutInterfaces);
            return;
        }
        // An emptied entry for an address no longer selected clears the whole black-out list and
        // reports the address as stopped, once.
        if (!m_selectedAddresses.contains(address) && !stopped.contains(address)) {
            m_blackOutInterfaces.clear();
            stopped.append(address);
        }
        it = m_identifyOffQueue.erase(it);
    }
    if (!stopped.isEmpty())
        Q_EMIT signalStop(stopped);
    // On page 1 the timer keeps running even with an empty queue.
    if (m_identifyOffQueue.isEmpty() && m_activePage != 1)
        m_identifyOffTimer->stop();
}

void LightControlTask::processDisableIdentifyLightOutput(
    const QString &outputInterfaceAddress, const QList<LightControlTask::OutputInterface> &outputInterfaceList)
{
    if (!m_outputOn)
        return;
    const auto found = std::find_if(outputInterfaceList.cbegin(), outputInterfaceList.cend(),
                                    [&](const OutputInterface &candidate) {
                                        // The address match ignores case.
                                        return candidate.address.compare(outputInterfaceAddress, Qt::CaseInsensitive) == 0
                                               && (candidate.interfaceType == ETHERNET || candidate.interfaceType == USB);
                                    });
    auto queued = m_identifyOffQueue.find(outputInterfaceAddress);
    if (queued == m_identifyOffQueue.end() || queued->isEmpty())
        return;
    // The fixture leaves the queue even when its interface is gone: it can
    // no longer be reached, and a fixture left behind would keep the
    // identify-off timer (and with it all light output) running for ever.
    const quint64 fixture = queued->takeFirst();
    if (found != outputInterfaceList.cend())
        switchIdentify(*found, fixture, false);
}

// A page-3 request reports the running output like every other send, but at
// most once a frame period while nothing changes: the requests come by the
// hundred per frame, and one queued signal each would cost the GUI thread and
// this one more than the sending itself.
void LightControlTask::emitRequestStart()
{
    // The first call always emits, because the timer starts out invalid. A change of control type
    // or selection emits at once, whatever the time.
    if (m_lastRequestStart.isValid() && m_lastRequestStart.elapsed() < kRequestStartIntervalMs
        && m_lastRequestStartType == m_controlType && m_lastRequestStartGeneration == m_selectedGeneration)
        return;
    m_lastRequestStart.start();
    m_lastRequestStartType = m_controlType;
    m_lastRequestStartGeneration = m_selectedGeneration;
    Q_EMIT signalStart(m_controlType, m_selectedAddresses);
}

bool LightControlTask::mayPassOnRequest(const QString &address) const
{
    // No pass-through while output is off, while identify-off is running, during a black-out
    // count, or for an address that is not selected or is paused.
    return m_outputOn && !isIdentifyOffTimerActive() && m_blackFrameCounter == 0
           && m_selectedAddressSet.contains(address) && !isPaused(address);
}

void LightControlTask::handleSendDmxFrame(const QString &ip, ushort startCode, ushort timerVal,
                                          const QByteArray &dmxData)
{
    Q_UNUSED(startCode)
    Q_UNUSED(timerVal)
    if (!mayPassOnRequest(ip))
        return;
    // The start code and timer value are dropped, and the frame goes to all universes.
    withSender([&](LightOutputSender &sender) { sender.sendDmxFrame(ip, dmxData, 0, 0, 0, kAllUniverses); });
    emitRequestStart();
}

void LightControlTask::handleSendBroadcastDmxFrame(uint universe, uchar startCode, ushort timerVal,
                                                   const QByteArray &dmxData)
{
    // Broadcast DMX requests send nothing.
    Q_UNUSED(universe)
    Q_UNUSED(startCode)
    Q_UNUSED(timerVal)
    Q_UNUSED(dmxData)
}

void LightControlTask::handleSendPortOut(const QString &ip, uint universe, uchar port, ushort flags,
                                         ushort startCode, const QByteArray &dmxData)
{
    if (!mayPassOnRequest(ip))
        return;
    // A supply keeps 16 bits of port flags; the port output carries their low
    // byte, as every port output the light-data interface builds does.
    withSender([&](LightOutputSender &sender) {
        sender.sendPortOut(ip, universe, port, quint8(flags & kPortOutFlagsMask), startCode, dmxData);
    });
    emitRequestStart();
}

void LightControlTask::handleSendBroadcastPortOut(uint universe, uchar port, ushort flags, ushort startCode,
                                                  const QByteArray &dmxData)
{
    Q_UNUSED(universe)
    Q_UNUSED(port)
    Q_UNUSED(flags)
    Q_UNUSED(startCode)
    Q_UNUSED(dmxData)
}

void LightControlTask::handleSendPortOutSync()
{
}

void LightControlTask::handleSendBufferByUSBPortIndex(qulonglong serialNumber, int port, const QByteArray &dmxData)
{
    // The USB serial is matched as a decimal string against the selected addresses.
    if (!mayPassOnRequest(QString::number(serialNumber)))
        return;
    // The cast to quint8 would wrap, so 256 would become port 0; ports outside 0 to 255 are
    // refused and logged instead.
    if (port < 0 || port > 0xFF) {
        qCDebug(lcTasks) << "LightControlTask: USB port" << port << "of" << serialNumber << "refused";
        return;
    }
    withSender([&](LightOutputSender &sender) {
        sender.usbSendPortData(serialNumber, quint8(port), dmxData, int(dmxData.size()));
    });
    emitRequestStart();
}

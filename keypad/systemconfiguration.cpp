/*
 * Holds the keypad's system settings in one process-wide object. Each setter drops out-of-range
 * values, ignores a value equal to the stored one and otherwise stores it. Most setters then emit
 * a specific change signal and configurationChanged when their flag allows, but some specific
 * signals go out regardless of the flag. Brightness may be set from any thread and is handed over
 * to the object's own thread before it is applied. ifconfigJson gathers the network and output
 * settings into a JSON object, and ifconfigJsonText wraps that object's compact text in a one-item
 * list.
 */
#include "systemconfiguration.h"

#include "keypadconstants.h"
#include "keypadlog.h"
#include "unicastaddress.h"

#include <QDebug>
#include <QHostAddress>
#include <QJsonDocument>
#include <QMetaObject>
#include <QThread>

#include <chrono>

using namespace KeypadConstants;

namespace {

// Inclusive at both ends: inRange(8, 1, 8) is true.
bool inRange(int value, int low, int high) { return value >= low && value <= high; }

// Refused values are only logged at debug level, and the caller then returns without storing or
// signalling anything.
void refuse(const char *text, int value) { qCDebug(lcKeypad).nospace().noquote() << text << value; }

// a + 256 b + 65536 c + 16777216 d of the address a.b.c.d (the number
// devices keep, UnicastAddress), as a signed 32-bit number; 0 when the text
// is no IPv4 address.
qint32 unicastAddressNumber(const QString &text)
{
    // QHostAddress parses the text, and anything it does not read as IPv4, such as an IPv6
    // address, gives 0.
    const QHostAddress address(text);
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        return 0;
    return qint32(UnicastAddress::toNumber(address.toString()));
}

} // namespace

SystemConfiguration *SystemConfiguration::instance()
{
    // Created on first use and never deleted, so its thread is the one that first called instance,
    // which is the thread setBrightness hands changes to.
    static SystemConfiguration *const object = new SystemConfiguration;
    return object;
}

// Only these members get starting values here; the rest keep the values they are declared with.
SystemConfiguration::SystemConfiguration()
    : m_version(tr("Not Available")),
      m_backlightOnThreshold(kInitialBacklightOnThreshold),
      m_backlightOffThreshold(kInitialBacklightOffThreshold),
      m_startupButton(kInitialStartupButton),
      m_nightLightBrightness(kInitialNightLightBrightness),
      m_nightLightOnThreshold(kInitialNightLightOnThreshold),
      m_nightLightOffThreshold(kInitialNightLightOffThreshold)
{
}

// Emits only the general configurationChanged, so setters that call it alone give no specific
// signal.
void SystemConfiguration::announce(bool emitSignal)
{
    if (emitSignal)
        Q_EMIT configurationChanged();
}

void SystemConfiguration::setName(const QString &name, bool emitSignal)
{
    if (name == m_name)
        return;
    m_name = name;
    // Both signals go out only with emitSignal; with it false the name is stored silently.
    if (emitSignal) {
        Q_EMIT nameChanged(name);
        Q_EMIT configurationChanged();
    }
}

void SystemConfiguration::setIpAddress(const QString &address, bool emitSignal)
{
    if (address == m_ipAddress)
        return;
    m_ipAddress = address;
    if (emitSignal) {
        Q_EMIT ipAddressChanged(address);
        Q_EMIT configurationChanged();
    }
}

void SystemConfiguration::setVersion(const QString &version, bool emitSignal)
{
    if (version == m_version)
        return;
    m_version = version;
    announce(emitSignal);
}

void SystemConfiguration::setUniverse(int universe, bool emitSignal)
{
    // Bad values are dropped rather than clamped, so the stored universe stays as it was.
    if (!inRange(universe, kUniverseMin, kUniverseMax)) {
        refuse("setUniverse passed bad value: ", universe);
        return;
    }
    if (universe == m_universe)
        return;
    m_universe = universe;
    if (emitSignal) {
        Q_EMIT universeChanged(universe);
        Q_EMIT configurationChanged();
    }
}

void SystemConfiguration::setVyrexMode(int mode, bool emitSignal)
{
    if (!inRange(mode, kVyrexModeMin, kVyrexModeMax)) {
        qCDebug(lcKeypad).nospace().noquote() << "in setVyrexMode: received " << mode << ", should get 1 or 2 only";
        return;
    }
    if (mode == m_vyrexMode)
        return;
    m_vyrexMode = mode;
    if (emitSignal) {
        Q_EMIT VyrexModeChanged(mode);
        Q_EMIT configurationChanged();
    }
}

void SystemConfiguration::setLightsPerPort(int lights, bool emitSignal)
{
    if (!inRange(lights, kLightsPerPortMin, kLightsPerPortMax)) {
        refuse("in setLightsPerPort(): bad value: ", lights);
        return;
    }
    if (lights == m_lightsPerPort)
        return;
    m_lightsPerPort = lights;
    if (emitSignal) {
        Q_EMIT lightsPerPortChanged(lights);
        Q_EMIT configurationChanged();
    }
}

void SystemConfiguration::setNumberOfPorts(int ports, bool emitSignal)
{
    if (!inRange(ports, kPortsMin, kPortsMax)) {
        refuse("in setNumberOfPorts(): passed bad value ", ports);
        return;
    }
    if (ports == m_numberOfPorts)
        return;
    m_numberOfPorts = ports;
    if (emitSignal) {
        Q_EMIT numberOfPortsChanged(ports);
        Q_EMIT configurationChanged();
    }
}

// The control panel's ramp calls this from its own thread: the change and its
// signals then run on this object's thread while the caller waits (bounded),
// so the settings are only ever written there and receivers see the usual
// order. The call is queued by name with copied arguments and the caller is
// released through a standard mutex and condition, so that ThreadSanitizer
// sees the whole hand-over.
void SystemConfiguration::setBrightness(int value, bool emitExternal, bool emitInternal)
{
    QThread *const own = thread();
    // Applies directly on the object's own thread, and also when that thread is missing or not
    // running, since a queued call could not be handled there.
    if (QThread::currentThread() == own || !own || !own->isRunning()) {
        applyBrightness(value, emitExternal, emitInternal);
        return;
    }
    std::unique_lock lock(m_handOverLock);
    // Tickets rise by one per request, and the caller waits until the applied counter reaches its
    // own ticket.
    const qulonglong ticket = ++m_handOverIssued;
    m_handOvers.append({value, emitExternal, emitInternal, ticket});
    // Posted under the lock, which the receiving slot takes first: the whole
    // request happens before it is handled.
    QMetaObject::invokeMethod(this, "applyHandedOverBrightness", Qt::QueuedConnection);
    // wait_for releases the lock while waiting and re-checks the predicate on each wake. After
    // kBrightnessHandOverMs the caller returns anyway, and the queued call still applies the value
    // later.
    if (!m_handOverDone.wait_for(lock, std::chrono::milliseconds(kBrightnessHandOverMs),
                                 [this, ticket] { return m_handOverApplied >= ticket; }))
        qCWarning(lcKeypad) << "setBrightness: the settings thread did not take the change in time; it stays queued";
}

void SystemConfiguration::applyHandedOverBrightness()
{
    QList<BrightnessHandOver> requests;
    {
        std::lock_guard lock(m_handOverLock);
        // Swapping under the lock takes every pending request at once, so one queued call may
        // apply several and later calls find an empty list.
        requests.swap(m_handOvers);
    }
    for (const BrightnessHandOver &request : requests) {
        // Requests are applied in the order they were queued, each with its own flags. The lock is
        // held only for the bookkeeping, not while signals are emitted.
        applyBrightness(request.value, request.emitExternal, request.emitInternal);
        std::lock_guard lock(m_handOverLock);
        // qMax keeps the applied counter from moving backwards.
        m_handOverApplied = qMax(m_handOverApplied, request.ticket);
    }
    // One notification after the whole batch wakes every waiting caller, and each compares its own
    // ticket with the counter.
    m_handOverDone.notify_all();
}

void SystemConfiguration::applyBrightness(int value, bool emitExternal, bool emitInternal)
{
    if (!inRange(value, kBrightnessMin, kBrightnessMax)) {
        refuse("in setBrightness(): passed bad value: ", value);
        return;
    }
    // m_brightness is atomic, so other threads may read it while this thread writes it.
    if (value == m_brightness.load())
        return;
    m_brightness.store(value);
    // The two flags choose independently which signals go out; with both false the value is stored
    // silently.
    if (emitExternal)
        Q_EMIT brightnessChangedExternal(value);
    if (emitInternal)
        Q_EMIT brightnessChangedInternal(value);
}

void SystemConfiguration::setButtonMode(int mode, bool emitSignal)
{
    if (!inRange(mode, kButtonModeMin, kButtonModeMax)) {
        qCDebug(lcKeypad) << "in setButtonMode: received bad value from caller.";
        return;
    }
    if (mode == m_buttonMode)
        return;
    m_buttonMode = mode;
    // buttonModeChanged is emitted whatever emitSignal says; the flag governs only
    // configurationChanged.
    Q_EMIT buttonModeChanged(mode);
    announce(emitSignal);
}

void SystemConfiguration::setBuzzerState(bool on, bool emitSignal)
{
    if (on == m_buzzer)
        return;
    m_buzzer = on;
    announce(emitSignal);
}

void SystemConfiguration::setProximitySensorState(bool on, bool emitSignal)
{
    if (on == m_proximitySensor)
        return;
    m_proximitySensor = on;
    announce(emitSignal);
}

void SystemConfiguration::setDMXUnicast(bool on, bool emitSignal)
{
    if (on == m_dmxUnicast)
        return;
    m_dmxUnicast = on;
    announce(emitSignal);
}

void SystemConfiguration::setDMXUnicastIpAddress(const QString &address, bool emitSignal)
{
    if (address == m_dmxUnicastIpAddress)
        return;
    m_dmxUnicastIpAddress = address;
    if (emitSignal) {
        Q_EMIT DMXUnicastIpAddressChanged(address);
        Q_EMIT configurationChanged();
    }
}

void SystemConfiguration::setLockOutCheckBoxState(bool on, bool emitSignal)
{
    if (on == m_lockOut)
        return;
    m_lockOut = on;
    // As with the button mode, the specific signal ignores emitSignal.
    Q_EMIT lockOutCheckBoxStateChanged(on);
    announce(emitSignal);
}

// sceneCheckBoxStateChanged is emitted only on an actual change, with the index passed in.
// configurationChanged follows whenever announceAlways and emitSignal are both true, even if the
// flag did not change.
void SystemConfiguration::setEnabledFlag(std::atomic<bool> &flag, int index, bool state, bool emitSignal, bool announceAlways)
{
    if (flag.load() != state) {
        flag.store(state);
        Q_EMIT sceneCheckBoxStateChanged(state, index);
    }
    if (announceAlways)
        announce(emitSignal);
}

void SystemConfiguration::setScene1CheckBoxState(bool state, bool emitSignal)
{
    // Every public enable setter passes announceAlways as true, so re-setting an unchanged box
    // still announces the configuration.
    setEnabledFlag(m_sceneEnabled[0], 0, state, emitSignal, true);
}

void SystemConfiguration::setScene2CheckBoxState(bool state, bool emitSignal)
{
    setEnabledFlag(m_sceneEnabled[1], 1, state, emitSignal, true);
}

void SystemConfiguration::setScene3CheckBoxState(bool state, bool emitSignal)
{
    setEnabledFlag(m_sceneEnabled[2], 2, state, emitSignal, true);
}

void SystemConfiguration::setScene4CheckBoxState(bool state, bool emitSignal)
{
    setEnabledFlag(m_sceneEnabled[3], 3, state, emitSignal, true);
}

void SystemConfiguration::setScene5CheckBoxState(bool state, bool emitSignal)
{
    setEnabledFlag(m_sceneEnabled[4], 4, state, emitSignal, true);
}

void SystemConfiguration::setScene6CheckBoxState(bool state, bool emitSignal)
{
    setEnabledFlag(m_sceneEnabled[5], 5, state, emitSignal, true);
}

void SystemConfiguration::setDownCheckBoxState(bool state, bool emitSignal)
{
    setEnabledFlag(m_downEnabled, kDownButtonIndex, state, emitSignal, true);
}

void SystemConfiguration::setUpCheckBoxState(bool state, bool emitSignal)
{
    setEnabledFlag(m_upEnabled, kUpButtonIndex, state, emitSignal, true);
}

void SystemConfiguration::setButtonEnabledState(int number, bool state, bool emitSignal)
{
    if (!inRange(number, 1, kSceneButtons)) {
        qCDebug(lcKeypad) << "in setButtonEnabledState: received bad buttonIndex from caller.";
        return;
    }
    // Button numbers count from 1: number 3 writes m_sceneEnabled[2] and signals index 2.
    setEnabledFlag(m_sceneEnabled[size_t(number - 1)], number - 1, state, emitSignal, true);
}

// Returns true only when a new in-range value was stored, so callers announce real changes only; a
// refused or equal value returns false.
bool SystemConfiguration::storeLevel(int &member, int value, const char *refusal)
{
    if (!inRange(value, kLevelMin, kLevelMax)) {
        refuse(refusal, value);
        return false;
    }
    if (value == member)
        return false;
    member = value;
    return true;
}

void SystemConfiguration::setBacklightBrightness(int value, bool emitSignal)
{
    if (storeLevel(m_backlightBrightness, value, "in setBacklightBrightness: received bad value:"))
        announce(emitSignal);
}

void SystemConfiguration::setBacklightOnThreshold(int value, bool emitSignal)
{
    if (storeLevel(m_backlightOnThreshold, value, " received bad value:"))
        announce(emitSignal);
}

void SystemConfiguration::setBacklightOffThreshold(int value, bool emitSignal)
{
    if (storeLevel(m_backlightOffThreshold, value, " received bad value:"))
        announce(emitSignal);
}

void SystemConfiguration::setNightLightEnabled(bool on, bool emitSignal)
{
    if (on == m_nightLightEnabled)
        return;
    m_nightLightEnabled = on;
    announce(emitSignal);
}

void SystemConfiguration::setNightLightBrightness(int value, bool emitSignal)
{
    if (storeLevel(m_nightLightBrightness, value, "setNightLightBrightness received bad value:"))
        announce(emitSignal);
}

void SystemConfiguration::setNightLightOnThreshold(int value, bool emitSignal)
{
    if (storeLevel(m_nightLightOnThreshold, value, "setNightLightOnThreshold received bad value:"))
        announce(emitSignal);
}

void SystemConfiguration::setNightLightOffThreshold(int value, bool emitSignal)
{
    if (storeLevel(m_nightLightOffThreshold, value, "setNightLightOffThreshold received bad value:"))
        announce(emitSignal);
}

void SystemConfiguration::setStartupButton(int button, bool emitSignal)
{
    // Out-of-range and unchanged buttons both return silently, without the debug log that other
    // setters write.
    if (!inRange(button, kStartupButtonMin, kStartupButtonMax) || button == m_startupButton)
        return;
    m_startupButton = button;
    announce(emitSignal);
}

// The keypad's start-up selector announces every change, whatever the flag says.
void SystemConfiguration::setStartupButtonIndex(int index, bool emitSignal)
{
    Q_UNUSED(emitSignal)
    if (!inRange(index, kStartupButtonMin - 1, kStartupButtonMax - 1) || index + 1 == m_startupButton)
        return;
    m_startupButton = index + 1;
    Q_EMIT configurationChanged();
}

void SystemConfiguration::setFixtureClass(int fixtureClass, bool emitSignal)
{
    // An out-of-range class is stored as 0 instead of being ignored, so from class 2,
    // setFixtureClass(-3) stores 0 and announces the change.
    const int stored = inRange(fixtureClass, 0, kFixtureClassMax) ? fixtureClass : 0;
    if (stored == m_fixtureClass)
        return;
    m_fixtureClass = stored;
    announce(emitSignal);
}

void SystemConfiguration::setActiveSceneIndex(int number)
{
    // Takes a 1-based button number and stores it 0-based. Numbers outside the scene buttons leave
    // the index unchanged, and no signal is emitted either way.
    if (inRange(number, 1, kSceneButtons))
        m_activeSceneIndex = number - 1;
}

void SystemConfiguration::handleDiscovering()
{
    // Every enable flag is set to true with announcing off. Only boxes that were cleared emit
    // sceneCheckBoxStateChanged, and configurationChanged never follows.
    for (int i = 0; i < kSceneButtons; ++i)
        setEnabledFlag(m_sceneEnabled[size_t(i)], i, true, false, false);
    setEnabledFlag(m_downEnabled, kDownButtonIndex, true, false, false);
    setEnabledFlag(m_upEnabled, kUpButtonIndex, true, false, false);
}

bool SystemConfiguration::isSceneEnabled(int index) const
{
    // Indexes are 0-based here, unlike setButtonEnabledState. Out-of-range queries answer false
    // and log the 1-based number.
    if (!inRange(index, 0, kSceneButtons - 1)) {
        qCDebug(lcKeypad).nospace().noquote() << "warning: system config asked if scene " << index + 1 << " is enabled.";
        return false;
    }
    return m_sceneEnabled[size_t(index)].load();
}

QJsonObject SystemConfiguration::ifconfigJson(bool includeIp) const
{
    QJsonObject object;
    // The ip member is left out entirely when includeIp is false.
    if (includeIp)
        object.insert(QStringLiteral("ip"), m_ipAddress);
    object.insert(QStringLiteral("id_string"), m_name);
    object.insert(QStringLiteral("universe"), m_universe);
    object.insert(QStringLiteral("vyrex_version"), m_vyrexMode);
    object.insert(QStringLiteral("num_ports"), m_numberOfPorts);
    object.insert(QStringLiteral("num_lights"), m_lightsPerPort);
    object.insert(QStringLiteral("ui_mode"), m_buttonMode);
    object.insert(QStringLiteral("tonalock_profile"), m_fixtureClass);
    object.insert(QStringLiteral("lock_out"), m_lockOut);
    object.insert(QStringLiteral("dmx_unicast"), m_dmxUnicast);
    // dmx_unicast_ip is written only while unicast is on; text that is no IPv4 address is written
    // as 0.
    if (m_dmxUnicast) {
        const qint32 number = unicastAddressNumber(m_dmxUnicastIpAddress);
        qCDebug(lcKeypad).nospace() << "Saving Unicast address as: " << number;
        object.insert(QStringLiteral("dmx_unicast_ip"), number);
    }
    return object;
}

QStringList SystemConfiguration::ifconfigJsonText(bool includeIp) const
{
    return {QString::fromUtf8(QJsonDocument(ifconfigJson(includeIp)).toJson(QJsonDocument::Compact))};
}

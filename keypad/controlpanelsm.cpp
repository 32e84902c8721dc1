/*
 * Turns keypad button presses and releases into scene activations and brightness ramps according
 * to the current button mode. instance() builds the object, moves it to a new thread and runs
 * initialize() when that thread starts. From then on the public slots re-queue themselves onto
 * that thread through handOver() when they are called from elsewhere. Each handler takes the
 * recursive lock, updates the mode, scene and flag fields, and emits activateScene or
 * forceButtonChecked. A held button runs m_dimTimer, whose timeout slot for the mode calls
 * rampStep() with the lock released; the timer is created in initialize(), so no handler acts
 * before it runs.
 */
#include "controlpanelsm.h"

#include "keypadconstants.h"
#include "systemconfiguration.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

using namespace KeypadConstants;

namespace {
// These are the values of SystemConfiguration's button mode, as listed in the header.
constexpr int kFourShowsMode = 2;
constexpr int kSixShowsMode = 3;
constexpr int kSingleSceneMode = 1;

// Valid scene indices run from 0 to kSceneButtons - 1; other values are dropped before any
// hand-over.
bool isButton(int button) { return button >= 0 && button < kSceneButtons; }
bool isDimButton(int button) { return button == kDownButtonIndex || button == kUpButtonIndex; }
} // namespace

ControlPanelSM *ControlPanelSM::instance()
{
    // The lambda runs only once. Finishing the object quits its thread, and both the object and
    // the thread are then deleted through deleteLater.
    static ControlPanelSM *const machine = [] {
        auto *thread = new QThread;
        auto *object = new ControlPanelSM;
        object->moveToThread(thread);
        connect(thread, &QThread::started, object, &ControlPanelSM::initialize);
        connect(object, &ControlPanelSM::finished, thread, &QThread::quit);
        connect(object, &ControlPanelSM::finished, object, &QObject::deleteLater);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start(QThread::InheritPriority);
        return object;
    }();
    return machine;
}

ControlPanelSM::ControlPanelSM() = default;

// Emitting finished here quits the worker thread and frees it.
ControlPanelSM::~ControlPanelSM() { Q_EMIT finished(); }

bool ControlPanelSM::handOver(const char *slot, int argument)
{
    // On the owning thread already, the caller goes on and does the work itself.
    if (QThread::currentThread() == thread())
        return false;
    QMetaObject::invokeMethod(this, slot, Qt::QueuedConnection, Q_ARG(int, argument));
    return true;
}

void ControlPanelSM::initialize()
{
    // When called from another thread, the call is re-posted, so the timer is created on the
    // object's thread and owned there.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, "initialize", Qt::QueuedConnection);
        return;
    }
    std::unique_lock locker(m_lock);
    // A second call, such as a queued re-post, does nothing.
    if (m_initialized)
        return;
    m_dimTimer = new QTimer(this);
    m_dimTimer->setTimerType(Qt::PreciseTimer);
    // Publishes the new timer's default interval of 0 to rampIntervalMs(), which read -1 until
    // now.
    setRampInterval(m_dimTimer->interval());
    m_initialized = true;
    connect(SystemConfiguration::instance(), &SystemConfiguration::buttonModeChanged, this,
            &ControlPanelSM::handleButtonModeChanged);
}

void ControlPanelSM::setRampInterval(int intervalMs)
{
    m_dimTimer->setInterval(intervalMs);
    m_rampInterval.store(intervalMs);
}

void ControlPanelSM::startRamp(int intervalMs)
{
    setRampInterval(intervalMs);
    m_dimTimer->start();
}

void ControlPanelSM::stopRamp() { m_dimTimer->stop(); }

void ControlPanelSM::handleButtonModeChanged(int mode)
{
    if (handOver("handleButtonModeChanged", mode))
        return;
    std::unique_lock locker(m_lock);
    if (!m_initialized)
        return;
    const int previousScene = m_activeScene;
    m_buttonHeld = false;
    m_dimUp = false;
    m_sceneJustSelected = true;
    stopRamp();
    // Drops the timeout connection of the previous mode, so in mode 1 or an unknown mode the timer
    // drives nothing.
    m_dimTimer->disconnect(this);

    // An active scene outside 0..kSceneButtons-1, such as the initial -1, becomes 0.
    m_activeScene = isButton(previousScene) ? previousScene : 0;
    m_buttonMode = mode;
    if (mode == kFourShowsMode) {
        // In four-shows mode the dim buttons are not scenes, so an active scene on one of them
        // falls back to 0.
        if (isDimButton(m_activeScene))
            m_activeScene = 0;
        m_dimTimer->setSingleShot(false);
        connect(m_dimTimer, &QTimer::timeout, this, &ControlPanelSM::fourShowsDim);
    } else if (mode == kSixShowsMode) {
        m_dimTimer->setSingleShot(false);
        connect(m_dimTimer, &QTimer::timeout, this, &ControlPanelSM::sixShowsDim);
    }
    const int scene = m_activeScene;
    Q_EMIT buttonModeChanged(mode);
    // The kept scene is activated again so listeners pick it up under the new mode.
    Q_EMIT activateScene(scene);
}

void ControlPanelSM::handleScenePressed(int button)
{
    if (!isButton(button) || handOver("handleScenePressed", button))
        return;
    std::unique_lock locker(m_lock);
    if (!m_initialized)
        return;
    switch (m_buttonMode) {
    case kSingleSceneMode:
        m_activeScene = button;
        break;
    case kFourShowsMode:
        pressInFourShows(button);
        break;
    case kSixShowsMode:
        pressInSixShows(button);
        break;
    default:
        break;
    }
}

void ControlPanelSM::pressInFourShows(int button)
{
    if (isDimButton(button)) {
        m_buttonHeld = true;
        m_dimUp = button == kUpButtonIndex;
        // An interval of 0 makes the first step fire on the next event-loop pass. fourShowsDim()
        // then stretches the interval, which with the header's values gives steps at 0, 500, 625
        // and 750 ms.
        startRamp(0);   // the first step follows at once
        return;
    }
    stopRamp();
    m_buttonHeld = false;
    // The scene is only recorded here; activateScene is emitted on release.
    m_activeScene = button;
}

void ControlPanelSM::pressInSixShows(int button)
{
    m_buttonHeld = true;
    // The timer fires only if the button is still held after the first-step delay, because a
    // release before then stops it.
    startRamp(kRampFirstStepMs);
    if (button == m_activeScene) {
        m_sceneJustSelected = false;
        // Pressing the lit scene again flips the direction of the next ramp.
        m_dimUp = !m_dimUp;
        Q_EMIT forceButtonChecked(button);
        return;
    }
    m_activeScene = button;
    m_dimUp = false;   // the first hold of a newly selected scene dims down
    m_sceneJustSelected = true;
    Q_EMIT activateScene(button);
}

void ControlPanelSM::handleSceneReleased(int button)
{
    if (!isButton(button) || handOver("handleSceneReleased", button))
        return;
    std::unique_lock locker(m_lock);
    if (!m_initialized)
        return;
    switch (m_buttonMode) {
    case kSingleSceneMode:
        m_activeScene = button;
        Q_EMIT activateScene(button);
        break;
    case kFourShowsMode:
        if (isDimButton(button)) {
            m_buttonHeld = false;
            stopRamp();
        } else {
            m_activeScene = button;
            Q_EMIT activateScene(button);
        }
        break;
    case kSixShowsMode:
        releaseInSixShows(button);
        break;
    default:
        break;
    }
}

void ControlPanelSM::releaseInSixShows(int button)
{
    m_buttonHeld = false;
    m_activeScene = button;
    stopRamp();
    // The interval leaves kRampFirstStepMs only once sixShowsDim() has run, which tells a hold
    // that ramped apart from a short press. For example, a new scene pressed and released after
    // 200 ms keeps the first-step interval but has m_sceneJustSelected set, so it only gets
    // forceButtonChecked; a second short press on that scene then emits activateScene.
    const bool rampRan = m_dimTimer->interval() != kRampFirstStepMs;
    if (rampRan || m_sceneJustSelected)
        Q_EMIT forceButtonChecked(button);
    else
        Q_EMIT activateScene(button);   // a short press on the lit scene: off, or on again
}

void ControlPanelSM::fourShowsDim()
{
    std::unique_lock locker(m_lock);
    // A timeout already queued when the button was released finds m_buttonHeld false and takes no
    // step.
    if (!m_initialized || !m_buttonHeld)
        return;
    if (m_dimTimer->interval() == 0)
        setRampInterval(kRampFirstStepMs);
    else if (m_dimTimer->interval() != kRampRepeatMs)
        setRampInterval(kRampRepeatMs);
    const bool up = m_dimUp;
    // The lock must not be held while the settings object changes the brightness; see rampStep().
    locker.unlock();
    rampStep(up);
}

void ControlPanelSM::sixShowsDim()
{
    std::unique_lock locker(m_lock);
    if (!m_initialized)
        return;
    // Six-shows steps do not check m_buttonHeld, because a release stops the timer instead.
    m_buttonHeld = true;
    if (m_dimTimer->interval() != kRampRepeatMs)
        setRampInterval(kRampRepeatMs);
    const bool up = m_dimUp;
    locker.unlock();
    rampStep(up);
}

// Called without the lock: the settings object runs the change on its own
// thread while this one waits, and that thread may be reading our state.
void ControlPanelSM::rampStep(bool up)
{
    SystemConfiguration *settings = SystemConfiguration::instance();
    const int brightness = settings->brightness();
    // The step is clamped at the limits: with the header's step of 5 and range 5..255, 8 going
    // down gives 5 and 253 going up gives 255.
    const int next = up ? qMin(brightness + kRampStep, kBrightnessMax) : qMax(brightness - kRampStep, kBrightnessMin);
    settings->setBrightness(next, true, true);
}

void ControlPanelSM::handleSceneRestored(int index)
{
    // This runs on the caller's thread without the lock and reads only the settings.
    SystemConfiguration *settings = SystemConfiguration::instance();
    int other = -1;
    // Picks the first enabled scene other than index among 0..kDownButtonIndex, or -1 when there
    // is none.
    for (int i = 0; i < kDownButtonIndex + 1; ++i) {
        if (i != index && settings->isSceneEnabled(i)) {
            other = i;
            break;
        }
    }
    // Activating another scene first means listeners see a change even when index was already
    // active; index is then activated again.
    Q_EMIT activateScene(other);
    Q_EMIT activateScene(index);
}

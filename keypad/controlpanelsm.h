#pragma once

#include <QObject>

#include <atomic>
#include <mutex>

class QTimer;

// The behaviour of the keypad's six buttons for the on-screen control panel,
// by button mode:
//   1  six scene buttons; a scene is selected on release.
//   2  four scene buttons (0..3) selected on release; holding button 4 dims
//      down and button 5 up, with ramp steps at 0, 500, 625, 750 ms ... after
//      the press.
//   3  six scene buttons selected on press; holding any button ramps the
//      brightness with steps at 500, 625, 750 ms ...; a short press on the
//      lit scene reverses the next ramp's direction (and, on release, asks
//      the keypad to switch the scene off or on).
// A ramp step moves the keypad brightness by 5 within 5..255 through
// SystemConfiguration::setBrightness.
//
// The object lives on a thread of its own (instance()); its slots run there.
// A recursive lock guards the mode, the active scene and the flags, so the
// getters may be called from any thread.
class ControlPanelSM : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ControlPanelSM)

public:
    // The process-wide state machine, started on its own thread on first use.
    static ControlPanelSM *instance();

    ControlPanelSM();
    ~ControlPanelSM() override;

    bool isInitialized() const { return locked(m_initialized); }
    int buttonMode() const { return locked(m_buttonMode); }
    int activeScene() const { return locked(m_activeScene); }
    bool buttonHeld() const { return locked(m_buttonHeld); }
    bool dimUp() const { return locked(m_dimUp); }
    bool sceneJustSelected() const { return locked(m_sceneJustSelected); }
    // Interval of the ramp timer as last set (-1 before initialize()).
    int rampIntervalMs() const { return m_rampInterval.load(); }

public Q_SLOTS:
    void initialize();
    void handleButtonModeChanged(int mode);
    void handleScenePressed(int button);
    void handleSceneReleased(int button);
    void handleSceneRestored(int index);
    void fourShowsDim();
    void sixShowsDim();

Q_SIGNALS:
    void activateScene(int index);
    void forceButtonChecked(int index);
    void buttonModeChanged(int mode);
    void finished();

private:
    // A member read under the lock, for the getters.
    template <typename T>
    T locked(const T &member) const
    {
        std::lock_guard locker(m_lock);
        return member;
    }

    // Queues a call of the named slot on the object's thread when called
    // from another one; true when it was handed over.
    bool handOver(const char *slot, int argument);

    void pressInFourShows(int button);
    void pressInSixShows(int button);
    void releaseInSixShows(int button);
    void startRamp(int intervalMs);
    void stopRamp();
    void setRampInterval(int intervalMs);
    void rampStep(bool up);

    // A standard mutex, so that ThreadSanitizer sees the locking too.
    mutable std::recursive_mutex m_lock;
    QTimer *m_dimTimer = nullptr;
    bool m_initialized = false;
    int m_buttonMode = -1;
    int m_activeScene = -1;
    bool m_buttonHeld = false;
    bool m_dimUp = false;
    bool m_sceneJustSelected = true;
    std::atomic<int> m_rampInterval{-1};
};

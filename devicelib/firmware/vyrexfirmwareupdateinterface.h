#pragma once

#include "clockedobject.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class DeviceClock;
class DeviceDictionary;
class DeviceTransport;
class VyrexReadInterface;

// Base of every firmware-update engine. A caller creates one engine per run in
// the thread that will run it, connects the three signals, calls one start
// operation once, may abort, waits for signalFirmwareUpdateComplete and then
// deletes the engine. Progress goes out as status lines of the form
// "Status: <status>, State: <state>, Details - <details>"; the run ends with
// exactly one completion, emitted after the engine's summary. The engines
// share the three services they work over (none owned) and one clock for
// every wait. A long pause never blocks the engine's thread: the next step
// follows from the event loop, so an abort and a caller's watchdog keep
// running, and before the pause the engine says how long it will be quiet.
class VyrexFirmwareUpdateInterface : public QObject, protected ClockedObject
{
    Q_OBJECT
    Q_DISABLE_COPY(VyrexFirmwareUpdateInterface)

public:
    enum FirmwareUpdateState {
        FIRMWARE_UPDATE_STARTED = 0,
        FIRMWARE_UPDATE_FINISHED = 1,
    };
    Q_ENUM(FirmwareUpdateState)

    VyrexFirmwareUpdateInterface();
    ~VyrexFirmwareUpdateInterface() override;

    // Registers FirmwareUpdateState (and the device-list type of the third
    // start operation) with the meta-type system so that connections by text
    // signature and queued delivery across threads work. Every engine runs it
    // through this constructor; calling it again is harmless.
    static void registerMetaTypes();

    // How a status line joins its details to its state: " - " in most
    // lines; ": " and " -" in the lines some steps have always written, kept
    // because callers and logs read them as they are.
    enum class DetailsMark { Dash, Colon, DashUnspaced };

    // "Status: <status>, State: <state>, Details - <details>" (or with the
    // other marks: "Details: <details>", "Details -<details>").
    static QString statusLine(const QString &status, const QString &state, const QString &details,
                              DetailsMark mark = DetailsMark::Dash);

    // The success value of a run: true only when there was at least one
    // target and every target was updated and verified.
    static bool isFullSuccess(int targetCount, int verifiedCount);

    // True once the completion of this engine's run has been emitted.
    bool hasCompleted() const { return m_completed.load(); }

    // The clock of every wait (none owned); the process-wide clock unless
    // set. Set before the start.
    using ClockedObject::clock;
    using ClockedObject::setClock;

public Q_SLOTS:
    virtual void startFirmwareUpdate(const QString &address, bool discoverTargets, const QString &fileName) = 0;
    virtual void startFirmwareUpdate(const QString &address, const QStringList &serialNumbers,
                                     const QString &productCode, const QString &fileName) = 0;
    virtual void startFirmwareUpdate(const QList<QPair<QString, QString>> &devices, const QString &fileName) = 0;
    virtual void abortFirmwareUpdate() = 0;

Q_SIGNALS:
    void signalFirmwareUpdateStatus(const QString &currentStatus);
    // A connection to the form without arguments receives every completion,
    // whatever value was emitted.
    void signalFirmwareUpdateComplete(bool success = true);
    void signalUpdateFirmwareState(VyrexFirmwareUpdateInterface::FirmwareUpdateState state,
                                   const QStringList &serialNumbers);
    // The engine is about to pause for `milliseconds` (the time that will
    // really pass) without a status line; a caller that watches for silence
    // allows for it.
    void signalQuietFor(int milliseconds);

protected:
    // An engine over the given services (tests use their own); none owned.
    VyrexFirmwareUpdateInterface(VyrexReadInterface *readInterface, DeviceTransport *transport,
                                 DeviceDictionary *deviceDictionary);

    // Gives the engine a real clock of its own at this time scale (1.0: the
    // real schedule; a scale that is not positive means the real schedule).
    // Engines that offer a time scale make this public and say which waits
    // it covers.
    using ClockedObject::setTimeScale;

    // `milliseconds` as the engine's clock runs them, rounded, never below
    // zero (for the engine's own timers).
    int scaled(int milliseconds) const;

    // Ends the current step with a pause: says how long the engine will be
    // quiet and runs `next` from the event loop when `milliseconds` of the
    // schedule have passed. Replies, aborts and timers are handled
    // meanwhile; a later pause or cancelPause() drops a pending `next`, and
    // nothing runs after the completion.
    void pauseThen(int milliseconds, std::function<void()> next);
    void cancelPause();
    bool isPausing() const { return m_pausing; }

    // Emits one status line in the common form; `state` is the name the
    // engine's table of states gives the step (see StateNames).
    void emitStatus(const QString &status, const QString &state, const QString &details,
                    DetailsMark mark = DetailsMark::Dash);

    // Emits one line as it stands (the summaries and lines outside the
    // common form). Every status line of an engine goes through here; an
    // engine that keeps its last line or logs it overrides this and calls
    // the base.
    virtual void emitLine(const QString &line);

    // Ends the run: emits signalFirmwareUpdateComplete(success) the first
    // time it is called and does nothing afterwards (late replies, an abort
    // after the summary, a second failure path). Returns whether it emitted.
    // Engines call it after their summary lines, as the last thing of a run,
    // because the caller may delete the engine from the completion signal.
    bool completeRun(bool success);

    // completeRun(isFullSuccess(targetCount, verifiedCount)).
    bool completeRun(int targetCount, int verifiedCount);

    VyrexReadInterface *readInterface = nullptr;
    // Every datagram the engine sends itself, and the replies it hears.
    DeviceTransport *transport = nullptr;
    DeviceDictionary *deviceDictionary = nullptr;

private:
    std::atomic_bool m_completed {false};
    quint64 m_pauseGeneration = 0;
    bool m_pausing = false;
};

#pragma once

#include "zvcommandabstract.h"

#include "devicedictionary.h"

#include <functional>
#include <memory>

class VyrexFirmwareUpdateInterface;

// "firmware-update": updates the firmware of the device(s) -s behind the
// address -i from the image file -f.
//
// The option check picks one update engine by the device type of the first
// serial number (the others go to the engine as they are) and creates it on
// the command's worker thread. Execute starts the engine with the whole
// serial list in one call and relays each of its status lines to the log.
// The command ends when the engine reports completion; it succeeds only when
// the engine reports every device updated and verified. An engine that stays
// silent ends the command as failed: 10 s after the start, 15 s after the
// last status line (each line restarts the wait) or after the end of a pause
// the engine announced.
//
// Without -s there is no device type to choose an engine by, and the TFTP
// engine cannot update a device whose serial it does not know, so the
// command is refused with "Unsupported type." (the help lists -s as
// mandatory).
class ZvCommandFirmwareUpdate : public ZvCommandAbstract
{
    Q_OBJECT

public:
    static constexpr int kStartInterval = 10000;
    static constexpr int kStatusInterval = 15000;

    // Makes the engine for a device type; tests put a fake engine here.
    using EngineFactory = std::function<std::unique_ptr<VyrexFirmwareUpdateInterface>(DeviceDictionary::DeviceType)>;

    ZvCommandFirmwareUpdate();
    ~ZvCommandFirmwareUpdate() override;

    bool checkOptions() override;
    bool execute() override;
    void disconnectSignals() override;
    void end() override;

    // Test seams: set before checkOptions() and execute().
    void setEngineFactory(EngineFactory factory) { m_engineFactory = std::move(factory); }
    void setIntervals(int startIntervalMs, int statusIntervalMs);

    VyrexFirmwareUpdateInterface *engine() const { return m_engine.get(); }

private Q_SLOTS:
    void handleFirmwareUpdateStatus(const QString &message);
    void handleFirmwareUpdateEnd(bool success);
    void handleFirmwareUpdateQuiet(int milliseconds);

private:
    std::unique_ptr<VyrexFirmwareUpdateInterface> createEngine(DeviceDictionary::DeviceType type) const;

    EngineFactory m_engineFactory;
    std::unique_ptr<VyrexFirmwareUpdateInterface> m_engine;
    QMetaObject::Connection m_statusConnection;
    QMetaObject::Connection m_completeConnection;
    QMetaObject::Connection m_quietConnection;
    int m_startInterval = kStartInterval;
    int m_statusInterval = kStatusInterval;
    bool m_ended = false;
};

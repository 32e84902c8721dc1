/*
 * Implements the base every engine shares: type registration in both constructors, the status-line
 * format and its emission, pauses that resume from the clock's single shot, and the one completion
 * of a run. pauseThen and cancelPause share a generation counter. Each new pause or cancel raises
 * it, so a pending callback whose captured generation no longer matches does nothing. A callback
 * that fires after the completion does nothing either. completeRun cancels any pending pause
 * before it emits, so no paused step resumes after the completion signal.
 */
#include "vyrexfirmwareupdateinterface.h"

#include "deviceclock.h"

#include <QMetaType>
#include <QtGlobal>


namespace {

constexpr char kStateTypeName[] = "VyrexFirmwareUpdateInterface::FirmwareUpdateState";
constexpr char kDeviceListTypeName[] = "QList<QPair<QString,QString>>";

} // namespace

VyrexFirmwareUpdateInterface::VyrexFirmwareUpdateInterface()
{
    registerMetaTypes();
}

VyrexFirmwareUpdateInterface::VyrexFirmwareUpdateInterface(VyrexReadInterface *readInterface,
                                                           DeviceTransport *transport,
                                                           DeviceDictionary *deviceDictionary)
    : readInterface(readInterface), transport(transport), deviceDictionary(deviceDictionary)
{
    registerMetaTypes();
}

VyrexFirmwareUpdateInterface::~VyrexFirmwareUpdateInterface() = default;

int VyrexFirmwareUpdateInterface::scaled(int milliseconds) const
{
    return clock()->scaled(milliseconds);
}

void VyrexFirmwareUpdateInterface::pauseThen(int milliseconds, std::function<void()> next)
{
    // A new pause replaces the one pending: with generation 3 pending, this call makes it 4, and
    // the callback that captured 3 returns without running its `next`.
    const quint64 generation = ++m_pauseGeneration;
    m_pausing = true;
    // The announced quiet time is the scaled one, the time that will really pass. The single shot
    // is handed the schedule's milliseconds as given.
    Q_EMIT signalQuietFor(scaled(milliseconds));
    clock()->singleShot(milliseconds, this, [this, generation, next = std::move(next)] {
        if (generation != m_pauseGeneration || hasCompleted())
            return;
        m_pausing = false;
        next();
    });
}

void VyrexFirmwareUpdateInterface::cancelPause()
{
    ++m_pauseGeneration;
    m_pausing = false;
}

void VyrexFirmwareUpdateInterface::registerMetaTypes()
{
    // The enumeration's own meta-type already carries the qualified name;
    // registering under that name as well makes it an alias should the two
    // ever differ.
    qRegisterMetaType<FirmwareUpdateState>(kStateTypeName);
    qRegisterMetaType<QList<QPair<QString, QString>>>(kDeviceListTypeName);
}

QString VyrexFirmwareUpdateInterface::statusLine(const QString &status, const QString &state,
                                                 const QString &details, DetailsMark mark)
{
    QString mid;
    switch (mark) {
    case DetailsMark::Dash:
        mid = QStringLiteral(", Details - ");
        break;
    case DetailsMark::Colon:
        mid = QStringLiteral(", Details: ");
        break;
    case DetailsMark::DashUnspaced:
        mid = QStringLiteral(", Details -");
        break;
    }
    return QStringLiteral("Status: ") + status + QStringLiteral(", State: ") + state + mid + details;
}

bool VyrexFirmwareUpdateInterface::isFullSuccess(int targetCount, int verifiedCount)
{
    // Zero targets is never a full success: with 0 targets and 0 verified, the first test already
    // fails.
    return targetCount > 0 && verifiedCount == targetCount;
}

void VyrexFirmwareUpdateInterface::emitStatus(const QString &status, const QString &state,
                                              const QString &details, DetailsMark mark)
{
    emitLine(statusLine(status, state, details, mark));
}

void VyrexFirmwareUpdateInterface::emitLine(const QString &line)
{
    Q_EMIT signalFirmwareUpdateStatus(line);
}

bool VyrexFirmwareUpdateInterface::completeRun(bool success)
{
    cancelPause();
    // exchange returns the previous flag, so only the first call sees false and emits; every later
    // call returns false with no signal.
    if (m_completed.exchange(true))
        return false;
    Q_EMIT signalFirmwareUpdateComplete(success);
    return true;
}

bool VyrexFirmwareUpdateInterface::completeRun(int targetCount, int verifiedCount)
{
    return completeRun(isFullSuccess(targetCount, verifiedCount));
}

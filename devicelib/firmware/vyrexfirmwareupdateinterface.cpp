#include "vyrexfirmwareupdateinterface.h"

#include <QMetaType>
#include <QtGlobal>

#include <cmath>

namespace {

constexpr char kStateTypeName[] = "VyrexFirmwareUpdateInterface::FirmwareUpdateState";
constexpr char kDeviceListTypeName[] = "QList<QPair<QString,QString>>";

} // namespace

VyrexFirmwareUpdateInterface::VyrexFirmwareUpdateInterface()
{
    registerMetaTypes();
}

VyrexFirmwareUpdateInterface::VyrexFirmwareUpdateInterface(VyrexReadInterface *readInterface,
                                                           NetworkManager *networkManager,
                                                           DeviceDictionary *deviceDictionary)
    : readInterface(readInterface), networkManager(networkManager), deviceDictionary(deviceDictionary)
{
    registerMetaTypes();
}

VyrexFirmwareUpdateInterface::~VyrexFirmwareUpdateInterface() = default;

void VyrexFirmwareUpdateInterface::setTimeScale(double scale)
{
    timeScale = scale > 0.0 ? scale : 1.0;
}

int VyrexFirmwareUpdateInterface::scaled(int milliseconds) const
{
    return qMax(0, int(std::lround(milliseconds * timeScale)));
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
                                                 const QString &details)
{
    return QStringLiteral("Status: %1, State: %2, Details - %3").arg(status, state, details);
}

bool VyrexFirmwareUpdateInterface::isFullSuccess(int targetCount, int verifiedCount)
{
    return targetCount > 0 && verifiedCount == targetCount;
}

void VyrexFirmwareUpdateInterface::emitStatus(const QString &status, const QString &state,
                                              const QString &details)
{
    Q_EMIT signalFirmwareUpdateStatus(statusLine(status, state, details));
}

bool VyrexFirmwareUpdateInterface::completeRun(bool success)
{
    if (m_completed.exchange(true))
        return false;
    Q_EMIT signalFirmwareUpdateComplete(success);
    return true;
}

bool VyrexFirmwareUpdateInterface::completeRun(int targetCount, int verifiedCount)
{
    return completeRun(isFullSuccess(targetCount, verifiedCount));
}

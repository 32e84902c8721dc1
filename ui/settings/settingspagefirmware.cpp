// Starting a firmware update of the selection from the settings page.
#include "settingspage.h"

#include "datasupply.h"
#include "firmwareupdatedialog.h"
#include "light.h"
#include "mapmodel.h"
#include "prompter.h"
#include "usersettings.h"
#include "vyrexidentifier.h"

namespace {

const QString kDeviceInfo = QStringLiteral("Device Info");
const QStringList kFirmwareSuffixes = {QStringLiteral(".uu"), QStringLiteral(".hex"), QStringLiteral(".bin")};

} // namespace

bool SettingsPage::isFirmwareFileName(const QString &fileName) const
{
    for (const QString &suffix : kFirmwareSuffixes) {
        if (fileName.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void SettingsPage::handleUpdateFirmwareButtonClicked()
{
    const QString folder = UserSettings().getDefaultFolder();
    const QString fileName = Prompter::current()->openFileName(this, kFirmwareCaption, folder, QString());
    if (fileName.isEmpty())
        return;
    if (!isFirmwareFileName(fileName)) {
        Prompt::critical(this, kFirmwareFailedTitle, kFirmwareWrongType);
        return;
    }
    const QList<DataSupply *> supplies = orderedSupplies();
    if (!supplies.isEmpty()) {
        watchFirmwareDialog(new FirmwareUpdateDialog(supplies, fileName, this));
        return;
    }
    if (!orderedLights().isEmpty())
        startLightFirmwareUpdate(fileName);
}

// All fixtures of one update go through one supply with one image: a
// selection behind several supplies, or of several device types, would
// leave all but the first unchanged while reporting them done, so it is
// refused with a message.
void SettingsPage::startLightFirmwareUpdate(const QString &fileName)
{
    const QList<Light *> lights = orderedLights();
    QSet<quint64> supplyUids;
    QSet<QString> deviceInfos;
    QStringList serials;
    for (const Light *light : lights) {
        supplyUids.insert(light->getDataSupplyUid());
        deviceInfos.insert(light->getProperty(kDeviceInfo));
        serials.append(light->getSerialNumberText());
    }
    if (supplyUids.size() > 1) {
        Prompt::critical(this, kFirmwareFailedTitle, kFirmwareSeveralSupplies);
        return;
    }
    if (deviceInfos.size() > 1) {
        Prompt::critical(this, kFirmwareFailedTitle, kFirmwareSeveralModels);
        return;
    }
    const DataSupply *supply = supplyOf(lights.first());
    if (!supply) {
        Prompt::critical(this, kFirmwareFailedTitle, kFirmwareNoSupply);
        return;
    }
    watchFirmwareDialog(new FirmwareUpdateDialog(supply->getIpAddress(), serials, fileName,
                                                 lights.first()->getProperty(kDeviceInfo), this));
}

// The devices the dialog was started for are the ones it may mark: the
// selection can change while it runs.
void SettingsPage::watchFirmwareDialog(FirmwareUpdateDialog *dialog)
{
    const QList<quint64> supplyUids = m_selectedSupplyUids;
    const QList<quint64> lightUids = m_selectedLightUids;
    connect(dialog, &QDialog::accepted, this, [this, dialog, supplyUids, lightUids] {
        markUpdatedDevices(dialog, supplyUids, lightUids);
    });
}

// Marks the devices the dialog reports as updated; a supply's row is found
// by its uid, looked up from its serial. Devices whose update did not finish
// keep their state.
void SettingsPage::handleFirmwareUpdateFinished()
{
    markUpdatedDevices(qobject_cast<FirmwareUpdateDialog *>(sender()), m_selectedSupplyUids, m_selectedLightUids);
}

void SettingsPage::markUpdatedDevices(const FirmwareUpdateDialog *dialog, const QList<quint64> &supplyUids,
                                      const QList<quint64> &lightUids)
{
    if (!dialog || !m_mapModel)
        return;
    const QStringList updated = dialog->updatedSerialNumbers();
    const auto isUpdated = [&updated](const QString &serial) {
        for (const QString &done : updated) {
            if (isSameSerialNumber(done, serial))
                return true;
        }
        return false;
    };
    for (quint64 uid : supplyUids) {
        const DataSupply *supply = m_mapModel->getDataSupply(uid);
        if (supply && isUpdated(supply->getSerialNumberText()))
            Q_EMIT signalUpdateDeviceState(supply->getUid(), kTaskEndedState);
    }
    for (quint64 uid : lightUids) {
        const Light *light = m_mapModel->getLight(uid);
        if (light && isUpdated(light->getSerialNumberText()))
            Q_EMIT signalUpdateDeviceState(light->getUid(), kTaskEndedState);
    }
}

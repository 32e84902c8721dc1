// Starting a firmware update of the selection from the settings page.
#include "settingspage.h"

#include "datasupply.h"
#include "firmwareupdatedialog.h"
#include "light.h"
#include "mapmodel.h"
#include "prompter.h"
#include "usersettings.h"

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

// The devices the dialog was started for are the ones it marks: the
// selection can change while it runs.
void SettingsPage::watchFirmwareDialog(FirmwareUpdateDialog *dialog)
{
    const QList<quint64> supplyUids = m_selectedSupplyUids;
    const QList<quint64> lightUids = m_selectedLightUids;
    connect(dialog, &QDialog::accepted, this,
            [this, supplyUids, lightUids] { markTaskEndedDevices(supplyUids, lightUids); });
}

void SettingsPage::handleFirmwareUpdateFinished()
{
    markTaskEndedDevices(m_selectedSupplyUids, m_selectedLightUids);
}

// Marks every device of the update as one whose task ended, also those whose
// update failed: the state tells that the task is over, not how it went (the
// dialog showed that per device). A supply's row is found by its uid.
void SettingsPage::markTaskEndedDevices(const QList<quint64> &supplyUids, const QList<quint64> &lightUids)
{
    if (!m_mapModel)
        return;
    for (quint64 uid : supplyUids) {
        if (const DataSupply *supply = m_mapModel->getDataSupply(uid))
            Q_EMIT signalUpdateDeviceState(supply->getUid(), kTaskEndedState);
    }
    for (quint64 uid : lightUids) {
        if (const Light *light = m_mapModel->getLight(uid))
            Q_EMIT signalUpdateDeviceState(light->getUid(), kTaskEndedState);
    }
}

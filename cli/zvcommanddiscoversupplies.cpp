/*
 * Discovers supplies and prints one "supply" record per accepted discovery reply, with the reply's
 * version string split into properties by versionProperties. m_requestedAddress holds the -i
 * address until any accepted reply clears it. If it is still set when end runs, that address is
 * printed OFFLINE and the command is marked failed.
 */
#include "zvcommanddiscoversupplies.h"

#include "vyrexreadinterface.h"

#include <QRegularExpression>

namespace {
const QString kTranslateOff = QStringLiteral("off");
constexpr int kManufacturerPart = 0;
constexpr int kTypePart = 1;
constexpr int kFirmwarePart = 2;
constexpr int kFirmwareBuildPart = 3;
} // namespace

QList<ZvDeviceProperty> versionProperties(const QString &versionString, const QString &translate)
{
    // "off" in any letter case turns translation off: the whole version string, with runs of
    // whitespace collapsed, becomes one property.
    if (translate.compare(kTranslateOff, Qt::CaseInsensitive) == 0)
        return {ZvDeviceProperty::adHoc(QStringLiteral("device-string"), versionString.simplified())};

    static const QRegularExpression lineBreaks(QStringLiteral("[\\t\\r\\n]+"));
    static const QRegularExpression separator(QStringLiteral(" *.: *"));
    QString text = versionString;
    // Tabs and line breaks become spaces before splitting, so a multi-line string splits like a
    // one-line one.
    text.replace(lineBreaks, QStringLiteral(" "));
    // For "A : B : 1.2 : 34" the parts are "A", "B", "1.2" and "34", giving manufacturer A, type B
    // and firmware-version "1.2 V34". Parts beyond the fourth are ignored, and fewer parts give
    // fewer properties; an empty string gives none.
    const QStringList parts = text.simplified().split(separator, Qt::SkipEmptyParts);

    QList<ZvDeviceProperty> properties;
    if (parts.size() > kManufacturerPart)
        properties.append(ZvDeviceProperty::adHoc(QStringLiteral("manufacturer"), parts.at(kManufacturerPart)));
    if (parts.size() > kTypePart)
        properties.append(ZvDeviceProperty::adHoc(QStringLiteral("type"), parts.at(kTypePart)));
    if (parts.size() > kFirmwarePart) {
        QString firmware = parts.at(kFirmwarePart);
        if (parts.size() > kFirmwareBuildPart)
            firmware += QStringLiteral(" V") + parts.at(kFirmwareBuildPart);
        properties.append(ZvDeviceProperty::adHoc(QStringLiteral("firmware-version"), firmware));
    }
    return properties;
}

bool ZvCommandDiscoverSupplies::checkOptions()
{
    return true;
}

bool ZvCommandDiscoverSupplies::execute()
{
    startExecuteTimer(kExecuteInterval);
    m_discoverConnection = connect(m_readInterface, &VyrexReadInterface::signalDiscoverReply, this,
                                   &ZvCommandDiscoverSupplies::handleDiscoverReply);
    m_requestedAddress = options().ipAddress;
    // A zero return from discover makes execute fail.
    return m_readInterface->discover(options().ipAddress, true) != 0;
}

void ZvCommandDiscoverSupplies::disconnectSignals()
{
    disconnect(m_discoverConnection);
}

void ZvCommandDiscoverSupplies::end()
{
    // There is nothing to report when no -i was given or when some supply answered.
    if (m_requestedAddress.isEmpty())
        return;
    ZvDeviceRecord record;
    record.address = m_requestedAddress;
    record.setOffline();
    publishRecord(record);
    markFailed();
}

// A reply for which isDizeduvDevice holds is dropped before it can restart the timer or clear the
// requested address.
void ZvCommandDiscoverSupplies::handleDiscoverReply(quint32 sequenceNumber, const QString &ipAddress,
                                                    const QString &serialNumber, const QString &macAddress,
                                                    const QString &vyrexVersion, const QString &universe,
                                                    const QString &versionString, const QString &idString)
{
    Q_UNUSED(sequenceNumber)
    if (isDizeduvDevice(versionString))
        return;
    restartExecuteTimer();
    // Any accepted reply clears it, so end then prints nothing.
    m_requestedAddress.clear();

    ZvDeviceRecord record;
    record.name = idString;
    record.address = ipAddress;
    record.serial = serialNumber;
    record.type = QStringLiteral("supply");
    record.properties = {ZvDeviceProperty::adHoc(QStringLiteral("mac"), macAddress),
                         ZvDeviceProperty::adHoc(QStringLiteral("vyrex-version"), vyrexVersion),
                         ZvDeviceProperty::adHoc(QStringLiteral("universe"), universe)};
    record.properties += versionProperties(versionString, options().translate);
    record.setOnline();
    publishRecord(record);
}

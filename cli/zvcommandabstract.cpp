/*
 * Gives every command the shared device and network objects and a restartable single-shot execute
 * timer, whose firing calls end() and then emits finished(). It also holds helpers that describe a
 * property first from the property map and then, for a known serial, from the device dictionary.
 * Each published record goes out twice: as text in the run's format through publish(), and as JSON
 * through publishRecordJson().
 */
#include "zvcommandabstract.h"

#include "clilog.h"
#include "devicedictionary.h"
#include "networkmanager.h"
#include "propertymapper.h"
#include "vyrexidentifier.h"
#include "vyrexlightdatainterface.h"
#include "vyrexreadinterface.h"
#include "vyrexwriteinterface.h"

#include <QDebug>
#include <QTimer>

ZvCommandAbstract::ZvCommandAbstract()
    : QObject(nullptr)
{
    // The default destructor never deletes these pointers, so the command does not own them.
    m_readInterface = VyrexReadInterface::instance();
    m_writeInterface = VyrexWriteInterface::instance();
    m_lightDataInterface = VyrexLightDataInterface::instance();
    m_networkManager = NetworkManager::instance();
    m_propertyMapper = PropertyMapper::instance();
    m_deviceDictionary = DeviceDictionary::instance();
}

ZvCommandAbstract::~ZvCommandAbstract() = default;

void ZvCommandAbstract::setOptions(const ZvCommandOptions &options)
{
    m_options = options;
    // A non-empty priority switches the port-out preamble on; an empty priority never switches it
    // off.
    if (!m_options.priority.isEmpty() && !m_readInterface->getPortOutPreamble())
        m_readInterface->setPortOutPreamble(true);
}

void ZvCommandAbstract::startExecuteTimer(int intervalMs)
{
    m_executeInterval = intervalMs;
    // The interval is stored first so that restartExecuteTimer() and executeInterval() use it.
    restartExecuteTimer();
}

void ZvCommandAbstract::restartExecuteTimer()
{
    // The old timer is deleted before a new one is built, so a timeout of the old timer can no
    // longer reach onExecuteTimer().
    stopExecuteTimer();
    m_executeTimer = new QTimer(this);
    m_executeTimer->setSingleShot(true);
    m_executeTimer->setInterval(m_executeInterval);
    connect(m_executeTimer, &QTimer::timeout, this, &ZvCommandAbstract::onExecuteTimer);
    m_executeTimer->start();
}

void ZvCommandAbstract::stopExecuteTimer()
{
    if (!m_executeTimer)
        return;
    m_executeTimer->stop();
    disconnect(m_executeTimer, &QTimer::timeout, this, &ZvCommandAbstract::onExecuteTimer);
    delete m_executeTimer;
    m_executeTimer = nullptr;
}

int ZvCommandAbstract::remainingExecuteTime() const
{
    // Gives -1 both when no timer exists and when the timer exists but is not active.
    return m_executeTimer && m_executeTimer->isActive() ? m_executeTimer->remainingTime() : -1;
}

void ZvCommandAbstract::onExecuteTimer()
{
    // end() runs before the timer is removed, and finished() comes last, so what end() prints is
    // already published when listeners react.
    end();
    stopExecuteTimer();
    Q_EMIT finished();
}

QString ZvCommandAbstract::deviceTypeName(const QString &serialText) const
{
    // A serial text that serialNumberFromString reads as 0 gives an empty name without asking the
    // dictionary.
    const quint64 serial = serialNumberFromString(serialText);
    if (serial == 0)
        return QString();
    // Three types count as fixtures and five as supplies; ETHERNET_FIXTURE counts as a supply. Any
    // other type gives an empty name.
    switch (m_deviceDictionary->getDeviceType(serial)) {
    case DeviceDictionary::FIXTURE:
    case DeviceDictionary::RDM_FIXTURE:
    case DeviceDictionary::WVK_DEVICE:
        return QStringLiteral("fixture");
    case DeviceDictionary::NVU:
    case DeviceDictionary::ETHERNET:
    case DeviceDictionary::ETHERNET_FIXTURE:
    case DeviceDictionary::RDM_NVU:
    case DeviceDictionary::KEYPAD:
        return QStringLiteral("supply");
    default:
        return QString();
    }
}

ZvDeviceProperty ZvCommandAbstract::buildProperty(const QString &serialText, const QString &propertyName,
                                                  const QString &value) const
{
    ZvDeviceProperty property;
    property.name = propertyName;
    property.value = value;
    // Map values are set first and device values override them; with serial 0 the property keeps
    // only what the map gave.
    applyPropertyMap(*m_propertyMapper, property);
    const quint64 serial = serialNumberFromString(serialText);
    if (serial != 0)
        applyDeviceDescription(*m_propertyMapper, *m_deviceDictionary, serial, TokenOrder::DeviceTokensFirst,
                               property);
    return property;
}

void ZvCommandAbstract::applyPropertyMap(const PropertyMapper &mapper, ZvDeviceProperty &property)
{
    const QString &name = property.name;
    property.description = mapper.getDescription(name);
    property.type = mapper.getValueKind(name);
    property.category = mapper.getCategory(name).join(QLatin1Char(','));
    property.access = mapper.getAccess(name);
    // The valid values are replaced, not merged, so nothing from an earlier fill remains.
    property.validValues.clear();
    const QHash<QString, QString> mapValues = mapper.getValues(name);
    for (auto it = mapValues.cbegin(); it != mapValues.cend(); ++it)
        property.validValues.insert(it.key(), it.value());
}

void ZvCommandAbstract::applyDeviceDescription(const PropertyMapper &mapper, const DeviceDictionary &dictionary,
                                               quint64 serial, TokenOrder order, ZvDeviceProperty &property)
{
    // The order of concatenation decides which list's names come first among the candidates given
    // to getTokenName. StaticValuesFirst reverses the DeviceTokensFirst order.
    const QStringList candidates = order == TokenOrder::DeviceTokensFirst
                                       ? dictionary.getTokenNames(serial) + dictionary.getAllVariantTokenNames(serial)
                                             + dictionary.getStaticValueNames(serial)
                                       : dictionary.getStaticValueNames(serial)
                                             + dictionary.getAllVariantTokenNames(serial)
                                             + dictionary.getTokenNames(serial);
    const QString token = mapper.getTokenName(property.name, candidates);
    const QStringList category = dictionary.getCategory(serial, token);
    // Dictionary values override the map only when present: an empty category or kind, a negative
    // access or an empty value table leaves the map's value.
    if (!category.isEmpty())
        property.category = category.join(QLatin1Char(','));
    const QString kind = dictionary.getValueKind(serial, token);
    if (!kind.isEmpty())
        property.type = kind;
    const qint32 access = dictionary.getAccess(serial, token);
    if (access >= 0)
        property.access = access;
    const QHash<QString, QString> deviceValues = dictionary.getValues(serial, token);
    if (!deviceValues.isEmpty()) {
        property.validValues.clear();
        for (auto it = deviceValues.cbegin(); it != deviceValues.cend(); ++it)
            property.validValues.insert(it.key(), it.value());
    }
}

bool ZvCommandAbstract::isSameSerial(const QString &a, const QString &b)
{
    return isSameSerialNumber(a, b);
}

void ZvCommandAbstract::publishRecord(ZvDeviceRecord record)
{
    publishRecordAs(std::move(record), m_options.format);
}

void ZvCommandAbstract::publishRecordAs(ZvDeviceRecord record, const QString &format)
{
    // Valid values are checked once, before either form is made, so the text and the JSON come
    // from the same checked record.
    record.checkValidValues();
    Q_EMIT publish(record.toText(format));
    Q_EMIT publishRecordJson(record.toJson());
}

void ZvCommandAbstract::warnCommand(const QString &message) const
{
    qCWarning(lcCli).noquote() << "Command" << ('"' + m_options.command + '"') << message;
}

void ZvCommandAbstract::infoCommand(const QString &message) const
{
    qCInfo(lcCli).noquote() << "Command" << ('"' + m_options.command + '"') << message;
}

void ZvCommandAbstract::fillSerialNumbers()
{
    // Positions are kept: "A,,B" gives three entries with an empty middle one, and an empty option
    // gives one empty entry.
    m_serialNumbers = m_options.serialNumber.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

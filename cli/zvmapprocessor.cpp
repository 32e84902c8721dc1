#include "zvmapprocessor.h"

#include "zvcommandabstract.h"
#include "zvcommanddiscoversupplies.h"

#include "devicedictionary.h"
#include "propertymapper.h"
#include "vyrexidentifier.h"

#include <QDomDocument>
#include <QFile>

#include <limits>

namespace {

const QString kMapTag = QStringLiteral("map");
const QString kSupplyTag = QStringLiteral("c");
const QString kLightTag = QStringLiteral("l");
const QString kSupplyType = QStringLiteral("supply");
const QString kFixtureType = QStringLiteral("fixture");
const QString kDmxOffsetToken = QStringLiteral("DMX_OFFSET");
const QString kDmxAddressToken = QStringLiteral("DMX_ADDRESS");
const QString kDmxAddressName = QStringLiteral("DMX Address");
const QString kUnknownFixtureSerial = QStringLiteral("FFFFFFFF");
constexpr int kDashedGroupLength = 3;

void readName(ZvMapProcessor &, const QDomElement &child, ZvDeviceRecord &record, ZvMapProcessor::ReadState &)
{
    record.name = child.text();
}

void readSupplySerial(ZvMapProcessor &, const QDomElement &child, ZvDeviceRecord &record,
                      ZvMapProcessor::ReadState &state)
{
    record.serial = child.text();
    if (record.type == kSupplyType && !record.address.isEmpty())
        state.supplyAddresses.insert(record.serial, record.address);
}

void readSupplyAddress(ZvMapProcessor &, const QDomElement &child, ZvDeviceRecord &record,
                       ZvMapProcessor::ReadState &state)
{
    record.address = child.text();
    if (!record.address.isEmpty())
        state.supplyAddresses.insert(record.serial, record.address);
}

void readSupplyUid(ZvMapProcessor &, const QDomElement &child, ZvDeviceRecord &, ZvMapProcessor::ReadState &state)
{
    state.uid = child.text();
}

void readMac(ZvMapProcessor &, const QDomElement &child, ZvDeviceRecord &record, ZvMapProcessor::ReadState &)
{
    record.properties.append(ZvDeviceProperty::adHoc(QStringLiteral("mac"), child.text()));
}

void readUniverse(ZvMapProcessor &, const QDomElement &child, ZvDeviceRecord &record, ZvMapProcessor::ReadState &)
{
    record.properties.append(ZvDeviceProperty::adHoc(QStringLiteral("universe"), child.text()));
}

void readVersionString(ZvMapProcessor &processor, const QDomElement &child, ZvDeviceRecord &record,
                       ZvMapProcessor::ReadState &)
{
    record.properties += processor.versionProperties(child.text());
}

void readProperties(ZvMapProcessor &, const QDomElement &child, ZvDeviceRecord &record, ZvMapProcessor::ReadState &)
{
    for (QDomElement property = child.firstChildElement(); !property.isNull();
         property = property.nextSiblingElement()) {
        const QString token = property.tagName();
        QString value = property.text();
        if (token == kDmxOffsetToken)
            value = ZvMapProcessor::oneBasedAddressText(value);
        record.properties.append(ZvDeviceProperty::adHoc(token, value));
    }
}

void readLightSupply(ZvMapProcessor &, const QDomElement &child, ZvDeviceRecord &record,
                     ZvMapProcessor::ReadState &state)
{
    const QString supply = child.text();
    auto bySerial = state.supplyAddresses.constFind(supply);
    if (bySerial != state.supplyAddresses.constEnd()) {
        record.address = bySerial.value();
        return;
    }
    auto byUid = state.supplyUidAddresses.constFind(supply);
    if (byUid != state.supplyUidAddresses.constEnd())
        record.address = byUid.value();
}

void readLightSerial(ZvMapProcessor &processor, const QDomElement &child, ZvDeviceRecord &record,
                     ZvMapProcessor::ReadState &state)
{
    record.serial = processor.fixtureSerialText(child.text(), state.supplyAddresses);
}

void readLightChannel(ZvMapProcessor &, const QDomElement &child, ZvDeviceRecord &,
                      ZvMapProcessor::ReadState &state)
{
    state.channel = child.text();
    state.hasChannel = true;
}

bool isDmxAddressToken(const QString &name)
{
    return name == kDmxOffsetToken || name == kDmxAddressToken || name == kDmxAddressName;
}

} // namespace

ZvMapProcessor::ZvMapProcessor()
    : QObject(nullptr)
    , m_supplyHandlers{
          {QStringLiteral("n"), &readName},
          {QStringLiteral("sn"), &readSupplySerial},
          {QStringLiteral("ip"), &readSupplyAddress},
          {QStringLiteral("mac"), &readMac},
          {QStringLiteral("u"), &readUniverse},
          {QStringLiteral("vs"), &readVersionString},
          {QStringLiteral("properties"), &readProperties},
          {QStringLiteral("s"), &readSupplyUid},
      }
    , m_fixtureHandlers{
          {QStringLiteral("n"), &readName},
          {QStringLiteral("c"), &readLightSupply},
          {QStringLiteral("sn"), &readLightSerial},
          {QStringLiteral("properties"), &readProperties},
          {QStringLiteral("ch"), &readLightChannel},
      }
    , m_recordTypes{{kSupplyTag, kSupplyType}, {kLightTag, kFixtureType}}
    , m_propertyMapper(PropertyMapper::instance())
    , m_deviceDictionary(DeviceDictionary::instance())
{
    m_elementTable.insert(kSupplyTag, &m_supplyHandlers);
    m_elementTable.insert(kLightTag, &m_fixtureHandlers);
}

ZvMapProcessor::~ZvMapProcessor() = default;

QList<ZvDeviceProperty> ZvMapProcessor::versionProperties(const QString &versionString) const
{
    return ::versionProperties(versionString, m_translate);
}

bool ZvMapProcessor::fail(const QString &reason)
{
    m_errorString = reason;
    Q_EMIT finished(false);
    return false;
}

bool ZvMapProcessor::processMap(const QString &fileName)
{
    Q_EMIT started(true);
    m_errorString.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot open the map file \"%1\": %2").arg(fileName, file.errorString()));
    QDomDocument document(QStringLiteral("mydocument"));
    QString parseError;
    int line = 0;
    int column = 0;
    if (!document.setContent(&file, &parseError, &line, &column)) {
        return fail(QStringLiteral("The map file \"%1\" is not well-formed XML (line %2, column %3: %4)")
                        .arg(fileName)
                        .arg(line)
                        .arg(column)
                        .arg(parseError));
    }
    file.close();
    if (!parseMap(document))
        m_errorString = QStringLiteral("The file \"%1\" is not a map file: it must hold one \"map\" element.")
                            .arg(fileName);
    return m_errorString.isEmpty();
}

bool ZvMapProcessor::parseMap(const QDomDocument &document)
{
    const QDomNodeList top = document.childNodes();
    if (top.count() != 1 || !top.at(0).isElement() || top.at(0).toElement().tagName() != kMapTag) {
        Q_EMIT finished(false);
        return false;
    }
    const QDomElement map = top.at(0).toElement();
    for (QDomElement element = map.firstChildElement(); !element.isNull(); element = element.nextSiblingElement()) {
        ZvDeviceRecord record;
        m_state.uid.clear();
        m_state.channel.clear();
        m_state.hasChannel = false;
        const QString tag = element.tagName();
        const HandlerTable *handlers = m_elementTable.value(tag);
        if (handlers) {
            record.type = m_recordTypes.value(tag);
            for (QDomElement child = element.firstChildElement(); !child.isNull();
                 child = child.nextSiblingElement()) {
                const Handler handler = handlers->value(child.tagName());
                if (handler)
                    handler(*this, child, record, m_state);
            }
            finishElement(record, m_state);
        }
        if (record.serial.isEmpty() || record.address.isEmpty())
            continue;
        fillPropertyDetails(record);
        record.setOffline();
        Q_EMIT publish(record.toText(QString()));
    }
    Q_EMIT finished(true);
    return true;
}

void ZvMapProcessor::finishElement(ZvDeviceRecord &record, ReadState &state) const
{
    if (record.type == kSupplyType) {
        // The uid is only a second key for the lights that follow.
        if (!state.uid.isEmpty() && !record.address.isEmpty())
            state.supplyUidAddresses.insert(state.uid, record.address);
        return;
    }
    // One "DMX Address" per light: the light's own property wins over its
    // channel, and of several only the first is kept.
    bool hasAddress = false;
    for (auto it = record.properties.begin(); it != record.properties.end();) {
        if (!isDmxAddressToken(it->name)) {
            ++it;
        } else if (hasAddress) {
            it = record.properties.erase(it);
        } else {
            hasAddress = true;
            ++it;
        }
    }
    if (!hasAddress && state.hasChannel)
        record.properties.append(ZvDeviceProperty::adHoc(kDmxOffsetToken, oneBasedAddressText(state.channel)));
}

void ZvMapProcessor::fillPropertyDetails(ZvDeviceRecord &record) const
{
    const quint64 serial = serialNumberFromString(record.serial);
    for (ZvDeviceProperty &property : record.properties) {
        if (m_propertyMapper->hasToken(property.name))
            property.name = m_propertyMapper->getStringName(property.name);
        if (m_propertyMapper->hasProperty(property.name))
            ZvCommandAbstract::applyPropertyMap(*m_propertyMapper, property);
        if (serial != 0) {
            ZvCommandAbstract::applyDeviceDescription(*m_propertyMapper, *m_deviceDictionary, serial,
                                                      ZvCommandAbstract::TokenOrder::StaticValuesFirst, property);
        }
    }
}

QString ZvMapProcessor::oneBasedAddressText(const QString &offsetText)
{
    bool ok = false;
    const qint64 offset = offsetText.toLongLong(&ok, 10);
    if (!ok || offset < 0 || offset >= std::numeric_limits<qint32>::max())
        return offsetText;
    return QString::number(offset + 1);
}

QString ZvMapProcessor::fixtureSerialText(const QString &decimalText,
                                          const QMap<QString, QString> &supplyAddresses) const
{
    bool ok = false;
    const quint64 number = decimalText.toULongLong(&ok, 10);
    if (!ok)
        return kUnknownFixtureSerial;
    DeviceDictionary::DeviceType type = m_deviceDictionary->getDeviceType(number);
    const QString hexText = QString::number(number, 16).toUpper();
    for (auto it = supplyAddresses.cbegin(); it != supplyAddresses.cend(); ++it) {
        // The entry of a supply whose "ip" came before its "sn" has no
        // serial text; it names no supply's type.
        if (it.key().isEmpty())
            continue;
        if (hexText.contains(it.key().toUpper()))
            type = m_deviceDictionary->getDeviceType(serialNumberFromString(it.key()));
    }
    const bool dotted = type == DeviceDictionary::ETHERNET || type == DeviceDictionary::NVU;
    QString text = formatVersionNumber(number, dotted);
    if (text.contains(QLatin1Char(':'))) {
        text.remove(QLatin1Char(':'));
    } else if (text.contains(QLatin1Char('.'))) {
        text.replace(QLatin1Char('.'), QLatin1Char('-'));
        const int dash = int(text.indexOf(QLatin1Char('-')));
        if (dash + kDashedGroupLength <= text.size())
            text.insert(dash + kDashedGroupLength, QLatin1Char('-'));
    }
    return text;
}

/*
 * Turns the elements of a map file into record texts. processMap streams the file, hands each
 * element to readElement, and publishes the collected texts only after the file passed both of its
 * checks. readElement picks the element's handler table and runs the handler of each known child
 * in document order. finishElement then settles per-kind leftovers, and fillPropertyDetails names
 * and describes every property. The handlers are free functions sharing one ReadState: supplies
 * leave their addresses there for later lights, and property-map lookups are cached there.
 * Children with no handler, and elements with no table, are skipped without error.
 */
#include "zvmapprocessor.h"

#include "zvcommandabstract.h"
#include "zvcommanddiscoversupplies.h"

#include "devicedictionary.h"
#include "propertymapper.h"
#include "vyrexidentifier.h"

#include "mapfilestream.h"

#include <QFile>
#include <QStringList>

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
// Serial text given to a light whose "sn" is not a decimal number.
const QString kUnknownFixtureSerial = QStringLiteral("FFFFFFFF");
// Characters from the first dash up to the extra dash fixtureSerialText inserts, the first dash
// included.
constexpr int kDashedGroupLength = 3;

void readName(ZvMapProcessor &, const XmlNode &child, ZvDeviceRecord &record, ZvMapProcessor::ReadState &)
{
    record.name = child.text();
}

// Makes the serial -> address entry when "ip" was read before "sn". In the other order,
// readSupplyAddress makes the entry once the address arrives.
void readSupplySerial(ZvMapProcessor &, const XmlNode &child, ZvDeviceRecord &record,
                      ZvMapProcessor::ReadState &state)
{
    record.serial = child.text();
    if (record.type == kSupplyType && !record.address.isEmpty())
        state.supplyAddresses.insert(record.serial, record.address);
}

// Keyed by the serial read so far, which is still empty when "ip" precedes "sn". That empty-key
// entry stays in the map, and fixtureSerialText skips it.
void readSupplyAddress(ZvMapProcessor &, const XmlNode &child, ZvDeviceRecord &record,
                       ZvMapProcessor::ReadState &state)
{
    record.address = child.text();
    if (!record.address.isEmpty())
        state.supplyAddresses.insert(record.serial, record.address);
}

// Kept only for finishElement, which files the address under this uid after all children are read,
// since "s" and "ip" may come in either order.
void readSupplyUid(ZvMapProcessor &, const XmlNode &child, ZvDeviceRecord &, ZvMapProcessor::ReadState &state)
{
    state.uid = child.text();
}

void readMac(ZvMapProcessor &, const XmlNode &child, ZvDeviceRecord &record, ZvMapProcessor::ReadState &)
{
    record.properties.append(ZvDeviceProperty::adHoc(QStringLiteral("mac"), child.text()));
}

void readUniverse(ZvMapProcessor &, const XmlNode &child, ZvDeviceRecord &record, ZvMapProcessor::ReadState &)
{
    record.properties.append(ZvDeviceProperty::adHoc(QStringLiteral("universe"), child.text()));
}

// Goes through the processor so the split follows the --translate text given to setTranslate.
void readVersionString(ZvMapProcessor &processor, const XmlNode &child, ZvDeviceRecord &record,
                       ZvMapProcessor::ReadState &)
{
    record.properties += processor.versionProperties(child.text());
}

// Each element child is one property: its tag is the token and its text the value. A DMX_OFFSET
// value is shown 1-based, e.g. "0" becomes "1".
void readProperties(ZvMapProcessor &, const XmlNode &child, ZvDeviceRecord &record, ZvMapProcessor::ReadState &)
{
    for (const XmlNode &property : child.children) {
        if (!property.isElement())
            continue;
        const QString &token = property.name;
        QString value = property.text();
        if (token == kDmxOffsetToken)
            value = ZvMapProcessor::oneBasedAddressText(value);
        record.properties.append(ZvDeviceProperty::adHoc(token, value));
    }
}

// The light's "c" text is tried as a supply serial first, then as a supply uid. With neither match
// the address stays empty and readElement drops the record. Only supplies read earlier, in this
// map or a previously accepted one, can match.
void readLightSupply(ZvMapProcessor &, const XmlNode &child, ZvDeviceRecord &record,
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

// Uses the supplies known when this "sn" child is read, so a supply listed after the light has no
// say in the light's serial format.
void readLightSerial(ZvMapProcessor &processor, const XmlNode &child, ZvDeviceRecord &record,
                     ZvMapProcessor::ReadState &state)
{
    record.serial = processor.fixtureSerialText(child.text(), state.supplyAddresses);
}

// hasChannel tells an empty "ch" from a missing one. An empty "ch" still adds a DMX_OFFSET, whose
// text oneBasedAddressText returns unchanged.
void readLightChannel(ZvMapProcessor &, const XmlNode &child, ZvDeviceRecord &,
                      ZvMapProcessor::ReadState &state)
{
    state.channel = child.text();
    state.hasChannel = true;
}

// The three spellings under which a light's DMX address may appear; finishElement treats them as
// one property.
bool isDmxAddressToken(const QString &name)
{
    return name == kDmxOffsetToken || name == kDmxAddressToken || name == kDmxAddressName;
}

} // namespace

// Both tables share readName and readProperties, but "sn" maps to a different handler per kind: a
// light's serial is reformatted, while a supply's serial is indexed for later lights.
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
    // The element table holds pointers into this object's own handler tables; the class cannot be
    // copied, so the pointers stay valid for its whole life.
    m_elementTable.insert(kSupplyTag, &m_supplyHandlers);
    m_elementTable.insert(kLightTag, &m_fixtureHandlers);
}

ZvMapProcessor::~ZvMapProcessor() = default;

QList<ZvDeviceProperty> ZvMapProcessor::versionProperties(const QString &versionString) const
{
    return ::versionProperties(versionString, m_translate);
}

// Shared exit for failures: stores the reason for errorString, emits finished(false) and returns
// false, so callers can return its result directly.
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
    // What is read is kept aside until the whole file proved to be a map: a
    // refused file publishes nothing and leaves the supplies known before.
    ReadState state = m_state;
    QStringList records;
    // The callback runs while the file is being read. Records that readElement returns empty (no
    // serial or no address) are dropped here.
    const MapFileStream::Result result = MapFileStream::read(&file, kMapTag, [&](const XmlNode &element) {
        QString record = readElement(element, state);
        if (!record.isEmpty())
            records.append(std::move(record));
    });
    file.close();
    // A parse error refuses the whole file, even when records were already built from its earlier
    // part.
    if (!result.wellFormed) {
        return fail(QStringLiteral("The map file \"%1\" is not well-formed XML (line %2, column %3: %4)")
                        .arg(fileName)
                        .arg(result.errorLine)
                        .arg(result.errorColumn)
                        .arg(result.error));
    }
    // A well-formed file is still refused unless its content is one "map" element.
    if (!result.isSingle(kMapTag)) {
        Q_EMIT finished(false);
        m_errorString = QStringLiteral("The file \"%1\" is not a map file: it must hold one \"map\" element.")
                            .arg(fileName);
        return false;
    }
    // Only now does the staged state replace the stored one, so later maps see these supplies and
    // the cached property details.
    m_state = std::move(state);
    for (const QString &record : std::as_const(records))
        Q_EMIT publish(record);
    Q_EMIT finished(true);
    return true;
}

// The per-element parts of state are reset first, so the uid and channel of the previous element
// cannot leak into this one; the maps inside state carry over.
QString ZvMapProcessor::readElement(const XmlNode &element, ReadState &state)
{
    if (!element.isElement())
        return QString();
    ZvDeviceRecord record;
    state.uid.clear();
    state.channel.clear();
    state.hasChannel = false;
    // An unknown tag gets a null table: no handler runs, the record keeps an empty serial and is
    // dropped below.
    const HandlerTable *handlers = m_elementTable.value(element.name);
    if (handlers) {
        record.type = m_recordTypes.value(element.name);
        for (const XmlNode &child : element.children) {
            if (!child.isElement())
                continue;
            const Handler handler = handlers->value(child.name);
            if (handler)
                handler(*this, child, record, state);
        }
        finishElement(record, state);
    }
    // A device without both a serial and an address yields no record. Property details are looked
    // up only for records that will be printed.
    if (record.serial.isEmpty() || record.address.isEmpty())
        return QString();
    fillPropertyDetails(record, state);
    // Every record from a map goes out OFFLINE. The empty format string selects JSON in toText.
    record.setOffline();
    return record.toText(QString());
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
    // Walks with erase so removals keep the iterator valid. For example, DMX_ADDRESS followed by
    // DMX_OFFSET keeps the first and removes the second.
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
    // With no address property, a "ch" of 5 becomes a DMX_OFFSET of "6". The token is renamed
    // later by fillPropertyDetails, like any other property.
    if (!hasAddress && state.hasChannel)
        record.properties.append(ZvDeviceProperty::adHoc(kDmxOffsetToken, oneBasedAddressText(state.channel)));
}

// For each property, in this order: a known token is replaced by its display name, the property
// map's details are copied for that name, and the device's own description is applied when the
// serial text gives a nonzero number. The later steps look up the renamed name, so the order
// matters.
void ZvMapProcessor::fillPropertyDetails(ZvDeviceRecord &record, ReadState &state) const
{
    // Converted once per record rather than once per property.
    const quint64 serial = serialNumberFromString(record.serial);
    for (ZvDeviceProperty &property : record.properties) {
        if (m_propertyMapper->hasToken(property.name))
            property.name = m_propertyMapper->getStringName(property.name);
        if (m_propertyMapper->hasProperty(property.name))
            copyPropertyMapDetails(property, state);
        if (serial != 0) {
            ZvCommandAbstract::applyDeviceDescription(*m_propertyMapper, *m_deviceDictionary, serial,
                                                      ZvCommandAbstract::TokenOrder::StaticValuesFirst, property);
        }
    }
}

// A map repeats a few property names thousands of times: the property map's
// details of each name are looked up once and copied after that.
void ZvMapProcessor::copyPropertyMapDetails(ZvDeviceProperty &property, ReadState &state) const
{
    // The cache is keyed by display name. On a miss, a details-only property is built, filled by
    // applyPropertyMap and stored.
    auto known = state.propertyMapDetails.constFind(property.name);
    if (known == state.propertyMapDetails.constEnd()) {
        ZvDeviceProperty details;
        details.name = property.name;
        ZvCommandAbstract::applyPropertyMap(*m_propertyMapper, details);
        known = state.propertyMapDetails.insert(property.name, details);
    }
    // Copies everything except name and value, which stay the record's own.
    property.description = known->description;
    property.type = known->type;
    property.category = known->category;
    property.access = known->access;
    property.validValues = known->validValues;
}

// Examples: "0" gives "1" and "511" gives "512"; "-1", "x" and "2147483647" come back unchanged,
// which keeps every result within qint32.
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
    // A non-decimal "sn" gives the fixed FFFFFFFF instead of a formatted number.
    if (!ok)
        return kUnknownFixtureSerial;
    // The dictionary's type for the light's own number is the default. A supply serial found
    // inside the number's uppercase hex text overrides it; supplies are visited in key order, so
    // of several matches the last key wins.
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
    // Only the ETHERNET and NVU types ask formatVersionNumber for its dotted form.
    const bool dotted = type == DeviceDictionary::ETHERNET || type == DeviceDictionary::NVU;
    QString text = formatVersionNumber(number, dotted);
    // Colons are removed. Otherwise dots become dashes, and one more dash goes three characters
    // past the first: "12.345" becomes "12-345" and then "12-34-5". A text with neither character
    // is returned as formatted.
    if (text.contains(QLatin1Char(':'))) {
        text.remove(QLatin1Char(':'));
    } else if (text.contains(QLatin1Char('.'))) {
        text.replace(QLatin1Char('.'), QLatin1Char('-'));
        const int dash = int(text.indexOf(QLatin1Char('-')));
        // The insert position may equal the text's end but never pass it, which guards a first
        // dash near the end.
        if (dash + kDashedGroupLength <= text.size())
            text.insert(dash + kDashedGroupLength, QLatin1Char('-'));
    }
    return text;
}

// The light element of the map file: short tags written, long ones also
// read; the serial number is decimal here (hexadecimal in a supply).

#include "light.h"

#include "devicedictionary.h"
#include "modellog.h"
#include "propertymapper.h"
#include "propertynames.h"
#include "xmlvalues.h"

#include <QDomDocument>
#include <QDomElement>

using namespace XmlValues;
using namespace PropertyNames;

namespace {

const QString kLightTag = QStringLiteral("l");
const QString kPropertiesTag = QStringLiteral("properties");
const QString kAdditionalDataTag = QStringLiteral("additional_data");
const QString kDmxOffsetToken = QStringLiteral("DMX_OFFSET");
const QString kFirmwareVersion = QStringLiteral("Firmware Version");
const QString kLedChemistryToken = QStringLiteral("LED_CHEMISTRY");
// A uid, fixture, supply or serial number whose text does not parse takes this value instead.
constexpr quint64 kUnreadable = ModelConstants::kUnreadId;
constexpr int kUnreadableChannel = 0;

// A channel the model never gives a light is refused: the light keeps no
// address, so it writes nothing rather than over another light's channels.
// Text that is no number reads as channel 0, as it always has.
int channelValue(const QString &value)
{
    const qint64 channel = signedDecimal(value, kUnreadableChannel);
    // The bounds are inclusive and kNoChannel lies inside them, so a stored "no address" reads
    // back as itself and does not trigger the warning.
    if (channel < ModelConstants::kNoChannel || channel > ModelConstants::kLastChannel) {
        qCWarning(lcModel) << "light channel" << value << "is out of range; the light gets no address";
        return ModelConstants::kNoChannel;
    }
    return int(channel);
}

} // namespace

void Light::readXml(const XmlNode &node)
{
    // Each child element is visited once. Both the short and the long tag are accepted, and
    // unknown tags are ignored. When a tag repeats, its last value wins.
    forEachValue(node, [this](const QString &tag, const QString &value, const XmlNode &child) {
        if (tag == "s" || tag == "self") {
            m_uid = hex(value, kUnreadable);
        } else if (tag == "n" || tag == "name") {
            m_name = value;
        } else if (tag == "pn") {
            // The port number is narrowed to 8 bits with no check.
            m_portNumber = quint8(signedDecimal(value, 0));
        } else if (tag == "ln" || tag == "lightnumber") {
            m_lightNumber = quint32(decimal(value, 0));
        } else if (tag == "f" || tag == "fixture") {
            m_fixture = hex(value, kUnreadable);
        } else if (tag == "c" || tag == "DataSupply") {
            m_dataSupplyUid = hex(value, kUnreadable);
        } else if (tag == "fc" || tag == "fixturecode") {
            m_fixtureCode = qint32(signedHex(value, -1));
        } else if (double *field = positionField(tag)) {
            *field = real(value, 0.0);
        } else if (tag == "ch" || tag == "channel") {
            // The 1-based "DMX Address" property is kept in step with the 0-based channel; for
            // example, "ch" 9 stores "10". It is inserted directly, so applyProperty does not run,
            // m_addressReported is left as it was, and no updatedLightProperty signal is emitted.
            m_channel = channelValue(value);
            m_properties.insert(kDmxAddress, QString::number(m_channel + 1));
        } else if (tag == "sn") {
            m_serialNumber = decimal(value, kUnreadable);
        } else if (tag == "tonalockprofileid") {
            m_tonalockProfileId = int(signedDecimal(value, 0));
        } else if (tag == "tonalockiomode") {
            m_tonalockIoMode = int(signedDecimal(value, 0));
        } else if (tag == kPropertiesTag) {
            readProperties(child);
        } else if (tag == kAdditionalDataTag) {
            forEachValue(child, [this](const QString &key, const QString &text, const XmlNode &) {
                m_additionalData.insert(key, text);
            });
        }
    });
    // The layout is computed once, after every value has been read, because the layout codes may
    // arrive in any order. This call also applies the product code and rebuilds the cache key.
    updateChannelLayout();
}

// Maps a position tag to its member of m_position, or returns null for any other tag.
double *Light::positionField(const QString &tag)
{
    // Each name lines up with the field at the same index below, so the two lists must stay in the
    // same order.
    static const QStringList names = {"x", "y", "z", "q0", "q1", "q2", "q3"};
    double *fields[] = {&m_position.x, &m_position.y, &m_position.z, &m_position.q0,
                        &m_position.q1, &m_position.q2, &m_position.q3};
    const qsizetype index = names.indexOf(tag);
    return index < 0 ? nullptr : fields[index];
}

void Light::readProperties(const XmlNode &properties)
{
    // Each token is translated to its display name. The first value for a name wins, so a "DMX
    // Address" already set by "ch" is not overwritten. Tokens containing DMX_OFFSET are skipped.
    forEachValue(properties, [this](const QString &token, const QString &value, const XmlNode &) {
        const QString display = m_propertyMapper->getStringName(token);
        if (m_properties.contains(display) || token.contains(kDmxOffsetToken))
            return;
        // The firmware version is stored as written. Every other value is mapped to its display
        // text and then applied, so the layout codes follow it.
        m_properties.insert(display,
                            display == kFirmwareVersion ? value : m_propertyMapper->toDisplayValue(display, value));
        applyProperty(display);
    });
}

// Only the short tags are written. The channel is written 0-based, the serial number in decimal,
// and the identifiers in hexadecimal.
QDomElement Light::writeXml(QDomDocument &document) const
{
    QDomElement element = document.createElement(kLightTag);
    append(document, element, "s", hexText(m_uid));
    append(document, element, "n", m_name);
    append(document, element, "pn", QString::number(m_portNumber));
    append(document, element, "ln", QString::number(m_lightNumber));
    append(document, element, "f", hexText(m_fixture));
    append(document, element, "c", hexText(m_dataSupplyUid));
    append(document, element, "fc", signedHexText(m_fixtureCode));
    append(document, element, "x", realText(m_position.x));
    append(document, element, "y", realText(m_position.y));
    append(document, element, "z", realText(m_position.z));
    append(document, element, "q0", realText(m_position.q0));
    append(document, element, "q1", realText(m_position.q1));
    append(document, element, "q2", realText(m_position.q2));
    append(document, element, "q3", realText(m_position.q3));
    append(document, element, "ch", QString::number(m_channel));
    append(document, element, "sn", QString::number(m_serialNumber));
    append(document, element, "tonalockprofileid", QString::number(m_tonalockProfileId));
    append(document, element, "tonalockiomode", QString::number(m_tonalockIoMode));
    // The chemistry token is added if it is missing, so the chemistry is always saved and the
    // layout can be rebuilt when the file is read back.
    QStringList candidates = candidateTokens(m_deviceDictionary, m_serialNumber);
    if (!candidates.contains(kLedChemistryToken))
        candidates.append(kLedChemistryToken);
    element.appendChild(propertiesElement(document, m_properties, candidates, m_propertyMapper));
    QDomElement additional = document.createElement(kAdditionalDataTag);
    for (auto it = m_additionalData.constBegin(); it != m_additionalData.constEnd(); ++it) {
        // Keys that are not valid element names are left out of the file.
        if (isElementName(it.key()))
            append(document, additional, it.key(), it.value());
    }
    element.appendChild(additional);
    return element;
}

// The supply element of the map file, with its port list. The serial number
// is hexadecimal here (decimal in a light).

#include "datasupply.h"

#include "devicedictionary.h"
#include "propertymapper.h"
#include "xmlvalues.h"

#include <QDomDocument>
#include <QDomElement>

#include <climits>

using namespace XmlValues;
using namespace ModelConstants;

namespace {

const QString kSupplyTag = QStringLiteral("c");
const QString kPortTag = QStringLiteral("p");
constexpr quint64 kUnreadable = kUnreadId;
constexpr int kUnreadableBufSize = 512;
constexpr int kMacParts = 6;
constexpr quint32 kUnsavedFlagBit = 4;
constexpr quint32 kSavedFlagsMask = 0xFFFF;
const QString kUnreadableAddress = QStringLiteral("10.0.0.0");
const QString kUnreadableMac = QStringLiteral("00:00:00:00:00:00");

} // namespace

// Each child's tag, in its short or its long form, sets one member, and tags not listed here are
// ignored; a child's own children reach only the port list and the properties.
void DataSupply::readXml(const XmlNode &node)
{
    forEachValue(node, [this](const QString &tag, const QString &value, const XmlNode &child) {
        if (tag == "t" || tag == "type") {
            m_mode = int(signedDecimal(value, 0));
        } else if (tag == "s" || tag == "self") {
            m_uid = hex(value, kUnreadable);
        } else if (tag == "n" || tag == "name") {
            m_name = value;
        } else if (tag == "sn" || tag == "serialnumber") {
            m_serialNumber = hex(value, kUnreadable);
        } else if (tag == "ip" || tag == "ipaddress") {
            const QHostAddress address(value.trimmed());
            // The text is trimmed first, so surrounding spaces still parse; a text that is no
            // address stores kUnreadableAddress instead.
            storeIpAddress(address.isNull() ? QHostAddress(kUnreadableAddress) : address);
        } else if (tag == "mac" || tag == "macaddress") {
            // Only the count of colon-separated parts is checked, so any six-part text is kept as
            // it stands, while five or seven parts store kUnreadableMac.
            m_macAddress = value.split(QLatin1Char(':')).size() == kMacParts ? value : kUnreadableMac;
        } else if (tag == "u" || tag == "universenumber") {
            m_universe = int(decimal(value, 0));
        } else if (tag == "d" || tag == "dmxbuffersize") {
            // A number only: nothing is allocated by it.
            m_dmxBufSize = int(qBound(qint64(0), signedDecimal(value, kUnreadableBufSize), qint64(INT_MAX)));
        } else if (tag == "v" || tag == "version") {
            m_version = quint16(decimal(value, 1));
        } else if (tag == "vs" || tag == "versionstring") {
            m_versionString = value;
        } else if (tag == "family") {
            m_family = value;
        } else if (tag == "pl" || tag == "portlist") {
            readPortList(child);
        } else if (tag == "l" || tag == "light") {
            appendUid(m_lightUids, value);
            // The next writeFrame sees the array invalid and rebuilds the light array with the
            // uids read here.
            m_arrayValid = false;
        } else if (tag == "properties") {
            readProperties(child);
        } else if (tag == "m" || tag == "missing") {
            // Any nonzero number marks the supply missing, which in frameRequests stops version 1
            // frames and every broadcast.
            m_missing = signedDecimal(value, 1) != 0;
        }
    });
}

void DataSupply::readPortList(const XmlNode &list)
{
    // More than 255 ports do not fit the port count: the rest are ignored.
    // Every child node takes a port's place, an element or not.
    const int count = qMin(int(list.children.size()), kMaxPorts);
    // With an unchanged count the existing ports stay, so a field that a child omits keeps its
    // earlier value.
    if (count != m_portCount)
        setPortCount(count);
    for (int index = 0; index < count; ++index) {
        const XmlNode &child = list.children.at(index);
        // A skipped child still takes its index, so the ports after it keep their places.
        if (!child.isElement() || (child.name != "p" && child.name != "port"))
            continue;
        Port &port = m_ports[size_t(index)];
        forEachValue(child, [&port](const QString &tag, const QString &value, const XmlNode &) {
            if (tag == "pn" || tag == "portnum") {
                const quint8 number = quint8(signedDecimal(value, 0));
                // The value is cut to 8 bits before the test: 256 becomes 0, and 0 becomes port
                // number 1.
                port.number = number == 0 ? 1 : number;
            } else if (tag == "pt" || tag == "porttype") {
                const quint8 type = quint8(signedDecimal(value, 0));
                port.type = type == 0 ? kPortTypeDefault : type;
                // The start code follows the type, and is set only when a port type is read.
                port.startCode = port.type == kPortTypeAlternate ? kAlternateStartCode : 0;
            } else if (tag == "pf" || tag == "portflags") {
                port.flags = quint32(hex(value, 0));
            }
        });
    }
    // Rebuilt after every port is read, so it is built from the new numbers and types.
    buildPortIndexTable();
}

void DataSupply::readProperties(const XmlNode &properties)
{
    forEachValue(properties, [this](const QString &token, const QString &value, const XmlNode &) {
        // A property already held under the raw token is kept.
        if (m_properties.contains(token))
            return;
        const QString display = m_propertyMapper->getStringName(token);
        // Nor is a display name already held overwritten, so a value read from the file never
        // replaces one the supply holds.
        if (!m_properties.contains(display))
            m_properties.insert(display, m_propertyMapper->toDisplayValue(display, value));
    });
}

QDomElement DataSupply::writeXml(QDomDocument &document) const
{
    // Only the short tags are written, which readXml accepts; the uid and the serial number are in
    // hexadecimal.
    QDomElement element = document.createElement(kSupplyTag);
    append(document, element, "t", QString::number(m_mode));
    append(document, element, "s", hexText(m_uid));
    append(document, element, "n", m_name);
    append(document, element, "sn", hexText(m_serialNumber));
    append(document, element, "ip", m_ipAddress.toString());
    append(document, element, "mac", m_macAddress);
    append(document, element, "u", QString::number(uint(m_universe)));
    append(document, element, "d", QString::number(m_dmxBufSize));
    append(document, element, "v", QString::number(m_version));
    append(document, element, "vs", m_versionString);
    append(document, element, "family", m_family);
    QDomElement ports = document.createElement("pl");
    for (const Port &port : m_ports) {
        QDomElement p = document.createElement(kPortTag);
        append(document, p, "pn", QString::number(port.number));
        append(document, p, "pt", QString::number(port.type));
        // The kUnsavedFlagBit bit is cleared and only the low 16 bits are kept, in hexadecimal as
        // readPortList reads them: flags 0x10005 are written as "1".
        append(document, p, "pf", QString::number(port.flags & ~kUnsavedFlagBit & kSavedFlagsMask, 16));
        ports.appendChild(p);
    }
    element.appendChild(ports);
    // One "l" element per uid, in the order held, as readXml appends them.
    for (const quint64 uid : m_lightUids)
        append(document, element, "l", hexText(uid));
    // The properties are written with the tokens that the device dictionary offers for this serial
    // number.
    element.appendChild(propertiesElement(document, m_properties,
                                          candidateTokens(m_deviceDictionary, m_serialNumber), m_propertyMapper));
    return element;
}

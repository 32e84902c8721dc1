// The supply's device properties, and how changing its address, base light
// number, resolution or channel mode moves its lights' channels.

#include "datasupply.h"

#include "light.h"
#include "propertymapper.h"
#include "propertynames.h"

using namespace PropertyNames;

namespace {

constexpr int kLightChannelStride = 3;

} // namespace

quint16 DataSupply::oldStart() const
{
    if (!m_properties.contains(kDmxAddress))
        return 0;
    return quint16(m_properties.value(kDmxAddress).toUInt() - 1);
}

void DataSupply::announceChannel(Light *light)
{
    Q_EMIT updatedLightProperty(light->getUid(), kDmxAddress, QString::number(light->getChannel() + 1));
}

void DataSupply::setProperty(const QString &name, const QString &value)
{
    if (m_properties.contains(name) && m_properties.value(name) == value)
        return;
    moveLights(name, value);
    if (sameName(name, kProtocolVersion))
        takeProtocolVersion(value);
    m_properties.insert(name, value);
    if (sameName(name, kSftVersion))
        Q_EMIT updatedDataSupply(m_uid);
    Q_EMIT updatedDataSupplyProperty(m_uid, name, value);
}

void DataSupply::takeProtocolVersion(const QString &value)
{
    // The version selects the form of every frame; one above the known
    // versions sends nothing, as the device speaks a form this program does
    // not. A text that is no 16-bit number leaves a network supply's version
    // as it is. A reported 0 does so only for a supply with plain ports, which
    // version 0 would silence; an sACN or Art-Net output (its mode, or a port
    // of type 6 or 7 among the ports it has when the value arrives) takes 0,
    // the version that streams those ports. A USB supply keeps version 0,
    // which sends its buffers over USB.
    if (isUsb())
        return;
    bool ok = false;
    const quint16 version = m_propertyMapper->toDeviceValue(kProtocolVersion, value).toUShort(&ok);
    if (!ok || (version == ModelConstants::kNoVyrexVersion && !isSacnOrArtNetOutput()))
        return;
    m_version = version;
}

bool DataSupply::movesWith(const QString &name, const Light *light) const
{
    // A setting the supply did not hold before arrives in a discovery's read,
    // possibly after the fixtures reported their own addresses, which already
    // follow it. Every later change moves every light. A light left in place
    // is still announced with its channel, as every moved one is.
    return m_properties.contains(name) || !light->isAddressReported();
}

void DataSupply::moveLights(const QString &name, const QString &value)
{
    const quint16 start = oldStart();
    if (sameName(name, kDmxAddress))
        moveForAddress(value, start);
    else if (sameName(name, kBaseLightNumber))
        moveForBaseLightNumber(value);
    else if (sameName(name, kResolution))
        moveForResolution(value, start);
    else if (sameName(name, kDidezoZovuMode))
        moveForChannelMode(value, start);
}

void DataSupply::moveForAddress(const QString &value, quint16 start)
{
    const quint16 newStart = quint16(value.toUInt() - 1);
    for (Light *light : getLights()) {
        if (movesWith(kDmxAddress, light)) {
            const quint16 offset = quint16(light->getChannel() - start);
            light->setChannel(newStart + offset);
        }
        announceChannel(light);
    }
}

void DataSupply::moveForBaseLightNumber(const QString &value)
{
    const quint32 oldNumber = m_properties.value(kBaseLightNumber).toUInt();
    const quint16 newNumber = quint16(value.toUInt());
    for (Light *light : getLights()) {
        if (movesWith(kBaseLightNumber, light)) {
            const quint16 offset = quint16(light->getChannel() - oldNumber * kLightChannelStride);
            light->setChannel(newNumber * kLightChannelStride + offset);
        }
        announceChannel(light);
    }
}

void DataSupply::moveForResolution(const QString &value, quint16 start)
{
    const QString current = m_properties.value(kResolution);
    // Every light takes the resolution: it decides the bytes sent for it.
    for (Light *light : getLights()) {
        if (current != value) {
            if (movesWith(kResolution, light)) {
                const quint16 offset = quint16(light->getChannel() - start);
                if (value == kSixteenBit)
                    light->setChannel(start + offset * 2);
                else if (sameName(current, kSixteenBit) && sameName(value, kEightBit))
                    light->setChannel(start + offset / 2);
            }
            announceChannel(light);
        }
        light->setProperty(kResolution, value);
    }
}

void DataSupply::moveForChannelMode(const QString &value, quint16 start)
{
    const QString current = m_properties.value(kDidezoZovuMode);
    for (Light *light : getLights()) {
        light->setProperty(kDidezoZovuMode, value);
        if (current == value)
            continue;
        if (movesWith(kDidezoZovuMode, light)) {
            const quint16 offset = quint16(light->getChannel() - start);
            if (sameName(current, kThreeInFourOut) && sameName(value, kFourInOut))
                light->setChannel(start + (offset / 3) * 4);
            else if (sameName(current, kFourInOut) && sameName(value, kThreeInFourOut))
                light->setChannel(start + (offset / 4) * 3);
        }
        announceChannel(light);
    }
}

void DataSupply::copyPropertiesFrom(DataSupply *source)
{
    if (!source || source == this)
        return;
    const QHash<QString, QString> properties = source->m_properties;
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
        setProperty(it.key(), it.value());
}

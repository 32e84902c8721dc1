// The light's channel layout and its device properties: how the LED
// chemistry, the control, input and resolution modes and half/full mode give
// the channels the light occupies, and what each known property changes.

#include "light.h"

#include "colorprofilecatalog.h"
#include "datasupply.h"
#include "devicedictionary.h"
#include "mapmodel.h"
#include "propertymapper.h"
#include "propertynames.h"

#include <algorithm>
#include <limits>

using namespace PropertyNames;
using namespace ModelConstants;

namespace {

int channelsOfChemistry(int chemistry)
{
    switch (chemistry) {
    case 1: case 2: case 13: case 15:
        return 4;
    case 3: case 4:
        return 5;
    case 5:
        return 2;
    case 7: case 8: case 9: case 10: case 11:
        return 1;
    default:
        return 3;
    }
}

// The channels a control mode forces; 0 keeps the chemistry's count.
int channelsOfControlMode(int mode)
{
    switch (mode) {
    case 1: case 2: case 4: case 5: case 7: case 8:
        return 3;
    case 9: case 11:
        return 4;
    case 10:
        return 2;
    case 6:
        return 1;
    default:
        return 0;
    }
}

// Channel arithmetic in 64 bits, brought back into an int: a channel from a
// file or a device may lie anywhere in the int range.
int clampedInt(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int lastChannelOf(int channel, int count)
{
    return clampedInt(qint64(channel) + count - 1);
}

// The 0-based channel of a 1-based "DMX Address" text (-1 for 0 or text
// that is no number).
int channelOfAddress(const QString &text)
{
    return clampedInt(qint64(text.toInt()) - 1);
}

constexpr int kInputModeOff = 0;
constexpr int kInputModeOffChannels = 2;
constexpr int kSixteenBitCode = 0;
constexpr int kTonalockFromMode = 2;
constexpr int kTunableWhiteChemistry = 5;
constexpr int kCctControlMode = 5;
constexpr int kDirectControlMode = 0;
constexpr int kBitsPerByte = 8;
constexpr int kMaxPackedBytes = 8;

bool isUnknownDeviceName(const QString &name)
{
    return name.compare(DeviceDictionary::kUnknownDevice, Qt::CaseInsensitive) == 0;
}

// Properties whose change recomputes the layout.
bool changesLayout(const QString &name)
{
    static const QStringList names = {kLedChemistry, kIwInputMode, kIwEwInputMode, kColorControlMode,
                                      kResolution, kTonalock, kDidezoZovuMode, kPixelCellCount,
                                      kHalfFullMode, kModelId, kProductCategory, kStartupColors};
    for (const QString &known : names) {
        if (sameName(name, known))
            return true;
    }
    return false;
}

} // namespace

int Light::colorChannelsFromLayout() const
{
    if (m_inputMode == kInputModeOff)
        return kInputModeOffChannels;
    const int forced = channelsOfControlMode(m_controlMode);
    return forced != 0 ? forced : channelsOfChemistry(m_ledChemistry);
}

void Light::updateChannelLayout()
{
    m_colorChannelCount = colorChannelsFromLayout();
    m_bytesPerChannel = m_resolution == kSixteenBitCode ? 2 : 1;
    m_channelCount = m_bytesPerChannel * m_colorChannelCount * (m_halfFull ? 2 : 1);
    if (m_channelCount < kHighestStartupChannel)
        removeStartupChannelsAbove(m_channelCount);
    m_tonalock = quint32(m_controlMode) >= quint32(kTonalockFromMode);
    applyProductCode();
    applyTonalockProfile();
    resetOutputColor();
    m_bytesCurrent = false;
    rebuildCacheKey();
}

int Light::getLastChannel()
{
    updateChannelLayout();
    return lastChannelOf(m_channel, m_channelCount);
}

const QString &startupChannelName(int n)
{
    static const QStringList names = [] {
        QStringList list;
        for (int i = 0; i <= kHighestStartupChannel; ++i)
            list.append(kStartupChannel.arg(i));
        return list;
    }();
    return names.at(n);
}

void Light::removeStartupChannelsAbove(int count)
{
    if (m_properties.isEmpty())
        return;
    for (int n = qMax(0, count) + 1; n <= kHighestStartupChannel; ++n)
        m_properties.remove(startupChannelName(n));
}

void Light::applyProductCode()
{
    if (!m_properties.contains(kModelId) || !m_properties.contains(kProductCategory))
        return;
    const quint32 model = m_properties.value(kModelId).toUInt();
    const quint32 category = m_properties.value(kProductCategory).toUInt();
    QString productCode;
    if (model != 0 && category != 0) {
        productCode = QStringLiteral("D.%1-P.%2-F.0004").arg(model, 4, 16, QLatin1Char('0'))
                          .arg(category, 4, 16, QLatin1Char('0'));
        m_properties.insert(kDeviceInfo, productCode);
    }
    // A product code no description knows (or none) names nothing: the
    // light then keeps the name of its serial number's range, so a fixture
    // the descriptions know is never called an unknown device.
    QString name = m_deviceDictionary->getDeviceNameForVariant(m_serialNumber, productCode);
    if (isUnknownDeviceName(name))
        name = m_deviceDictionary->getDeviceName(m_serialNumber);
    if (!name.isEmpty()) {
        m_name = name;
        emitUpdated();
    }
}

void Light::applyTonalockProfile()
{
    const QString chemistry = m_properties.value(kLedChemistry);
    if (!chemistry.isEmpty()) {
        m_tonalockProfileId = int(m_deviceDictionary->getTonalockProfileIdForVariant(
            m_serialNumber, m_properties.value(kDeviceInfo), chemistry));
    }
    if (m_tonalockProfileId == kTonalockIoProfile) {
        if (m_controlMode == kDirectControlMode)
            m_tonalockIoMode = kTonalockIoModeDirect;
        else if (m_controlMode == kCctControlMode)
            m_tonalockIoMode = kTonalockIoModeCct;
    }
}

void Light::resetOutputColor()
{
    // Transparent black in the light's own colour form, kept ready for the
    // end of every frame.
    if (m_colorChannelCount >= 4) {
        const QList<double> zeros(m_colorChannelCount + 1, 0.0);
        m_blackColor.setNchannelF(zeros, ColorProfileCatalog::profileLayout(m_tonalockProfileId),
                                  m_tonalockProfileId, m_tonalock);
    } else {
        m_blackColor.setRgbF(0.0, 0.0, 0.0, 0.0, m_tonalockProfileId);
    }
    m_blackColor.setTonalockFlag(m_tonalock);
    m_mix.outputColor = m_blackColor;
}

void Light::rebuildCacheKey()
{
    m_cacheKey.color = m_mix.outputColor;
    m_cacheKey.tonalock = m_tonalock;
    m_cacheKey.colorChannels = m_colorChannelCount;
    m_cacheKey.bytesPerChannel = m_bytesPerChannel;
    m_cacheKey.dimmingCurve = m_dimmingCurve;
    m_cacheKey.profileId = m_tonalockProfileId;
    m_cacheKey.ioMode = m_inputMode == kInputModeOff ? kInputModeOffIoMode : m_tonalockIoMode;
    m_cacheKey.halfFull = m_halfFull;
    m_cacheKey.ledChemistry = m_ledChemistry;
    m_cacheLayoutHash = DmxByteCache::layoutHashOf(m_cacheKey);
}

// ------------------------------------------------------------------ setters

void Light::setChannel(int channel)
{
    m_channel = channel;
    updateChannelLayout();
    if (m_mapModel) {
        if (DataSupply *supply = m_mapModel->getDataSupply(m_dataSupplyUid))
            supply->setDMXBufSize(lastChannelOf(m_channel, m_channelCount));
    }
    emitUpdated();
}

void Light::setLedChemistry(int code)
{
    m_ledChemistry = code;
    setProperty(kLedChemistry, m_propertyMapper->toDisplayValue(kLedChemistry, QString::number(code)));
    if (code == kTunableWhiteChemistry)
        m_inputMode = kInputModeOff;
    updateChannelLayout();
    emitUpdated();
}

void Light::setResolution(int code)
{
    m_resolution = code;
    setProperty(kResolution, m_propertyMapper->toDisplayValue(kResolution, QString::number(code)));
    updateChannelLayout();
    emitUpdated();
}

// ------------------------------------------------------------------ properties

void Light::setProperty(const QString &name, const QString &value)
{
    m_properties.insert(name, value);
    applyProperty(name);
    if (changesLayout(name))
        updateChannelLayout();
    Q_EMIT updatedLightProperty(m_uid, name, value);
}

quint32 Light::deviceValue(const QString &knownName, const QString &text) const
{
    return m_propertyMapper->toDeviceValue(knownName, text).toUInt();
}

bool Light::readDeviceValue(const QString &knownName, const QString &text, int *code) const
{
    bool ok = false;
    const quint32 value = m_propertyMapper->toDeviceValue(knownName, text).toUInt(&ok);
    if (ok)
        *code = int(value);
    return ok;
}

void Light::applyProperty(const QString &name)
{
    // A layout code changes only for a text that gives a device value: a
    // value not read yet ("--") or text that is none keeps the code as it
    // was, rather than switching the light to code 0 (input off, 16 bits).
    const QString text = m_properties.value(name);
    int halfFull = m_halfFull ? 1 : 0;
    if (sameName(name, kDmxAddress)) {
        m_channel = channelOfAddress(text);
        // An address stored here comes from a file, an import, the user or
        // a copy; the map builder marks a fixture's own reply after storing
        // it (and copyFrom takes its source's mark).
        m_addressReported = false;
    } else if (sameName(name, kResolution))
        readDeviceValue(kResolution, text, &m_resolution);
    else if (sameName(name, kDimmingCurve))
        readDeviceValue(kDimmingCurve, text, &m_dimmingCurve);
    else if (sameName(name, kColorControlMode))
        readDeviceValue(kColorControlMode, text, &m_controlMode);
    else if (sameName(name, kDidezoZovuMode))
        readDeviceValue(kDidezoZovuMode, text, &m_controlMode);
    else if (sameName(name, kLedChemistry))
        readDeviceValue(kLedChemistry, text, &m_ledChemistry);
    else if (sameName(name, kHalfFullMode)) {
        if (readDeviceValue(kHalfFullMode, text, &halfFull))
            m_halfFull = halfFull != 0;
    } else if (sameName(name, kIwEwInputMode))
        readDeviceValue(kIwEwInputMode, text, &m_inputMode);
    else if (sameName(name, kDeviceInfo))
        applyDeviceInfo(text);
    else if (name.startsWith(kStartupChannelPrefix) && m_properties.contains(kStartupColors))
        packStartupChannel(name, text);
}

void Light::applyDeviceInfo(const QString &text)
{
    // The last field counts the colour channels of one node. It comes from
    // the device or a file, so it is kept within what the byte image holds.
    const int channels = text.section(QLatin1Char('.'), -1).toInt();
    m_colorChannelCount = qBound(kMinColorChannels, channels, kMaxColorChannels);
    m_channelCount = m_colorChannelCount;
}

void Light::packStartupChannel(const QString &name, const QString &text)
{
    // "Startup Channel N" is byte S - N of "Startup Colors" (S bytes, byte 0
    // least significant), so channel 1 is the most significant byte. An N
    // outside 1..S names no byte and changes nothing.
    bool ok = false;
    const int n = name.mid(kStartupChannelPrefix.size()).trimmed().toInt(&ok);
    const int size = m_propertyMapper->getPayloadSizeBytes(kStartupColors);
    if (!ok || n < 1 || n > size || size > kMaxPackedBytes)
        return;
    const int shift = (size - n) * kBitsPerByte;
    quint64 colors = m_properties.value(kStartupColors).toULongLong();
    colors &= ~(quint64(0xFF) << shift);
    colors |= quint64(deviceValue(name, text) & 0xFF) << shift;
    m_properties.insert(kStartupColors, QString::number(colors));
}

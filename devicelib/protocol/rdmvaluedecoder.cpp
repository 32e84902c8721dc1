/*
 * Turns a parameter id and its data into display text. decode first sends ids with their own
 * layout to a dedicated reader. Any other id goes to fixedWidth, which checks three width tables.
 * If none of them matches, the data is shown as a hex dump. Each reader walks the data with a
 * big-endian reader and skips unwanted fields by reading them and dropping the result. All
 * functions are static and share no state.
 */
#include "rdmvaluedecoder.h"

#include "bigendianreader.h"
#include "rdmconstants.h"

#include <algorithm>
#include <array>

namespace {

// The maker's parameters whose value is one unsigned number of a fixed width.
constexpr std::array<quint16, 11> kUnsigned16Pids = {
    0x8011, 0x809A, 0x80D1, 0x8209, 0x8220, 0x8610, 0x8611, 0x8612, 0x8613, 0x8614, 0xA042};
// The current DMX personality and 0x0343 answer more than one byte; their
// value is the first.
constexpr std::array<quint16, 21> kUnsigned8Pids = {
    Rdm::Pid::kDmxPersonality, 0x0343,
    0x8030, 0x8204, 0x8600, 0x8602, 0x8604, 0x8606, 0x860C, 0x860D, 0x860F, 0x9C4A, 0x9F02,
    0x9F04, 0x9F05, 0x9F06, 0x9F07, 0x9F08, 0xA040, 0xA051, 0xA052};
constexpr std::array<quint16, 8> kUnsigned32Pids = {
    0x803A, 0x8211, 0x8213, 0x8400, 0x8401, 0x8402, 0x8406, 0xA021};

// Further parameters of the maker with their own layouts.
constexpr quint16 kPidAsciiLabel = 0x8072;
constexpr quint16 kPidUnsigned16List = 0x8090;
constexpr quint16 kPidSftNumber = 0x80C0;
constexpr quint16 kPidSecondWord = 0x8903;
constexpr quint16 kPidExtendedCount = 0x9040;
constexpr quint16 kPidExtendedCountField = 0x9041;

// The upload parameter answers one byte, or a 32-bit word shown in hex.
constexpr int kUploadParameterByteLength = 1;
constexpr int kUploadParameterWordLength = 4;

// An extended count whose high byte is one of these counts its low word as 1.
constexpr quint8 kExtendedCountSingle = 1;
constexpr quint8 kExtendedCountAll = 255;

// Linear search, which is enough for tables of a few ids.
template <std::size_t N>
bool contains(const std::array<quint16, N> &pids, quint16 pid)
{
    return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

// Every numeric result is shown as plain decimal through this one helper.
QString number(quint64 value)
{
    return QString::number(value);
}

// Reads and drops the first 16-bit word and shows the second: 00 01 00 2A gives "42".
QString secondWord(const QByteArray &data)
{
    BigEndianReader reader(data);
    reader.u16();
    return number(reader.u16());
}

} // namespace

QString RdmValueDecoder::decode(quint16 parameterId, const QByteArray &parameterData)
{
    // Ids with their own layout are tried before the width tables, so an id listed here never
    // reaches them.
    switch (parameterId) {
    case Rdm::Pid::kDeviceInfo:
        return deviceInfo(parameterData);
    case Rdm::Pid::kDeviceModelDescription:
    case Rdm::Pid::kSoftwareVersionLabel:
        return label(parameterData);
    case Rdm::Pid::kBootSoftwareVersionId:
    case kPidSecondWord:
        return secondWord(parameterData);
    case Rdm::Pid::kDmxStartAddress:
        return number(BigEndianReader(parameterData).u16());
    case kPidAsciiLabel:
        return asciiLabel(parameterData);
    case kPidUnsigned16List:
        return unsigned16List(parameterData);
    case kPidSftNumber:
        return sftNumber(parameterData);
    case kPidExtendedCount:
        return extendedCount(parameterData);
    // The value is the fourth byte, after one skipped byte and one skipped word: 05 00 10 07 gives
    // "7".
    case kPidExtendedCountField: {
        BigEndianReader reader(parameterData);
        reader.u8();
        reader.u16();
        return number(reader.u8());
    }
    case Rdm::Pid::kManufacturerUploadParam:
        return uploadParameter(parameterData);
    default:
        break;
    }
    // A flag, not an empty text, tells "no table knows this id" apart from a decoded value.
    bool decoded = false;
    const QString value = fixedWidth(parameterId, parameterData, &decoded);
    return decoded ? value : hexDump(parameterData);
}

// The tables are tried in the order 16, 8, then 32 bits, and the first match sets the width. Only
// the leading bytes are read and any further bytes are ignored.
QString RdmValueDecoder::fixedWidth(quint16 parameterId, const QByteArray &data, bool *decoded)
{
    BigEndianReader reader(data);
    *decoded = true;
    if (contains(kUnsigned16Pids, parameterId))
        return number(reader.u16());
    if (contains(kUnsigned8Pids, parameterId))
        return number(reader.u8());
    if (contains(kUnsigned32Pids, parameterId))
        return number(reader.u32());
    *decoded = false;
    return {};
}

QString RdmValueDecoder::deviceInfo(const QByteArray &data)
{
    // E1.20 DEVICE_INFO: protocol version, model id, product category,
    // software version, footprint, personality, personality count, start
    // address, sub-device count, sensor count. The text is the product code.
    BigEndianReader reader(data);
    // Skips the protocol version.
    reader.u16();
    const quint16 modelId = reader.u16();
    const quint16 category = reader.u16();
    // Skips the 32-bit software version so the footprint can be read next.
    reader.u32();
    const quint16 footprint = reader.u16();
    // Model id and category become four hex digits and footprint becomes four decimal digits:
    // model 0x0123, category 0x0509, footprint 16 give "D.0123-P.0509-F.0016".
    return QStringLiteral("D.%1-P.%2-F.%3")
        .arg(modelId, 4, 16, QLatin1Char('0'))
        .arg(category, 4, 16, QLatin1Char('0'))
        .arg(footprint, 4, 10, QLatin1Char('0'));
}

// Cuts at the first NUL byte, or keeps everything if there is none. It then decodes UTF-8 and
// trims whitespace from both ends.
QString RdmValueDecoder::label(const QByteArray &data)
{
    const qsizetype end = data.indexOf('\0');
    return QString::fromUtf8(end < 0 ? data : data.left(end)).trimmed();
}

// Non-ASCII characters are dropped after trimming, so whitespace next to a dropped character can
// stay.
QString RdmValueDecoder::asciiLabel(const QByteArray &data)
{
    QString text = label(data);
    text.removeIf([](QChar c) { return c.unicode() >= 128; });
    return text;
}

// Each value is followed by a colon, the last one too: 00 01 00 02 gives "1:2:", and empty data
// gives an empty text.
QString RdmValueDecoder::unsigned16List(const QByteArray &data)
{
    // One value per two data bytes; an odd last byte is no value.
    BigEndianReader reader(data);
    QString text;
    for (qsizetype i = 0; i < data.size() / 2; ++i)
        text += number(reader.u16()) + QLatin1Char(':');
    return text;
}

// Number, major and minor are zero-padded to 6, 2 and 2 digits: 00 7B 01 02 gives "SFT-000123-01
// V02".
QString RdmValueDecoder::sftNumber(const QByteArray &data)
{
    BigEndianReader reader(data);
    const quint16 number = reader.u16();
    const quint8 major = reader.u8();
    const quint8 minor = reader.u8();
    return QStringLiteral("SFT-%1-%2 V%3")
        .arg(number, 6, 10, QLatin1Char('0'))
        .arg(major, 2, 10, QLatin1Char('0'))
        .arg(minor, 2, 10, QLatin1Char('0'));
}

// Result is high byte times 65536 plus the low word: 02 00 05 gives 131077. A high byte of 1 or
// 255 replaces the low word with 1: 01 12 34 gives 65537.
QString RdmValueDecoder::extendedCount(const QByteArray &data)
{
    BigEndianReader reader(data);
    const quint8 high = reader.u8();
    quint32 low = reader.u16();
    if (high == kExtendedCountSingle || high == kExtendedCountAll)
        low = 1;
    return number(quint64(high) * 65536 + low);
}

// Any length other than 1 or 4 gives empty text, and decode returns that as it is, with no hex
// dump. Four bytes 00 00 01 00 give "0x00000100".
QString RdmValueDecoder::uploadParameter(const QByteArray &data)
{
    BigEndianReader reader(data);
    if (data.size() == kUploadParameterByteLength)
        return number(reader.u8());
    if (data.size() == kUploadParameterWordLength)
        return QStringLiteral("0x%1").arg(reader.u32(), 8, 16, QLatin1Char('0'));
    return {};
}

// Upper-case digits; empty data gives just "0x".
QString RdmValueDecoder::hexDump(const QByteArray &data)
{
    return QStringLiteral("0x") + QString::fromLatin1(data.toHex()).toUpper();
}

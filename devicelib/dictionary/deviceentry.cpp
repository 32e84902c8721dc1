/*
 * Builds one device description from a JSON file. The path constructor reads the file, and
 * readObject hands each top-level key to its own reader, which fills the serial ranges, memory-map
 * tokens, static values, discover port, Tonalock profiles and the kept parts of the bootloader and
 * firmware tables. A missing or malformed key leaves its field empty or at its default instead of
 * failing. Token queries look up the memory map by name. Each firmware getter passes a rule to
 * firmwareValue, which tries the Firmware table, then a static value, then the bootloader table.
 */
#include "deviceentry.h"

#include "devicedictionary.h"
#include "dictionarylog.h"
#include "jsonvaluetable.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Upper bounds for 16- and 32-bit firmware values; convert refuses anything larger, so the casts
// in the getters never cut a value.
constexpr quint64 kLimit16 = 0xFFFF;
constexpr quint64 kLimit32 = 0xFFFFFFFFu;
// Text used when a table lacks a key; a firmware value of 0 is never accepted, so a missing
// firmware key passes on to the next source.
const QString kMissingValue = QStringLiteral("0");

// Only these keys are kept from the BootloaderInfo object; readTextTable drops any other key.
const QStringList &bootloaderKeys()
{
    static const QStringList keys = {
        QStringLiteral("BLRev"),      QStringLiteral("ProcName"),  QStringLiteral("Heirarchy"),
        QStringLiteral("FileType"),   QStringLiteral("PageSize"),  QStringLiteral("WordSize"),
        QStringLiteral("WordCount"),  QStringLiteral("VerLoc"),    QStringLiteral("MagicLoc"),
        QStringLiteral("MagicFlag"),  QStringLiteral("BLID"),      QStringLiteral("FirmwareMajorVersion"),
        QStringLiteral("BL3_SFTLoc"), QStringLiteral("BL3_SFTVal"), QStringLiteral("BL3_RevLoc")};
    return keys;
}

// Only these keys are kept from the Firmware object; any other key in a file is ignored.
const QStringList &firmwareKeys()
{
    static const QStringList keys = {
        QStringLiteral("Number"),        QStringLiteral("Location"),  QStringLiteral("VersionLocation"),
        QStringLiteral("WordSize"),      QStringLiteral("WordCount"), QStringLiteral("PageSize"),
        QStringLiteral("FirmwareMajorVersion"), QStringLiteral("MagicLocation"),
        QStringLiteral("MagicFlag"),     QStringLiteral("UpdateType"), QStringLiteral("FileType")};
    return keys;
}

// Hexadecimal serial-number text; blanks around the digits are ignored and
// anything unreadable (a JSON number included) reads as 0.
quint64 readSerialBound(const QJsonValue &value)
{
    bool ok = false;
    const quint64 number = value.toString().trimmed().toULongLong(&ok, 16);
    return ok ? number : 0;
}

} // namespace

// The verification record is allocated here, so readVerification can assign through the pointer.
DeviceEntry::DeviceEntry()
    : verification(std::make_unique<Verification>())
{
}

// Reads the file at once; when it cannot be read, the entry keeps the values its fields were
// initialised to.
DeviceEntry::DeviceEntry(const QString &path)
    : filePath(path)
    , verification(std::make_unique<Verification>())
{
    loadFile();
}

DeviceEntry::~DeviceEntry() = default;

// Upper-cases the name and compares it with the string of each type from UNKNOWN through OTHER; a
// name that matches none gives UNKNOWN.
int DeviceEntry::deviceTypeFromName(const QString &name)
{
    const QString upper = name.toUpper();
    for (int type = DeviceDictionary::UNKNOWN; type <= DeviceDictionary::OTHER; ++type) {
        if (DeviceDictionary::deviceTypeToString(type) == upper)
            return type;
    }
    return DeviceDictionary::UNKNOWN;
}

// Case is ignored, so "tftp" and "TFTP" both give TFTP_UPDATE; an unlisted or absent keyword gives
// NO_FIRMWARE_UPDATE.
int DeviceEntry::updateMethodFromKeyword(const QString &keyword)
{
    static const QList<QPair<QString, int>> keywords = {
        {QStringLiteral("ZVDMX"), DeviceDictionary::SECURE_DMX_UPDATE},
        {QStringLiteral("Tremik"), DeviceDictionary::TREMIK_UPDATE},
        {QStringLiteral("TFTP"), DeviceDictionary::TFTP_UPDATE},
        {QStringLiteral("Wvk"), DeviceDictionary::WVK_UPDATE}};
    for (const auto &pair : keywords) {
        if (pair.first.compare(keyword, Qt::CaseInsensitive) == 0)
            return pair.second;
    }
    return DeviceDictionary::NO_FIRMWARE_UPDATE;
}

// The name is upper-cased first, so "hex" gives 2; any other name gives 0.
int DeviceEntry::fileTypeFromName(const QString &name)
{
    static const QHash<QString, int> types = {
        {QStringLiteral("BIN"), 1}, {QStringLiteral("HEX"), 2}, {QStringLiteral("UU"), 3}};
    return types.value(name.toUpper(), 0);
}

// A missing or unopenable file returns silently; only text that parses to no object, or to an
// object with no keys, is logged.
void DeviceEntry::loadFile()
{
    QFile file(filePath);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    if (root.isEmpty()) {
        qCDebug(lcDictionary) << "File" << filePath << "is empty or improperly formatted";
        return;
    }
    readObject(root);
}

// Each reader accepts the undefined value of an absent key and then reads nothing, so a file may
// leave out any section.
void DeviceEntry::readObject(const QJsonObject &root)
{
    deviceType = deviceTypeFromName(root.value(QLatin1String("DeviceType")).toString());
    deviceName = root.value(QLatin1String("DeviceName")).toString();
    readSerialRanges(root.value(QLatin1String("SerialNumberRanges")));
    readMemoryMap(root.value(QLatin1String("MemoryMap")));
    readVerification(root.value(QLatin1String("FileVerification")));
    readStaticValues(root.value(QLatin1String("StaticValues")));
    readDiscoverPort(root.value(QLatin1String("DiscoverPort")));
    readTonalockProfiles(root.value(QLatin1String("TonalockProfiles")));
    bootloaderInfo = readTextTable(root.value(QLatin1String("BootloaderInfo")), bootloaderKeys());
    firmwareParameters = readTextTable(root.value(QLatin1String("Firmware")), firmwareKeys());
}

// Ranges lacking either bound are skipped; one with a productCode key goes to productCodeRanges,
// every other to serialRanges, and both keep file order.
void DeviceEntry::readSerialRanges(const QJsonValue &value)
{
    for (const QJsonValue &element : value.toArray()) {
        const QJsonObject object = element.toObject();
        if (!object.contains(QLatin1String("start")) || !object.contains(QLatin1String("end")))
            continue;
        const quint64 start = readSerialBound(object.value(QLatin1String("start")));
        const quint64 end = readSerialBound(object.value(QLatin1String("end")));
        if (object.contains(QLatin1String("productCode")))
            productCodeRanges.append({start, end, object.value(QLatin1String("productCode")).toString()});
        else
            serialRanges.append({start, end});
    }
}

// Each token is keyed by the name its MemoryMapEntry reports, which is what the token getters look
// up.
void DeviceEntry::readMemoryMap(const QJsonValue &value)
{
    for (const QJsonValue &element : value.toArray()) {
        auto entry = QSharedPointer<MemoryMapEntry>::create(element.toObject());
        memoryMap.insert(entry->getName(), entry);
    }
}

// Each element starts from a default Verification and overwrites the shared record, so the last
// element wins; keys it lacks take Verification's defaults, not the previous element's values.
void DeviceEntry::readVerification(const QJsonValue &value)
{
    for (const QJsonValue &element : value.toArray()) {
        const QJsonObject object = element.toObject();
        Verification record;
        record.verified = object.value(QLatin1String("Verified")).toBool(record.verified);
        record.verifiedBy = object.value(QLatin1String("Verified By")).toString(record.verifiedBy);
        record.verifiedDate = object.value(QLatin1String("Verified Date")).toString(record.verifiedDate);
        *verification = record;
    }
}

void DeviceEntry::readStaticValues(const QJsonValue &value)
{
    for (const QJsonValue &element : value.toArray()) {
        const QJsonObject object = element.toObject();
        QString name;
        quint64 number = 0;
        // Key names are matched ignoring case, so "Name" and "VALUE" are read too.
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            const QString key = it.key().toLower();
            if (key == QLatin1String("name")) {
                name = it.value().toString();
            } else if (key == QLatin1String("value")) {
                const QString text = it.value().toString();
                bool ok = false;
                // Text containing lower-case "0x" goes to JsonValueTable::parseHex. Otherwise only
                // a JSON number is read, since toInteger gives 0 for a string, so "12" or "0X0C"
                // read as 0.
                if (text.contains(QLatin1String("0x")))
                    number = JsonValueTable::parseHex(text, &ok);
                else
                    number = static_cast<quint64>(it.value().toInteger());
            }
        }
        // Only the low 16 bits are kept, so 0x12345 is stored as 0x2345.
        staticValues.insert(name, static_cast<quint16>(number & kLimit16));
    }
}

// Only a JSON string of decimal digits that fits in 16 bits, such as "30303", sets the port; a
// JSON number fails to convert and leaves discoverPort unchanged.
void DeviceEntry::readDiscoverPort(const QJsonValue &value)
{
    bool ok = false;
    const quint16 port = value.toString().toUShort(&ok, 10);
    if (ok)
        discoverPort = port;
}

// A profile lacking any of its three keys is skipped.
void DeviceEntry::readTonalockProfiles(const QJsonValue &value)
{
    for (const QJsonValue &element : value.toArray()) {
        const QJsonObject object = element.toObject();
        if (!object.contains(QLatin1String("ledChemistry")) || !object.contains(QLatin1String("profileId"))
            || !object.contains(QLatin1String("inputModeMap")))
            continue;
        const QString chemistry = object.value(QLatin1String("ledChemistry")).toString();
        const QJsonObject modeObject = object.value(QLatin1String("inputModeMap")).toObject();
        QMap<int, int> modes;
        // Input-mode keys must be decimal text such as "3"; other keys are dropped. The value
        // stored per mode is not returned by getTonalockInputModes, which uses only the keys.
        for (auto it = modeObject.constBegin(); it != modeObject.constEnd(); ++it) {
            bool ok = false;
            const int inputMode = it.key().toInt(&ok, 10);
            if (ok)
                modes.insert(inputMode, static_cast<int>(it.value().toInteger()));
        }
        // profileId is read as a JSON integer, so an id written as a string gives 0.
        tonalockProfileIds.insert(chemistry, static_cast<uint>(object.value(QLatin1String("profileId")).toInteger()));
        tonalockInputModes.insert(chemistry, modes);
    }
}

QHash<QString, QString> DeviceEntry::readTextTable(const QJsonValue &value, const QStringList &keys)
{
    QHash<QString, QString> table;
    const QJsonObject object = value.toObject();
    for (const QString &key : keys) {
        if (!object.contains(key))
            continue;
        const QJsonValue item = object.value(key);
        // Strings are stored as they are and any other value as the decimal text of its integer,
        // so "PageSize": 256 becomes "256" and a boolean or array becomes "0".
        table.insert(key, item.isString() ? item.toString() : QString::number(item.toInteger()));
    }
    return table;
}

QSharedPointer<MemoryMapEntry> DeviceEntry::findMemoryMapEntry(const QString &token) const
{
    return memoryMap.value(token);
}

QStringList DeviceEntry::getCategory(const QString &token) const
{
    const auto entry = memoryMap.value(token);
    return entry ? entry->getCategory() : QStringList();
}

QList<quint16> DeviceEntry::getReadAddresses(const QString &token) const
{
    const auto entry = memoryMap.value(token);
    return entry ? entry->getReadAddresses() : QList<quint16>();
}

QList<quint16> DeviceEntry::getWriteAddresses(const QString &token) const
{
    const auto entry = memoryMap.value(token);
    return entry ? entry->getWriteAddresses() : QList<quint16>();
}

// An unknown chemistry gives 0.
uint DeviceEntry::getTonalockProfileId(const QString &ledChemistry) const
{
    return tonalockProfileIds.value(ledChemistry, 0);
}

// Gives the chemistry's input modes in ascending order, since QMap keeps its keys sorted; an
// unknown chemistry gives an empty list.
QList<int> DeviceEntry::getTonalockInputModes(const QString &ledChemistry) const
{
    return tonalockInputModes.value(ledChemistry).keys();
}

namespace {

// Reads a firmware text in the given base; a value wider than the result
// counts as unreadable rather than being cut.
bool convert(const QString &text, bool hexadecimal, quint64 limit, quint64 *result)
{
    bool ok = false;
    const quint64 value = hexadecimal ? JsonValueTable::parseHex(text, &ok) : text.toULongLong(&ok, 10);
    // For example "70000" under kLimit16 converts but exceeds 0xFFFF, so it is refused and *result
    // stays unchanged.
    if (!ok || value > limit)
        return false;
    *result = value;
    return true;
}

} // namespace

// A firmware text is taken only when it is readable, within the limit and nonzero; otherwise the
// static and bootloader steps follow.
quint64 DeviceEntry::firmwareValue(const FirmwareRule &rule) const
{
    quint64 value = 0;
    const QString firmwareText = firmwareParameters.value(QLatin1String(rule.firmwareKey), kMissingValue);
    if (convert(firmwareText, rule.firmwareBase == Base::Hexadecimal, rule.limit, &value) && value != 0)
        return value;
    // A present static value is returned when nonzero, when the rule takes it whenever present, or
    // when there is no bootloader key to fall back on. Static values hold 16 bits, so this step
    // gives at most 0xFFFF even for 32-bit rules.
    if (rule.staticName) {
        const QString name = QLatin1String(rule.staticName);
        const bool lastStep = rule.bootloaderKey == nullptr;
        if (staticValues.contains(name)) {
            const quint16 fixed = staticValues.value(name);
            if (fixed != 0 || rule.staticWhenPresent || lastStep)
                return fixed;
        }
        if (lastStep)
            return 0;
    }
    // Reached by rules with no static name, or when the static value is 0 and a bootloader key
    // remains. Example for getPageSize: no Firmware PageSize and sftPageSize 0, with bootloader
    // PageSize "128", gives 128.
    const QString bootText = bootloaderInfo.value(QLatin1String(rule.bootloaderKey), kMissingValue);
    return convert(bootText, rule.bootloaderBase == Base::Hexadecimal, rule.limit, &value) ? value : 0;
}

// Firmware FirmwareMajorVersion, then the bootloader key of the same name, both decimal; no static
// value is consulted.
quint16 DeviceEntry::getFirmwareMajorVersion() const
{
    return static_cast<quint16>(firmwareValue(
        {"FirmwareMajorVersion", Base::Decimal, nullptr, false, "FirmwareMajorVersion", Base::Decimal, kLimit16}));
}

// Firmware Location in hex, else static sftLocation whenever present, even 0; with no bootloader
// fallback, an absent static gives 0.
quint32 DeviceEntry::getSftLocation() const
{
    return static_cast<quint32>(
        firmwareValue({"Location", Base::Hexadecimal, "sftLocation", true, nullptr, Base::Decimal, kLimit32}));
}

// Firmware MagicFlag, then bootloader MagicFlag, both hexadecimal.
quint32 DeviceEntry::getMagicFlag() const
{
    return static_cast<quint32>(
        firmwareValue({"MagicFlag", Base::Hexadecimal, nullptr, false, "MagicFlag", Base::Hexadecimal, kLimit32}));
}

// Firmware MagicLocation, then bootloader MagicLoc, both hexadecimal.
quint32 DeviceEntry::getMagicLocation() const
{
    return static_cast<quint32>(firmwareValue(
        {"MagicLocation", Base::Hexadecimal, nullptr, false, "MagicLoc", Base::Hexadecimal, kLimit32}));
}

// Firmware Number in decimal, else static sftNumber whenever present; otherwise 0.
quint16 DeviceEntry::getSftNumber() const
{
    return static_cast<quint16>(
        firmwareValue({"Number", Base::Decimal, "sftNumber", true, nullptr, Base::Decimal, kLimit16}));
}

// Firmware PageSize, then a nonzero static sftPageSize, then bootloader PageSize, all decimal.
quint16 DeviceEntry::getPageSize() const
{
    return static_cast<quint16>(
        firmwareValue({"PageSize", Base::Decimal, "sftPageSize", false, "PageSize", Base::Decimal, kLimit16}));
}

// Firmware VersionLocation in hex, then a nonzero appVersionLocation, then bootloader VerLoc in
// hex.
quint32 DeviceEntry::getVersionLocation() const
{
    return static_cast<quint32>(firmwareValue({"VersionLocation", Base::Hexadecimal, "appVersionLocation", false,
                                               "VerLoc", Base::Hexadecimal, kLimit32}));
}

// Firmware WordCount in hex, then a nonzero sftWordCount, then bootloader WordCount in hex.
quint32 DeviceEntry::getWordCount() const
{
    return static_cast<quint32>(firmwareValue(
        {"WordCount", Base::Hexadecimal, "sftWordCount", false, "WordCount", Base::Hexadecimal, kLimit32}));
}

// Firmware WordSize, then a nonzero sftWordSize, then bootloader WordSize, all decimal.
quint32 DeviceEntry::getWordSize() const
{
    return static_cast<quint32>(
        firmwareValue({"WordSize", Base::Decimal, "sftWordSize", false, "WordSize", Base::Decimal, kLimit32}));
}

// Reads only the Firmware table's FileType; the BootloaderInfo FileType is not consulted, and an
// absent key gives 0.
int DeviceEntry::getFirmwareFileType() const
{
    return fileTypeFromName(firmwareParameters.value(QStringLiteral("FileType")));
}

// An absent UpdateType gives NO_FIRMWARE_UPDATE.
int DeviceEntry::getUpdateType() const
{
    return updateMethodFromKeyword(firmwareParameters.value(QStringLiteral("UpdateType")));
}

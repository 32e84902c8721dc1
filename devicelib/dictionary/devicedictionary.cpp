/*
 * Loads every device description file of one directory into owned entries and indexes them two
 * ways: by plain serial-number range, and by serial range paired with a product code (variants).
 * After loading, it cuts the 64-bit serial space at every range bound into segments, each mapped
 * to a shared Resolution: the plain entry and the indices of the variant ranges that cover that
 * segment. Every serial lookup is then a binary search over the segment starts, and the public
 * getters delegate to the plain entry, to a variant chosen by product code or model id, or to
 * both. The segment index is built once, after all files are loaded. The keypad and secure-node
 * serial ranges and the type names are fixed in code and do not depend on the files.
 */
#include "devicedictionary.h"

#include "dictionarylog.h"
#include "dictionaryresources.h"
#include "vyrexidentifier.h"

#include <QDebug>
#include <QDir>
#include <QSet>

#include <algorithm>
#include <limits>

namespace {

constexpr int kModelPartLength = 6; // "D." and four hexadecimal digits
const QString kModelPrefix = QStringLiteral("D.");
const QLatin1Char kProductCodeSeparator('-');

// Both bounds are inclusive, as isKeypadSerialNumber and isSecureDmxNodeSerialNumber compare with
// <= at each end.
struct FixedRange
{
    quint64 start;
    quint64 end;
};

FixedRange fixedRange(const char *start, const char *end)
{
    return {serialNumberFromString(QLatin1String(start)), serialNumberFromString(QLatin1String(end))};
}

// Function-local statics parse the bound strings once, on first use, and the same object is
// returned afterwards.
const FixedRange &keypadRange()
{
    static const FixedRange range = fixedRange("FDB60000", "FDB6FFFF");
    return range;
}

const QList<FixedRange> &secureNodeRanges()
{
    static const QList<FixedRange> ranges = {
        fixedRange("7A51A0000000", "7A51A000FFFF"), fixedRange("7A51A0010000", "7A51A0012FFF"),
        fixedRange("7A51A0020000", "7A51A0022FFF"), fixedRange("7A5102400000", "7A510240FFFF")};
    return ranges;
}

// A type's position in this list is the number deviceTypeToString takes, so inserting or
// reordering a name changes the text returned for every later type.
const QStringList &deviceTypeNames()
{
    static const QStringList names = {
        QStringLiteral("UNKNOWN"),   QStringLiteral("NVU"),          QStringLiteral("ETHERNET"),
        QStringLiteral("FIXTURE"),   QStringLiteral("ETHERNET_FIXTURE"), QStringLiteral("RDM_FIXTURE"),
        QStringLiteral("WVK_DEVICE"), QStringLiteral("RDM_NVU"),     QStringLiteral("KEYPAD"),
        QStringLiteral("OTHER")};
    return names;
}

// Case-insensitive equality, used for product-code model parts, device names and model ids.
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

DeviceDictionary *DeviceDictionary::instance()
{
    // A function-local static makes the first call thread-safe.
    static DeviceDictionary *dictionary = [] {
        // Registers the description resources before construction, because the constructor reads
        // kDescriptionDirectory straight away; the object is never deleted.
        registerDeviceDescriptionResources();
        return new DeviceDictionary(kDescriptionDirectory);
    }();
    return dictionary;
}

// The order is required: buildSegmentIndex reads plainIndex and variantIndex, which
// loadDescriptions fills.
DeviceDictionary::DeviceDictionary(const QString &directory)
{
    loadDescriptions(directory);
    buildSegmentIndex();
}

DeviceDictionary::~DeviceDictionary() = default;

void DeviceDictionary::loadDescriptions(const QString &directory)
{
    // Files are visited in name order so that duplicate ranges resolve the
    // same way on every platform.
    const QDir dir(directory);
    // QDir::Files lists only plain *.json files in this directory; subdirectories are not
    // searched.
    const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &file : files)
        addEntry(std::make_unique<DeviceEntry>(dir.filePath(file)));
}

// Ownership moves into entries; both indexes keep pointers to the owned entry, which stays at the
// same address inside its unique_ptr. Only a plain range with exactly the same start and end as an
// earlier one is reported; ranges that merely overlap are accepted without a message.
void DeviceDictionary::addEntry(std::unique_ptr<DeviceEntry> entry)
{
    DeviceEntry *raw = entry.get();
    for (const DeviceEntry::SerialRange &range : raw->getSerialNumberRanges()) {
        const PlainKey key{range.start, range.end};
        const auto existing = plainIndex.find(key);
        if (existing != plainIndex.end()) {
            const QString earlier = existing->second ? existing->second->getDeviceName() : QString();
            qCDebug(lcDictionary) << "DeviceDictionary - Duplicated sn range" << key << earlier << "is duplicated by"
                     << raw->getDeviceName();
        }
        // The later file replaces the earlier entry for a duplicated range; with name-ordered
        // loading, the file whose name sorts last wins.
        plainIndex[key] = raw;
    }
    for (const DeviceEntry::ProductCodeRange &range : raw->getProductCodeRanges())
        variantIndex[VariantKey{range.start, range.end, range.productCode}] = raw;
    entries.push_back(std::move(entry));
}

// Example: a plain range [100,199] and a variant range [150,299] give bounds 0,100,200,150,300,
// sorted to 0,100,150,200,300. The segments are 0 with nothing (-1), 100 with the plain entry
// only, 150 with both, 200 with the variant only and 300 with nothing again.
void DeviceDictionary::buildSegmentIndex()
{
    // Variant indices stored in resolutions point into this vector, so its order is fixed here, in
    // variantIndex's iteration order.
    for (const auto &[key, entry] : variantIndex)
        variantRanges.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key), entry.data()});

    // Every serial between two neighbouring bounds is held by the same ranges.
    std::vector<quint64> bounds{0};
    auto addBounds = [&bounds](quint64 start, quint64 end) {
        bounds.push_back(start);
        // At the largest serial, end + 1 would wrap to 0, so no bound follows a range that ends
        // there.
        if (end != std::numeric_limits<quint64>::max())
            bounds.push_back(end + 1);
    };
    for (const auto &item : plainIndex)
        addBounds(item.first.first, item.first.second);
    for (const VariantRange &range : variantRanges)
        addBounds(range.start, range.end);
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

    for (const quint64 serial : bounds) {
        const DeviceEntry *plain = nullptr;
        // When plain ranges overlap, the first match in plainIndex's iteration order covers the
        // segment; later overlapping plain entries are not reachable through it. This
        // bounds-by-ranges scan runs once, at construction.
        for (const auto &[key, entry] : plainIndex) {
            if (key.first <= serial && serial <= key.second) {
                plain = entry.data();
                break;
            }
        }
        QList<int> variants;
        for (int i = 0; i < int(variantRanges.size()); ++i) {
            if (variantRanges[i].start <= serial && serial <= variantRanges[i].end)
                variants.append(i);
        }
        segmentStarts.push_back(serial);
        // -1 marks a segment that no range covers; resolutionOf turns it into nullptr.
        segmentResolution.push_back(plain || !variants.isEmpty() ? resolutionFor(plain, variants) : -1);
    }
}

// Returns an existing resolution only for an identical plain entry and identical list of variant
// indices. A new resolution may still reuse an address table when its plain entry and its variant
// entries, compared position by position, are the same descriptions reached through different
// ranges.
int DeviceDictionary::resolutionFor(const DeviceEntry *plain, const QList<int> &variants)
{
    for (int i = 0; i < int(resolutions.size()); ++i) {
        if (resolutions[i].plain == plain && resolutions[i].variants == variants)
            return i;
    }
    Resolution resolution{plain, variants, -1};
    // Resolutions with the same descriptions share one address table.
    for (const Resolution &other : resolutions) {
        if (other.plain != plain || other.variants.size() != variants.size())
            continue;
        bool same = true;
        for (int i = 0; i < variants.size() && same; ++i)
            same = variantRanges[other.variants[i]].entry == variantRanges[variants[i]].entry;
        if (same) {
            resolution.addressTable = other.addressTable;
            break;
        }
    }
    if (resolution.addressTable < 0) {
        addressTables.push_back(buildAddressTable(resolution));
        resolution.addressTable = int(addressTables.size()) - 1;
    }
    resolutions.push_back(resolution);
    return int(resolutions.size()) - 1;
}

// Plain tokens come first, then the variant tokens not already seen, so when two tokens read the
// same address, the one earlier in that order owns it. Each token's addresses come from
// addressesOf, meaning the plain entry's list if it is non-empty, otherwise the first variant's
// non-empty list.
QHash<quint16, QString> DeviceDictionary::buildAddressTable(const Resolution &resolution) const
{
    // The first token, in look-up order, whose read addresses hold an address.
    QStringList tokens = resolution.plain ? resolution.plain->getTokenNames() : QStringList();
    tokens += variantTokenNames(resolution);
    QHash<quint16, QString> table;
    for (const QString &token : tokens) {
        for (const quint16 address : addressesOf(resolution, token, true)) {
            if (!table.contains(address))
                table.insert(address, token);
        }
    }
    return table;
}

// upper_bound finds the first segment start greater than serial, and the segment before it holds
// serial. For example, 175 with starts 0,100,150,200,300 stops at 200, so segment 150 is used.
// segmentStarts is empty only if buildSegmentIndex has not run.
const DeviceDictionary::Resolution *DeviceDictionary::resolutionOf(quint64 serial) const
{
    if (segmentStarts.empty())
        return nullptr;
    const auto it = std::upper_bound(segmentStarts.begin(), segmentStarts.end(), serial);
    const int index = segmentResolution[std::distance(segmentStarts.begin(), it) - 1];
    return index < 0 ? nullptr : &resolutions[index];
}

const DeviceEntry *DeviceDictionary::plainEntry(quint64 serial) const
{
    const Resolution *resolution = resolutionOf(serial);
    return resolution ? resolution->plain : nullptr;
}

QList<const DeviceEntry *> DeviceDictionary::variantEntries(quint64 serial) const
{
    QList<const DeviceEntry *> list;
    if (const Resolution *resolution = resolutionOf(serial)) {
        for (const int index : resolution->variants) {
            if (variantRanges[index].entry)
                list.append(variantRanges[index].entry);
        }
    }
    return list;
}

// Compares only the first kModelPartLength characters, case-insensitively, so product codes that
// differ after the model part choose the same variant. The first matching variant in the
// resolution's order wins, and an empty product code finds none.
const DeviceEntry *DeviceDictionary::variantEntry(quint64 serial, const QString &productCode) const
{
    const Resolution *resolution = resolutionOf(serial);
    if (!resolution || productCode.isEmpty())
        return nullptr;
    const QString model = productCode.left(kModelPartLength);
    for (const int index : resolution->variants) {
        if (sameName(variantRanges[index].productCode.left(kModelPartLength), model))
            return variantRanges[index].entry;
    }
    return nullptr;
}

// Takes the product code up to its first '-', then the text after "D." parsed as hexadecimal, and
// compares that number's decimal form with modelId. For example, "D.00FF-X" gives 255 and matches
// modelId "255". A code without "D.", or whose remainder does not parse, is skipped.
const DeviceEntry *DeviceDictionary::variantEntryForModelId(quint64 serial, const QString &modelId) const
{
    const Resolution *resolution = resolutionOf(serial);
    if (!resolution)
        return nullptr;
    for (const int index : resolution->variants) {
        const QString model = variantRanges[index].productCode.section(kProductCodeSeparator, 0, 0);
        const qsizetype prefix = model.indexOf(kModelPrefix);
        if (prefix < 0)
            continue;
        bool ok = false;
        const quint64 id = model.mid(prefix + kModelPrefix.size()).toULongLong(&ok, 16);
        if (ok && sameName(QString::number(id), modelId))
            return variantRanges[index].entry;
    }
    return nullptr;
}

const DeviceEntry *DeviceDictionary::resolvedEntry(quint64 serial, const QString &productCode) const
{
    // Does not fall back: with a non-empty product code and no matching variant, the result is
    // nullptr even if the serial has a plain entry.
    return productCode.isEmpty() ? plainEntry(serial) : variantEntry(serial, productCode);
}

// The union of the variants' token names in first-appearance order; duplicates are dropped by
// exact, case-sensitive match.
QStringList DeviceDictionary::variantTokenNames(const Resolution &resolution) const
{
    QStringList names;
    QSet<QString> seen;
    for (const int index : resolution.variants) {
        const DeviceEntry *entry = variantRanges[index].entry;
        if (!entry)
            continue;
        for (const QString &token : entry->getTokenNames()) {
            if (!seen.contains(token)) {
                seen.insert(token);
                names.append(token);
            }
        }
    }
    return names;
}

// Lists are never merged. The plain entry's non-empty list wins outright, otherwise the first
// variant with a non-empty list, otherwise an empty list.
QList<quint16> DeviceDictionary::addressesOf(const Resolution &resolution, const QString &token,
                                             bool read) const
{
    auto addresses = [&](const DeviceEntry *entry) {
        return read ? entry->getReadAddresses(token) : entry->getWriteAddresses(token);
    };
    if (resolution.plain) {
        const QList<quint16> own = addresses(resolution.plain);
        if (!own.isEmpty())
            return own;
    }
    for (const int index : resolution.variants) {
        const DeviceEntry *entry = variantRanges[index].entry;
        if (!entry)
            continue;
        const QList<quint16> list = addresses(entry);
        if (!list.isEmpty())
            return list;
    }
    return {};
}

// --- names and types -------------------------------------------------------

QString DeviceDictionary::getDeviceName(quint64 serial) const
{
    const DeviceEntry *entry = plainEntry(serial);
    return entry ? entry->getDeviceName() : kUnknownDevice;
}

QString DeviceDictionary::getDeviceNameForVariant(quint64 serial, const QString &productCode) const
{
    const DeviceEntry *entry = resolvedEntry(serial, productCode);
    return entry ? entry->getDeviceName() : kUnknownDevice;
}

QString DeviceDictionary::getAnyDeviceName(quint64 serial) const
{
    // Unlike getDeviceName, this falls back to the first variant covering the serial when no plain
    // range does.
    if (const DeviceEntry *entry = plainEntry(serial))
        return entry->getDeviceName();
    const QList<const DeviceEntry *> variants = variantEntries(serial);
    return variants.isEmpty() ? kUnknownDevice : variants.constFirst()->getDeviceName();
}

DeviceDictionary::DeviceType DeviceDictionary::getDeviceType(quint64 serial) const
{
    // Only the plain entry gives a type, so a serial covered only by variant ranges reports
    // UNKNOWN.
    const DeviceEntry *entry = plainEntry(serial);
    return entry ? static_cast<DeviceType>(entry->getDeviceType()) : UNKNOWN;
}

bool DeviceDictionary::hasProductCodeVariants(quint64 serial) const
{
    const Resolution *resolution = resolutionOf(serial);
    return resolution && !resolution->variants.isEmpty();
}

QString DeviceDictionary::getProductCodeForName(const QString &deviceName) const
{
    // The first variant range, in variantRanges order, whose device name matches
    // case-insensitively; an empty string when none matches.
    for (const VariantRange &range : variantRanges) {
        if (range.entry && sameName(range.entry->getDeviceName(), deviceName))
            return range.productCode;
    }
    return QString();
}

quint64 DeviceDictionary::getSerialNumberForName(const QString &deviceName) const
{
    // Plain ranges are searched before variant ranges, and the start of the matching range is
    // returned. The 0 returned for no match cannot be told apart from a range that starts at 0.
    for (const auto &[key, entry] : plainIndex) {
        if (entry && sameName(entry->getDeviceName(), deviceName))
            return key.first;
    }
    for (const VariantRange &range : variantRanges) {
        if (range.entry && sameName(range.entry->getDeviceName(), deviceName))
            return range.start;
    }
    return 0;
}

QList<quint64> DeviceDictionary::getSerialNumbersOfType(int deviceType) const
{
    QList<quint64> starts;
    QSet<QString> names;
    // One range start per device name, with names compared in lower case, in plainIndex's
    // iteration order.
    for (const auto &[key, entry] : plainIndex) {
        if (!entry || entry->getDeviceType() != deviceType)
            continue;
        const QString name = entry->getDeviceName().toLower();
        if (!names.contains(name)) {
            names.insert(name);
            starts.append(key.first);
        }
    }
    return starts;
}

QStringList DeviceDictionary::getVariantDeviceNamesOfType(int deviceType, bool excludeMarked) const
{
    QStringList names;
    QSet<QString> seen;
    for (const VariantRange &range : variantRanges) {
        if (!range.entry || range.entry->getDeviceType() != deviceType)
            continue;
        const QString name = range.entry->getDeviceName();
        if (seen.contains(name.toLower()))
            continue;
        seen.insert(name.toLower());
        // The exclusion test looks at the product code of the first variant range carrying this
        // name, not necessarily at this range's own code.
        if (excludeMarked && getProductCodeForName(name).contains(kExcludedProductPart))
            continue;
        names.append(name);
    }
    return names;
}

// --- tokens and addresses --------------------------------------------------

QStringList DeviceDictionary::getTokenNames(quint64 serial) const
{
    const DeviceEntry *entry = plainEntry(serial);
    return entry ? entry->getTokenNames() : QStringList();
}

QStringList DeviceDictionary::getTokenNamesForVariant(quint64 serial, const QString &productCode) const
{
    const DeviceEntry *entry = variantEntry(serial, productCode);
    return entry ? entry->getTokenNames() : QStringList();
}

QStringList DeviceDictionary::getTokenNamesForModelId(quint64 serial, const QString &modelId) const
{
    const DeviceEntry *entry = variantEntryForModelId(serial, modelId);
    return entry ? entry->getTokenNames() : QStringList();
}

QStringList DeviceDictionary::getAllVariantTokenNames(quint64 serial) const
{
    const Resolution *resolution = resolutionOf(serial);
    return resolution ? variantTokenNames(*resolution) : QStringList();
}

QString DeviceDictionary::getTokenNameByAddress(quint64 serial, quint16 address) const
{
    const Resolution *resolution = resolutionOf(serial);
    if (!resolution)
        return kUnknownToken;
    // Reads the address table shared by every resolution with the same descriptions. An unknown
    // serial or an address held by no token gives kUnknownToken.
    return addressTables[resolution->addressTable].value(address, kUnknownToken);
}

QList<quint16> DeviceDictionary::getReadAddresses(quint64 serial, const QString &token) const
{
    const Resolution *resolution = resolutionOf(serial);
    return resolution ? addressesOf(*resolution, token, true) : QList<quint16>();
}

QList<quint16> DeviceDictionary::getWriteAddresses(quint64 serial, const QString &token) const
{
    const Resolution *resolution = resolutionOf(serial);
    return resolution ? addressesOf(*resolution, token, false) : QList<quint16>();
}

QStringList DeviceDictionary::getCategory(quint64 serial, const QString &token) const
{
    // Category, value kind, access and values are taken from the plain entry only; a variant-only
    // serial gives empty results and 0 access.
    const DeviceEntry *entry = plainEntry(serial);
    return entry ? entry->getCategory(token) : QStringList();
}

QString DeviceDictionary::getValueKind(quint64 serial, const QString &token) const
{
    const DeviceEntry *entry = plainEntry(serial);
    const auto mapEntry = entry ? entry->findMemoryMapEntry(token) : nullptr;
    return mapEntry ? mapEntry->getValueKind() : QString();
}

qint32 DeviceDictionary::getAccess(quint64 serial, const QString &token) const
{
    const DeviceEntry *entry = plainEntry(serial);
    const auto mapEntry = entry ? entry->findMemoryMapEntry(token) : nullptr;
    return mapEntry ? mapEntry->getAccess() : 0;
}

QHash<QString, QString> DeviceDictionary::getValues(quint64 serial, const QString &token) const
{
    const DeviceEntry *entry = plainEntry(serial);
    const auto mapEntry = entry ? entry->findMemoryMapEntry(token) : nullptr;
    return mapEntry ? mapEntry->getValues() : QHash<QString, QString>();
}

// --- static values and colour calibration ----------------------------------

QStringList DeviceDictionary::getStaticValueNames(quint64 serial) const
{
    const DeviceEntry *entry = plainEntry(serial);
    return entry ? entry->getStaticValueNames() : QStringList();
}

quint16 DeviceDictionary::getStaticValue(const QString &name, quint64 serial) const
{
    const DeviceEntry *entry = plainEntry(serial);
    return entry ? entry->getStaticValue(name) : 0;
}

bool DeviceDictionary::hasStaticValue(const QString &name, quint64 serial) const
{
    const DeviceEntry *entry = plainEntry(serial);
    return entry && entry->hasStaticValue(name);
}

QStringList DeviceDictionary::getLedChemistries(quint64 serial, const QString &productCode) const
{
    const DeviceEntry *entry = resolvedEntry(serial, productCode);
    return entry ? entry->getLedChemistries() : QStringList();
}

QString DeviceDictionary::getVariantNameForLedChemistry(quint64 serial, const QString &ledChemistry) const
{
    // The first variant covering the serial whose chemistries include ledChemistry gives the name;
    // the plain entry is not consulted.
    for (const DeviceEntry *entry : variantEntries(serial)) {
        if (entry->getLedChemistries().contains(ledChemistry))
            return entry->getDeviceName();
    }
    return kUnknownDevice;
}

uint DeviceDictionary::getTonalockProfileId(quint64 serial, const QString &ledChemistry) const
{
    const DeviceEntry *entry = plainEntry(serial);
    return entry ? entry->getTonalockProfileId(ledChemistry) : 0;
}

uint DeviceDictionary::getTonalockProfileIdForVariant(quint64 serial, const QString &productCode,
                                                      const QString &ledChemistry) const
{
    const DeviceEntry *entry = resolvedEntry(serial, productCode);
    return entry ? entry->getTonalockProfileId(ledChemistry) : 0;
}

QList<int> DeviceDictionary::getTonalockInputModes(quint64 serial, const QString &productCode,
                                                   const QString &ledChemistry) const
{
    const DeviceEntry *entry = resolvedEntry(serial, productCode);
    return entry ? entry->getTonalockInputModes(ledChemistry) : QList<int>();
}

// --- firmware ----------------------------------------------------------------

quint16 DeviceDictionary::getFirmwareMajorVersion(quint64 serial, const QString &productCode) const
{
    return firmwareValue(serial, productCode, &DeviceEntry::getFirmwareMajorVersion);
}

quint32 DeviceDictionary::getSftLocation(quint64 serial, const QString &productCode) const
{
    return firmwareValue(serial, productCode, &DeviceEntry::getSftLocation);
}

quint32 DeviceDictionary::getMagicFlag(quint64 serial, const QString &productCode) const
{
    return firmwareValue(serial, productCode, &DeviceEntry::getMagicFlag);
}

quint32 DeviceDictionary::getMagicLocation(quint64 serial, const QString &productCode) const
{
    return firmwareValue(serial, productCode, &DeviceEntry::getMagicLocation);
}

quint16 DeviceDictionary::getSftNumber(quint64 serial, const QString &productCode) const
{
    return firmwareValue(serial, productCode, &DeviceEntry::getSftNumber);
}

quint16 DeviceDictionary::getPageSize(quint64 serial, const QString &productCode) const
{
    return firmwareValue(serial, productCode, &DeviceEntry::getPageSize);
}

int DeviceDictionary::getFirmwareFileType(quint64 serial, const QString &productCode) const
{
    return firmwareValue(serial, productCode, &DeviceEntry::getFirmwareFileType);
}

quint32 DeviceDictionary::getVersionLocation(quint64 serial, const QString &productCode) const
{
    return firmwareValue(serial, productCode, &DeviceEntry::getVersionLocation);
}

quint32 DeviceDictionary::getWordCount(quint64 serial, const QString &productCode) const
{
    return firmwareValue(serial, productCode, &DeviceEntry::getWordCount);
}

quint32 DeviceDictionary::getWordSize(quint64 serial, const QString &productCode) const
{
    return firmwareValue(serial, productCode, &DeviceEntry::getWordSize);
}

DeviceDictionary::FirmwareUpdateMethod DeviceDictionary::getFirmwareUpdateMethod(quint64 serial,
                                                                                  const QString &productCode) const
{
    // An explicit "UpdateType" of the description decides first.
    if (const DeviceEntry *resolved = resolvedEntry(serial, productCode)) {
        const int method = resolved->getUpdateType();
        if (method != NO_FIRMWARE_UPDATE)
            return static_cast<FirmwareUpdateMethod>(method);
    }
    const DeviceEntry *plain = plainEntry(serial);
    const int type = plain ? plain->getDeviceType() : UNKNOWN;
    const QString name = plain ? plain->getDeviceName() : kUnknownDevice;
    // For RDM fixtures, secure-range membership chooses between the two methods. For any other
    // type, a serial in a secure-node range gets SECURE_DMX_UPDATE before the switch below. For
    // example, a secure-range serial whose plain type is NVU never reaches the NVU case.
    const bool secure = isSecureDmxNodeSerialNumber(serial);
    if (type == RDM_FIXTURE)
        return secure ? SECURE_DMX_UPDATE : TREMIK_UPDATE;
    if (type == FIXTURE || secure)
        return SECURE_DMX_UPDATE;
    switch (type) {
    case NVU:
        // NVU and Ethernet fixture split on the device name: the listed model name, compared
        // case-insensitively, gets WVK_UPDATE and every other name gets TFTP_UPDATE.
        return sameName(name, kWvkNvuModelName) ? WVK_UPDATE : TFTP_UPDATE;
    case ETHERNET_FIXTURE:
        return sameName(name, kWvkEthernetFixtureModelName) ? WVK_UPDATE : TFTP_UPDATE;
    case ETHERNET:
    case KEYPAD:
        return TFTP_UPDATE;
    case WVK_DEVICE:
    case RDM_NVU:
        return WVK_UPDATE;
    default:
        return NO_FIRMWARE_UPDATE;
    }
}

// --- fixed ranges and type names -------------------------------------------

bool DeviceDictionary::isKeypadSerialNumber(quint64 serial)
{
    // Fixed in code and independent of the loaded files, so it answers even for serials that no
    // description covers.
    return keypadRange().start <= serial && serial <= keypadRange().end;
}

bool DeviceDictionary::isSecureDmxNodeSerialNumber(quint64 serial)
{
    return std::any_of(secureNodeRanges().cbegin(), secureNodeRanges().cend(),
                       [serial](const FixedRange &range) { return range.start <= serial && serial <= range.end; });
}

QString DeviceDictionary::deviceTypeToString(int deviceType)
{
    // A negative or too-large type number returns the first name rather than failing.
    if (deviceType < 0 || deviceType >= deviceTypeNames().size())
        return deviceTypeNames().constFirst();
    return deviceTypeNames().at(deviceType);
}

/*
 * Loads the main and RDM property maps once into a process-wide mapper and answers lookups by
 * token or by display name. Each loaded entry is owned by entries and indexed twice by raw
 * pointer: by its token name, and under its display name in a list that puts the most recently
 * loaded entry first. Calls by token go through the token index; calls by display name take the
 * newest entry for single fields, or walk the whole list where several entries share a name.
 * Nothing is added after construction, so every lookup only reads.
 */
#include "propertymapper.h"

#include "dictionarylog.h"
#include "dictionaryresources.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kPropertyMapKey = QStringLiteral("PropertyMap");
constexpr int kReadOnlyDigitIndex = 2;
constexpr int kWriteBit = 2;
constexpr int kBitsPerByte = 8;
constexpr int kDefaultPayloadBytes = 1;

// A failed lookup returns this prefixed text rather than an empty value.
QString notFound(const QString &prefix, const QString &name)
{
    return prefix + QStringLiteral(": ") + name;
}

// Non-numbers and negatives give 0, so a list name the entry cannot map reaches the device as 0.
quint32 unsignedOrZero(const QString &text)
{
    bool ok = false;
    const quint32 value = text.toUInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

PropertyMapper *PropertyMapper::instance()
{
    // A function-local static makes the first call thread-safe.
    static PropertyMapper *mapper = [] {
        // The property-map resources are registered before the constructor reads the maps; the
        // mapper is created on first use and never deleted.
        registerPropertyMapResources();
        return new PropertyMapper(kMainMapPath, kRdmMapPath);
    }();
    return mapper;
}

PropertyMapper::PropertyMapper(const QString &mainMapPath, const QString &rdmMapPath)
{
    loadPropertyMap(mainMapPath, PropertyEntry::MAIN_MAP);
    // The RDM map loads second, so its entries are the newest under any display name that both
    // maps use.
    loadPropertyMap(rdmMapPath, PropertyEntry::RDM_MAP);
}

PropertyMapper::~PropertyMapper() = default;

void PropertyMapper::loadPropertyMap(const QString &path, int source)
{
    QFile file(path);
    // A missing or unopenable file is skipped without a message, and the mapper simply lacks those
    // entries.
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    // Invalid JSON also yields an empty object, so it is reported the same way as an empty file.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    if (root.isEmpty()) {
        qCDebug(lcDictionary) << "File" << path << "is empty or improperly formatted";
        return;
    }
    const QJsonValue array = root.value(kPropertyMapKey);
    if (!array.isArray())
        return;
    for (const QJsonValue &element : array.toArray()) {
        auto entry = std::make_unique<PropertyEntry>(element.toObject(), source);
        // Entries without a token name are dropped and reach neither index.
        if (entry->getTokenName().isEmpty())
            continue;
        // Moving the unique_ptr leaves the object where it is, so the raw pointer stays valid as
        // long as entries holds it.
        PropertyEntry *raw = entry.get();
        entries.push_back(std::move(entry));
        tokenIndex.insert(raw->getTokenName(), raw);
        // Prepending puts the newest entry first, which newestEntry, getPayloadSizeBytes and the
        // merging code rely on.
        displayNameIndex[raw->getStringName()].prepend(raw);
    }
}

const PropertyEntry *PropertyMapper::entryOfToken(const QString &token) const
{
    return tokenIndex.value(token, nullptr);
}

const PropertyEntry *PropertyMapper::newestEntry(const QString &displayName) const
{
    const auto it = displayNameIndex.constFind(displayName);
    // The isEmpty test keeps constFirst from running on an empty list.
    if (it == displayNameIndex.constEnd() || it->isEmpty())
        return nullptr;
    return it->constFirst();
}

QString PropertyMapper::getStringName(const QString &token) const
{
    const PropertyEntry *entry = entryOfToken(token);
    return entry ? entry->getStringName() : notFound(kUnsupportedToken, token);
}

QString PropertyMapper::getValueKindByToken(const QString &token) const
{
    const PropertyEntry *entry = entryOfToken(token);
    return entry ? entry->getValueKind() : notFound(kUnsupportedToken, token);
}

QHash<QString, QString> PropertyMapper::getValuesByToken(const QString &token) const
{
    const PropertyEntry *entry = entryOfToken(token);
    return entry ? entry->getValues() : QHash<QString, QString>();
}

QStringList PropertyMapper::getValueNamesByToken(const QString &token) const
{
    const PropertyEntry *entry = entryOfToken(token);
    return entry ? entry->getValues().keys() : QStringList();
}

bool PropertyMapper::isRdmToken(const QString &token) const
{
    const PropertyEntry *entry = entryOfToken(token);
    // An unknown token counts as not RDM.
    return entry && entry->getSource() == PropertyEntry::RDM_MAP;
}

bool PropertyMapper::hasToken(const QString &token) const
{
    return tokenIndex.contains(token);
}

quint32 PropertyMapper::toDeviceValueByToken(const QString &token, const QString &value) const
{
    const PropertyEntry *entry = entryOfToken(token);
    // An unknown token converts the given text directly, so "42" gives 42.
    return unsignedOrZero(entry ? entry->toDeviceValue(value) : value);
}

bool PropertyMapper::acceptsValueByToken(const QString &token, const QString &value, QString *accepts) const
{
    const PropertyEntry *entry = entryOfToken(token);
    if (entry)
        return entry->acceptsValue(value, accepts);
    *accepts = QStringLiteral("nothing: the device has no such property");
    return false;
}

QString PropertyMapper::toDisplayValueByToken(const QString &token, const QString &value) const
{
    const PropertyEntry *entry = entryOfToken(token);
    return entry ? entry->toDisplayValue(value) : value;
}

QString PropertyMapper::getDescription(const QString &displayName) const
{
    const PropertyEntry *entry = newestEntry(displayName);
    return entry ? entry->getDescription() : notFound(kUnsupportedToken, displayName);
}

QString PropertyMapper::getValueKind(const QString &displayName) const
{
    const PropertyEntry *entry = newestEntry(displayName);
    return entry ? entry->getValueKind() : notFound(kUnsupportedToken, displayName);
}

QStringList PropertyMapper::getCategory(const QString &displayName) const
{
    const PropertyEntry *entry = newestEntry(displayName);
    return entry ? entry->getCategories() : QStringList();
}

qint32 PropertyMapper::getAccess(const QString &displayName) const
{
    const PropertyEntry *entry = newestEntry(displayName);
    return entry ? entry->getAccess() : -1;
}

bool PropertyMapper::isReadOnly(const QString &displayName) const
{
    // The third digit of the access code holds the write permission bit.
    const PropertyEntry *entry = newestEntry(displayName);
    // Unknown names and codes of 0 or below are never read-only.
    if (!entry || entry->getAccess() <= 0)
        return false;
    const QString digits = QString::number(entry->getAccess());
    if (digits.size() <= kReadOnlyDigitIndex)
        return false;
    // Example: access 764 has 4 as its third digit, bit 2 clear, so it is read-only; 766 has 6,
    // bit set, so it is writable; 75 has no third digit and is writable.
    const int digit = digits.at(kReadOnlyDigitIndex).digitValue();
    return (digit & kWriteBit) == 0;
}

int PropertyMapper::getPayloadSizeBytes(const QString &displayName) const
{
    // Walks newest first and takes the first nonzero payload, which is in bits: 16 gives 2 bytes,
    // and no nonzero payload gives 1.
    for (const PropertyEntry *entry : displayNameIndex.value(displayName)) {
        if (entry->getPayloadSize() != 0)
            return entry->getPayloadSize() / kBitsPerByte;
    }
    return kDefaultPayloadBytes;
}

QHash<QString, QString> PropertyMapper::getValues(const QString &displayName) const
{
    const QList<PropertyEntry *> entries = displayNameIndex.value(displayName);
    // One entry (nearly every name): its own table, shared, not copied.
    if (entries.size() == 1)
        return entries.first()->getValues();
    // Newest first, later copies overwriting: the oldest entry's text wins.
    QHash<QString, QString> merged;
    for (const PropertyEntry *entry : entries) {
        const QHash<QString, QString> &table = entry->getValues();
        for (auto it = table.constBegin(); it != table.constEnd(); ++it)
            merged.insert(it.key(), it.value());
    }
    return merged;
}

bool PropertyMapper::hasProperty(const QString &displayName) const
{
    return newestEntry(displayName) != nullptr;
}

QString PropertyMapper::getTokenName(const QString &displayName, const QStringList &candidates) const
{
    // Candidates are tried in order and only their string names are compared, ignoring case; the
    // first match wins even when other tokens share that name.
    for (const QString &candidate : candidates) {
        const PropertyEntry *entry = entryOfToken(candidate);
        if (entry && entry->getStringName().compare(displayName, Qt::CaseInsensitive) == 0)
            return candidate;
    }
    return notFound(kUnsupportedProperty, displayName);
}

QString PropertyMapper::toDeviceValue(const QString &displayName, const QString &value) const
{
    // Every entry of the name converts the given text; the oldest one's
    // result is the answer.
    const QList<PropertyEntry *> named = displayNameIndex.value(displayName);
    // The oldest entry is the last one in the newest-first list.
    return named.isEmpty() ? value : named.constLast()->toDeviceValue(value);
}

QString PropertyMapper::toDisplayValue(const QString &displayName, const QString &value) const
{
    const QList<PropertyEntry *> named = displayNameIndex.value(displayName);
    // An unknown display name returns the text unchanged.
    return named.isEmpty() ? value : named.constLast()->toDisplayValue(value);
}

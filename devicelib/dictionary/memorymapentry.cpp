/*
 * Builds one memory-map property from its JSON object: the name first, then the read and write
 * addresses, then the flags, categories, default and value table. Address keys are accepted in two
 * shapes, a shared "address" or a separate "readAddress" and "writeAddress" pair; any other mix is
 * logged and leaves both address lists empty. Every address is cut to its low 16 bits.
 */
#include "memorymapentry.h"

#include "dictionarylog.h"
#include "jsonvaluetable.h"

#include <QDebug>
#include <QJsonArray>

namespace {

const QString kAddress = QStringLiteral("address");
const QString kReadAddress = QStringLiteral("readAddress");
const QString kWriteAddress = QStringLiteral("writeAddress");
// Addresses are 16-bit, so 0x12345 keeps 0x2345.
constexpr quint64 kAddressMask = 0xFFFF;

// An array adds every element (0 included); a single number only when its
// low 16 bits are not 0, so "address": 0 describes no address.
QList<quint16> readAddressValue(const QJsonValue &value)
{
    QList<quint16> list;
    if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            list.append(static_cast<quint16>(item.toInteger() & kAddressMask));
        return list;
    }
    // A non-number reads as 0 and so adds nothing, as does 0x10000, whose low 16 bits are 0.
    const quint16 single = static_cast<quint16>(value.toInteger() & kAddressMask);
    if (single != 0)
        list.append(single);
    return list;
}

} // namespace

MemoryMapEntry::MemoryMapEntry(const QJsonObject &object)
{
    if (object.contains(QLatin1String("name")))
        name = object.value(QLatin1String("name")).toString();
    readAddressKeys(object);
    readDetails(object);
}

void MemoryMapEntry::readAddressKeys(const QJsonObject &object)
{
    const bool hasAddress = object.contains(kAddress);
    const bool hasRead = object.contains(kReadAddress);
    const bool hasWrite = object.contains(kWriteAddress);
    // With "address" alone both lists get the same addresses; "address" together with only one of
    // the other two keys falls through to the log branch.
    if (hasAddress && !hasRead && !hasWrite) {
        readAddresses = readAddressValue(object.value(kAddress));
        writeAddresses = readAddresses;
    } else if (hasRead && hasWrite) {
        readAddresses = readAddressValue(object.value(kReadAddress));
        writeAddresses = readAddressValue(object.value(kWriteAddress));
        // Marks that the read and write addresses were given separately.
        sameAddress = 0;
    } else {
        qCDebug(lcDictionary) << "Json file missing read/write addresses or is invalid";
    }
}

void MemoryMapEntry::readDetails(const QJsonObject &object)
{
    // A missing or non-boolean flag reads as false.
    userConfigurable = object.value(QLatin1String("userConfigurable")).toBool(false);
    readOnly = object.value(QLatin1String("readOnly")).toBool(false);
    // access stays -1 when the key is absent.
    if (object.contains(QLatin1String("access")))
        access = static_cast<qint32>(object.value(QLatin1String("access")).toInteger());
    const QJsonValue category = object.value(QLatin1String("category"));
    // A string or an array of strings fills categories; any other shape leaves the list empty.
    if (category.isString()) {
        categories = QStringList{category.toString()};
    } else if (category.isArray()) {
        for (const QJsonValue &item : category.toArray())
            categories.append(item.toString());
    }
    if (object.contains(QLatin1String("defaultValue"))) {
        hasDefault = true;
        defaultValue = static_cast<qint32>(object.value(QLatin1String("defaultValue")).toInteger());
    }
    const QJsonValue valuesJson = object.value(QLatin1String("values"));
    // Without a values array, valueKind stays empty rather than None.
    if (valuesJson.isArray())
        valueKind = JsonValueTable::read(valuesJson.toArray(), values);
}

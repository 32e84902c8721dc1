#include "csvvalidator.h"

#include "csvformat.h"
#include "datasupply.h"
#include "devicedictionary.h"
#include "light.h"
#include "mapmodel.h"
#include "modelconstants.h"
#include "propertymapper.h"
#include "vyrexidentifier.h"

#include <QHostAddress>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

const QString kValueSeparator = QStringLiteral(" - ");
const QString kRangeKind = QStringLiteral("Range");
const QString kNoAddress = QStringLiteral("0.0.0.0");
constexpr int kSupplyPorts = 1;
constexpr quint8 kSupplyPortType = ModelConstants::kPortTypeAlternate;
// A property value travels as an unsigned 32-bit number.
constexpr qlonglong kLargestValue = std::numeric_limits<quint32>::max();

bool isTextColumn(const QString &name)
{
    return name == CsvValidator::kSerialColumn || name == CsvValidator::kIpColumn
           || name == CsvValidator::kNewIpColumn || name == CsvValidator::kNameColumn;
}

bool isNumericColumn(const QString &name)
{
    return name == CsvValidator::kDmxColumn;
}

// "dmx_address" is kept as "dmx address", the property's display name.
QString numericFieldName(const QString &column)
{
    return QString(column).replace(QLatin1Char('_'), QLatin1Char(' '));
}

bool isHexSerial(const QString &text)
{
    bool ok = false;
    QString(text).remove(QLatin1Char(':')).toULongLong(&ok, 16);
    return ok;
}

const QRegularExpression &dottedQuad()
{
    static const QString part = QStringLiteral("(?:[0-1]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])");
    static const QRegularExpression expression(QStringLiteral("^") + part + QStringLiteral("\\.") + part
                                               + QStringLiteral("\\.") + part + QStringLiteral("\\.") + part
                                               + QStringLiteral("$"));
    return expression;
}

// A name holds no control character and no replacement character (what
// bytes that were no UTF-8 were read as): it may become a device's name.
bool isPrintableName(const QString &name)
{
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) {
        return c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter;
    });
}

// A dotted address in its plain decimal form: a part padded with zeros
// ("010") is read as the decimal number a spreadsheet means, never as the
// octal one QHostAddress would take. Any other text is returned as it is.
QString decimalAddress(const QString &text)
{
    if (!dottedQuad().match(text).hasMatch())
        return text;
    QStringList parts = text.split(QLatin1Char('.'));
    for (QString &part : parts)
        part = QString::number(part.toInt());
    return parts.join(QLatin1Char('.'));
}

} // namespace

CsvValidator::CsvValidator(MapModel *model, QObject *parent)
    : QObject(parent)
    , m_dictionary(DeviceDictionary::instance())
    , m_propertyMapper(PropertyMapper::instance())
    , m_model(model)
{
    Q_ASSERT(model);
    m_errorTexts = {
        {NO_ERROR, QStringLiteral("No Error")},
        {INVALID_IP_ADDRESS, QStringLiteral("Invalid IP Address")},
        {INVALID_NEW_IP_ADDRESS, QStringLiteral("Invalid New IP Address")},
        {INVALID_SERIAL_NUMBER, QStringLiteral("Invalid Serial Number")},
        {INVALID_NAME, QStringLiteral("Invalid Name")},
        {INVALID_PROPERTY, QStringLiteral("Invalid Property")},
        {INVALID_PROPERTY_VALUE, QStringLiteral("Invalid Property Value")},
        {DUPLICATE_IP_ADDRESS, QStringLiteral("Duplicate IP Address")},
        {MISSING_SERIAL_NUMBER, QStringLiteral("Missing Serial Number")},
        {MISSING_IP_ADDRESS, QStringLiteral("Missing IP Address")},
        {MISSING_TYPE, QStringLiteral("Missing Type")},
        {NEW_IP_FOR_FIXTURE, QStringLiteral("New IP provided for a fixture")},
        {NONEXISTENT_IP_ADDRESS, QStringLiteral("Nonexistent IP Address")},
        {NOT_ENOUGH_INFORMATION, QStringLiteral("Not enough information")},
    };
}

// ------------------------------------------------------------------ header

bool CsvValidator::validateHeader(const QString &line)
{
    m_columns.clear();
    m_claimedAddresses.clear();
    rebuildSupplyIndex();
    if (line.isEmpty())
        return true;
    QStringList columns;
    for (const QString &part : CsvFormat::splitFields(line)) {
        const QString name = part.simplified().toLower();
        if (name.isEmpty() || (!isTextColumn(name) && !isNumericColumn(name)))
            return false;
        columns.append(name);
    }
    m_columns = columns;
    return true;
}

// ------------------------------------------------------------------ rows

void CsvValidator::validateRow(const QString &line, int row)
{
    const QStringList parts = CsvFormat::splitFields(line);
    if (parts.size() < m_columns.size()) {
        // A blank line carries nothing to lose; a short one is reported
        // rather than dropped unseen.
        if (!line.trimmed().isEmpty())
            Q_EMIT invalidEntry(quint32(row), {errorText(NOT_ENOUGH_INFORMATION)});
        return;
    }
    readFields(parts);
    QStringList errors = checkDeviceFields();
    errors += checkPropertyFields();
    errors.removeDuplicates();
    if (!errors.isEmpty())
        Q_EMIT invalidEntry(quint32(row), errors);
    else
        emitDevice();
    m_textFields.clear();
    m_numericFields.clear();
    m_unreadFields.clear();
    m_fieldTokens.clear();
}

void CsvValidator::readFields(const QStringList &parts)
{
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        const QString value = parts.at(i).simplified();
        if (value.isEmpty())
            continue;
        const QString &column = m_columns.at(i);
        if (isTextColumn(column)) {
            m_textFields.insert(column, value);
            continue;
        }
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        if (ok)
            m_numericFields.insert(numericFieldName(column), number);
        else
            m_unreadFields.insert(numericFieldName(column), value);
    }
}

QString CsvValidator::withValue(ErrorCode code, const QString &value) const
{
    return errorText(code) + kValueSeparator + value;
}

QStringList CsvValidator::checkDeviceFields() const
{
    if (m_textFields.size() < 2)
        return {errorText(NOT_ENOUGH_INFORMATION)};
    QStringList errors;
    const bool numbers = !m_numericFields.isEmpty() || !m_unreadFields.isEmpty();
    const auto ip = m_textFields.constFind(kIpColumn);
    if (ip == m_textFields.constEnd()) {
        errors.append(errorText(MISSING_IP_ADDRESS));
    } else {
        if (!isValidIpAddress(*ip))
            errors.append(withValue(INVALID_IP_ADDRESS, *ip));
        if (!findSupplyByIp(*ip))
            errors.append(withValue(NONEXISTENT_IP_ADDRESS, *ip));
    }
    const auto serial = m_textFields.constFind(kSerialColumn);
    const auto newIp = m_textFields.constFind(kNewIpColumn);
    if (newIp != m_textFields.constEnd()) {
        // Compared by value: the address of a supply of the model, or one
        // that an earlier line of the file moves another supply to.
        const QString address = decimalAddress(*newIp);
        const auto claimed = m_claimedAddresses.constFind(address);
        if (findSupplyByIp(address)
            || (claimed != m_claimedAddresses.constEnd() && *claimed != m_textFields.value(kIpColumn)))
            errors.append(withValue(DUPLICATE_IP_ADDRESS, *newIp));
        // A broadcast, loopback, multicast or reserved address is no address
        // to give a device.
        if (!isValidIpAddress(address) || isInKnownSubnet(address))
            errors.append(withValue(INVALID_NEW_IP_ADDRESS, *newIp));
        // The serial is read by value, colon form included.
        if (serial != m_textFields.constEnd()
            && (numbers || DeviceDictionary::isFixture(m_dictionary->getDeviceType(serialNumberFromString(*serial)))))
            errors.append(errorText(NEW_IP_FOR_FIXTURE));
    }
    const auto name = m_textFields.constFind(kNameColumn);
    if (name != m_textFields.constEnd() && !isPrintableName(*name))
        errors.append(withValue(INVALID_NAME, *name));
    if (serial != m_textFields.constEnd() && !isHexSerial(*serial))
        errors.append(withValue(INVALID_SERIAL_NUMBER, *serial));
    else if (serial == m_textFields.constEnd() && numbers)
        errors.append(errorText(MISSING_SERIAL_NUMBER));
    return errors;
}

QStringList CsvValidator::checkPropertyFields()
{
    QStringList errors;
    for (auto it = m_unreadFields.cbegin(); it != m_unreadFields.cend(); ++it)
        errors.append(withValue(INVALID_PROPERTY_VALUE, it.value()));
    if (m_numericFields.isEmpty())
        return errors;
    const quint64 serial = serialNumberFromString(m_textFields.value(kSerialColumn));
    // A fixture line's value is written as the user sees it, so it is held
    // to the shown range. So is the line of a light the model holds: the
    // export writes every light's address as shown (channel + 1), also a
    // light whose type makes its line a supply line (an Ethernet fixture's).
    // A true supply line's value is never written and keeps the range of
    // the values table.
    const bool shown = isFixtureLine(serial) || m_model->findLightBySerialNumber(serial);
    for (auto it = m_numericFields.cbegin(); it != m_numericFields.cend(); ++it) {
        const PropertyMatch match = matchProperty(serial, it.key());
        if (!match.exists) {
            errors.append(withValue(INVALID_PROPERTY, it.key()));
            continue;
        }
        m_fieldTokens.insert(it.key(), match.token);
        const qlonglong value = it.value();
        const qlonglong minimum = shown ? match.shownMinimum : match.minimum;
        const qlonglong maximum = shown ? match.shownMaximum : match.maximum;
        const bool outside = match.ranged && (value < minimum || value > maximum);
        if (outside || value < 0 || value > kLargestValue)
            errors.append(withValue(INVALID_PROPERTY_VALUE, QString::number(value)));
    }
    return errors;
}

// The candidates are the tokens of the device's description followed by
// those of its product-code variants. A device without variants is looked
// up once per description (named by the dictionary) and column.
CsvValidator::PropertyMatch CsvValidator::matchProperty(quint64 serial, const QString &name)
{
    const bool variants = m_dictionary->hasProductCodeVariants(serial);
    const QString key = variants ? QString() : m_dictionary->getDeviceName(serial) + QLatin1Char('\n') + name;
    if (!variants) {
        const auto cached = m_matchCache.constFind(key);
        if (cached != m_matchCache.constEnd())
            return *cached;
    }
    QStringList candidates = m_dictionary->getTokenNames(serial);
    if (variants)
        candidates += m_dictionary->getAllVariantTokenNames(serial);
    PropertyMatch match;
    match.token = m_propertyMapper->getTokenName(name, candidates);
    match.exists = m_propertyMapper->hasToken(match.token);
    const QString kind = match.exists ? m_propertyMapper->getValueKindByToken(match.token) : QString();
    if (kind.compare(kRangeKind, Qt::CaseInsensitive) == 0)
        readRange(match);
    if (!variants)
        m_matchCache.insert(key, match);
    return match;
}

// The range's bounds are the numbers of its values table, whether the
// table keeps them as its names or as its values. The table holds the
// device's form; the shown bounds are the same in the form the user sees
// and a fixture's write takes, which for a 0-based DMX offset (0..511) is
// one above (1..512), so a fixture line the write would refuse is named
// before the question and the last address passes.
void CsvValidator::readRange(PropertyMatch &match) const
{
    QList<qlonglong> bounds;
    const QHash<QString, QString> values = m_propertyMapper->getValuesByToken(match.token);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        for (const QString &text : {it.key(), it.value()}) {
            bool ok = false;
            const qlonglong bound = text.toLongLong(&ok);
            if (ok)
                bounds.append(bound);
        }
    }
    if (bounds.size() < 2)
        return;
    match.ranged = true;
    match.minimum = *std::min_element(bounds.cbegin(), bounds.cend());
    match.maximum = *std::max_element(bounds.cbegin(), bounds.cend());
    match.shownMinimum = shownBound(match.token, match.minimum);
    match.shownMaximum = shownBound(match.token, match.maximum);
}

qlonglong CsvValidator::shownBound(const QString &token, qlonglong bound) const
{
    bool ok = false;
    const qlonglong shown = m_propertyMapper->toDisplayValueByToken(token, QString::number(bound)).toLongLong(&ok);
    return ok ? shown : bound;
}

// ------------------------------------------------------------------ devices

// A line is a fixture's when the serial number's type is a fixture or an
// RDM fixture, or a Wvk device given a DMX address other than 0; any other
// line is a supply's.
bool CsvValidator::isFixtureLine(quint64 serial) const
{
    const int type = m_dictionary->getDeviceType(serial);
    const bool addressed = m_numericFields.value(numericFieldName(kDmxColumn)) != 0;
    return DeviceDictionary::isFixture(type) || DeviceDictionary::isRdmFixture(type)
           || (DeviceDictionary::isWvkDevice(type) && addressed);
}

void CsvValidator::emitDevice()
{
    const quint64 serial = serialNumberFromString(m_textFields.value(kSerialColumn));
    if (isFixtureLine(serial))
        createLight(serial);
    else
        createDataSupply(serial);
}

void CsvValidator::createDataSupply(quint64 serial)
{
    auto *supply = new DataSupply(ModelConstants::kModeVyrexUnicast);
    supply->setUid(m_model->generateUid());
    supply->setSerialNumber(serial);
    supply->setIpAddress(QHostAddress(m_textFields.value(kIpColumn)));
    supply->setName(m_textFields.value(kNameColumn));
    supply->setFamily(m_dictionary->getDeviceName(serial));
    for (auto it = m_numericFields.cbegin(); it != m_numericFields.cend(); ++it)
        supply->setProperty(it.key(), QString::number(it.value()));
    supply->setPortCount(kSupplyPorts);
    supply->setPortType(0, kSupplyPortType);
    const QString newIp = decimalAddress(m_textFields.value(kNewIpColumn));
    if (!newIp.isEmpty())
        m_claimedAddresses.insert(newIp, m_textFields.value(kIpColumn));
    Q_EMIT validDataSupply(supply, newIp);
}

void CsvValidator::createLight(quint64 serial)
{
    auto *light = new Light();
    light->setSerialNumber(serial);
    light->setUid(serial);
    light->setName(m_textFields.value(kNameColumn));
    for (auto it = m_numericFields.cbegin(); it != m_numericFields.cend(); ++it)
        light->setProperty(m_propertyMapper->getStringName(m_fieldTokens.value(it.key())), QString::number(it.value()));
    Q_EMIT validLight(light, m_textFields.value(kIpColumn));
}

// ------------------------------------------------------------------ addresses

bool CsvValidator::isValidIpAddress(const QString &text)
{
    const QHostAddress address(text);
    if (address.isNull() || address.protocol() != QAbstractSocket::IPv4Protocol
        || address == QHostAddress(kNoAddress))
        return false;
    return dottedQuad().match(text).hasMatch();
}

void CsvValidator::rebuildSupplyIndex()
{
    m_supplyUidByIp.clear();
    const QHash<quint64, DataSupply *> supplies = m_model->getDataSupplies();
    for (DataSupply *supply : supplies) {
        // The first supply of the table with an address answers for it.
        if (!supply || supply->getMode() != ModelConstants::kModeVyrexUnicast)
            continue;
        const QString ip = supply->getIpAddress();
        if (!m_supplyUidByIp.contains(ip))
            m_supplyUidByIp.insert(ip, supply->getUid());
    }
}

DataSupply *CsvValidator::findSupplyByIp(const QString &ip) const
{
    const auto it = m_supplyUidByIp.constFind(ip);
    if (it != m_supplyUidByIp.constEnd()) {
        DataSupply *supply = m_model->getDataSupply(it.value());
        if (supply && supply->getMode() == ModelConstants::kModeVyrexUnicast && supply->getIpAddress() == ip)
            return supply;
    }
    // Not indexed, or changed since: ask the model, and remember the answer.
    DataSupply *supply = m_model->findDataSupplyByIp(ip);
    if (supply)
        m_supplyUidByIp.insert(ip, supply->getUid());
    return supply;
}

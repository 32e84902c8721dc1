/*
 * Turns property, raw, DMX-address, universe, name and IP-address writes into datagrams sent
 * through the device transport, choosing the route from the device type the dictionary reports.
 * Fixtures take EEPROM byte writes inside advanced mode, which is entered by repeated datagrams
 * and left by a reset. Set-type devices take one set datagram, and RDM devices an RDM set with a
 * big-endian payload. Each value is checked before anything is sent. Multi-device writes enter
 * advanced mode once per fixture address and list it in heldAddresses; pending IP changes wait for
 * a discovery reply; one mutex guards both.
 */
#include "vyrexwriteinterface.h"

#include "accesslog.h"
#include "deviceclock.h"
#include "devicedictionary.h"
#include "jobabort.h"
#include "networkmanager.h"
#include "propertymapper.h"
#include "sequencenumbergenerator.h"
#include "unicastaddress.h"
#include "vyrexidentifier.h"
#include "vyrexreadinterface.h"
#include "vyrexrequestbuilders.h"

#include <QDebug>
#include <QMutexLocker>

#include <algorithm>

namespace {

constexpr int kBitsPerByte = 8;
// Keeps the low eight bits after a shift: one EEPROM or payload byte.
constexpr quint64 kByteMask = 0xFF;

// Distinct bytes a value may occupy in the given number of bytes; a value
// wider than that would lose its high bytes.
bool fitsInBytes(quint64 value, int bytes)
{
    // Eight or more bytes hold any quint64, and returning here also keeps the shift below 64 bits.
    if (bytes >= int(sizeof(quint64)))
        return true;
    // No bytes hold only 0, so a zero or negative payload size accepts just the value 0.
    if (bytes <= 0)
        return value == 0;
    // For example, 0x1FF in one byte: 0x1FF >> 8 is 1, so it does not fit, while 0xFF >> 8 is 0
    // and fits.
    return (value >> (kBitsPerByte * bytes)) == 0;
}

} // namespace

namespace {

constexpr quint64 kRawByteMax = 0xFF;
// The largest value the 32-bit field of a set datagram carries.
constexpr quint64 kRawWordMax = 0xFFFFFFFF;

// A number with a C-style base prefix ("0x" hex, leading "0" octal, else
// decimal), or false for a text that is not one.
bool parseCStyle(const QString &text, quint64 *value)
{
    const QString trimmed = text.trimmed();
    // Whitespace around the text is dropped first, and a leading sign is refused outright, so only
    // unsigned text is read.
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('-')) || trimmed.startsWith(QLatin1Char('+')))
        return false;
    // Base 0 lets Qt take the base from the prefix: "0x10" reads 16, "010" reads 8 and "10" reads
    // 10. Text beyond 64 bits or with stray characters leaves ok false.
    bool ok = false;
    *value = trimmed.toULongLong(&ok, 0);
    return ok;
}

bool parseDecimal(const QString &text, quint64 *value)
{
    const QString trimmed = text.trimmed();
    // Only digits pass, so "0x10", "+5" and inner spaces are refused; base 10 makes "010" read as
    // 10, not 8.
    if (trimmed.isEmpty() || !std::all_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c.isDigit(); }))
        return false;
    bool ok = false;
    *value = trimmed.toULongLong(&ok, 10);
    return ok;
}

// "[a, b, ...]" or a single number: one byte each; an empty list part is 0.
bool parseByteList(const QString &text, QByteArray *bytes)
{
    QString list = text;
    // Any '[' makes the text a list, and every bracket anywhere in it is then removed before it is
    // split on commas.
    const bool isList = text.contains(QLatin1Char('['));
    if (isList)
        list.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    // Empty parts are kept, so "[1,,3]" gives the bytes 1, 0, 3 and "[]" gives one 0 byte; text
    // without brackets is read as a single part.
    const QStringList parts = isList ? list.split(QLatin1Char(','), Qt::KeepEmptyParts) : QStringList{list};
    for (const QString &part : parts) {
        quint64 value = 0;
        // Only list parts may be empty; a bare empty text fails in parseCStyle instead.
        if (isList && part.trimmed().isEmpty()) {
            bytes->append(char(0));
            continue;
        }
        // The first bad part ends the parse; "[1,256]" fails on 256 because a byte holds at most
        // 255.
        if (!parseCStyle(part, &value) || value > kRawByteMax)
            return false;
        bytes->append(char(value));
    }
    return true;
}

void refuseRawValue(const QString &value, const QString &expected)
{
    // Logs the refused text in quotes together with the form that the device type takes.
    qCWarning(lcAccess).noquote() << "[writeRawValue] value" << ('"' + value + '"') << "refused: expected" << expected;
}

const QString kRawFixtureForm = QStringLiteral("a decimal byte value (0 to 255) for a fixture");
const QString kRawSetForm = QStringLiteral("an unsigned 32-bit number");
const QString kRawRdmForm = QStringLiteral("a byte value (0 to 255) or a [..] list of them");
// Besides being shown to the user, this text is the mark hasRawWrite looks for on a type with no
// raw write.
const QString kNoRawWrite = QStringLiteral("nothing: the device type has no raw write");

// The raw value a device type takes: for a fixture one decimal byte, for a
// supply or other Ethernet device one 32-bit number, for an RDM device the
// bytes of a byte list. False, with the form it takes, otherwise.
bool readRawValue(int deviceType, const QString &value, quint64 *number, QByteArray *bytes, QString *expected)
{
    // Each branch sets the expected form before parsing, so the caller gets the form even when the
    // value fails.
    switch (deviceType) {
    case DeviceDictionary::FIXTURE:
        *expected = kRawFixtureForm;
        // A fixture takes only plain decimal, so "0x10" is refused here although a set-type device
        // would take it.
        return parseDecimal(value, number) && *number <= kRawByteMax;
    case DeviceDictionary::NVU:
    case DeviceDictionary::ETHERNET:
    case DeviceDictionary::ETHERNET_FIXTURE:
    case DeviceDictionary::KEYPAD:
        *expected = kRawSetForm;
        // Hex and octal are read here; 4294967296 is refused because it is wider than 32 bits.
        return parseCStyle(value, number) && *number <= kRawWordMax;
    case DeviceDictionary::RDM_FIXTURE:
    case DeviceDictionary::WVK_DEVICE:
        *expected = kRawRdmForm;
        // The bytes of an RDM value go to bytes, and number is left untouched.
        return parseByteList(value, bytes);
    default:
        *expected = kNoRawWrite;
        return false;
    }
}

// The device name is written as text, the IP address through an address
// change, a unicast target address as its number (typed dotted, or as the
// number the device reports and keeps); every other property by its number.
bool acceptsTextValue(const QString &token, const QString &value, bool *accepted, QString *accepts)
{
    // Returns true when the token is one of the three text-typed ones, with the verdict in
    // accepted; false sends the caller on to the numeric checks.
    if (token == VyrexWriteInterface::kDeviceNameToken) {
        *accepted = true;
        return true;
    }
    if (token == VyrexWriteInterface::kIpAddressToken) {
        *accepted = UnicastAddress::isDotted(value);
        if (!*accepted)
            *accepts = QStringLiteral("an IPv4 address such as 192.168.1.20");
        return true;
    }
    if (token == VyrexWriteInterface::kUnicastAddressToken) {
        *accepted = UnicastAddress::isDotted(value) || UnicastAddress::numberOf(value).has_value();
        if (!*accepted)
            *accepts = QStringLiteral("an IPv4 address such as 192.168.1.20, or the number the device keeps "
                                      "(0 to 4294967295)");
        return true;
    }
    return false;
}

} // namespace

VyrexWriteInterface *VyrexWriteInterface::instance()
{
    // Built on the first call as a function-local static, which the language initializes once even
    // with concurrent callers, from the process-wide collaborators. It is never deleted.
    static VyrexWriteInterface *const object =
        new VyrexWriteInterface(VyrexReadInterface::instance(), DeviceDictionary::instance(),
                                PropertyMapper::instance(), NetworkManager::instance());
    return object;
}

VyrexWriteInterface::VyrexWriteInterface(VyrexReadInterface *readInterface,
                                         DeviceDictionary *dictionary, PropertyMapper *mapper,
                                         DeviceTransport *transport, QObject *parent)
    : QObject(parent)
    , readInterface(readInterface)
    , deviceDictionary(dictionary)
    , propertyMapper(mapper)
    , transport(transport)
{
}

VyrexWriteInterface::~VyrexWriteInterface()
{
    // Drops the discovery-reply connection, so that no reply reaches the destroyed object.
    disconnectIpChangeTrigger();
}

QStringList VyrexWriteInterface::heldAddressList() const
{
    // Returns a snapshot taken under the lock; later holds do not show in it.
    QMutexLocker locker(&lock);
    return heldAddresses;
}

QHash<QString, QString> VyrexWriteInterface::pendingIpChangeTable() const
{
    // Likewise a snapshot of address to new address, taken under the lock.
    QMutexLocker locker(&lock);
    return pendingIpChanges;
}

DeviceTransport::Reach VyrexWriteInterface::reachOf(const QString &address) const
{
    // Without a transport, every address reports NoNetwork.
    return transport ? transport->reachOf(address) : DeviceTransport::Reach::NoNetwork;
}

bool VyrexWriteInterface::send(const QString &address, const QByteArray &datagram)
{
    // A builder that refused its input gives no bytes: nothing is sent, and
    // the write fails rather than reporting an empty datagram as sent.
    if (datagram.isEmpty()) {
        qCWarning(lcAccess).noquote() << QStringLiteral("[ERROR][INTERNAL] %1, Write, no request was built")
                                    .arg(address);
        return false;
    }
    // A null transport counts as a failed send.
    const bool sent = transport && transport->sendDatagram(DeviceTransport::VYREX, address, datagram);
    if (!sent)
        qCWarning(lcAccess).noquote() << QStringLiteral("[ERROR][NW-PKT] %1, Write, send failed").arg(address);
    return sent;
}

// The pause blocks without running the caller's event loop: a write runs
// inside a device task's job or a console command, and an event handled
// meanwhile could start another write on the same thread, whose frames would
// then fall inside this write's advanced-mode hold (and some callers are
// plain threads without an event loop). It is taken in slices so that a
// job aborted meanwhile (jobabort.h) does not sit it out: it then returns
// false at once, and the write it follows counts as not done.
bool VyrexWriteInterface::pause(int milliseconds)
{
    // Slices of about JobAbort::kPollMs of real time each, whatever the
    // clock's time scale (a scaled slice must not round to nothing).
    const int slices = std::max(1, clock()->scaled(milliseconds) / JobAbort::kPollMs);
    // With 100 ms in three slices the bounds are 0, 33, 66 and 100, so the sleeps are 33, 33 and
    // 34 ms and always add up to exactly the requested time.
    for (int i = 0; i < slices; ++i) {
        // The abort is checked before each slice, so at most one slice runs after an abort.
        if (JobAbort::requested())
            return false;
        const qint64 from = qint64(milliseconds) * i / slices;
        const qint64 to = qint64(milliseconds) * (i + 1) / slices;
        clock()->sleep(int(to - from));
    }
    // An abort during the last slice also counts, so true means the whole pause ran.
    return !JobAbort::requested();
}

bool VyrexWriteInterface::isHeld(const QString &address) const
{
    QMutexLocker locker(&lock);
    // An exact, case-sensitive match on the address text.
    return heldAddresses.contains(address, Qt::CaseSensitive);
}

// ------------------------------------------------------------ advanced mode

bool VyrexWriteInterface::enterAdvancedMode(const QString &address, quint32 sequenceNumber)
{
    // A held address is already in advanced mode for a multi-device write, so nothing is sent and
    // the caller goes on as if it had entered.
    if (isHeld(address))
        return true;
    // A zero sequence number asks for a fresh one; all the repeats share one datagram and
    // sequence.
    const quint32 sequence = sequenceNumber ? sequenceNumber : SequenceNumberGenerator::instance().next();
    const QByteArray datagram = buildAdvancedModeDatagram(sequence);
    for (int i = 0; i < kAdvancedModeRepeats; ++i) {
        // Each repeat is followed by its pause. An abort, a failed send or a cut pause stops the
        // entry part-way and returns false, and the caller then decides on the reset.
        if (JobAbort::requested() || !send(address, datagram) || !pause(kAdvancedModePauseMs))
            return false;
    }
    return true;
}

bool VyrexWriteInterface::exitAdvancedMode(const QString &address, quint32 sequenceNumber)
{
    // While the address is held, the reset is left to the multi-device write that took the hold,
    // so the fixture stays in advanced mode between properties.
    if (isHeld(address))
        return true;
    const quint32 sequence = sequenceNumber ? sequenceNumber : SequenceNumberGenerator::instance().next();
    // Sent even when the job was aborted: the fixture must not be left in
    // advanced mode. Only the pause after it is then cut short.
    const bool sent = send(address, buildResetFixtureDatagram(sequence));
    // The result of the pause is ignored; only the send decides the return value.
    pause(kResetPauseMs);
    return sent;
}

// ------------------------------------------------------------ one property

bool VyrexWriteInterface::writeProperty(const QString &address, const QString &serialNumber,
                                        const QString &propertyName, const QString &value)
{
    ResolvedWrite write;
    // Taken before any check, so a refused write still uses a sequence number.
    write.sequence = SequenceNumberGenerator::instance().next();
    write.serial = serialNumberFromString(serialNumber);
    if (!propertyMapper)
        return false;
    // Refuses a serial of 0, a missing dictionary and any type with no write route before any
    // token is looked up.
    if (!writesDevice(deviceDictionary, write.serial)) {
        qCWarning(lcAccess).noquote() << QStringLiteral("[ERROR] %1, Write, %2: no write reaches device \"%3\"")
                                    .arg(address, propertyName, serialNumber);
        return false;
    }

    write.token = writeTokenOf(deviceDictionary, propertyMapper, write.serial, propertyName);
    // A value that does not read as the property's kind, or lies outside its
    // range or list, is never converted (it would become 0) nor sent.
    QString accepts;
    if (!acceptsToken(propertyMapper, write.token, propertyName, value, &accepts)) {
        qCWarning(lcAccess).noquote() << QStringLiteral("[ERROR] %1, Write, %2: value \"%3\" refused; %2 accepts %4")
                                    .arg(address, propertyName, value, accepts);
        return false;
    }
    // A dotted unicast address becomes its 32-bit number here; a number typed as such goes through
    // the mapper like any other value.
    write.deviceValue = write.token == kUnicastAddressToken && UnicastAddress::isDotted(value)
        ? UnicastAddress::toNumber(value)
        : propertyMapper->toDeviceValueByToken(write.token, value.trimmed());
    write.writeAddresses = deviceDictionary->getWriteAddresses(write.serial, write.token);
    // Sorted ascending, so for fixtures the lowest EEPROM address gets the lowest value byte,
    // whatever order the dictionary gives.
    std::sort(write.writeAddresses.begin(), write.writeAddresses.end());
    write.deviceType = deviceDictionary->getDeviceType(write.serial);
    write.rdmToken = propertyMapper->isRdmToken(write.token);

    qCDebug(lcAccess).noquote() << QStringLiteral("[NW-PKT] %1, Write, %2, %3, %4: %5")
                              .arg(address, serialNumber)
                              .arg(write.sequence)
                              .arg(propertyName, value);

    // Fixtures take EEPROM bytes, set-type devices one set datagram, and RDM devices an RDM set;
    // an RDM_NVU chooses per token, sending its RDM tokens by RDM set and the rest by set.
    switch (write.deviceType) {
    case DeviceDictionary::FIXTURE:
        return writeFixture(address, write);
    case DeviceDictionary::NVU:
    case DeviceDictionary::ETHERNET_FIXTURE:
    case DeviceDictionary::ETHERNET:
    case DeviceDictionary::KEYPAD:
        return writeBySet(address, write, value);
    case DeviceDictionary::RDM_NVU:
        return write.rdmToken ? writeByRdmSet(address, serialNumber, propertyName, write)
                              : writeBySet(address, write, value);
    case DeviceDictionary::RDM_FIXTURE:
    case DeviceDictionary::WVK_DEVICE:
        return writeByRdmSet(address, serialNumber, propertyName, write);
    default:
        // Any other type is not written.
        return false;
    }
}

bool VyrexWriteInterface::acceptsToken(const PropertyMapper *propertyMapper, const QString &token,
                                       const QString &propertyName, const QString &value, QString *accepts)
{
    bool accepted = false;
    // Name, IP and unicast tokens are decided by their text form alone and never reach the range
    // checks below.
    if (acceptsTextValue(token, value, &accepted, accepts))
        return accepted;
    // A startup channel is typed on the full 0..255 scale and scaled to the
    // device's own maximum when written.
    if (propertyName.contains(kStartupChannelMarker, Qt::CaseInsensitive)
        && propertyMapper->getValueKindByToken(token).compare(kRangeKind, Qt::CaseInsensitive) == 0) {
        quint64 number = 0;
        // For example, 200 passes and 300 is refused, whatever the property's own maximum;
        // adjustRdmValue scales the value later.
        if (PropertyEntry::readTypedNumber(value, &number) && number <= kStartupChannelFullScale)
            return true;
        *accepts = QStringLiteral("a whole number from 0 to %1").arg(kStartupChannelFullScale);
        return false;
    }
    // Every other value is judged by the mapper against the token's kind, range or list, and the
    // mapper fills accepts on refusal.
    return propertyMapper->acceptsValueByToken(token, value, accepts);
}

bool VyrexWriteInterface::acceptsValue(const QString &serialNumber, const QString &propertyName,
                                       const QString &value, QString *accepts) const
{
    return acceptsValue(deviceDictionary, propertyMapper, serialNumber, propertyName, value, accepts);
}

bool VyrexWriteInterface::acceptsValue(const DeviceDictionary *deviceDictionary, const PropertyMapper *propertyMapper,
                                       const QString &serialNumber, const QString &propertyName,
                                       const QString &value, QString *accepts)
{
    const quint64 serial = serialNumberFromString(serialNumber);
    // A serial that parses to 0, or a missing dictionary or mapper, refuses every value with the
    // same message.
    if (serial == 0 || !deviceDictionary || !propertyMapper) {
        *accepts = QStringLiteral("nothing: the serial number is not a device's");
        return false;
    }
    return acceptsToken(propertyMapper, writeTokenOf(deviceDictionary, propertyMapper, serial, propertyName),
                        propertyName, value, accepts);
}

// The token a write of that property of that device goes to: the device's
// own tokens and its variants' are the candidates.
QString VyrexWriteInterface::writeTokenOf(const DeviceDictionary *deviceDictionary,
                                          const PropertyMapper *propertyMapper, quint64 serial,
                                          const QString &propertyName)
{
    // The device's own tokens come first, followed by its variants' tokens; the mapper picks the
    // one that matches the property name.
    const QStringList candidates =
        deviceDictionary->getTokenNames(serial) + deviceDictionary->getAllVariantTokenNames(serial);
    return propertyMapper->getTokenName(propertyName, candidates);
}

bool VyrexWriteInterface::writeFixture(const QString &address, const ResolvedWrite &write)
{
    // Nothing to write, or a value wider than its EEPROM bytes: refused
    // before advanced mode, so that no partial value reaches the fixture.
    const int bytes = int(std::min<qsizetype>(write.writeAddresses.size(), kEEWriteByteCycle));
    if (bytes == 0 || !fitsInBytes(write.deviceValue, bytes)) {
        qCWarning(lcAccess).noquote() << QStringLiteral("[ERROR][INTERNAL] %1, Write, %2 does not fit the "
                                               "EEPROM bytes of %3")
                                    .arg(address)
                                    .arg(write.deviceValue)
                                    .arg(write.token);
        return false;
    }

    // Checked before the entry, so an aborted job sends no advanced-mode datagrams at all.
    if (JobAbort::requested())
        return false;
    // A failed entry is carried in ok, but the bytes are still sent and the reset below is sent
    // either way. Inside a held multi-device write, this call returns at once.
    bool ok = enterAdvancedMode(address, write.sequence);
    // Only the low 32 bits of the serial go into the EEPROM write datagram.
    const quint32 serial = quint32(write.serial & 0xFFFFFFFF);
    for (const quint16 eepromAddress : write.writeAddresses) {
        if (JobAbort::requested()) {
            ok = false;   // an aborted write leaves its remaining bytes unsent
            break;
        }
        // Position of the first occurrence; bytes taken from 64 bits so that
        // every position up to the eighth is defined.
        const int position = int(write.writeAddresses.indexOf(eepromAddress));
        const int shift = kBitsPerByte * (position % kEEWriteByteCycle);
        // With value 0x1234 and addresses [10, 11], address 10 gets shift 0 and byte 0x34, and
        // address 11 gets shift 8 and byte 0x12.
        const quint8 byte = quint8((quint64(write.deviceValue) >> shift) & kByteMask);
        // ok is written last in each &&, so an earlier failure does not skip this send or the
        // pause after it.
        ok = send(address, buildEEWriteDatagram(write.sequence, serial, eepromAddress, byte)) && ok;
        ok = pause(kEEWritePauseMs) && ok;
    }
    // The exit always runs, even after an abort or a failed byte, and its failure also fails the
    // write.
    return exitAdvancedMode(address, write.sequence) && ok;
}

bool VyrexWriteInterface::writeBySet(const QString &address, const ResolvedWrite &write,
                                     const QString &value)
{
    // Only the first write address is used; the set carries the whole value in one datagram.
    if (!write.writeAddresses.isEmpty()) {
        return send(address,
                    buildSetDatagram(write.sequence, write.writeAddresses.constFirst(), write.deviceValue));
    }
    // The name goes as a set-ID-string datagram with a fresh sequence number of its own, not
    // write.sequence.
    if (write.token == kDeviceNameToken)
        return send(address, buildSetIdStringDatagram(SequenceNumberGenerator::instance().next(), value));
    if (write.token == kIpAddressToken)
        return requestIpAddressChange(address, value) != 0;
    return false;
}

quint32 VyrexWriteInterface::adjustRdmValue(const QString &propertyName, const QString &token,
                                            quint32 value) const
{
    if (propertyName.contains(kStartupChannelMarker, Qt::CaseInsensitive)
        && propertyMapper->getValueKindByToken(token).compare(kRangeKind, Qt::CaseInsensitive) == 0) {
        // The device's maximum is read from the token's values under kMaxKey.
        const quint32 max = propertyMapper->getValuesByToken(token).value(kMaxKey).toUInt();
        if (max != kStartupChannelFullScale)
            return quint32(double(value) / double(kStartupChannelFullScale) * double(max));
        return value;
    }
    if (propertyName.contains(kSacnUniverseMarker, Qt::CaseInsensitive))
        return value - kSacnUniverseOffset;
    return value;
}

bool VyrexWriteInterface::writeByRdmSet(const QString &address, const QString &serialNumber,
                                        const QString &propertyName, const ResolvedWrite &write)
{
    if (write.writeAddresses.isEmpty())
        return false; // no parameter id to set
    const quint32 value = adjustRdmValue(propertyName, write.token, write.deviceValue);
    const int payloadSize = propertyMapper->getPayloadSizeBytes(propertyName);
    // The size comes from the property name; as in writeFixture, a value too wide for it is
    // refused before anything is sent.
    if (!fitsInBytes(value, payloadSize)) {
        qCWarning(lcAccess).noquote() << QStringLiteral("[ERROR][INTERNAL] %1, Write, %2 does not fit the "
                                               "%3-byte parameter of %4")
                                    .arg(address)
                                    .arg(value)
                                    .arg(payloadSize)
                                    .arg(write.token);
        return false;
    }
    QByteArray payload;
    payload.reserve(std::max(payloadSize, 0));
    // Bytes go most significant first: size 2 with value 0x0102 gives 0x01 then 0x02. A size of 0
    // or less gives an empty payload, which fitsInBytes allowed only for the value 0.
    for (int k = payloadSize - 1; k >= 0; --k) {
        const int shift = kBitsPerByte * k;
        // Positions of eight bytes or more would shift by 64 bits or more, so they are filled with
        // 0.
        payload.append(char(shift < 64 ? (quint64(value) >> shift) & kByteMask : 0));
    }
    // An abort here stops the write before the set is sent.
    if (JobAbort::requested())
        return false;
    const bool ok = send(address, buildRdmSetDatagram(write.sequence, serialNumber,
                                                      write.writeAddresses.constFirst(), payload));
    // A set whose pause was cut short by an abort is not known to be taken.
    const bool settled = pause(write.deviceType == DeviceDictionary::RDM_FIXTURE ? kRdmFixtureSetPauseMs
                                                                                 : kRdmSetPauseMs);
    return ok && settled;
}

// ------------------------------------------------------------ many devices

bool VyrexWriteInterface::writesDevice(const DeviceDictionary *dictionary, quint64 serialNumber)
{
    // A serial of 0 or a missing dictionary writes nothing; the types listed are those
    // writeProperty has a route for.
    if (serialNumber == 0 || !dictionary)
        return false;
    switch (dictionary->getDeviceType(serialNumber)) {
    case DeviceDictionary::FIXTURE:
    case DeviceDictionary::NVU:
    case DeviceDictionary::ETHERNET_FIXTURE:
    case DeviceDictionary::ETHERNET:
    case DeviceDictionary::KEYPAD:
    case DeviceDictionary::RDM_NVU:
    case DeviceDictionary::RDM_FIXTURE:
    case DeviceDictionary::WVK_DEVICE:
        return true;
    default:
        return false;
    }
}

bool VyrexWriteInterface::acceptsDevices(const DeviceDictionary *dictionary, const QStringList &serialNumbers,
                                         int *writeType)
{
    // Each type is compared only with the one before it, and an UNKNOWN before it imposes nothing:
    // fixture, fixture passes, while fixture, NVU is refused.
    int previous = DeviceDictionary::UNKNOWN;
    for (const QString &text : serialNumbers) {
        const int type = dictionary ? dictionary->getDeviceType(serialNumberFromString(text))
                                    : int(DeviceDictionary::UNKNOWN);
        if (previous != DeviceDictionary::UNKNOWN && previous != type)
            return false;
        previous = type;
    }
    // The last type seen is passed out; an empty list gives UNKNOWN and true.
    if (writeType)
        *writeType = previous;
    return true;
}

QString VyrexWriteInterface::checkCompatibility(const QStringList &serialNumbers, int *writeType) const
{
    // An empty string means the devices may be written together.
    return acceptsDevices(deviceDictionary, serialNumbers, writeType) ? QString() : kStatusIncompatible;
}

QString VyrexWriteInterface::writeProperties(const QHash<QString, QStringList> &devices,
                                             const QHash<QString, QString> &properties)
{
    // Nothing to write counts as done, even before the compatibility check.
    if (properties.isEmpty())
        return kStatusCompleted;
    QStringList allSerials;
    for (auto it = devices.constBegin(); it != devices.constEnd(); ++it)
        allSerials += it.value();
    int writeType = DeviceDictionary::UNKNOWN;
    const QString refusal = checkCompatibility(allSerials, &writeType);
    if (!refusal.isEmpty())
        return refusal;

    // Every serial on every address receives the same list of pairs, in the hash's iteration
    // order.
    QList<std::pair<QString, QString>> pairs;
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
        pairs.append({it.key(), it.value()});
    QList<std::pair<QString, QList<SerialWrites>>> plan;
    for (auto it = devices.constBegin(); it != devices.constEnd(); ++it) {
        QList<SerialWrites> serials;
        for (const QString &serial : it.value())
            serials.append({serial, pairs});
        plan.append({it.key(), serials});
    }
    return writeMany(plan, writeType);
}

QString VyrexWriteInterface::writeDmxAddresses(const QString &address,
                                               const QHash<QString, QString> &dmxAddresses)
{
    // An empty map is reported as incomplete, whereas writeProperties reports an empty property
    // map as completed.
    if (dmxAddresses.isEmpty())
        return kStatusIncomplete;
    int writeType = DeviceDictionary::UNKNOWN;
    const QString refusal = checkCompatibility(dmxAddresses.keys(), &writeType);
    if (!refusal.isEmpty())
        return refusal;
    QList<SerialWrites> serials;
    for (auto it = dmxAddresses.constBegin(); it != dmxAddresses.constEnd(); ++it)
        serials.append({it.key(), {{kDmxAddressProperty, it.value()}}});
    return writeMany({{address, serials}}, writeType);
}

QString VyrexWriteInterface::writeMany(const QList<std::pair<QString, QList<SerialWrites>>> &devices,
                                       int writeType)
{
    // Starts as incomplete, so an empty plan returns incomplete; each address then overwrites it.
    QString status = kStatusIncomplete;
    for (const auto &[address, serials] : devices) {
        // The first address that does not end as completed stops the rest, and its status is
        // returned.
        if (!writeOneAddress(address, serials, writeType, &status))
            break;
    }
    return status;
}

// The writes of one device address, inside one advanced-mode hold for
// fixtures. Returns false when the multi-device write must stop.
bool VyrexWriteInterface::writeOneAddress(const QString &address, const QList<SerialWrites> &serials,
                                          int writeType, QString *status)
{
    if (JobAbort::requested()) {
        *status = kStatusIncomplete;
        return false;
    }
    const bool fixture = writeType == DeviceDictionary::FIXTURE;
    if (fixture) {
        // The whole address is entered once, with a fresh sequence number, before any of its
        // properties are written.
        if (!enterAdvancedMode(address, 0)) {
            if (!JobAbort::requested()) {
                *status = kStatusEnterFailed + address;
                return false;
            }
            // Aborted during the entry: the fixtures that took part of it
            // are reset, and nothing was written.
            exitAdvancedMode(address, 0);
            *status = kStatusIncomplete;
            return false;
        }
        QMutexLocker locker(&lock);
        // Listed only after a successful entry, so that the per-property enter and exit in
        // writeFixture return at once for this address.
        heldAddresses.append(address);
    }

    bool failed = false;
    for (const SerialWrites &serial : serials) {
        for (const auto &[name, value] : serial.properties) {
            // An aborted job writes nothing more, and what it left undone is
            // reported as such, never as completed.
            if (!JobAbort::requested() && writeProperty(address, serial.serialNumber, name, value)) {
                *status = kStatusCompleted;
                continue;
            }
            *status = JobAbort::requested() ? kStatusIncomplete
                                            : kStatusWriteFailed.arg(address, serial.serialNumber, name, value);
            failed = true;
            break;
        }
        if (failed)
            break;
    }

    if (fixture) {
        {
            QMutexLocker locker(&lock);
            // Removed before the exit, or exitAdvancedMode would return at once without sending
            // the reset.
            heldAddresses.removeOne(address);
        }
        // Runs even after a failure or an abort, and its failure replaces whatever status the
        // writes left.
        if (!exitAdvancedMode(address, 0))
            *status = kStatusExitFailed + address;
    }
    // With no serials the status stays the one passed in, so a first address with nothing to write
    // stops the plan as incomplete.
    return *status == kStatusCompleted;
}

// ------------------------------------------------------------ address, universe, name

quint32 VyrexWriteInterface::setUniverse(const QString &address, const QString &universe)
{
    const quint32 sequence = SequenceNumberGenerator::instance().next();
    bool ok = false;
    // Text that is not a plain decimal number gives universe 0 rather than a refusal.
    quint32 number = universe.toUInt(&ok, 10);
    if (!ok)
        number = 0;
    // Returns the request's sequence number, or 0 when the send failed.
    return send(address, buildSetUniverseDatagram(sequence, number)) ? sequence : 0;
}

quint32 VyrexWriteInterface::setIpAddress(const QString &address, const QString &newAddress,
                                          const QString &macAddress)
{
    const quint32 sequence = SequenceNumberGenerator::instance().next();
    // A new address for which isInKnownSubnet is true is refused before anything is sent, and 0 is
    // returned.
    if (isInKnownSubnet(newAddress)) {
        qCWarning(lcAccess).noquote() << QStringLiteral("[ERROR][INTERNAL] %1, Write, refused new address %2")
                                    .arg(address, newAddress);
        return 0;
    }
    return send(address, buildSetIpDatagram(sequence, newAddress, macAddress)) ? sequence : 0;
}

quint32 VyrexWriteInterface::setIdString(const QString &address, const QString &name)
{
    const quint32 sequence = SequenceNumberGenerator::instance().next();
    return send(address, buildSetIdStringDatagram(sequence, name)) ? sequence : 0;
}

void VyrexWriteInterface::connectIpChangeTrigger()
{
    // Called under the lock; one connection however many changes wait.
    if (ipChangeConnection || !readInterface)
        return;
    // One connection serves every pending change; triggerSetIPAddress looks up each reply by its
    // address.
    ipChangeConnection = connect(readInterface, &VyrexReadInterface::signalDiscoverReply, this,
                                 &VyrexWriteInterface::triggerSetIPAddress);
}

void VyrexWriteInterface::disconnectIpChangeTrigger()
{
    if (ipChangeConnection) {
        disconnect(ipChangeConnection);
        // Reset to an empty handle, so that connectIpChangeTrigger can connect again for a later
        // change.
        ipChangeConnection = QMetaObject::Connection();
    }
}

quint32 VyrexWriteInterface::requestIpAddressChange(const QString &address, const QString &newAddress)
{
    // Without a read interface no discovery can be sent, so nothing is recorded and 0 is returned.
    if (!readInterface)
        return 0;
    // The request is recorded before the discovery goes out, so that a reply
    // arriving while the discovery call still blocks finds it.
    bool hadEarlier = false;
    QString earlier;
    {
        QMutexLocker locker(&lock);
        // A change already waiting for this address is kept aside, so it can be restored if this
        // discovery fails.
        hadEarlier = pendingIpChanges.contains(address);
        earlier = pendingIpChanges.value(address);
        // A later request for the same address replaces the one waiting.
        pendingIpChanges.insert(address, newAddress);
        connectIpChangeTrigger();
    }
    const quint32 sequence = readInterface->discover(address, true);
    // Zero means the discovery was not sent.
    if (sequence == 0) {
        QMutexLocker locker(&lock);
        // Undone only if the entry is still this one, since a reply or another request may have
        // taken or replaced it meanwhile.
        if (pendingIpChanges.value(address) == newAddress) {
            if (hadEarlier)
                pendingIpChanges.insert(address, earlier);
            else
                pendingIpChanges.remove(address);
        }
        // The connection is dropped once nothing waits.
        if (pendingIpChanges.isEmpty())
            disconnectIpChangeTrigger();
    }
    return sequence;
}

void VyrexWriteInterface::triggerSetIPAddress(quint32 seqNum, const QString &ipAddress,
                                              const QString &serialNumber, const QString &macAddress,
                                              const QString &, const QString &, const QString &,
                                              const QString &)
{
    QString newAddress;
    bool found = false;
    {
        QMutexLocker locker(&lock);
        // Looked up by the reply's IP address; the first reply from that address consumes the
        // entry.
        const auto it = pendingIpChanges.find(ipAddress);
        if (it != pendingIpChanges.end()) {
            newAddress = it.value();
            pendingIpChanges.erase(it);
            found = true;
        }
        if (pendingIpChanges.isEmpty())
            disconnectIpChangeTrigger();
    }
    if (!found)
        return;
    const quint32 sequence = SequenceNumberGenerator::instance().next();
    // The same subnet check as in setIpAddress; the entry is already removed, so a refused change
    // is not retried.
    if (isInKnownSubnet(newAddress)) {
        qCWarning(lcAccess).noquote() << QStringLiteral("[ERROR][INTERNAL] %1, Write, refused new address %2")
                                    .arg(ipAddress, newAddress);
        return;
    }
    qCDebug(lcAccess).noquote() << QStringLiteral("[NW-PKT] %1, Write, %2, %3, SetIp after discovery %4: %5")
                              .arg(ipAddress, serialNumber)
                              .arg(sequence)
                              .arg(seqNum)
                              .arg(newAddress);
    // The MAC address taken from the discovery reply goes into the set-IP datagram.
    send(ipAddress, buildSetIpDatagram(sequence, newAddress, macAddress));
}

bool VyrexWriteInterface::writeRawValue(const QString &address, const QString &serialNumber, int opcode,
                                        const QString &value)
{
    const quint64 serial = serialNumberFromString(serialNumber);
    if (serial == 0)
        return false;
    const quint32 sequence = SequenceNumberGenerator::instance().next();
    // Only the low 16 bits of the opcode form the location: 0x12345 becomes 0x2345.
    const quint16 location = quint16(opcode & 0xFFFF);
    const int type = deviceDictionary->getDeviceType(serial);
    // RDM_NVU and every other type have no raw route and return false, just as readRawValue gives
    // them kNoRawWrite.
    switch (type) {
    case DeviceDictionary::FIXTURE:
        return writeRawFixture(address, sequence, serial, location, value);
    case DeviceDictionary::NVU:
    case DeviceDictionary::ETHERNET:
    case DeviceDictionary::ETHERNET_FIXTURE:
    case DeviceDictionary::KEYPAD:
        return writeRawSet(address, sequence, location, value);
    case DeviceDictionary::RDM_FIXTURE:
    case DeviceDictionary::WVK_DEVICE:
        return writeRawRdm(address, sequence, serialNumber, type, location, value);
    default:
        return false;
    }
}

int VyrexWriteInterface::deviceTypeOf(const QString &serialNumber) const
{
    const quint64 serial = serialNumberFromString(serialNumber);
    // A serial of 0 or a missing dictionary gives UNKNOWN, which has no raw form.
    return serial != 0 && deviceDictionary ? deviceDictionary->getDeviceType(serial)
                                           : int(DeviceDictionary::UNKNOWN);
}

bool VyrexWriteInterface::acceptsRawValue(const QString &serialNumber, const QString &value,
                                          QString *accepts) const
{
    quint64 number = 0;
    QByteArray bytes;
    return readRawValue(deviceTypeOf(serialNumber), value, &number, &bytes, accepts);
}

bool VyrexWriteInterface::hasRawWrite(const QString &serialNumber) const
{
    QString form;
    quint64 number = 0;
    QByteArray bytes;
    // Only the form text matters here: each branch of readRawValue sets it, even for this empty
    // value that fails to parse.
    readRawValue(deviceTypeOf(serialNumber), QString(), &number, &bytes, &form);
    return form != kNoRawWrite;
}

bool VyrexWriteInterface::readsAsRawValue(const QString &value)
{
    QString expected;
    quint64 number = 0;
    QByteArray bytes;
    // True when the text reads as an unsigned 32-bit number or as an RDM byte list.
    return readRawValue(DeviceDictionary::NVU, value, &number, &bytes, &expected)
           || readRawValue(DeviceDictionary::RDM_FIXTURE, value, &number, &bytes, &expected);
}

bool VyrexWriteInterface::writeRawFixture(const QString &address, quint32 sequence, quint64 serial,
                                          quint16 location, const QString &value)
{
    quint64 byte = 0;
    QByteArray unused;
    QString expected;
    if (!readRawValue(DeviceDictionary::FIXTURE, value, &byte, &unused, &expected)) {
        refuseRawValue(value, expected);
        return false;
    }
    // After an abort ok starts false, yet the exit below still sends the reset.
    bool ok = enterAdvancedMode(address) && !JobAbort::requested();
    if (!JobAbort::requested()) {
        // The serial is cut to its low 32 bits for the datagram.
        ok = send(address, buildEEWriteDatagram(sequence, quint32(serial), location, quint8(byte))) && ok;
        ok = pause(kEEWritePauseMs) && ok;
    }
    return exitAdvancedMode(address) && ok;
}

bool VyrexWriteInterface::writeRawSet(const QString &address, quint32 sequence, quint16 location,
                                      const QString &value)
{
    quint64 number = 0;
    QByteArray unused;
    QString expected;
    if (!readRawValue(DeviceDictionary::NVU, value, &number, &unused, &expected)) {
        refuseRawValue(value, expected);
        return false;
    }
    // The number was checked to fit in 32 bits, so the cast keeps it whole.
    return send(address, buildSetDatagram(sequence, location, quint32(number)));
}

bool VyrexWriteInterface::writeRawRdm(const QString &address, quint32 sequence, const QString &serialNumber,
                                      int type, quint16 location, const QString &value)
{
    QByteArray bytes;
    quint64 unused = 0;
    QString expected;
    if (!readRawValue(type, value, &unused, &bytes, &expected)) {
        refuseRawValue(value, expected);
        return false;
    }
    if (JobAbort::requested())
        return false;
    const bool ok = send(address, buildRdmSetDatagram(sequence, serialNumber, location, bytes));
    // RDM fixtures get their own pause length, and as in writeByRdmSet a pause cut short by an
    // abort fails the write.
    const bool settled = pause(type == DeviceDictionary::RDM_FIXTURE ? kRdmFixtureSetPauseMs : kRdmSetPauseMs);
    return ok && settled;
}

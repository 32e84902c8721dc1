/*
 * Runs VyrexWriteInterface against a recording transport and a manual clock instead of sockets and
 * real time, and compares what it sends with expected schedules. The comparison is made as text
 * lines with the pauses between sends. initTestCase loads the device dictionary and the two
 * property maps once from resources. init builds a new clock, recorder and write interface before
 * every test, so each test starts with no recorded sends and the clock at zero. Tests cover single
 * and multi-device writes per device type, value checks, the advanced-mode hold and reset, the IP,
 * universe and name setters, job aborts, and the clock or time scale that pauses run on.
 */
#include "abortingclock.h"
#include "deviceclock.h"
#include "devicedictionary.h"
#include "jobabort.h"
#include "manualclock.h"
#include "propertymapper.h"
#include "recordingtransport.h"
#include "vyrexidentifier.h"
#include "vyrexwriteinterface.h"

#include <QtTest>

#include <algorithm>
#include <memory>
#include <thread>

namespace {

// The recording transport read with the manual clock the write interface
// pauses on: a gap between two sends, and the time that passed after the
// last one, read as the pause taken there ("pause N").
class TimedRecording : public RecordingTransport
{
public:
    // m_since starts at the clock's current time, so a pause before the first send is measured
    // from construction.
    explicit TimedRecording(ManualClock *clock) : RecordingTransport(clock), m_clock(clock), m_since(clock->now()) {}

    // Walks the entries in send order and keeps `at`, the latest send time seen so far. A later
    // timestamp emits "pause N" with the gap before that datagram's line. For example, sends at 0
    // and 50 with the clock at 100 give: line, pause 50, line, pause 50. Sends with the same
    // timestamp produce no pause line between them. withAddress prefixes each line with its
    // target, which is needed when several addresses interleave.
    QStringList describe(bool withAddress = false) const
    {
        QStringList lines;
        qint64 at = m_since;
        for (const Entry &e : entries()) {
            if (e.atMs > at)
                lines.append(QStringLiteral("pause %1").arg(e.atMs - at));
            // Taking the maximum means an entry stamped earlier than one before it can never move
            // `at` back or produce a negative pause later.
            at = std::max(at, e.atMs);
            lines.append(withAddress ? e.address + QStringLiteral(": ") + describeDatagram(e.datagram)
                                     : describeDatagram(e.datagram));
        }
        // The time that passed after the last send is the pause the write sat out after its final
        // datagram. Without this line the trailing pause of every schedule would go unchecked.
        if (m_clock->now() > at)
            lines.append(QStringLiteral("pause %1").arg(m_clock->now() - at));
        return lines;
    }
    // Moving m_since to now makes the next describe measure from this point. Otherwise the time of
    // the earlier write would show up as a leading pause.
    void clear()
    {
        RecordingTransport::clear();
        m_since = m_clock->now();
    }

private:
    // Not owned; the clock must outlive the recording.
    ManualClock *m_clock;
    // Start time of the current recording, set at construction and by clear.
    qint64 m_since;
};

} // namespace

// The write interface without sockets: its datagrams go to the recording
// transport, described from the wire tables, and its pauses run on a manual
// clock, read from the times of the sends.
class TestVyrexWriteInterface : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void fixtureWriteSequence();
    void fixtureEEWriteBytes();
    void fixtureByteSplit_data();
    void fixtureByteSplit();
    void fixtureWriteSendsEverythingAfterFailures();
    void refusedWrites_data();
    void refusedWrites();
    void acceptsValueSaysWhatIsTaken_data();
    void acceptsValueSaysWhatIsTaken();
    void rawValueForms_data();
    void rawValueForms();
    void setWrites_data();
    void setWrites();
    void rdmSets_data();
    void rdmSets();
    void advancedModeStopsAtFirstFailedSend();

    void multiWriteHoldsAdvancedModeOncePerAddress();
    void multiWriteStatus_data();
    void multiWriteStatus();
    void devicesTakenTogether_data();
    void devicesTakenTogether();
    void devicesTheWriteHasAPathTo_data();
    void devicesTheWriteHasAPathTo();
    void multiWriteFailureNamesTheWriteAndStillResets();
    void writeDmxAddresses();
    void concurrentMultiWritesKeepTheirOwnHolds();

    void setIpAddressRefusesReservedAddresses_data();
    void setIpAddressRefusesReservedAddresses();
    void setUniverseAndName_data();
    void setUniverseAndName();
    void ipChangeTriggerWithoutPendingChangeSendsNothing();

    void abortCutsTheWriteShort_data();
    void abortCutsTheWriteShort();

    void pausesFollowTheClock_data();
    void pausesFollowTheClock();
    void timeScaleGivesAClockOfItsOwn_data();
    void timeScaleGivesAClockOfItsOwn();

private:
    // The device address every single write targets; it also appears inside the expected failure
    // statuses as 10.0.0.5.
    static constexpr auto kAddress = "10.0.0.5";
    // Built once in initTestCase and shared by all tests; nothing in the tests changes them.
    std::unique_ptr<DeviceDictionary> m_dictionary;
    std::unique_ptr<PropertyMapper> m_mapper;
    // Holds raw pointers to the clock and recorder declared after it, which is why init releases
    // it first.
    std::unique_ptr<VyrexWriteInterface> m_write;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<TimedRecording> m_sent;
};

namespace {

// Returns count copies of line; a count of zero or less gives an empty list.
QStringList repeated(const QString &line, int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << line;
    return lines;
}

// Five entry frames, each followed by its 50 ms pause.
QStringList advancedModeEntry()
{
    QStringList lines;
    for (int i = 0; i < 5; ++i)
        lines << QStringLiteral("AdvancedMode") << QStringLiteral("pause 50");
    return lines;
}

// By the layout in fixtureEEWriteBytes, byte 20 of a 0x0101 datagram is its start code (4 magic, 2
// version, 2 type, 4 sequence, 4 temp IP and 4 universe bytes come before it). The size check
// keeps at(20) in range. Tests use this to fail only frames with one start code.
bool isStartCode(const QByteArray &d, quint8 code)
{
    return SentDatagrams::typeOf(d) == 0x0101 && d.size() > 20 && quint8(d.at(20)) == code;
}

} // namespace

void TestVyrexWriteInterface::initTestCase()
{
    // Registers the compiled resource file so the ":/writeinterfacetest/..." paths below resolve;
    // it must run before the dictionary and mapper are built.
    Q_INIT_RESOURCE(writeinterface);
    m_dictionary = std::make_unique<DeviceDictionary>(QStringLiteral(":/writeinterfacetest/DeviceConfigFiles"));
    m_mapper = std::make_unique<PropertyMapper>(
        QStringLiteral(":/writeinterfacetest/PropertyMap/PropertyMap.json"),
        QStringLiteral(":/writeinterfacetest/PropertyMap/KRDMPropertyMap.json"));
    // Confirms that the resources loaded and that the two serials used throughout classify as
    // expected. If they did not, the tests would fail here rather than with puzzling send
    // mismatches.
    QCOMPARE(m_dictionary->getDeviceType(0x0A000001), DeviceDictionary::FIXTURE);
    QCOMPARE(m_dictionary->getDeviceType(0x7A5140000001), DeviceDictionary::RDM_FIXTURE);
}

void TestVyrexWriteInterface::init()
{
    // The old interface holds raw pointers to the old clock and recorder, so it goes before they
    // are replaced.
    m_write.reset();
    m_clock = std::make_unique<ManualClock>();
    m_sent = std::make_unique<TimedRecording>(m_clock.get());
    // The recorder is the transport, so every datagram is recorded rather than sent, and the
    // accept hook of each test decides whether a send succeeds.
    m_write = std::make_unique<VyrexWriteInterface>(nullptr, m_dictionary.get(), m_mapper.get(), m_sent.get());
    // With the manual clock, pauses advance its time instead of sleeping, so schedules are exact
    // and tests run instantly.
    m_write->setClock(m_clock.get());
}

void TestVyrexWriteInterface::fixtureWriteSequence()
{
    // "DMX Address" 301 is the device value 300 = 0x012C (one-based on
    // screen), stored in EEPROM bytes 64 and 65.
    QVERIFY(m_write->writeProperty(kAddress, QStringLiteral("0A000001"), QStringLiteral("DMX Address"),
                                   QStringLiteral("301")));
    // 301 becomes device value 300 = 0x012C, written low byte first: 0x2C to address 64, then 0x01
    // to 65, then the reset.
    const QStringList expected = advancedModeEntry()
                                 + QStringList{QStringLiteral("EEWrite 0A000001 64=0x2c"), QStringLiteral("pause 50"),
                                               QStringLiteral("EEWrite 0A000001 65=0x01"), QStringLiteral("pause 50"),
                                               QStringLiteral("Reset"), QStringLiteral("pause 50")};
    QCOMPARE(m_sent->describe(), expected);

    const QList<QByteArray> datagrams = m_sent->datagrams();
    // Every datagram of one write, including the advanced-mode frames and the reset, must carry
    // the same nonzero sequence number.
    const quint32 sequence = SentDatagrams::sequenceOf(datagrams.first());
    QVERIFY(sequence != 0);
    for (const QByteArray &d : datagrams)
        QCOMPARE(SentDatagrams::sequenceOf(d), sequence);
    // Only entries with a negative pauseMs are checked for their target address.
    for (const SentDatagrams::Entry &e : m_sent->entries()) {
        if (e.pauseMs < 0)
            QCOMPARE(e.address, QString::fromLatin1(kAddress));
    }
}

void TestVyrexWriteInterface::fixtureEEWriteBytes()
{
    QVERIFY(m_write->writeProperty(kAddress, QStringLiteral("0A000001"), QStringLiteral("DMX Address"),
                                   QStringLiteral("301")));
    // Index 5 is the first EEPROM write: datagrams() holds only sends, so the five advanced-mode
    // frames are indices 0 to 4.
    const QByteArray eeWrite = m_sent->datagrams().at(5);
    // Bytes 8 to 11 are copied so the expected frame can include the sequence whatever its value.
    const QByteArray sequence = eeWrite.mid(8, 4);
    // The checksum makes parameter code + checksum + the nine bytes after it
    // add up to the bias that the reset frame carries as its second byte.
    const QByteArray reset = m_sent->datagrams().last();
    // The reset frame must be 23 bytes long, so byte 22 is its last byte.
    QCOMPARE(reset.size(), 23);
    const quint8 bias = quint8(reset.at(22));
    quint8 sum = 0;
    // Bytes 21 to 31 are eleven bytes: the parameter code at 21, the checksum at 22 and the nine
    // bytes after it. The quint8 cast keeps the sum modulo 256.
    for (int i = 21; i < 32; ++i)
        sum = quint8(sum + quint8(eeWrite.at(i)));
    QCOMPARE(sum, bias);
    QByteArray expected = QByteArray::fromHex("04 01 dc 4a"  // magic
                                              "01 00"        // header version 1
                                              "01 01")       // type 0x0101: DMX data
                          + sequence                         // sequence of the whole write
                          + QByteArray::fromHex("00 00 00 00" // temp IP
                                                "ff ff ff ff" // universe: every fixture
                                                "8b"          // start code: EEPROM write
                                                "03")         // parameter code
                          + eeWrite.mid(22, 1)                // checksum (checked above)
                          + QByteArray::fromHex("00 40"       // EEPROM address 64, big-endian
                                                "00 01"       // count 1
                                                "0a 00 00 01" // fixture serial, big-endian
                                                "2c");        // low byte of 0x012C
    // Comparing spaced hex text gives a readable byte-by-byte diff if the frames differ.
    QCOMPARE(eeWrite.toHex(' '), expected.toHex(' '));
}

void TestVyrexWriteInterface::fixtureByteSplit_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("writes");

    // Five bytes: the fifth position is still defined (zero), not a shift of
    // 32 bits of a 32-bit value.
    QTest::newRow("five bytes, lowest address least significant")
        << QStringLiteral("Wide Value") << QStringLiteral("305419896")
        << QStringList{QStringLiteral("80=0x78"), QStringLiteral("81=0x56"), QStringLiteral("82=0x34"),
                       QStringLiteral("83=0x12"), QStringLiteral("84=0x00")};
    // [91, 90, 90] sorts to [90, 90, 91]; a repeated address takes the
    // position of its first occurrence.
    QTest::newRow("repeated address")
        << QStringLiteral("Split Value") << QStringLiteral("197121")
        << QStringList{QStringLiteral("90=0x01"), QStringLiteral("90=0x01"), QStringLiteral("91=0x03")};
    // Shown address 1 is device value 0, so both bytes are 0.
    QTest::newRow("first DMX address is device value 0")
        << QStringLiteral("DMX Address") << QStringLiteral("1")
        << QStringList{QStringLiteral("64=0x00"), QStringLiteral("65=0x00")};
}

void TestVyrexWriteInterface::fixtureByteSplit()
{
    QFETCH(QString, property);
    QFETCH(QString, value);
    QFETCH(QStringList, writes);
    // 0A0000FF is the fixture that carries the wide and split test properties as well as DMX
    // Address.
    QVERIFY(m_write->writeProperty(kAddress, QStringLiteral("0A0000FF"), property, value));
    QStringList seen;
    for (const QString &line : m_sent->describe()) {
        // Keeps only this fixture's EEPROM lines. mid(17) drops "EEWrite 0A0000FF ", which is 8 +
        // 8 + 1 characters.
        if (line.startsWith(QLatin1String("EEWrite 0A0000FF ")))
            seen << line.mid(17);
    }
    QCOMPARE(seen, writes);
}

void TestVyrexWriteInterface::fixtureWriteSendsEverythingAfterFailures()
{
    // Every send fails: the entry stops at its first frame, but the EEPROM
    // writes and the reset are still sent, and the write reports failure.
    m_sent->accept = [](const QByteArray &) { return false; };
    QVERIFY(!m_write->writeProperty(kAddress, QStringLiteral("0A000001"), QStringLiteral("DMX Address"),
                                    QStringLiteral("301")));
    // The failed first entry frame has no pause after it and no further entry frames follow. Each
    // EEPROM write and the reset still keep their 50 ms pause.
    const QStringList expected{QStringLiteral("AdvancedMode"),
                               QStringLiteral("EEWrite 0A000001 64=0x2c"), QStringLiteral("pause 50"),
                               QStringLiteral("EEWrite 0A000001 65=0x01"), QStringLiteral("pause 50"),
                               QStringLiteral("Reset"), QStringLiteral("pause 50")};
    QCOMPARE(m_sent->describe(), expected);
}

void TestVyrexWriteInterface::refusedWrites_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("value");

    QTest::newRow("serial text that does not parse") << QStringLiteral("xyz") << QStringLiteral("DMX Address")
                                                     << QStringLiteral("1");
    QTest::newRow("property the fixture does not have") << QStringLiteral("0A000001")
                                                        << QStringLiteral("Dimming Curve") << QStringLiteral("1");
    // 70000 is no DMX address and does not fit two EEPROM bytes: refused
    // rather than cut to its low 16 bits.
    QTest::newRow("value wider than its EEPROM bytes") << QStringLiteral("0A000001")
                                                       << QStringLiteral("DMX Address") << QStringLiteral("70000");
    // 01000001 is the serial of no known device type, used the same way in the later tests.
    QTest::newRow("device of no known type") << QStringLiteral("01000001") << QStringLiteral("DMX Address")
                                             << QStringLiteral("1");
    QTest::newRow("supply token without address") << QStringLiteral("00100001")
                                                  << QStringLiteral("Locked Setting") << QStringLiteral("1");
    // 300 does not fit the one-byte parameter of the startup channel.
    QTest::newRow("RDM value wider than its parameter") << QStringLiteral("7A5140000001")
                                                        << QStringLiteral("Startup Channel 2")
                                                        << QStringLiteral("700");
    // Typed values that do not read as the property's kind or lie outside
    // its range or list: never converted to 0 nor sent.
    const QString fixture = QStringLiteral("0A000001");
    const QString rdmFixture = QStringLiteral("7A5140000001");
    QTest::newRow("range: not a number") << fixture << QStringLiteral("DMX Address") << QStringLiteral("foo");
    // DMX addresses are shown one-based, so the accepted range is 1 to 512 (see
    // acceptsValueSaysWhatIsTaken): 0 and 513 fall outside.
    QTest::newRow("range: below") << fixture << QStringLiteral("DMX Address") << QStringLiteral("0");
    QTest::newRow("range: above") << fixture << QStringLiteral("DMX Address") << QStringLiteral("513");
    QTest::newRow("range: negative") << fixture << QStringLiteral("DMX Address") << QStringLiteral("-1");
    QTest::newRow("range: fraction") << fixture << QStringLiteral("DMX Address") << QStringLiteral("12.5");
    // Hexadecimal is refused even though 0x20 would lie in range; range values take decimal only.
    QTest::newRow("range: hexadecimal") << fixture << QStringLiteral("DMX Address") << QStringLiteral("0x20");
    QTest::newRow("list: no such entry") << rdmFixture << QStringLiteral("Dimming Curve") << QStringLiteral("Cubic");
    QTest::newRow("list: no such value") << rdmFixture << QStringLiteral("Dimming Curve") << QStringLiteral("9");
    QTest::newRow("startup channel above the full scale")
        << rdmFixture << QStringLiteral("Startup Channel 2") << QStringLiteral("256");
    QTest::newRow("number of no kind: text") << QStringLiteral("0A0000FF") << QStringLiteral("Wide Value")
                                             << QStringLiteral("abc");
    // 4294967296 is 2^32, one past the largest 32-bit value.
    QTest::newRow("number of no kind: over 32 bits")
        << QStringLiteral("0A0000FF") << QStringLiteral("Wide Value") << QStringLiteral("4294967296");
    // Only three dotted parts.
    QTest::newRow("IP address: not an address") << QStringLiteral("00100001") << QStringLiteral("IP Address")
                                                << QStringLiteral("10.0.0");
}

void TestVyrexWriteInterface::acceptsValueSaysWhatIsTaken_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("value");
    // The accepts column holds the text acceptsValue must report on refusal.
    QTest::addColumn<QString>("accepts"); // empty: the value is accepted
    const QString fixture = QStringLiteral("0A000001");
    const QString rdmFixture = QStringLiteral("7A5140000001");
    // 512 is the top of the shown range.
    QTest::newRow("range, shown one-based") << fixture << "DMX Address" << "512" << "";
    // Blanks around a range value are dropped before it is read.
    QTest::newRow("range, blanks around") << fixture << "DMX Address" << " 1 " << "";
    QTest::newRow("range refused") << fixture << "DMX Address" << "foo" << "a whole number from 1 to 512";
    // List entries are matched by name regardless of case.
    QTest::newRow("list by name, any case") << rdmFixture << "Dimming Curve" << "tungsten" << "";
    // A list value may also be given as its number; 2 is the value Normal sends in rdmSets.
    QTest::newRow("list by value") << rdmFixture << "Dimming Curve" << "2" << "";
    QTest::newRow("list refused") << rdmFixture << "Dimming Curve" << "Cubic"
                                  << "one of \"Linear\", \"Normal\", \"Tungsten\"";
    // Accepted as is; rdmSets shows it sent as 1.
    QTest::newRow("shown universe") << rdmFixture << "sACN Universe" << "65537" << "";
    QTest::newRow("startup channel full scale") << rdmFixture << "Startup Channel 2" << "255" << "";
    QTest::newRow("startup channel refused") << rdmFixture << "Startup Channel 2" << "x"
                                             << "a whole number from 0 to 255";
    // Names are free text, commas and spaces included.
    QTest::newRow("name is text") << "00100001" << "Device Name" << "Hall 1, north" << "";
    QTest::newRow("IP address") << "00100001" << "IP Address" << "10.0.0.9" << "";
    // An octet above 255 is refused.
    QTest::newRow("IP address refused") << "00100001" << "IP Address" << "10.0.0.300"
                                        << "an IPv4 address such as 192.168.1.20";
    // A unicast target address is typed dotted, whole, nothing around it,
    // or given as the number the device reports (what a read shows).
    const QString unicastAccepts =
        QStringLiteral("an IPv4 address such as 192.168.1.20, or the number the device keeps (0 to 4294967295)");
    QTest::newRow("unicast address") << "00100001" << "Unicast IP Address" << "10.0.0.5" << "";
    // Unlike range values, a unicast address is not trimmed: a leading blank refuses it.
    QTest::newRow("unicast address with a blank") << "00100001" << "Unicast IP Address" << " 10.0.0.5"
                                                  << unicastAccepts;
    QTest::newRow("unicast address with a sign") << "00100001" << "Unicast IP Address" << "10.0.0.+5"
                                                 << unicastAccepts;
    QTest::newRow("unicast address as a number") << "00100001" << "Unicast IP Address" << "83886090" << "";
    // 2^32 does not fit the 32-bit number the device keeps.
    QTest::newRow("unicast number too wide") << "00100001" << "Unicast IP Address" << "4294967296"
                                             << unicastAccepts;
    QTest::newRow("unicast number signed") << "00100001" << "Unicast IP Address" << "+83886090"
                                           << unicastAccepts;
    // 4294967295 is the largest 32-bit value and the top of this property's range.
    QTest::newRow("number of no kind") << "0A0000FF" << "Wide Value" << "4294967295" << "";
    QTest::newRow("number of no kind refused") << "0A0000FF" << "Wide Value" << "-3"
                                               << "a whole number from 0 to 4294967295";
    // An unknown property is refused with an explanation rather than silently.
    QTest::newRow("unknown property") << fixture << "No Such Property" << "1"
                                      << "nothing: the device has no such property";
}

// acceptsValue must return true exactly when it leaves said empty, and otherwise must say what the
// property takes.
void TestVyrexWriteInterface::acceptsValueSaysWhatIsTaken()
{
    QFETCH(QString, serial);
    QFETCH(QString, property);
    QFETCH(QString, value);
    QFETCH(QString, accepts);
    QString said;
    QCOMPARE(m_write->acceptsValue(serial, property, value, &said), accepts.isEmpty());
    QCOMPARE(said, accepts);
}

void TestVyrexWriteInterface::rawValueForms_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("value");
    // anyForm is the device-independent syntax check of readsAsRawValue; accepts is what each
    // device type takes.
    QTest::addColumn<bool>("anyForm");
    QTest::addColumn<QString>("accepts"); // empty: this device takes it
    const QString fixture = QStringLiteral("0A000001");
    const QString supply = QStringLiteral("00100001");
    const QString rdmFixture = QStringLiteral("7A5140000001");
    QTest::newRow("fixture decimal byte") << fixture << "255" << true << "";
    // 0x10 is a valid raw form, but a fixture takes only decimal bytes.
    QTest::newRow("fixture hexadecimal") << fixture << "0x10" << true
                                         << "a decimal byte value (0 to 255) for a fixture";
    QTest::newRow("supply hexadecimal") << supply << "0x10" << true << "";
    // A supply reads "010" as octal; the other forms above are decimal and hexadecimal.
    QTest::newRow("supply octal") << supply << "010" << true << "";
    QTest::newRow("supply 32 bits") << supply << "4294967295" << true << "";
    // 2^32 is no raw form for any device.
    QTest::newRow("supply over 32 bits") << supply << "4294967296" << false << "an unsigned 32-bit number";
    // The list syntax is valid, but a supply takes a single number only.
    QTest::newRow("supply list") << supply << "[1,2]" << true << "an unsigned 32-bit number";
    // RDM lists may mix hexadecimal and decimal parts and end with empty parts.
    QTest::newRow("RDM list") << rdmFixture << "[0x0A, 11,,]" << true << "";
    // 256 is wider than a byte, so the whole list is no raw form.
    QTest::newRow("RDM list with a wide part") << rdmFixture << "[1, 256]" << false
                                               << "a byte value (0 to 255) or a [..] list of them";
    QTest::newRow("text") << supply << "foo" << false << "an unsigned 32-bit number";
    QTest::newRow("negative") << fixture << "-1" << false << "a decimal byte value (0 to 255) for a fixture";
    // "1" is a valid form, but a device of unknown type has no raw write at all.
    QTest::newRow("device without raw write") << "01000001" << "1" << true
                                              << "nothing: the device type has no raw write";
}

void TestVyrexWriteInterface::rawValueForms()
{
    QFETCH(QString, serial);
    QFETCH(QString, value);
    QFETCH(bool, anyForm);
    QFETCH(QString, accepts);
    QCOMPARE(VyrexWriteInterface::readsAsRawValue(value), anyForm);
    QString said;
    QCOMPARE(m_write->acceptsRawValue(serial, value, &said), accepts.isEmpty());
    // said is only checked when the value is refused.
    if (!accepts.isEmpty())
        QCOMPARE(said, accepts);
    // Only the unknown-type serial lacks a raw write.
    QCOMPARE(m_write->hasRawWrite(serial), serial != QLatin1String("01000001"));
    // A refused raw value sends nothing.
    if (!accepts.isEmpty())
        QVERIFY(!m_write->writeRawValue(kAddress, serial, 0x40, value));
    // Nothing is sent in any row: acceptsRawValue and the other checks only inspect, and a refused
    // writeRawValue sends nothing.
    QCOMPARE(m_sent->describe(), QStringList());
}

void TestVyrexWriteInterface::refusedWrites()
{
    QFETCH(QString, serial);
    QFETCH(QString, property);
    QFETCH(QString, value);
    // An empty describe also means the clock did not move, so no pause was sat out either.
    QVERIFY(!m_write->writeProperty(kAddress, serial, property, value));
    QCOMPARE(m_sent->describe(), QStringList());
}

void TestVyrexWriteInterface::setWrites_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    // Write addresses [305, 304]: the lowest is the token.
    QTest::newRow("supply DMX address") << QStringLiteral("00100001") << QStringLiteral("DMX Address")
                                        << QStringLiteral("12") << QStringLiteral("Set 304=11");
    // The RDM supply writes its DMX address through the token of the main property map, like the
    // plain supply.
    QTest::newRow("RDM supply, token of the main map") << QStringLiteral("00200001")
                                                       << QStringLiteral("DMX Address") << QStringLiteral("12")
                                                       << QStringLiteral("Set 304=11");
    // 10.0.0.5 as the device keeps it: 10 in the least significant byte.
    QTest::newRow("unicast address") << QStringLiteral("00100001") << QStringLiteral("Unicast IP Address")
                                     << QStringLiteral("10.0.0.5") << QStringLiteral("Set 533=83886090");
    // The number a read reports is written back unchanged.
    QTest::newRow("unicast address as its number") << QStringLiteral("00100001")
                                                   << QStringLiteral("Unicast IP Address")
                                                   << QStringLiteral("83886090")
                                                   << QStringLiteral("Set 533=83886090");
    // A supply's name goes out as a single SetIdString frame.
    QTest::newRow("supply name") << QStringLiteral("00100001") << QStringLiteral("Device Name")
                                 << QStringLiteral("Hall North") << QStringLiteral("SetIdString Hall North");
}

void TestVyrexWriteInterface::setWrites()
{
    QFETCH(QString, serial);
    QFETCH(QString, property);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QVERIFY(m_write->writeProperty(kAddress, serial, property, value));
    // A supply write is one frame with no pause line before or after it.
    QCOMPARE(m_sent->describe(), QStringList{expected});
}

void TestVyrexWriteInterface::rdmSets_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("expected");

    const QString rdmFixture = QStringLiteral("7A5140000001");
    // Tungsten is list value 3, sent as two bytes. An RDM fixture waits 1000 ms after the set.
    QTest::newRow("list value, two bytes, RDM fixture pause")
        << rdmFixture << QStringLiteral("Dimming Curve") << QStringLiteral("Tungsten")
        << QStringList{QStringLiteral("RdmSet 7A5140000001 pid=0x0343 data=00 03"), QStringLiteral("pause 1000")};
    // Startup channels are scaled from 0..255 to the parameter's maximum 100.
    QTest::newRow("startup channel full scale")
        << rdmFixture << QStringLiteral("Startup Channel 2") << QStringLiteral("255")
        << QStringList{QStringLiteral("RdmSet 7A5140000001 pid=0x8600 data=64"), QStringLiteral("pause 1000")};
    // 127 * 100 / 255 = 49.8, truncated to 49 = 0x31; 255 gives exactly 100 = 0x64.
    QTest::newRow("startup channel truncated")
        << rdmFixture << QStringLiteral("Startup Channel 2") << QStringLiteral("127")
        << QStringList{QStringLiteral("RdmSet 7A5140000001 pid=0x8600 data=31"), QStringLiteral("pause 1000")};
    QTest::newRow("sACN universe 65537 sends 1")
        << rdmFixture << QStringLiteral("sACN Universe") << QStringLiteral("65537")
        << QStringList{QStringLiteral("RdmSet 7A5140000001 pid=0x8100 data=00 01"), QStringLiteral("pause 1000")};
    // The Wvk device waits only 10 ms after a set.
    QTest::newRow("Wvk device, short pause")
        << QStringLiteral("7A5150000002") << QStringLiteral("Dimming Curve") << QStringLiteral("Linear")
        << QStringList{QStringLiteral("RdmSet 7A5150000002 pid=0x0343 data=00 01"), QStringLiteral("pause 10")};
    // The colon form of the serial is accepted and sent as the 12-digit serial 000000200001. The
    // write also takes the shorter pause.
    QTest::newRow("RDM supply, token of the RDM map")
        << QStringLiteral("0000:00200001") << QStringLiteral("Dimming Curve") << QStringLiteral("Normal")
        << QStringList{QStringLiteral("RdmSet 000000200001 pid=0x0343 data=00 02"), QStringLiteral("pause 10")};
}

void TestVyrexWriteInterface::rdmSets()
{
    QFETCH(QString, serial);
    QFETCH(QString, property);
    QFETCH(QString, value);
    QFETCH(QStringList, expected);
    QVERIFY(m_write->writeProperty(kAddress, serial, property, value));
    QCOMPARE(m_sent->describe(), expected);
}

void TestVyrexWriteInterface::advancedModeStopsAtFirstFailedSend()
{
    int sends = 0;
    // ++sends < 3 accepts the first two sends and refuses every later one.
    m_sent->accept = [&sends](const QByteArray &) { return ++sends < 3; };
    QVERIFY(!m_write->enterAdvancedMode(kAddress, 77));
    // Entry stops at the third frame, the first refused one, with no pause after it and no fourth
    // or fifth frame.
    QCOMPARE(m_sent->describe(), (QStringList{QStringLiteral("AdvancedMode"), QStringLiteral("pause 50"),
                                              QStringLiteral("AdvancedMode"), QStringLiteral("pause 50"),
                                              QStringLiteral("AdvancedMode")}));
    // Entry frames carry the sequence number the caller passed.
    for (const QByteArray &d : m_sent->datagrams())
        QCOMPARE(SentDatagrams::sequenceOf(d), 77u);

    // Clearing also restarts the time base, so the earlier entry does not show up as a leading
    // pause.
    m_sent->clear();
    m_sent->accept = [](const QByteArray &) { return true; };
    // Passed 0, the exit still sends its reset with a nonzero sequence.
    QVERIFY(m_write->exitAdvancedMode(kAddress, 0));
    QCOMPARE(m_sent->describe(), (QStringList{QStringLiteral("Reset"), QStringLiteral("pause 50")}));
    QVERIFY(SentDatagrams::sequenceOf(m_sent->datagrams().first()) != 0);
}

void TestVyrexWriteInterface::multiWriteHoldsAdvancedModeOncePerAddress()
{
    const QHash<QString, QStringList> devices{
        {QString::fromLatin1(kAddress), {QStringLiteral("0A000001"), QStringLiteral("0A000002")}}};
    const QHash<QString, QString> properties{{QStringLiteral("DMX Address"), QStringLiteral("301")}};
    QCOMPARE(m_write->writeProperties(devices, properties), QStringLiteral("Completed"));

    // Both fixtures on the one address share a single advanced-mode entry and a single reset, with
    // their EEPROM writes in between.
    const QStringList expected =
        advancedModeEntry()
        + QStringList{QStringLiteral("EEWrite 0A000001 64=0x2c"), QStringLiteral("pause 50"),
                      QStringLiteral("EEWrite 0A000001 65=0x01"), QStringLiteral("pause 50"),
                      QStringLiteral("EEWrite 0A000002 64=0x2c"), QStringLiteral("pause 50"),
                      QStringLiteral("EEWrite 0A000002 65=0x01"), QStringLiteral("pause 50"),
                      QStringLiteral("Reset"), QStringLiteral("pause 50")};
    QCOMPARE(m_sent->describe(), expected);
    // The address hold is released once the write is over.
    QCOMPARE(m_write->heldAddressList(), QStringList());
}

void TestVyrexWriteInterface::multiWriteStatus_data()
{
    QTest::addColumn<QStringList>("serials");
    QTest::addColumn<bool>("withProperty");
    QTest::addColumn<bool>("sendsSucceed");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("datagrams");

    // With no property to write, nothing is sent and the write still counts as completed.
    QTest::newRow("no property") << QStringList{QStringLiteral("0A000001")} << false << true
                                 << QStringLiteral("Completed") << 0;
    // No devices at all gives Incomplete.
    QTest::newRow("no serial number") << QStringList() << true << true << QStringLiteral("Incomplete") << 0;
    // Mixed device types are refused before any send.
    QTest::newRow("two device types")
        << QStringList{QStringLiteral("00100001"), QStringLiteral("0A000001")} << true << true
        << QStringLiteral("Failed with Error <Incompatible Devices for multi write>") << 0;
    // The known fixture sets the write type. The unknown device's write fails with nothing sent,
    // so the fixture after it is not written. Only the five entry frames and the reset go out: 6
    // datagrams.
    QTest::newRow("unknown type before the first known type is no conflict")
        << QStringList{QStringLiteral("01000001"), QStringLiteral("0A000001")} << true << true
        << QStringLiteral("Failed with Error < 10.0.0.5, 01000001, DMX Address, 12 >") << 6;
    // Every send fails, so only the first entry frame goes out and no reset follows; the status
    // names the address.
    QTest::newRow("advanced mode not entered")
        << QStringList{QStringLiteral("0A000001")} << true << false
        << QStringLiteral("Failed with Error <Unable to enter advanced mode>10.0.0.5") << 1;
    // Supplies need no advanced mode: one Set each, 2 datagrams.
    QTest::newRow("supplies") << QStringList{QStringLiteral("00100001"), QStringLiteral("00100002")} << true
                              << true << QStringLiteral("Completed") << 2;
}

void TestVyrexWriteInterface::multiWriteStatus()
{
    QFETCH(QStringList, serials);
    QFETCH(bool, withProperty);
    QFETCH(bool, sendsSucceed);
    QFETCH(QString, status);
    QFETCH(int, datagrams);
    // Captured by value, since the hook outlives this function's loop variables only through the
    // recorder.
    m_sent->accept = [sendsSucceed](const QByteArray &) { return sendsSucceed; };
    QHash<QString, QStringList> devices;
    // An empty list leaves the table empty instead of mapping the address to no serials.
    if (!serials.isEmpty())
        devices.insert(QString::fromLatin1(kAddress), serials);
    QHash<QString, QString> properties;
    if (withProperty)
        properties.insert(QStringLiteral("DMX Address"), QStringLiteral("12"));
    QCOMPARE(m_write->writeProperties(devices, properties), status);
    QCOMPARE(m_sent->datagrams().size(), datagrams);
}

// The rule a caller asks before it hands over a table is the one the
// multi-device write applies: a table it refuses is refused whole by the
// write, with nothing sent, and a table it takes is not refused as such.
void TestVyrexWriteInterface::devicesTakenTogether_data()
{
    QTest::addColumn<QStringList>("serials");
    QTest::addColumn<bool>("together");
    QTest::addColumn<int>("writeType");
    // 0A000001 and 1A000002 are both of the FIXTURE type, so the type comes back as FIXTURE.
    QTest::newRow("fixtures of one type") << QStringList{"0A000001", "1A000002"} << true
                                          << int(DeviceDictionary::FIXTURE);
    QTest::newRow("supplies") << QStringList{"00100001", "00100002"} << true << int(DeviceDictionary::NVU);
    QTest::newRow("supply and fixture") << QStringList{"00100001", "0A000001"} << false << -1;
    QTest::newRow("fixture and supply") << QStringList{"0A000001", "00100001"} << false << -1;
    QTest::newRow("fixture and RDM fixture") << QStringList{"0A000001", "7A5140000001"} << false << -1;
    QTest::newRow("supply and RDM supply") << QStringList{"00100001", "00200001"} << false << -1;
    // A leading unknown type is passed over and the type comes from the fixture; the same unknown
    // type after a known one is a conflict.
    QTest::newRow("unknown type first") << QStringList{"01000001", "0A000001"} << true
                                        << int(DeviceDictionary::FIXTURE);
    QTest::newRow("unknown type after a known one") << QStringList{"0A000001", "01000001"} << false << -1;
    QTest::newRow("serial 0 after a known one") << QStringList{"0A000001", "00000000"} << false << -1;
}

void TestVyrexWriteInterface::devicesTakenTogether()
{
    QFETCH(QStringList, serials);
    QFETCH(bool, together);
    QFETCH(int, writeType);
    int type = -1;
    // The type out-parameter is set only when the table is taken and otherwise stays -1.
    QCOMPARE(VyrexWriteInterface::acceptsDevices(m_dictionary.get(), serials, &type), together);
    QCOMPARE(type, writeType);
    // Calling without the out-parameter must give the same answer.
    QCOMPARE(VyrexWriteInterface::acceptsDevices(m_dictionary.get(), serials), together);
    const QString status = m_write->writeProperties({{QString::fromLatin1(kAddress), serials}},
                                                    {{QStringLiteral("DMX Address"), QStringLiteral("12")}});
    // The multi-device write reports exactly the incompatible status whenever the check refuses
    // the table.
    QCOMPARE(status == VyrexWriteInterface::kStatusIncompatible, !together);
    if (!together)
        QCOMPARE(m_sent->datagrams().size(), 0);
}

// The devices the write has a path to at all: a serial number other than 0
// of a type the dictionary knows and the write writes. Any other device is
// refused by writeProperty with nothing sent, whatever the value.
void TestVyrexWriteInterface::devicesTheWriteHasAPathTo_data()
{
    QTest::addColumn<quint64>("serial");
    QTest::addColumn<bool>("written");
    QTest::newRow("fixture") << quint64(0x0A000001) << true;
    QTest::newRow("supply") << quint64(0x00100001) << true;
    QTest::newRow("RDM supply") << quint64(0x00200001) << true;
    QTest::newRow("RDM fixture") << quint64(0x7A5140000001) << true;
    QTest::newRow("Wvk device") << quint64(0x7A5150000001) << true;
    QTest::newRow("serial 0") << quint64(0) << false;
    QTest::newRow("serial of no known type") << quint64(0x01000001) << false;
}

void TestVyrexWriteInterface::devicesTheWriteHasAPathTo()
{
    QFETCH(quint64, serial);
    QFETCH(bool, written);
    QCOMPARE(VyrexWriteInterface::writesDevice(m_dictionary.get(), serial), written);
    // Without a dictionary no device has a path.
    QVERIFY(!VyrexWriteInterface::writesDevice(nullptr, serial));
    // For devices that have a path, only the static check is tested here; their writes are covered
    // elsewhere.
    if (written)
        return;
    // serialNumberToString turns the number back into the serial text writeProperty takes.
    QVERIFY(!m_write->writeProperty(QString::fromLatin1(kAddress), serialNumberToString(serial),
                                    QStringLiteral("DMX Address"), QStringLiteral("12")));
    QCOMPARE(m_sent->datagrams().size(), 0);
}

void TestVyrexWriteInterface::multiWriteFailureNamesTheWriteAndStillResets()
{
    // The EEPROM write of the first fixture fails: the status names it, the
    // second fixture is not written, the reset of the address is still sent.
    m_sent->accept = [](const QByteArray &d) { return !isStartCode(d, 0x8B); };
    const QHash<QString, QStringList> devices{
        {QString::fromLatin1(kAddress), {QStringLiteral("1A2B3C4D"), QStringLiteral("0A000002")}}};
    const QHash<QString, QString> properties{{QStringLiteral("DMX Address"), QStringLiteral("12")}};
    QCOMPARE(m_write->writeProperties(devices, properties),
             QStringLiteral("Failed with Error < 10.0.0.5, 1A2B3C4D, DMX Address, 12 >"));
    const QStringList lines = m_sent->describe();
    QCOMPARE(lines.filter(QStringLiteral("0A000002")), QStringList());
    // Refused sends are still recorded. Both EEPROM bytes of the first fixture are tried, since a
    // single write sends everything after a failure, and only then does the multi-write stop.
    QCOMPARE(lines.filter(QStringLiteral("EEWrite 1A2B3C4D")).size(), 2);
    QCOMPARE(lines.mid(lines.size() - 2), (QStringList{QStringLiteral("Reset"), QStringLiteral("pause 50")}));

    // A reset that cannot be sent is reported with its address.
    m_sent->clear();
    // This time only frames with this start code are refused, which are the resets, so entry and
    // EEPROM writes succeed but the exit fails.
    m_sent->accept = [](const QByteArray &d) { return !isStartCode(d, 0x82); };
    QCOMPARE(m_write->writeProperties(devices, properties),
             QStringLiteral("Failed with Error <Unable to exit advanced mode>10.0.0.5"));
}

void TestVyrexWriteInterface::writeDmxAddresses()
{
    // An empty address table gives Incomplete, as in multiWriteStatus.
    QCOMPARE(m_write->writeDmxAddresses(kAddress, {}), QStringLiteral("Incomplete"));
    const QHash<QString, QString> addresses{{QStringLiteral("0A000001"), QStringLiteral("1")},
                                            {QStringLiteral("0A000002"), QStringLiteral("257")}};
    // Shown 1 becomes device 0 (0x00, 0x00), and 257 becomes 256 = 0x0100 (0x00 to 64, 0x01 to
    // 65). Both fixtures share one entry and one reset.
    QCOMPARE(m_write->writeDmxAddresses(kAddress, addresses), QStringLiteral("Completed"));
    const QStringList lines = m_sent->describe();
    QCOMPARE(lines.filter(QStringLiteral("AdvancedMode")).size(), 5);
    QCOMPARE(lines.filter(QStringLiteral("Reset")).size(), 1);
    QCOMPARE(lines.filter(QStringLiteral("EEWrite 0A000001")),
             (QStringList{QStringLiteral("EEWrite 0A000001 64=0x00"), QStringLiteral("EEWrite 0A000001 65=0x00")}));
    QCOMPARE(lines.filter(QStringLiteral("EEWrite 0A000002")),
             (QStringList{QStringLiteral("EEWrite 0A000002 64=0x00"), QStringLiteral("EEWrite 0A000002 65=0x01")}));

    m_sent->clear();
    // A fixture and an RDM fixture cannot be written together, so nothing is sent.
    QCOMPARE(m_write->writeDmxAddresses(kAddress, {{QStringLiteral("0A000001"), QStringLiteral("1")},
                                                   {QStringLiteral("7A5140000001"), QStringLiteral("1")}}),
             QStringLiteral("Failed with Error <Incompatible Devices for multi write>"));
    QCOMPARE(m_sent->describe(), QStringList());
}

void TestVyrexWriteInterface::concurrentMultiWritesKeepTheirOwnHolds()
{
    constexpr int kAddresses = 4;
    // The manual clock is for one thread: the writers pause on a real clock,
    // quickly.
    m_write->setTimeScale(0.001);
    const QHash<QString, QString> properties{{QStringLiteral("DMX Address"), QStringLiteral("2")}};
    std::vector<QString> results(kAddresses);
    std::vector<std::thread> threads;
    for (int i = 0; i < kAddresses; ++i) {
        // Each thread writes its own address and fixture (0A000001 to 0A000004) and stores into
        // its own results slot, so the threads share no output.
        threads.emplace_back([this, i, &results, &properties] {
            const QHash<QString, QStringList> devices{
                {QStringLiteral("10.0.0.%1").arg(10 + i), {QStringLiteral("0A00000%1").arg(i + 1)}}};
            results[i] = m_write->writeProperties(devices, properties);
        });
    }
    for (std::thread &t : threads)
        t.join();
    QCOMPARE(QStringList(results.begin(), results.end()), repeated(QStringLiteral("Completed"), kAddresses));
    // Every thread's hold has been released after the joins.
    QCOMPARE(m_write->heldAddressList(), QStringList());
    // Lines carry their address so the interleaved sends of the threads can be told apart.
    const QStringList lines = m_sent->describe(true);
    for (int i = 0; i < kAddresses; ++i) {
        const QString prefix = QStringLiteral("10.0.0.%1: ").arg(10 + i);
        // Each address got its own full entry, two EEPROM bytes and one reset, so one address's
        // hold never stood in for another's.
        QCOMPARE(lines.filter(prefix + QStringLiteral("AdvancedMode")).size(), 5);
        QCOMPARE(lines.filter(prefix + QStringLiteral("EEWrite")).size(), 2);
        QCOMPARE(lines.filter(prefix + QStringLiteral("Reset")).size(), 1);
    }
}

void TestVyrexWriteInterface::setIpAddressRefusesReservedAddresses_data()
{
    QTest::addColumn<QString>("newAddress");
    QTest::newRow("reserved range") << QStringLiteral("0.1.2.3");
    QTest::newRow("limited broadcast") << QStringLiteral("255.255.255.255");
    QTest::newRow("loopback") << QStringLiteral("127.0.0.1");
    QTest::newRow("link-local") << QStringLiteral("169.254.1.1");
    QTest::newRow("multicast") << QStringLiteral("224.0.0.251");
    QTest::newRow("benchmark range of the test lab") << QStringLiteral("198.18.0.9");
}

void TestVyrexWriteInterface::setIpAddressRefusesReservedAddresses()
{
    QFETCH(QString, newAddress);
    // A refused address returns sequence 0 and sends nothing.
    QCOMPARE(m_write->setIpAddress(kAddress, newAddress, QStringLiteral("00:1a:2b:3c:4d:5e")), 0u);
    QCOMPARE(m_sent->describe(), QStringList());
}

void TestVyrexWriteInterface::setUniverseAndName_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("expected");
    QTest::newRow("new address") << QStringLiteral("ip") << QStringLiteral("10.1.2.3")
                                 << QStringLiteral("SetIp mac=00:1a:2b:3c:4d:5e ip=10.1.2.3");
    QTest::newRow("universe") << QStringLiteral("universe") << QStringLiteral("12")
                              << QStringLiteral("SetUniverse 12");
    // Text that is no number is sent as universe 0.
    QTest::newRow("universe that is no number") << QStringLiteral("universe") << QStringLiteral("twelve")
                                                << QStringLiteral("SetUniverse 0");
    QTest::newRow("name") << QStringLiteral("name") << QStringLiteral("Stage Left")
                          << QStringLiteral("SetIdString Stage Left");
}

void TestVyrexWriteInterface::setUniverseAndName()
{
    QFETCH(QString, operation);
    QFETCH(QString, argument);
    QFETCH(QString, expected);
    quint32 sequence = 0;
    if (operation == QLatin1String("ip"))
        sequence = m_write->setIpAddress(kAddress, argument, QStringLiteral("00:1a:2b:3c:4d:5e"));
    else if (operation == QLatin1String("universe"))
        sequence = m_write->setUniverse(kAddress, argument);
    else
        sequence = m_write->setIdString(kAddress, argument);
    QCOMPARE(m_sent->describe(), QStringList{expected});
    // The returned sequence is the one in the sent datagram and is never 0 on success.
    QCOMPARE(sequence, SentDatagrams::sequenceOf(m_sent->datagrams().first()));
    QVERIFY(sequence != 0);

    // A failed send returns 0.
    m_sent->accept = [](const QByteArray &) { return false; };
    // 0 is the failure value of these setters.
    QCOMPARE(m_write->setUniverse(kAddress, QStringLiteral("1")), 0u);
}

void TestVyrexWriteInterface::ipChangeTriggerWithoutPendingChangeSendsNothing()
{
    // With no address change pending for this device, the trigger sends nothing.
    m_write->triggerSetIPAddress(5, QStringLiteral("10.0.0.5"), QStringLiteral("00100001"),
                                 QStringLiteral("00:1a:2b:3c:4d:5e"), QStringLiteral("1"), QStringLiteral("0"),
                                 QString(), QString());
    QCOMPARE(m_sent->describe(), QStringList());
    // Without a read interface no discovery can go out: nothing is pending.
    QCOMPARE(m_write->requestIpAddressChange(kAddress, QStringLiteral("10.1.2.3")), 0u);
    QCOMPARE(m_write->pendingIpChangeTable(), (QHash<QString, QString>()));
}

// A job aborted during a write stops between its datagrams or within one
// slice of a pause; a fixture's reset still goes out.
void TestVyrexWriteInterface::abortCutsTheWriteShort_data()
{
    QTest::addColumn<QStringList>("serials");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("value");
    QTest::addColumn<qint64>("abortAtMs");
    QTest::addColumn<QStringList>("expected");

    const QStringList rdmFixtures{QStringLiteral("7A5140000001"), QStringLiteral("7A5140000002")};
    // 300 ms into the first set's 1000 ms pause: the second fixture is never
    // written, and the job does not sit out the rest of the pause.
    QTest::newRow("RDM fixtures, inside the first pause")
        << rdmFixtures << QStringLiteral("Dimming Curve") << QStringLiteral("Tungsten") << qint64(300)
        << QStringList{QStringLiteral("RdmSet 7A5140000001 pid=0x0343 data=00 03"), QStringLiteral("pause 300")};
    // Between the EEPROM bytes: the second byte is not sent, the reset is.
    QTest::newRow("fixture, between its EEPROM bytes")
        << QStringList{QStringLiteral("0A000001"), QStringLiteral("0A000002")} << QStringLiteral("DMX Address")
        << QStringLiteral("301") << qint64(270)
        << advancedModeEntry().mid(0, 10)
               + QStringList{QStringLiteral("EEWrite 0A000001 64=0x2c"), QStringLiteral("pause 20"),
                             QStringLiteral("Reset")};
    // During the advanced-mode entry: nothing is written, the reset is sent.
    QTest::newRow("fixture, during the advanced-mode entry")
        << QStringList{QStringLiteral("0A000001")} << QStringLiteral("DMX Address") << QStringLiteral("301")
        << qint64(120)
        << QStringList{QStringLiteral("AdvancedMode"), QStringLiteral("pause 50"), QStringLiteral("AdvancedMode"),
                       QStringLiteral("pause 50"), QStringLiteral("AdvancedMode"), QStringLiteral("pause 20"),
                       QStringLiteral("Reset")};
    // Aborted before it began: nothing at all is sent.
    QTest::newRow("before the write") << QStringList{QStringLiteral("0A000001")} << QStringLiteral("DMX Address")
                                      << QStringLiteral("301") << qint64(0) << QStringList();
}

void TestVyrexWriteInterface::abortCutsTheWriteShort()
{
    QFETCH(QStringList, serials);
    QFETCH(QString, property);
    QFETCH(QString, value);
    QFETCH(qint64, abortAtMs);
    QFETCH(QStringList, expected);
    // For abortAtMs 0 the flag is raised before the write starts.
    std::atomic<bool> aborted{abortAtMs == 0};
    // The clock is given the abort time and a callback that raises the flag.
    AbortingClock clock(abortAtMs, [&aborted] { aborted.store(true); });
    // A local recorder and write interface run on this clock instead of those from init.
    TimedRecording sent(&clock);
    VyrexWriteInterface write(nullptr, m_dictionary.get(), m_mapper.get(), &sent);
    write.setClock(&clock);
    // The scope lasts to the end of the test, so the raised flag stays in effect for both writes
    // below.
    const JobAbort::Scope scope(&aborted);

    // An aborted multi-write reports Incomplete, not a failure.
    QCOMPARE(write.writeProperties({{QString::fromLatin1(kAddress), serials}}, {{property, value}}),
             QStringLiteral("Incomplete"));
    QCOMPARE(sent.describe(), expected);
    // The write ended within one slice of its pause after the abort.
    QVERIFY2(clock.now() <= abortAtMs + JobAbort::kPollMs, qPrintable(QString::number(clock.now())));
    // Holds are released even when the write is aborted.
    QCOMPARE(write.heldAddressList(), QStringList());

    // Once aborted, a single write is refused before it sends anything.
    sent.clear();
    // The flag is still raised, so this write is refused before it sends.
    QVERIFY(!write.writeProperty(QString::fromLatin1(kAddress), serials.first(), property, value));
    QCOMPARE(sent.datagrams().size(), 0);
}

// Each write's datagrams leave at the times of its schedule on the object's
// clock, and the write returns only after its last pause.
void TestVyrexWriteInterface::pausesFollowTheClock_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QList<qint64>>("sendTimes");
    QTest::addColumn<qint64>("returnsAt");

    // Five entry frames 50 ms apart, two EEPROM writes and the reset, 50 ms
    // after each.
    QTest::newRow("fixture") << QStringLiteral("0A000001") << QStringLiteral("DMX Address") << QStringLiteral("301")
                             << QList<qint64>{0, 50, 100, 150, 200, 250, 300, 350} << qint64(400);
    QTest::newRow("RDM fixture") << QStringLiteral("7A5140000001") << QStringLiteral("Dimming Curve")
                                 << QStringLiteral("Tungsten") << QList<qint64>{0} << qint64(1000);
    QTest::newRow("Wvk device") << QStringLiteral("7A5150000002") << QStringLiteral("Dimming Curve")
                                << QStringLiteral("Linear") << QList<qint64>{0} << qint64(10);
    // A supply write neither waits before nor after its frame, so the clock stays at 0.
    QTest::newRow("supply: no pause") << QStringLiteral("00100001") << QStringLiteral("DMX Address")
                                      << QStringLiteral("12") << QList<qint64>{0} << qint64(0);
}

void TestVyrexWriteInterface::pausesFollowTheClock()
{
    QFETCH(QString, serial);
    QFETCH(QString, property);
    QFETCH(QString, value);
    QFETCH(QList<qint64>, sendTimes);
    QFETCH(qint64, returnsAt);
    QVERIFY(m_write->writeProperty(kAddress, serial, property, value));
    QList<qint64> times;
    // Only sends over the VYREX transport are timed.
    for (const SentDatagrams::Entry &e : m_sent->sentWith(DeviceTransport::VYREX))
        times << e.atMs;
    QCOMPARE(times, sendTimes);
    // Where the clock stands when writeProperty returns is where the write's last pause ended.
    QCOMPARE(m_clock->now(), returnsAt);
}

// The time-scale forwarder gives the object a real clock of its own at that
// scale (not positive: the real schedule); setClock(nullptr) goes back to
// the process-wide clock.
void TestVyrexWriteInterface::timeScaleGivesAClockOfItsOwn_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("scaledSecond");
    QTest::newRow("a tenth") << 0.1 << 100;
    QTest::newRow("real schedule") << 1.0 << 1000;
    QTest::newRow("zero means the real schedule") << 0.0 << 1000;
    QTest::newRow("negative means the real schedule") << -2.0 << 1000;
}

void TestVyrexWriteInterface::timeScaleGivesAClockOfItsOwn()
{
    QFETCH(double, scale);
    QFETCH(int, scaledSecond);
    // The clock set in init is the one in use before the scale is changed.
    QCOMPARE(m_write->clock(), static_cast<DeviceClock *>(m_clock.get()));
    m_write->setTimeScale(scale);
    QVERIFY(m_write->clock() != m_clock.get());
    QVERIFY(m_write->clock() != DeviceClock::system());
    // scaled(1000) is one second at the new scale: 100 ms at a tenth, 1000 ms when the scale is 1,
    // zero or negative.
    QCOMPARE(m_write->clock()->scaled(1000), scaledSecond);
    // Pauses no longer move the manual clock.
    QVERIFY(m_write->writeProperty(kAddress, QStringLiteral("7A5150000002"), QStringLiteral("Dimming Curve"),
                                   QStringLiteral("Linear")));
    // The Wvk write's 10 ms pause ran on the scaled clock, so the manual clock stayed at 0.
    QCOMPARE(m_clock->now(), qint64(0));
    m_write->setClock(nullptr);
    QCOMPARE(m_write->clock(), DeviceClock::system());
}

QTEST_GUILESS_MAIN(TestVyrexWriteInterface)
#include "tst_vyrexwriteinterface.moc"

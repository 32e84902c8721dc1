// The USB device base: the configuration messages (address mode, register
// writes with their check byte, fixture levels), the players' property
// write, the property-name table and property reads and writes by name.
#include "usbconstants.h"
#include "usbdevice.h"
#include "usbsleeper.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// One call to sendBufferByPortIndex as the recording device saw it, so tests can check the port,
// start code and payload together.
struct Sent
{
    int port;
    uint startCode;
    QByteArray bytes;
};

// A device kind that records what the base sends through it.
class RecordingDevice : public USBDevice
{
    Q_OBJECT
    Q_PROPERTY(QString latitude READ latitude WRITE setLatitude)
    Q_PROPERTY(QString memory_info READ memoryInfo)

public:
    // The serial 0x1234 is what readProperties reports as the sender and what baseDefaults reads
    // back.
    RecordingDevice() : USBDevice(UsbConstants::kKindTessor) { m_serial = 0x1234; }

    bool sendPortData(quint8, const uchar *, int) override { return true; }
    // Records every buffer, even one it then reports as failed, so tests can see which later steps
    // still run after a failure. The result is false only for start codes listed in
    // failingStartCodes.
    bool sendBufferByPortIndex(int portIndex, uint startCode, const uchar *buffer, int bufferLength) override
    {
        sent.append({portIndex, startCode, QByteArray(reinterpret_cast<const char *>(buffer), bufferLength)});
        return !failingStartCodes.contains(startCode);
    }
    // Routes to the base's player write, so the base's own enter, register and leave sequence is
    // what gets recorded.
    bool writeFixtureProperties(quint64 fixture, QHash<QString, QString> properties) override
    {
        return writePlayerFixtureProperties(fixture, properties);
    }

    QString latitude() const { return m_latitude; }
    // Takes any value but "refused", as a device would say.
    bool setLatitude(const QString &value)
    {
        if (value == QLatin1String("refused"))
            return false;
        m_latitude = value;
        return true;
    }
    // Only the "latitude" token is writable here. Any other token, or a value setLatitude refuses,
    // gives false.
    bool writePropertyValue(const QByteArray &token, const QString &value) override
    {
        return token == "latitude" && setLatitude(value);
    }
    // A constant, and the property is declared without WRITE, so memory_info is read-only.
    QString memoryInfo() const { return QStringLiteral("1K/0K"); }

    QList<Sent> sent;
    QList<uint> failingStartCodes;
    // Starts at "0", the value readProperties is expected to report before any write.
    QString m_latitude = QStringLiteral("0");
};

// Adds the bytes modulo 256: for bytes ff 02 the sum 0x101 becomes 0x01. A register message is
// accepted when this sum equals kRegisterCheckValue.
uchar byteSum(const QByteArray &bytes)
{
    uint sum = 0;
    for (char b : bytes)
        sum += uchar(b);
    return uchar(sum);
}

} // namespace

class TestUsbDevice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A no-op sleeper, so the waits the base makes between messages cost no time; cleanupTestCase
    // clears it.
    void initTestCase() { UsbSleeper::setSleeper([](int) {}); }
    void cleanupTestCase() { UsbSleeper::setSleeper({}); }

    void kindNames_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        // Kinds 1 to 3 have names. The 0 and 9 rows check that values outside that range fall back
        // to "Unknown Device".
        QTest::newRow("1") << 1 << "Tessor 3";
        QTest::newRow("2") << 2 << "Dravik Pro";
        QTest::newRow("3") << 3 << "Brivo Player";
        QTest::newRow("0") << 0 << "Unknown Device";
        QTest::newRow("9") << 9 << "Unknown Device";
    }
    void kindNames()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QCOMPARE(USBDevice::kindName(kind), name);
    }

    void registerMessage()
    {
        // The message is 11 bytes: 0x03, then a byte that is not compared directly, then the tail
        // below. That byte is covered instead by the byte sum of the whole message.
        const QByteArray message = USBDevice::registerMessage(0x12345678, 0x41, 0x2A);
        const QByteArray expectedTail = QByteArray::fromHex(
            "00 41"          // register
            "00 01"
            "12 34 56 78"    // fixture serial, most significant first
            "2a");           // value
        QCOMPARE(message.size(), 11);
        QCOMPARE(uchar(message.at(0)), uchar(0x03));
        QCOMPARE(message.mid(2), expectedTail);
        QCOMPARE(byteSum(message), UsbConstants::kRegisterCheckValue);
        // Only the low 32 bits of a serial go into the message.
        QCOMPARE(USBDevice::registerMessage(0xAB12345678ull, 0x41, 0x2A), message);
    }

    void writeDmxAddress_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("low");
        // The rows show the address is stored less one and split into two bytes. 257 gives 256 =
        // 0x0100, so high 0x01 and low 0x00; 1 gives 0x0000 and 512 gives 0x01FF.
        QTest::newRow("1") << 1 << 0x00 << 0x00;
        QTest::newRow("256") << 256 << 0x00 << 0xFF;
        QTest::newRow("257") << 257 << 0x01 << 0x00;
        QTest::newRow("512") << 512 << 0x01 << 0xFF;
    }
    void writeDmxAddress()
    {
        QFETCH(int, address);
        QFETCH(int, high);
        QFETCH(int, low);
        RecordingDevice device;
        // The high byte goes to register 0x40 first, then the low byte to register 0x41. Both use
        // start code 0x8B on the port as given.
        QVERIFY(device.writeDmxAddress(2, 0x00ABCDEF, address));
        QCOMPARE(device.sent.size(), 2);
        QCOMPARE(device.sent.at(0).startCode, 0x8Bu);
        QCOMPARE(device.sent.at(0).port, 2);
        QCOMPARE(device.sent.at(0).bytes, USBDevice::registerMessage(0x00ABCDEF, 0x40, uchar(high)));
        QCOMPARE(device.sent.at(1).bytes, USBDevice::registerMessage(0x00ABCDEF, 0x41, uchar(low)));
    }

    void resultIsThatOfTheSecondWrite()
    {
        RecordingDevice device;
        // Both register writes fail here. The second is still sent after the first fails, and the
        // overall result is false.
        device.failingStartCodes = {0x8B};
        QCOMPARE(device.writeDmxAddress(0, 1, 10), false);
        QCOMPARE(device.sent.size(), 2);
    }

    void identify()
    {
        RecordingDevice device;
        // On and off both use start code 0xDE with the serial and ff ff ff ff. On sends levels 00
        // ff 00; off sends 00 00 00.
        QVERIFY(device.identifyFixture(1, 0x00ABCDEF, true));
        QVERIFY(device.identifyFixture(1, 0x00ABCDEF, false));
        QCOMPARE(device.sent.size(), 2);
        QCOMPARE(device.sent.at(0).startCode, 0xDEu);
        QCOMPARE(device.sent.at(0).bytes, QByteArray::fromHex(
            "00 ab cd ef"       // fixture serial
            "ff ff ff ff"
            "00 ff 00"));       // levels
        QCOMPARE(device.sent.at(1).bytes, QByteArray::fromHex("00abcdef ffffffff 000000"));
    }

    void levelsWithFourAndFive()
    {
        QCOMPARE(USBDevice::levelsMessage(1, 1, 2, 3, 4, 5), QByteArray::fromHex("00000001 ffffffff 0102030405"));
        // When either the fourth or the fifth level is -1, neither is added and the message keeps
        // three levels, 11 bytes. With both given it is 13 bytes.
        QCOMPARE(USBDevice::levelsMessage(1, 1, 2, 3, 4, -1).size(), 11);
        QCOMPARE(USBDevice::levelsMessage(1, 1, 2, 3, -1, 5).size(), 11);
    }

    void addressMode()
    {
        RecordingDevice device;
        // Entering uses start code 0x7A with 6 bytes; leaving uses 0x82 with 2 bytes.
        QVERIFY(device.enterAddressMode(3));
        QVERIFY(device.leaveAddressMode(3));
        QCOMPARE(device.sent.at(0).startCode, 0x7Au);
        QCOMPARE(device.sent.at(0).bytes.size(), 6);
        QCOMPARE(device.sent.at(1).startCode, 0x82u);
        QCOMPARE(device.sent.at(1).bytes.size(), 2);
        // The same patterns for every port and fixture.
        QVERIFY(device.enterAddressMode(0));
        QCOMPARE(device.sent.at(2).bytes, device.sent.at(0).bytes);
    }

    void playerPropertyWrite_data()
    {
        QTest::addColumn<QList<uint>>("failing");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QList<uint>>("startCodes");
        // The player write is enter, two register writes, then leave. A failed enter skips the
        // register writes but still sends leave and still returns true. A failed register write or
        // leave makes the result false, with every step still sent.
        QTest::newRow("all good") << QList<uint>{} << true << QList<uint>{0x7A, 0x8B, 0x8B, 0x82};
        QTest::newRow("enter fails: nothing written, still true") << QList<uint>{0x7A} << true << QList<uint>{0x7A, 0x82};
        QTest::newRow("register fails") << QList<uint>{0x8B} << false << QList<uint>{0x7A, 0x8B, 0x8B, 0x82};
        QTest::newRow("leave fails") << QList<uint>{0x82} << false << QList<uint>{0x7A, 0x8B, 0x8B, 0x82};
    }
    void playerPropertyWrite()
    {
        QFETCH(QList<uint>, failing);
        QFETCH(bool, result);
        QFETCH(QList<uint>, startCodes);
        RecordingDevice device;
        device.failingStartCodes = failing;
        // Only "Port" and "dmx address" drive messages; "Colour" adds none, since the all-good row
        // expects exactly four.
        QHash<QString, QString> properties = {{"Port", "3"}, {"dmx address", "17"}, {"Colour", "red"}};
        QCOMPARE(device.writeFixtureProperties(0x11223344, properties), result);
        QList<uint> codes;
        for (const Sent &s : device.sent) {
            codes.append(s.startCode);
            QCOMPARE(s.port, 3);   // the port as given, not reduced by one
        }
        QCOMPARE(codes, startCodes);
        if (codes.size() == 4)
            QCOMPARE(device.sent.at(2).bytes, USBDevice::registerMessage(0x11223344, 0x41, 16));
    }

    void tokensMatchExactly_data()
    {
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("token");
        // Display names must match exactly. A different case, or a missing leading blank as in the
        // firmware rows, gives an empty token.
        QTest::newRow("latitude") << "Latitude" << "latitude";
        QTest::newRow("firmware with blank") << " Firmware Version" << "firmware_version";
        QTest::newRow("firmware without blank") << "Firmware Version" << "";
        QTest::newRow("other case") << "latitude" << "";
        QTest::newRow("memory") << "Memory" << "memory_info";
        QTest::newRow("driver") << "Driver Version" << "driver_version";
    }
    void tokensMatchExactly()
    {
        QFETCH(QString, displayName);
        QFETCH(QString, token);
        QCOMPARE(USBDevice::usbPropertyToken(displayName), token);
    }

    void propertyTable()
    {
        const QHash<QString, QString> &names = USBDevice::propertyNames();
        // The table maps tokens to display names, and each of its 10 display names maps back to
        // its own token.
        QCOMPARE(names.size(), 10);
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            QCOMPARE(USBDevice::usbPropertyToken(it.value()), it.key());
    }

    void writeNamedProperty()
    {
        RecordingDevice device;
        // The display name is looked up in the table, and the device then writes the property with
        // that token.
        QVERIFY(USBDevice::writeNamedProperty(&device, "Latitude", "12.5"));
        QCOMPARE(device.latitude(), QStringLiteral("12.5"));
        QCOMPARE(USBDevice::writeNamedProperty(&device, "latitude", "1"), false);
        // The device's own answer is the result: a refused value is a failure.
        QCOMPARE(USBDevice::writeNamedProperty(&device, "Latitude", "refused"), false);
        // Memory has a token, but its property is read-only.
        QCOMPARE(USBDevice::writeNamedProperty(&device, "Memory", "1"), false);       // read-only
        // Time Zone has a token, but the class declares no such property. The write creates no
        // dynamic property, as the check below confirms.
        QCOMPARE(USBDevice::writeNamedProperty(&device, "Time Zone", "1"), false);    // not a property of the class
        QCOMPARE(USBDevice::writeNamedProperty(&device, "Nothing", "1"), false);
        QVERIFY(device.dynamicPropertyNames().isEmpty());
        QCOMPARE(device.latitude(), QStringLiteral("12.5"));
    }

    void readProperties()
    {
        RecordingDevice device;
        QSignalSpy spy(&device, &USBDevice::signalPropertyRead);
        device.readProperties();
        // Only the two properties RecordingDevice declares are reported. Each report carries the
        // device serial, the display name and the current value.
        QCOMPARE(spy.size(), 2);
        QHash<QString, QString> read;
        for (const QList<QVariant> &args : spy) {
            QCOMPARE(args.at(0).toULongLong(), quint64(0x1234));
            read.insert(args.at(1).toString(), args.at(2).toString());
        }
        QCOMPARE(read.value("Latitude"), QStringLiteral("0"));
        QCOMPARE(read.value("Memory"), QStringLiteral("1K/0K"));
    }

    void baseDefaults()
    {
        RecordingDevice device;
        short address = 5;
        ushort length = 9;
        // The base answers these reads with failure. It returns false with the address set to 0, a
        // receive result of 2 with length 0, and -1 for personality, curve and LED chemistry.
        QCOMPARE(device.readFixtureDmxAddress(0, 1, &address), false);
        QCOMPARE(address, short(0));
        QCOMPARE(device.receivePacket(nullptr, &length), 2);
        QCOMPARE(length, ushort(0));
        QCOMPARE(device.readFixturePersonality(0, 1), -1);
        QCOMPARE(device.readFixtureCurve(0, 1), -1);
        QCOMPARE(device.readFixtureLedChemistry(0, 1), -1);
        QCOMPARE(device.sendRdmPacket(nullptr, 0), false);
        QCOMPARE(device.portNumber(), 0);
        QCOMPARE(device.serialNumber(), quint64(0x1234));
        // The name comes from the kind given to the constructor, kKindTessor here.
        QCOMPARE(device.name(), QStringLiteral("Tessor 3"));
    }
};

QTEST_GUILESS_MAIN(TestUsbDevice)
#include "tst_usbdevice.moc"

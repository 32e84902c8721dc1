/*
 * Exercises VyrexLightDataInterface with a RecordingTransport in place of a socket. Each call's
 * datagrams can be inspected as raw bytes or through describe(), one readable line per datagram.
 * The dictionary and mapper are loaded once from the test resources. A new transport and interface
 * are built before every test, so each starts with an empty record. The tests cover identify
 * across device kinds, DMX and port-out frames, flag packing, size limits, failed sends, and the
 * protocol and address each datagram uses.
 */
#include "devicedictionary.h"
#include "propertymapper.h"
#include "recordingtransport.h"
#include "vyrexlightdatainterface.h"

#include <QtTest>

#include <memory>

// The light-data interface without sockets: its datagrams go to the
// recording transport and are checked against the wire tables.
class TestVyrexLightDataInterface : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void identify_data();
    void identify();
    void dmxFrameOf512Channels();
    void portOutFrameFlags_data();
    void portOutFrameFlags();
    void portOutFrameBytes();
    void portOutPassesItsFields();
    void oversizedFramesAreRefused_data();
    void oversizedFramesAreRefused();
    void failedSendIsReported();
    void sendsByTheDeviceProtocol();

private:
    // The default destination. Only sendsByTheDeviceProtocol sends to another address.
    static constexpr auto kAddress = "10.0.0.5";
    std::unique_ptr<DeviceDictionary> m_dictionary;
    std::unique_ptr<PropertyMapper> m_mapper;
    std::unique_ptr<VyrexLightDataInterface> m_light;
    std::unique_ptr<RecordingTransport> m_sent;
};

void TestVyrexLightDataInterface::initTestCase()
{
    Q_INIT_RESOURCE(writeinterface);
    m_dictionary = std::make_unique<DeviceDictionary>(QStringLiteral(":/writeinterfacetest/DeviceConfigFiles"));
    m_mapper = std::make_unique<PropertyMapper>(
        QStringLiteral(":/writeinterfacetest/PropertyMap/PropertyMap.json"),
        QStringLiteral(":/writeinterfacetest/PropertyMap/KRDMPropertyMap.json"));
}

void TestVyrexLightDataInterface::init()
{
    // The old interface is dropped before its transport is replaced, so it never holds a pointer
    // to a destroyed transport.
    m_light.reset();
    m_sent = std::make_unique<RecordingTransport>();
    m_light = std::make_unique<VyrexLightDataInterface>(m_dictionary.get(), m_mapper.get(), m_sent.get());
}

void TestVyrexLightDataInterface::identify_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("useHighlight");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("sent");

    // Rows give serial, on/off, useHighlight, expected return and expected describe() lines. The
    // command depends on the device: a highlight for some, an RDM set with a pid for others,
    // nothing for an unknown type or an unparsable serial.
    QTest::newRow("fixture on") << QStringLiteral("0AA1B2C3") << true << false << true
                                << QStringList{QStringLiteral("EEHighlight 0AA1B2C3 on")};
    QTest::newRow("fixture off") << QStringLiteral("0AA1B2C3") << false << false << true
                                 << QStringList{QStringLiteral("EEHighlight 0AA1B2C3 off")};
    // The supply is identified only when useHighlight is set; otherwise the call returns false and
    // sends nothing.
    QTest::newRow("supply without highlight") << QStringLiteral("00100001") << true << false << false
                                              << QStringList();
    QTest::newRow("supply with highlight") << QStringLiteral("00100001") << true << true << true
                                           << QStringList{QStringLiteral("EEHighlight 00100001 on")};
    QTest::newRow("RDM fixture on") << QStringLiteral("7A5140000001") << true << false << true
                                    << QStringList{QStringLiteral("RdmSet 7A5140000001 pid=0x1000 data=01")};
    QTest::newRow("RDM fixture off") << QStringLiteral("7A5140000001") << false << false << true
                                     << QStringList{QStringLiteral("RdmSet 7A5140000001 pid=0x1000 data=00")};
    QTest::newRow("Wvk device on")
        << QStringLiteral("7A5150000002") << true << false << true
        << QStringList{QStringLiteral("RdmSet 7A5150000002 pid=0x9010 data=00 00 ff ff 00 00 00 00 00 00")};
    QTest::newRow("Wvk device off")
        << QStringLiteral("7A5150000002") << false << false << true
        << QStringList{QStringLiteral("RdmSet 7A5150000002 pid=0x9010 data=00 00 00 00 00 00 00 00 00 00")};
    QTest::newRow("device of no known type") << QStringLiteral("01000001") << true << false << false
                                             << QStringList();
    QTest::newRow("serial text that does not parse") << QStringLiteral("lamp") << true << true << false
                                                     << QStringList();
}

void TestVyrexLightDataInterface::identify()
{
    QFETCH(QString, serial);
    QFETCH(bool, on);
    QFETCH(bool, useHighlight);
    QFETCH(bool, result);
    QFETCH(QStringList, sent);
    // Result and record are checked together, so a false return must also leave nothing sent.
    QCOMPARE(m_light->setIdentify(kAddress, serial, on, useHighlight), result);
    QCOMPARE(m_sent->describe(), sent);
}

void TestVyrexLightDataInterface::dmxFrameOf512Channels()
{
    // Channel i holds i & 0xFF, so any shift or cut in the copy shows up in the byte comparison.
    QByteArray channels(512, '\0');
    for (int i = 0; i < channels.size(); ++i)
        channels[i] = char(i & 0xFF);
    QVERIFY(m_light->sendDmxFrame(kAddress, channels, 0x02, 3, 0x0405, 0xFFFFFFFF));
    const QByteArray d = m_sent->datagrams().first();
    // A 12-byte header, 8 bytes of DMX-out fields, then the start code plus 512 channels.
    QCOMPARE(d.size(), 12 + 8 + 513);
    QCOMPARE(d.left(8).toHex(' '), QByteArray("04 01 dc 4a 01 00 01 01")); // magic, version 1, type 0x0101
    // Traced from the call: port 3, flags 0x02, timer 0x0405 written as 05 04, universe
    // 0xFFFFFFFF.
    QCOMPARE(d.mid(12, 8).toHex(' '), QByteArray("03"            // port
                                                 " 02"          // flags
                                                 " 05 04"       // timer, little-endian
                                                 " ff ff ff ff")); // universe
    QCOMPARE(quint8(d.at(20)), quint8(0)); // DMX start code
    QCOMPARE(d.mid(21), channels);
    // SentDatagrams::sequenceOf reads the sequence number from the header, and it is expected to
    // be nonzero.
    QVERIFY(SentDatagrams::sequenceOf(d) != 0);
}

void TestVyrexLightDataInterface::portOutFrameFlags_data()
{
    QTest::addColumn<int>("flagsHigh");
    QTest::addColumn<int>("flagBit2");
    QTest::addColumn<int>("flagBit1");
    QTest::addColumn<int>("flags");
    // Worked: 0x1F keeps its low nibble as the high nibble of flags, giving 0xF0. Bit 2 adds 0x04
    // and bit 1 adds 0x02, giving 0xF6.
    QTest::newRow("all set, high nibble cut to 4 bits") << 0x1F << 1 << 1 << 0xF6;
    QTest::newRow("console send-lightdata") << 1 << 0 << 0 << 0x10;
    QTest::newRow("light-control task") << 0 << 0 << 0 << 0x00;
    QTest::newRow("bit 2 only") << 0 << 1 << 0 << 0x04;
    QTest::newRow("bit 1 only") << 0 << 0 << 1 << 0x02;
}

void TestVyrexLightDataInterface::portOutFrameFlags()
{
    QFETCH(int, flagsHigh);
    QFETCH(int, flagBit2);
    QFETCH(int, flagBit1);
    QFETCH(int, flags);
    // The static helper and the flags sendPortOutFrame puts on the wire must agree.
    QCOMPARE(int(VyrexLightDataInterface::portOutFrameFlags(quint8(flagsHigh), quint8(flagBit2),
                                                            quint8(flagBit1))),
             flags);
    QVERIFY(m_light->sendPortOutFrame(kAddress, 2, QByteArray(4, '\x7F'), quint8(flagsHigh), quint8(flagBit2),
                                      false, quint8(flagBit1)));
    // Flags print as four hex digits, for example 0x10 as "0x0010". Length is the 4 data bytes,
    // and start is 0x0000 because the alternate start code argument is false.
    QCOMPARE(m_sent->describe(),
             QStringList{QStringLiteral("PortOut universe=0xffffffff port=2 flags=0x%1 length=4 start=0x0000")
                             .arg(flags, 4, 16, QLatin1Char('0'))});
}

void TestVyrexLightDataInterface::portOutFrameBytes()
{
    const QByteArray data(512, '\x55');
    QVERIFY(m_light->sendPortOutFrame(kAddress, 1, data, 0x1F, 1, true, 1));
    const QByteArray d = m_sent->datagrams().first();
    // 536 bytes: 12 header, 12 port-out fields and 512 data.
    QCOMPARE(d.size(), 536);
    QCOMPARE(d.left(8).toHex(' '), QByteArray("04 01 dc 4a 01 00 08 01")); // magic, version 1, type 0x0108
    // The true argument selects the alternate start code 0xFFF0, written low byte first. Length
    // 512 (0x0200) likewise appears as 00 02.
    QCOMPARE(d.mid(12, 12).toHex(' '), QByteArray("ff ff ff ff" // universe: every universe of the port
                                                  " 01"         // port
                                                  " 00"         // pad
                                                  " f6 00"      // flags
                                                  " 00 02"      // length 512
                                                  " f0 ff"));   // alternate start code 0xFFF0
    QCOMPARE(d.mid(24), data);
}

void TestVyrexLightDataInterface::portOutPassesItsFields()
{
    // Universe 7, port 4, flags 0x80 and start 0x1234 appear unchanged in the record.
    QVERIFY(m_light->sendPortOut(kAddress, 7, 4, 0x80, 0x1234, QByteArray(3, '\x01')));
    QCOMPARE(m_sent->describe(),
             QStringList{QStringLiteral("PortOut universe=0x00000007 port=4 flags=0x0080 length=3 start=0x1234")});
    QVERIFY(m_light->sendDmxOut(kAddress, 1, 0, 0, 7, QByteArray::fromHex("102030")));
    // The data follows the fields directly, with no start code added, unlike sendDmxFrame.
    QCOMPARE(m_sent->datagrams().last().mid(12).toHex(' '),
             QByteArray("01 00 00 00 07 00 00 00 10 20 30")); // port flags timer universe data
    // Two sends, two sequence numbers.
    QVERIFY(SentDatagrams::sequenceOf(m_sent->datagrams().first())
            != SentDatagrams::sequenceOf(m_sent->datagrams().last()));
}

void TestVyrexLightDataInterface::oversizedFramesAreRefused_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("sent");
    // Limits: a DMX frame takes up to 512 channels (a start code is added), DMX-out up to 513
    // bytes, and a port frame or port-out up to 512.
    QTest::newRow("DMX frame of 512 channels") << QStringLiteral("frame") << 512 << true;
    QTest::newRow("DMX frame of 513 channels") << QStringLiteral("frame") << 513 << false;
    QTest::newRow("DMX-out of 513 bytes") << QStringLiteral("dmxout") << 513 << true;
    QTest::newRow("DMX-out of 514 bytes") << QStringLiteral("dmxout") << 514 << false;
    QTest::newRow("port frame of 513 bytes") << QStringLiteral("portframe") << 513 << false;
    QTest::newRow("port-out of 512 bytes") << QStringLiteral("portout") << 512 << true;
    QTest::newRow("port-out of 513 bytes") << QStringLiteral("portout") << 513 << false;
}

void TestVyrexLightDataInterface::oversizedFramesAreRefused()
{
    QFETCH(QString, operation);
    QFETCH(int, size);
    QFETCH(bool, sent);
    const QByteArray data(size, '\x11');
    bool result = false;
    if (operation == QLatin1String("frame"))
        result = m_light->sendDmxFrame(kAddress, data, 0, 1, 0, 0);
    else if (operation == QLatin1String("dmxout"))
        result = m_light->sendDmxOut(kAddress, 1, 0, 0, 0, data);
    else if (operation == QLatin1String("portframe"))
        result = m_light->sendPortOutFrame(kAddress, 1, data, 0, 0, false, 0);
    else
        result = m_light->sendPortOut(kAddress, 0, 1, 0, 0, data);
    QCOMPARE(result, sent);
    // A refused frame never reaches the transport.
    QCOMPARE(m_sent->datagrams().size(), sent ? 1 : 0);
}

void TestVyrexLightDataInterface::failedSendIsReported()
{
    // The transport now refuses every datagram, so every send must return false.
    m_sent->accept = [](const QByteArray &) { return false; };
    QVERIFY(!m_light->sendDmxFrame(kAddress, QByteArray(4, '\0'), 0, 1, 0, 0));
    QVERIFY(!m_light->setIdentify(kAddress, QStringLiteral("0A000001"), true, false));
    QVERIFY(!m_light->send(kAddress, QByteArray("x")));
    // An empty datagram fails before it reaches the transport.
    QVERIFY(!m_light->send(kAddress, QByteArray()));
    QCOMPARE(m_sent->datagrams().size(), 3); // the empty datagram is never handed over
}

// Every datagram leaves by the device protocol, to the address given; without
// a transport nothing is sent and the send is reported failed.
void TestVyrexLightDataInterface::sendsByTheDeviceProtocol()
{
    QVERIFY(m_light->setIdentify(kAddress, QStringLiteral("0A000001"), true, false));
    QVERIFY(m_light->sendDmxFrame(QStringLiteral("10.0.0.6"), QByteArray(3, '\x01'), 0, 1, 0, 7));
    // sentWith filters the record by protocol. Both sends appear there, and the total is also 2,
    // so nothing left by another protocol.
    const QList<SentDatagrams::Entry> sent = m_sent->sentWith(DeviceTransport::VYREX);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(m_sent->entries().size(), 2);
    QCOMPARE(sent.at(0).address, QString::fromLatin1(kAddress));
    QCOMPARE(sent.at(1).address, QStringLiteral("10.0.0.6"));

    // With a null transport the send fails, and m_sent records nothing new.
    VyrexLightDataInterface unconnected(m_dictionary.get(), m_mapper.get(), nullptr);
    QVERIFY(!unconnected.sendDmxFrame(kAddress, QByteArray(3, '\x01'), 0, 1, 0, 7));
    QCOMPARE(m_sent->entries().size(), 2);
}

QTEST_GUILESS_MAIN(TestVyrexLightDataInterface)
#include "tst_vyrexlightdatainterface.moc"

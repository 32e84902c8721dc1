// The Tessor player against its emulator on the scripted driver: the open
// packet byte for byte, stuffing, port data, retries and wrong-sequence
// acknowledgements, location, time zone, clock, memory, versions, over-long
// frames, the handle of a player that failed to open, and the real spacing
// of the memory wait.
#include "fakeftdidriver.h"
#include "ftdiengine.h"
#include "tessoremulator.h"
#include "tsrdevice.h"
#include "tsrpacket.h"
#include "usbsleeper.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

// Each test attaches a fresh emulated player behind a FakeFtdiDriver and drives a TsrDevice over
// its handle. It then checks the device's answers against the requests the emulator recorded.
class TestTsrDevice : public QObject
{
    Q_OBJECT

private:
    // Ownership of this driver passes to FTDIEngine in attach. After cleanup installs nullptr,
    // this pointer must no longer be used.
    FakeFtdiDriver *m_fake = nullptr;
    // Also held by the fake device as its peer. The test can therefore script faults and read the
    // recorded requests while the device talks to the emulator.
    std::shared_ptr<TessorEmulator> m_player;

    // Installs a new fake driver with one "Tessor 3" device whose peer is a new emulator, and
    // returns the handle of the first listed device. The default user area, 78 56 34 12, is read
    // back as serial 0x12345678.
    quint64 attach(quint32 firmware = 0x010030, const QByteArray &userArea = QByteArray::fromHex("78563412"))
    {
        auto fake = std::make_unique<FakeFtdiDriver>();
        m_fake = fake.get();
        FTDIEngine::setDriver(std::move(fake));
        m_player = std::make_shared<TessorEmulator>();
        m_player->firmware = firmware;
        FakeFtdiDevice device;
        device.description = "Tessor 3";
        device.userArea = userArea;
        device.peer = m_player;
        m_fake->addDevice(device);
        return FTDIEngine::instance()->listDevices().value(0).first;
    }

    // Command codes of every recorded request, in the order they were sent.
    QList<quint16> commands() const
    {
        QList<quint16> list;
        for (const TessorEmulator::Request &r : m_player->requests)
            list.append(r.command);
        return list;
    }

private Q_SLOTS:
    // A no-op sleeper makes every wait in the device code return at once; realSpacing briefly
    // brings back the real one.
    void initTestCase() { UsbSleeper::setSleeper([](int) {}); }
    // Any protocol error the emulator noted fails the test. The player and driver are then dropped
    // so the next test starts from nothing.
    void cleanup()
    {
        if (m_player)
            QVERIFY2(m_player->errors.isEmpty(), qPrintable(m_player->errors.join("; ")));
        m_player.reset();
        FTDIEngine::setDriver(nullptr);
    }
    void cleanupTestCase() { UsbSleeper::setSleeper({}); }

    void openPacketBytes()
    {
        const QByteArray expected = QByteArray::fromHex(
            "6b 6c 6f 5a"    // magic
            "04 00"          // payload length
            "01 00"          // command: open
            "20 39"          // checksum
            "00 00"
            "00 00 00 00"    // sequence 0
            "00 00 00 00");  // payload
        // The checksum 20 39 makes the folded sum over the whole packet, checksum included, come
        // to 0xFFFF.
        QCOMPARE(TsrPacket::build(0x01, 0, QByteArray(4, '\0')), expected);
        QCOMPARE(TsrPacket::foldedSum(expected), quint16(0xFFFF));
        TsrDevice device(attach());
        QVERIFY(device.isOpen());
        QCOMPARE(m_player->requests.at(0).packet, expected);
        // On the wire the packet is followed by the bcbc end marker. It contains no 0xBC byte, so
        // nothing is stuffed.
        QCOMPARE(m_player->requests.at(0).wire, expected + QByteArray::fromHex("bcbc"));
    }

    void stuffing()
    {
        // A data byte 0xBC goes out as bc 00, and every frame ends with bc bc, even an empty one.
        QCOMPARE(TsrPacket::frame(QByteArray::fromHex("01bc02")), QByteArray::fromHex("01 bc00 02 bcbc"));
        QCOMPARE(TsrPacket::frame(QByteArray()), QByteArray::fromHex("bcbc"));
        TsrFrameReader reader(1024);
        // The reader takes bc followed by 00, or here by 07, as one literal 0xBC, and takes bc bc
        // as the end of the frame.
        const QByteArray wire = QByteArray::fromHex("01 bc00 bc07 02 bcbc");
        TsrFrameReader::Result result = TsrFrameReader::More;
        for (char c : wire)
            result = reader.feed(uchar(c));
        QCOMPARE(result, TsrFrameReader::Complete);
        QCOMPARE(reader.frame(), QByteArray::fromHex("01 bc bc 02"));
    }

    void opensAndReadsIdentity()
    {
        TsrDevice device(attach());
        QVERIFY(device.isOpen());
        QVERIFY(device.isConnected());
        QCOMPARE(device.serialNumber(), quint64(0x12345678));
        QCOMPARE(device.firmwareVersion(), quint64(0x010030));
        // The version bytes 01, 00 and 30 hex are shown in decimal as 1.0.48.
        QCOMPARE(device.firmwareVersionText(), QStringLiteral("1.0.48"));
        QCOMPARE(device.driverVersion(), QStringLiteral("02.12.24/01.05.00"));
        QCOMPARE(device.portCount(), QString());
        // Opening sends only open (0x01) and then 0x0E.
        QCOMPARE(commands(), (QList<quint16>{0x01, 0x0E}));
    }

    void opensAfterUnansweredOpens()
    {
        const quint64 handle = attach();
        m_player->unansweredOpens = 9;
        TsrDevice device(handle);
        QVERIFY(device.isOpen());
        // Nine unanswered opens and the answered tenth make ten. With ten unanswered, as in the
        // silent row below, opening gives up.
        QCOMPARE(commands().count(0x01), 10);
    }

    void failedOpenReleasesHandle_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("never acknowledged") << "silent";
        QTest::newRow("serial 0") << "serial";
        QTest::newRow("firmware 0") << "firmware";
        QTest::newRow("bad firmware reply") << "code";
        QTest::newRow("firmware reply over 1024 bytes") << "oversize";
    }
    // Every kind of failed open must close the FTDI handle exactly once and leave the device's
    // handle at 0.
    void failedOpenReleasesHandle()
    {
        QFETCH(QString, fault);
        // Firmware 0 and an all-zero user area (serial 0) are set through attach. The other faults
        // are switched on in the emulator before the device is built.
        const quint64 handle = attach(fault == "firmware" ? 0 : 0x010030,
                                      fault == "serial" ? QByteArray(4, '\0') : QByteArray::fromHex("78563412"));
        m_player->unansweredOpens = fault == "silent" ? 10 : 0;
        m_player->wrongFirmwareCode = fault == "code";
        m_player->oversizeFrames = fault == "oversize" ? 1 : 0;
        TsrDevice device(handle);
        QCOMPARE(device.isOpen(), false);
        QCOMPARE(device.isConnected(), false);
        QCOMPARE(device.handle(), quint64(0));
        QCOMPARE(m_fake->device(0).closes, 1);
        QCOMPARE(m_fake->openHandleCount(), 0);
        // A silent player gets exactly ten opens and nothing else. Every other failure ends with
        // 0x09, closing the link after the open was answered.
        if (fault == "silent")
            QCOMPARE(commands(), QList<quint16>(10, 0x01));
        else
            QCOMPARE(commands().last(), quint16(0x09));   // the link was closed
        const uchar data[3] = {1, 2, 3};
        // Sends on a device that failed to open are refused.
        QCOMPARE(device.sendBufferByPortIndex(0, 0, data, 3), false);
        QCOMPARE(device.sendPortData(0, data, 3), false);
    }

    void portData()
    {
        TsrDevice device(attach());
        const uchar data[3] = {0xBC, 0x02, 0x03};
        // Port 0x101 and start code 0x18B go out only as their low bytes, 01 and 8b.
        QVERIFY(device.sendBufferByPortIndex(0x101, 0x18B, data, 3));
        const TessorEmulator::Request &r = m_player->requests.last();
        QCOMPARE(r.command, quint16(0x1A));
        QCOMPARE(r.payload, QByteArray::fromHex(
            "01"         // port index, low 8 bits
            "8b"         // start code, low 8 bits
            "03 00"      // data length
            "bc 02 03"   // data
            "00"));      // padding to even
        QCOMPARE(TsrPacket::foldedSum(r.packet.left(6)) != 0, true);
        // Byte 4 is the payload length: two one-byte fields, the two-byte length, 3 data bytes and
        // 1 byte of padding make 8.
        QCOMPARE(quint16(uchar(r.packet.at(4))), quint16(8));
        // The 0xBC data byte is stuffed as bc 00 on the wire.
        QVERIFY(r.wire.contains(QByteArray::fromHex("bc00 0203")));
        QVERIFY(device.sendPortData(2, data, 2));
        // sendPortData puts a 00 start code before the data, so the two bytes bc 02 arrive on port
        // 2 as 00 bc 02.
        QCOMPARE(m_player->portData.last(), (QPair<int, QByteArray>(2, QByteArray::fromHex("00 bc02"))));
    }

    void longPortDataIsRefused()
    {
        TsrDevice device(attach());
        const int before = int(m_player->requests.size());
        QByteArray data(513, '\x01');
        QCOMPARE(device.sendBufferByPortIndex(0, 0, reinterpret_cast<const uchar *>(data.constData()), 513), false);
        // 513 bytes and a negative length are both refused before anything is sent.
        QCOMPARE(device.sendPortData(0, reinterpret_cast<const uchar *>(data.constData()), -1), false);
        QCOMPARE(m_player->requests.size(), before);
        QVERIFY(device.sendBufferByPortIndex(0, 0, reinterpret_cast<const uchar *>(data.constData()), 512));
        // The wire size is 534: 16 header bytes, 4 port-field bytes, 512 data bytes and the 2-byte
        // end marker. No padding is needed for an even length, and nothing is stuffed because 0x01
        // is not 0xBC.
        QCOMPARE(m_player->requests.last().wire.size(), 16 + 4 + 512 + 2);
    }

    void wrongSequenceAcks_data()
    {
        QTest::addColumn<int>("wrong");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<int>("packets");
        // Nine acknowledgements with a wrong sequence are passed over and the right one still
        // arrives, so one packet is enough.
        QTest::newRow("9 skipped") << 9 << true << 1;
        // With ten, the send fails after three packets.
        QTest::newRow("10 fail every try") << 10 << false << 3;
    }
    void wrongSequenceAcks()
    {
        QFETCH(int, wrong);
        QFETCH(bool, sent);
        QFETCH(int, packets);
        TsrDevice device(attach());
        const int before = int(m_player->requests.size());
        m_player->wrongSequenceAcks = wrong;
        const uchar data[1] = {7};
        QCOMPARE(device.sendBufferByPortIndex(0, 0, data, 1), sent);
        QCOMPARE(int(m_player->requests.size()) - before, packets);
    }

    void retriesUnacknowledgedPortData_data()
    {
        QTest::addColumn<int>("dropped");
        QTest::addColumn<bool>("sent");
        QTest::newRow("2 dropped") << 2 << true;
        QTest::newRow("3 dropped") << 3 << false;
    }
    void retriesUnacknowledgedPortData()
    {
        QFETCH(int, dropped);
        QFETCH(bool, sent);
        TsrDevice device(attach());
        const int before = int(m_player->requests.size());
        m_player->dropAcks = dropped;
        const uchar data[2] = {1, 2};
        QCOMPARE(device.sendBufferByPortIndex(1, 0, data, 2), sent);
        // Each dropped acknowledgement costs one resend, and three packets is the limit. With 2
        // dropped, 3 - (3 - 1 - 2) = 3 packets are sent and the send succeeds; with 3 dropped, 3
        // packets are sent and it fails.
        QCOMPARE(int(m_player->requests.size()) - before, 3 - (sent ? 3 - 1 - dropped : 0));
    }

    void badChecksumAckFails()
    {
        TsrDevice device(attach());
        // Three bad acknowledgements use up every try; the next send gets good frames again.
        m_player->badChecksumFrames = 3;
        const uchar data[2] = {1, 2};
        QCOMPARE(device.sendBufferByPortIndex(1, 0, data, 2), false);
        QVERIFY(device.sendBufferByPortIndex(1, 0, data, 2));
    }

    void location_data()
    {
        QTest::addColumn<quint32>("firmware");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("whole");
        QTest::addColumn<int>("hundredths");
        QTest::addColumn<QString>("readBack");
        // On 1.0.48 a negative value is sent with a whole part one below the truncated value:
        // -12.34 becomes -13 and 34, and even -13 becomes -14 and 0. Firmware 1.0.47 sends -12 and
        // 34. Both read back the same text.
        QTest::newRow("-12.34 on 1.0.48") << 0x010030u << "-12.34" << -13 << 34 << "-12.34";
        QTest::newRow("-12.34 on 1.0.47") << 0x01002Fu << "-12.34" << -12 << 34 << "-12.34";
        QTest::newRow("-0.5 on 1.0.48") << 0x010030u << "-0.5" << -1 << 50 << "-0.5";
        QTest::newRow("42.36") << 0x010030u << "42.36" << 42 << 36 << "42.36";
        // The read-back text shows four significant digits, so 123.45 returns as 123.5.
        QTest::newRow("123.45, four digits") << 0x010030u << "123.45" << 123 << 45 << "123.5";
        QTest::newRow("-13 on 1.0.48") << 0x010030u << "-13" << -14 << 0 << "-13";
    }
    void location()
    {
        QFETCH(quint32, firmware);
        QFETCH(QString, text);
        QFETCH(int, whole);
        QFETCH(int, hundredths);
        QFETCH(QString, readBack);
        TsrDevice device(attach(firmware));
        device.setLatitudeText(text);
        // Parameters 3 and 4 hold latitude's whole and hundredths parts. Parameters 5 and 6 hold
        // longitude's, which is written here through the named property.
        QCOMPARE(int(m_player->parameters.value(3)), whole);
        QCOMPARE(int(m_player->parameters.value(4)), hundredths);
        QCOMPARE(device.latitudeText(), readBack);
        QVERIFY(USBDevice::writeNamedProperty(&device, "Longitude", text));
        QCOMPARE(int(m_player->parameters.value(5)), whole);
        QCOMPARE(int(m_player->parameters.value(6)), hundredths);
        QCOMPARE(device.property("longitude").toString(), readBack);
    }

    void locationFallsBackToCache()
    {
        TsrDevice device(attach());
        device.setLatitudeText("10.25");
        // The player's stored value is changed, so a successful read would differ from the cache.
        m_player->parameters.insert(3, 99);
        m_player->badChecksumFrames = 1;   // the whole-part reply
        QTest::ignoreMessage(QtDebugMsg, "Error verifying lat int: 21");
        // The failed check logs its code, and the last value set is returned instead.
        QCOMPARE(device.latitudeText(), QStringLiteral("10.25"));
        m_player->silent = true;
        // With no reply and no longitude ever set, the default "0" is returned.
        QCOMPARE(device.longitudeText(), QStringLiteral("0"));
    }

    void notACoordinateSendsNothing()
    {
        TsrDevice device(attach());
        const int before = int(m_player->requests.size());
        device.setLatitudeText("north");
        device.setLatitudeText("1e9");
        // Text that is not a usable coordinate, 1e9 included, sends no request at all.
        QCOMPARE(m_player->requests.size(), before);
    }

    void timeZone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("hours");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("+2") << "GMT +2" << 2 << "GMT +2";
        // Fractional hours are cut toward zero, so -3.5 is stored as -3.
        QTest::newRow("-3.5") << "GMT -3.5" << -3 << "GMT -3";
        QTest::newRow("0") << "GMT 0" << 0 << "GMT 0";
        QTest::newRow("-5") << "GMT -5" << -5 << "GMT -5";
        // Positive zones read back with a plus sign; zero has no sign.
        QTest::newRow("1") << "GMT 1" << 1 << "GMT +1";
    }
    void timeZone()
    {
        QFETCH(QString, text);
        QFETCH(int, hours);
        QFETCH(QString, readBack);
        TsrDevice device(attach());
        // Parameter 7 starts at 11, so the write can be seen to change it.
        m_player->parameters.insert(7, 11);
        QTest::ignoreMessage(QtDebugMsg, "TsrDevice::setTimeZone successful");
        device.setTimeZoneText(text);
        QCOMPARE(int(m_player->parameters.value(7)), hours);
        QCOMPARE(device.timeZoneText(), readBack);
        m_player->silent = true;
        QTest::ignoreMessage(QtDebugMsg, "Error getting time zone: 21");
        // A failed read logs its code and returns the last known zone.
        QCOMPARE(device.timeZoneText(), readBack);   // the previous value
    }

    void memory()
    {
        TsrDevice device(attach());
        QList<int> waits;
        UsbSleeper::setSleeper([&waits](int ms) { waits.append(ms); });
        QCOMPARE(device.memoryInfo(), QStringLiteral("65,536K/12,288K"));
        // The memory read waits exactly once, for 1000 ms.
        QCOMPARE(waits, QList<int>{1000});
        UsbSleeper::setSleeper([](int) {});
        m_player->silent = true;
        // Without a reply, the returned text itself reports the error.
        QCOMPARE(device.memoryInfo(), QStringLiteral("Error reading memory"));
    }

    void clock()
    {
        TsrDevice device(attach());
        // The emulator's clock starts at 2024-03-15 09:05:06, shown in Qt's text date form.
        QCOMPARE(device.dateTimeText(), QDateTime(QDate(2024, 3, 15), QTime(9, 5, 6)).toString(Qt::TextDate));
        const QDateTime when(QDate(2026, 5, 20), QTime(3, 40, 13));
        QCOMPARE(device.setClock(when.toString(Qt::TextDate)), 0);
        // The bytes are 1a (26 for 2026), 05, 14 (day 20), 03, then 03, 28 and 0d for 03:40:13,
        // and a final 00.
        QCOMPARE(m_player->requests.last().payload, QByteArray::fromHex("1a 05 14 03 03 28 0d 00"));
        QCOMPARE(device.property("date_time").toString(), when.toString(Qt::TextDate));
        const int before = int(m_player->requests.size());
        // Unparsable text and a 1998 date both return 31 without sending anything.
        QCOMPARE(device.setClock("yesterday"), 31);
        QCOMPARE(device.setClock(QDateTime(QDate(1998, 5, 20), QTime(3, 40, 13)).toString(Qt::TextDate)), 31);
        QCOMPARE(m_player->requests.size(), before);
        m_player->silent = true;
        QCOMPARE(device.dateTimeText(), QString());
    }

    void invalidClockReplyUsesToday()
    {
        TsrDevice device(attach());
        m_player->clock = QByteArray::fromHex("18 0d 20 01 19 3c 00 00");   // month 13, hour 25
        const QDateTime text = QDateTime::fromString(device.dateTimeText(), Qt::TextDate);
        // An impossible date from the player is replaced by today's date.
        QCOMPARE(text.date(), QDate::currentDate());
    }

    void readPropertiesReportsSeven()
    {
        TsrDevice device(attach());
        QSignalSpy spy(&device, &USBDevice::signalPropertyRead);
        device.readProperties();
        // Exactly seven properties are reported. The firmware name carries a leading space, and
        // there is no active show entry.
        QCOMPARE(spy.size(), 7);
        QStringList names;
        for (const QList<QVariant> &args : spy)
            names.append(args.at(1).toString());
        QVERIFY(names.contains(" Firmware Version"));
        QVERIFY(!names.contains("Active Show"));
    }

    void overlongFrameIsDroppedAndNextExchangeWorks()
    {
        TsrDevice device(attach());
        m_player->oversizeFrames = 1;
        qint16 value = 0;
        // An oversized reply is dropped with code 21, and the next exchange reads normally.
        QCOMPARE(device.getParameter(3, &value), 21);
        QCOMPARE(device.getParameter(3, &value), 0);
    }

    void destructorClosesLinkAndHandle()
    {
        {
            TsrDevice device(attach());
        }
        // Destruction sends 0x09 as the last command and closes the FTDI handle once.
        QCOMPARE(commands().last(), quint16(0x09));
        QCOMPARE(m_fake->device(0).closes, 1);
    }

    void addressProgrammingGoesAsPortData()
    {
        TsrDevice device(attach());
        // Programming an address turns into four port-data messages on port 1.
        QVERIFY(device.writeFixtureProperties(0x00ABCDEF, {{"Port", "1"}, {"DMX Address", "512"}}));
        QCOMPARE(m_player->portData.size(), 4);
        QCOMPARE(m_player->portData.at(0).first, 1);
        QCOMPARE(uchar(m_player->portData.at(0).second.at(0)), uchar(0x7A));
        // The third message is start code 0x8B followed by the register message built from
        // 0x00ABCDEF, 0x41 and 0xFF.
        QCOMPARE(m_player->portData.at(2).second, QByteArray("\x8B") + USBDevice::registerMessage(0x00ABCDEF, 0x41, 0xFF));
        QCOMPARE(uchar(m_player->portData.at(3).second.at(0)), uchar(0x82));
    }

    // Real spacing: with the real sleeper the memory read waits one second.
    void realSpacing()
    {
        TsrDevice device(attach());
        // An empty sleeper brings back the real wait. The no-op one is restored before the check,
        // so a failure still leaves later tests fast.
        UsbSleeper::setSleeper({});
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(device.memoryInfo(), QStringLiteral("65,536K/12,288K"));
        const qint64 elapsed = clock.elapsed();
        UsbSleeper::setSleeper([](int) {});
        QVERIFY2(elapsed >= 1000, qPrintable(QString::number(elapsed)));
    }
};

QTEST_GUILESS_MAIN(TestTsrDevice)
#include "tst_tsrdevice.moc"

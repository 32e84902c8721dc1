// The DMX USB widget against its emulator on the scripted driver: opening
// (serial number, firmware, break and mark-after-break repair), the label
// choice, message limits, receiving, identify, and the RDM-backed fixture
// properties through the emulator's responders.
#include "enttecdevice.h"
#include "fakeftdidriver.h"
#include "ftdiengine.h"
#include "propertymapper.h"
#include "usbsleeper.h"
#include "widgetemulator.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace {

// Checks the DMX USB widget device class against an emulated widget on a scripted FTDI driver,
// covering opening, message labels, size limits, receiving, identify and the RDM-backed fixture
// properties. Each test calls attach() to install a fresh fake driver and an emulator holding one
// RDM responder with the UID kFixture, then builds an EnttecDevice on the listed handle. The
// emulator logs every framed message it receives, so tests check labels and payloads in order.
// cleanup() fails a test whose emulator recorded protocol errors and then drops the driver, so no
// state carries over into the next test.
constexpr quint64 kFixture = Q_UINT64_C(0x7A7000000005);

// Frames data the way the widget does: 0x7E, the label, the length as low byte then high byte, the
// data, then 0xE7. For example, message(5, 00 aa bb) gives 7E 05 03 00 00 AA BB E7.
QByteArray message(int label, const QByteArray &data)
{
    QByteArray m;
    m.append(char(0x7E)).append(char(label)).append(char(data.size() & 0xFF)).append(char(data.size() >> 8));
    return m + data + char(0xE7);
}

} // namespace

class TestEnttecDevice : public QObject
{
    Q_OBJECT

private:
    FakeFtdiDriver *m_fake = nullptr;
    std::shared_ptr<WidgetEmulator> m_widget;

    // The engine owns the driver, so only a raw pointer is kept for scripting. value(0) returns a
    // zero handle when nothing was listed. Byte 2 of parameters is the break time and byte 3 the
    // mark, as repairsBreakAndMark shows.
    quint64 attach(const QByteArray &parameters = QByteArray::fromHex("4401150328"))
    {
        auto fake = std::make_unique<FakeFtdiDriver>();
        m_fake = fake.get();
        FTDIEngine::setDriver(std::move(fake));
        m_widget = std::make_shared<WidgetEmulator>();
        m_widget->parameters = parameters;
        RdmResponder strip;
        strip.uid = kFixture;
        strip.dmxAddress = 101;
        strip.personality = 2;
        strip.curve = 1;
        strip.modelDescription = "Pelto Strip_RGBW";
        strip.startup = QByteArray::fromHex("0a1428");
        m_widget->responders.append(strip);
        FakeFtdiDevice device;
        device.description = "DMX USB PRO";
        device.peer = m_widget;
        m_fake->addDevice(device);
        // listDevices opens the device, so the emulator is already attached when the EnttecDevice
        // is built on this handle.
        return FTDIEngine::instance()->listDevices().value(0).first;
    }

    // Labels of every message the emulator received, in the order they arrived.
    QList<int> labels() const
    {
        QList<int> list;
        for (const WidgetEmulator::Message &m : m_widget->messages)
            list.append(m.label);
        return list;
    }

private Q_SLOTS:
    // A no-op sleeper lets the waits in the code under test cost no time. realSpacing is the one
    // test that turns real waiting back on.
    void initTestCase() { UsbSleeper::setSleeper([](int) {}); }
    void cleanup()
    {
        // Protocol faults the emulator noticed fail the test here, even when the test's own checks
        // passed.
        if (m_widget)
            QVERIFY2(m_widget->errors.isEmpty(), qPrintable(m_widget->errors.join("; ")));
        m_widget.reset();
        FTDIEngine::setDriver(nullptr);
    }
    void cleanupTestCase() { UsbSleeper::setSleeper({}); }

    void opens()
    {
        EnttecDevice device(attach(QByteArray::fromHex("4401150328")));
        QVERIFY(device.isOpen());
        QCOMPARE(device.serialNumber(), Q_UINT64_C(0x454E12345678));
        // The first two parameter bytes read little-endian: 44 01 gives 0x0144, which prints as
        // "1.68" (major 1, minor 0x44 = 68).
        QCOMPARE(device.firmwareVersion(), quint64(0x0144));
        QCOMPARE(device.firmwareVersionText(), QStringLiteral("1.68"));
        QCOMPARE(device.isRdmCapable(), true);   // any firmware from 2 on
        QCOMPARE(device.portNumber(), 1);
        QCOMPARE(device.name(), QStringLiteral("Dravik Pro"));
        // Only labels 10, 3 and 3 are sent, with no label 4, because break 0x15 and mark 3 are
        // inside the kept range.
        QCOMPARE(labels(), (QList<int>{10, 3, 3}));   // no repair needed
        QCOMPARE(m_fake->device(0).readTimeoutMs, 200);
    }

    void repairsBreakAndMark_data()
    {
        QTest::addColumn<int>("breakTime");
        QTest::addColumn<int>("mark");
        QTest::addColumn<bool>("repaired");
        QTest::newRow("break 16") << 16 << 3 << true;
        QTest::newRow("break 33") << 33 << 3 << true;
        // Break values 17 to 32 and mark values 2 to 8 are kept. One step outside either range, on
        // either side, triggers a repair.
        QTest::newRow("mark 1") << 21 << 1 << true;
        QTest::newRow("mark 9") << 21 << 9 << true;
        QTest::newRow("17 and 2 kept") << 17 << 2 << false;
        QTest::newRow("32 and 8 kept") << 32 << 8 << false;
    }
    void repairsBreakAndMark()
    {
        QFETCH(int, breakTime);
        QFETCH(int, mark);
        QFETCH(bool, repaired);
        QByteArray parameters = QByteArray::fromHex("020100002c");
        parameters[2] = char(breakTime);
        parameters[3] = char(mark);
        EnttecDevice device(attach(parameters));
        QVERIFY(device.isOpen());
        QCOMPARE(labels().contains(4), repaired);
        if (repaired) {
            // The repair message zeroes the first two bytes, writes break 21 (0x15) and mark 3,
            // and keeps the last byte. The cached parameters then hold the new timing with the
            // original leading bytes.
            QCOMPARE(m_widget->messages.last().data, QByteArray::fromHex("0000 15 03 2c"));   // rate kept
            QCOMPARE(device.widgetParameters(), QByteArray::fromHex("0201 15 03 2c"));
        }
    }

    void failedOpeningClosesTheWidget_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("no serial") << "serial";
        QTest::newRow("no parameters") << "parameters";
        QTest::newRow("serial 0") << "zero";
    }
    void failedOpeningClosesTheWidget()
    {
        QFETCH(QString, fault);
        const quint64 handle = attach();
        // Two silent replies make the emulator skip the answer twice, so opening gives up on that
        // step. A zero serial is rejected as well.
        m_widget->silentSerialReplies = fault == "serial" ? 2 : 0;
        m_widget->silentParameterReplies = fault == "parameters" ? 2 : 0;
        if (fault == "zero")
            m_widget->serial = 0;
        EnttecDevice device(handle);
        QCOMPARE(device.isOpen(), false);
        // After a failed open, the handle is cleared and closed exactly once, a 5-byte label-4
        // message is the last thing sent, and later sends return false.
        QCOMPARE(device.handle(), quint64(0));
        QCOMPARE(m_fake->device(0).closes, 1);
        QCOMPARE(m_widget->messages.last().label, 4);    // the closing sequence
        QCOMPARE(m_widget->messages.last().data.size(), 5);
        const uchar data[2] = {1, 2};
        QCOMPARE(device.sendPortData(0, data, 2), false);
    }

    void labelChoice_data()
    {
        QTest::addColumn<QByteArray>("parameters");
        QTest::addColumn<uint>("startCode");
        QTest::addColumn<int>("label");
        QTest::newRow("DMX") << QByteArray::fromHex("4401150328") << 0u << 6;
        // Start code 0x8B uses label 7 only when the second parameter byte, the firmware major, is
        // at least 2. Otherwise it goes out as label 6 like plain DMX.
        QTest::newRow("0x8B, RDM firmware") << QByteArray::fromHex("0002150328") << 0x8Bu << 7;
        QTest::newRow("0x8B, firmware 1") << QByteArray::fromHex("0100150328") << 0x8Bu << 6;
    }
    void labelChoice()
    {
        QFETCH(QByteArray, parameters);
        QFETCH(uint, startCode);
        QFETCH(int, label);
        EnttecDevice device(attach(parameters));
        const QByteArray universe(512, '\x33');
        QVERIFY(device.sendBufferByPortIndex(5, startCode, reinterpret_cast<const uchar *>(universe.constData()), 512));
        QCOMPARE(m_widget->messages.last().label, label);
        // The payload is the start code followed by the 512 channel bytes, 513 in all.
        QCOMPARE(m_widget->messages.last().data.size(), 513);
        QCOMPARE(uchar(m_widget->messages.last().data.at(0)), uchar(startCode));
    }

    void tooLongIsRefusedWithFault()
    {
        EnttecDevice device(attach());
        QSignalSpy faults(&device, &USBDevice::deviceFault);
        const QByteArray data(1018, '\x01');
        const int before = int(m_widget->messages.size());
        QTest::ignoreMessage(QtDebugMsg, "EnttecEngine::SendData buffer too long!");
        // 1018 bytes is refused before anything is written, and a fault with code 17 is emitted as
        // the signal's second argument. 1017 bytes is accepted and becomes 1018 bytes with the
        // start code.
        QCOMPARE(device.sendBufferByPortIndex(0, 0, reinterpret_cast<const uchar *>(data.constData()), 1018), false);
        QCOMPARE(faults.size(), 1);
        QCOMPARE(faults.at(0).at(1).toUInt(), 17u);
        QCOMPARE(m_widget->messages.size(), before);
        QVERIFY(device.sendBufferByPortIndex(0, 0, reinterpret_cast<const uchar *>(data.constData()), 1017));
        QCOMPARE(m_widget->messages.last().data.size(), 1018);
    }

    void underwriteIsAFault()
    {
        EnttecDevice device(attach());
        QSignalSpy faults(&device, &USBDevice::deviceFault);
        // A failing write counts as an underwrite, so the send returns false and emits one fault.
        m_fake->device(0).failWrite = true;
        const uchar data[1] = {1};
        QTest::ignoreMessage(QtDebugMsg, "EnttecEngine::SendData underwrite!");
        QCOMPARE(device.sendPortData(0, data, 1), false);
        QCOMPARE(faults.size(), 1);
    }

    void receiving_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("count");
        QTest::newRow("plain") << message(5, QByteArray::fromHex("00aabb")) << 3;
        QTest::newRow("noise first") << QByteArray::fromHex("0102") + message(5, QByteArray::fromHex("0001")) << 2;
        QTest::newRow("other label skipped") << message(3, "abc") + message(5, QByteArray::fromHex("00")) << 1;
        // A second 0x7E restarts the frame, so the stray first 7E does not cost the message.
        QTest::newRow("7E as a new start") << QByteArray::fromHex("7e7e") + message(5, "xy").mid(1) << 2;
        QTest::newRow("length 513 discarded") << message(5, QByteArray(513, 'a')) << 0;
        // Up to 512 data bytes are taken into a 514-byte buffer. At 513 the message is dropped.
        QTest::newRow("length 512 taken, capacity 514") << message(5, QByteArray(512, 'a')) << 512;
        QTest::newRow("bad end byte") << message(5, "abc").chopped(1) + char(0x00) << 0;
        QTest::newRow("short data") << message(5, "abc").left(6) << 0;
        QTest::newRow("nothing") << QByteArray() << 0;
    }
    void receiving()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, count);
        EnttecDevice device(attach());
        m_fake->inject(0, bytes);
        uchar buffer[514] = {};
        // The count is the data length of the first label-5 frame. Noise, frames with other
        // labels, a wrong end byte and truncated data all give 0.
        QCOMPARE(device.receiveMessage(5, buffer, 514, true), count);
        // The short time-out is restored whatever happened.
        QCOMPARE(m_fake->device(0).readTimeoutMs, 200);
        QCOMPARE(m_fake->device(0).writeTimeoutMs, 200);
    }

    void receivePacketResults()
    {
        EnttecDevice device(attach());
        uchar buffer[8] = {};
        ushort length = 8;
        // Results: 2 when nothing arrives, 1 when the first data byte is nonzero, 0 on success.
        // The test pins that the first byte is stripped and that length reports all 3 remaining
        // bytes, while only 2 fit in the buffer.
        QCOMPARE(device.receivePacket(buffer, &length), 2);
        m_fake->inject(0, message(5, QByteArray::fromHex("01cc")));
        QCOMPARE(device.receivePacket(buffer, &length), 1);
        m_fake->inject(0, message(5, QByteArray::fromHex("00cc0102")));
        length = 2;
        QCOMPARE(device.receivePacket(buffer, &length), 0);
        QCOMPARE(length, ushort(3));
        QCOMPARE(buffer[0], uchar(0xCC));
        QCOMPARE(buffer[1], uchar(0x01));
    }

    void identifyOfA32BitFixture()
    {
        EnttecDevice device(attach(QByteArray::fromHex("0100150328")));   // firmware 1: no RDM
        // A 32-bit id is identified by a plain label-6 DMX message with this exact payload, even
        // without RDM firmware.
        QVERIFY(device.identifyFixture(1, 0x00ABCDEF, false));
        QCOMPARE(m_widget->messages.last().label, 6);
        QCOMPARE(m_widget->messages.last().data, QByteArray::fromHex("de 00abcdef ffffffff 000000"));
        // An id above 32 bits needs RDM, so firmware major 1 refuses to identify it.
        QCOMPARE(device.identifyFixture(1, kFixture, true), false);   // RDM fixture without RDM firmware
    }

    void rdmFixtureProperties()
    {
        EnttecDevice device(attach(QByteArray::fromHex("0402150328")));
        QVERIFY(device.isRdmCapable());
        QCOMPARE(device.readFixtureProperty(1, kFixture, "DMX Address"), QStringLiteral("101"));
        QCOMPARE(device.readFixtureProperty(1, kFixture, "Firmware Version"), QStringLiteral("1.0.0"));
        // An unknown property name gives an empty string, not a failure.
        QCOMPARE(device.readFixtureProperty(1, kFixture, "Nothing"), QString());
        QCOMPARE(device.readFixtureLedChemistry(1, kFixture), 2);   // "_RGBW" of the model description
        QCOMPARE(device.readFixtureProperty(1, kFixture, "LED Chemistry"),
                 PropertyMapper::instance()->toDisplayValue("LED Chemistry", "2"));
        QCOMPARE(device.readFixturePersonality(1, kFixture), 2);
        QCOMPARE(device.readFixtureCurve(1, kFixture), 1);
        // 32-bit ids never use RDM
        short address = 7;
        // A 32-bit id fails here and sets the output address to 0 instead of leaving it at 7.
        QCOMPARE(device.readFixtureDmxAddress(1, 0x00ABCDEF, &address), false);
        QCOMPARE(address, short(0));
    }

    void startupChannelAnyCase()
    {
        EnttecDevice device(attach(QByteArray::fromHex("0402150328")));
        // Keys match in any case. "Port" does not change the startup bytes, and channel 3 sets the
        // third startup byte to 200 (0xC8).
        QVERIFY(device.writeFixtureProperties(kFixture, {{"Port", "4"}, {"startup channel 3", "200"}}));
        QCOMPARE(m_widget->responder(kFixture)->startup, QByteArray::fromHex("0a14c8"));
        // The startup array has three bytes, so channel 9 changes nothing, yet the call still
        // reports success.
        QVERIFY(device.writeFixtureProperties(kFixture, {{"Startup Channel 9", "1"}}));   // out of range: unchanged
        QCOMPARE(m_widget->responder(kFixture)->startup, QByteArray::fromHex("0a14c8"));
        QVERIFY(device.writeFixtureProperties(kFixture, {{"dmx address", "300"}}));
        QCOMPARE(m_widget->responder(kFixture)->dmxAddress, 300);
        m_widget->responder(kFixture)->nackPids.insert(0x00F0);
        // Once the responder NACKs this PID, the combined write reports failure.
        QCOMPARE(device.writeFixtureProperties(kFixture, {{"DMX Address", "5"}, {"Colour", "x"}}), false);
    }

    void discoverFixturesSignals()
    {
        EnttecDevice device(attach(QByteArray::fromHex("0402150328")));
        QSignalSpy found(&device, &USBDevice::signalDiscoveredUSBFixtures);
        device.discoverFixtures();
        QCOMPARE(found.size(), 1);
        // The signal carries 0x12345678 as its first argument and the discovered UIDs as its
        // third.
        QCOMPARE(found.at(0).at(0).toULongLong(), quint64(0x12345678));
        QCOMPARE(found.at(0).at(2).value<QList<quint64>>(), QList<quint64>{kFixture});
    }

    // Real spacing: identifying an RDM fixture turns every identify off,
    // waits 500 ms, identifies it and waits 500 ms more.
    void realSpacing()
    {
        EnttecDevice device(attach(QByteArray::fromHex("0402150328")));
        // Real sleeps are restored for the timing check. The no-op sleeper goes back before any
        // check, so a failing check does not leave later tests sleeping.
        UsbSleeper::setSleeper({});
        QElapsedTimer clock;
        clock.start();
        QVERIFY(device.identifyFixture(1, kFixture, true));
        const qint64 elapsed = clock.elapsed();
        UsbSleeper::setSleeper([](int) {});
        QVERIFY2(elapsed >= 1000, qPrintable(QString::number(elapsed)));
        QVERIFY(m_widget->responder(kFixture)->identify);
    }

    void destructorReleasesHandle()
    {
        {
            EnttecDevice device(attach());
            QVERIFY(device.isOpen());
        }
        // Destruction closes the handle once and leaves no handle open in the driver.
        QCOMPARE(m_fake->device(0).closes, 1);
        QCOMPARE(m_fake->openHandleCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestEnttecDevice)
#include "tst_enttecdevice.moc"

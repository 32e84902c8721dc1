/*
 * Data-driven Qt tests for how typed numbers, byte lists and DMX frames are parsed, and for the
 * strings the discovery commands build from device answers. Each _data slot fills a table of named
 * rows, and its paired slot fetches one row, calls the function under test and compares the
 * result. The number rows fix the bases accepted: 0x or 0X for hex, a leading zero for octal,
 * decimal otherwise. The byte-list and frame rows fix the per-value limit of 255 and the frame
 * limit of 512 channels. The version and serial rows fix how a version string splits into
 * properties and how an unnumbered light's serial is formed.
 */
#include "zvcommanddiscoverfixtures.h"
#include "zvcommanddiscoversupplies.h"
#include "zvcommandgetopcode.h"
#include "zvcommandsendlightdata.h"
#include "zvnumbertext.h"

#include <QtTest>

// The texts a user types for numbers, byte lists and DMX frames, and the
// texts the discovery commands derive from device answers.
class TestZvNumberText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toUnsigned_data();
    void toUnsigned();
    void byteList_data();
    void byteList();
    void frame_data();
    void frame();
    void getOpcodePayload();
    void versionSplit_data();
    void versionSplit();
    void unnumberedSerial_data();
    void unnumberedSerial();
};

void TestZvNumberText::toUnsigned_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint64>("value");
    QTest::newRow("decimal") << "10" << true << quint64(10);
    QTest::newRow("hex") << "0x0A" << true << quint64(10);
    QTest::newRow("upper-case hex prefix") << "0X1f" << true << quint64(31);
    QTest::newRow("octal") << "010" << true << quint64(8);
    QTest::newRow("zero") << "0" << true << quint64(0);
    QTest::newRow("blanks around") << " 7 " << true << quint64(7);
    QTest::newRow("empty") << "" << false << quint64(0);
    QTest::newRow("word") << "ten" << false << quint64(0);
    QTest::newRow("negative") << "-1" << false << quint64(0);
    // A plus sign is refused just like a minus, so only bare digits with an optional base prefix
    // are accepted.
    QTest::newRow("plus sign") << "+1" << false << quint64(0);
    // The leading zero selects octal, so the 9 is an invalid digit and the text fails instead of
    // being read as decimal 9.
    QTest::newRow("bad octal digit") << "09" << false << quint64(0);
    QTest::newRow("trailing text") << "12ab" << false << quint64(0);
}

void TestZvNumberText::toUnsigned()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(quint64, value);
    // parsed starts opposite to the expected flag, so the second compare passes only if toUnsigned
    // actually writes it.
    bool parsed = !ok;
    QCOMPARE(ZvNumberText::toUnsigned(text, &parsed), value);
    QCOMPARE(parsed, ok);
}

void TestZvNumberText::byteList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("decimal list") << "[10, 11]" << true << QByteArray::fromHex("0a0b");
    QTest::newRow("hex list") << "[0x0A, 0x0B]" << true << QByteArray::fromHex("0a0b");
    // An empty item between two commas becomes a zero byte rather than an error, so "[10,,11]"
    // gives three bytes.
    QTest::newRow("empty part is 0") << "[10,,11]" << true << QByteArray::fromHex("0a000b");
    // The brackets are optional; a bare number is a one-byte list.
    QTest::newRow("single number") << "255" << true << QByteArray::fromHex("ff");
    QTest::newRow("above a byte") << "[300]" << false << QByteArray();
    QTest::newRow("not a number") << "[1,x]" << false << QByteArray();
}

void TestZvNumberText::byteList()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QByteArray, bytes);
    QByteArray result;
    QString error;
    // On failure only the error text is checked, not what was left in result.
    QCOMPARE(ZvNumberText::toByteList(text, &result, &error), ok);
    if (ok)
        QCOMPARE(result, bytes);
    else
        QVERIFY(error.contains(QStringLiteral("is not a byte value")));
}

void TestZvNumberText::frame_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("three channels padded") << "[255,0,128]" << true << QByteArray::fromHex("ff0080");
    QTest::newRow("hex, octal, decimal") << "0x10,010,10" << true << QByteArray::fromHex("10080a");
    // An empty text still yields a full frame; only the first three bytes are compared here
    // because frame() checks the 512 size separately.
    QTest::newRow("empty frame is all zero") << "" << true << QByteArray::fromHex("000000");
    QStringList full;
    // Counts 0..255 twice, the largest frame accepted; one more value after it must be refused.
    for (int i = 0; i < 512; ++i)
        full << QString::number(i % 256);
    QTest::newRow("512 channels") << full.join(',') << true << QByteArray::fromHex("000102");
    QTest::newRow("513 channels") << (full + QStringList{"1"}).join(',') << false << QByteArray();
    QTest::newRow("channel above 255") << "[300]" << false << QByteArray();
}

void TestZvNumberText::frame()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QByteArray, start);
    QByteArray frame;
    QString error;
    QCOMPARE(ZvCommandSendLightData::frameBytes(text, &frame, &error), ok);
    if (!ok) {
        QVERIFY(!error.isEmpty());
        return;
    }
    // Each accepted frame is padded to 512 channels however few values were typed.
    QCOMPARE(frame.size(), 512);
    QCOMPARE(frame.left(3), start);
}

void TestZvNumberText::getOpcodePayload()
{
    // payload starts non-empty so the check that an empty value clears it can fail.
    QByteArray payload("x");
    QString error;
    QVERIFY(ZvCommandGetOpcode::payloadFromValue(QString(), &payload, &error));
    QVERIFY(payload.isEmpty());
    QVERIFY(ZvCommandGetOpcode::payloadFromValue(QStringLiteral("[1,0x02]"), &payload, &error));
    QCOMPARE(payload, QByteArray::fromHex("0102"));
}

void TestZvNumberText::versionSplit_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("translate");
    QTest::addColumn<QStringList>("expected"); // name=value pairs
    // With four colon-separated parts the fourth is joined to the third as " V7", giving one
    // firmware-version property.
    QTest::newRow("four parts") << "Maker One : Node16 : 3.2 : 7" << ""
                                << QStringList{"manufacturer=Maker One", "type=Node16", "firmware-version=3.2 V7"};
    QTest::newRow("three parts") << "Maker : Node : 1.0" << "on"
                                 << QStringList{"manufacturer=Maker", "type=Node", "firmware-version=1.0"};
    QTest::newRow("line breaks") << "Maker :\r\n Node\t: 2.0" << ""
                                 << QStringList{"manufacturer=Maker", "type=Node", "firmware-version=2.0"};
    // Without blanks around the colons the character just before each colon is dropped, as the
    // expected "Ab" and "De" show.
    QTest::newRow("unspaced colons lose a character")
        << "Abc:Def:1.0" << "" << QStringList{"manufacturer=Ab", "type=De", "firmware-version=1.0"};
    QTest::newRow("one part") << "Maker" << "" << QStringList{"manufacturer=Maker"};
    // "OFF" in any case turns splitting off; the whole string comes back as one device-string,
    // trimmed and with the inner double blank reduced to one.
    QTest::newRow("translation off, any case") << "  Maker :  Node " << "OFF"
                                               << QStringList{"device-string=Maker : Node"};
}

void TestZvNumberText::versionSplit()
{
    QFETCH(QString, version);
    QFETCH(QString, translate);
    QFETCH(QStringList, expected);
    QStringList pairs;
    // Each property is flattened to name=value so the whole list, order included, is compared in
    // one step.
    for (const ZvDeviceProperty &property : versionProperties(version, translate))
        pairs << property.name + QLatin1Char('=') + property.value;
    QCOMPARE(pairs, expected);
}

void TestZvNumberText::unnumberedSerial_data()
{
    QTest::addColumn<quint32>("port");
    QTest::addColumn<quint32>("index");
    QTest::addColumn<QString>("expected");
    QTest::newRow("port 1, second light") << 1u << 2u << "00A1B2C3-01-02";
    QTest::newRow("port 10") << 10u << 1u << "00A1B2C3-10-01";
    // Port and index are padded to two digits but never cut when wider.
    QTest::newRow("three digits kept") << 100u << 100u << "00A1B2C3-100-100";
}

void TestZvNumberText::unnumberedSerial()
{
    QFETCH(quint32, port);
    QFETCH(quint32, index);
    QFETCH(QString, expected);
    QCOMPARE(unnumberedLightSerial(QStringLiteral("00A1B2C3"), port, index), expected);
}

QTEST_GUILESS_MAIN(TestZvNumberText)
#include "tst_zvnumbertext.moc"

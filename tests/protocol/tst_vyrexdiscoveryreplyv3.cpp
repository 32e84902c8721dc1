/*
 * Checks the version-3 discovery reply, whose fixed part is 36 bytes because its serial number is
 * 64 bits wide; the texts start at byte 36. Address, MAC, serial and universe print as in the
 * plain reply. Its version text also reads A: lines as firmware and B: lines as a bootloader
 * version, which adds a Bootloader Version entry to the text and JSON forms. Rows cover truncation
 * inside the wider fields, an over-long version text and the write-back of a padded 512-byte name.
 */
#include "vyrexdiscoveryreplyv3.h"

#include <QJsonObject>
#include <QTest>

namespace {

// Header and fixed part of a version-3 discovery reply.
const QByteArray kFixedPart = QByteArray::fromHex(
    "04 01 dc 4a"               // magic
    "01 00"                     // version 1
    "0f 00"                     // type: discovery reply v3
    "0a 00 00 00"               // sequence 10
    "0a 00 00 01"               // ip address 10.0.0.1
    "de ad be ef 00 01"         // mac address
    "03 00"                     // vyrex version 3
    "01 89 67 45 23 01 00 00"   // serial number 0x0000012345678901
    "00 01 00 00");             // universe 256

QByteArray datagram(const QByteArray &versionText, const QByteArray &idText)
{
    // Appends the version text and the name, each null-terminated, to the 36-byte fixed part.
    return kFixedPart + versionText + '\0' + idText + '\0';
}

} // namespace

class TestVyrexDiscoveryReplyV3 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesFields()
    {
        const VyrexDiscoveryReplyV3 reply(datagram("M:Maker\nA:2.0\nB:0.9", "Stage"));
        QCOMPARE(reply.getType(), quint16(0x000F));
        QCOMPARE(reply.getIpAddress(), QStringLiteral("10.0.0.1"));
        QCOMPARE(reply.getMacAddress(), QStringLiteral("DE:AD:BE:EF:00:01"));
        QCOMPARE(reply.getVyrexVersion(), QStringLiteral("3"));
        // The eight serial bytes are read little-endian and printed in hex without leading zeros,
        // so 01 89 67 45 23 01 00 00 gives 12345678901; the universe bytes 00 01 00 00 are 256 in
        // decimal.
        QCOMPARE(reply.getSerialNumber(), QStringLiteral("12345678901"));
        QCOMPARE(reply.getUniverse(), QStringLiteral("256"));
        QCOMPARE(reply.getVersionString(), QStringLiteral("M:Maker\nA:2.0\nB:0.9"));
        QCOMPARE(reply.getIdString(), QStringLiteral("Stage"));
        // 36 is 12 header + 4 address + 6 MAC + 2 version + 8 serial + 4 universe; the texts are
        // not counted.
        QCOMPARE(reply.size(), qint64(36));
    }

    void textAndJsonForms()
    {
        const VyrexDiscoveryReplyV3 reply(datagram("M:Maker\nA:2.0\nB:0.9", "Stage"));
        // Tags missing from the version text, here D and #, still print their labels with empty
        // values.
        QCOMPARE(reply.bodyToString(), QStringLiteral(
            "User Defined Name: Stage\r\n"
            "IP Address: 10.0.0.1\r\n"
            "MAC Address: DE:AD:BE:EF:00:01\r\n"
            "Serial Number: 12345678901\r\n"
            "Vyrex Version: 3\r\n"
            "Vyrex Universe: 256\r\n"
            "Manufacture: Maker\r\n"
            "Description: \r\n"
            "SFT Number: \r\n"
            "Firmware Version: 2.0\r\n"
            "Bootloader Version: 0.9\r\n"));
        const QJsonObject json = reply.toJson();
        // Fifteen keys, one more than the plain reply, for Bootloader Version.
        QCOMPARE(json.size(), 15);
        QCOMPARE(json.value("Serial Number").toString(), QStringLiteral("12345678901"));
        QCOMPARE(json.value("Firmware Version").toString(), QStringLiteral("2.0"));
        QCOMPARE(json.value("Bootloader Version").toString(), QStringLiteral("0.9"));
        QCOMPARE(json.value("Message Type").toInt(), 0x0F);
    }

    void decodesVersionText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QString>("bootloader");

        QTest::newRow("A: is a version here") << QByteArray("A:2.0") << "2.0" << "";
        // The V tag picks this line, and the result "1 A2" keeps the letter A but loses both
        // colons.
        QTest::newRow("V before A on the same line") << QByteArray("V:1 A:2") << "1 A2" << "";
        // Lines are tried in order and the first firmware line wins, so the earlier A line beats
        // the later V line.
        QTest::newRow("earlier A line wins over a later V line") << QByteArray("A:2\nV:1") << "2" << "";
        QTest::newRow("bootloader") << QByteArray("V:1.0\r\nB:0.9") << "1.0" << "0.9";
        // Bootloader lines work like firmware lines: a line only has to start with B, so "BL 7"
        // gives "L 7".
        QTest::newRow("starts with B") << QByteArray("BL 7") << "" << "L 7";
        QTest::newRow("nothing") << QByteArray("D:Wash") << "" << "";
    }

    void decodesVersionText()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, firmware);
        QFETCH(QString, bootloader);
        const QJsonObject json = VyrexDiscoveryReplyV3(datagram(text, "id")).toJson();
        QCOMPARE(json.value("Firmware Version").toString(), firmware);
        QCOMPARE(json.value("Bootloader Version").toString(), bootloader);
    }

    void shortDatagrams_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("universe");
        QTest::addColumn<QString>("versionText");

        // 30 bytes stop six bytes into the 8-byte serial, so both serial and universe read 0.
        QTest::newRow("ends inside the 64-bit serial") << kFixedPart.left(30) << "0" << "0" << "";
        // 34 bytes hold the whole serial but only half the universe, which then reads 0.
        QTest::newRow("ends inside the universe") << kFixedPart.left(34) << "12345678901" << "0" << "";
        QTest::newRow("ends right after the fixed part") << kFixedPart << "12345678901" << "256" << "";
        // A plain reply's texts start 4 bytes earlier; here they are part of
        // the universe.
        QTest::newRow("text after the fixed part") << kFixedPart + QByteArray("V:9")
                                                   << "12345678901" << "256" << "V:9";
    }

    void shortDatagrams()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, serial);
        QFETCH(QString, universe);
        QFETCH(QString, versionText);
        const VyrexDiscoveryReplyV3 reply(datagram);
        QCOMPARE(reply.getSerialNumber(), serial);
        QCOMPARE(reply.getUniverse(), universe);
        QCOMPARE(reply.getVersionString(), versionText);
        // No row has a terminated version text, so the name is empty in every row.
        QCOMPARE(reply.getIdString(), QString());
    }

    void longVersionTextKeepsTheName()
    {
        const VyrexDiscoveryReplyV3 reply(datagram(QByteArray(600, 'v'), "Foyer"));
        // The version text is cut to 511 characters, yet the name is still found after the real
        // terminator at byte 600.
        QCOMPARE(reply.getVersionString().size(), 511);
        QCOMPARE(reply.getIdString(), QStringLiteral("Foyer"));
    }

    void writesBack()
    {
        // "V:1" with its terminator, then Foyer padded with zeros to a 512-byte name field.
        const QByteArray wire = kFixedPart + QByteArray("V:1", 4) + QByteArray("Foyer") + QByteArray(512 - 5, '\0');
        QCOMPARE(VyrexDiscoveryReplyV3(wire).toByteArray(), wire);
    }
};

QTEST_APPLESS_MAIN(TestVyrexDiscoveryReplyV3)
#include "tst_vyrexdiscoveryreplyv3.moc"

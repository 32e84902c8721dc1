/*
 * Checks how a discovery reply is decoded into printable fields, a text dump and JSON, and how it
 * writes itself back to the wire. The 32-byte fixed part holds the header, IPv4 address, MAC
 * address, protocol version, 32-bit serial and universe. A null-terminated version text and a
 * null-terminated name follow it. The version text is split into tagged lines that fill
 * Manufacture, Description, SFT Number and Firmware Version. Rows also cover datagrams cut short
 * at each field and texts longer than the 511-character limit.
 */
#include "vyrexdiscoveryreply.h"

#include <QJsonObject>
#include <QTest>

namespace {

// Header and fixed part of a discovery reply from 192.168.1.10.
const QByteArray kFixedPart = QByteArray::fromHex(
    "04 01 dc 4a"          // magic
    "01 00"                // version 1
    "02 00"                // type: discovery reply
    "09 00 00 00"          // sequence 9
    "c0 a8 01 0a"          // ip address 192.168.1.10
    "00 1a 2b 3c 4d 5e"    // mac address
    "02 00"                // vyrex version 2
    "cd ab 00 00"          // serial number 0xABCD
    "03 00 00 00");        // universe 3

const QByteArray kVersionText("M:Maker\r\nD:Spot 12\r\n#:SFT-123-01\r\nV:1.2.3");

QByteArray datagram(const QByteArray &versionText, const QByteArray &idText)
{
    // Appends both texts, each closed by its null terminator, to the fixed part.
    return kFixedPart + versionText + '\0' + idText + '\0';
}

} // namespace

class TestVyrexDiscoveryReply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesFields()
    {
        const VyrexDiscoveryReply reply(datagram(kVersionText, "Lobby left"));
        QCOMPARE(reply.getType(), quint16(0x0002));
        QCOMPARE(reply.getSequenceNumber(), quint32(9));
        QCOMPARE(reply.getIpAddress(), QStringLiteral("192.168.1.10"));
        QCOMPARE(reply.getMacAddress(), QStringLiteral("00:1A:2B:3C:4D:5E"));
        QCOMPARE(reply.getVyrexVersion(), QStringLiteral("2"));
        // The serial prints as uppercase hex without leading zeros, so cd ab 00 00 gives ABCD,
        // while version and universe print in decimal.
        QCOMPARE(reply.getSerialNumber(), QStringLiteral("ABCD"));
        QCOMPARE(reply.getUniverse(), QStringLiteral("3"));
        QCOMPARE(reply.getVersionString(), QString::fromLatin1(kVersionText));
        QCOMPARE(reply.getIdString(), QStringLiteral("Lobby left"));
        // Size counts only the 32-byte fixed part (12 header, 4 address, 6 MAC, 2 version, 4
        // serial, 4 universe), not the texts.
        QCOMPARE(reply.size(), qint64(32));
    }

    void textForm()
    {
        const VyrexDiscoveryReply reply(datagram(kVersionText, "Lobby left"));
        // The name comes first, and each tagged line of the version text appears under its label
        // with the tag stripped.
        QCOMPARE(reply.bodyToString(), QStringLiteral(
            "User Defined Name: Lobby left\r\n"
            "IP Address: 192.168.1.10\r\n"
            "MAC Address: 00:1A:2B:3C:4D:5E\r\n"
            "Serial Number: ABCD\r\n"
            "Vyrex Version: 2\r\n"
            "Vyrex Universe: 3\r\n"
            "Manufacture: Maker\r\n"
            "Description: Spot 12\r\n"
            "SFT Number: SFT-123-01\r\n"
            "Firmware Version: 1.2.3\r\n"));
    }

    void jsonForm()
    {
        const QJsonObject json = VyrexDiscoveryReply(datagram(kVersionText, "Lobby left")).toJson();
        // Fourteen keys and no Bootloader Version, which only the version-3 reply adds.
        QCOMPARE(json.size(), 14);
        QCOMPARE(json.value("Message Type").toInt(), 2);
        QCOMPARE(json.value("User Defined Name").toString(), QStringLiteral("Lobby left"));
        QCOMPARE(json.value("IP Address").toString(), QStringLiteral("192.168.1.10"));
        QCOMPARE(json.value("MAC Address").toString(), QStringLiteral("00:1A:2B:3C:4D:5E"));
        QCOMPARE(json.value("Serial Number").toString(), QStringLiteral("ABCD"));
        QCOMPARE(json.value("Vyrex Version").toString(), QStringLiteral("2"));
        QCOMPARE(json.value("Vyrex Universe").toString(), QStringLiteral("3"));
        QCOMPARE(json.value("Manufacture").toString(), QStringLiteral("Maker"));
        QCOMPARE(json.value("Description").toString(), QStringLiteral("Spot 12"));
        QCOMPARE(json.value("SFT Number").toString(), QStringLiteral("SFT-123-01"));
        QCOMPARE(json.value("Firmware Version").toString(), QStringLiteral("1.2.3"));
        QVERIFY(!json.contains("Bootloader Version"));
    }

    void decodesVersionText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("manufacture");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("sftNumber");
        QTest::addColumn<QString>("firmware");

        QTest::newRow("all fields") << kVersionText << "Maker" << "Spot 12" << "SFT-123-01" << "1.2.3";
        // A line only has to start with V to count as firmware, so "VER 2" gives "ER 2".
        QTest::newRow("starts with V") << QByteArray("VER 2") << "" << "" << "" << "ER 2";
        QTest::newRow("A: is no version in a plain reply") << QByteArray("A:2.0") << "" << "" << "" << "";
        // R: counts as firmware too, and lines are tried in order, so in the next row the earlier
        // R line supplies "2.0" over the later V line.
        QTest::newRow("R: when no V line") << QByteArray("M:X\nR:3.1") << "X" << "" << "" << "3.1";
        QTest::newRow("first passing line decides") << QByteArray("R:2.0\nV:1.0") << "" << "" << "" << "2.0";
        // Every occurrence of the tag in the chosen line is removed, so "M:A M:B" gives "A B".
        QTest::newRow("every tag removed") << QByteArray("M:A M:B") << "A B" << "" << "" << "";
        // Lines split on both CR and LF, and empty pieces are skipped, so "Wash" keeps no stray
        // CR.
        QTest::newRow("empty lines dropped") << QByteArray("\r\n\r\nD:Wash\r\r\n") << "" << "Wash" << "" << "";
        QTest::newRow("case-sensitive") << QByteArray("m:x\nv:1") << "" << "" << "" << "";
        QTest::newRow("empty text") << QByteArray() << "" << "" << "" << "";
    }

    void decodesVersionText()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, manufacture);
        QFETCH(QString, description);
        QFETCH(QString, sftNumber);
        QFETCH(QString, firmware);
        const QJsonObject json = VyrexDiscoveryReply(datagram(text, "id")).toJson();
        QCOMPARE(json.value("Manufacture").toString(), manufacture);
        QCOMPARE(json.value("Description").toString(), description);
        QCOMPARE(json.value("SFT Number").toString(), sftNumber);
        QCOMPARE(json.value("Firmware Version").toString(), firmware);
    }

    void shortDatagrams_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("universe");
        QTest::addColumn<QString>("versionText");
        QTest::addColumn<QString>("idText");

        QTest::newRow("header only") << kFixedPart.left(12) << "0.0.0.0" << "0" << "0" << "" << "";
        // 26 bytes end two bytes into the 4-byte serial; that partial serial is not used, so it
        // and the universe read 0 while the address is still decoded.
        QTest::newRow("ends inside the serial") << kFixedPart.left(26)
                                                << "192.168.1.10" << "0" << "0" << "" << "";
        QTest::newRow("ends right after the fixed part") << kFixedPart
                                                         << "192.168.1.10" << "ABCD" << "3" << "" << "";
        // A text missing its terminator runs to the end of the datagram.
        QTest::newRow("version text without terminator") << kFixedPart + QByteArray("V:1")
                                                         << "192.168.1.10" << "ABCD" << "3" << "V:1" << "";
        QTest::newRow("id text without terminator") << kFixedPart + QByteArray("V:1\0Hall", 8)
                                                    << "192.168.1.10" << "ABCD" << "3" << "V:1" << "Hall";
        QTest::newRow("terminator is the last byte") << kFixedPart + QByteArray("V:1\0", 4)
                                                     << "192.168.1.10" << "ABCD" << "3" << "V:1" << "";
    }

    void shortDatagrams()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, ip);
        QFETCH(QString, serial);
        QFETCH(QString, universe);
        QFETCH(QString, versionText);
        QFETCH(QString, idText);
        const VyrexDiscoveryReply reply(datagram);
        QCOMPARE(reply.getIpAddress(), ip);
        QCOMPARE(reply.getSerialNumber(), serial);
        QCOMPARE(reply.getUniverse(), universe);
        QCOMPARE(reply.getVersionString(), versionText);
        QCOMPARE(reply.getIdString(), idText);
    }

    // A description longer than its 511-byte buffer is cut, and the name is
    // still read from after the description's real terminator.
    void longTexts_data()
    {
        QTest::addColumn<int>("versionLength");
        QTest::addColumn<int>("idLength");

        QTest::newRow("600-byte description") << 600 << 5;
        QTest::newRow("511-byte description fits") << 511 << 5;
        QTest::newRow("512-byte description") << 512 << 5;
        QTest::newRow("700-byte name") << 3 << 700;
    }

    void longTexts()
    {
        QFETCH(int, versionLength);
        QFETCH(int, idLength);
        const QByteArray versionText(versionLength, 'x');
        const QByteArray idText(idLength, 'n');
        const VyrexDiscoveryReply reply(datagram(versionText, idText));
        // Both texts are capped at 511 characters; a 600-byte description yields 511 'x', and the
        // name is still read after its real terminator at byte 600.
        QCOMPARE(reply.getVersionString(), QString(qMin(versionLength, 511), QLatin1Char('x')));
        QCOMPARE(reply.getIdString(), QString(qMin(idLength, 511), QLatin1Char('n')));
    }

    void writesBack()
    {
        // The name goes out as a full 512-byte field.
        const QByteArray id = QByteArray("Lobby") + QByteArray(512 - 5, '\0');
        // The name is written as a 512-byte field padded with zeros, and the version text is
        // written with its single terminator.
        const QByteArray wire = kFixedPart + kVersionText + '\0' + id;
        QCOMPARE(VyrexDiscoveryReply(wire).toByteArray(), wire);
        // The same bytes must come out whether the name arrived already padded or with only its
        // one terminator.
        QCOMPARE(VyrexDiscoveryReply(datagram(kVersionText, "Lobby")).toByteArray(), wire);
    }
};

QTEST_APPLESS_MAIN(TestVyrexDiscoveryReply)
#include "tst_vyrexdiscoveryreply.moc"

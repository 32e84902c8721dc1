/*
 * Checks VyrexSetIdString, a 528-byte message made of a 12-byte header, the configuration guard
 * word and a 512-byte name field. expectedDatagram builds the reference bytes for any on-wire
 * name, so each data row only states which Latin-1 bytes the name should become. At most 32
 * characters are sent, and characters outside Latin-1 become '?'. Parsing is checked on a whole
 * datagram and on a cut one.
 */
#include "vyrexconfigguard.h"
#include "vyrexsetidstring.h"

#include <QTest>

namespace {

QByteArray expectedDatagram(const QByteArray &name)
{
    // Header and guard word make 16 bytes, and the name plus its zero fill always add 512, which
    // gives the 528 that size() is checked against.
    return QByteArray::fromHex(
               "04 01 dc 4a"     // magic
               "01 00"           // version 1
               "06 00"           // type: set id string
               "0c 00 00 00"     // sequence 12
               "7b e1 c3 5a")    // configuration guard word
        + name                   // Latin-1 name
        + QByteArray(512 - name.size(), '\0'); // zero fill to 512 bytes
}

} // namespace

class TestVyrexSetIdString : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildsGoldenDatagrams_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("onWire");
        QTest::newRow("short name") << "Lobby North" << QByteArray("Lobby North");
        QTest::newRow("40 characters: first 32 sent")
            << "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd" << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
        QTest::newRow("empty: 512 zero bytes") << "" << QByteArray();
        QTest::newRow("Latin-1 kept") << QStringLiteral("Caf\u00e9") << QByteArray("Caf\xe9");
        QTest::newRow("outside Latin-1 becomes ?") << QStringLiteral("Stage \u2606") << QByteArray("Stage ?");
    }

    void buildsGoldenDatagrams()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, onWire);
        const VyrexSetIdString message(12, name);
        QCOMPARE(message.toByteArray(), expectedDatagram(onWire));
        // The 12-byte header plus 516 bytes of body: the 4-byte guard word and the 512-byte name
        // field.
        QCOMPARE(message.size(), qint64(12 + 516));
    }

    void parsesDatagram()
    {
        const VyrexSetIdString message(expectedDatagram("Lobby North"));
        QCOMPARE(message.getType(), quint16(0x0006));
        QCOMPARE(message.getGuard(), Vyrex::kConfigGuardWord);
        QCOMPARE(message.getName(), QStringLiteral("Lobby North"));
        QCOMPARE(message.bodyToString(), QStringLiteral("ID String : Lobby North\r\n"));
        // A cut datagram keeps what it holds.
        const VyrexSetIdString cut(expectedDatagram("Lobby North").left(21));
        // 21 bytes are the 16 bytes of header and guard plus five name bytes, "Lobby"; rebuilding
        // from that name zero-fills the field back to its full 512 bytes.
        QCOMPARE(cut.getName(), QStringLiteral("Lobby"));
        QCOMPARE(cut.toByteArray(), expectedDatagram("Lobby"));
    }
};

QTEST_APPLESS_MAIN(TestVyrexSetIdString)
#include "tst_vyrexsetidstring.moc"

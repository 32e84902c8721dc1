/*
 * Checks VyrexSetUniverse, a 20-byte message of header, guard word and a little-endian 32-bit
 * universe number. It is checked in both directions, including a datagram cut short before the
 * universe is complete.
 */
#include "vyrexconfigguard.h"
#include "vyrexsetuniverse.h"

#include <QTest>

namespace {

const QByteArray kSetUniverse = QByteArray::fromHex(
    "04 01 dc 4a"        // magic
    "01 00"              // version 1
    "05 00"              // type: set universe
    "0d 00 00 00"        // sequence 13
    "7b e1 c3 5a"        // configuration guard word
    "41 01 00 00");      // universe 0x141

} // namespace

class TestVyrexSetUniverse : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildsGoldenDatagram()
    {
        const VyrexSetUniverse message(13, 0x141);
        QCOMPARE(message.toByteArray(), kSetUniverse);
        QCOMPARE(message.size(), qint64(20));
        // The low byte, 0x41, appended as one character.
        QCOMPARE(message.bodyToString(), QStringLiteral("Universe Number : A\r\n"));
    }

    void parsesDatagram()
    {
        const VyrexSetUniverse message(kSetUniverse);
        QCOMPARE(message.getType(), quint16(0x0005));
        QCOMPARE(message.getGuard(), Vyrex::kConfigGuardWord);
        QCOMPARE(message.getUniverse(), quint32(0x141));
        // 18 bytes end inside the universe field at bytes 16 to 19, so the partial field is not
        // used and the universe reads as 0.
        QCOMPARE(VyrexSetUniverse(kSetUniverse.left(18)).getUniverse(), quint32(0));
    }
};

QTEST_APPLESS_MAIN(TestVyrexSetUniverse)
#include "tst_vyrexsetuniverse.moc"

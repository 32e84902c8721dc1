/*
 * Checks that VyrexTimer is a single-shot timer holding one request: target address, sequence
 * number, datagram, serial number, address, retry count and flag. Each constructor argument must
 * come back unchanged from its getter. The timeout signal must carry the timer's sequence number.
 * The retry counter must stop at zero. Each test builds its own timer, so no state passes between
 * tests.
 */
#include "vyrextimer.h"

#include <QSignalSpy>
#include <QTest>

class tst_VyrexTimer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storesTheRequest();
    void firesOnceWithItsSequenceNumber();
    void retriesNeverGoBelowZero();
};

void tst_VyrexTimer::storesTheRequest()
{
    const QByteArray datagram = QByteArray::fromHex("04 01 dc 4a 01 00 03 02 07 00 00 00");
    // Arguments in order: target address, sequence number, datagram, serial number, address,
    // interval in ms, retries left, flag, as the getters below confirm.
    VyrexTimer timer(QStringLiteral("198.18.0.2"), 7, datagram, QStringLiteral("0A000001"), 65, 250,
                     3, true);
    QCOMPARE(timer.getIpAddress(), QStringLiteral("198.18.0.2"));
    QCOMPARE(timer.getSequenceNumber(), 7u);
    QCOMPARE(timer.getDatagram(), datagram);
    QCOMPARE(timer.getSerialNumber(), QStringLiteral("0A000001"));
    QCOMPARE(timer.getAddress(), quint16(65));
    QCOMPARE(timer.interval(), 250);
    QCOMPARE(timer.getRetriesLeft(), quint8(3));
    QCOMPARE(timer.getFlag(), true);
    QVERIFY(timer.isSingleShot());
    QVERIFY(!timer.isActive()); // its creator starts it
}

void tst_VyrexTimer::firesOnceWithItsSequenceNumber()
{
    VyrexTimer timer(QStringLiteral("198.18.0.2"), 41, QByteArray(), QStringLiteral("00000000"), 0,
                     10, 0, false);
    QSignalSpy spy(&timer, &VyrexTimer::timeout);
    timer.start();
    // wait returns on the first timeout; the extra 50 ms gives a second firing time to show up, so
    // a count of exactly 1 proves the timer fires once.
    QVERIFY(spy.wait(2000));
    QTest::qWait(50);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toUInt(), 41u);
}

void tst_VyrexTimer::retriesNeverGoBelowZero()
{
    VyrexTimer timer(QString(), 1, QByteArray(), QString(), 0, 250, 1, false);
    QVERIFY(timer.hasRetriesLeft());
    timer.decrementRetriesLeft();
    QCOMPARE(timer.getRetriesLeft(), quint8(0));
    QVERIFY(!timer.hasRetriesLeft());
    // Decrementing at zero must leave the quint8 at 0 instead of wrapping it to 255, so
    // hasRetriesLeft stays false.
    timer.decrementRetriesLeft();
    QCOMPARE(timer.getRetriesLeft(), quint8(0));
    // setRetriesLeft can refill a counter that has run out.
    timer.setRetriesLeft(3);
    QCOMPARE(timer.getRetriesLeft(), quint8(3));
}

QTEST_GUILESS_MAIN(tst_VyrexTimer)
#include "tst_vyrextimer.moc"

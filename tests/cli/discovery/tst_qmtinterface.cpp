/*
 * Tests QmtInterface over a FakeTransport. discover() sends one text line to the given address and
 * reports the transport's result. Each answer received through the transport is emitted as a
 * controller address and port, with no removal of repeated answers.
 */
#include "faketransport.h"
#include "qmtinterface.h"

#include <QSignalSpy>
#include <QTest>

class TestQmtInterface : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void discoverBroadcastsOneLine_data()
    {
        QTest::addColumn<bool>("sendResult");
        QTest::newRow("sent") << true;
        QTest::newRow("no socket for the address") << false;
    }

    void discoverBroadcastsOneLine()
    {
        QFETCH(bool, sendResult);
        FakeTransport transport;
        transport.sendResult = sendResult;
        QmtInterface qmt(&transport);
        // The return value is the transport's send result, yet the line is handed over in both
        // cases.
        QCOMPARE(qmt.discover(QStringLiteral("192.168.1.10")), sendResult);
        QCOMPARE(transport.qmtSent.size(), 1);
        QCOMPARE(transport.qmtSent.at(0).first, QStringLiteral("192.168.1.10"));
        QCOMPARE(transport.qmtSent.at(0).second, QByteArray("3166485691:1:192.168.1.10:8081\n"));
    }

    void discoverWithoutAddressSendsNothing()
    {
        FakeTransport transport;
        QmtInterface qmt(&transport);
        // Without an address, no line is sent and discover() returns false.
        QCOMPARE(qmt.discover(QString()), false);
        QCOMPARE(transport.qmtSent.size(), 0);
    }

    void answersAreReported()
    {
        FakeTransport transport;
        QmtInterface qmt(&transport);
        QSignalSpy controllers(&qmt, &QmtInterface::signalDiscoveredController);
        const QString sender = QStringLiteral("198.18.0.2");
        Q_EMIT transport.qmtMessageReceived("3166485691:1:10.0.0.7:9000\n", sender, 6775);
        Q_EMIT transport.qmtMessageReceived("0:0:10.0.0.7:9000", sender, 6775);
        // The port is cut to 16 bits: 70000 − 65536 = 4464.
        Q_EMIT transport.qmtMessageReceived("1:1:10.0.0.8:70000", sender, 6775);
        // An answer with only three fields still emits a signal, with an empty address and port 0.
        Q_EMIT transport.qmtMessageReceived("1:10.0.0.9:9000", sender, 6775);
        QCOMPARE(controllers.size(), 4);
        QCOMPARE(controllers.at(0), (QList<QVariant>{"10.0.0.7", 9000}));
        // A controller that answers twice is reported twice.
        QCOMPARE(controllers.at(1), (QList<QVariant>{"10.0.0.7", 9000}));
        QCOMPARE(controllers.at(2), (QList<QVariant>{"10.0.0.8", 4464}));
        QCOMPARE(controllers.at(3), (QList<QVariant>{"", 0}));
    }
};

QTEST_GUILESS_MAIN(TestQmtInterface)
#include "tst_qmtinterface.moc"

/*
 * Checks how FakeScanReadAccess routes read answers to readers. Readers are registered per address
 * with addReader, and answers are raised through signalReadReply or signalReadFailed. Each
 * Received records what its handler was given. Delivery is expected to be queued, so every test
 * processes events or waits before it counts, and removeReader is expected to stop later
 * deliveries.
 */
#include "fakescanreadaccess.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <atomic>

// The read seam's routing of property answers to the readers: each answer
// goes to the readers registered for its address only, queued into the
// reader's thread, and never to a reader that has been removed.
class tst_ScanReadAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void routesAnswersByAddress_data();
    void routesAnswersByAddress();
    void deliversInTheReadersThread();
    void removedReaderGetsNothing();
};

namespace {
// The two registered addresses. The routing rows move answers between them, and a third,
// unregistered address covers the case where nothing matches.
const QString kAddressA = QStringLiteral("198.18.0.2");
const QString kAddressB = QStringLiteral("198.18.0.3");

// Records what a reader was handed.
struct Received
{
    QList<ScanReadAccess::ReadAnswer> answers;
    // The lambda captures this, so the Received must outlive every delivery to it. Each test keeps
    // it on the stack until after events are processed.
    ScanReadAccess::ReadAnswerHandler handler()
    {
        return [this](const ScanReadAccess::ReadAnswer &answer) { answers.append(answer); };
    }
};
} // namespace

void tst_ScanReadAccess::routesAnswersByAddress_data()
{
    QTest::addColumn<QString>("replyAddress");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<int>("toA");
    QTest::addColumn<int>("toB");
    // Each row gives the address the answer carries, whether it is a failure, and how many answers
    // readers A and B expect. The last row expects address matching to ignore letter case.
    QTest::newRow("reply of A") << kAddressA << false << 1 << 0;
    QTest::newRow("failure of B") << kAddressB << true << 0 << 1;
    QTest::newRow("reply of an unknown address") << QStringLiteral("198.18.0.9") << false << 0 << 0;
    QTest::newRow("address in other letters case") << QStringLiteral("FE80::A") << false << 1 << 0;
}

void tst_ScanReadAccess::routesAnswersByAddress()
{
    QFETCH(QString, replyAddress);
    QFETCH(bool, failed);
    QFETCH(int, toA);
    QFETCH(int, toB);
    FakeScanReadAccess access;
    QObject readerA;
    QObject readerB;
    Received a;
    Received b;
    // The IPv6 row: a reader registered with lower-case letters.
    access.addReader(replyAddress.startsWith("FE80") ? replyAddress.toLower() : kAddressA, &readerA,
                     a.handler());
    access.addReader(kAddressB, &readerB, b.handler());

    if (failed)
        Q_EMIT access.signalReadFailed(7, replyAddress, "0A000001", "Red", "", "timeout");
    else
        Q_EMIT access.signalReadReply(7, replyAddress, "0A000001", "Red", "", "12");
    // The emits hand nothing over on their own. Only processEvents on the next line delivers the
    // answers, which shows the routing is queued.
    QCOMPARE(a.answers.size() + b.answers.size(), 0); // queued, not yet delivered
    QCoreApplication::processEvents();

    QCOMPARE(a.answers.size(), toA);
    QCOMPARE(b.answers.size(), toB);
    // Fields are checked over both lists together. For the unknown-address row the loop runs zero
    // times and only the counts matter.
    const QList<ScanReadAccess::ReadAnswer> all = a.answers + b.answers;
    for (const ScanReadAccess::ReadAnswer &answer : all) {
        QCOMPARE(answer.failed, failed);
        QCOMPARE(answer.sequenceNumber, 7u);
        QCOMPARE(answer.ipAddress, replyAddress);
        QCOMPARE(answer.serialNumber, QStringLiteral("0A000001"));
        QCOMPARE(answer.propertyName, QStringLiteral("Red"));
        QCOMPARE(answer.propertyValue, failed ? QStringLiteral("timeout") : QStringLiteral("12"));
    }
}

void tst_ScanReadAccess::deliversInTheReadersThread()
{
    FakeScanReadAccess access;
    QThread thread;
    QObject reader;
    reader.moveToThread(&thread);
    // Atomic because the handler writes it on the worker thread while QTRY_COMPARE reads it on the
    // main thread.
    std::atomic<QThread *> handledIn{nullptr};
    access.addReader(kAddressA, &reader, [&handledIn](const ScanReadAccess::ReadAnswer &) {
        handledIn = QThread::currentThread();
    });
    thread.start();

    Q_EMIT access.signalReadReply(1, kAddressA, "0A000001", "Red", "", "1");

    // QTRY_COMPARE spins the main event loop until the handler has run. Success means the answer
    // was queued into the thread the reader was moved to.
    QTRY_COMPARE(handledIn.load(), &thread);
    // The reader is removed and the thread stopped before returning. wait gives the thread up to
    // 5000 ms to finish.
    access.removeReader(&reader);
    thread.quit();
    QVERIFY(thread.wait(5000));
}

void tst_ScanReadAccess::removedReaderGetsNothing()
{
    FakeScanReadAccess access;
    QObject reader;
    Received received;
    access.addReader(kAddressA, &reader, received.handler());
    // Both emits happen before any event processing. The expected result is one answer with
    // sequence 1: an answer emitted while the reader was registered still arrives, and one emitted
    // after removeReader never does.
    Q_EMIT access.signalReadReply(1, kAddressA, "0A000001", "Red", "", "1");
    access.removeReader(&reader);
    Q_EMIT access.signalReadReply(2, kAddressA, "0A000001", "Green", "", "2");
    QCoreApplication::processEvents();

    QCOMPARE(received.answers.size(), 1);
    QCOMPARE(received.answers.at(0).sequenceNumber, 1u);
}

QTEST_GUILESS_MAIN(tst_ScanReadAccess)
#include "tst_scanreadaccess.moc"

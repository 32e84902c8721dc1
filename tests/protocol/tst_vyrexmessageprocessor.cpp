/*
 * Feeds hand-built datagrams to VyrexMessageProcessor::messageReceived and watches its signals.
 * header() writes the little-endian header, AllSignals spies on every signal listed by
 * VYREX_PROCESSED_MESSAGES so a test can assert that exactly one fired or none, and QueuedReceiver
 * records a reply inside a worker thread. The tests cover the type-to-signal mapping, typed
 * messages parsed from the whole datagram, debug logging of unknown or truncated types, and how
 * long the shared message lives with no receiver, several, a queued one, and two processors.
 */
#include "vyrexmessageprocessor.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWeakPointer>

#include <map>
#include <memory>

namespace {
// Every signal passes the sender address and port as its second and third arguments; the dispatch
// test compares them with these values.
const QString kSender = QStringLiteral("198.18.0.2");
constexpr quint16 kSenderPort = 6038;

// A Vyrex header: magic, version 1, the given type, the given sequence.
QByteArray header(quint16 type, quint32 sequence, quint16 version = 1)
{
    QByteArray bytes = QByteArray::fromHex("04 01 dc 4a");
    // char(x >> n) keeps the low byte of each shift, so fields come out little-endian: sequence
    // 0x01020304 becomes 04 03 02 01.
    const char fields[] = {char(version), char(version >> 8), char(type), char(type >> 8),
                           char(sequence), char(sequence >> 8), char(sequence >> 16),
                           char(sequence >> 24)};
    return bytes + QByteArray(fields, sizeof(fields));
}

// Spies on every signal of a processor, by signal name.
class AllSignals
{
public:
    explicit AllSignals(VyrexMessageProcessor *processor)
    {
// VYREX_PROCESSED_MESSAGES expands VYREX_SPY once per processed message; #signal turns the signal
// name into the map key that the test rows use.
#define VYREX_SPY(Message, signal) \
    m_spies.emplace(#signal, std::make_unique<QSignalSpy>(processor, &VyrexMessageProcessor::signal));
        VYREX_PROCESSED_MESSAGES(VYREX_SPY)
#undef VYREX_SPY
    }

    int total() const
    {
        int count = 0;
        // Summing every spy lets a test prove that a datagram fired one signal, or none at all.
        for (const auto &[name, spy] : m_spies)
            count += int(spy->count());
        return count;
    }

    // std::map::at throws for a name with no spy, so a misspelled signal in a test row cannot pass
    // silently.
    QSignalSpy &operator[](const QString &name) { return *m_spies.at(name); }

private:
    // QSignalSpy is a QObject and cannot be copied, so the map owns each spy through a unique_ptr.
    std::map<QString, std::unique_ptr<QSignalSpy>> m_spies;
};

// Lives in a worker thread and keeps a weak reference to what it received.
class QueuedReceiver : public QObject
{
    Q_OBJECT
public:
    // Weak, so the receiver never keeps the message alive and the test can check that it was
    // released.
    QWeakPointer<const VyrexGetReply> lastMessage;
    quint32 sequence = 0;
    QByteArray raw;
    Qt::HANDLE thread = nullptr;

public Q_SLOTS:
    // Copies out what the test reads, so once the slot returns only the weak reference refers to
    // the message.
    void onGetReply(const QSharedPointer<const VyrexGetReply> &message, const QString &, quint16)
    {
        lastMessage = message;
        sequence = message->getSequenceNumber();
        raw = message->rawData();
        thread = QThread::currentThreadId();
    }
};
} // namespace

// The processor makes exactly one typed message and one signal per datagram,
// logs unknown types, and shares each message safely with any number of
// receivers, direct or queued.
class TestVyrexMessageProcessor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dispatchesEveryType_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("signal");

        // Every row uses sequence 0x01020304 and a body sized for its type; the RDM rows need only
        // the header.
        const auto row = [](const char *name, quint16 type, const char *bodyHex, const char *signal) {
            QTest::newRow(name) << header(type, 0x01020304) + QByteArray::fromHex(bodyHex)
                                << QString::fromLatin1(signal);
        };
        row("ack", 0x0102, "00 00 00 00", "signalAck");
        row("discovery", 0x0001, "0a ff ff ff", "signalDiscover");
        row("discovery reply", 0x0002, "78 56 34 12", "signalDiscoverReply");
        row("discovery reply v3", 0x000F, "78 56 34 12 00 00 00 00", "signalDiscoverReplyV3");
        row("discover ports", 0x000A, "00", "signalDiscoverPorts");
        row("discover ports reply", 0x000B, "01 00 00 00 01 00 00 00 02 00 00 00",
            "signalDiscoverPortsReply");
        row("blink scan", 0x0201, "00 00 00 00", "signalBlinkScan");
        row("blink scan SN reply", 0x0202, "01 00 00 00 78 56 34 12", "signalBlinkScanSNReply");
        row("blink scan CA reply", 0x0206, "03 02 00 00", "signalBlinkScanCAReply");
        row("blink scan 2", 0x0207, "03 00 00 00", "signalBlinkScan2");
        row("blink scan 2 reply", 0x0208, "00 00 00 00", "signalBlinkScan2Reply");
        row("EEPROM read", 0x0203, "78 56 34 12 10 00 00 00", "signalEERead");
        row("EEPROM read reply", 0x0204, "78 56 34 12 10 00 7f 00", "signalEEReadReply");
        row("get", 0x0105, "12 00 00 00", "signalKGet");
        row("get reply", 0x0106, "12 00 00 00 ff ff ff ff", "signalKGetReply");
        row("set", 0x0103, "02 01 00 00 05 00 00 00", "signalKSet");
        row("set id string", 0x0006, "00 00 00 00 41 42 00", "signalKSetIdString");
        row("set ip", 0x0003, "00 00 00 00 00 1a 2b 3c 4d 5e 00 00 0a 01 02 03", "signalKSetIp");
        row("set universe", 0x0005, "00 00 00 00 07 00 00 00", "signalKSetUniverse");
        row("port out", 0x0108, "ff ff ff ff 01 00 f0 00 02 00 00 00 11 22", "signalPortOut");
        row("port out sync", 0x0109, "00 00 00 00", "signalPortOutSync");
        row("DMX out", 0x0101, "01 00 00 00 07 00 00 00 00 10 20", "signalDmxOut");
        // A universe of 0xFFFFFFFF does not change the type, so this frame still goes to
        // signalDmxOut.
        row("advanced-mode frame is DMX out", 0x0101, "00 00 00 00 ff ff ff ff 7a 41 44",
            "signalDmxOut");
        row("RDM get", 0x0303, "", "signalKRdmGet");
        row("RDM get reply", 0x0304, "", "signalKRdmGetReply");
        row("RDM set", 0x0305, "", "signalKRdmSet");
        row("RDM set reply", 0x0306, "", "signalKRdmSetReply");
        QTest::newRow("foreign magic still dispatched")
            << QByteArray::fromHex("00 00 00 00 01 00 02 02 04 03 02 01")
            << QStringLiteral("signalBlinkScanSNReply");
    }

    void dispatchesEveryType()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, signal);
        VyrexMessageProcessor processor;
        AllSignals spies(&processor);

        processor.messageReceived(datagram, kSender, kSenderPort);

        // Exactly one signal in all, then the right one: a datagram that fired two signals would
        // fail the first check.
        QCOMPARE(spies.total(), 1);
        QSignalSpy &spy = spies[signal];
        QCOMPARE(spy.count(), 1);
        // Argument 0 is the typed message; 1 and 2 are sender and port.
        const QList<QVariant> arguments = spy.takeFirst();
        QCOMPARE(arguments.at(1).toString(), kSender);
        QCOMPARE(arguments.at(2).value<quint16>(), kSenderPort);
    }

    // Each typed message is the class of its type, parsed from the whole datagram.
    void emitsTypedMessages()
    {
        VyrexMessageProcessor processor;
        QSharedPointer<const VyrexGetReply> getReply;
        QSharedPointer<const VyrexDMXOut> dmxOut;
        connect(&processor, &VyrexMessageProcessor::signalKGetReply, this,
                [&](const QSharedPointer<const VyrexGetReply> &m, const QString &, quint16) { getReply = m; });
        connect(&processor, &VyrexMessageProcessor::signalDmxOut, this,
                [&](const QSharedPointer<const VyrexDMXOut> &m, const QString &, quint16) { dmxOut = m; });

        const QByteArray get = header(0x0106, 77) + QByteArray::fromHex("12 00 00 00 ff ff ff ff");
        processor.messageReceived(get, kSender, kSenderPort);
        QVERIFY(getReply);
        QCOMPARE(getReply->getSequenceNumber(), quint32(77));
        QCOMPARE(getReply->getType(), quint16(0x0106));
        // rawData is the whole datagram, header included, not only the body.
        QCOMPARE(getReply->rawData(), get);

        // The bytes 82 00 a5 are not decoded; they come back unchanged as DMX data.
        const QByteArray reset = header(0x0101, 78)
            + QByteArray::fromHex("00 00 00 00 ff ff ff ff 82 00 a5");
        processor.messageReceived(reset, kSender, kSenderPort);
        QVERIFY(dmxOut);
        QCOMPARE(dmxOut->getUniverse(), quint32(0xFFFFFFFF));
        QCOMPARE(dmxOut->getData(), QByteArray::fromHex("82 00 a5"));
    }

    void logsUnhandledTypes_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<int>("type");
        QTest::newRow("type 7") << header(0x0007, 1) << 7;
        // The type field sits at offsets 6 to 7, so five or seven bytes leave it unread and the
        // log shows type 0; an eight-byte body does not make 0x0107 handled.
        QTest::newRow("type 0x0107") << header(0x0107, 1) + QByteArray(8, '\0') << 0x0107;
        QTest::newRow("five bytes: type missing") << QByteArray::fromHex("04 01 dc 4a 01") << 0;
        QTest::newRow("seven bytes: type cut short") << QByteArray::fromHex("04 01 dc 4a 01 00 06") << 0;
        QTest::newRow("empty") << QByteArray() << 0;
    }

    void logsUnhandledTypes()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(int, type);
        VyrexMessageProcessor processor;
        AllSignals spies(&processor);
        const QByteArray line = "Recieved Unhandled Vyrex Message with type: " + QByteArray::number(type);
        // ignoreMessage both silences the line and fails the test if that exact debug line is
        // never logged.
        QTest::ignoreMessage(QtDebugMsg, line.constData());
        processor.messageReceived(datagram, kSender, kSenderPort);
        QCOMPARE(spies.total(), 0);
    }

    // With nothing connected the message is still released (LeakSanitizer
    // checks this at exit).
    void noReceiver()
    {
        VyrexMessageProcessor processor;
        // A hundred messages with no receiver; any that were not released show up as leaks at
        // exit.
        for (quint32 sequence = 1; sequence <= 100; ++sequence)
            processor.messageReceived(header(0x0106, sequence) + QByteArray(8, '\x01'), kSender,
                                      kSenderPort);
    }

    // One receiver keeps the message past the emission; when it lets go the
    // message is gone.
    void oneReceiverHoldsAndReleases()
    {
        VyrexMessageProcessor processor;
        QSharedPointer<const VyrexGetReply> kept;
        connect(&processor, &VyrexMessageProcessor::signalKGetReply, this,
                [&](const QSharedPointer<const VyrexGetReply> &m, const QString &, quint16) { kept = m; });
        processor.messageReceived(header(0x0106, 5) + QByteArray(8, '\x02'), kSender, kSenderPort);
        QVERIFY(kept);
        // The weak pointer is taken after the emission returned; once the only strong copy is
        // reset it turns null, so the processor keeps no reference of its own.
        const QWeakPointer<const VyrexGetReply> weak = kept;
        QCOMPARE(kept->getSequenceNumber(), quint32(5));
        kept.reset();
        QVERIFY(weak.isNull());
    }

    // Several slots, one of them connected twice, all see the same intact
    // message; it lives until the last has run, then it is released.
    void severalReceiversShareOneMessage()
    {
        VyrexMessageProcessor processor;
        QList<const VyrexRdmSetReply *> seen;
        QWeakPointer<const VyrexRdmSetReply> weak;
        const auto record = [&](const QSharedPointer<const VyrexRdmSetReply> &m, const QString &,
                                quint16) {
            seen << m.data();
            weak = m;
            QCOMPARE(m->getSequenceNumber(), quint32(42));
        };
        // The same lambda connected three times makes three separate connections, so it runs three
        // times per emission.
        connect(&processor, &VyrexMessageProcessor::signalKRdmSetReply, this, record);
        connect(&processor, &VyrexMessageProcessor::signalKRdmSetReply, this, record);
        connect(&processor, &VyrexMessageProcessor::signalKRdmSetReply, this, record);

        // Version 3 and no body: the header alone is enough to produce an RDM set reply.
        processor.messageReceived(header(0x0306, 42, 3), kSender, kSenderPort);

        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen.at(1), seen.at(0));
        QCOMPARE(seen.at(2), seen.at(0));
        // By the time messageReceived returns, the last strong reference is gone.
        QVERIFY(weak.isNull());
    }

    // A receiver in another thread gets the message by queued delivery after
    // the processor and the datagram are gone; the message is released after
    // the receiver has run.
    void queuedReceiverInAnotherThread()
    {
        QThread worker;
        QueuedReceiver receiver;
        receiver.moveToThread(&worker);
        worker.start();

        const QByteArray datagram = header(0x0106, 9) + QByteArray::fromHex("12 00 00 00 05 00 00 00");
        {
            // The processor is destroyed at the end of this block, possibly before the worker runs
            // the slot, so the queued call must hold its own reference to the message.
            auto processor = std::make_unique<VyrexMessageProcessor>();
            connect(processor.get(), &VyrexMessageProcessor::signalKGetReply, &receiver,
                    &QueuedReceiver::onGetReply);
            processor->messageReceived(datagram, kSender, kSenderPort);
        }
        // QTRY_COMPARE processes events and retries until the worker's slot has stored the
        // sequence, or it times out.
        QTRY_COMPARE(receiver.sequence, quint32(9));
        worker.quit();
        // The worker is joined before its remaining fields are read from this thread.
        QVERIFY(worker.wait(5000));
        QCOMPARE(receiver.raw, datagram);
        QVERIFY(receiver.thread != QThread::currentThreadId());
        // After delivery nothing holds the message, so the weak reference is null.
        QVERIFY(receiver.lastMessage.isNull());
    }

    void twoProcessorsMakeTwoMessages()
    {
        VyrexMessageProcessor first;
        VyrexMessageProcessor second;
        QSharedPointer<const VyrexAck> fromFirst;
        QSharedPointer<const VyrexAck> fromSecond;
        connect(&first, &VyrexMessageProcessor::signalAck, this,
                [&](const QSharedPointer<const VyrexAck> &m, const QString &, quint16) { fromFirst = m; });
        connect(&second, &VyrexMessageProcessor::signalAck, this,
                [&](const QSharedPointer<const VyrexAck> &m, const QString &, quint16) { fromSecond = m; });
        const QByteArray ack = header(0x0102, 3) + QByteArray::fromHex("01 00 00 00");
        first.messageReceived(ack, kSender, kSenderPort);
        second.messageReceived(ack, kSender, kSenderPort);
        QVERIFY(fromFirst);
        QVERIFY(fromSecond);
        // Each processor parses its own copy: two distinct objects with the same sequence.
        QVERIFY(fromFirst.data() != fromSecond.data());
        QCOMPARE(fromFirst->getSequenceNumber(), fromSecond->getSequenceNumber());
    }
};

// Unlike QTEST_APPLESS_MAIN this creates an application object, which the queued delivery and
// QTRY_COMPARE here rely on.
QTEST_GUILESS_MAIN(TestVyrexMessageProcessor)
#include "tst_vyrexmessageprocessor.moc"

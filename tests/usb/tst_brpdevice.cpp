// The Brivo player over a pseudo-terminal: tests/peers/brivopeer.py plays
// the player and checks every frame it receives; its path goes into the
// injected port list. Also the frame checksum and jsonValue as tables.
#include "brpdevice.h"
#include "brpengine.h"
#include "brpframe.h"
#include "usbconstants.h"
#include "usbsleeper.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

class Peer
{
public:
    explicit Peer(const QStringList &arguments = {})
    {
        // SOLVANE_PYTHON and BRIVOPEER come from the build. If the process does not start within 5
        // s, path stays empty.
        m_process.start(QStringLiteral(SOLVANE_PYTHON), QStringList{QStringLiteral(BRIVOPEER)} + arguments);
        if (m_process.waitForStarted(5000))
            path = nextLine(5000);
    }
    // Closing the peer's stdin lets it exit on its own. It is killed only if it has not finished
    // within 3 s.
    ~Peer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(1000);
        }
    }

    // Polls in 50 ms steps until a whole line is ready or timeoutMs has passed, then takes
    // whatever readLine gives, which is empty when nothing came. The pseudo-terminal path line is
    // returned but not stored, so it never shows up in requests() or errors().
    QString nextLine(int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_process.canReadLine() && clock.elapsed() < timeoutMs)
            m_process.waitForReadyRead(50);
        const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
        if (!line.startsWith(QLatin1String("/dev/")) && !line.isEmpty())
            m_lines.append(line);
        return line;
    }

    // The peer echoes "OK <command>" once it has applied a command; for example, control("split
    // on") waits for "OK split on". After 5 s it returns without any report, and the test then
    // sees only whether the effect took place.
    void control(const QString &line)
    {
        m_process.write((line + QLatin1Char('\n')).toUtf8());
        QElapsedTimer clock;
        clock.start();
        while (!m_lines.contains(QStringLiteral("OK ") + line) && clock.elapsed() < 5000)
            nextLine(100);
    }

    // Every line so far; gathers what the peer wrote until it falls quiet.
    QStringList lines()
    {
        // The outer loop goes on while more data arrives within 100 ms. nextLine(0) only reads
        // lines that are already complete.
        while (m_process.waitForReadyRead(100) || m_process.canReadLine()) {
            while (m_process.canReadLine())
                nextLine(0);
        }
        return m_lines;
    }

    QStringList requests()
    {
        // One "REQUEST …" line per request the peer received, in order, so the size difference
        // across a call counts how many attempts the device made.
        return lines().filter(QRegularExpression(QStringLiteral("^REQUEST ")));
    }

    QStringList errors()
    {
        return lines().filter(QRegularExpression(QStringLiteral("^ERROR ")));
    }

    QString path;

private:
    QProcess m_process;
    QStringList m_lines;
};

// Ends with a space: tests append the JSON body after it.
const QString kPlayback = QStringLiteral("REQUEST POST /v1/playback.json ");

} // namespace

class TestBrpDevice : public QObject
{
    Q_OBJECT

private:
    static void usePorts(const QString &path)
    {
        // Of the four records, only the given path with vendor 0x0471 and product 0x2124 is listed
        // by listPorts. A record with another product id, another vendor, or an empty path is
        // dropped.
        BrpEngine::setPortSource([path] {
            return QList<BrpPortRecord>{{QStringLiteral("/dev/ttyUSB9"), 0x0471, 0x2125},
                                        {path, 0x0471, 0x2124},
                                        {QStringLiteral("/dev/ttyUSB8"), 0x0403, 0x2124},
                                        {QString(), 0x0471, 0x2124}};
        });
    }

private Q_SLOTS:
    // A no-op sleeper makes retries and spacing waits take no time. realSpacing puts real sleeping
    // back only while it measures.
    void initTestCase() { UsbSleeper::setSleeper([](int) {}); }
    void cleanupTestCase()
    {
        // Both static hooks are reset so they do not leak into anything run later in the process.
        UsbSleeper::setSleeper({});
        BrpEngine::setPortSource({});
    }

    void frameChecksum()
    {
        const QByteArray frame = BrpFrame::build(0, "AB");
        // Fields are 16-bit little-endian. The length 0x000a is the two body bytes plus the 8-byte
        // header.
        QCOMPARE(frame, QByteArray::fromHex(
            "00 00"     // kind
            "50 00"     // request marker
            "0a 00"     // length: body + 8
            "64 bd"     // checksum
            "41 42"));  // body
        QVERIFY(BrpFrame::checksumMatches(frame));
        QByteArray odd = BrpFrame::build(3, "ABC");
        QVERIFY(BrpFrame::checksumMatches(odd));
        // The header takes bytes 0 to 7, so index 9 is the second body byte. Changing it must
        // break the checksum, and the odd-length body shows that a trailing single byte is covered
        // too.
        odd[9] = 'X';
        QVERIFY(!BrpFrame::checksumMatches(odd));
        // Five bytes are shorter than the 8-byte header, which fails the check.
        QVERIFY(!BrpFrame::checksumMatches("short"));
    }

    void jsonValue_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("value");
        // jsonValue scans rather than parses: leading junk and a missing brace are tolerated. An
        // unterminated string yields the rest ("xy"), a bare number runs to the end of the data
        // ("12"), and a missing key or colon gives an empty string.
        QTest::newRow("number then member") << "a" << QByteArray("{\"a\":5,\"b\":6}") << "5";
        QTest::newRow("number last") << "a" << QByteArray("{\"b\":6,\"a\":5}") << "5";
        QTest::newRow("text") << "serial_number" << QByteArray("x{\"serial_number\":\"00ABCDEF\"}") << "00ABCDEF";
        QTest::newRow("missing key") << "nothing" << QByteArray("{\"a\":5}") << "";
        QTest::newRow("no colon") << "a" << QByteArray("{\"a\"") << "";
        QTest::newRow("unterminated text") << "a" << QByteArray("{\"a\":\"xy") << "xy";
        QTest::newRow("no brace") << "a" << QByteArray("\"a\":12") << "12";
        QTest::newRow("empty reply") << "a" << QByteArray() << "";
    }
    void jsonValue()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, reply);
        QFETCH(QString, value);
        QCOMPARE(BrpFrame::jsonValue(key, reply), value);
    }

    void listsOnlyThePlayersIdentity()
    {
        usePorts(QStringLiteral("/dev/pts/77"));
        // Only the record that passes the identity check is returned.
        QCOMPARE(BrpEngine::instance()->listPorts(), QStringList{QStringLiteral("/dev/pts/77")});
    }

    void opensInPassThroughAndReadsDescriptor()
    {
        Peer peer;
        QVERIFY(peer.path.startsWith("/dev/"));
        usePorts(peer.path);
        const QStringList ports = BrpEngine::instance()->listPorts();
        QCOMPARE(ports.size(), 1);
        BrpDevice device(ports.first());
        QVERIFY(device.isOpen());
        QCOMPARE(device.isPlayingShow(), false);
        // The serial is read both as the text "00ABCDEF" and as its hex value 0x00ABCDEF.
        QCOMPARE(device.serialNumber(), quint64(0x00ABCDEF));
        QCOMPARE(device.serialText(), QStringLiteral("00ABCDEF"));
        QCOMPARE(device.productString(), QStringLiteral("Brivo Player"));
        QCOMPARE(device.productionDate(), QStringLiteral("2024-03-15"));
        QCOMPARE(device.firmwareVersionText(), QStringLiteral("3.12.0"));
        QCOMPARE(device.property("firmware_version").toString(), QStringLiteral("3.12.0"));
        // Opening sends the pass-through playback POST first and the descriptor GET second.
        QCOMPARE(peer.requests(), (QStringList{kPlayback + "{\"output_stream\":\"passthrough\"}",
                                               "REQUEST GET /v1/descriptor.json"}));
        QCOMPARE(peer.errors(), QStringList());
    }

    void firmwareWithOnePart()
    {
        // The peer reports a firmware version of one part, "V3", and the numeric version comes out
        // as 0.
        Peer peer({"--firmware", "V3"});
        BrpDevice device(peer.path);
        QVERIFY(device.isOpen());
        QCOMPARE(device.firmwareVersion(), quint64(0));
    }

    void longRequestIsNotSent()
    {
        Peer peer;
        BrpDevice device(peer.path);
        const int before = int(peer.requests().size());
        const QString head = QStringLiteral("GET /x HTTP/1.1\r\n\r\n");
        // The head is 19 characters, so 1006 'x' give 1025 characters, which is refused without
        // anything being sent. 1024 characters, one fewer, are sent and answered.
        QVERIFY(device.transact(head + QString(1025 - head.size(), 'x')).isEmpty());
        QCOMPARE(peer.requests().size(), before);
        QVERIFY(!device.transact(head + QString(1024 - head.size(), 'x')).isEmpty());
        QCOMPARE(peer.requests().size(), before + 1);
    }

    void badAcknowledgementRetries_data()
    {
        QTest::addColumn<int>("badAcks");
        QTest::addColumn<bool>("answered");
        // The device tries four times. Three bad acknowledgements leave the fourth attempt to
        // succeed; four give an empty reply. Both cases show four requests at the peer.
        QTest::newRow("3 bad, 4th answers") << 3 << true;
        QTest::newRow("4 bad: empty reply") << 4 << false;
    }
    void badAcknowledgementRetries()
    {
        QFETCH(int, badAcks);
        QFETCH(bool, answered);
        Peer peer;
        BrpDevice device(peer.path);
        const int before = int(peer.requests().size());
        peer.control(QStringLiteral("badacks %1").arg(badAcks));
        const QByteArray reply = device.transact(BrpDevice::descriptorRequest());
        QCOMPARE(!reply.isEmpty(), answered);
        QCOMPARE(int(peer.requests().size()) - before, 4);
        QCOMPARE(peer.errors(), QStringList());
    }

    void repliesInTwoFramesAreJoined()
    {
        Peer peer;
        BrpDevice device(peer.path);
        const QByteArray whole = device.transact(BrpDevice::descriptorRequest());
        // The peer now splits each reply over two frames; transact must join them into the same
        // bytes as the unsplit reply.
        peer.control(QStringLiteral("split on"));
        const QByteArray joined = device.transact(BrpDevice::descriptorRequest());
        QVERIFY(whole.contains("\"serial_number\":\"00ABCDEF\""));
        QCOMPARE(joined, whole);
    }

    void damagedReplyIsRetried()
    {
        Peer peer;
        BrpDevice device(peer.path);
        const int before = int(peer.requests().size());
        // A single damaged checksum costs exactly one resend, so two requests.
        peer.control(QStringLiteral("badchecksum 1"));
        QVERIFY(device.transact(BrpDevice::descriptorRequest()).contains("00ABCDEF"));
        QCOMPARE(int(peer.requests().size()) - before, 2);
    }

    // A reply of more frames or bytes than one reply may have is abandoned
    // at the bound, with its debug line, and the request made again; the
    // peer then answers normally. Five frames of 60000 bytes pass the byte
    // bound on the fifth; 70 frames of 16 bytes pass the frame bound.
    void overLongReplyIsBounded_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("line");
        QTest::newRow("frames") << 70 << 16 << QStringLiteral("BrpDevice: reply of more than %1 frames").arg(UsbConstants::kBrpMaxReplyFrames);
        QTest::newRow("bytes") << 5 << 60000 << QStringLiteral("BrpDevice: reply longer than %1 bytes").arg(UsbConstants::kBrpMaxReplyBytes);
    }
    void overLongReplyIsBounded()
    {
        QFETCH(int, frames);
        QFETCH(int, size);
        QFETCH(QString, line);
        Peer peer;
        BrpDevice device(peer.path);
        const QByteArray whole = device.transact(BrpDevice::descriptorRequest());
        QVERIFY(whole.contains("\"serial_number\":\"00ABCDEF\""));
        const int before = int(peer.requests().size());
        peer.control(QStringLiteral("longreply %1 %2").arg(frames).arg(size));
        // ignoreMessage also makes the test fail if this debug line is never printed.
        QTest::ignoreMessage(QtDebugMsg, qPrintable(line));
        // The bounded reply is dropped and the request made again, and the normal reply that
        // follows is returned.
        QCOMPARE(device.transact(BrpDevice::descriptorRequest()), whole);
        QVERIFY(int(peer.requests().size()) - before >= 2);
        QCOMPARE(peer.errors(), QStringList());
    }

    void silencesGiveEmptyReply()
    {
        Peer peer;
        BrpDevice device(peer.path);
        const int before = int(peer.requests().size());
        peer.control(QStringLiteral("silent on"));
        // A silent peer gets four attempts and then an empty reply. readPlayback is then invalid
        // and no show is considered playing.
        QVERIFY(device.transact(BrpDevice::playbackReadRequest()).isEmpty());
        QCOMPARE(int(peer.requests().size()) - before, 4);
        QVERIFY(!device.readPlayback().isValid());
        QCOMPARE(device.isPlayingShow(), false);
        peer.control(QStringLiteral("silent off"));
    }

    void passThroughAndShows()
    {
        Peer peer;
        BrpDevice device(peer.path);
        const uchar data[3] = {1, 2, 0xFF};
        QVERIFY(device.sendBufferByPortIndex(0, 0x8B, data, 3));
        // The pass-through body is the command byte followed by the data bytes, in hex.
        QCOMPARE(peer.requests().last(), QStringLiteral("REQUEST POST /v1/passthrough.bin 8b0102ff"));
        const int before = int(peer.requests().size());
        QByteArray big(513, '\x01');
        // 513 bytes, a negative port index and sendPortData are all refused without a request, as
        // the unchanged count below shows.
        QCOMPARE(device.sendBufferByPortIndex(0, 0, reinterpret_cast<const uchar *>(big.constData()), 513), false);
        QCOMPARE(device.sendBufferByPortIndex(-1, 0, data, 3), false);
        QCOMPARE(device.sendPortData(0, data, 3), false);
        QCOMPARE(peer.requests().size(), before);

        QVERIFY(USBDevice::writeNamedProperty(&device, "Active Show", "Rainbow Wash"));
        QCOMPARE(peer.requests().last(), kPlayback + "{\"output_stream\":\"active_effect\",\"active_effect\":\"chasing_rainbow\"}");
        // While a show plays, pass-through sends are refused, and an unknown show name sends
        // nothing.
        QCOMPARE(device.isPlayingShow(), true);
        const int afterShow = int(peer.requests().size());
        QCOMPARE(device.sendBufferByPortIndex(0, 0, data, 3), false);
        device.setActiveShowText("No Such Show");
        QCOMPARE(peer.requests().size(), afterShow);

        QCOMPARE(device.activeShowText(), QStringLiteral("Rainbow Wash"));
        // activeShowText asks the player with a GET of playback.json rather than answering from
        // what was written.
        QCOMPARE(peer.requests().last(), QStringLiteral("REQUEST GET /v1/playback.json"));
        QCOMPARE(peer.errors(), QStringList());
    }

    // A show the player does not take, or a player that does not answer,
    // is a failed write, never reported as done.
    void refusedShowWriteFails()
    {
        Peer peer;
        BrpDevice device(peer.path);
        QCOMPARE(USBDevice::writeNamedProperty(&device, "Active Show", "No Such Show"), false);
        peer.control(QStringLiteral("silent on"));
        QCOMPARE(USBDevice::writeNamedProperty(&device, "Active Show", "Color Wash"), false);
        peer.control(QStringLiteral("silent off"));
        // The same write succeeds once the peer answers again, so the earlier failure came from
        // the silence alone.
        QVERIFY(USBDevice::writeNamedProperty(&device, "Active Show", "Color Wash"));
        QCOMPARE(peer.errors(), QStringList());
    }

    void successReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("success");
        // Success needs "HTTP/1.1 " followed by exactly three digits starting with 2, then a space
        // or the end of the data. Four digits, digits run into text, a sign, or an extra blank are
        // refused.
        QTest::newRow("ok") << QByteArray("HTTP/1.1 200 OK\r\n\r\n{}") << true;
        QTest::newRow("no content") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << true;
        QTest::newRow("not found") << QByteArray("HTTP/1.1 404 Not Found\r\n\r\n") << false;
        QTest::newRow("server error") << QByteArray("HTTP/1.1 500 Error\r\n\r\n") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("short") << QByteArray("HTTP/1.1 2") << false;
        QTest::newRow("not HTTP") << QByteArray("{\"result\":\"ok\"}") << false;
        QTest::newRow("status only") << QByteArray("HTTP/1.1 200") << true;
        QTest::newRow("four digits") << QByteArray("HTTP/1.1 2000 OK\r\n\r\n") << false;
        QTest::newRow("digits and text") << QByteArray("HTTP/1.1 200OK\r\n\r\n") << false;
        QTest::newRow("signed") << QByteArray("HTTP/1.1 +20 OK\r\n\r\n") << false;
        QTest::newRow("blank") << QByteArray("HTTP/1.1  20 OK\r\n\r\n") << false;
    }
    void successReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, success);
        QCOMPARE(BrpFrame::isSuccessReply(reply), success);
    }

    void readPropertiesReportsFour()
    {
        Peer peer;
        BrpDevice device(peer.path);
        QSignalSpy spy(&device, &USBDevice::signalPropertyRead);
        device.readProperties();
        // Checked against the peer's default replies: four property reads are reported.
        QCOMPARE(spy.size(), 4);
    }

    void destructorReturnsToTheShowLastRead()
    {
        Peer peer;
        {
            BrpDevice device(peer.path);
            // The playback read records the current effect. Destroying the device posts that
            // effect back as the active effect.
            QVERIFY(device.readPlayback().isValid());
        }
        QCOMPARE(peer.requests().last(), kPlayback + "{\"output_stream\":\"active_effect\",\"active_effect\":\"color_wash\"}");
    }

    void portThatDoesNotOpen()
    {
        // ignoreMessage makes a missing debug line fail the test. A device that is not open
        // returns an empty reply and refuses sends.
        QTest::ignoreMessage(QtDebugMsg, "******* BrpDevice::connect(): failed to connect");
        BrpDevice device(QStringLiteral("/nonexistent/brivo"));
        QCOMPARE(device.isOpen(), false);
        QVERIFY(device.transact(BrpDevice::descriptorRequest()).isEmpty());
        const uchar data[1] = {0};
        QCOMPARE(device.sendBufferByPortIndex(0, 0, data, 1), false);
    }

    // Real spacing: the address programming's four 500 ms waits, each
    // message a pass-through request the peer sees.
    void realSpacing()
    {
        Peer peer;
        BrpDevice device(peer.path);
        // An empty sleeper restores real sleeping so the measured time covers the actual waits.
        // The no-op is put back before QVERIFY2, so a failure there cannot leave real sleeping on
        // for later tests.
        UsbSleeper::setSleeper({});
        QElapsedTimer clock;
        clock.start();
        QVERIFY(device.writeFixtureProperties(0x11223344, {{"Port", "0"}, {"DMX Address", "2"}}));
        const qint64 elapsed = clock.elapsed();
        UsbSleeper::setSleeper([](int) {});
        QVERIFY2(elapsed >= 2000, qPrintable(QString::number(elapsed)));
        const QStringList sent = peer.requests().filter("passthrough.bin");
        QCOMPARE(sent.size(), 4);
        // The first message is command 0x7a carrying the six bytes of kAddressModeUnlock, compared
        // in hex.
        QVERIFY(sent.at(0).endsWith(" 7a" + QByteArray(reinterpret_cast<const char *>(UsbConstants::kAddressModeUnlock.data()), 6).toHex()));
        // The third message is command 0x8b carrying registerMessage built for serial 0x11223344
        // with these arguments. The fourth is a pass-through that starts with command 0x82.
        QVERIFY(sent.at(2).endsWith(" 8b" + USBDevice::registerMessage(0x11223344, 0x41, 1).toHex()));
        QVERIFY(sent.at(3).startsWith("REQUEST POST /v1/passthrough.bin 82"));
    }
};

// No widgets are used here, so no GUI application is created.
QTEST_GUILESS_MAIN(TestBrpDevice)
#include "tst_brpdevice.moc"

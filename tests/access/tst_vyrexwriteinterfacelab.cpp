#include "devicedictionary.h"
#include "labpeer.h"
#include "networkmanager.h"
#include "propertymapper.h"
#include "vyrexreadinterface.h"
#include "vyrexsimpeer.h"
#include "vyrexwriteinterface.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <memory>

// The write interface end to end in the network lab: it writes to the
// simulated devices, which apply the writes to their state, and the read
// interface reads the new values back. The simulator's record shows what
// arrived and when.
class TestVyrexWriteInterfaceLab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void writeThenReadReturnsTheNewValue_data();
    void writeThenReadReturnsTheNewValue();
    void fixtureWriteArrivesInOrderWithItsPauses();
    void multiWriteOfDmxAddresses();
    void nameWriteShowsInDiscovery();
    void refusesReservedNewAddresses();
    void changesAddressThroughDiscovery();

private:
    static constexpr int kWaitMs = 5000;
    static constexpr auto kSupply = "00100001";
    static constexpr auto kFixture = "0A000001";
    static constexpr auto kSecondFixture = "0A000002";
    static constexpr auto kRdmFixture = "7A5140000001"; // above 2^32, as RDM UIDs are
    static constexpr auto kMac = "00:1a:2b:3c:4d:5e";
    // An address the system accepts as a new device address; only ever
    // carried in a request body inside the lab, never sent to.
    static constexpr auto kAcceptedNewAddress = "172.31.250.7";

    QJsonObject supply() const;
    bool startSimulator();
    QString readBack(const QString &serial, const QString &property);
    static std::function<bool(const QJsonObject &)> ofType(int type);

    QString m_peer;
    std::unique_ptr<DeviceDictionary> m_dictionary;
    std::unique_ptr<PropertyMapper> m_mapper;
    std::unique_ptr<VyrexReadInterface> m_reader;
    std::unique_ptr<VyrexWriteInterface> m_writer;
    std::unique_ptr<VyrexSimPeer> m_simulator;
};

void TestVyrexWriteInterfaceLab::initTestCase()
{
    Q_INIT_RESOURCE(writeinterface);
    QVERIFY2(Lab::missingLabReason().isEmpty(), qPrintable(Lab::missingLabReason()));
    m_peer = Lab::env(QStringLiteral("PEER1_ADDR"));
    QVERIFY(!m_peer.isEmpty());
    QCOMPARE(NetworkManager::instance()->getCurrentNetworkInterface(), Lab::env(QStringLiteral("PROG_ADDR")));
    m_dictionary = std::make_unique<DeviceDictionary>(QStringLiteral(":/writeinterfacetest/DeviceConfigFiles"));
    m_mapper = std::make_unique<PropertyMapper>(
        QStringLiteral(":/writeinterfacetest/PropertyMap/PropertyMap.json"),
        QStringLiteral(":/writeinterfacetest/PropertyMap/KRDMPropertyMap.json"));
}

void TestVyrexWriteInterfaceLab::init()
{
    m_reader = std::make_unique<VyrexReadInterface>(m_dictionary.get(), m_mapper.get(), NetworkManager::instance());
    m_writer = std::make_unique<VyrexWriteInterface>(m_reader.get(), m_dictionary.get(), m_mapper.get(),
                                                     NetworkManager::instance());
    m_simulator = std::make_unique<VyrexSimPeer>();
    QVERIFY(startSimulator());
}

void TestVyrexWriteInterfaceLab::cleanup()
{
    m_simulator.reset();
    m_writer.reset();
    m_reader.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A supply with two fixtures and an RDM fixture behind its port 1.
QJsonObject TestVyrexWriteInterfaceLab::supply() const
{
    const QJsonObject zeroBytes{{"64", 0}, {"65", 0}};
    const QJsonObject fixture{{"serial", kFixture}, {"eeprom", zeroBytes}};
    const QJsonObject secondFixture{{"serial", kSecondFixture}, {"eeprom", zeroBytes}};
    const QJsonObject rdmFixture{{"serial", kRdmFixture}, {"kind", "rdm"}, {"rdm", QJsonObject{{"0x8600", "00"}}}};
    return {{"serial", kSupply},
            {"address", m_peer},
            {"name", "Hall"},
            {"mac", kMac},
            {"universe", 3},
            {"properties", QJsonObject{{"304", 0}}},
            {"ports", QJsonArray{QJsonObject{{"number", 1},
                                             {"type", "DMX Out"},
                                             {"lights", QJsonArray{fixture, secondFixture, rdmFixture}}}}}};
}

bool TestVyrexWriteInterfaceLab::startSimulator()
{
    const QJsonObject configuration{{"supplies", QJsonArray{supply()}}};
    if (!m_simulator->start(Lab::env(QStringLiteral("PEER1_NS")), configuration)) {
        qWarning() << m_simulator->errorText();
        return false;
    }
    return true;
}

std::function<bool(const QJsonObject &)> TestVyrexWriteInterfaceLab::ofType(int type)
{
    return [type](const QJsonObject &r) { return r.value(QStringLiteral("type")).toInt() == type; };
}

// The value the read interface reports for one property, or "(failed)".
QString TestVyrexWriteInterfaceLab::readBack(const QString &serial, const QString &property)
{
    QSignalSpy replies(m_reader.get(), &VyrexReadInterface::signalReadReply);
    QSignalSpy failures(m_reader.get(), &VyrexReadInterface::signalReadFailed);
    const quint32 sequence = m_reader->readProperty(m_peer, serial, property);
    if (sequence == 0)
        return QStringLiteral("(not sent)");
    QDeadlineTimer deadline(kWaitMs);
    while (!deadline.hasExpired()) {
        for (const QList<QVariant> &reply : std::as_const(replies)) {
            if (reply.at(3).toString() == property)
                return reply.at(5).toString();
        }
        if (!failures.isEmpty())
            return QStringLiteral("(failed)");
        replies.wait(50);
    }
    return QStringLiteral("(no answer)");
}

void TestVyrexWriteInterfaceLab::writeThenReadReturnsTheNewValue_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("value");

    // Set of token 304; shown one-based.
    QTest::newRow("supply, Set") << kSupply << "DMX Address" << "1" << "12";
    // EEPROM bytes 64 (0x34) and 65 (0x12) inside advanced mode.
    QTest::newRow("fixture, EEPROM writes") << kFixture << "DMX Address" << "1" << "301";
    // RDM set of 0x8600; 255 on screen is the device's 100.
    QTest::newRow("RDM fixture, RDM set") << kRdmFixture << "Startup Channel 2" << "0" << "255";
}

void TestVyrexWriteInterfaceLab::writeThenReadReturnsTheNewValue()
{
    QFETCH(QString, serial);
    QFETCH(QString, property);
    QFETCH(QString, before);
    QFETCH(QString, value);
    m_reader->setTimeScale(0.2);
    m_writer->setTimeScale(0.2);
    QCOMPARE(readBack(serial, property), before);
    QVERIFY(m_writer->writeProperty(m_peer, serial, property, value));
    QCOMPARE(readBack(serial, property), value);
}

void TestVyrexWriteInterfaceLab::fixtureWriteArrivesInOrderWithItsPauses()
{
    QVERIFY(m_writer->writeProperty(m_peer, kFixture, QStringLiteral("DMX Address"), QStringLiteral("301")));
    QVERIFY(m_simulator->waitForRecords(ofType(0x0101), 8, kWaitMs));
    const QList<QJsonObject> records = m_simulator->records();
    QStringList commands;
    QList<double> times;
    QSet<qint64> sequences;
    for (const QJsonObject &r : records) {
        if (r.value(QStringLiteral("type")).toInt() != 0x0101)
            continue;
        const QByteArray datagram = QByteArray::fromHex(r.value(QStringLiteral("hex")).toString().toLatin1());
        // Body offset 8 of a command frame: its start code; an EEPROM write
        // carries its address at body offset 11 and its value at 19.
        const QByteArray body = datagram.mid(12);
        QString line = QString::number(quint8(body.at(8)), 16);
        if (quint8(body.at(8)) == 0x8B)
            line += QStringLiteral(" %1=%2").arg(quint8(body.at(12))).arg(quint8(body.at(19)), 2, 16, QLatin1Char('0'));
        commands << line;
        times << r.value(QStringLiteral("time")).toDouble();
        sequences.insert(r.value(QStringLiteral("sequence")).toInteger());
    }
    QCOMPARE(commands, (QStringList{"7a", "7a", "7a", "7a", "7a", "8b 64=2c", "8b 65=01", "82"}));
    QCOMPARE(sequences.size(), 1);
    // Each frame is followed by a pause of 50 ms on the sending side: a lower
    // bound only (arrival times may spread, never shrink by that much).
    for (int i = 1; i < times.size(); ++i)
        QVERIFY2(times.at(i) - times.at(i - 1) >= 0.030,
                 qPrintable(QStringLiteral("frames %1 and %2 only %3 s apart").arg(i - 1).arg(i).arg(times.at(i) - times.at(i - 1))));
}

void TestVyrexWriteInterfaceLab::multiWriteOfDmxAddresses()
{
    m_reader->setTimeScale(0.2);
    m_writer->setTimeScale(0.2);
    const QHash<QString, QString> addresses{{kFixture, QStringLiteral("17")}, {kSecondFixture, QStringLiteral("301")}};
    QCOMPARE(m_writer->writeDmxAddresses(m_peer, addresses), QStringLiteral("Completed"));
    QCOMPARE(readBack(kFixture, QStringLiteral("DMX Address")), QStringLiteral("17"));
    QCOMPARE(readBack(kSecondFixture, QStringLiteral("DMX Address")), QStringLiteral("301"));
    // One advanced-mode entry and one reset for the address.
    auto startCode = [](int code) {
        return [code](const QJsonObject &r) {
            const QByteArray d = QByteArray::fromHex(r.value(QStringLiteral("hex")).toString().toLatin1());
            return r.value(QStringLiteral("type")).toInt() == 0x0101 && d.size() > 20 && quint8(d.at(20)) == code;
        };
    };
    QCOMPARE(m_simulator->countRecords(startCode(0x7A)), 5);
    QCOMPARE(m_simulator->countRecords(startCode(0x8B)), 4);
    QCOMPARE(m_simulator->countRecords(startCode(0x82)), 1);
}

void TestVyrexWriteInterfaceLab::nameWriteShowsInDiscovery()
{
    m_reader->setTimeScale(0.2);
    QVERIFY(m_writer->setIdString(m_peer, QStringLiteral("Stage Left")) != 0);
    QVERIFY(m_writer->setUniverse(m_peer, QStringLiteral("42")) != 0);
    QVERIFY(m_simulator->waitForRecords(ofType(0x0005), 1, kWaitMs));
    QSignalSpy discovered(m_reader.get(), &VyrexReadInterface::signalDiscoverReply);
    const quint32 sequence = m_reader->discover(m_peer, true);
    QVERIFY(sequence != 0);
    QTRY_VERIFY_WITH_TIMEOUT(!discovered.isEmpty(), kWaitMs);
    QCOMPARE(discovered.first().at(5).toString(), QStringLiteral("42"));
    QCOMPARE(discovered.first().at(7).toString(), QStringLiteral("Stage Left"));
}

void TestVyrexWriteInterfaceLab::refusesReservedNewAddresses()
{
    m_reader->setTimeScale(0.2);
    // Direct requests: nothing is sent.
    QCOMPARE(m_writer->setIpAddress(m_peer, QStringLiteral("198.18.0.77"), kMac), 0u);
    QCOMPARE(m_writer->setIpAddress(m_peer, QStringLiteral("0.1.2.3"), kMac), 0u);
    // Through discovery: the discovery goes out and is answered, the SetIp
    // does not.
    const quint32 sequence = m_writer->requestIpAddressChange(m_peer, QStringLiteral("198.18.0.77"));
    QVERIFY(sequence != 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_writer->pendingIpChangeTable().isEmpty(), kWaitMs);
    QVERIFY(m_simulator->waitForRecords(ofType(0x0001), 1, kWaitMs));
    // A later request that is sent proves the earlier ones would have shown.
    QVERIFY(m_writer->setIdString(m_peer, QStringLiteral("marker")) != 0);
    QVERIFY(m_simulator->waitForRecords(ofType(0x0006), 1, kWaitMs));
    QCOMPARE(m_simulator->countRecords(ofType(0x0003)), 0);
}

void TestVyrexWriteInterfaceLab::changesAddressThroughDiscovery()
{
    m_reader->setTimeScale(0.2);
    // "IP Address" of a supply has no write address: the write runs the
    // change by discovery, whose reply brings the MAC address.
    QVERIFY(m_writer->writeProperty(m_peer, kSupply, QStringLiteral("IP Address"), kAcceptedNewAddress));
    QVERIFY(m_simulator->waitForRecords(ofType(0x0003), 1, kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(m_writer->pendingIpChangeTable().isEmpty(), kWaitMs);
    QJsonObject setIp;
    for (const QJsonObject &r : m_simulator->records()) {
        if (r.value(QStringLiteral("type")).toInt() == 0x0003)
            setIp = r;
    }
    const QByteArray body = QByteArray::fromHex(setIp.value(QStringLiteral("hex")).toString().toLatin1()).mid(12);
    QCOMPARE(body.size(), 16);
    QCOMPARE(body.mid(4, 6).toHex(':'), QByteArray(kMac)); // MAC from the discovery reply
    QCOMPARE(body.mid(10, 2).toHex(), QByteArray("0000")); // unused
    QCOMPARE(body.mid(12, 4).toHex('.'), QByteArray("ac.1f.fa.07")); // 172.31.250.7, network order
}

QTEST_MAIN(TestVyrexWriteInterfaceLab)
#include "tst_vyrexwriteinterfacelab.moc"

/*
 * Sends light data through VyrexLightDataInterface to a simulated supply and checks the exact
 * bytes that reached it. initTestCase builds the dictionary, property map and interface, then
 * starts a VyrexSimPeer with one supply at the peer address. Each test sends one frame, and
 * lastReceived or a record predicate pulls the matching datagram back out of the simulator's
 * record as hex. The four-byte sequence number is copied from the received frame because the test
 * cannot predict it; every other byte is compared in full.
 */
#include "devicedictionary.h"
#include "labpeer.h"
#include "networkmanager.h"
#include "propertymapper.h"
#include "vyrexlightdatainterface.h"
#include "vyrexsimpeer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <memory>

// Light data end to end in the network lab: the bytes the simulated supply
// received, compared with the frames written out from the wire tables.
class TestVyrexLightDataInterfaceLab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void dmxFrameOf512Channels();
    void portOutFrameOf512Bytes();
    void identifyOfAFixture();

private:
    // Upper bound for each wait on the simulator's record; if no frame arrives within it,
    // lastReceived returns an empty array.
    static constexpr int kWaitMs = 5000;
    QByteArray lastReceived(int type) const;

    QString m_peer;
    std::unique_ptr<DeviceDictionary> m_dictionary;
    std::unique_ptr<PropertyMapper> m_mapper;
    std::unique_ptr<VyrexLightDataInterface> m_light;
    std::unique_ptr<VyrexSimPeer> m_simulator;
};

namespace {

// Builds size bytes where byte i holds (i * 7) & 0xFF, so neighbouring slots differ and a shifted
// or truncated payload fails the compare; byte 37 holds 259 & 0xFF = 3.
QByteArray rampOf(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7) & 0xFF);
    return data;
}

// Four bytes of v, lowest first: le32(0x12345678) gives 78 56 34 12, and le32(0xFFFFFFFF) gives ff
// ff ff ff.
QByteArray le32(quint32 v)
{
    return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF) + char((v >> 16) & 0xFF) + char(v >> 24);
}

} // namespace

void TestVyrexLightDataInterfaceLab::initTestCase()
{
    // Registers the compiled-in resource so that the ":/writeinterfacetest" paths used below
    // resolve.
    Q_INIT_RESOURCE(writeinterface);
    // Stops the whole test case with the reason text when the environment lacks what these tests
    // need.
    QVERIFY2(Lab::missingLabReason().isEmpty(), qPrintable(Lab::missingLabReason()));
    m_peer = Lab::env(QStringLiteral("PEER1_ADDR"));
    m_dictionary = std::make_unique<DeviceDictionary>(QStringLiteral(":/writeinterfacetest/DeviceConfigFiles"));
    m_mapper = std::make_unique<PropertyMapper>(
        QStringLiteral(":/writeinterfacetest/PropertyMap/PropertyMap.json"),
        QStringLiteral(":/writeinterfacetest/PropertyMap/KRDMPropertyMap.json"));
    m_light = std::make_unique<VyrexLightDataInterface>(m_dictionary.get(), m_mapper.get(),
                                                        NetworkManager::instance());
    m_simulator = std::make_unique<VyrexSimPeer>();
    const QJsonObject supply{{"serial", "00100001"}, {"address", m_peer}};
    // A single supply at the peer address, so every frame the tests send lands in this one
    // simulator's record.
    QVERIFY2(m_simulator->start(Lab::env(QStringLiteral("PEER1_NS")), {{"supplies", QJsonArray{supply}}}),
             qPrintable(m_simulator->errorText()));
}

void TestVyrexLightDataInterfaceLab::cleanupTestCase()
{
    // Stops the simulator here; the interface, mapper and dictionary are released with the test
    // object.
    m_simulator.reset();
}

QByteArray TestVyrexLightDataInterfaceLab::lastReceived(int type) const
{
    // Matches on the record's numeric type field, and is used both for the wait and for the scan
    // below.
    auto ofType = [type](const QJsonObject &r) { return r.value(QStringLiteral("type")).toInt() == type; };
    // An empty result makes the caller's size compare fail with 0 instead of reading into a
    // missing frame.
    if (!m_simulator->waitForRecords(ofType, 1, kWaitMs))
        return QByteArray();
    QByteArray found;
    // found is overwritten on each match, so when several records share the type, the last one in
    // record order is returned.
    for (const QJsonObject &r : m_simulator->records()) {
        if (ofType(r))
            found = QByteArray::fromHex(r.value(QStringLiteral("hex")).toString().toLatin1());
    }
    return found;
}

void TestVyrexLightDataInterfaceLab::dmxFrameOf512Channels()
{
    const QByteArray channels = rampOf(512);
    QVERIFY(m_light->sendDmxFrame(m_peer, channels, 0, 0, 0, 0xFFFFFFFF));
    const QByteArray received = lastReceived(0x0101);
    // 12 header bytes, then 9 bytes of port, flags, timer, universe and start code, then 512
    // slots: 12 + 9 + 512 = 533.
    QCOMPARE(received.size(), 533);
    // received.mid(8, 4) copies bytes 8 to 11 from the frame itself, which takes the sequence
    // number out of the comparison.
    const QByteArray expected = QByteArray::fromHex("04 01 dc 4a"   // magic
                                                    "01 00"         // header version 1
                                                    "01 01")        // type 0x0101: DMX out
                                + received.mid(8, 4)                // sequence (any)
                                + QByteArray::fromHex("00"          // port
                                                      "00"          // flags
                                                      "00 00"       // timer
                                                      "ff ff ff ff" // universe: all ones
                                                      "00")         // DMX start code
                                + channels;                         // 512 slot values
    // Comparing spaced hex strings makes a mismatch readable byte by byte in the failure output.
    QCOMPARE(received.toHex(' '), expected.toHex(' '));
}

void TestVyrexLightDataInterfaceLab::portOutFrameOf512Bytes()
{
    const QByteArray data = rampOf(512);
    QVERIFY(m_light->sendPortOutFrame(m_peer, 3, data, 0x1F, 1, true, 1));
    const QByteArray received = lastReceived(0x0108);
    // 12 header bytes plus 4 universe, 1 port, 1 pad, 2 flags, 2 length and 2 start-code bytes
    // come to 24, then 512 data bytes: 24 + 512 = 536.
    QCOMPARE(received.size(), 536);
    const QByteArray expected = QByteArray::fromHex("04 01 dc 4a"   // magic
                                                    "01 00"         // header version 1
                                                    "08 01")        // type 0x0108: port out
                                + received.mid(8, 4)                // sequence (any)
                                + le32(0xFFFFFFFF)                  // universe: every universe of the port
                                + QByteArray::fromHex("03"          // port
                                                      "00"          // pad
                                                      "f6 00"       // flags: 0x1F -> F, bit 2, bit 1
                                                      "00 02"       // length 512
                                                      "f0 ff")      // alternate start code 0xFFF0
                                + data;
    QCOMPARE(received.toHex(' '), expected.toHex(' '));
}

void TestVyrexLightDataInterfaceLab::identifyOfAFixture()
{
    QVERIFY(m_light->setIdentify(m_peer, QStringLiteral("0AA1B2C3"), true, false));
    auto highlight = [](const QJsonObject &r) {
        const QString hex = r.value(QStringLiteral("hex")).toString();
        // Hex characters 40 and 41 are byte 20, which comes after the 12-byte header, 4 bytes of
        // temp IP and 4 of universe; that is the start-code byte, and records with de there are
        // selected.
        return r.value(QStringLiteral("type")).toInt() == 0x0101 && hex.mid(40, 2) == QLatin1String("de");
    };
    QVERIFY(m_simulator->waitForRecords(highlight, 1, kWaitMs));
    // Every matching record is checked, so a second highlight frame with a different body would
    // fail as well.
    for (const QJsonObject &r : m_simulator->records()) {
        if (!highlight(r))
            continue;
        // mid(12) drops the header, including its varying sequence number, so only the body is
        // compared.
        const QByteArray body = QByteArray::fromHex(r.value(QStringLiteral("hex")).toString().toLatin1()).mid(12);
        QCOMPARE(body.toHex(' '), QByteArray("00 00 00 00"    // temp IP
                                             " ff ff ff ff"   // universe
                                             " de"            // start code: highlight
                                             " 0a a1 b2 c3"   // fixture serial, big-endian
                                             " ff ff ff ff"   // mask
                                             " 00 ff"         // on
                                             " 00 00 00 00"));
    }
}

QTEST_MAIN(TestVyrexLightDataInterfaceLab)
#include "tst_vyrexlightdatainterfacelab.moc"

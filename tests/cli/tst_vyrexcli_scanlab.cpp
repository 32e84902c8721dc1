#include "vyrexclirunner.h"

#include "labpeer.h"

#include <QtTest>

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

// VyrexCli's scan command end to end, as a user runs it: the program in the
// lab's program namespace; the simulated supply (tests/peers/vyrexsim.py) and
// the simulated building-control device (tests/peers/corvopeer.py) in the
// peer namespace on two addresses. Each check reads what the program printed
// and its exit code.
class TestVyrexCliScanLab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void scanPrintsLightsSuppliesThenDrivers_data();
    void scanPrintsLightsSuppliesThenDrivers();
    void serialFilterKeepsOnlyThatDevice();
    void silentLastDriverSerialStillReadsDrivers();

private:
    QStringList scanArguments(const QString &command) const;
    bool startCorvoPeer(const QStringList &extraArguments);
    void stopCorvoPeer();
    QProcessEnvironment environment() const;

    QTemporaryDir m_dir;
    LabSimulator m_simulator;
    LabSimulator m_corvoPeer;
    QString m_programAddress;
    QString m_supplyAddress;
    QString m_corvoAddress;
};

namespace {

// Discovery listens 6 s, the Corvo phases 2 s each; a loaded machine gets
// plenty more.
constexpr int kScanRunMs = 120000;
const QString kSupplySerial = QStringLiteral("120001");
const QString kFixture1 = QStringLiteral("E0001");
const QString kFixture2 = QStringLiteral("E0002");
const QString kDaliDevice = QStringLiteral("20240001");
const QString kDriver12 = QStringLiteral("3712");
const QString kDriver70 = QStringLiteral("12345678");
const QStringList kDrivers{QStringLiteral("--box"), QStringLiteral("3"),
                           QStringLiteral("--driver"), QStringLiteral("12:7:ones:5"),
                           QStringLiteral("--driver"), QStringLiteral("70:9:12345678:0")};

// One NVU supply with two EEPROM fixtures on a DMX port. The supply answers
// its "address" properties (DMX address 304, base light number 305): a scan
// that cannot read a property of a device it records exits 2.
QByteArray simulatorConfig(const QString &supplyAddress)
{
    return QStringLiteral(R"({"supplies": [
 {"serial": "00120001", "address": "%1", "type": "NVU", "name": "Hall, east",
  "mac": "00:1A:2B:3C:4D:5E", "version_text": "Maker One : Node16 : 3.2 : 7",
  "discovery_reply": 1, "protocol_version": 2, "universe": 7,
  "properties": {"295": 1, "304": 0, "305": 1},
  "ports": [
    {"number": 1, "type": "DMX Out", "lights": [
       {"serial": "000E0001", "kind": "serial", "eeprom": {"64": 12, "65": 0}},
       {"serial": "000E0002", "kind": "serial", "eeprom": {"64": 20, "65": 0}}]}
  ]}
]})")
        .arg(supplyAddress)
        .toUtf8();
}

QStringList serialsOf(const QList<QJsonObject> &records)
{
    QStringList serials;
    for (const QJsonObject &record : records)
        serials << record.value(QStringLiteral("serial")).toString();
    return serials;
}

QJsonObject recordOf(const QList<QJsonObject> &records, const QString &serial)
{
    for (const QJsonObject &record : records) {
        if (record.value(QStringLiteral("serial")).toString() == serial)
            return record;
    }
    return {};
}

} // namespace

void TestVyrexCliScanLab::initTestCase()
{
    const QString missing = Lab::missingLabReason();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY(m_dir.isValid());
    m_programAddress = Lab::env(QStringLiteral("PROG_ADDR"));
    const QStringList peerAddresses = Lab::env(QStringLiteral("PEER1_ADDRS")).split(QLatin1Char(' '));
    QVERIFY2(peerAddresses.size() >= 2, "the lab gives the peer two addresses");
    m_supplyAddress = peerAddresses.at(0);
    m_corvoAddress = peerAddresses.at(1);

    const QString configPath = m_dir.filePath(QStringLiteral("devices.json"));
    QFile config(configPath);
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(simulatorConfig(m_supplyAddress));
    config.close();
    QVERIFY2(m_simulator.start(QStringLiteral(VYREXSIM_SCRIPT), Lab::env(QStringLiteral("PEER1_NS")), configPath),
             qPrintable(m_simulator.errorText()));
    QVERIFY(startCorvoPeer({}));
}

void TestVyrexCliScanLab::cleanupTestCase()
{
    stopCorvoPeer();
    m_simulator.stop();
}

bool TestVyrexCliScanLab::startCorvoPeer(const QStringList &extraArguments)
{
    return m_corvoPeer.start(QStringLiteral(CORVO_PEER_SCRIPT), Lab::env(QStringLiteral("PEER1_NS")), QString(),
                             QStringList{QStringLiteral("--address"), m_corvoAddress} + kDrivers + extraArguments);
}

void TestVyrexCliScanLab::stopCorvoPeer()
{
    m_corvoPeer.stop();
}

QProcessEnvironment TestVyrexCliScanLab::environment() const
{
    // A configuration folder of its own, so that no user file is read.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    return env;
}

// Only the address category: the scan stays short.
QStringList TestVyrexCliScanLab::scanArguments(const QString &command) const
{
    return {command, QStringLiteral("--nic"), m_programAddress, QStringLiteral("--category"),
            QStringLiteral("address")};
}

void TestVyrexCliScanLab::scanPrintsLightsSuppliesThenDrivers_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("scan") << "scan";
    QTest::newRow("read-supplies") << "read-supplies";
    QTest::newRow("read-fixtures") << "read-fixtures";
}

// Lights as each is read, the supply when the scan completes, then the
// building-control device and its drivers (in serial order) with their
// status fields.
void TestVyrexCliScanLab::scanPrintsLightsSuppliesThenDrivers()
{
    QFETCH(QString, command);
    const VyrexCliRun run = runVyrexCli(scanArguments(command), kScanRunMs, environment());
    QVERIFY(run.finished);
    COMPARE_EXIT_CODE(run, 0);
    bool ok = false;
    const QList<QJsonObject> records = run.records(&ok);
    QVERIFY2(ok, qPrintable(run.out));

    const QStringList serials = serialsOf(records);
    QCOMPARE(serials.mid(2), (QStringList{kSupplySerial, kDriver70, kDaliDevice, kDriver12}));
    QCOMPARE(QSet<QString>(serials.begin(), serials.begin() + 2), (QSet<QString>{kFixture1, kFixture2}));

    const QJsonObject fixture1 = recordOf(records, kFixture1);
    QCOMPARE(fixture1.value("type").toString(), QStringLiteral("fixture"));
    QCOMPARE(fixture1.value("address").toString(), m_supplyAddress);
    QCOMPARE(propertyValue(fixture1, QStringLiteral("DMX Address")), QStringLiteral("12"));
    QCOMPARE(propertyValue(recordOf(records, kFixture2), QStringLiteral("DMX Address")), QStringLiteral("20"));

    const QJsonObject supply = recordOf(records, kSupplySerial);
    QCOMPARE(supply.value("type").toString(), QStringLiteral("supply"));
    QCOMPARE(supply.value("name").toString(), QStringLiteral("Hall, east"));
    QCOMPARE(supply.value("address").toString(), m_supplyAddress);

    const QJsonObject dali = recordOf(records, kDaliDevice);
    QCOMPARE(dali.value("type").toString(), QStringLiteral("supply"));
    QCOMPARE(dali.value("address").toString(), m_corvoAddress);
    QCOMPARE(propertyValue(dali, QStringLiteral("type")), QStringLiteral("DALI"));
    QCOMPARE(propertyValue(dali, QStringLiteral("Box Number")), QStringLiteral("3"));

    const QJsonObject driver12 = recordOf(records, kDriver12);
    QCOMPARE(driver12.value("type").toString(), QStringLiteral("fixture"));
    QCOMPARE(driver12.value("name").toString(), QStringLiteral("DALI Ballast 12"));
    QCOMPARE(propertyValue(driver12, QStringLiteral("Ballast Status")), QStringLiteral("BAD"));
    QCOMPARE(propertyValue(driver12, QStringLiteral("Lamp Status")), QStringLiteral("ON"));
    const QJsonObject driver70 = recordOf(records, kDriver70);
    QCOMPARE(propertyValue(driver70, QStringLiteral("Ballast Status")), QStringLiteral("OK"));
    const QJsonArray statusProperties = driver70.value("properties").toArray();
    QVERIFY(!statusProperties.isEmpty());
    QCOMPARE(statusProperties.at(0).toObject().value("access").toInt(), 444);
    QCOMPARE(statusProperties.at(0).toObject().value("category").toString(), QStringLiteral("information"));
}

// A typed serial with leading zeros names the device that answers without
// them; the filter applies to the building-control records too.
void TestVyrexCliScanLab::serialFilterKeepsOnlyThatDevice()
{
    for (const QString &serial : {QStringLiteral("000E0002"), kDriver12}) {
        const VyrexCliRun run = runVyrexCli(scanArguments(QStringLiteral("scan")) + QStringList{"-s", serial},
                                            kScanRunMs, environment());
        QVERIFY(run.finished);
        COMPARE_EXIT_CODE(run, 0);
        const QList<QJsonObject> records = run.records();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.at(0).value("serial").toString().toULongLong(nullptr, 16),
                 serial.toULongLong(nullptr, 16));
    }
}

// The last driver never answers its serial read: after its time-out every
// driver's status is still read and printed.
void TestVyrexCliScanLab::silentLastDriverSerialStillReadsDrivers()
{
    stopCorvoPeer();
    QVERIFY(startCorvoPeer({QStringLiteral("--silent-serial"), QStringLiteral("70")}));
    const VyrexCliRun run = runVyrexCli(scanArguments(QStringLiteral("scan")), kScanRunMs, environment());
    stopCorvoPeer();
    QVERIFY(startCorvoPeer({}));

    QVERIFY(run.finished);
    COMPARE_EXIT_CODE(run, 0);
    const QList<QJsonObject> records = run.records();
    const QJsonObject driver12 = recordOf(records, kDriver12);
    QCOMPARE(driver12.value("name").toString(), QStringLiteral("DALI Ballast 12"));
    QCOMPARE(propertyValue(driver12, QStringLiteral("Ballast Status")), QStringLiteral("BAD"));
    QVERIFY(recordOf(records, kDaliDevice).contains("serial"));
}

QTEST_GUILESS_MAIN(TestVyrexCliScanLab)
#include "tst_vyrexcli_scanlab.moc"

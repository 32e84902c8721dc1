#include "vyrexclirunner.h"

#include "labpeer.h"

#include <QtTest>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

// One-device scans (`scan -i <supply> -s <serial>`) end to end against the
// simulated supply, its EEPROM fixture and its RDM fixture: whatever form the
// serial is typed in (leading zeros or not, any letter case, the colon of the
// 48-bit form), the same device is read and the same records are printed.
class TestVyrexCliOneDeviceScanLab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void sameRecordsWhateverTheSerialForm_data();
    void sameRecordsWhateverTheSerialForm();
    void unreadablePropertiesEndTheScanAsFailed();

private:
    VyrexCliRun scan(const QString &serial, const QString &category) const;
    QProcessEnvironment environment() const;

    QTemporaryDir m_dir;
    LabSimulator m_simulator;
    QString m_programAddress;
    QString m_supplyAddress;
};

namespace {

// The ping, the property reads and the building-control phase (2 s + 2 s);
// a loaded machine gets plenty more.
constexpr int kScanRunMs = 120000;

// One NVU supply with one EEPROM fixture on a DMX port and one RDM fixture
// on an RDM port. Every property of the "address" category is answered (the
// supply's DMX address and base light number, the RDM fixture's DMX address,
// PID 0x00F0); the supply's "information" properties are not.
QByteArray simulatorConfig(const QString &supplyAddress)
{
    return QStringLiteral(R"({"supplies": [
 {"serial": "00120001", "address": "%1", "type": "NVU", "name": "Hall, east",
  "mac": "00:1A:2B:3C:4D:5E", "version_text": "Maker One : Node16 : 3.2 : 7",
  "discovery_reply": 1, "protocol_version": 2, "universe": 7,
  "properties": {"295": 1, "304": 41, "305": 1},
  "ports": [
    {"number": 1, "type": "DMX Out", "lights": [
       {"serial": "000E0001", "kind": "serial", "eeprom": {"64": 12, "65": 0}}]},
    {"number": 2, "type": "RDM", "lights": [
       {"serial": "7A5130000011", "kind": "rdm", "rdm": {"96": "01000000000000000000000000000000000000", "240": "0021", "835": "01", "1536": "00"}}]}
  ]}
]})")
        .arg(supplyAddress)
        .toUtf8();
}

QString compact(const QList<QJsonObject> &records)
{
    QJsonArray array;
    for (const QJsonObject &record : records)
        array.append(record);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace

void TestVyrexCliOneDeviceScanLab::initTestCase()
{
    const QString missing = Lab::missingLabReason();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY(m_dir.isValid());
    m_programAddress = Lab::env(QStringLiteral("PROG_ADDR"));
    m_supplyAddress = Lab::env(QStringLiteral("PEER1_ADDR"));
    const QString configPath = m_dir.filePath(QStringLiteral("devices.json"));
    QFile config(configPath);
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(simulatorConfig(m_supplyAddress));
    config.close();
    QVERIFY2(m_simulator.start(QStringLiteral(VYREXSIM_SCRIPT), Lab::env(QStringLiteral("PEER1_NS")), configPath),
             qPrintable(m_simulator.errorText()));
}

void TestVyrexCliOneDeviceScanLab::cleanupTestCase()
{
    m_simulator.stop();
}

QProcessEnvironment TestVyrexCliOneDeviceScanLab::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    return env;
}

VyrexCliRun TestVyrexCliOneDeviceScanLab::scan(const QString &serial, const QString &category) const
{
    return runVyrexCli(QStringList{"scan", "-i", m_supplyAddress, "-s", serial, "--category", category, "--nic",
                                   m_programAddress},
                       kScanRunMs, environment());
}

void TestVyrexCliOneDeviceScanLab::sameRecordsWhateverTheSerialForm_data()
{
    QTest::addColumn<QStringList>("forms");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("property"); // read and printed with this value
    QTest::addColumn<QString>("value");
    QTest::newRow("EEPROM fixture") << QStringList{"000E0001", "E0001", "e0001"} << "address" << "DMX Address"
                                    << "12";
    QTest::newRow("supply") << QStringList{"00120001", "120001", "0000000000120001"} << "address" << "DMX Address" << "42";
    QTest::newRow("RDM fixture, 48-bit serial")
        << QStringList{"7A5130000011", "7A51:30000011", "7a51:30000011", "00007A5130000011"} << "address"
        << "DMX Address" << "33";
}

void TestVyrexCliOneDeviceScanLab::sameRecordsWhateverTheSerialForm()
{
    QFETCH(QStringList, forms);
    QFETCH(QString, category);
    QFETCH(QString, property);
    QFETCH(QString, value);
    QString first;
    for (const QString &form : std::as_const(forms)) {
        const VyrexCliRun run = scan(form, category);
        QVERIFY2(run.finished, qPrintable(form));
        QVERIFY2(run.exitCode == 0, qPrintable(form + QLatin1Char('\n') + run.describe()));
        bool ok = false;
        const QList<QJsonObject> records = run.records(&ok);
        QVERIFY2(ok, qPrintable(run.out));
        QCOMPARE(records.size(), 1);
        const QJsonObject record = records.first();
        QCOMPARE(record.value("statusDescription").toString(), QStringLiteral("ONLINE"));
        QCOMPARE(record.value("address").toString(), m_supplyAddress);
        QVERIFY2(!record.value("properties").toArray().isEmpty(), qPrintable(form));
        QCOMPARE(propertyValue(record, property), value);
        if (first.isEmpty())
            first = compact(records);
        else
            QCOMPARE(compact(records), first);
    }
}

// The supply answers none of its "information" properties: the reads fail,
// the scan still completes and prints the device, and the command exits 2.
void TestVyrexCliOneDeviceScanLab::unreadablePropertiesEndTheScanAsFailed()
{
    const VyrexCliRun run = scan(QStringLiteral("00120001"), QStringLiteral("information"));
    QVERIFY(run.finished);
    COMPARE_EXIT_CODE(run, 2);
    QVERIFY2(run.err.contains(QStringLiteral("could not be read.")), qPrintable(run.err.right(3000)));
    const QList<QJsonObject> records = run.records();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().value("serial").toString(), QStringLiteral("120001"));
    QCOMPARE(records.first().value("statusDescription").toString(), QStringLiteral("ONLINE"));
}

QTEST_GUILESS_MAIN(TestVyrexCliOneDeviceScanLab)
#include "tst_vyrexcli_onedevicescan_lab.moc"

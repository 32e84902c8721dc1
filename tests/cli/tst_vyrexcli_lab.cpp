/*
 * Runs each command of the program as a user would, against a simulator configured with one NVU
 * supply, two EEPROM fixtures on a DMX port and one RDM fixture on an RDM port. Checks read the
 * records printed on stdout (JSON, or CSV with --format csv), the messages on stderr, the exit
 * code, and the datagrams the simulator recorded. The simulator starts once with --record and
 * appends one JSON object per received datagram to received.jsonl. init() stores that file's size
 * before each test, and received() reads only what was added after it, so each test sees only its
 * own traffic. Tests that change a device write the old value back, because the simulator keeps
 * its state across tests.
 */
#include "vyrexclirunner.h"

#include "defaultaccesscode.h"
#include "labpeer.h"

#include <QtTest>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

// VyrexCli end to end, as a user runs it: the program in the lab's program
// namespace, the simulated devices (tests/peers/vyrexsim.py) in a peer
// namespace. Every check reads what the program printed, its exit code, or
// what the simulator received.
class TestVyrexCliLab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void discoverSuppliesJson();
    void discoverSuppliesCsv();
    void discoverSuppliesSilentAddressIsOffline();
    void discoverLights();
    void discoverPorts();
    void get_data();
    void get();
    void getUnansweredIsOffline();
    void setConfirmedByGet_data();
    void setConfirmedByGet();
    void setRefusesBadValues_data();
    void setRefusesBadValues();
    void getOpcode_data();
    void getOpcode();
    void getOpcodeGoesOnAfterAnUnreadableSerial();
    void setOpcodeNeedsTheAccessCode();
    void setOpcodeTakesTheDefaultCode();
    void setOpcodeWritesTheFixtureEeprom();
    void sendLightData_data();
    void sendLightData();
    void sendLightDataRefusesBadFrames_data();
    void sendLightDataRefusesBadFrames();
    void ping_data();
    void ping();
    void pingOffline();
    void commandLineErrors_data();
    void commandLineErrors();

private:
    // Appended to every command except in commandLineErrors, whose rows give their own --nic.
    QStringList nic() const { return {QStringLiteral("--nic"), m_programAddress}; }
    // What the simulator received since the test began, of one datagram
    // type or (empty) of any.
    QList<QJsonObject> received(const QString &typeName) const;
    // Copies the system environment, redirects XDG_CONFIG_HOME into m_dir and removes both code
    // variables, so a test has a code only when it inserts one.
    QProcessEnvironment environment() const;

    QTemporaryDir m_dir;
    LabSimulator m_simulator;
    QString m_programAddress;
    QString m_supplyAddress;
    QString m_silentAddress;
    // The simulator's record file, one JSON object per line with at least a type_name and, for
    // DMXOut and PortOut datagrams, a hex payload.
    QString m_recordPath;
    // Byte offset in the record file at which the current test began; set by init().
    qint64 m_recordStart = 0;
};

namespace {

// Discovery prints the supply's serial without leading zeros, while the configuration and command
// lines use 00120001.
const QString kSupplySerial = QStringLiteral("120001");
// The configuration gives this fixture 12 in EEPROM location 64 and the second fixture 20; tests
// read these back as their DMX Address.
const QString kFixture1 = QStringLiteral("000E0001");
const QString kFixture2 = QStringLiteral("000E0002");
const QString kRdmFixture = QStringLiteral("7A5130000001");
// Inserted as VYREXCLI_ACCESS_CODE and VYREXCLI_SECRET only by the tests that need a configured
// code.
const QString kAccessCode = QStringLiteral("LabCode20charsXyZ123");

// One NVU supply with two EEPROM fixtures on a DMX port and one RDM fixture
// on an RDM port.
QByteArray simulatorConfig(const QString &supplyAddress)
{
    return QStringLiteral(R"({"supplies": [
 {"serial": "00120001", "address": "%1", "type": "NVU", "name": "Hall, east",
  "mac": "00:1A:2B:3C:4D:5E", "version_text": "Maker One : Node16 : 3.2 : 7",
  "discovery_reply": 1, "protocol_version": 2, "universe": 7,
  "properties": {"295": 1},
  "ports": [
    {"number": 1, "type": "DMX Out", "lights": [
       {"serial": "000E0001", "kind": "serial", "eeprom": {"64": 12, "65": 0}},
       {"serial": "000E0002", "kind": "serial", "eeprom": {"64": 20, "65": 0}}]},
    {"number": 2, "type": "RDM", "lights": [
       {"serial": "7A5130000001", "kind": "rdm", "rdm": {"835": "01", "1536": "00", "96": "01000000000000000000000000000000000000"}}]}
  ]}
]})")
        .arg(supplyAddress)
        .toUtf8();
}

} // namespace

void TestVyrexCliLab::initTestCase()
{
    const QString missing = Lab::missingLabReason();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY(m_dir.isValid());
    m_programAddress = Lab::env(QStringLiteral("PROG_ADDR"));
    const QStringList peerAddresses = Lab::env(QStringLiteral("PEER1_ADDRS")).split(QLatin1Char(' '));
    QVERIFY2(peerAddresses.size() >= 2, "the lab gives the peer two addresses");
    m_supplyAddress = peerAddresses.at(0);
    m_silentAddress = peerAddresses.at(1);

    const QString configPath = m_dir.filePath(QStringLiteral("devices.json"));
    // Only the open is checked; a short write would surface later as a simulator start failure or
    // wrong replies.
    QFile config(configPath);
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(simulatorConfig(m_supplyAddress));
    config.close();
    m_recordPath = m_dir.filePath(QStringLiteral("received.jsonl"));

    // --record makes the simulator append each datagram it receives to m_recordPath, which
    // received() reads.
    QVERIFY2(m_simulator.start(QStringLiteral(VYREXSIM_SCRIPT), Lab::env(QStringLiteral("PEER1_NS")), configPath,
                               {QStringLiteral("--record"), m_recordPath}),
             qPrintable(m_simulator.errorText()));
}

void TestVyrexCliLab::cleanupTestCase()
{
    m_simulator.stop();
}

// Also called inside setOpcodeWritesTheFixtureEeprom to start a fresh window before its second
// run.
void TestVyrexCliLab::init()
{
    // The simulator keeps its record file open: each test reads what was
    // added after it began.
    m_recordStart = QFileInfo(m_recordPath).size();
}

QProcessEnvironment TestVyrexCliLab::environment() const
{
    // A configuration folder of its own, so that no user file is read.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    env.remove(QStringLiteral("VYREXCLI_ACCESS_CODE"));
    env.remove(QStringLiteral("VYREXCLI_SECRET"));
    return env;
}

// Seeks to m_recordStart and parses one JSON object per line. Returns an empty list when the file
// is missing or the seek fails. Lines that do not parse as an object become empty objects and are
// skipped. An empty typeName keeps every recorded datagram.
QList<QJsonObject> TestVyrexCliLab::received(const QString &typeName) const
{
    QList<QJsonObject> list;
    QFile file(m_recordPath);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(m_recordStart))
        return list;
    while (!file.atEnd()) {
        const QJsonObject line = QJsonDocument::fromJson(file.readLine()).object();
        if (!line.isEmpty() && (typeName.isEmpty() || line.value(QStringLiteral("type_name")).toString() == typeName))
            list.append(line);
    }
    return list;
}

// With no -i the command discovers on the network and prints one JSON record per supply; the
// simulator has one.
void TestVyrexCliLab::discoverSuppliesJson()
{
    const VyrexCliRun run = runVyrexCli(QStringList{"discover-supplies"} + nic(), 30000, environment());
    QVERIFY(run.finished);
    COMPARE_EXIT_CODE(run, 0);
    bool ok = false;
    const QList<QJsonObject> records = run.records(&ok);
    QVERIFY2(ok, qPrintable(run.out));
    QCOMPARE(records.size(), 1);
    const QJsonObject supply = records.first();
    QCOMPARE(supply.value("type").toString(), QStringLiteral("supply"));
    // Status 2 is paired with ONLINE here, and status 0 with OFFLINE in the silent-address tests.
    QCOMPARE(supply.value("status").toInt(), 2);
    QCOMPARE(supply.value("statusDescription").toString(), QStringLiteral("ONLINE"));
    QCOMPARE(supply.value("address").toString(), m_supplyAddress);
    QCOMPARE(supply.value("serial").toString(), kSupplySerial);
    QCOMPARE(supply.value("name").toString(), QStringLiteral("Hall, east"));
    QCOMPARE(propertyValue(supply, "mac"), QStringLiteral("00:1A:2B:3C:4D:5E"));
    QCOMPARE(propertyValue(supply, "vyrex-version"), QStringLiteral("2"));
    QCOMPARE(propertyValue(supply, "universe"), QStringLiteral("7"));
    // The configured version text is split on its separators into manufacturer, type and a
    // firmware version joined as 3.2 V7.
    QCOMPARE(propertyValue(supply, "manufacturer"), QStringLiteral("Maker One"));
    QCOMPARE(propertyValue(supply, "type"), QStringLiteral("Node16"));
    QCOMPARE(propertyValue(supply, "firmware-version"), QStringLiteral("3.2 V7"));
    QVERIFY(run.err.contains(QStringLiteral("Command: 'discover-supplies' finished.")));
}

// With --translate OFF the version text is printed whole as device-string instead of split. The
// name is quoted because it contains a comma, and every line starts with a space.
void TestVyrexCliLab::discoverSuppliesCsv()
{
    const VyrexCliRun run = runVyrexCli(
        QStringList{"discover-supplies", "--format", "csv", "--translate", "OFF"} + nic(), 30000, environment());
    COMPARE_EXIT_CODE(run, 0);
    QCOMPARE(run.outLines(),
             QStringList{QStringLiteral(" %1, 120001, \"Hall, east\", mac, 00:1A:2B:3C:4D:5E, vyrex-version, 2, "
                                        "universe, 7, device-string, Maker One : Node16 : 3.2 : 7")
                             .arg(m_supplyAddress)});
}

// The silent address answers nothing, so the one record has only address, status and
// statusDescription, and the exit code is 2.
void TestVyrexCliLab::discoverSuppliesSilentAddressIsOffline()
{
    const VyrexCliRun run =
        runVyrexCli(QStringList{"discover-supplies", "-i", m_silentAddress} + nic(), 30000, environment());
    COMPARE_EXIT_CODE(run, 2);
    const QList<QJsonObject> records = run.records();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first(), (QJsonObject{{"address", m_silentAddress}, {"status", 0},
                                           {"statusDescription", "OFFLINE"}}));
}

// Uses 40 s instead of 30 s because both the DMX and the RDM port are searched.
void TestVyrexCliLab::discoverLights()
{
    const VyrexCliRun run =
        runVyrexCli(QStringList{"discover-lights", "-i", m_supplyAddress} + nic(), 40000, environment());
    COMPARE_EXIT_CODE(run, 0);
    bool ok = false;
    const QList<QJsonObject> records = run.records(&ok);
    QVERIFY2(ok, qPrintable(run.out));
    QMap<QString, QJsonObject> bySerial;
    for (const QJsonObject &record : records)
        bySerial.insert(record.value("serial").toString(), record);
    // Replies name devices in upper-case hexadecimal without leading zeros.
    QCOMPARE(bySerial.keys(), (QStringList{"7A5130000001", "E0001", "E0002"}));
    for (const QJsonObject &record : records) {
        QCOMPARE(record.value("type").toString(), QStringLiteral("fixture"));
        QCOMPARE(record.value("address").toString(), m_supplyAddress);
    }
    // These values are EEPROM location 64 of each fixture in the configuration: 12 and 20.
    QCOMPARE(propertyValue(bySerial.value("E0001"), "DMX Address"), QStringLiteral("12"));
    QCOMPARE(propertyValue(bySerial.value("E0002"), "DMX Address"), QStringLiteral("20"));
}

// Each port is one CSV line with two empty columns after the address, giving its type and number.
void TestVyrexCliLab::discoverPorts()
{
    const VyrexCliRun run =
        runVyrexCli(QStringList{"discover-ports", "-i", m_supplyAddress, "--format", "csv"} + nic(), 30000,
                    environment());
    COMPARE_EXIT_CODE(run, 0);
    QCOMPARE(run.outLines(), (QStringList{QStringLiteral(" %1, , , Port Type, DMX Out, Port Number, 1").arg(m_supplyAddress),
                                          QStringLiteral(" %1, , , Port Type, RDM, Port Number, 2").arg(m_supplyAddress)}));
}

// One row per device kind: the supply by its padded serial, an EEPROM fixture and the RDM fixture,
// each with the value the configuration leads to.
void TestVyrexCliLab::get_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("value");
    QTest::newRow("supply property") << "00120001" << "DMX Mode" << "DMX In";
    QTest::newRow("fixture property") << kFixture1 << "DMX Address" << "12";
    QTest::newRow("RDM property") << kRdmFixture << "Dimming Curve" << "Linear";
}

void TestVyrexCliLab::get()
{
    QFETCH(QString, serial);
    QFETCH(QString, property);
    QFETCH(QString, value);
    const VyrexCliRun run =
        runVyrexCli(QStringList{"get", "-i", m_supplyAddress, "-s", serial, "-p", property} + nic(), 30000,
                    environment());
    COMPARE_EXIT_CODE(run, 0);
    const QList<QJsonObject> records = run.records();
    QCOMPARE(records.size(), 1);
    const QJsonObject record = records.first();
    QCOMPARE(record.value("statusDescription").toString(), QStringLiteral("ONLINE"));
    QCOMPARE(record.value("address").toString(), m_supplyAddress);
    QCOMPARE(propertyValue(record, property), value);
    // The first printed property must carry a non-empty description from the property map.
    const QJsonObject first = record.value("properties").toArray().first().toObject();
    QVERIFY2(!first.value("description").toString().isEmpty(), "the property map's description is printed");
}

// The request goes to the silent address, so the record reports OFFLINE with that address and the
// exit code is 2.
void TestVyrexCliLab::getUnansweredIsOffline()
{
    const VyrexCliRun run = runVyrexCli(
        QStringList{"get", "-i", m_silentAddress, "-s", kFixture1, "-p", "DMX Address"} + nic(), 30000,
        environment());
    COMPARE_EXIT_CODE(run, 2);
    const QList<QJsonObject> records = run.records();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().value("statusDescription").toString(), QStringLiteral("OFFLINE"));
    QCOMPARE(records.first().value("address").toString(), m_silentAddress);
}

// Each row names a new value, the configured original to restore, and the datagram type through
// which the write reaches the simulator.
void TestVyrexCliLab::setConfirmedByGet_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("carrier"); // the datagram type that carries the write
    QTest::newRow("supply property by Set") << "00120001" << "DMX Mode" << "DMX Out" << "DMX In" << "Set";
    QTest::newRow("fixture property by EEPROM write") << kFixture1 << "DMX Address" << "300" << "12" << "DMXOut";
    QTest::newRow("RDM property by RDM set") << kRdmFixture << "Pan Invert" << "Enabled" << "Disabled" << "RdmSet";
}

// A set is confirmed only by reading the device back; the original value is
// written again afterwards so that the other tests see the configured device.
void TestVyrexCliLab::setConfirmedByGet()
{
    QFETCH(QString, serial);
    QFETCH(QString, property);
    QFETCH(QString, value);
    QFETCH(QString, original);
    QFETCH(QString, carrier);
    const QStringList device{"-i", m_supplyAddress, "-s", serial, "-p", property};
    // Runs set with the device options; set prints JSON regardless of --format csv, as noted at
    // written below.
    const auto setTo = [&](const QString &text) {
        return runVyrexCli(QStringList{"set"} + device + QStringList{"-v", text, "--format", "csv"} + nic(), 30000,
                           environment());
    };
    // Returns an empty string after logging the run when get fails, so the following QCOMPARE
    // reports a mismatch rather than crashing on a missing record.
    const auto readBack = [&]() {
        const VyrexCliRun get = runVyrexCli(QStringList{"get"} + device + nic(), 30000, environment());
        if (get.exitCode != 0) {
            qWarning().noquote() << get.describe();
            return QString();
        }
        // value(0) yields an empty object when there are no records, and propertyValue then gives
        // no value.
        return propertyValue(get.records().value(0), property);
    };

    const VyrexCliRun set = setTo(value);
    COMPARE_EXIT_CODE(set, 0);
    const QList<QJsonObject> written = set.records(); // set prints JSON whatever --format says
    QCOMPARE(written.size(), 1);
    QCOMPARE(propertyValue(written.first(), property), value);
    // Checks that the write travelled in the carrier datagram type: Set for the supply, DMXOut for
    // the EEPROM fixture, RdmSet for the RDM fixture.
    QVERIFY2(!received(carrier).isEmpty(), qPrintable(carrier));
    QCOMPARE(readBack(), value);

    // Writes the original back so that get and the other tests still find the configured value.
    COMPARE_EXIT_CODE(setTo(original), 0);
    QCOMPARE(readBack(), original);
}

// A value that does not read as the property's kind, or lies outside its
// range or list, is refused before anything is sent: the message names the
// property and what it accepts, the exit code is 2, and the device receives
// nothing. set-opcode refuses values that read in none of its forms, and a
// value in another form than the device's, the same way.
void TestVyrexCliLab::setRefusesBadValues_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Builds a set command; -i and --nic are added by setRefusesBadValues.
    const auto set = [](const QString &serial, const QString &property, const QString &value) {
        return QStringList{"set", "-s", serial, "-p", property, "-v", value};
    };
    // Every set-opcode row uses opcode 70, so the messages below name opcode 70.
    const auto setOpcode = [](const QString &serial, const QString &value) {
        return QStringList{"set-opcode", "-s", serial, "-o", "70", "-v", value};
    };
    const QString dmxRange = QStringLiteral("\"DMX Address\": it accepts a whole number from 1 to 512.");
    QTest::newRow("fixture DMX address: text") << set(kFixture1, "DMX Address", "foo") << dmxRange;
    QTest::newRow("fixture DMX address: 0") << set(kFixture1, "DMX Address", "0") << dmxRange;
    QTest::newRow("fixture DMX address: 513") << set(kFixture1, "DMX Address", "513") << dmxRange;
    QTest::newRow("fixture DMX address: negative") << set(kFixture1, "DMX Address", "-4") << dmxRange;
    QTest::newRow("fixture DMX address: trailing text") << set(kFixture1, "DMX Address", "12x") << dmxRange;
    QTest::newRow("supply list: no such entry")
        << set("00120001", "DMX Mode", "Sideways") << QStringLiteral("\"DMX Mode\": it accepts one of");
    QTest::newRow("RDM list: no such entry")
        << set(kRdmFixture, "Pan Invert", "maybe") << QStringLiteral("\"Pan Invert\": it accepts one of");
    QTest::newRow("supply IP address: not one")
        << set("00120001", "IP Address", "300.1.1.1")
        << QStringLiteral("\"IP Address\": it accepts an IPv4 address");
    const QString anyForm = QStringLiteral(
        "for opcode 70: it accepts a decimal, 0x hexadecimal or leading-0 octal number, or a [..] list of bytes.");
    QTest::newRow("set-opcode: text") << setOpcode(kFixture1, "foo") << anyForm;
    // 99999999999 is above 4294967295, the largest unsigned 32-bit value, so it reads in none of
    // the accepted forms.
    QTest::newRow("set-opcode: over 32 bits") << setOpcode("00120001", "99999999999") << anyForm;
    // 300 does not fit in a byte, so the whole list is refused even though 1 fits.
    QTest::newRow("set-opcode: list part over a byte") << setOpcode(kRdmFixture, "[1,300]") << anyForm;
    // 0x10 reads as a number, but a fixture accepts only a decimal byte, so this refusal names the
    // serial.
    QTest::newRow("set-opcode: hexadecimal for a fixture")
        << setOpcode(kFixture1, "0x10")
        << QStringLiteral("for opcode 70 of serial 000E0001: it accepts a decimal byte value (0 to 255) for a fixture.");
    QTest::newRow("set-opcode: list for a supply")
        << setOpcode("00120001", "[1,2]")
        << QStringLiteral("for opcode 70 of serial 00120001: it accepts an unsigned 32-bit number.");
}

// Both code variables are set so that a refusal can come only from the value, not from a missing
// access code.
void TestVyrexCliLab::setRefusesBadValues()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QProcessEnvironment env = environment();
    env.insert("VYREXCLI_ACCESS_CODE", kAccessCode);
    env.insert("VYREXCLI_SECRET", kAccessCode);
    const VyrexCliRun run = runVyrexCli(arguments + QStringList{"-i", m_supplyAddress} + nic(), 30000, env);
    QVERIFY(run.finished);
    COMPARE_EXIT_CODE(run, 2);
    QVERIFY2(run.err.contains(QStringLiteral("refuses the value")), qPrintable(run.err));
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    // Give a datagram that was sent time to arrive before looking.
    QTest::qWait(500);
    // An empty type name counts datagrams of any kind, so any send at all fails the row.
    QCOMPARE(received(QString()).size(), 0);
}

// 0x40 and 64 are the same location; the CSV echoes the opcode as it was typed and prints the
// fixture serial shortened (E0001).
void TestVyrexCliLab::getOpcode_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("fixture EEPROM, hex opcode, raw")
        << QStringList{"-s", kFixture1, "-o", "0x40", "--translate", "off"}
        << QStringList{QStringLiteral(" %1, E0001, , 0x40, 12")};
    // Serials are answered in the order given, second fixture first: 20 then 12.
    QTest::newRow("two serials in order")
        << QStringList{"-s", kFixture2 + "," + kFixture1, "-o", "64", "--translate", "off"}
        << QStringList{QStringLiteral(" %1, E0002, , 64, 20"), QStringLiteral(" %1, E0001, , 64, 12")};
}

void TestVyrexCliLab::getOpcode()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, expected);
    const VyrexCliRun run = runVyrexCli(
        QStringList{"get-opcode", "-i", m_supplyAddress, "--format", "csv"} + options + nic(), 30000,
        environment());
    COMPARE_EXIT_CODE(run, 0);
    QStringList lines;
    // Fills each expected line's %1 with the supply address, which is known only at run time.
    for (const QString &line : expected)
        lines.append(line.arg(m_supplyAddress));
    QCOMPARE(run.outLines(), lines);
}

void TestVyrexCliLab::getOpcodeGoesOnAfterAnUnreadableSerial()
{
    // An empty serial in the list cannot be asked: the next one is still
    // read, and the command ends (failed) instead of waiting for ever.
    const VyrexCliRun run = runVyrexCli(
        QStringList{"get-opcode", "-i", m_supplyAddress, "-s", "," + kFixture1, "-o", "64", "--translate", "off",
                    "--format", "csv"} + nic(),
        30000, environment());
    QVERIFY(run.finished);
    COMPARE_EXIT_CODE(run, 2);
    QCOMPARE(run.outLines(), QStringList{QStringLiteral(" %1, E0001, , 64, 12").arg(m_supplyAddress)});
}

// A wrong --secret is refused without echoing either the configured code or the given one. A
// missing -v is reported first, before the secret is checked. Neither run sends a DMXOut frame.
void TestVyrexCliLab::setOpcodeNeedsTheAccessCode()
{
    const QStringList command{"set-opcode", "-i", m_supplyAddress, "-s", kFixture1, "-o", "70", "-v", "9"};
    QProcessEnvironment env = environment();
    env.insert("VYREXCLI_ACCESS_CODE", kAccessCode);
    const VyrexCliRun wrong = runVyrexCli(command + QStringList{"--secret", "not-the-code"} + nic(), 30000, env);
    COMPARE_EXIT_CODE(wrong, 2);
    QVERIFY(wrong.err.contains(QStringLiteral("requires shared secret")));
    QVERIFY(!wrong.err.contains(kAccessCode));
    QVERIFY(!wrong.err.contains(QStringLiteral("not-the-code")));

    // The option message comes first when an option is missing.
    const VyrexCliRun missing = runVyrexCli(
        QStringList{"set-opcode", "-i", m_supplyAddress, "-s", kFixture1, "-o", "70", "--secret", kAccessCode}
            + nic(),
        30000, env);
    COMPARE_EXIT_CODE(missing, 2);
    QVERIFY(missing.err.contains(QStringLiteral("accepts following options: --ipAddress, --serialNumber, --opcode, --value.")));
    QVERIFY(!missing.err.contains(QStringLiteral("requires shared secret")));
    QCOMPARE(received("DMXOut").size(), 0);
}

// With no code configured the program still takes the default code, which
// it knows only by its digest, and refuses any other.
void TestVyrexCliLab::setOpcodeTakesTheDefaultCode()
{
    const QStringList command{"set-opcode", "-i", m_supplyAddress, "-s", kFixture1, "-o", "70", "-v", "9"};
    const QString code = QString::fromLatin1(kDefaultAccessCode);
    QProcessEnvironment env = environment();
    // Changes only the last character, to A or to B whichever differs from the original, so the
    // secret is wrong by a single character.
    env.insert("VYREXCLI_SECRET", code.chopped(1) + (code.endsWith(u'A') ? u'B' : u'A'));
    const VyrexCliRun wrong = runVyrexCli(command + nic(), 30000, env);
    COMPARE_EXIT_CODE(wrong, 2);
    QVERIFY(wrong.err.contains(QStringLiteral("requires shared secret")));
    QCOMPARE(received("DMXOut").size(), 0);

    env.insert("VYREXCLI_SECRET", code);
    const VyrexCliRun right = runVyrexCli(command + nic(), 30000, env);
    COMPARE_EXIT_CODE(right, 0);
    QVERIFY(right.err.contains(QStringLiteral("finished successfully.")));
    QVERIFY(!right.err.contains(code));
    // Seven frames: the same sequence that setOpcodeWritesTheFixtureEeprom checks frame by frame.
    QCOMPARE(received("DMXOut").size(), 7);
}

// A correct write with a configured code sends seven DMXOut frames; a value wider than a byte is
// then refused and nothing is sent.
void TestVyrexCliLab::setOpcodeWritesTheFixtureEeprom()
{
    QProcessEnvironment env = environment();
    env.insert("VYREXCLI_ACCESS_CODE", kAccessCode);
    env.insert("VYREXCLI_SECRET", kAccessCode);
    const VyrexCliRun run = runVyrexCli(
        QStringList{"set-opcode", "-i", m_supplyAddress, "-s", kFixture1, "-o", "70", "-v", "9"} + nic(), 30000, env);
    COMPARE_EXIT_CODE(run, 0);
    QVERIFY(run.err.contains(QStringLiteral("finished successfully.")));
    QVERIFY(!run.err.contains(kAccessCode));
    QVERIFY(run.out.isEmpty());

    // Command frames travel as DMXOut datagrams to universe 0xFFFFFFFF:
    // five AdvancedMode frames, the EEPROM write, one fixture reset.
    const QList<QJsonObject> frames = received("DMXOut");
    QCOMPARE(frames.size(), 7);
    // The ASCII text ADVMOD as hex, matched as a substring of each recorded payload.
    const QByteArray advancedMode = QByteArray("ADVMOD").toHex();
    for (int i = 0; i < 5; ++i)
        QVERIFY(frames.at(i).value("hex").toString().toLatin1().contains(advancedMode));
    const QByteArray write = frames.at(5).value("hex").toString().toLatin1();
    // Both numbers are little-endian: 70 is 0x0046, giving bytes 46 00, and 0x000E0001 gives 01 00
    // 0e 00.
    QVERIFY2(write.contains("4600" "01000e00"), write.constData()); // location 70, serial 000E0001
    QVERIFY2(write.endsWith("09"), write.constData());               // the value
    // The seventh frame, the fixture reset, must not be another AdvancedMode frame.
    QVERIFY(!frames.at(6).value("hex").toString().toLatin1().contains(advancedMode));

    // A value wider than the fixture's byte is refused, nothing is written.
    init();
    const VyrexCliRun wide = runVyrexCli(
        QStringList{"set-opcode", "-i", m_supplyAddress, "-s", kFixture1, "-o", "70", "-v", "266"} + nic(), 30000,
        env);
    COMPARE_EXIT_CODE(wide, 2);
    // 266 is above 255, the largest value a fixture's byte can hold.
    QVERIFY2(wide.err.contains(QStringLiteral("refuses the value \"266\" for opcode 70 of serial 000E0001: it "
                                              "accepts a decimal byte value (0 to 255) for a fixture.")),
             qPrintable(wide.err));
    QCOMPARE(received("DMXOut").size(), 0);
}

// Each row maps the --frame text to the first three channel bytes; 0x10,010,10 reads as
// hexadecimal 16, octal 8 and decimal 10, giving 10 08 0a.
void TestVyrexCliLab::sendLightData_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QByteArray>("firstBytes");
    QTest::newRow("decimal list") << "[255,0,128]" << QByteArray::fromHex("ff0080");
    QTest::newRow("hex, octal, decimal") << "0x10,010,10" << QByteArray::fromHex("10080a");
    QTest::newRow("no frame") << "" << QByteArray::fromHex("000000");
}

void TestVyrexCliLab::sendLightData()
{
    QFETCH(QString, frame);
    QFETCH(QByteArray, firstBytes);
    QStringList arguments{"send-lightdata", "-i", m_supplyAddress};
    // For the no-frame row --frame is omitted entirely, and the expected channels are all zero.
    if (!frame.isEmpty())
        arguments << "--frame" << frame;
    const VyrexCliRun run = runVyrexCli(arguments + nic(), 30000, environment());
    COMPARE_EXIT_CODE(run, 0);
    QVERIFY(run.err.contains(QStringLiteral("finished successfully.")));

    // Polls for up to 5 s because the simulator may record the PortOut datagram after the program
    // has exited.
    QTRY_COMPARE_WITH_TIMEOUT(received("PortOut").size(), 1, 5000);
    const QByteArray datagram = QByteArray::fromHex(received("PortOut").first().value("hex").toString().toLatin1());
    // The 512 channel bytes end the datagram: the given values, then zeros.
    QVERIFY(datagram.size() > 512);
    // The last 512 bytes are the channel data; the datagram must be longer, so a header precedes
    // them.
    const QByteArray channels = datagram.right(512);
    QCOMPARE(channels.left(3), firstBytes);
    // The remaining 509 channels are zero, since 3 + 509 = 512.
    QCOMPARE(channels.mid(3), QByteArray(509, '\0'));
}

void TestVyrexCliLab::sendLightDataRefusesBadFrames_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("message");
    QStringList tooLong;
    // 513 values, one more than the 512 DMX channels a frame can hold.
    for (int i = 0; i < 513; ++i)
        tooLong << "1";
    QTest::newRow("513 channels") << "[" + tooLong.join(',') + "]" << "at most 512";
    QTest::newRow("value above 255") << "[300]" << "'300' is not a byte value";
    QTest::newRow("not a number") << "[1,x]" << "'x' is not a byte value";
}

void TestVyrexCliLab::sendLightDataRefusesBadFrames()
{
    QFETCH(QString, frame);
    QFETCH(QString, message);
    const VyrexCliRun run =
        runVyrexCli(QStringList{"send-lightdata", "-i", m_supplyAddress, "--frame", frame} + nic(), 30000,
                    environment());
    COMPARE_EXIT_CODE(run, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // A refused frame must not produce any PortOut datagram.
    QVERIFY(received("PortOut").isEmpty());
}

void TestVyrexCliLab::ping_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("type");
    QTest::newRow("supply") << "00120001" << "supply";
    // The serial is given in lower case and must still find the fixture.
    QTest::newRow("fixture, serial in lower case") << "000e0001" << "fixture";
    QTest::newRow("RDM fixture") << kRdmFixture << "fixture";
}

void TestVyrexCliLab::ping()
{
    QFETCH(QString, serial);
    QFETCH(QString, type);
    QElapsedTimer timer;
    timer.start();
    const VyrexCliRun run =
        runVyrexCli(QStringList{"ping", "-i", m_supplyAddress, "-s", serial} + nic(), 30000, environment());
    COMPARE_EXIT_CODE(run, 0);
    const QList<QJsonObject> records = run.records();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().value("statusDescription").toString(), QStringLiteral("ONLINE"));
    QCOMPARE(records.first().value("type").toString(), type);
    QCOMPARE(records.first().value("address").toString(), m_supplyAddress);
}

// Compares the whole record, so an offline ping carries exactly these five keys, including the
// type inferred for the serial.
void TestVyrexCliLab::pingOffline()
{
    const VyrexCliRun run =
        runVyrexCli(QStringList{"ping", "-i", m_silentAddress, "-s", kFixture1} + nic(), 30000, environment());
    COMPARE_EXIT_CODE(run, 2);
    const QList<QJsonObject> records = run.records();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first(), (QJsonObject{{"address", m_silentAddress}, {"serial", kFixture1}, {"type", "fixture"},
                                           {"status", 0}, {"statusDescription", "OFFLINE"}}));
}

// Rows call no nic(); each gives its own --nic, and the 198.18.0.x addresses are only option
// values. An --nic matching no interface exits 1 with an [ERROR] line; every other row exits 2.
void TestVyrexCliLab::commandLineErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown command")
        << QStringList{"nosuch", "--nic", "198.18.0.1"} << 2 << "Unknown command \"nosuch\"";
    QTest::newRow("--nic matching nothing")
        << QStringList{"discover-supplies", "--nic", "1.2.3.4"} << 1 << "[ERROR] Network interface not selected";
    QTest::newRow("get without its options")
        << QStringList{"get", "--nic", "198.18.0.1", "-i", "198.18.0.2"} << 2
        << "Command \"get\" accepts following options: --ipAddress, --serialNumber, --propertyName.";
    QTest::newRow("discover-lights without -i")
        << QStringList{"discover-lights", "--nic", "198.18.0.1"} << 2
        << "Command \"discover-lights\" accepts following options: --ipAddress.";
    // 0x10000 is 65536, one above the largest accepted location 0xFFFF.
    QTest::newRow("get-opcode with a zero location")
        << QStringList{"get-opcode", "--nic", "198.18.0.1", "-i", "198.18.0.2", "-s", "1", "-o", "0x10000"} << 2
        << "--opcode must be a location from 1 to 0xFFFF.";
    QTest::newRow("ping with a property") << QStringList{"ping", "--nic", "198.18.0.1", "-p", "x"} << 2
                                          << "accepts following options: --ipAddress, --serialNumber.";
    QTest::newRow("broadcast-mode refused")
        << QStringList{"broadcast-mode", "--nic", "198.18.0.1", "-p", "broadcastType", "-v", "DIRECT"} << 2
        << "Command \"broadcast-mode\" is not supported";
    QTest::newRow("load-map without -f") << QStringList{"load-map", "--nic", "198.18.0.1"} << 2
                                         << "Command \"load-map\" accepts following options: --file.";
}

void TestVyrexCliLab::commandLineErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // Uses the row's arguments exactly as given, without nic().
    const VyrexCliRun run = runVyrexCli(arguments, 30000, environment());
    COMPARE_EXIT_CODE(run, exitCode);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    // Commands refused with exit code 2 also log a dispatcher line naming the command, which is
    // the row's first argument.
    if (exitCode == 2) {
        QVERIFY2(run.err.contains(QStringLiteral("\"ZvCommandDispatcher:: Command: '%1'").arg(arguments.first())),
                 qPrintable(run.err));
    }
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestVyrexCliLab)
#include "tst_vyrexcli_lab.moc"

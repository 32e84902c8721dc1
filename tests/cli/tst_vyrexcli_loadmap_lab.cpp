/*
 * Builds a site map in the desktop model, saves it, and runs the command-line program's load-map
 * on it, checking the printed records. A hand-written map tests the reader's ordering and value
 * rules, and a table of bad inputs checks that each one is refused. Every run gets the lab's
 * program address as --nic and a configuration folder inside the temporary directory. initTestCase
 * must run first, because it checks the environment and writes the map that savedMap loads.
 */
#include "vyrexclirunner.h"

#include "datasupply.h"
#include "dictionaryresources.h"
#include "light.h"
#include "mapmodel.h"
#include "modelconstants.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

// load-map run as a user runs it: on a map the desktop model saved, and on
// the files it must refuse. The program selects a network interface before
// any command, so it runs in the lab.
class TestVyrexCliLoadMapLab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void savedMap_data();
    void savedMap();
    void handWrittenMap();
    void refused_data();
    void refused();

private:
    // Reads LAB_PROG_ADDR on each call; initTestCase has already verified that it is not empty.
    QStringList nic() const { return {QStringLiteral("--nic"), qEnvironmentVariable("LAB_PROG_ADDR")}; }
    QProcessEnvironment environment() const;
    QString writeFile(const QString &name, const QByteArray &text);

    // Holds the saved map, the hand-written and refused files, and the program's configuration
    // folder for the whole test case.
    QTemporaryDir m_dir;
    // Set by initTestCase and read only by savedMap.
    QString m_savedMap;
};

namespace {

// What the saved map holds, as the records must show it.
struct ExpectedFixture
{
    QString serial;
    QString address;
    // Value of the record's "DMX Address" property; empty when the record has none.
    QString dmxAddress;
};

} // namespace

void TestVyrexCliLoadMapLab::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(!qEnvironmentVariable("LAB_PROG_ADDR").isEmpty());
    registerDeviceDescriptionResources();
    registerPropertyMapResources();

    // Two supplies and three lights. The second supply's uid is not its
    // serial number, so its light is found by uid.
    MapModel model;
    auto *north = new DataSupply(ModelConstants::kModeVyrexUnicast);
    // North's uid equals its serial, so its lights are found either way.
    north->setUid(0x00100001);
    north->setSerialNumber(0x00100001);
    north->setName(QStringLiteral("North"));
    north->setIpAddress(QHostAddress(QStringLiteral("198.18.0.5")));
    north->setVersionString(QStringLiteral("M:Acme T:Supply F:1.2 B:3"));
    QVERIFY(model.addDataSupply(north));
    auto *south = new DataSupply(ModelConstants::kModeVyrexUnicast);
    // Printed back as serial "110002": serials of supplies lose their leading zeros.
    south->setUid(0x2000);
    south->setSerialNumber(0x00110002);
    south->setName(QStringLiteral("South"));
    south->setIpAddress(QHostAddress(QStringLiteral("198.18.0.6")));
    QVERIFY(model.addDataSupply(south));

    struct LightSpec
    {
        quint64 serial;
        DataSupply *supply;
        int channel;
    };
    // Two described plain fixtures (their address token is DMX_OFFSET) and
    // one serial no description holds.
    const QList<LightSpec> lights = {{0x000D0001, north, 0}, {0x000D0002, south, 37}, {0x00F00003, north, 511}};
    // Channels 0, 37 and 511 are expected back as DMX addresses 1, 38 and 512, one above the
    // channel.
    for (const LightSpec &spec : lights) {
        auto *light = new Light();
        light->setUid(spec.serial);
        light->setSerialNumber(spec.serial);
        // The name carries the serial in hex, e.g. 0x000D0001 gives "Light d0001".
        light->setName(QStringLiteral("Light %1").arg(spec.serial, 0, 16));
        light->setDataSupplyUid(spec.supply->getUid());
        light->setChannel(spec.channel);
        QVERIFY(model.addLight(light));
        // The supply also lists the light's uid, so the link is set on both sides before saving.
        spec.supply->addLight(light->getUid());
    }
    m_savedMap = m_dir.filePath(QStringLiteral("site.map"));
    // Passing every key saves all two supplies and all three lights.
    QVERIFY(model.saveMap(m_savedMap, model.getDataSupplies().keys(), model.getLights().keys()));
}

QProcessEnvironment TestVyrexCliLoadMapLab::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keeps the program's configuration inside m_dir instead of the user's own folder.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    return env;
}

QString TestVyrexCliLoadMapLab::writeFile(const QString &name, const QByteArray &text)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    // Returns an empty path on an open failure or a short write; every caller verifies the path is
    // not empty.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return QString();
    return path;
}

void TestVyrexCliLoadMapLab::savedMap_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::newRow("json") << QStringList{};
    // load-map must still print the same JSON records, since run.records() has to parse them.
    QTest::newRow("--format csv changes nothing") << QStringList{"--format", "csv"};
}

void TestVyrexCliLoadMapLab::savedMap()
{
    QFETCH(QStringList, extra);
    const VyrexCliRun run =
        runVyrexCli(QStringList{"load-map", "-f", m_savedMap} + nic() + extra, 30000, environment());
    QVERIFY2(run.finished, qPrintable(run.err));
    COMPARE_EXIT_CODE(run, 0);
    bool ok = false;
    const QList<QJsonObject> records = run.records(&ok);
    QVERIFY2(ok, qPrintable(run.out));
    // Two supplies plus three lights.
    QCOMPARE(records.size(), 5);

    QMap<QString, QString> supplies;
    QMap<QString, ExpectedFixture> fixtures;
    for (const QJsonObject &record : records) {
        // Records loaded from the file carry status 0 and "OFFLINE".
        QCOMPARE(record.value("status").toInt(-1), 0);
        QCOMPARE(record.value("statusDescription").toString(), QStringLiteral("OFFLINE"));
        const QString type = record.value("type").toString();
        const QString serial = record.value("serial").toString();
        if (type == QStringLiteral("supply")) {
            supplies.insert(serial, record.value("address").toString());
            if (serial == QStringLiteral("100001")) {
                QCOMPARE(propertyValue(record, "manufacturer"), QStringLiteral("Acme"));
                QCOMPARE(propertyValue(record, "type"), QStringLiteral("Supply"));
                // The version text "M:Acme T:Supply F:1.2 B:3" must come out as manufacturer Acme,
                // type Supply and firmware "1.2 V3".
                QCOMPARE(propertyValue(record, "firmware-version"), QStringLiteral("1.2 V3"));
            }
        } else {
            QCOMPARE(type, QStringLiteral("fixture"));
            fixtures.insert(serial, {serial, record.value("address").toString(),
                                     propertyValue(record, "DMX Address")});
        }
    }
    const QMap<QString, QString> expectedSupplies = {{"100001", "198.18.0.5"}, {"110002", "198.18.0.6"}};
    QCOMPARE(supplies, expectedSupplies);
    QCOMPARE(fixtures.size(), 3);
    // Fixture serials keep all eight hex digits, each fixture takes its supply's address, and e.g.
    // channel 37 on South gives "38".
    const QList<ExpectedFixture> expected = {{"000D0001", "198.18.0.5", "1"},
                                             {"000D0002", "198.18.0.6", "38"},
                                             {"00F00003", "198.18.0.5", "512"}};
    for (const ExpectedFixture &fixture : expected) {
        QVERIFY2(fixtures.contains(fixture.serial), qPrintable(fixture.serial));
        QCOMPARE(fixtures.value(fixture.serial).address, fixture.address);
        QCOMPARE(fixtures.value(fixture.serial).dmxAddress, fixture.dmxAddress);
    }
}

// The reader's rules through the program: "ip" before "sn", a light before
// its supply, DMX_OFFSET texts, a light serial behind an NVU supply.
void TestVyrexCliLoadMapLab::handWrittenMap()
{
    // Light 852001 comes before its supply and yields no record. 852002 to 852005 print as
    // 000D0022 to 000D0025 with their DMX_OFFSET texts, where "0" becomes "1" but "-1", "abc" and
    // 2147483647 pass through as written. 12345 prints as 00003039, and the serial above 32 bits
    // prints in the dashed form shown.
    const QString path = writeFile(
        QStringLiteral("hand.map"),
        "<map>\n"
        " <l><c>100001</c><sn>852001</sn></l>\n"
        " <c><ip>198.18.0.5</ip><sn>100001</sn></c>\n"
        " <l><c>100001</c><sn>852002</sn><properties><DMX_OFFSET>0</DMX_OFFSET></properties></l>\n"
        " <l><c>100001</c><sn>852003</sn><properties><DMX_OFFSET>-1</DMX_OFFSET></properties></l>\n"
        " <l><c>100001</c><sn>852004</sn><properties><DMX_OFFSET>abc</DMX_OFFSET></properties></l>\n"
        " <l><c>100001</c><sn>852005</sn><properties><DMX_OFFSET>2147483647</DMX_OFFSET></properties></l>\n"
        " <l><c>100001</c><sn>12345</sn></l>\n"
        " <l><c>100001</c><sn>4296015873</sn></l>\n"
        "</map>\n");
    QVERIFY(!path.isEmpty());
    const VyrexCliRun run = runVyrexCli(QStringList{"load-map", "-f", path} + nic(), 30000, environment());
    QVERIFY2(run.finished, qPrintable(run.err));
    COMPARE_EXIT_CODE(run, 0);
    bool ok = false;
    const QList<QJsonObject> records = run.records(&ok);
    QVERIFY2(ok, qPrintable(run.out));
    QStringList seen;
    for (const QJsonObject &record : records) {
        // Each record becomes "serial address dmx"; the supply and the undescribed lights leave
        // the last part empty. The list compares in order, so records must follow the file's
        // order.
        seen << record.value("serial").toString() + ' ' + record.value("address").toString() + ' '
                    + propertyValue(record, "DMX Address");
    }
    const QStringList expected = {"100001 198.18.0.5 ",           "000D0022 198.18.0.5 1",
                                  "000D0023 198.18.0.5 -1",       "000D0024 198.18.0.5 abc",
                                  "000D0025 198.18.0.5 2147483647", "00003039 198.18.0.5 ",
                                  "00010010-00-01 198.18.0.5 "};
    QCOMPARE(seen, expected);
}

void TestVyrexCliLoadMapLab::refused_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    // An empty text means no file is written, so the path points at a file that does not exist.
    QTest::newRow("missing file") << "missing.map" << QByteArray() << "[ERROR] Cannot open the map file";
    // A supply that would load under root "map" is refused under root "Map".
    QTest::newRow("root Map") << "upper.map" << QByteArray("<Map><c><sn>100001</sn><ip>198.18.0.5</ip></c></Map>")
                              << "[ERROR] The file";
    QTest::newRow("ill-formed") << "broken.map" << QByteArray("<map><c><sn>100001</sn>")
                                << "[ERROR] The map file";
    // An empty file name leaves -f out of the arguments altogether.
    QTest::newRow("no -f") << QString() << QByteArray()
                           << "Command \"load-map\" accepts following options: --file.";
}

void TestVyrexCliLoadMapLab::refused()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    QStringList arguments{"load-map"};
    if (!fileName.isEmpty()) {
        const QString path = text.isEmpty() ? m_dir.filePath(fileName) : writeFile(fileName, text);
        QVERIFY(!path.isEmpty());
        arguments << "-f" << path;
    }
    const VyrexCliRun run = runVyrexCli(arguments + nic(), 30000, environment());
    QVERIFY2(run.finished, qPrintable(run.err));
    // Every refused case exits with 2, names its error on stderr as a substring, and prints
    // nothing on stdout.
    COMPARE_EXIT_CODE(run, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY2(run.out.isEmpty(), qPrintable(run.out));
}

QTEST_GUILESS_MAIN(TestVyrexCliLoadMapLab)
#include "tst_vyrexcli_loadmap_lab.moc"

/*
 * Tests CSV export through CsvHandler's three entry points, exportCsv, exportSelectedCsv and
 * exportLightingProfile, by writing into a temporary directory and comparing the bytes with golden
 * resources or inline expectations. init rebuilds the directory, the model and the handler before
 * every test function, so no file or model state carries over between tests. initTestCase
 * registers the built-in device descriptions once, before any model is built. Besides content, the
 * tests check the CR LF line ends and the progress signals. They also check the failure paths: an
 * unopenable path emits nothing and creates no file, and a failed write leaves an existing file
 * untouched.
 */
#include "csvhandler.h"
#include "csvtestmodel.h"
#include "filesizelimit.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Reads from the Qt resource prefix ":/csvtest/". A missing resource yields an empty array, so a
// comparison against it fails unless the export is empty too.
QByteArray golden(const QString &name)
{
    QFile file(QStringLiteral(":/csvtest/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every line ends in CR LF, and there is no byte-order mark.
void checkLineEnds(const QByteArray &bytes)
{
    // This is the UTF-8 byte-order mark.
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.endsWith("\r\n"));
    // If every LF is part of a CR LF pair, no bare LF exists. For example, "a\r\nb\n" has two LFs
    // but one pair, so it fails here. The next line does the same for a bare CR.
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
}

} // namespace

// The three exports against golden files: a supply with fixtures of every
// kind the rules treat apart, and two supplies whose only port is of type 3.
class TestCsvExport : public QObject
{
    Q_OBJECT

private:
    // The handler is built over this model. All three members are replaced in init, so each test
    // function starts from the same installation.
    std::unique_ptr<MapModel> m_model;
    std::unique_ptr<CsvHandler> m_handler;
    std::unique_ptr<QTemporaryDir> m_dir;

    // Resolves a file name inside this test's temporary directory.
    QString path(const QString &name) const { return m_dir->filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        CsvTest::registerBuiltInData();
    }

    void init()
    {
        using namespace CsvTest;
        m_dir = std::make_unique<QTemporaryDir>();
        m_model = std::make_unique<MapModel>();
        // Added out of uid order: the files list supplies by ascending uid.
        DataSupply *bridge17 = addSupply(*m_model, 30, 0x00100003, QStringLiteral("Bridge 17"),
                                         QStringLiteral("10.0.0.3"), 1, ModelConstants::kPortTypeAlternate);
        // This supply has two ports of the default type. "Wide" below sits on port 1 and every
        // other hall fixture on port 0.
        DataSupply *hall = addSupply(*m_model, 10, kNvuSerial, QStringLiteral("Hall"), QStringLiteral("10.0.0.1"), 2);
        DataSupply *bridge = addSupply(*m_model, 20, kSecondNvuSerial, QStringLiteral("Node Bridge"),
                                       QStringLiteral("10.0.0.2"), 1, ModelConstants::kPortTypeAlternate);
        addLight(*m_model, hall, 0x12AB, QStringLiteral("Spot A"), 0);
        // The serial is 0x1000000FF, above 2^32. The whole-supply export writes it as
        // "0001:000000FF", the high and low 32-bit halves split by a colon. Its channel 16 appears
        // as DMX address 17.
        addLight(*m_model, hall, (quint64(1) << 32) + 255, QStringLiteral("Wide"), 16, 1);
        addLight(*m_model, hall, 0x000E0003, QStringLiteral("Unaddressed"), kDefaultChannel);
        // In the whole-supply export, the unaddressed fixture, this -1 channel and channel 0 all
        // appear as address 1.
        addLight(*m_model, hall, 0x000E0004, QStringLiteral("Dark"), -1);
        addLight(*m_model, hall, 0x000E0005, QStringLiteral("Parvic Node 1"), 32);
        // The second node of a multi-node fixture appears in no file.
        addLight(*m_model, hall, 0x000E0006, QStringLiteral("Node two"), 35)->assignNewNodeId();
        // The comma in this name makes the export quote the field: "Hall, east".
        addLight(*m_model, hall, 0x000E0007, QStringLiteral("Hall, east"), 40);
        // Four serials, 0x000E0100 to 0x000E0103, go on "Node Bridge", and 0x000E0200 to
        // 0x000E0203 go on "Bridge 17".
        for (quint64 serial = 0x000E0100; serial < 0x000E0104; ++serial) {
            addLight(*m_model, bridge, serial, QStringLiteral("Node"), 0);
            addLight(*m_model, bridge17, serial + 0x100, QStringLiteral("Node"), 0);
        }
        bridge17->setProperty(QStringLiteral("DMX Address"), QStringLiteral("17"));
        // The handler is given a null second argument.
        m_handler = std::make_unique<CsvHandler>(m_model.get(), nullptr);
    }

    void allDevices()
    {
        QSignalSpy started(m_handler.get(), &CsvHandler::progressStarted);
        QSignalSpy updated(m_handler.get(), &CsvHandler::progressUpdated);
        QVERIFY(m_handler->exportCsv(path(QStringLiteral("all.csv"))));
        const QByteArray bytes = CsvTest::fileContents(path(QStringLiteral("all.csv")));
        QCOMPARE(bytes, golden(QStringLiteral("devices.csv")));
        checkLineEnds(bytes);
        QCOMPARE(started.size(), 1);
        // Three supplies are in the model. The range runs from 0 to 3, and the updates below step
        // 1, 2, 3 and then repeat 3.
        QCOMPARE(started.first(), (QList<QVariant>{0, 3, QStringLiteral("Exporting to CSV file...")}));
        QList<int> values;
        for (const auto &args : std::as_const(updated))
            values << args.first().toInt();
        QCOMPARE(values, (QList<int>{1, 2, 3, 3}));
    }

    void lightingProfile()
    {
        QSignalSpy started(m_handler.get(), &CsvHandler::progressStarted);
        QVERIFY(m_handler->exportLightingProfile(path(QStringLiteral("profile.csv"))));
        const QByteArray bytes = CsvTest::fileContents(path(QStringLiteral("profile.csv")));
        QCOMPARE(bytes, golden(QStringLiteral("profile.csv")));
        checkLineEnds(bytes);
        QCOMPARE(started.first().at(2).toString(), QStringLiteral("Creating profile..."));
    }

    void selection()
    {
        QSignalSpy started(m_handler.get(), &CsvHandler::progressStarted);
        // A chosen port selects nothing; single fixtures are written without
        // their supply line, "Parvic Node" fixtures included.
        QVERIFY(m_handler->exportSelectedCsv(path(QStringLiteral("selected.csv")), {0x12AB, 0x000E0005},
                                             {{20, 0}}, {QStringLiteral("10.0.0.254")}));
        const QByteArray bytes = CsvTest::fileContents(path(QStringLiteral("selected.csv")));
        QCOMPARE(bytes, golden(QStringLiteral("selected.csv")));
        checkLineEnds(bytes);
        QCOMPARE(started.first().at(2).toString(), QStringLiteral("Exporting Selected to CSV file..."));
    }

    void selectionOfAWholeSupply()
    {
        // A port of -1 selects the whole supply. Hall is written with its fixtures, without "Node
        // two". "Node Bridge", whose port is of the alternate type, gets only its supply line and
        // none of its four fixtures.
        QVERIFY(m_handler->exportSelectedCsv(path(QStringLiteral("whole.csv")), {}, {{10, -1}, {20, -1}}, {}));
        const QByteArray expected = "NVU_IP, New_NVU_IP, Name, Serial_Number, Dmx_Address\r\n"
                                    "10.0.0.1,,Hall,00100001,\r\n"
                                    "10.0.0.1,,Spot A,000012AB,1\r\n"
                                    "10.0.0.1,,Wide,0001:000000FF,17\r\n"
                                    "10.0.0.1,,Unaddressed,000E0003,1\r\n"
                                    "10.0.0.1,,Dark,000E0004,1\r\n"
                                    "10.0.0.1,,Parvic Node 1,000E0005,33\r\n"
                                    "10.0.0.1,,\"Hall, east\",000E0007,41\r\n"
                                    "10.0.0.2,,Node Bridge,00100002,\r\n";
        QCOMPARE(CsvTest::fileContents(path(QStringLiteral("whole.csv"))), expected);
    }

    void portOnlySelectionGivesTheHeader()
    {
        // Port-only selections of both supplies leave just the header line.
        QVERIFY(m_handler->exportSelectedCsv(path(QStringLiteral("port.csv")), {}, {{10, 0}, {20, 0}}, {}));
        QCOMPARE(CsvTest::fileContents(path(QStringLiteral("port.csv"))),
                 QByteArray("NVU_IP, New_NVU_IP, Name, Serial_Number, Dmx_Address\r\n"));
    }

    void oneSupplyWithoutFixtures()
    {
        MapModel model;
        // A supply line always leaves the Dmx_Address column empty. With no fixtures, the file
        // holds only the header and that line.
        CsvTest::addSupply(model, 5, CsvTest::kNvuSerial, QStringLiteral("Solo"), QStringLiteral("10.0.0.5"));
        CsvHandler handler(&model, nullptr);
        QVERIFY(handler.exportCsv(path(QStringLiteral("solo.csv"))));
        QCOMPARE(CsvTest::fileContents(path(QStringLiteral("solo.csv"))),
                 QByteArray("NVU_IP, New_NVU_IP, Name, Serial_Number, Dmx_Address\r\n"
                            "10.0.0.5,,Solo,00100001,\r\n"));
    }

    // 999, like -1, means no programmed channel: never a DMX address of 1000.
    void channelOutsideTheUniverseIsNone()
    {
        MapModel model;
        DataSupply *supply =
            CsvTest::addSupply(model, 5, CsvTest::kNvuSerial, QStringLiteral("Solo"), QStringLiteral("10.0.0.5"));
        // In the device export, channel 999 is written as address 1. In the profile it is
        // DMXStartAddr 0 with port index 1, and the serial is shortened to "E0001".
        CsvTest::addLight(model, supply, CsvTest::kCoveSerial, QStringLiteral("Lost"), 999);
        CsvHandler handler(&model, nullptr);
        QVERIFY(handler.exportCsv(path(QStringLiteral("999.csv"))));
        QVERIFY(handler.exportLightingProfile(path(QStringLiteral("999-profile.csv"))));
        QCOMPARE(CsvTest::fileContents(path(QStringLiteral("999.csv"))),
                 QByteArray("NVU_IP, New_NVU_IP, Name, Serial_Number, Dmx_Address\r\n"
                            "10.0.0.5,,Solo,00100001,\r\n"
                            "10.0.0.5,,Lost,000E0001,1\r\n"));
        QCOMPARE(CsvTest::fileContents(path(QStringLiteral("999-profile.csv"))),
                 QByteArray("# nvuIp, FixtureID, FixtureSN, DMXStartAddr, PortIdx, NodeCount\r\n"
                            "10.0.0.5,Lost,E0001,0,1,\r\n"));
    }

    void unopenableFileWritesNothing_data()
    {
        // 0 runs exportCsv, 1 runs exportSelectedCsv and 2 runs exportLightingProfile. The
        // write-error test uses the same codes.
        QTest::addColumn<int>("which");
        QTest::newRow("all devices") << 0;
        QTest::newRow("selection") << 1;
        QTest::newRow("profile") << 2;
    }
    void unopenableFileWritesNothing()
    {
        QFETCH(int, which);
        QSignalSpy started(m_handler.get(), &CsvHandler::progressStarted);
        QSignalSpy updated(m_handler.get(), &CsvHandler::progressUpdated);
        // These folders do not exist, so opening the file fails.
        const QString name = path(QStringLiteral("no/such/folder/out.csv"));
        const bool written = which == 0   ? m_handler->exportCsv(name)
                             : which == 1 ? m_handler->exportSelectedCsv(name, {0x12AB}, {{10, -1}}, {})
                                          : m_handler->exportLightingProfile(name);
        QVERIFY(!written);
        // No progress is announced when the file cannot be opened. Each export therefore opens its
        // file before it emits progressStarted.
        QVERIFY(started.isEmpty());
        QVERIFY(updated.isEmpty());
        QVERIFY(!QFile::exists(name));
    }

    // A write that fails after the file was opened (here: the file-size
    // limit, as on a full disk) fails the export, and the file that was
    // there before stays as it was.
    void writeErrorFailsAndKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<qint64>("limit");
        // 64 bytes cuts the write early. The "one byte short" rows fail only on the very last byte
        // of the expected output.
        QTest::newRow("all devices") << 0 << qint64(64);
        QTest::newRow("selection") << 1 << qint64(64);
        QTest::newRow("profile") << 2 << qint64(64);
        QTest::newRow("all devices, one byte short") << 0 << golden(QStringLiteral("devices.csv")).size() - 1;
        QTest::newRow("profile, one byte short") << 2 << golden(QStringLiteral("profile.csv")).size() - 1;
    }
    void writeErrorFailsAndKeepsTheOldFile()
    {
        QFETCH(int, which);
        QFETCH(qint64, limit);
        const QString name = path(QStringLiteral("kept.csv"));
        {
            // A known earlier file that the failed export must leave as it was.
            QFile old(name);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old contents\r\n");
        }
        bool written = true;
        {
            // Scoped, so the limit is lifted before the file is read back. isSet confirms the
            // limit is in force, so the failure below comes from the write.
            const FileSizeLimit fileLimit(limit);
            QVERIFY(fileLimit.isSet());
            written = which == 0   ? m_handler->exportCsv(name)
                      : which == 1 ? m_handler->exportSelectedCsv(name, {}, {{10, -1}}, {})
                                   : m_handler->exportLightingProfile(name);
        }
        QVERIFY(!written);
        QCOMPARE(CsvTest::fileContents(name), QByteArray("old contents\r\n"));
        // The failed export leaves no partial or temporary file beside the kept one.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.csv")});
    }
};

// Builds the test executable's main function around TestCsvExport.
QTEST_MAIN(TestCsvExport)
#include "tst_csvexport.moc"

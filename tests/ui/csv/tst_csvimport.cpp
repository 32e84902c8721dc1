#include "csvhandler.h"
#include "csvtestmodel.h"
#include "devicedictionary.h"
#include "manualclock.h"
#include "propertymapper.h"
#include "recordingtransport.h"
#include "../../gui/scriptedprompter.h"
#include "vyrexidentifier.h"
#include "vyrexreadinterface.h"
#include "vyrexwriteinterface.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The header row the import accepts, with a blank after each comma; invalidHeader adds a sixth
// empty field to it to get a refusal.
const QString kHeader = QStringLiteral("NVU_IP, New_NVU_IP, Name, Serial_Number, Dmx_Address");
// Name of the light and supply property holding the DMX address; its values are kept as text.
const QString kDmx = QStringLiteral("DMX Address");

} // namespace

// The import with its writes recorded on a transport and its waits on the
// manual clock: the order of the writes and the time between them, the
// report and the question, and what the model holds afterwards.
class TestCsvImport : public QObject
{
    Q_OBJECT

private:
    // Every member is rebuilt by init for each test, so no test sees another's model, clock time
    // or recorded frames.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<RecordingTransport> m_sent;
    // Reader and writer both send through m_sent, which is given the same manual clock, so every
    // frame they send appears in m_sent->entries() with its time.
    std::unique_ptr<VyrexReadInterface> m_reader;
    std::unique_ptr<VyrexWriteInterface> m_writer;
    std::unique_ptr<MapModel> m_model;
    std::unique_ptr<CsvHandler> m_handler;

    QString writeFile(const QStringList &lines, const QString &name = QStringLiteral("import.csv"))
    {
        // Lines are joined and ended with CR LF and written as UTF-8, so the last line also
        // carries its line end; the path handed back is what the tests pass to importCsv.
        const QString path = m_dir->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
        return path;
    }

    // "time address description" of every device-protocol datagram sent.
    QStringList sent() const
    {
        QStringList lines;
        // Entries with a non-negative pauseMs and those of other protocols are left out, so only
        // device-protocol frames appear, each as "atMs address description";
        // rowsOffTheCurrentNetwork compares this count with all entries to show nothing else was
        // recorded.
        for (const SentDatagrams::Entry &e : m_sent->entries()) {
            if (e.pauseMs < 0 && e.protocol == DeviceTransport::VYREX)
                lines << QStringLiteral("%1 %2 %3")
                             .arg(e.atMs)
                             .arg(e.address, SentDatagrams::describeDatagram(e.datagram));
        }
        return lines;
    }

    // The datagrams of one fixture write that starts at `at`: advanced
    // mode, the two EEPROM bytes of the value and the reset, 50 ms apart.
    static QStringList fixtureWrite(qint64 at, const QString &address, const QString &serial, int dmx)
    {
        // The expected EEPROM bytes come from the property mapper's device value for the address,
        // not from the raw address number.
        const quint32 value = PropertyMapper::instance()->toDeviceValueByToken(QStringLiteral("DMX_ADDRESS"),
                                                                               QString::number(dmx));
        QStringList lines;
        // Five AdvancedMode frames at at, at+50 … at+200, then the low byte to location 64 at
        // +250, the high byte to 65 at +300 and Reset at +350; for at = 1400 the reset is expected
        // at 1750.
        for (int i = 0; i < 5; ++i)
            lines << QStringLiteral("%1 %2 AdvancedMode").arg(at + 50 * i).arg(address);
        // Width 2, base 16 and '0' fill print each byte as two hex digits, e.g. 0x05 rather than
        // 0x5.
        lines << QStringLiteral("%1 %2 EEWrite %3 64=0x%4").arg(at + 250).arg(address, serial)
                     .arg(value & 0xFF, 2, 16, QLatin1Char('0'));
        lines << QStringLiteral("%1 %2 EEWrite %3 65=0x%4").arg(at + 300).arg(address, serial)
                     .arg((value >> 8) & 0xFF, 2, 16, QLatin1Char('0'));
        lines << QStringLiteral("%1 %2 Reset").arg(at + 350).arg(address);
        return lines;
    }

    // Looks the light up by serial; tests dereference the result directly, so the serial must be
    // in the model.
    Light *light(quint64 uid) const { return m_model->getLight(uid); }

    // The answers to the question about bad lines.
    static void answers()
    {
        // Data rows for tests that answer the bad-lines question: No first, then Yes.
        QTest::addColumn<bool>("proceed");
        QTest::newRow("No") << false;
        QTest::newRow("Yes") << true;
    }
    // Answers the question, and the end box after Yes.
    static void answerTheQuestion(ScriptedPrompter &prompter, bool proceed)
    {
        // Answers are queued in the order the boxes appear: the question first, then after Yes the
        // closing "Import Process Complete" box, which needs its own Ok; after No no second box is
        // shown.
        prompter.answerMessage(proceed ? QMessageBox::Yes : QMessageBox::No);
        if (proceed)
            prompter.answerMessage(QMessageBox::Ok);
    }

private Q_SLOTS:
    // Built-in data is registered once for the whole run, unlike the objects init rebuilds per
    // test.
    void initTestCase() { CsvTest::registerBuiltInData(); }

    void init()
    {
        using namespace CsvTest;
        // Each object takes pointers to those made before it, so the clock comes before the
        // transport, the transport before the reader, the reader before the writer, and model and
        // writer before the handler.
        m_dir = std::make_unique<QTemporaryDir>();
        m_clock = std::make_unique<ManualClock>();
        m_sent = std::make_unique<RecordingTransport>(m_clock.get());
        m_reader = std::make_unique<VyrexReadInterface>(DeviceDictionary::instance(), PropertyMapper::instance(),
                                                        m_sent.get());
        // Reader and writer take the manual clock so their waits and the recorded times are the
        // same time the tests compare against m_clock->now().
        m_reader->setClock(m_clock.get());
        m_writer = std::make_unique<VyrexWriteInterface>(m_reader.get(), DeviceDictionary::instance(),
                                                         PropertyMapper::instance(), m_sent.get());
        m_writer->setClock(m_clock.get());
        m_model = std::make_unique<MapModel>();
        DataSupply *hall = addSupply(*m_model, 10, kNvuSerial, QStringLiteral("Hall"), QStringLiteral("10.0.0.1"));
        DataSupply *stage =
            addSupply(*m_model, 20, kSecondNvuSerial, QStringLiteral("Stage"), QStringLiteral("10.0.0.2"));
        // Spot on Hall at channel 0 with DMX Address "1", and Wall on Stage at channel 9 with
        // "10": the channel is one less than the address, as the checks after each import show (17
        // gives 16).
        addLight(*m_model, hall, kCoveSerial, QStringLiteral("Spot"), 0)->setProperty(kDmx, QStringLiteral("1"));
        addLight(*m_model, stage, kSecondCoveSerial, QStringLiteral("Wall"), 9)
            ->setProperty(kDmx, QStringLiteral("10"));
        m_handler = std::make_unique<CsvHandler>(m_model.get(), m_writer.get());
    }

    void cleanup()
    {
        // Objects are freed users first: the handler holds the model and writer, the writer holds
        // the reader; the folder, clock and transport are replaced when the next init assigns new
        // ones.
        m_handler.reset();
        m_model.reset();
        m_writer.reset();
        m_reader.reset();
    }

    // Fixture properties, then names, then addresses, each followed by its
    // wait: 1000 ms after a property, 700 ms after a name, 1000 ms after the
    // names, 200 ms after an address change.
    void writesInOrderWithTheirWaits()
    {
        // The one Ok answers the closing box; no question is expected since every line is valid.
        ScriptedPrompter prompter;
        prompter.answerMessage(QMessageBox::Ok);
        QSignalSpy started(m_handler.get(), &CsvHandler::progressStarted);
        QSignalSpy updated(m_handler.get(), &CsvHandler::progressUpdated);
        // Spot's DMX Address goes to 17; Stage gets a new name and a new IP address; Hall a new
        // name; Wall's DMX Address goes to 33.
        const QString file = writeFile({kHeader,
                                        QStringLiteral("10.0.0.1,,Spot,000E0001,17"),
                                        QStringLiteral("10.0.0.2,172.31.250.20,Stage B,00100002,"),
                                        QStringLiteral("10.0.0.1,,Hall East,00100001,"),
                                        QStringLiteral("10.0.0.2,,Wall,000E0002,33")});
        QVERIFY(m_handler->importCsv(file));

        // Spot's write at 0, Wall's 1400 later, then Stage B's name at 2800 and Hall East's 700 ms
        // later at 3500: every property write comes before any name, and names follow file order.
        QStringList expected = fixtureWrite(0, QStringLiteral("10.0.0.1"), QStringLiteral("000E0001"), 17)
                               + fixtureWrite(1400, QStringLiteral("10.0.0.2"), QStringLiteral("000E0002"), 33);
        expected << QStringLiteral("2800 10.0.0.2 SetIdString Stage B")
                 << QStringLiteral("3500 10.0.0.1 SetIdString Hall East");
        const QStringList lines = sent();
        // Only the prefix is compared exactly; the address change after it sends frames not pinned
        // here.
        QCOMPARE(lines.mid(0, expected.size()), expected);
        // The address change starts once the names' final 1000 ms passed: the
        // read interface's sync broadcasts, then the discovery of the supply
        // at its address, then 200 ms.
        QVERIFY(lines.size() > expected.size());
        // 5200 = 3500 for the last name + its 700 ms + the 1000 ms after the names.
        QVERIFY2(lines.at(expected.size()).startsWith(QLatin1String("5200 ")), qPrintable(lines.at(expected.size())));
        // The last recorded frame is the discovery at the supply's old address, and the clock
        // stops exactly 200 ms after it.
        const QStringList discovery = lines.last().split(QLatin1Char(' '));
        QCOMPARE(discovery.mid(1), (QStringList{"10.0.0.2", "type", "0x0001"}));
        QCOMPARE(m_clock->now(), discovery.at(0).toLongLong() + 200);
        // After importCsv returns, the writer still keeps the old address mapped to the new one.
        QCOMPARE(m_writer->pendingIpChangeTable().value(QStringLiteral("10.0.0.2")), QStringLiteral("172.31.250.20"));

        // The model took every value after its write.
        QCOMPARE(light(CsvTest::kCoveSerial)->getProperty(kDmx), QStringLiteral("17"));
        // Channel 16 follows from address 17, one less.
        QCOMPARE(light(CsvTest::kCoveSerial)->getChannel(), 16);
        QCOMPARE(light(CsvTest::kSecondCoveSerial)->getProperty(kDmx), QStringLiteral("33"));
        QCOMPARE(m_model->getDataSupply(20)->getName(), QStringLiteral("Stage B"));
        QCOMPARE(m_model->getDataSupply(20)->getIpAddress(), QStringLiteral("172.31.250.20"));
        QCOMPARE(m_model->getDataSupply(10)->getName(), QStringLiteral("Hall East"));

        QCOMPARE(started.size(), 1);
        // progressStarted is emitted once with the range 0..3 and a label; progressUpdated then
        // reports 1, 2 and 3 in that order.
        QCOMPARE(started.first(), (QList<QVariant>{0, 3, QStringLiteral("Importing CSV file...")}));
        QList<int> values;
        for (const auto &args : std::as_const(updated))
            values << args.first().toInt();
        QCOMPARE(values, (QList<int>{1, 2, 3}));
        // Only the closing box was shown: a plain Ok box, no question.
        QCOMPARE(prompter.asked().size(), 1);
        QCOMPARE(prompter.asked().first().title, QStringLiteral("Import Complete"));
        QCOMPARE(prompter.asked().first().text, QStringLiteral("Import Process Complete"));
        QCOMPARE(prompter.asked().first().buttons, QMessageBox::Ok);
        QVERIFY(prompter.unexpected().isEmpty());
    }

    void reportNamesTheBadLines_data() { answers(); }
    void reportNamesTheBadLines()
    {
        QFETCH(bool, proceed);
        ScriptedPrompter prompter;
        // Rows 3 to 5 are bad, so the question comes first; the queued answer decides whether the
        // import goes on.
        answerTheQuestion(prompter, proceed);
        const QString file = writeFile({kHeader,
                                        QStringLiteral("10.0.0.1,,Spot,000E0001,17"),
                                        QStringLiteral("10.0.0.9,,Spot,000E0001,5"),
                                        QStringLiteral("10.0.0.1,,Spot,000E0001,513"),
                                        QStringLiteral("10.0.0.256,,X,000E0001,5")});
        const QStringList before = CsvTest::dump(*m_model);
        QSignalSpy started(m_handler.get(), &CsvHandler::progressStarted);
        // importCsv returns the answer: false after No, true after Yes once the one good row is
        // written.
        QCOMPARE(m_handler->importCsv(file), proceed);

        QVERIFY(!prompter.asked().isEmpty());
        const ScriptedPrompter::Asked question = prompter.asked().first();
        QCOMPARE(question.title, QStringLiteral("Import Errors"));
        QCOMPARE(question.text, QStringLiteral("Some rows contain invalid values or are for devices not present in "
                                               "the device tree.  Proceed to import valid rows?"));
        // Rows count from 1 with the header as row 1, so the first data line is row 2; row 5 fails
        // two checks, given in one line joined by ", ".
        QCOMPARE(question.detailedText, QStringLiteral("Following errors occured : \n"
                                                       "\nRow : 3 -  Nonexistent IP Address - 10.0.0.9"
                                                       "\nRow : 4 -  Invalid Property Value - 513"
                                                       "\nRow : 5 -  Invalid IP Address - 10.0.0.256,"
                                                       " Nonexistent IP Address - 10.0.0.256"));
        QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY(prompter.unexpected().isEmpty());
        // After No nothing happens at all: no frames, no progress, no model change and not even a
        // wait, the clock staying at 0.
        if (!proceed) {
            QVERIFY(m_sent->entries().isEmpty());
            QVERIFY(started.isEmpty());
            QCOMPARE(CsvTest::dump(*m_model), before);
            QCOMPARE(m_clock->now(), 0);
            return;
        }
        // After Yes only row 2 is written; row 4 names the same fixture, but its 513 was rejected.
        QCOMPARE(sent(), fixtureWrite(0, QStringLiteral("10.0.0.1"), QStringLiteral("000E0001"), 17));
        QCOMPARE(light(CsvTest::kCoveSerial)->getProperty(kDmx), QStringLiteral("17"));
        QCOMPARE(prompter.asked().last().text, QStringLiteral("Import Process Complete"));
    }

    // What the line check lets through is what the write takes: an address
    // outside 1..512 is named before the question, on a fixture that keeps
    // the address and on one that keeps the 0-based offset alike; one inside
    // reaches the EEPROM in the fixture's own form.
    void dmxAddressBoundsAgreeWithTheWrite_data()
    {
        QTest::addColumn<quint64>("serial");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("deviceValue"); // -1: named before the question
        QTest::newRow("address fixture, 0") << CsvTest::kCoveSerial << 0 << -1;
        QTest::newRow("address fixture, 1") << CsvTest::kCoveSerial << 1 << 1;
        QTest::newRow("address fixture, 512") << CsvTest::kCoveSerial << 512 << 512;
        QTest::newRow("address fixture, 513") << CsvTest::kCoveSerial << 513 << -1;
        QTest::newRow("offset fixture, 0") << CsvTest::kLinearSerial << 0 << -1;
        QTest::newRow("offset fixture, 1") << CsvTest::kLinearSerial << 1 << 0;
        QTest::newRow("offset fixture, 512") << CsvTest::kLinearSerial << 512 << 511;
        QTest::newRow("offset fixture, 513") << CsvTest::kLinearSerial << 513 << -1;
    }
    void dmxAddressBoundsAgreeWithTheWrite()
    {
        QFETCH(quint64, serial);
        QFETCH(int, address);
        QFETCH(int, deviceValue);
        // kLinearSerial is not in the model from init, so it is added to Hall for its rows;
        // kCoveSerial is Spot.
        if (serial == CsvTest::kLinearSerial)
            CsvTest::addLight(*m_model, m_model->getDataSupply(10), serial, QStringLiteral("Strip"), 99);
        // Setting 100 first makes 1 and 512 differ from the model's value, so the valid rows are
        // real changes and get written.
        light(serial)->setProperty(kDmx, QStringLiteral("100"));
        const QString serialText = serialNumberToString(serial);
        const bool named = deviceValue < 0;
        ScriptedPrompter prompter;
        // Out-of-range rows get the question and then the closing box; in-range rows get the
        // closing box only.
        if (named)
            answerTheQuestion(prompter, true);
        else
            prompter.answerMessage(QMessageBox::Ok);
        const QString file =
            writeFile({kHeader, QStringLiteral("10.0.0.1,,Fixture,%1,%2").arg(serialText).arg(address)});
        QVERIFY(m_handler->importCsv(file));
        QVERIFY(prompter.unexpected().isEmpty());
        QCOMPARE(prompter.asked().last().text, QStringLiteral("Import Process Complete"));
        if (named) {
            QCOMPARE(prompter.asked().size(), 2);
            // Only the address error is named: the line check rejects 0 and 513 on both fixture
            // kinds alike.
            QCOMPARE(prompter.asked().first().detailedText,
                     QStringLiteral("Following errors occured : \n\nRow : 2 -  Invalid Property Value - %1")
                         .arg(address));
            QCOMPARE(sent(), QStringList{});
            // The rejected row sends nothing and leaves the property at 100.
            QCOMPARE(light(serial)->getProperty(kDmx), QStringLiteral("100"));
            return;
        }
        QCOMPARE(prompter.asked().size(), 1);
        // The EEPROM bytes of the value, low byte first.
        quint32 written = 0;
        int bytes = 0;
        const QString marker = QStringLiteral(" EEWrite %1 ").arg(serialText);
        for (const QString &line : sent()) {
            if (!line.contains(marker))
                continue;
            // Each EEWrite byte is shifted by 8 times its position, low byte first: 511 arrives as
            // 0xff then 0x01, giving 0xff | 0x01 << 8 = 511.
            written |= line.section(QLatin1String("=0x"), 1).toUInt(nullptr, 16) << (8 * bytes++);
        }
        QCOMPARE(bytes, 2);
        QCOMPARE(written, quint32(deviceValue));
        // The model keeps the file's 1-based address on both kinds, whatever form the EEPROM took.
        QCOMPARE(light(serial)->getProperty(kDmx), QString::number(address));
    }

    // A fixture kept as a 0-based offset at the last channel goes out as
    // 512 and reads back as it was: unchanged, nothing is written; moved
    // meanwhile, the file puts it back, and its EEPROM takes 511 (the
    // offset) where a fixture that keeps the address takes 512.
    void exportReadBackKeepsTheLastChannel_data()
    {
        QTest::addColumn<quint64>("serial");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<int>("deviceValue"); // -1: nothing written
        QTest::newRow("offset fixture, unchanged") << CsvTest::kLinearSerial << false << -1;
        QTest::newRow("offset fixture, moved") << CsvTest::kLinearSerial << true << 511;
        QTest::newRow("address fixture, unchanged") << CsvTest::kCoveSerial << false << -1;
        QTest::newRow("address fixture, moved") << CsvTest::kCoveSerial << true << 512;
    }
    void exportReadBackKeepsTheLastChannel()
    {
        QFETCH(quint64, serial);
        QFETCH(bool, moved);
        QFETCH(int, deviceValue);
        // The linear fixture is added at channel 511; Spot already exists, and setting 512 below
        // moves it to channel 511 as well.
        if (serial == CsvTest::kLinearSerial)
            CsvTest::addLight(*m_model, m_model->getDataSupply(10), serial, QStringLiteral("Strip"), 511);
        light(serial)->setProperty(kDmx, QStringLiteral("512"));
        QCOMPARE(light(serial)->getChannel(), 511);
        const QString serialText = serialNumberToString(serial);
        const QString file = m_dir->filePath(QStringLiteral("last.csv"));
        QVERIFY(m_handler->exportCsv(file));
        // Both kinds export 512, the last channel plus one, whatever their EEPROM form.
        const QByteArray line = QStringLiteral("10.0.0.1,,%1,%2,512\r\n")
                                    .arg(light(serial)->getName(), serialText)
                                    .toUtf8();
        QVERIFY2(CsvTest::fileContents(file).contains(line), CsvTest::fileContents(file).constData());
        // Moving to 100 makes the file's 512 a change; unmoved, the line equals the model and
        // nothing is written.
        if (moved)
            light(serial)->setProperty(kDmx, QStringLiteral("100"));
        ScriptedPrompter prompter;
        prompter.answerMessage(QMessageBox::Ok);
        QVERIFY(m_handler->importCsv(file));
        QVERIFY(prompter.unexpected().isEmpty());
        QCOMPARE(prompter.asked().size(), 1);
        QCOMPARE(prompter.asked().first().text, QStringLiteral("Import Process Complete"));
        // The EEPROM bytes of the value, low byte first.
        quint32 written = 0;
        int bytes = 0;
        const QString marker = QStringLiteral(" EEWrite %1 ").arg(serialText);
        for (const QString &sentLine : sent()) {
            if (!sentLine.contains(marker))
                continue;
            written |= sentLine.section(QLatin1String("=0x"), 1).toUInt(nullptr, 16) << (8 * bytes++);
        }
        if (deviceValue < 0) {
            QCOMPARE(sent(), QStringList{});
        } else {
            QCOMPARE(bytes, 2);
            QCOMPARE(written, quint32(deviceValue));
        }
        // Either way the model ends at 512 on channel 511, the exported value read back.
        QCOMPARE(light(serial)->getProperty(kDmx), QStringLiteral("512"));
        QCOMPARE(light(serial)->getChannel(), 511);
    }

    // A light whose serial is an Ethernet fixture's goes out at its last
    // channel as 512 (channel + 1), as every light does; read back, its line
    // is a supply line by its type, and the light the model holds of that
    // serial keeps it to the shown range: no error, nothing written,
    // nothing changed.
    void ethernetFixtureLightAtTheLastChannelReadsBack()
    {
        // Supply 30 and a light Bar on it share kEthernetFixtureSerial, exported as 00300102, so
        // one serial is both a supply and a light.
        DataSupply *bar = CsvTest::addSupply(*m_model, 30, CsvTest::kEthernetFixtureSerial, QStringLiteral("Bar"),
                                             QStringLiteral("10.0.0.3"));
        CsvTest::addLight(*m_model, bar, CsvTest::kEthernetFixtureSerial, QStringLiteral("Bar"), 511)
            ->setProperty(kDmx, QStringLiteral("512"));
        const QString file = m_dir->filePath(QStringLiteral("ethernet.csv"));
        QVERIFY(m_handler->exportCsv(file));
        // The exported line carries the light's value: channel 511 plus one.
        QVERIFY2(CsvTest::fileContents(file).contains("10.0.0.3,,Bar,00300102,512\r\n"),
                 CsvTest::fileContents(file).constData());
        const QStringList before = CsvTest::dump(*m_model);
        ScriptedPrompter prompter;
        prompter.answerMessage(QMessageBox::Ok);
        QVERIFY(m_handler->importCsv(file));
        QVERIFY(prompter.unexpected().isEmpty());
        QCOMPARE(prompter.asked().size(), 1);
        QCOMPARE(prompter.asked().first().text, QStringLiteral("Import Process Complete"));
        // The line is read as a supply line, and a supply line's DMX Address is never written, so
        // nothing is sent and the dump is unchanged.
        QCOMPARE(sent(), QStringList{});
        QCOMPARE(CsvTest::dump(*m_model), before);
        QCOMPARE(light(CsvTest::kEthernetFixtureSerial)->getChannel(), 511);
        QCOMPARE(light(CsvTest::kEthernetFixtureSerial)->getProperty(kDmx), QStringLiteral("512"));
    }

    // A supply line's DMX address is never written and keeps its
    // property's own range (0..511 for the supplies' 0-based offset) unless
    // the model holds a light of its serial (then 1..512, as exported).
    void supplyLineDmxAddressBounds_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("error"); // empty: taken
        QTest::newRow("NVU supply, 0") << "10.0.0.1,,Hall,00100001,0" << "";
        QTest::newRow("NVU supply, 511") << "10.0.0.1,,Hall,00100001,511" << "";
        QTest::newRow("NVU supply, 512") << "10.0.0.1,,Hall,00100001,512" << "Invalid Property Value - 512";
        QTest::newRow("Ethernet fixture light, 512") << "10.0.0.1,,Hall,00300102,512" << "";
        QTest::newRow("Ethernet fixture light, 0") << "10.0.0.1,,Hall,00300102,0" << "Invalid Property Value - 0";
        QTest::newRow("Ethernet fixture without a light, 0") << "10.0.0.1,,Hall,00300001,0" << "";
        QTest::newRow("Ethernet fixture without a light, 512")
            << "10.0.0.1,,Hall,00300001,512" << "Invalid Property Value - 512";
    }
    void supplyLineDmxAddressBounds()
    {
        QFETCH(QString, line);
        QFETCH(QString, error);
        // Every row gets the light Bar with kEthernetFixtureSerial (00300102) on Hall at channel
        // 511; 00300001 is a serial with no light.
        CsvTest::addLight(*m_model, m_model->getDataSupply(10), CsvTest::kEthernetFixtureSerial,
                          QStringLiteral("Bar"), 511);
        const QStringList before = CsvTest::dump(*m_model);
        ScriptedPrompter prompter;
        // A rejected row means the question plus the closing box; a taken row only the closing
        // box.
        if (!error.isEmpty())
            answerTheQuestion(prompter, true);
        else
            prompter.answerMessage(QMessageBox::Ok);
        QVERIFY(m_handler->importCsv(writeFile({kHeader, line})));
        QVERIFY(prompter.unexpected().isEmpty());
        QCOMPARE(prompter.asked().size(), error.isEmpty() ? 1 : 2);
        if (!error.isEmpty())
            QCOMPARE(prompter.asked().first().detailedText,
                     QStringLiteral("Following errors occured : \n\nRow : 2 -  %1").arg(error));
        QCOMPARE(prompter.asked().last().text, QStringLiteral("Import Process Complete"));
        // Even taken rows send nothing and change nothing: a supply line's DMX Address is only
        // checked.
        QCOMPARE(sent(), QStringList{});
        QCOMPARE(CsvTest::dump(*m_model), before);
    }

    // Devices are reached only on the current network, and the import never
    // switches networks: a write to a device of another network (or of no
    // network) is not sent at all, neither its frames nor the broadcasts of
    // an address change, and the end box names it with the reason. The rows
    // of the current network are written at their usual times; a rename
    // that only the model takes still happens.
    void rowsOffTheCurrentNetworkAreNamedAndNotSent_data()
    {
        QTest::addColumn<int>("reach");
        QTest::addColumn<QString>("reason");
        QTest::newRow("another network") << int(DeviceTransport::Reach::OtherNetwork)
                                         << QStringLiteral("not sent: the device is on another network than the "
                                                           "current one; select that network and import again");
        QTest::newRow("no network") << int(DeviceTransport::Reach::NoNetwork)
                                    << QStringLiteral("not sent: the device is on no network of this computer");
        QTest::newRow("current network not connected")
            << int(DeviceTransport::Reach::CurrentNetworkDown)
            << QStringLiteral("not sent: the current network is not connected");
    }
    void rowsOffTheCurrentNetworkAreNamedAndNotSent()
    {
        QFETCH(int, reach);
        QFETCH(QString, reason);
        // Ties each data row's reason text to the handler's own constant, so the expected detail
        // lines use the very text the handler reports.
        const QHash<int, QString> reasons{{int(DeviceTransport::Reach::OtherNetwork), CsvHandler::kOtherNetworkReason},
                                          {int(DeviceTransport::Reach::NoNetwork), CsvHandler::kNoNetworkReason},
                                          {int(DeviceTransport::Reach::CurrentNetworkDown),
                                           CsvHandler::kNotConnectedReason}};
        QCOMPARE(reason, reasons.value(reach));
        m_sent->reach = [reach](const QString &address) {
            return address == QLatin1String("10.0.0.2") ? DeviceTransport::Reach(reach)
                                                        : DeviceTransport::Reach::CurrentNetwork;
        };
        ScriptedPrompter prompter;
        prompter.answerMessage(QMessageBox::Ok);
        const QString file = writeFile({kHeader,
                                        QStringLiteral("10.0.0.1,,Spot,000E0001,17"),
                                        QStringLiteral("10.0.0.2,,Wall renamed,000E0002,33"),
                                        QStringLiteral("10.0.0.2,172.31.250.20,Stage B,00100002,"),
                                        QStringLiteral("10.0.0.1,,Hall East,00100001,")});
        // Returns false because some writes were not sent, even though the reachable rows went
        // through.
        QVERIFY(!m_handler->importCsv(file));

        // Only the current network's writes left: the fixture at 0, the name
        // after its 1000 ms and reset; then 700 ms and the names' 1000 ms.
        QCOMPARE(sent(), fixtureWrite(0, QStringLiteral("10.0.0.1"), QStringLiteral("000E0001"), 17)
                             << QStringLiteral("1400 10.0.0.1 SetIdString Hall East"));
        // Equal sizes mean no other entry of any kind was recorded, broadcasts of an address
        // change included.
        QCOMPARE(m_sent->entries().size(), sent().size());
        // 3100: Hall East's name at 1400, its 700 ms, then the names' 1000 ms; the skipped writes
        // added no wait.
        QCOMPARE(m_clock->now(), 1400 + 700 + 1000);
        QVERIFY(m_writer->pendingIpChangeTable().isEmpty());

        QVERIFY(prompter.unexpected().isEmpty());
        QCOMPARE(prompter.asked().size(), 1);
        const ScriptedPrompter::Asked box = prompter.asked().first();
        QCOMPARE(box.title, QStringLiteral("Import Errors"));
        QCOMPARE(box.text, QStringLiteral("3 writes failed"));
        // Detail lines use the model's name at report time: Wall's rename was applied, Stage's
        // name was not; each line ends with the row's reason.
        QCOMPARE(box.informativeText, QStringLiteral("3 of them were not sent: the current network does not reach "
                                                     "their devices. The details give the reason for each."));
        QCOMPARE(box.detailedText, QStringLiteral("Following writes failed : \n"
                                                  "\nDevice : Wall renamed (000E0002) - DMX Address - 33 - %1"
                                                  "\nDevice : Stage (00100002) - Name - Stage B - %1"
                                                  "\nDevice : Stage (00100002) - IP Address - 172.31.250.20 - %1")
                                       .arg(reason));

        QCOMPARE(light(CsvTest::kCoveSerial)->getProperty(kDmx), QStringLiteral("17"));
        QCOMPARE(m_model->getDataSupply(10)->getName(), QStringLiteral("Hall East"));
        // Wall keeps DMX Address 10 since its write was not sent, yet its model-only rename is
        // applied.
        QCOMPARE(light(CsvTest::kSecondCoveSerial)->getProperty(kDmx), QStringLiteral("10"));
        QCOMPARE(light(CsvTest::kSecondCoveSerial)->getName(), QStringLiteral("Wall renamed"));
        QCOMPARE(m_model->getDataSupply(20)->getName(), QStringLiteral("Stage"));
        QCOMPARE(m_model->getDataSupply(20)->getIpAddress(), QStringLiteral("10.0.0.2"));
    }

    // Renames and new fixtures wait for the answer: No leaves the model as
    // it was; Yes brings them in.
    void noLeavesTheModelUnchanged_data() { answers(); }
    void noLeavesTheModelUnchanged()
    {
        QFETCH(bool, proceed);
        ScriptedPrompter prompter;
        answerTheQuestion(prompter, proceed);
        const QString file = writeFile({kHeader,
                                        QStringLiteral("10.0.0.1,,Spot renamed,000E0001,"),
                                        QStringLiteral("10.0.0.2,,New one,000E0009,40"),
                                        QStringLiteral("10.0.0.2,,Stage B,00100002,"),
                                        QStringLiteral("10.0.0.7,,Lost,000E0001,5")});
        const QStringList before = CsvTest::dump(*m_model);
        QCOMPARE(m_handler->importCsv(file), proceed);
        if (!proceed) {
            QCOMPARE(CsvTest::dump(*m_model), before);
            QVERIFY(m_sent->entries().isEmpty());
            return;
        }
        QCOMPARE(light(CsvTest::kCoveSerial)->getName(), QStringLiteral("Spot renamed"));
        Light *added = light(0x000E0009);
        QVERIFY(added);
        QCOMPARE(added->getName(), QStringLiteral("New one"));
        QCOMPARE(added->getDataSupplyUid(), 20u);
        QCOMPARE(added->getProperty(kDmx), QStringLiteral("40"));
        QCOMPARE(m_model->getDataSupply(20)->getLightUids(), (QList<quint64>{CsvTest::kSecondCoveSerial, 0x000E0009}));
        QCOMPARE(m_model->getDataSupply(20)->getName(), QStringLiteral("Stage B"));
        // The new fixture's property was written; the rename was not.
        QCOMPARE(sent().first(), QStringLiteral("0 10.0.0.2 AdvancedMode"));
    }

    void fileRepeatingTheModelWritesNothing()
    {
        ScriptedPrompter prompter;
        prompter.answerMessage(QMessageBox::Ok);
        const QString file = m_dir->filePath(QStringLiteral("same.csv"));
        // Export then import of the same file: every value matches the model.
        QVERIFY(m_handler->exportCsv(file));
        const QStringList before = CsvTest::dump(*m_model);
        QVERIFY(m_handler->importCsv(file));
        QVERIFY(m_sent->entries().isEmpty());
        // The clock still moves 1000 ms: the wait after the names runs even when no name was
        // written.
        QCOMPARE(m_clock->now(), 1000);
        QCOMPARE(CsvTest::dump(*m_model), before);
        QCOMPARE(prompter.asked().size(), 1);
        QCOMPARE(prompter.asked().first().text, QStringLiteral("Import Process Complete"));
    }

    void twoLinesForOneFixtureWriteBoth()
    {
        ScriptedPrompter prompter;
        prompter.answerMessage(QMessageBox::Ok);
        const QString file = writeFile({kHeader, QStringLiteral("10.0.0.1,,Spot,000E0001,17"),
                                        QStringLiteral("10.0.0.1,,Spot,000E0001,33")});
        QVERIFY(m_handler->importCsv(file));
        // Both values are written, the second 1400 ms after the first, and the model ends with the
        // later 33.
        QCOMPARE(sent(), fixtureWrite(0, QStringLiteral("10.0.0.1"), QStringLiteral("000E0001"), 17)
                             + fixtureWrite(1400, QStringLiteral("10.0.0.1"), QStringLiteral("000E0001"), 33));
        QCOMPARE(light(CsvTest::kCoveSerial)->getProperty(kDmx), QStringLiteral("33"));
    }

    // An address the import wrote is the file's, not one the fixture
    // reported: a setting its supply takes for the first time afterwards
    // moves the fixture as it moves any light.
    void importedAddressIsNoReport()
    {
        ScriptedPrompter prompter;
        prompter.answerMessage(QMessageBox::Ok);
        // The light starts as reported so the test can see the import clear it.
        light(CsvTest::kCoveSerial)->setAddressReported(true);
        const QString file = writeFile({kHeader, QStringLiteral("10.0.0.1,,Spot,000E0001,17")});
        QVERIFY(m_handler->importCsv(file));
        QCOMPARE(light(CsvTest::kCoveSerial)->getChannel(), 16);
        QVERIFY(!light(CsvTest::kCoveSerial)->isAddressReported());
        // Setting the supply's DMX Address to 11 moves Spot from channel 16 to 26.
        m_model->getDataSupply(10)->setProperty(kDmx, QStringLiteral("11"));
        QCOMPARE(light(CsvTest::kCoveSerial)->getChannel(), 26);
    }

    // The file's last word wins: a later line back at the model's own name
    // drops the change an earlier line queued.
    void laterLineWithTheModelsValueDropsTheChange()
    {
        ScriptedPrompter prompter;
        prompter.answerMessage(QMessageBox::Ok);
        const QString file = writeFile({kHeader, QStringLiteral("10.0.0.1,,Hall East,00100001,"),
                                        QStringLiteral("10.0.0.1,,Hall,00100001,")});
        // The second line's value equals the model's, so the rename the first line queued is
        // dropped instead of written.
        QVERIFY(m_handler->importCsv(file));
        QVERIFY(m_sent->entries().isEmpty());
        QCOMPARE(m_model->getDataSupply(10)->getName(), QStringLiteral("Hall"));
    }

    // An import started while one waits is refused; the running one goes on.
    void secondImportWhileOneRunsIsRefused()
    {
        ScriptedPrompter prompter;
        prompter.answerMessage(QMessageBox::Ok);
        const QString file = writeFile({kHeader, QStringLiteral("10.0.0.1,,Spot,000E0001,17")});
        bool second = true;
        // At 600 the first import is waiting after Spot's write, as the next step would start at
        // 1400; the second import called then returns false.
        m_clock->singleShot(600, m_handler.get(), [&] { second = m_handler->importCsv(file); });
        QVERIFY(m_handler->importCsv(file));
        QVERIFY(!second);
        // The running import finishes as it would alone: one fixture write and one closing box.
        QCOMPARE(sent(), fixtureWrite(0, QStringLiteral("10.0.0.1"), QStringLiteral("000E0001"), 17));
        QCOMPARE(prompter.asked().size(), 1);
    }

    void supplyNameDifferingInCaseQueuesNothing()
    {
        ScriptedPrompter prompter;
        prompter.answerMessage(QMessageBox::Ok);
        // HALL differs from Hall only in case, which the import takes as the same name: nothing
        // sent, the name stays Hall, and only the names' 1000 ms passes.
        QVERIFY(m_handler->importCsv(writeFile({kHeader, QStringLiteral("10.0.0.1,,HALL,00100001,")})));
        QVERIFY(m_sent->entries().isEmpty());
        QCOMPARE(m_clock->now(), 1000);
        QCOMPARE(m_model->getDataSupply(10)->getName(), QStringLiteral("Hall"));
    }

    void failedWritesAreCounted()
    {
        ScriptedPrompter prompter;
        prompter.answerMessage(QMessageBox::Ok);
        // Every datagram is refused, so each write fails.
        m_sent->accept = [](const QByteArray &) { return false; };
        const QString file = writeFile({kHeader, QStringLiteral("10.0.0.1,,Spot,000E0001,17"),
                                        QStringLiteral("10.0.0.2,,Wall,000E0002,33"),
                                        QStringLiteral("10.0.0.1,,Hall East,00100001,")});
        // false since writes failed; there is no question since every line is valid.
        QVERIFY(!m_handler->importCsv(file));
        QCOMPARE(prompter.asked().size(), 1);
        QCOMPARE(prompter.asked().first().title, QStringLiteral("Import Errors"));
        QCOMPARE(prompter.asked().first().text, QStringLiteral("3 writes failed"));
        // Sent, and refused on the way: no network reason, no line for it.
        QCOMPARE(prompter.asked().first().informativeText, QString());
        // Each failed write names its device, what it changed and to what.
        QCOMPARE(prompter.asked().first().detailedText,
                 QStringLiteral("Following writes failed : \n"
                                "\nDevice : Spot (000E0001) - DMX Address - 17"
                                "\nDevice : Wall (000E0002) - DMX Address - 33"
                                "\nDevice : Hall (00100001) - Name - Hall East"));
        QCOMPARE(prompter.asked().first().buttons, QMessageBox::Ok);
        // Nothing failed was taken into the model, and no wait followed a
        // failed write: the two fixture writes (their advanced mode stops at
        // its first frame, the EEPROM writes and reset still go, 50 ms
        // apart) and the 1000 ms after the names.
        QCOMPARE(light(CsvTest::kCoveSerial)->getProperty(kDmx), QStringLiteral("1"));
        QCOMPARE(m_model->getDataSupply(10)->getName(), QStringLiteral("Hall"));
        QCOMPARE(m_clock->now(), 2 * 150 + 1000);
    }

    // An address change that does not start names its supply too.
    void failedAddressChangeNamesItsSupply()
    {
        ScriptedPrompter prompter;
        prompter.answerMessage(QMessageBox::Ok);
        m_sent->accept = [](const QByteArray &) { return false; };
        // The empty name field leaves the name alone, so the only write queued is the IP change to
        // 172.31.250.20.
        QVERIFY(!m_handler->importCsv(writeFile({kHeader, QStringLiteral("10.0.0.2,172.31.250.20,,00100002,")})));
        QCOMPARE(prompter.asked().size(), 1);
        QCOMPARE(prompter.asked().first().text, QStringLiteral("1 writes failed"));
        QCOMPARE(prompter.asked().first().detailedText,
                 QStringLiteral("Following writes failed : \n\nDevice : Stage (00100002) - IP Address - 172.31.250.20"));
        // The failed change leaves the model at the old address.
        QCOMPARE(m_model->getDataSupply(20)->getIpAddress(), QStringLiteral("10.0.0.2"));
    }

    // A fixture removed while the import waits is not written; its write
    // counts as failed.
    void queuedWritesFindTheirFixtureAgain()
    {
        ScriptedPrompter prompter;
        prompter.answerMessage(QMessageBox::Ok);
        // At 600 the import is waiting after Spot's write, so Wall is gone by the time its own
        // write would start at 1400.
        m_clock->singleShot(600, m_model.get(), [this] { m_model->deleteLight(CsvTest::kSecondCoveSerial); });
        const QString file = writeFile({kHeader, QStringLiteral("10.0.0.1,,Spot,000E0001,17"),
                                        QStringLiteral("10.0.0.2,,Wall,000E0002,33")});
        QVERIFY(!m_handler->importCsv(file));
        // Only Spot's frames go out; nothing is sent for the removed fixture.
        QCOMPARE(sent(), fixtureWrite(0, QStringLiteral("10.0.0.1"), QStringLiteral("000E0001"), 17));
        QCOMPARE(prompter.asked().first().text, QStringLiteral("1 writes failed"));
        // The failed line names Wall with its file value 33.
        QCOMPARE(prompter.asked().first().detailedText,
                 QStringLiteral("Following writes failed : \n\nDevice : Wall (000E0002) - DMX Address - 33"));
    }

    // The waits run the event loop: what was posted runs during the import.
    void waitsKeepTheEventLoopRunning()
    {
        ScriptedPrompter prompter;
        prompter.answerMessage(QMessageBox::Ok);
        qint64 ranAt = -1;
        // Queued before the import starts, so it can only run once the import spins the event
        // loop.
        QMetaObject::invokeMethod(this, [&] { ranAt = m_clock->now(); }, Qt::QueuedConnection);
        QVERIFY(m_handler->importCsv(writeFile({kHeader, QStringLiteral("10.0.0.1,,Spot,000E0001,17")})));
        // 400: it ran after Spot's frames, which end with the reset at 350, so the 50 ms gaps
        // between frames did not run it.
        QCOMPARE(ranAt, 400);
    }

    void unreadableFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "missing.csv";
        QTest::newRow("a folder") << "folder.csv";
    }
    void unreadableFile()
    {
        QFETCH(QString, name);
        // The folder exists in both rows; only the folder row points the import at it.
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder.csv")));
        ScriptedPrompter prompter;
        prompter.answerMessage(QMessageBox::Ok);
        QSignalSpy started(m_handler.get(), &CsvHandler::progressStarted);
        const QString path = m_dir->filePath(name);
        // Neither a missing path nor a folder can be read: importCsv returns false, names the
        // path, and never starts progress.
        QVERIFY(!m_handler->importCsv(path));
        QCOMPARE(prompter.asked().size(), 1);
        QCOMPARE(prompter.asked().first().title, QStringLiteral("Import Errors"));
        QCOMPARE(prompter.asked().first().text, QStringLiteral("Unable to read %1.").arg(path));
        QVERIFY(started.isEmpty());
    }

    void invalidHeader()
    {
        ScriptedPrompter prompter;
        prompter.answerMessage(QMessageBox::Ok);
        // The trailing comma adds a sixth empty header field, and that alone gets the file refused
        // before any line is written.
        const QString file =
            writeFile({kHeader + QStringLiteral(","), QStringLiteral("10.0.0.1,,Spot,000E0001,17,")});
        QVERIFY(!m_handler->importCsv(file));
        QCOMPARE(prompter.asked().size(), 1);
        QCOMPARE(prompter.asked().first().title, QStringLiteral("Import Errors"));
        QCOMPARE(prompter.asked().first().text, QStringLiteral("Invalid format or invalid headers"));
        QCOMPARE(prompter.asked().first().buttons, QMessageBox::Ok);
        QVERIFY(m_sent->entries().isEmpty());
    }

    void emptyFileImportsNothing()
    {
        ScriptedPrompter prompter;
        prompter.answerMessage(QMessageBox::Ok);
        const QString path = m_dir->filePath(QStringLiteral("empty.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // A zero-byte file has no header, yet counts as a complete import with only the names'
        // 1000 ms wait.
        QVERIFY(m_handler->importCsv(path));
        QCOMPARE(prompter.asked().first().text, QStringLiteral("Import Process Complete"));
        QCOMPARE(m_clock->now(), 1000);
    }

    // A name with a comma is written quoted and read back whole.
    void quotedNameRoundTrip()
    {
        ScriptedPrompter prompter;
        prompter.answerMessage(QMessageBox::Ok);
        light(CsvTest::kCoveSerial)->setName(QStringLiteral("Hall, east"));
        const QString file = m_dir->filePath(QStringLiteral("quoted.csv"));
        // The name is quoted on export, so the import reads it as one field and puts the light's
        // name back without sending anything.
        QVERIFY(m_handler->exportCsv(file));
        light(CsvTest::kCoveSerial)->setName(QStringLiteral("Other"));
        QVERIFY(m_handler->importCsv(file));
        QCOMPARE(light(CsvTest::kCoveSerial)->getName(), QStringLiteral("Hall, east"));
        QVERIFY(m_sent->entries().isEmpty());
    }

    // A fixture the file adds joins the model, but takes a value only once
    // it was written: a failed write leaves it without one.
    void newFixtureKeepsNoValueThatFailed()
    {
        ScriptedPrompter prompter;
        prompter.answerMessage(QMessageBox::Ok);
        m_sent->accept = [](const QByteArray &) { return false; };
        // The new fixture's only write, its DMX Address 40, is refused.
        const QString file = writeFile({kHeader, QStringLiteral("10.0.0.2,,New one,000E0009,40")});
        QVERIFY(!m_handler->importCsv(file));
        QCOMPARE(prompter.asked().first().text, QStringLiteral("1 writes failed"));
        QCOMPARE(prompter.asked().first().detailedText,
                 QStringLiteral("Following writes failed : \n\nDevice : New one (000E0009) - DMX Address - 40"));
        const Light *added = light(0x000E0009);
        QVERIFY(added);
        QCOMPARE(added->getName(), QStringLiteral("New one"));
        // The light is added under its file name but with no property, and its channel stays that
        // of a default Light.
        QCOMPARE(added->getPropertyNames(), QStringList{});
        QCOMPARE(added->getChannel(), Light().getChannel());
    }

    // A quote that never closes costs its own line only: the lines after it
    // are still read, and imported after Yes.
    void unterminatedQuoteCostsOneLine()
    {
        ScriptedPrompter prompter;
        answerTheQuestion(prompter, true);
        // The quote opened in row 2 never closes, so the rest of that line is one field and the
        // row has too few fields; row 3 is still read from its own line.
        const QString file = writeFile({kHeader, QStringLiteral("10.0.0.1,,\"Spot,000E0001,5"),
                                        QStringLiteral("10.0.0.1,,Spot,000E0001,17")});
        QVERIFY(m_handler->importCsv(file));
        QCOMPARE(prompter.asked().first().detailedText,
                 QStringLiteral("Following errors occured : \n\nRow : 2 -  Not enough information"));
        QCOMPARE(sent(), fixtureWrite(0, QStringLiteral("10.0.0.1"), QStringLiteral("000E0001"), 17));
        QCOMPARE(light(CsvTest::kCoveSerial)->getProperty(kDmx), QStringLiteral("17"));
    }

    // An exported file read back unchanged changes nothing, whatever the
    // names hold: commas, quotes, line breaks, blanks, non-ASCII letters.
    void exportReadBackChangesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("comma and quotes") << QStringLiteral("Hall, \"east\"");
        QTest::newRow("line break") << QStringLiteral("Hall\r\neast");
        QTest::newRow("inner blanks") << QStringLiteral("Hall  east");
        QTest::newRow("outer blanks") << QStringLiteral(" Hall ");
        QTest::newRow("non-ASCII") << QStringLiteral("S\u00e4le \u6771");
    }
    void exportReadBackChangesNothing()
    {
        QFETCH(QString, name);
        ScriptedPrompter prompter;
        prompter.answerMessage(QMessageBox::Ok);
        // The same name goes on Spot and on Hall, covering a light line and a supply line.
        light(CsvTest::kCoveSerial)->setName(name);
        m_model->getDataSupply(10)->setName(name);
        const QString file = m_dir->filePath(QStringLiteral("names.csv"));
        QVERIFY(m_handler->exportCsv(file));
        const QStringList before = CsvTest::dump(*m_model);
        QVERIFY(m_handler->importCsv(file));
        // Quoting, CR LF inside a field, leading and trailing blanks and UTF-8 all survive the
        // trip, so the import sees no change.
        QCOMPARE(CsvTest::dump(*m_model), before);
        QCOMPARE(sent(), QStringList{});
        QCOMPARE(prompter.asked().first().text, QStringLiteral("Import Process Complete"));
    }
};

QTEST_MAIN(TestCsvImport)
#include "tst_csvimport.moc"

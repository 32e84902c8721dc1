/*
 * Checks CsvValidator line by line against a MapModel of three supplies and one light, rebuilt
 * before every test with the standard header accepted. validate connects to the validator's three
 * outcome signals, runs validateRow once, disconnects, and returns an Outcome recording which
 * signal fired, how often, and what it carried. It takes the emitted Light or DataSupply and
 * deletes it. Table-driven tests cover the error texts, header parsing and many row cases. Others
 * trace one line's device field by field, the claims on new addresses held for one file, and the
 * address lookup.
 */
#include "csvtestmodel.h"
#include "csvvalidator.h"
#include "vyrexidentifier.h"

#include <QtTest>

#include <memory>

namespace {

// The header as the device export writes it. init validates it, so every row test sees these five
// columns in this order.
const QString kHeader = QStringLiteral("NVU_IP, New_NVU_IP, Name, Serial_Number, Dmx_Address");

// What one validateRow call emitted.
struct Outcome
{
    // Stays "none" when no signal fires, as for a blank line.
    QString kind = QStringLiteral("none"); // "light", "supply", "invalid" or "none"
    // Counts emissions, so a test can check that exactly one signal fired.
    int signals = 0;
    // Set only by invalidEntry; the light and supply slots leave it 0.
    quint32 row = 0;
    QStringList errors;
    QString ip;
    QString name;
    quint64 serial = 0;
    // Compared against the serial: a light from a fixture line takes its serial as uid, a supply
    // gets a new one.
    quint64 uid = 0;
    QString dmxAddress; // the fixture's "DMX Address" property
};

} // namespace

// The line checks against an installation of two supplies, one without an
// address, and the built-in device descriptions.
class TestCsvValidator : public QObject
{
    Q_OBJECT

private:
    // Declared before the validator, which holds a pointer to this model, so the validator is
    // destroyed first.
    std::unique_ptr<MapModel> m_model;
    std::unique_ptr<CsvValidator> m_validator;

    // Runs one line through the validator and gathers what it emitted. The row number is echoed
    // only by invalidEntry.
    Outcome validate(const QString &line, int row = 2)
    {
        Outcome outcome;
        QList<QMetaObject::Connection> connections;
        connections << connect(m_validator.get(), &CsvValidator::validLight, this, [&](Light *light, QString ip) {
            // Each device signal hands over a new object; the slot owns it and deletes it on
            // return, after copying its fields.
            const std::unique_ptr<Light> owned(light);
            ++outcome.signals;
            outcome.kind = QStringLiteral("light");
            outcome.ip = ip;
            outcome.name = light->getName();
            outcome.serial = light->getSerialNumber();
            outcome.uid = light->getUid();
            outcome.dmxAddress = light->getProperty(QStringLiteral("DMX Address"));
        });
        connections << connect(m_validator.get(), &CsvValidator::validDataSupply, this,
                               [&](DataSupply *supply, QString newIp) {
                                   const std::unique_ptr<DataSupply> owned(supply);
                                   ++outcome.signals;
                                   outcome.kind = QStringLiteral("supply");
                                   outcome.ip = newIp;
                                   outcome.name = supply->getName();
                                   outcome.serial = supply->getSerialNumber();
                                   outcome.uid = supply->getUid();
                               });
        connections << connect(m_validator.get(), &CsvValidator::invalidEntry, this,
                               [&](quint32 r, QList<QString> errors) {
                                   ++outcome.signals;
                                   outcome.kind = QStringLiteral("invalid");
                                   outcome.row = r;
                                   outcome.errors = errors;
                               });
        // The connections are within one thread, so the slots run inside validateRow and the
        // outcome is filled when it returns.
        m_validator->validateRow(line, row);
        // The slots capture the local outcome by reference, so they must be disconnected before it
        // goes out of scope.
        for (const auto &c : std::as_const(connections))
            disconnect(c);
        return outcome;
    }

private Q_SLOTS:
    // Loads the built-in device descriptions once. The validator uses them to tell fixture lines
    // from supply lines.
    void initTestCase() { CsvTest::registerBuiltInData(); }

    // Runs before each test, so claims and columns from one test never reach the next.
    void init()
    {
        m_model = std::make_unique<MapModel>();
        DataSupply *hall =
            CsvTest::addSupply(*m_model, 10, CsvTest::kNvuSerial, QStringLiteral("Hall"), QStringLiteral("10.0.0.1"));
        // A light whose serial is an Ethernet fixture's: the export writes
        // its line with the address as shown, and its type makes it a
        // supply line when read back.
        CsvTest::addLight(*m_model, hall, CsvTest::kEthernetFixtureSerial, QStringLiteral("Bar"), 511);
        CsvTest::addSupply(*m_model, 20, CsvTest::kSecondNvuSerial, QStringLiteral("Stage"),
                           QStringLiteral("10.0.0.2"));
        // A unicast supply without an address: its address text is 0.0.0.0.
        CsvTest::addSupply(*m_model, 30, 0x00100003, QStringLiteral("Spare"), QString());
        // Built after the model is filled; validating the header then fixes the column order for
        // validateRow.
        m_validator = std::make_unique<CsvValidator>(m_model.get());
        QVERIFY(m_validator->validateHeader(kHeader));
    }

    // Codes 0 through 13 each have a text; 14 is past the table and gives an empty string.
    void errorTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "No Error";
        QTest::newRow("1") << 1 << "Invalid IP Address";
        QTest::newRow("2") << 2 << "Invalid New IP Address";
        QTest::newRow("3") << 3 << "Invalid Serial Number";
        QTest::newRow("4") << 4 << "Invalid Name";
        QTest::newRow("5") << 5 << "Invalid Property";
        QTest::newRow("6") << 6 << "Invalid Property Value";
        QTest::newRow("7") << 7 << "Duplicate IP Address";
        QTest::newRow("8") << 8 << "Missing Serial Number";
        QTest::newRow("9") << 9 << "Missing IP Address";
        QTest::newRow("10") << 10 << "Missing Type";
        QTest::newRow("11") << 11 << "New IP provided for a fixture";
        QTest::newRow("12") << 12 << "Nonexistent IP Address";
        QTest::newRow("13") << 13 << "Not enough information";
        QTest::newRow("outside the table") << 14 << "";
    }
    void errorTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(m_validator->errorText(code), text);
    }

    // Column names are trimmed of blanks, matched without regard to case and stored in lower case,
    // in the order given. A rejected header leaves no columns, and an empty line is accepted with
    // none.
    void header_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("columns");
        const QStringList five{"nvu_ip", "new_nvu_ip", "name", "serial_number", "dmx_address"};
        QTest::newRow("as exported") << kHeader << true << five;
        QTest::newRow("lower case, no blanks") << "nvu_ip,new_nvu_ip,name,serial_number,dmx_address" << true << five;
        QTest::newRow("upper case, blanks around") << "  NVU_IP ,  NEW_NVU_IP,NAME  , SERIAL_NUMBER,DMX_ADDRESS  "
                                                   << true << five;
        QTest::newRow("some columns, any order") << "Serial_Number, NVU_IP, Name" << true
                                                 << QStringList{"serial_number", "nvu_ip", "name"};
        QTest::newRow("empty line, no columns") << "" << true << QStringList{};
        // A trailing comma makes an empty last part, which fails like the empty middle part below.
        QTest::newRow("trailing comma") << kHeader + QStringLiteral(",") << false << QStringList{};
        QTest::newRow("empty part") << "NVU_IP,,Name" << false << QStringList{};
        QTest::newRow("unknown column") << "NVU_IP, Name, Colour" << false << QStringList{};
        QTest::newRow("blank instead of underscore") << "NVU_IP, DMX Address" << false << QStringList{};
    }
    void header()
    {
        QFETCH(QString, header);
        QFETCH(bool, accepted);
        QFETCH(QStringList, columns);
        QCOMPARE(m_validator->validateHeader(header), accepted);
        QCOMPARE(m_validator->columns(), columns);
    }

    void rows_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("errors");
        // Both errors come, in this order: the text is no address, and no supply has it.
        QTest::newRow("address out of range")
            << "10.0.0.256,,Spot,000E0001,5" << "invalid"
            << QStringList{"Invalid IP Address - 10.0.0.256", "Nonexistent IP Address - 10.0.0.256"};
        QTest::newRow("address of no supply") << "10.0.0.9,,Spot,000E0001,5" << "invalid"
                                              << QStringList{"Nonexistent IP Address - 10.0.0.9"};
        // The address alone, with every other part empty, is not enough to build any device.
        QTest::newRow("only nvu_ip") << "10.0.0.1,,,," << "invalid" << QStringList{"Not enough information"};
        QTest::newRow("no address") << ",,Spot,000E0001,5" << "invalid" << QStringList{"Missing IP Address"};
        // Without a serial no device is found, so the DMX column is reported as a property it
        // cannot have.
        QTest::newRow("address, name and DMX without serial")
            << "10.0.0.1,,Spot,,5" << "invalid"
            << QStringList{"Missing Serial Number", "Invalid Property - dmx address"};
        QTest::newRow("serial not hexadecimal") << "10.0.0.1,,Spot,zz12,5" << "invalid"
                                                << QStringList{"Invalid Serial Number - zz12",
                                                               "Invalid Property - dmx address"};
        // The column holds the address as the user sees it, 1..512, on a
        // fixture that keeps it as such and on one that keeps the 0-based
        // offset alike: the write takes the same values.
        QTest::newRow("DMX 0 on an address fixture") << "10.0.0.1,,Spot,000E0001,0" << "invalid"
                                                     << QStringList{"Invalid Property Value - 0"};
        QTest::newRow("DMX 1 on an address fixture") << "10.0.0.1,,Spot,000E0001,1" << "light" << QStringList{};
        QTest::newRow("DMX 512 on an address fixture") << "10.0.0.1,,Spot,000E0001,512" << "light" << QStringList{};
        QTest::newRow("DMX 513 on an address fixture") << "10.0.0.1,,Spot,000E0001,513" << "invalid"
                                                       << QStringList{"Invalid Property Value - 513"};
        QTest::newRow("DMX 0 on an offset fixture") << "10.0.0.1,,Strip,000D1001,0" << "invalid"
                                                    << QStringList{"Invalid Property Value - 0"};
        QTest::newRow("DMX 1 on an offset fixture") << "10.0.0.1,,Strip,000D1001,1" << "light" << QStringList{};
        QTest::newRow("DMX 512 on an offset fixture") << "10.0.0.1,,Strip,000D1001,512" << "light" << QStringList{};
        QTest::newRow("DMX 513 on an offset fixture") << "10.0.0.1,,Strip,000D1001,513" << "invalid"
                                                      << QStringList{"Invalid Property Value - 513"};
        // A supply line's value is never written: it is held to the range
        // of the property's values table, 0..511 for the supplies' 0-based
        // offset. A line whose type is no fixture (an Ethernet fixture) is
        // a supply line; when the model holds a light of its serial, the
        // line is that light's as the export writes it (channel + 1), and
        // it is held to the shown range, 1..512.
        QTest::newRow("DMX 0 on a supply line") << "10.0.0.1,,Hall,00100001,0" << "supply" << QStringList{};
        QTest::newRow("DMX 1 on a supply line") << "10.0.0.1,,Hall,00100001,1" << "supply" << QStringList{};
        QTest::newRow("DMX 511 on a supply line") << "10.0.0.1,,Hall,00100001,511" << "supply" << QStringList{};
        QTest::newRow("DMX 512 on a supply line") << "10.0.0.1,,Hall,00100001,512" << "invalid"
                                                  << QStringList{"Invalid Property Value - 512"};
        QTest::newRow("DMX 513 on a supply line") << "10.0.0.1,,Hall,00100001,513" << "invalid"
                                                  << QStringList{"Invalid Property Value - 513"};
        QTest::newRow("DMX -1 on a supply line") << "10.0.0.1,,Hall,00100001,-1" << "invalid"
                                                 << QStringList{"Invalid Property Value - -1"};
        QTest::newRow("DMX 0 on an Ethernet fixture's line") << "10.0.0.1,,Bar,00300001,0" << "supply" << QStringList{};
        QTest::newRow("DMX 512 on an Ethernet fixture's line") << "10.0.0.1,,Bar,00300001,512" << "invalid"
                                                               << QStringList{"Invalid Property Value - 512"};
        // Unlike the 00300001 rows above, this line is held to 1..512: 0 fails here, and 512
        // passes.
        QTest::newRow("DMX 0 on a held light's Ethernet fixture line")
            << "10.0.0.1,,Bar,00300102,0" << "invalid" << QStringList{"Invalid Property Value - 0"};
        QTest::newRow("DMX 1 on a held light's Ethernet fixture line") << "10.0.0.1,,Bar,00300102,1" << "supply"
                                                                        << QStringList{};
        QTest::newRow("DMX 512 on a held light's Ethernet fixture line") << "10.0.0.1,,Bar,00300102,512" << "supply"
                                                                          << QStringList{};
        QTest::newRow("DMX 513 on a held light's Ethernet fixture line")
            << "10.0.0.1,,Bar,00300102,513" << "invalid" << QStringList{"Invalid Property Value - 513"};
        QTest::newRow("DMX not a number") << "10.0.0.1,,Spot,000E0001,abc" << "invalid"
                                          << QStringList{"Invalid Property Value - abc"};
        // The device has no DMX property, so the error is about the property, and the value is
        // never parsed.
        QTest::newRow("DMX on a device without the property")
            << "10.0.0.1,,Unit,00F00001,4294967296" << "invalid"
            << QStringList{"Invalid Property - dmx address"};
        // With fewer parts than header columns the line is refused as a whole, not by column.
        QTest::newRow("line shorter than the header") << "10.0.0.1,,Spot" << "invalid"
                                                      << QStringList{"Not enough information"};
        // A blank line emits nothing at all: not even invalidEntry.
        QTest::newRow("blank line") << "" << "none" << QStringList{};
        // Parts past the header's five columns are ignored; the line still builds the light.
        QTest::newRow("longer line, extra parts ignored")
            << "10.0.0.1,,Spot,000E0001,5,x,y" << "light" << QStringList{};
        QTest::newRow("new address already taken") << "10.0.0.1,10.0.0.2,Hall,00100001," << "invalid"
                                                   << QStringList{"Duplicate IP Address - 10.0.0.2"};
        QTest::newRow("new address 0.0.0.0")
            << "10.0.0.1,0.0.0.0,Hall,00100001," << "invalid"
            << QStringList{"Duplicate IP Address - 0.0.0.0", "Invalid New IP Address - 0.0.0.0"};
        QTest::newRow("new address not dotted") << "10.0.0.1,10.1,Hall,00100001," << "invalid"
                                                << QStringList{"Invalid New IP Address - 10.1"};
        // A new address is refused for a fixture line whether or not its DMX column is filled.
        QTest::newRow("new address for a fixture with DMX") << "10.0.0.1,172.31.250.9,Spot,000E0001,5" << "invalid"
                                                            << QStringList{"New IP provided for a fixture"};
        QTest::newRow("new address for a fixture") << "10.0.0.1,172.31.250.9,Spot,000E0001," << "invalid"
                                                   << QStringList{"New IP provided for a fixture"};
        // Read by value: the colon form names the same fixture.
        QTest::newRow("new address for a fixture, colon form")
            << "10.0.0.1,172.31.250.9,Spot,0000:000E0001," << "invalid"
            << QStringList{"New IP provided for a fixture"};
        // The same new address is accepted on a supply line; only fixtures are refused one.
        QTest::newRow("new address for a supply") << "10.0.0.1,172.31.250.9,Hall,00100001," << "supply"
                                                  << QStringList{};
        // Bytes that were no UTF-8, or control characters, never become a
        // device's name.
        QTest::newRow("name with a NUL") << QStringLiteral("10.0.0.1,,Ha\u0000ll,00100001,") << "invalid"
                                         << QStringList{QStringLiteral("Invalid Name - Ha\u0000ll")};
        // fromUtf8 turns the 0xFF byte into U+FFFD, and the validator refuses a name holding it.
        QTest::newRow("name not UTF-8") << QString::fromUtf8("10.0.0.1,,Ha\xFFll,00100001,") << "invalid"
                                        << QStringList{QStringLiteral("Invalid Name - Ha\uFFFDll")};
        QTest::newRow("fixture name with a control character")
            << QStringLiteral("10.0.0.1,,Sp\u001Bot,000E0001,5") << "invalid"
            << QStringList{QStringLiteral("Invalid Name - Sp\u001Bot")};
        // Leading zeros read as decimal: 010.0.0.2 is the taken 10.0.0.2, not 8.0.0.2.
        QTest::newRow("new address taken, leading zeros") << "10.0.0.1,010.0.0.2,Hall,00100001," << "invalid"
                                                          << QStringList{"Duplicate IP Address - 010.0.0.2"};
        // These four stand for special ranges (broadcast, loopback, multicast, reserved), each
        // refused as a new address though dotted and in range.
        QTest::newRow("new address broadcast") << "10.0.0.1,255.255.255.255,Hall,00100001," << "invalid"
                                               << QStringList{"Invalid New IP Address - 255.255.255.255"};
        QTest::newRow("new address loopback") << "10.0.0.1,127.0.0.1,Hall,00100001," << "invalid"
                                              << QStringList{"Invalid New IP Address - 127.0.0.1"};
        QTest::newRow("new address multicast") << "10.0.0.1,224.0.0.1,Hall,00100001," << "invalid"
                                               << QStringList{"Invalid New IP Address - 224.0.0.1"};
        QTest::newRow("new address reserved") << "10.0.0.1,198.18.0.5,Hall,00100001," << "invalid"
                                              << QStringList{"Invalid New IP Address - 198.18.0.5"};
    }
    // Passes row 7 so the test can check that invalidEntry reports the row it was given, and that
    // exactly one signal fires unless the line is blank.
    void rows()
    {
        QFETCH(QString, line);
        QFETCH(QString, kind);
        QFETCH(QStringList, errors);
        const Outcome outcome = validate(line, 7);
        QCOMPARE(outcome.kind, kind);
        QCOMPARE(outcome.signals, kind == QLatin1String("none") ? 0 : 1);
        QCOMPARE(outcome.errors, errors);
        if (kind == QLatin1String("invalid"))
            QCOMPARE(outcome.row, 7u);
    }

    void fixtureLineBuildsALight()
    {
        // The name keeps its inner blank, the ip is the line's NVU_IP, and the DMX text goes on
        // unchanged as the light's property.
        const Outcome outcome = validate(QStringLiteral("10.0.0.1,,Spot left,000E0001,17"));
        QCOMPARE(outcome.kind, QStringLiteral("light"));
        QCOMPARE(outcome.ip, QStringLiteral("10.0.0.1"));
        QCOMPARE(outcome.name, QStringLiteral("Spot left"));
        QCOMPARE(outcome.serial, CsvTest::kCoveSerial);
        QCOMPARE(outcome.uid, CsvTest::kCoveSerial);
        QCOMPARE(outcome.dmxAddress, QStringLiteral("17"));
    }

    void rdmFixtureAbove32Bits()
    {
        // The colon form carries more than 32 bits; the light's serial keeps them all, and 300
        // lies inside 1..512.
        const Outcome outcome = validate(QStringLiteral("10.0.0.1,,Flood,7A51:30000101,300"));
        QCOMPARE(outcome.kind, QStringLiteral("light"));
        QCOMPARE(outcome.serial, CsvTest::kRdmSerial);
        QCOMPARE(outcome.dmxAddress, QStringLiteral("300"));
    }

    // The new address goes on in its plain decimal form, whatever zeros the
    // file padded it with.
    void newAddressWithLeadingZerosReadAsDecimal()
    {
        const Outcome outcome = validate(QStringLiteral("10.0.0.1,172.031.250.009,New Hall,00100001,"));
        QCOMPARE(outcome.kind, QStringLiteral("supply"));
        QCOMPARE(outcome.ip, QStringLiteral("172.31.250.9"));
    }

    // Two supplies of one file may not both move to one address; the same
    // supply may repeat its move.
    void newAddressClaimedByAnEarlierLine()
    {
        QCOMPARE(validate(QStringLiteral("10.0.0.1,172.31.250.9,Hall,00100001,")).kind, QStringLiteral("supply"));
        QCOMPARE(validate(QStringLiteral("10.0.0.1,172.31.250.9,Hall,00100001,")).kind, QStringLiteral("supply"));
        const Outcome second = validate(QStringLiteral("10.0.0.2,172.31.250.09,Stage,00100002,"), 4);
        QCOMPARE(second.kind, QStringLiteral("invalid"));
        QCOMPARE(second.errors, QStringList{QStringLiteral("Duplicate IP Address - 172.31.250.09")});
        // A new header starts a new file.
        QVERIFY(m_validator->validateHeader(kHeader));
        QCOMPARE(validate(QStringLiteral("10.0.0.2,172.31.250.9,Stage,00100002,")).kind, QStringLiteral("supply"));
    }

    void supplyLineBuildsASupply()
    {
        const Outcome outcome = validate(QStringLiteral("10.0.0.1,172.31.250.9,New Hall,00100001,"));
        QCOMPARE(outcome.kind, QStringLiteral("supply"));
        QCOMPARE(outcome.ip, QStringLiteral("172.31.250.9"));
        QCOMPARE(outcome.name, QStringLiteral("New Hall"));
        QCOMPARE(outcome.serial, CsvTest::kNvuSerial);
        // A fresh uid of the model.
        QVERIFY(!m_model->getDataSupply(outcome.uid));
    }

    void colonSerialReadsAsItsValue()
    {
        // No description holds 0x123456: the line is a supply line.
        const Outcome outcome = validate(QStringLiteral("10.0.0.1,,Unit,12:34:56,"));
        QCOMPARE(outcome.kind, QStringLiteral("supply"));
        QCOMPARE(outcome.serial, quint64(0x123456));
    }

    void quotedNameKeepsItsComma()
    {
        // The double quotes make "Hall, east" one part, so the column count still matches the
        // header.
        const Outcome outcome = validate(QStringLiteral("10.0.0.1,,\"Hall, east\",000E0001,5"));
        QCOMPARE(outcome.kind, QStringLiteral("light"));
        QCOMPARE(outcome.name, QStringLiteral("Hall, east"));
    }

    void emptyHeaderReportsEveryLine()
    {
        // An empty header gives no columns, so every line lacks information. Row 3 is echoed back
        // with the error.
        QVERIFY(m_validator->validateHeader(QString()));
        const Outcome outcome = validate(QStringLiteral("10.0.0.1,,Spot,000E0001,5"), 3);
        QCOMPARE(outcome.kind, QStringLiteral("invalid"));
        QCOMPARE(outcome.row, 3u);
        QCOMPARE(outcome.errors, QStringList{"Not enough information"});
    }

    void columnsInAnotherOrder()
    {
        QVERIFY(m_validator->validateHeader(QStringLiteral("Dmx_Address,Serial_Number,Name,NVU_IP")));
        // The parts are mapped by the header's order: 44 is the DMX address and the last part is
        // the address.
        const Outcome outcome = validate(QStringLiteral("44,000E0002,Wall,10.0.0.2"));
        QCOMPARE(outcome.kind, QStringLiteral("light"));
        QCOMPARE(outcome.serial, CsvTest::kSecondCoveSerial);
        QCOMPARE(outcome.ip, QStringLiteral("10.0.0.2"));
        QCOMPARE(outcome.dmxAddress, QStringLiteral("44"));
    }

    void addressLookupFollowsTheModel()
    {
        // A supply added after the header is still found (the index is only
        // a shortcut), and one moved away is not found at its old address.
        CsvTest::addSupply(*m_model, 40, 0x00100004, QStringLiteral("Late"), QStringLiteral("10.0.0.4"));
        // Found although the supply was added after the header was validated.
        QVERIFY(m_validator->findSupplyByIp(QStringLiteral("10.0.0.4")));
        m_model->getDataSupply(10)->setIpAddress(QHostAddress(QStringLiteral("10.0.0.11")));
        // After Hall moves, its old address finds nothing and the new one finds it.
        QCOMPARE(m_validator->findSupplyByIp(QStringLiteral("10.0.0.1")), nullptr);
        QCOMPARE(m_validator->findSupplyByIp(QStringLiteral("10.0.0.11")), m_model->getDataSupply(10));
    }

    void isValidIpAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("dotted") << "10.0.0.1" << true;
        QTest::newRow("0.0.0.0") << "0.0.0.0" << false;
        QTest::newRow("256") << "10.0.0.256" << false;
        QTest::newRow("short form") << "10.1" << false;
        QTest::newRow("IPv6") << "::1" << false;
        QTest::newRow("words") << "hall" << false;
        QTest::newRow("blank around") << " 10.0.0.1" << false;
    }
    void isValidIpAddress()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(CsvValidator::isValidIpAddress(text), valid);
    }
};

QTEST_MAIN(TestCsvValidator)
#include "tst_csvvalidator.moc"

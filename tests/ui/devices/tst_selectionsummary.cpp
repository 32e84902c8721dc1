// The header text and buttons and the light-output records derived from a
// device-tree selection, over a real map model and the built-in device
// dictionary: ports, supplies, USB devices, fixtures and their mixtures, on
// the settings, address and test pages.
#include "datasupply.h"
#include "devicedictionary.h"
#include "deviceinformation.h"
#include "devicetreetestdata.h"
#include "dictionaryresources.h"
#include "mapmodel.h"
#include "modelconstants.h"
#include "screenshot.h"
#include "selectionsummary.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace DeviceTreeTestData;

namespace {

// Serials the dictionary names "Orvane Max 3" and "Halden NVU 2".
constexpr quint64 kOrvaneSerial = 0x00120010;
constexpr quint64 kHaldenSerial = 0x00100010;
// Three ethernet supplies on the same network and interface: A carries the Orvane serial, B the
// Halden serial, C a serial one above B's.
constexpr quint64 kSupplyA = 1;
constexpr quint64 kSupplyB = 2;
constexpr quint64 kSupplyC = 3;
// A USB supply, added without an address, network or interface.
constexpr quint64 kUsbSupply = 4;
// Two fixtures, both on port index 1 of supply A.
constexpr quint64 kFixture = 10;
constexpr quint64 kSecondFixture = 11;
// Page values for the context's currentPage; the settings page is also flagged by
// settingsPageActive.
constexpr int kSettingsPage = 0;
constexpr int kAddressPage = 1;
const QString kOrvane = QStringLiteral("Orvane Max 3");
const QString kHalden = QStringLiteral("Halden NVU 2");

using Pair = QPair<quint64, int>;

// Builds the model every test starts from: the three supplies with four ports each, the USB supply
// and the two fixtures. Port counts are set after addSupply, so records collected later see four
// ports per supply.
struct Map
{
    MapModel map;

    Map()
    {
        addSupply(map, {kSupplyA, QStringLiteral("Stage left"), QStringLiteral("10.0.0.10"), kNetwork, kInterface,
                        kOrvaneSerial});
        addSupply(map, {kSupplyB, QStringLiteral("Stage right"), QStringLiteral("10.0.0.11"), kNetwork,
                        kInterface, kHaldenSerial});
        addSupply(map, {kSupplyC, QStringLiteral("Balcony"), QStringLiteral("10.0.0.12"), kNetwork, kInterface,
                        kHaldenSerial + 1});
        for (quint64 uid : {kSupplyA, kSupplyB, kSupplyC})
            map.getDataSupply(uid)->setPortCount(4);
        // The USB supply is built directly in USB mode with only a uid and a name; outputFields
        // expects its record's address to be the uid as text.
        auto *usb = new DataSupply(ModelConstants::kModeUsb);
        usb->setUid(kUsbSupply);
        usb->setName(QStringLiteral("Varrow Link"));
        map.addDataSupply(usb);
        addLight(map, {kFixture, kSupplyA, 1, 1, QStringLiteral("Wash"), 0x00300001});
        addLight(map, {kSecondFixture, kSupplyA, 1, 9, QStringLiteral("Beam"), 0x00300002});
    }
};

// Wraps the header widget; the button checks read isHidden, the button's own hide flag, so they
// still answer when the whole header is hidden, as in the supply-and-fixture row.
struct Header
{
    DeviceInformation widget;

    QString name() const { return widget.getDeviceName(); }
    QString identifier() const { return widget.findChild<QLabel *>(QStringLiteral("labelDeviceId"))->text(); }
    bool discover() const { return !widget.findChild<QPushButton *>(QStringLiteral("pushButtonDiscover"))->isHidden(); }
    bool addFixtures() const
    {
        return !widget.findChild<QPushButton *>(QStringLiteral("pushButtonAddFixtures"))->isHidden();
    }
};

// Extracts the port numbers of the output records in order, duplicates kept, so comparisons check
// count, order and value.
QList<quint8> ports(const QList<LightControlTask::OutputInterface> &outputs)
{
    QList<quint8> result;
    for (const auto &output : outputs)
        result << output.port;
    return result;
}

} // namespace

class TestSelectionSummary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Registers the dictionary resources and checks that the two serials resolve to the names the
    // header rows expect; otherwise every name comparison below would fail for that reason alone.
    void initTestCase()
    {
        registerDeviceDescriptionResources();
        QCOMPARE(DeviceDictionary::instance()->getDeviceNameForVariant(kOrvaneSerial, {}), kOrvane);
        QCOMPARE(DeviceDictionary::instance()->getDeviceNameForVariant(kHaldenSerial, {}), kHalden);
    }
    void header_data();
    void header();
    void emptySelectionLeavesHeader();
    void outputs_data();
    void outputs();
    void outputFields();
    void rdmFlagIgnoresCase();
    void largeSelectionKeepsOrderOnce();
};

void TestSelectionSummary::header_data()
{
    // Each row gives light uids and (supply uid, port index) pairs to select, with -1 as the port
    // for a whole supply, then the page and the expected visibility, name, identifier and button
    // states. An empty identifier means it is not checked.
    QTest::addColumn<QList<quint64>>("lights");
    QTest::addColumn<QList<Pair>>("supplies");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<bool>("discover");
    QTest::addColumn<bool>("addFixtures");
    const QList<quint64> none;
    // Port index 2 shows as port 3 beside the device name on the settings page; the address page
    // drops the port.
    QTest::newRow("port on settings page") << none << QList<Pair>{{kSupplyA, 2}} << kSettingsPage << true
                                           << kOrvane + QStringLiteral(" (3) ") << QStringLiteral("10.0.0.10")
                                           << false << false;
    QTest::newRow("port on address page") << none << QList<Pair>{{kSupplyA, 2}} << kAddressPage << true << kOrvane
                                          << QStringLiteral("10.0.0.10") << false << false;
    // A whole supply shows its dictionary name and address with both buttons; the USB supply shows
    // its own name and USB_Device, and on the address page hides the buttons.
    QTest::newRow("supply") << none << QList<Pair>{{kSupplyB, -1}} << kSettingsPage << true << kHalden
                            << QStringLiteral("10.0.0.11") << true << true;
    QTest::newRow("usb discovering device")
        << none << QList<Pair>{{kUsbSupply, -1}} << kSettingsPage << true << QStringLiteral("Varrow Link")
        << QStringLiteral("USB_Device") << true << true;
    QTest::newRow("usb on address page") << none << QList<Pair>{{kUsbSupply, -1}} << kAddressPage << true
                                         << QStringLiteral("Varrow Link") << QStringLiteral("USB_Device") << false
                                         << false;
    // Several supplies show a count with two spaces before the noun and no identifier.
    QTest::newRow("three supplies") << none << QList<Pair>{{kSupplyA, -1}, {kSupplyB, -1}, {kSupplyC, -1}}
                                    << kSettingsPage << true << QStringLiteral("3  ethernet devices selected")
                                    << QString() << true << true;
    // One fixture shows its name and its 0x00300001 id written as eight hex digits; on the address
    // page the header shows the fixture's supply instead.
    QTest::newRow("one fixture") << QList<quint64>{kFixture} << QList<Pair>{} << kSettingsPage << true
                                 << QStringLiteral("Wash") << QStringLiteral("00300001") << false << false;
    QTest::newRow("two fixtures") << QList<quint64>{kFixture, kSecondFixture} << QList<Pair>{} << kSettingsPage
                                  << true << QStringLiteral("2  fixtures selected") << QString() << false << false;
    QTest::newRow("fixture on address page") << QList<quint64>{kFixture} << QList<Pair>{} << kAddressPage << true
                                             << QStringLiteral("Stage left") << QStringLiteral("10.0.0.10") << false
                                             << false;
    // Mixing supplies and fixtures hides the header, while the buttons keep their own shown state.
    QTest::newRow("supply and fixture") << QList<quint64>{kFixture} << QList<Pair>{{kSupplyB, -1}}
                                        << kSettingsPage << false << QString() << QString() << true << true;
    QTest::newRow("unknown fixture") << QList<quint64>{0xDEAD} << QList<Pair>{} << kSettingsPage << true
                                     << QString() << QString() << false << false;
    // Uids absent from the map are dropped before counting: of four pairs two are known, giving "2
    // ethernet devices selected".
    QTest::newRow("unknown supplies left out")
        << QList<quint64>{} << QList<Pair>{{kSupplyA, -1}, {0xDEAD, -1}, {kSupplyB, -1}, {0xBEEF, 1}}
        << kSettingsPage << true << QStringLiteral("2  ethernet devices selected") << QString() << true << true;
}

void TestSelectionSummary::header()
{
    QFETCH(QList<quint64>, lights);
    QFETCH(QList<Pair>, supplies);
    QFETCH(int, page);
    QFETCH(bool, shown);
    QFETCH(QString, name);
    QFETCH(QString, identifier);
    QFETCH(bool, discover);
    QFETCH(bool, addFixtures);
    Map map;
    Header header;
    header.widget.show();
    SelectionSummaryContext context;
    context.map = &map.map;
    context.currentPage = page;
    // The settings flag is derived from the page so the two context fields agree.
    context.settingsPageActive = page == kSettingsPage;
    // The window selection equals the summarised one; the third list, the interfaces, stays empty
    // here.
    context.windowSelection = {lights, supplies, {}};
    setDeviceInformation(&header.widget, {lights, supplies, {}}, context);
    QCOMPARE(header.widget.isVisible(), shown);
    if (shown) {
        QCOMPARE(header.name(), name);
        if (!identifier.isEmpty())
            QCOMPARE(header.identifier(), identifier);
        // The screenshot is named from the row tag with spaces turned into dashes.
        saveShot(&header.widget, QString(QTest::currentDataTag()).replace(' ', '-'));
    }
    QCOMPARE(header.discover(), discover);
    QCOMPARE(header.addFixtures(), addFixtures);
}

// An empty selection changes nothing: the header keeps its visibility and the title set before.
void TestSelectionSummary::emptySelectionLeavesHeader()
{
    Map map;
    Header header;
    header.widget.show();
    header.widget.setTitle(QStringLiteral("Before"));
    SelectionSummaryContext context;
    context.map = &map.map;
    setDeviceInformation(&header.widget, {}, context);
    QVERIFY(header.widget.isVisible());
    QCOMPARE(header.name(), QStringLiteral("Before"));
}

void TestSelectionSummary::outputs_data()
{
    QTest::addColumn<QList<quint64>>("lights");
    QTest::addColumn<QList<Pair>>("supplies");
    QTest::addColumn<QStringList>("networks");
    QTest::addColumn<QList<quint8>>("ports");
    // Port indices are zero-based and records carry one-based ports: a whole supply gives 1 to 4,
    // index 2 gives 3. Two fixtures on port index 1 give one record for port 2, and selecting that
    // port together with its fixture still gives one.
    QTest::newRow("whole supply") << QList<quint64>{} << QList<Pair>{{kSupplyB, -1}} << QStringList{}
                                  << QList<quint8>{1, 2, 3, 4};
    QTest::newRow("port index 2") << QList<quint64>{} << QList<Pair>{{kSupplyB, 2}} << QStringList{}
                                  << QList<quint8>{3};
    QTest::newRow("two fixtures of one port") << QList<quint64>{kFixture, kSecondFixture} << QList<Pair>{}
                                              << QStringList{} << QList<quint8>{2};
    QTest::newRow("port and its fixtures") << QList<quint64>{kFixture} << QList<Pair>{{kSupplyA, 1}}
                                           << QStringList{} << QList<quint8>{2};
    // Unknown uids give no records. Selecting the interface yields each ethernet supply on it in
    // insertion order, 3 supplies times 4 ports = 12 records; the USB supply, added with no
    // interface, contributes none.
    QTest::newRow("unknown uids") << QList<quint64>{0xDEAD} << QList<Pair>{{0xBEEF, -1}, {0xBEEF, 1}}
                                  << QStringList{} << QList<quint8>{};
    QTest::newRow("interface") << QList<quint64>{} << QList<Pair>{} << QStringList{kInterface}
                               << QList<quint8>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4};
}

void TestSelectionSummary::outputs()
{
    QFETCH(QList<quint64>, lights);
    QFETCH(QList<Pair>, supplies);
    QFETCH(QStringList, networks);
    QFETCH(QList<quint8>, ports);
    Map map;
    // The leading :: picks the helper over the column variable named ports fetched above.
    QCOMPARE(::ports(collectOutputInterfaces({lights, supplies, networks}, &map.map)), ports);
}

void TestSelectionSummary::outputFields()
{
    Map map;
    DataSupply *supply = map.map.getDataSupply(kSupplyB);
    // Each version is set on supply B before collecting one port, so the record's protocol follows
    // it: 0 and 1 give Vyrex_v1, while 2, 3 and 7 give Vyrex_v2.
    const QList<QPair<quint16, LightControlTask::InterfaceProtocol>> versions = {
        {0, LightControlTask::Vyrex_v1}, {1, LightControlTask::Vyrex_v1}, {2, LightControlTask::Vyrex_v2},
        {3, LightControlTask::Vyrex_v2}, {7, LightControlTask::Vyrex_v2}};
    for (const auto &[version, protocol] : versions) {
        supply->setVersion(version);
        const auto outputs = collectOutputInterfaces({{}, {{kSupplyB, 0}}, {}}, &map.map);
        QCOMPARE(outputs.size(), 1);
        QCOMPARE(outputs.first().protocol, protocol);
    }
    // Supply B keeps version 7 from the loop; its record carries the supply's address, serial and
    // ETHERNET type, and rdm is false for the Halden device while the Orvane supply A gets true.
    const auto network = collectOutputInterfaces({{}, {{kSupplyB, 0}}, {}}, &map.map).first();
    QCOMPARE(network.address, QStringLiteral("10.0.0.11"));
    QCOMPARE(network.serialNumber, kHaldenSerial);
    QCOMPARE(network.interfaceType, LightControlTask::ETHERNET);
    QVERIFY(!network.rdm);
    const auto usb = collectOutputInterfaces({{}, {{kUsbSupply, 0}}, {}}, &map.map).first();
    // The USB record's address is the uid written as decimal text.
    QCOMPARE(usb.address, QString::number(kUsbSupply));
    QCOMPARE(usb.interfaceType, LightControlTask::USB);
    QVERIFY(collectOutputInterfaces({{}, {{kSupplyA, 0}}, {}}, &map.map).first().rdm);
}

// The third argument supplies the device name for a supply: the upper-case name still sets rdm,
// while a longer name that starts with the Orvane name does not.
void TestSelectionSummary::rdmFlagIgnoresCase()
{
    Map map;
    const auto shouting = [](const DataSupply &) { return QStringLiteral("ORVANE MAX 3"); };
    const auto other = [](const DataSupply &) { return QStringLiteral("Orvane Max 30"); };
    QVERIFY(collectOutputInterfaces({{}, {{kSupplyB, 0}}, {}}, &map.map, shouting).first().rdm);
    QVERIFY(!collectOutputInterfaces({{}, {{kSupplyB, 0}}, {}}, &map.map, other).first().rdm);
}

void TestSelectionSummary::largeSelectionKeepsOrderOnce()
{
    // Every supply of a large network selected whole, with all its fixtures
    // and the interface as well: one record per port, in the order the
    // interface pass found them.
    constexpr int kSupplies = 1000;
    constexpr int kPorts = 4;
    constexpr quint64 kFirstSupply = 1000;
    constexpr quint64 kFirstLight = 100000;
    MapModel map;
    // Brace order is lights, supplies, then the interface list.
    DeviceSelection selection{{}, {}, {kInterface}};
    for (int i = 0; i < kSupplies; ++i) {
        const quint64 uid = kFirstSupply + i;
        const QString address = QStringLiteral("10.1.%1.%2").arg(i / 250).arg(i % 250 + 1);
        addSupply(map, {uid, QStringLiteral("Supply"), address, kNetwork, kInterface, kHaldenSerial});
        map.getDataSupply(uid)->setPortCount(kPorts);
        selection.supplies << Pair{uid, -1};
        for (int port = 0; port < kPorts; ++port) {
            // Light uids start at 100000 and step by one per port, clear of the supply uids 1000
            // to 1999.
            const quint64 light = kFirstLight + quint64(i) * kPorts + port;
            addLight(map, {light, uid, quint8(port), 1, QStringLiteral("Wash"), 0x00300001});
            selection.lights << light;
        }
    }
    // Each port is reached three ways, through its supply, its fixture and the interface, yet must
    // give one record: 1000 × 4 = 4000. Record 4 starts the second supply, since each supply's
    // four ports come together.
    const auto outputs = collectOutputInterfaces(selection, &map);
    QCOMPARE(outputs.size(), kSupplies * kPorts);
    QCOMPARE(outputs.first().address, QStringLiteral("10.1.0.1"));
    QCOMPARE(outputs.at(kPorts).address, QStringLiteral("10.1.0.2"));
    QCOMPARE(outputs.last().address, QStringLiteral("10.1.3.250"));
    // The first supply's ports come as 1 to 4, one-based from port indices 0 to 3.
    QCOMPARE(ports(outputs.mid(0, kPorts)), (QList<quint8>{1, 2, 3, 4}));
}

QTEST_MAIN(TestSelectionSummary)
#include "tst_selectionsummary.moc"
